#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

// What a field's leave rule hears of the field just left.
struct LeaveEvent {
  QString field;
  QVariant entered;  // the record's value when the field was entered
  QVariant left;     // the record's value now, with what was typed taken in
  bool changed = false;
  QWidget* to = nullptr;  // where the focus goes; null when the rule runs before a save
};

// What the rule decides: keep what was typed, stay in the field, or give the field its value
// back and stay. Staying is silent: a rule that has something to say says it itself.
enum class LeaveResult { Accept, Stay, Restore };

// A rule run when a field of an editor is left. By default it runs only when the value changed
// and not after Esc; some rules run always, or even after Esc.
struct LeaveRule {
  std::function<LeaveResult(const LeaveEvent&)> run;
  bool whenUnchanged = false;
  bool afterEsc = false;
  explicit operator bool() const { return bool(run); }
};

// The last key pressed in an editor's controls: Esc makes the next leave rule skip its work (the
// person is backing out, not confirming), any other key or a mouse click forgets it.
class LeaveTracker {
 public:
  void keyPressed(int key);
  void mouseClicked() {
    esc_ = false;
    key_ = 0;
  }
  bool escPending() const { return esc_; }
  // The last key pressed; 0 after a mouse click.
  int lastKey() const { return key_; }
  bool shouldRun(const LeaveRule& rule, bool changed) const {
    if (!rule) return false;
    if (esc_ && !rule.afterEsc) return false;
    return changed || rule.whenUnchanged;
  }

 private:
  bool esc_ = false;
  int key_ = 0;
};

#pragma once

#include "framework/fieldspec.h"
#include "framework/lookup.h"

#include <QComboBox>
#include <QWidget>

struct FrameworkContext;
class QToolButton;

// The rights a list opened from an editor or the task parameters gets: a restricted user only
// views and chooses, whatever the caller would grant.
int pickerRightsFor(const FrameworkContext& ctx, int rights);

// A reference shown by its name: an editable drop-down of names with a picker button. Keys stay
// with their names; typed text that matches no name is searched for on Enter and otherwise
// gives the previous choice back.
class LookupBox : public QWidget {
  Q_OBJECT
 public:
  LookupBox(FrameworkContext& ctx, const FieldSpec& spec, QWidget* parent = nullptr);

  // The statement of the box's list, when a window replaces it (a restricted user's rows).
  void setSourceSql(const QString& sql) { spec_.lookupSql = sql; }
  // Fills the entries from the box's list and selects the key.
  void fill(int key);
  int key() const;
  QComboBox* combo() const { return combo_; }
  QToolButton* button() const { return button_; }
  const QList<LookupItem>& items() const { return items_; }
  // Searches the list for the typed text (typed on the Latin layout: as on the Russian one) and
  // drops the names found down. When nothing is found the entries and the choice stay: false.
  bool search(const QString& typed);
  // Opens the picker; true when a row was chosen.
  bool pick();
  // Selects the key remembered on entering the box.
  void restore();
  // Takes what the box shows: a name typed in full chooses its entry, other text gives the
  // previous choice back. Run on leaving the box and before a save.
  void settle();

 signals:
  // The chosen key changed by a choice of the person (not by fill()).
  void keyChosen(int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void setItems(QList<LookupItem> items, int select);
  // The entry at index becomes the choice.
  void take(int index);
  // The beginning of the shown name in sight, unless the person is typing in the box.
  void showStart();

  FrameworkContext& ctx_;
  FieldSpec spec_;
  QComboBox* combo_;
  QToolButton* button_;
  QList<LookupItem> items_;
  int entered_ = 0;  // the key when the person came into the box
};

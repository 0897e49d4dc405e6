#pragma once

#include "framework/fieldspec.h"
#include "framework/leaverules.h"
#include "framework/ui/lookupbox.h"

#include <QObject>

struct FrameworkContext;
class EditRecord;

// One box of an editor bound to one column of the record. The box is made from the description,
// or, in an editor laid out by hand, it is the window's own widget of the matching kind
// (QLineEdit, DateField, MomentField, QPlainTextEdit, QCheckBox, QComboBox, LookupBox, or a
// QLabel or QLineEdit for a computed field). An editable QComboBox bound to a text column holds
// the text itself, its list only offers the usual ones.
class FieldBinding : public QObject {
  Q_OBJECT
 public:
  FieldBinding(FrameworkContext& ctx, const FieldSpec& spec, EditRecord& record, QWidget* parent,
               QWidget* widget = nullptr);

  const FieldSpec& spec() const { return spec_; }
  // The caption a message about the box names it by, for boxes laid out by hand.
  void setCaption(const QString& caption) { spec_.label = caption; }
  QWidget* widget() const { return widget_; }
  // True when w is the box or a part of it.
  bool holds(const QWidget* w) const;
  // Shows the record's value.
  void show();
  // Shows the record's value when it is not the one shown (a rule changed it).
  void refresh();
  // Writes the box's value into the record when it differs. False when the text does not fit
  // the column: the reason has been shown and the box keeps the focus.
  bool apply();

  void setLeaveRule(LeaveRule rule) { rule_ = std::move(rule); }
  const LeaveRule& leaveRule() const { return rule_; }
  // Remembers the value as the box is entered.
  void enter();
  const QVariant& enteredValue() const { return entered_; }
  // Takes in what was typed and runs the leave rule as the tracker allows. Restore gives the
  // record the value remembered on entering; the caller puts the focus back for Stay and
  // Restore.
  LeaveResult leave(const LeaveTracker& tracker, QWidget* to);

 signals:
  void changed();
  // The person typed into the box; the value reaches the record when the box is left.
  void edited();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* makeWidget(QWidget* parent);
  void adoptWidget(QWidget* widget);
  QVariant boxValue() const;
  bool isTextCombo() const;

  FrameworkContext& ctx_;
  FieldSpec spec_;
  EditRecord& record_;
  QWidget* widget_ = nullptr;
  bool showing_ = false;
  // What a check box or a choice showed for the record: only a change by the person is written,
  // so an untouched box never turns a null into 0.
  QVariant shown_;
  QVariant shownValue_;  // the record's value when last shown
  QString roundedText_;  // a number shown with fewer decimals than it has, as shown
  bool everShown_ = false;
  QVariant entered_;
  LeaveRule rule_;
  QString refusedText_;  // the text whose refusal was said last
};

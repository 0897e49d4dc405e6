#pragma once

#include <QWidget>

class DateField;
class QLineEdit;

// A moment (a timestamp column) typed as a date and a time of day side by side: the date as
// dd.mm.yyyy or from the calendar, the time as hh:mm. Either may be left empty; the text is what
// a binding reads and writes, "dd.mm.yyyy hh:mm" (or the date alone, or nothing).
class MomentField : public QWidget {
  Q_OBJECT
 public:
  explicit MomentField(QWidget* parent = nullptr);

  DateField* dateField() const { return date_; }
  QLineEdit* timeEdit() const { return time_; }
  QString text() const;
  // Takes "dd.mm.yyyy", "dd.mm.yyyy hh:mm" or "dd.mm.yyyy hh:mm:ss" (seconds are not shown).
  void setText(const QString& text);

 signals:
  // The person typed into either part or chose a date.
  void edited();
  // Typing in either part ended.
  void editingFinished();

 private:
  DateField* date_;
  QLineEdit* time_;
};

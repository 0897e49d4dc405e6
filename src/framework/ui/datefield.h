#pragma once

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A date typed as dd.mm.yyyy or chosen from a calendar that drops down from its button; it may
// be left empty. The text is what a binding reads and writes, as for a line of text.
class DateField : public QWidget {
  Q_OBJECT
 public:
  explicit DateField(QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return edit_; }
  QToolButton* button() const { return button_; }
  QString text() const;
  void setText(const QString& text);
  // Invalid when empty or not a date.
  QDate date() const;
  void setDate(const QDate& date);
  // Opens the calendar on the date shown (today when empty).
  void showCalendar();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 signals:
  // The person typed or chose a date.
  void edited();
  // Typing ended (the box was left or Enter pressed), or a date was chosen from the calendar.
  void editingFinished();

 private:
  QLineEdit* edit_;
  QToolButton* button_;
};

/*
 * Combines a masked line edit and a drop-down button into one date box; the text, with its points
 * fixed by the mask, is the value. date() parses the text with the single format that setDate also
 * writes, and setDate clears the box for an invalid date. The calendar is a menu popup that runs
 * its own loop. A pick writes the date and closes the popup, and only then are edited and
 * editingFinished emitted, so listeners get the same pair of signals as after typing.
 */
#include "framework/ui/datefield.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace {
const QString kFormat = QStringLiteral("dd.MM.yyyy");
}

DateField::DateField(QWidget* parent) : QWidget(parent) {
  edit_ = new QLineEdit(this);
  // The mask keeps the points in place; an empty box reads as no date.
  edit_->setInputMask(QStringLiteral("99.99.9999;_"));
  // Wide enough for a full date plus one more digit and 12 pixels, so the text is not clipped by
  // the frame.
  edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) +
                         12);
  button_ = new QToolButton(this);
  button_->setText(QStringLiteral("▾"));
  button_->setToolTip(QStringLiteral("Календарь (Alt+Вниз)"));
  // The button never takes the focus, so Tab passes over it and the focus stays in the box, which
  // is also the focus proxy below.
  button_->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  layout->addWidget(edit_, 1);
  layout->addWidget(button_);
  setFocusProxy(edit_);
  connect(edit_, &QLineEdit::textEdited, this, &DateField::edited);
  connect(edit_, &QLineEdit::editingFinished, this, &DateField::editingFinished);
  connect(button_, &QToolButton::clicked, this, &DateField::showCalendar);
  edit_->installEventFilter(this);
}

bool DateField::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edit_) {
    // An empty masked box would take digits only at its end, after the points: typing starts
    // at the day.
    if (e->type() == QEvent::FocusIn && text().isEmpty()) edit_->setCursorPosition(0);
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if ((k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) ||
          k->key() == Qt::Key_F4) {
        showCalendar();
        // Returning true eats the key, so the line edit does not act on it as well.
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, e);
}

QString DateField::text() const {
  const QString t = edit_->text();
  // The mask's points alone are an empty box.
  return t == QStringLiteral("..") ? QString() : t;
}

void DateField::setText(const QString& text) {
  edit_->setText(text);
  // A cleared box puts the cursor back at the day, as focus-in does.
  if (this->text().isEmpty()) edit_->setCursorPosition(0);
}

QDate DateField::date() const {
  return QDate::fromString(text(), kFormat);
}

void DateField::setDate(const QDate& date) {
  setText(date.isValid() ? date.toString(kFormat) : QString());
}

void DateField::showCalendar() {
  QMenu popup(this);
  auto* calendar = new QCalendarWidget(&popup);
  calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
  calendar->setFirstDayOfWeek(Qt::Monday);
  calendar->setGridVisible(true);
  const QDate shown = date();
  calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
  auto* action = new QWidgetAction(&popup);
  action->setDefaultWidget(calendar);
  popup.addAction(action);
  // The lambdas capture chosen and popup by reference; both live in this frame while exec below
  // blocks until the popup closes.
  bool chosen = false;
  connect(calendar, &QCalendarWidget::activated, &popup, [&](const QDate& d) {
    setDate(d);
    chosen = true;
    popup.close();
  });
  connect(calendar, &QCalendarWidget::clicked, &popup, [&](const QDate& d) {
    setDate(d);
    chosen = true;
    popup.close();
  });
  calendar->setFocus();
  popup.exec(mapToGlobal(QPoint(0, height())));
  edit_->setFocus();
  // Esc or a click outside closes the popup without a pick, so no signal is emitted and the text
  // is unchanged.
  if (chosen) {
    emit edited();
    emit editingFinished();
  }
}

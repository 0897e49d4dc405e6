/*
 * Combines a DateField and a short line edit for the time into one widget. Its text is the date
 * and the time joined by one space. Both parts feed the same edited and editingFinished signals.
 * setText splits its input at the first space, which undoes what text() builds.
 */
#include "framework/ui/momentfield.h"

#include "framework/ui/datefield.h"

#include <QHBoxLayout>
#include <QLineEdit>

MomentField::MomentField(QWidget* parent) : QWidget(parent) {
  date_ = new DateField(this);
  time_ = new QLineEdit(this);
  time_->setPlaceholderText(QStringLiteral("чч:мм"));
  time_->setMaxLength(8);
  // The box is sized to the text 00:000 plus 14 pixels, so hh:mm fits with room for the frame.
  time_->setFixedWidth(time_->fontMetrics().horizontalAdvance(QStringLiteral("00:000")) + 14);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(date_);
  layout->addWidget(time_);
  setFocusProxy(date_);
  connect(date_, &DateField::edited, this, &MomentField::edited);
  connect(date_, &DateField::editingFinished, this, &MomentField::editingFinished);
  connect(time_, &QLineEdit::textEdited, this, &MomentField::edited);
  connect(time_, &QLineEdit::editingFinished, this, &MomentField::editingFinished);
}

QString MomentField::text() const {
  const QString date = date_->text().trimmed();
  const QString time = time_->text().trimmed();
  if (time.isEmpty()) return date;
  if (date.isEmpty()) return time;
  return date + QLatin1Char(' ') + time;
}

void MomentField::setText(const QString& text) {
  const QString t = text.trimmed();
  // For example, "dd.mm.yyyy hh:mm:ss" splits at index 10: the date is the part before the space
  // and the time is everything after it.
  const qsizetype space = t.indexOf(QLatin1Char(' '));
  date_->setText(space < 0 ? t : t.left(space));
  QString time = space < 0 ? QString() : t.mid(space + 1);
  // Seconds are not typed here: hh:mm:ss shows as hh:mm.
  if (time.size() == 8 && time[5] == QLatin1Char(':')) time.truncate(5);
  time_->setText(time);
}

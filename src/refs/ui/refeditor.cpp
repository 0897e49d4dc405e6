/*
 * Gives the vehicle-book editors what they share beyond the described fields. Fields are first
 * added through addField, so they stay bound to their columns, and can then be lifted out of the
 * framework's form for the editor to lay out. Record values can be read with nulls handled. Two
 * header labels show the state number and mark of the record's vehicle. recordShown runs after the
 * base showEvent and after the base cancel, so a subclass refreshes its unbound widgets whenever
 * the record is shown anew.
 */
#include "refs/ui/refeditor.h"

#include "platform/dberror.h"
#include "refs/vehiclerules.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QStatusBar>

TfmEdVehicleBook::TfmEdVehicleBook(FrameworkContext& ctx, const QString& name, QWidget* parent)
    : TfmAbstrEdRef(ctx, name, parent) {
  // After the base cancel has given the record its values back.
  connect(cancelAction(), &QAction::triggered, this, [this] { recordShown(); });
}

// QFormLayout::takeRow removes the row from the layout without deleting its widgets, so the
// caption label is deleted here explicitly; otherwise it would remain a child of the form's
// widget.
void takeOutOfForm(QFormLayout* form, QWidget* box) {
  const QFormLayout::TakeRowResult row = form->takeRow(box);
  if (row.labelItem) {
    delete row.labelItem->widget();
    delete row.labelItem;
  }
  delete row.fieldItem;  // the item only: the widget stays the editor's
}

QCheckBox* TfmEdVehicleBook::addFlag(const QString& field, const QString& label,
                                     QFormLayout* into) {
  // The check box goes into the framework's form first, so it is bound to its column, and is moved
  // only when a target layout is given. qobject_cast yields null if the field kind does not build
  // a QCheckBox.
  auto* box = qobject_cast<QCheckBox*>(addField(FieldSpec::of(FieldSpec::Check, field, label)));
  if (into) {
    takeOutOfForm(form(), box);
    into->addRow(QString(), box);
  }
  return box;
}

// The caption label made by addField is deleted with the row, so a caller laying the widget out
// supplies its own caption, as addFieldTo does from field.label.
QWidget* TfmEdVehicleBook::takeField(const FieldSpec& field) {
  QWidget* w = addField(field);
  takeOutOfForm(form(), w);
  return w;
}

QWidget* TfmEdVehicleBook::addFieldTo(QFormLayout* target, const FieldSpec& field) {
  QWidget* w = takeField(field);
  target->addRow(field.label, w);
  return w;
}

void TfmEdVehicleBook::showEvent(QShowEvent* e) {
  // The base showEvent runs first. Together with the cancel connection in the constructor, this is
  // one of the two places that call recordShown.
  TfmAbstrEdRef::showEvent(e);
  recordShown();
}

int TfmEdVehicleBook::intValue(const QString& field) {
  const QVariant v = controller().record().value(field);
  // An invalid variant and a null both read as 0, so 0 cannot be told apart from a missing value
  // here; isNull answers that.
  return (!v.isValid() || v.isNull()) ? 0 : v.toInt();
}

bool TfmEdVehicleBook::isNull(const QString& field) {
  const QVariant v = controller().record().value(field);
  return !v.isValid() || v.isNull();
}

void TfmEdVehicleBook::addVehicleHeader() {
  stnumber_ = new QLabel;
  stnumber_->setObjectName(QStringLiteral("lblStnumber"));
  mark_ = new QLabel;
  mark_->setObjectName(QStringLiteral("lblMark"));
  form()->addRow(QStringLiteral("Гос. номер    : "), stnumber_);
  form()->addRow(QStringLiteral("Марка :"), mark_);
}

void TfmEdVehicleBook::showVehicleHeader() {
  // Editors that never called addVehicleHeader have no labels. mark_ is created together with
  // stnumber_, so checking one is enough.
  if (!stnumber_) return;
  // Both labels are cleared first, so a failed read leaves them empty rather than showing the
  // previous vehicle.
  stnumber_->clear();
  mark_->clear();
  try {
    // A null CAR reads as 0 through intValue, and the lookup is made with that key.
    const auto title = vehiclerules::vehicleTitle(ctx_.db, controller().readingTransaction(),
                                                  intValue(QStringLiteral("CAR")));
    stnumber_->setText(title.stnumber);
    mark_->setText(title.mark);
  } catch (const db::DbError& e) {
    // The error goes to the status bar, not a dialog, and the labels stay empty.
    statusBar()->showMessage(db::userMessage(e));
  }
}

QString TfmEdVehicleBook::vehicleText() const {
  if (!stnumber_) return {};
  // trimmed drops the joining space when either part is empty; for example, number A123 with an
  // empty mark gives A123.
  return (stnumber_->text() + QLatin1Char(' ') + mark_->text()).trimmed();
}

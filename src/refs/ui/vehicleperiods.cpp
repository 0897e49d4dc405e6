/*
 * Implements two lists of one vehicle and their editors: its additional fuel norms and its
 * winter-tire periods. Both lists are built from the vehiclelists descriptions with the vehicle
 * key, and Configure puts the vehicle's mark and number into the window title or a header label.
 * The norm list will not delete a norm that normrules reports in use. The period editor refuses a
 * save without a start date and sets CAR to the list's vehicle. Both editors move focus to their
 * first field through recordShown.
 */
#include "refs/ui/vehicleperiods.h"

#include "platform/dberror.h"
#include "platform/messages.h"
#include "refs/normrules.h"
#include "refs/ui/vehiclelists.h"
#include "refs/vehiclerules.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

// ----------------------------------------------------------------------------- TfmLsDopNorm

TfmLsDopNorm::TfmLsDopNorm(FrameworkContext& ctx, int car, QWidget* parent)
    : TfmAbstrLsRef(ctx, vehiclebooks::additionalNorms(car), parent), car_(car) {
  // The list text is not of the shape Find and Filter work on.
  for (QAction* a : {findAction_, findNextAction_, filterAction_}) {
    // Disabled as well as hidden, so neither a menu entry nor a shortcut can trigger them.
    a->setEnabled(false);
    a->setVisible(false);
  }
}

void TfmLsDopNorm::Configure() {
  // The caption is rebuilt from the description each time, so repeated Configure calls do not
  // append the vehicle twice; on a database error the bare caption is used.
  QString caption = spec().caption;
  try {
    const auto title = vehiclerules::vehicleTitle(ctx_.db, ctx_.readTransaction(), car_);
    // The mark comes before the number here, the reverse of the header labels elsewhere.
    caption += title.mark + QLatin1Char(' ') + title.stnumber;
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
  }
  setWindowTitle(caption);
}

void TfmLsDopNorm::DelActionExecute() {
  const int key = currentKey();
  // Only a real row (key above 0) with delete enabled is checked; otherwise the base handles the
  // action unchanged.
  if (key > 0 && (delAction_->isEnabled())) {
    try {
      // A norm in use stops the delete with a warning, and a failed check also stops it.
      if (normrules::additionalNormInUse(ctx_.db, ctx_.readTransaction(), key)) {
        msg::warning(normrules::kNormInUse, QStringLiteral("Внимание"));
        return;
      }
    } catch (const db::DbError& e) {
      msg::error(db::userMessage(e));
      return;
    }
  }
  TfmAbstrLsRef::DelActionExecute();
}

// ----------------------------------------------------------------------------- TfmEdDopNorm

TfmEdDopNorm::TfmEdDopNorm(FrameworkContext& ctx, int car, QWidget* parent)
    : TfmEdVehicleBook(ctx, QStringLiteral("fmEdDopNorm"), parent), car_(car) {
  addField(FieldSpec::of(FieldSpec::Number, QStringLiteral("LIT"), QStringLiteral("Норма л/час:")));
  // Assignment replaces the whole map, unlike the single insert in TfmEdAcarf; CAR here is given
  // the list's vehicle.
  controller().nullDefaults = {{QStringLiteral("LIT"), 0.0}, {QStringLiteral("CAR"), car_}};
}

void TfmEdDopNorm::recordShown() {
  // nameEdit is the name box bound by the base, which this editor keeps, unlike TfmEdAWint.
  nameEdit()->setFocus();
}

// ----------------------------------------------------------------------------- TfmLsAWint

TfmLsAWint::TfmLsAWint(FrameworkContext& ctx, int car, QWidget* parent)
    : TfmAbstrLsRef(ctx, vehiclebooks::winterPeriods(car), parent), car_(car) {
  vehicle_ = new QLabel;
  vehicle_->setObjectName(QStringLiteral("lblCar"));
  auto* header = new QFormLayout;
  header->addRow(QStringLiteral("Автомобиль :"), vehicle_);
  body()->insertLayout(0, header);
}

QString TfmLsAWint::vehicleText() const {
  return vehicle_->text();
}

void TfmLsAWint::Configure() {
  try {
    const auto title = vehiclerules::vehicleTitle(ctx_.db, ctx_.readTransaction(), car_);
    // Number before mark, trimmed so that an empty part leaves no stray space.
    vehicle_->setText((title.stnumber + QLatin1Char(' ') + title.mark).trimmed());
  } catch (const db::DbError& e) {
    vehicle_->clear();
    msg::error(db::userMessage(e));
  }
}

// ----------------------------------------------------------------------------- TfmEdAWint

TfmEdAWint::TfmEdAWint(FrameworkContext& ctx, int car, QWidget* parent)
    : TfmEdVehicleBook(ctx, QStringLiteral("fmEdAWint"), parent), car_(car) {
  from_ = addField(FieldSpec::of(FieldSpec::Date, QStringLiteral("TIMEFROM"),
                                 QStringLiteral("Начало зимнего периода")));
  addField(FieldSpec::of(FieldSpec::Date, QStringLiteral("TIMETO"),
                         QStringLiteral("Дата демонтажа зимних шин")));
}

void TfmEdAWint::BindNameField(const TEdRefParams& params) {
  // TIMEFROMTEXT, the list's name field, is computed in the list query and is not a column of
  // AVWINTIRE; clearing NameField on a copy keeps the base from binding a box to it.
  TEdRefParams withoutName = params;
  withoutName.NameField.clear();
  TfmEdVehicleBook::BindNameField(withoutName);
}

void TfmEdAWint::recordShown() {
  from_->setFocus();
}

bool TfmEdAWint::BeforeSave() {
  // Only the start date is required; TIMETO may stay null.
  if (isNull(QStringLiteral("TIMEFROM"))) {
    msg::show(msg::Kind::Information, QStringLiteral("Необходимо ввести наименование."),
              QStringLiteral("Внимание"));
    from_->setFocus();
    return false;
  }
  EditRecord& rec = controller().record();
  // As in TfmEdAcarf, a modified row always leaves with the list's vehicle in CAR, whether CAR was
  // null or held another vehicle.
  if (rec.modified() && (isNull(QStringLiteral("CAR")) || intValue(QStringLiteral("CAR")) != car_))
    rec.setValue(QStringLiteral("CAR"), car_);
  return true;
}

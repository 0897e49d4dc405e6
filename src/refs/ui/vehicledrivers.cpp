/*
 * Implements the list of drivers attached to one vehicle and its record editor. The list window
 * shows the vehicle's number and mark above the grid, refreshed in Configure, and draws the
 * first-driver column as a centred check mark. The editor binds a driver lookup limited to drivers
 * with DISMISS=0 and a 0/1 first-driver flag. Before saving, it checks the pair against the
 * vehicle's pairs read from the database and sets the row's CAR to the list's vehicle.
 */
#include "refs/ui/vehicledrivers.h"

#include "framework/querymodel.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "refs/ui/vehiclelists.h"
#include "refs/vehiclerules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QStyledItemDelegate>

namespace {

// The first driver's column: a check mark for 1, nothing otherwise.
class CheckMarkDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale&) const override {
    // The text is compared after trimming, so a 1 stored as a number or as a padded string both
    // show the mark; 0, null and any other value show nothing.
    return value.toString().trimmed() == QLatin1String("1") ? QStringLiteral("\u2713") : QString();
  }
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Set after the base call, which fills displayAlignment from the model's data.
    option->displayAlignment = Qt::AlignCenter;
  }
};

QString titleText(const vehiclerules::VehicleTitle& t) {
  return (t.stnumber + QLatin1Char(' ') + t.mark).trimmed();
}

}  // namespace

// ----------------------------------------------------------------------------- TfmLsAcarf

TfmLsAcarf::TfmLsAcarf(FrameworkContext& ctx, int car, QWidget* parent)
    : TfmAbstrLsRef(ctx, vehiclebooks::vehicleDrivers(car), parent), car_(car) {
  vehicle_ = new QLabel;
  vehicle_->setObjectName(QStringLiteral("lblCar"));
  auto* header = new QFormLayout;
  header->addRow(QStringLiteral("Автомобиль :"), vehicle_);
  body()->insertLayout(0, header);
  // Column 1 matches FIRSTDR, the second of the columns in vehicleDrivers. The delegate is
  // parented to the grid, so it is destroyed with it.
  grid()->setItemDelegateForColumn(1, new CheckMarkDelegate(grid()));
}

QString TfmLsAcarf::vehicleText() const {
  return vehicle_->text();
}

void TfmLsAcarf::Configure() {
  // The vehicle is shown afresh at each opening.
  try {
    // On a database error the header is cleared and the message shown, but the list still opens.
    vehicle_->setText(titleText(vehiclerules::vehicleTitle(ctx_.db, ctx_.readTransaction(), car_)));
  } catch (const db::DbError& e) {
    vehicle_->clear();
    msg::error(db::userMessage(e));
  }
}

// ----------------------------------------------------------------------------- TfmEdAcarf

TfmEdAcarf::TfmEdAcarf(FrameworkContext& ctx, int car, QWidget* parent)
    : TfmEdVehicleBook(ctx, QStringLiteral("fmEdAcarf"), parent), car_(car) {
  driver_ = addField(FieldSpec::lookup(QStringLiteral("DRIVER"), QStringLiteral("Водитель :"),
                                       QStringLiteral("select * from AVDRIVER where DISMISS=0"),
                                       QStringLiteral("DRIVER"), QStringLiteral("FULLINIT"),
                                       QStringLiteral("AVDRIVER"), QStringLiteral("DISMISS=0"),
                                       pickers::kDriver));
  first_ = addFlag(QStringLiteral("FIRSTDR"), QStringLiteral("1-й водитель"));
  controller().nullDefaults.insert(QStringLiteral("FIRSTDR"), 0);
}

void TfmEdAcarf::BindNameField(const TEdRefParams& params) {
  // The params are copied, so the caller's NameField is left as it was and only the copy loses it.
  TEdRefParams withoutName = params;
  withoutName.NameField.clear();
  TfmEdVehicleBook::BindNameField(withoutName);
}

void TfmEdAcarf::recordShown() {
  driver_->setFocus();
}

bool TfmEdAcarf::BeforeSave() {
  EditRecord& rec = controller().record();
  vehiclerules::DriverPair pair;
  // Both keys are read through intValue, so a pair with no driver reaches the check with driver 0.
  pair.fasten = intValue(QStringLiteral("FASTEN"));
  pair.driver = intValue(QStringLiteral("DRIVER"));
  // The flag is taken from the box rather than the record, so an unsaved tick is counted.
  pair.first = first_->isChecked();
  try {
    const auto others = vehiclerules::driverPairs(ctx_.db, controller().readingTransaction(), car_);
    // Every refusal reason gives the same message; which rule refused the pair is not shown.
    if (vehiclerules::checkDriverPair(pair, others) != vehiclerules::PairRefusal::None) {
      msg::show(msg::Kind::Plain, vehiclerules::kPairRefused);
      driver_->setFocus();
      return false;
    }
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
    // A failed read of the other pairs also refuses the save.
    return false;
  }
  // The pair belongs to the vehicle of the list, whatever the row held.
  if (rec.modified() && (intValue(QStringLiteral("CAR")) != car_ || isNull(QStringLiteral("CAR"))))
    rec.setValue(QStringLiteral("CAR"), car_);
  return true;
}

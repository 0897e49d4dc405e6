/*
 * Builds the driver list window and the driver editor. The list puts a form of four labels above
 * the grid and refills it on each change of the current row. The full name and subdivision come
 * from the current grid row. The two vehicle lines come from driverVehicle, called twice in the
 * read transaction: once for the first-driver attachment and once for a further one. The editor
 * lays out the driver's fields, saves a null SUBDIV as 0, and completes the licence fields of a
 * modified record through driverlicence before the base save runs.
 */
#include "refs/ui/drivers.h"

#include "framework/ui/querygrid.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "refs/driverlicence.h"
#include "refs/ui/dictionaryspecs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

// The firstDriver flag goes into the SQL text as 1 or 0, while the driver is bound. Only the first
// row of the result is read, so with several attachments of one kind the line names whichever row
// comes first. NAME comes from AVMARK through MR.*, so state number "123" and mark name "X" give
// "123 X".
QString driverVehicle(db::Database& database, db::Transaction& tr, int driver, bool firstDriver) {
  db::Query q(database, &tr);
  q.setSql(QStringLiteral(
               "select AV.*,CR.CAR,CR.STNUMBER,CR.MARK,MR.* from AVFASTENING AV,AVCAR CR,AVMARK "
               "MR where AV.DRIVER=:DRIVER and AV.FIRSTDR=%1 and AV.CAR=CR.CAR and "
               "CR.MARK=MR.MARK order by DRIVER ")
               .arg(firstDriver ? 1 : 0));
  q.param(QStringLiteral("DRIVER")).setInt(driver);
  q.open();
  // No attachment gives an empty string, which blanks the label.
  if (q.isEmpty()) return {};
  const QString line = q[QStringLiteral("STNUMBER")].asString() + QLatin1Char(' ') +
                       q[QStringLiteral("NAME")].asString();
  q.close();
  return line;
}

// ---------------------------------------------------------------------------------------------

TfmLsAdriver::TfmLsAdriver(FrameworkContext& ctx, const TUser* user, QWidget* parent)
    : TfmAbstrLsRef(ctx, dictionaries::drivers(user), parent) {
  fullName_ = new QLabel(this);
  subdivision_ = new QLabel(this);
  firstCar_ = new QLabel(this);
  otherCar_ = new QLabel(this);
  auto* panel = new QFormLayout;
  panel->addRow(QStringLiteral("Полное ФИО :"), fullName_);
  panel->addRow(QStringLiteral("Подразделение :"), subdivision_);
  panel->addRow(QStringLiteral("Машина :"), firstCar_);
  panel->addRow(QString(), otherCar_);
  body()->insertLayout(0, panel);
  // The labels are only filled from here, so they stay empty until the grid first reports a
  // current row.
  connect(grid(), &QueryGrid::currentRowChanged, this, [this] { showCurrent(); });
}

void TfmLsAdriver::showCurrent() {
  // The vehicle queries run only when the current row gives a valid key; otherwise both vehicle
  // lines are set empty.
  const QVariant key = currentValue(spec().KeyField);
  fullName_->setText(currentValue(QStringLiteral("FULLINIT")).toString().trimmed());
  subdivision_->setText(currentValue(QStringLiteral("NAME")).toString().trimmed());
  QString first;
  QString other;
  if (key.isValid()) {
    try {
      first = driverVehicle(ctx_.db, ctx_.readTransaction(), key.toInt(), true);
      other = driverVehicle(ctx_.db, ctx_.readTransaction(), key.toInt(), false);
    } catch (const db::DbError& e) {
      msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    }
  }
  // Both labels are set on every call, so text from the previous row never remains.
  firstCar_->setText(first);
  otherCar_->setText(other);
}

// ---------------------------------------------------------------------------------------------

TfmEdAdriver::TfmEdAdriver(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrEdRef(ctx, QStringLiteral("fmEdAdriver"), parent) {
  addField(FieldSpec::text(QStringLiteral("FULLINIT"), QStringLiteral("Полное ФИО :"), 55));
  addField(dictionaries::subdivisionLookup(QStringLiteral("Подразделение :")));
  addField(FieldSpec::text(QStringLiteral("SERTIFICATE"), QStringLiteral("Вод. удост. №:"), 10));
  // The licence as today's waybill names it; the box above keeps the number older print forms
  // read, and each is filled from the other when only one is typed (driverlicence).
  addField(FieldSpec::text(QStringLiteral("LICSERIES"), QStringLiteral("Серия ВУ:"), 10));
  addField(FieldSpec::text(QStringLiteral("LICNUMBER"), QStringLiteral("Номер ВУ:"), 20));
  addField(
      FieldSpec::of(FieldSpec::Date, QStringLiteral("LICDATE"), QStringLiteral("Дата выдачи:")));
  addField(
      FieldSpec::of(FieldSpec::Integer, QStringLiteral("TN"), QStringLiteral("Табельный номер:")));
  addField(FieldSpec::of(FieldSpec::Integer, QStringLiteral("CLASS"), QStringLiteral("Класс:")));
  // The list joins the subdivisions: a driver without one is kept under 0, not under null.
  controller().nullDefaults.insert(QStringLiteral("SUBDIV"), 0);
}

bool TfmEdAdriver::BeforeSave() {
  // An unchanged record is passed to the base save without completing the licence; the base
  // decides whether the save goes on.
  if (controller().record().modified()) driverlicence::completeCard(controller().record());
  return TfmAbstrEdRef::BeforeSave();
}

void TfmEdAdriver::showEvent(QShowEvent* e) {
  TfmAbstrEdRef::showEvent(e);
  // Runs after the base handler, so the name box has focus when the window appears.
  nameEdit()->setFocus();
}

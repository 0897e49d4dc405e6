#include "waybills/fuel/ui/measuredremainders.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/rights.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "framework/ui/lookupbox.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/decimal.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/journal/journalsql.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString kCaption = QStringLiteral("Фактические остатки в баках.");
const QString kRefused = QStringLiteral("Ошибка добавления/корректировки записи.");

int intOf(const QVariant& v) {
  return (!v.isValid() || v.isNull()) ? 0 : v.toInt();
}

// The control date: the working date of the run; today without a data module behind the
// context.
QDate controlDateOf(const FrameworkContext& ctx) {
  if (TDM* dm = TDM::of(ctx); dm && dm->bsp().WorkDate.isValid()) return dm->bsp().WorkDate;
  return QDate::currentDate();
}

}  // namespace

namespace measuredremainders {

bool taken(db::Database& database, db::Transaction& tr, int car, const QDate& date, int except) {
  db::Query q(database, &tr);
  q.setSql(QStringLiteral(
      "select first 1 OSTF from AVOSTF where OSTF>0 and ACCDATE=:ACCDATE and CAR=:CAR and "
      "OSTF<>:OSTF"));
  q.param(QStringLiteral("ACCDATE")).setDate(date);
  q.param(QStringLiteral("CAR")).setInt(car);
  q.param(QStringLiteral("OSTF")).setInt(except);
  q.open();
  const bool found = !q.isEmpty();
  q.close();
  return found;
}

}  // namespace measuredremainders

// ----------------------------------------------------------------------------- TfmLsAostf

ListSpec TfmLsAostf::describe(const QDate& controlDate, const TUser* user, int decPl) {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsAostf");
  s.caption = kCaption;
  s.TableName = QStringLiteral("AVOSTF");
  s.KeyField = QStringLiteral("OSTF");
  s.NameField = QStringLiteral("STNUMBER");
  s.NameLabel = QStringLiteral("Автомобиль :");
  s.EditorCaption = kCaption;
  s.KeyProcName = QStringLiteral("GET_AVOSTF_ID");
  s.InsertSql =
      QStringLiteral("insert into AVOSTF (OSTF,ACCDATE,CAR,LIT) values (:OSTF,:ACCDATE,:CAR,:LIT)");
  s.ModifySql =
      QStringLiteral("update AVOSTF set ACCDATE=:ACCDATE,CAR=:CAR,LIT=:LIT where OSTF=:OLD_OSTF");
  s.DeleteSql = QStringLiteral("delete from AVOSTF where OSTF=:OSTF");
  // By key: a row moved to another date is still read back as saved.
  s.RefreshSql = QStringLiteral("select * from AVOSTF where OSTF>0 and OSTF=:OSTF");
  // The date is the program's own, never typed here, so it stands in the text: Find and Filter
  // add their condition to these lines and bind only the searched text. The mark is joined
  // loosely so that no remainder disappears with a mark row.
  const QString granted = rights::visibleVehicles(user, QStringLiteral("CR."));
  s.listSql = {
      QStringLiteral("select O.*,CR.STNUMBER,MR.NAME"),
      QStringLiteral(
          "from AVOSTF O join AVCAR CR on CR.CAR=O.CAR left join AVMARK MR on MR.MARK=CR.MARK"),
      QStringLiteral("where O.OSTF>0 and O.ACCDATE=") + journal::dateLiteral(controlDate) +
          (granted.isEmpty() ? QString() : QStringLiteral(" and ") + granted),
      QStringLiteral("order by CR.STNUMBER")};
  s.columns = {
      {QStringLiteral("STNUMBER"), QStringLiteral("Гос. номер"), 12, {}},
      {QStringLiteral("NAME"), QStringLiteral("Марка"), 30, {}},
      {QStringLiteral("LIT"), QStringLiteral("Факт. остаток"), 14, DisplayFormat::quantity(decPl)}};
  std::optional<TUser> who;
  if (user) who = *user;
  s.editor = [controlDate, who](FrameworkContext& ctx,
                                QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdAostf>(ctx, controlDate, who ? &*who : nullptr, parent);
  };
  return s;
}

TfmLsAostf::TfmLsAostf(FrameworkContext& ctx, const QDate& controlDate, const TUser* user,
                       QWidget* parent)
    : TfmAbstrLsRef(ctx, describe(controlDate, user, ctx.decPl), parent), date_(controlDate) {
  auto* strip = new QHBoxLayout;
  dateLabel_ = new QLabel(controlDate.toString(QStringLiteral("dd.MM.yyyy")));
  dateLabel_->setObjectName(QStringLiteral("lblDate"));
  QFont bold = dateLabel_->font();
  bold.setBold(true);
  dateLabel_->setFont(bold);
  strip->addWidget(new QLabel(QStringLiteral("Дата контроля :")));
  strip->addSpacing(6);
  strip->addWidget(dateLabel_);
  strip->addStretch(1);
  body()->insertLayout(0, strip);
}

// ----------------------------------------------------------------------------- TfmEdAostf

TfmEdAostf::TfmEdAostf(FrameworkContext& ctx, const QDate& controlDate, const TUser* user,
                       QWidget* parent)
    : TfmAbstrEdRef(ctx, QStringLiteral("fmEdAostf"), parent), controlDate_(controlDate) {
  date_ = addField(
      FieldSpec::of(FieldSpec::Date, QStringLiteral("ACCDATE"), QStringLiteral("Дата контроля :")));
  // Dismissed vehicles stay in the list of the box: their old remainders keep their number.
  FieldSpec car = FieldSpec::lookup(QStringLiteral("CAR"), QStringLiteral("Автомобиль :"),
                                    QStringLiteral("SELECT CAR,STNUMBER,MARK from AVCAR"),
                                    QStringLiteral("CAR"), QStringLiteral("STNUMBER"),
                                    QStringLiteral("AVCAR"), QString(), pickers::kVehicle);
  const QString granted = rights::visibleVehicles(user, QString());
  if (!granted.isEmpty()) {
    car.lookupSql += QStringLiteral(" where ") + granted;
    car.lookupCondition = granted;
  }
  car.lookupSql += QStringLiteral(" order by STNUMBER");
  vehicle_ = static_cast<LookupBox*>(addField(car));
  FieldSpec lit = FieldSpec::of(FieldSpec::Number, QStringLiteral("LIT"),
                                QStringLiteral("Фактический остаток литров ГСМ :"));
  lit.fixedPoint = true;
  lit.width = 12;
  litres_ = addField(lit);
  // A date and a quantity: boxes of their own size, not of the vehicle box's.
  date_->setSizePolicy(QSizePolicy::Fixed, date_->sizePolicy().verticalPolicy());
  litres_->setSizePolicy(QSizePolicy::Fixed, litres_->sizePolicy().verticalPolicy());
  // A row without a date would never be listed again.
  controller().nullDefaults.insert(QStringLiteral("ACCDATE"), controlDate_);
  controller().nullDefaults.insert(QStringLiteral("LIT"), QVariant::fromValue(Decimal4()));
}

void TfmEdAostf::BindNameField(const TEdRefParams& params) {
  TEdRefParams withoutName = params;
  withoutName.NameField.clear();
  TfmAbstrEdRef::BindNameField(withoutName);
}

void TfmEdAostf::RecordOpened() {
  EditRecord& rec = controller().record();
  if (!rec.isNew()) return;
  rec.setValue(QStringLiteral("ACCDATE"), controlDate_);
  rec.setValue(QStringLiteral("LIT"), QVariant::fromValue(Decimal4()));
}

bool TfmEdAostf::BeforeSave() {
  const EditRecord& rec = controller().record();
  if (!rec.modified()) return true;
  const int car = intOf(rec.value(QStringLiteral("CAR")));
  bool refused = car <= 0;
  if (!refused) {
    // The row itself is not a duplicate of itself: an edit is checked against the others.
    try {
      refused = measuredremainders::taken(ctx_.db, ctx_.readTransaction(), car,
                                          rec.value(QStringLiteral("ACCDATE")).toDate(),
                                          intOf(rec.value(QStringLiteral("OSTF"))));
    } catch (const db::DbError& e) {
      msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
      return false;
    }
  }
  if (refused) {
    msg::show(msg::Kind::Plain, kRefused);
    vehicle_->setFocus();
    return false;
  }
  return true;
}

void TfmEdAostf::showEvent(QShowEvent* e) {
  TfmAbstrEdRef::showEvent(e);
  // A new row has its date already; an old one is opened to correct the litres.
  if (controller().record().isNew())
    vehicle_->setFocus();
  else
    litres_->setFocus();
}

// -----------------------------------------------------------------------------

void registerMeasuredRemainders() {
  registerPicker(pickers::kFuelRemainder,
                 [](FrameworkContext& ctx, int key, int rights, bool selectMode, QWidget* parent) {
                   const TUser user = userOf(ctx);
                   TfmLsAostf window(ctx, controlDateOf(ctx), &user, parent);
                   return runPicker(window, key, rights, selectMode);
                 });
}

// The waybill editor's rides and client tabs: the lines with their totals, their editors, and
// the header taking the rides' totals when the rides tab is left after a change; the tonne-km
// lines reached from "Тоннокм:". The rules are those of rides.h, clientlines.h and tonnekm.h;
// each line is committed by its editor or by Delete on its own.

#include "app/bsp.h"
#include "app/datamodule.h"
#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "framework/routines.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/listpanel.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/rides/ridesdata.h"
#include "waybills/rides/tonnekm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A date and a time of day of a line as "dd.mm.yyyy hh:mm".
QString dateTimeSql(const QString& date, const QString& hour, const QString& minute) {
  // Pads a number to two digits with leading zeros, so 5 becomes 05 and 12 stays 12.
  const auto two = [](const QString& e) {
    return QStringLiteral("lpad(cast(") + e + QStringLiteral(" as varchar(4)), 2, '0')");
  };
  // In SQL, concatenation with null gives null. A missing date therefore turns into an empty date
  // part, while a missing hour or minute shows as 00. The year is not padded.
  return QStringLiteral("coalesce(") + two(QStringLiteral("extract(day from ") + date + ')') +
         QStringLiteral(" || '.' || ") + two(QStringLiteral("extract(month from ") + date + ')') +
         QStringLiteral(" || '.' || extract(year from ") + date + QStringLiteral("), '')") +
         QStringLiteral(" || ' ' || ") +
         two(QStringLiteral("coalesce(") + hour + QStringLiteral(",0)")) +
         QStringLiteral(" || ':' || ") +
         two(QStringLiteral("coalesce(") + minute + QStringLiteral(",0)"));
}

// The period of a line, its odometer readings and its worked time, as the tabs show them.
QString periodColumnsSql(const QString& a, const QString& kmUnit, const QString& minuteUnit) {
  // a is the table alias. kmUnit is SQL text appended after the KMOUT reading, so an empty string
  // shows bare readings. minuteUnit is pasted inside a string literal after the two-digit minutes.
  return dateTimeSql(a + QStringLiteral(".DATEIN"), a + QStringLiteral(".HIN"),
                     a + QStringLiteral(".MINUTIN")) +
         QStringLiteral(" || ' - ' || ") +
         dateTimeSql(a + QStringLiteral(".DATEOUT"), a + QStringLiteral(".HOUT"),
                     a + QStringLiteral(".MOUT")) +
         QStringLiteral(" as WORKTIME, coalesce(") + a +
         QStringLiteral(".KMIN,0) || ' --- ' || coalesce(") + a + QStringLiteral(".KMOUT,0)") +
         kmUnit + QStringLiteral(" as KMRANGE, coalesce(") + a +
         QStringLiteral(".HOURS,0) || ' ч ' || lpad(cast(coalesce(") + a +
         QStringLiteral(".MINUTES,0) as varchar(4)), 2, '0') || ' ") + minuteUnit +
         QStringLiteral("' as WORKED");
}

// 135 minutes gives 2 ч 15 followed by the unit, with the minutes always written as two digits.
QString hoursText(int minutes, const QString& minuteUnit) {
  return QStringLiteral("%1 ч %2 %3")
      .arg(minutes / 60)
      .arg(minutes % 60, 2, 10, QLatin1Char('0'))
      .arg(minuteUnit);
}

// The fraction is dropped with integer division by kScale, as in the fuel tab's figures.
QString whole(Decimal4 d) {
  return QString::number(d.raw() / Decimal4::kScale);
}

// A caption and its figure, the figure bold and named for the tests.
QLabel* figureIn(QHBoxLayout* line, const QString& caption, const QString& name,
                 const QString& unitText = {}) {
  // Adds the caption, the bold figure, the unit only when one is given, and then 18 pixels of
  // spacing. The returned figure is stored in rideFigures_ under its key.
  line->addWidget(new QLabel(caption));
  auto* figure = new QLabel;
  figure->setObjectName(name);
  QFont bold = figure->font();
  bold.setBold(true);
  figure->setFont(bold);
  line->addWidget(figure);
  if (!unitText.isEmpty()) line->addWidget(new QLabel(unitText));
  line->addSpacing(18);
  return figure;
}

}  // namespace

// Returns the select, from, where and order-by parts separately. Only rows with RIDES above zero
// are listed. TNKMLINE truncates TONN times KMCARGO toward zero, so 2.5 tonnes over 3 km gives 7.
QStringList TfmEdApl::rideListSql() {
  return {QStringLiteral("select r.RIDES,r.ROADLIST,r.DATEIN,r.DATEOUT,r.HIN,r.MINUTIN,r.HOUT,"
                         "r.MOUT,r.KMIN,r.KMOUT,r.HOURS,r.MINUTES,r.KM,r.TONN,r.KMCARGO,r.MOTOH,"
                         "r.NORM, trunc(r.TONN*r.KMCARGO) as TNKMLINE, ") +
              periodColumnsSql(QStringLiteral("r"), QString(), QStringLiteral("м")),
          QStringLiteral("from AVRIDES r"),
          QStringLiteral("where r.ROADLIST=:ROADLIST and r.RIDES>0"),
          QStringLiteral("order by r.RIDES")};
}

// The column keys must match the aliases in rideListSql, including the computed WORKTIME, KMRANGE,
// WORKED and TNKMLINE.
QList<QueryColumn> TfmEdApl::rideColumns() {
  return {{QStringLiteral("WORKTIME"), QStringLiteral("Время работы"), 33, {}},
          {QStringLiteral("KMRANGE"), QStringLiteral("Километраж"), 15, {}},
          {QStringLiteral("KM"), QStringLiteral("Км"), 6, {}},
          {QStringLiteral("TONN"), QStringLiteral("Тонн"), 7, DisplayFormat::number(3)},
          {QStringLiteral("KMCARGO"), QStringLiteral("Км с грузом"), 8, {}},
          {QStringLiteral("TNKMLINE"), QStringLiteral("Тоннокилом."), 8, {}},
          {QStringLiteral("MOTOH"), QStringLiteral("Моточасов"), 8, DisplayFormat::number(2)},
          {QStringLiteral("NORM"), QStringLiteral("Расход по норме"), 10, DisplayFormat::number(2)},
          {QStringLiteral("WORKED"), QStringLiteral("Отраб. часов"), 10, {}}};
}

QStringList TfmEdApl::clientListSql() {
  // Joined loosely: a line whose client, cargo or route is gone still shows, to be put right
  // or deleted.
  return {
      QStringLiteral("select PL.*, row_number() over (order by PL.RIDESCLI) as NN, CL.NAME "
                     "as CLIENTNAME, CG.NAME as CARGONAME, RT.NAME as ROUTENAME, ") +
          periodColumnsSql(QStringLiteral("PL"), QStringLiteral(" || ' км'"), QStringLiteral("м")),
      QStringLiteral("from AVRIDESCLI PL left join AVCLIENT CL on CL.CLIENT=PL.CLIENT "
                     "left join AVCARGO CG on CG.CARGO=PL.CARGO left join AVROUTE RT on "
                     "RT.ROUTE=PL.ROUTE"),
      QStringLiteral("where PL.ROADLIST=:ROADLIST and PL.RIDESCLI>0"),
      QStringLiteral("order by PL.RIDESCLI")};
}

// NN is the row number counted in RIDESCLI order, not the stored key.
QList<QueryColumn> TfmEdApl::clientColumns() {
  return {{QStringLiteral("NN"), QStringLiteral("NN"), 3, {}},
          {QStringLiteral("CLIENTNAME"), QStringLiteral("Клиент-заказчик работ"), 22, {}},
          {QStringLiteral("WORKTIME"), QStringLiteral("Время работы"), 33, {}},
          {QStringLiteral("WORKED"), QStringLiteral("Всего"), 9, {}},
          {QStringLiteral("KMRANGE"), QStringLiteral("Километраж"), 18, {}},
          {QStringLiteral("KM"), QStringLiteral("Всего км"), 7, {}},
          {QStringLiteral("ROUTENAME"), QStringLiteral("Пункт назначения"), 18, {}},
          {QStringLiteral("CARGONAME"), QStringLiteral("Вид груза/услуг"), 18, {}}};
}

// Keeps the list and page so the rides tab can be recognised. The figures are stored under NORM,
// KM, TIME, TNKM, MOTOH and NORMSUM, and each is named lblRides followed by its key except NORM.
QWidget* TfmEdApl::buildRideFigures(ListPanel* list, QWidget* page) {
  ridesList_ = list;
  ridesPage_ = page;
  auto* box = new QWidget(page);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* norm = new QHBoxLayout;
  rideFigures_.insert(
      QStringLiteral("NORM"),
      figureIn(norm, QStringLiteral("Израсх. по норме (л) :"), QStringLiteral("lblWaybillNorm")));
  norm->addStretch(1);
  layout->addLayout(norm);
  auto* totals = new QGroupBox(QStringLiteral("ВСЕГО"), box);
  auto* line = new QHBoxLayout(totals);
  // The key does double duty: it is the map key and the tail of the label's object name.
  const auto add = [&](const char* key, const QString& caption, const QString& unitText) {
    rideFigures_.insert(
        QString::fromLatin1(key),
        figureIn(line, caption, QStringLiteral("lblRides") + QLatin1String(key), unitText));
  };
  add("KM", QStringLiteral("ПРОЙДЕНО :"), QStringLiteral("км"));
  add("TIME", QStringLiteral("ОТРАБОТАНО :"), {});
  add("TNKM", QStringLiteral("ТОННОКИЛОМЕТРОВ :"), QStringLiteral("тнкм"));
  add("MOTOH", QStringLiteral("МОТОЧАСОВ :"), {});
  add("NORMSUM", QStringLiteral("РАСХОД ПО НОРМЕ :"), QStringLiteral("л"));
  line->addStretch(1);
  layout->addWidget(totals);
  return box;
}

// The client figures share rideFigures_ with the rides figures, under keys that start with CLI_ so
// they stay apart.
QWidget* TfmEdApl::buildClientFigures(ListPanel* list, QWidget* page) {
  clientList_ = list;
  auto* box = new QWidget(page);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* waybill = new QHBoxLayout;
  waybill->addWidget(new QLabel(QStringLiteral("Согласно п/л :")));
  rideFigures_.insert(
      QStringLiteral("CLI_WAYBILL_KM"),
      figureIn(waybill, QStringLiteral("Пройдено км :"), QStringLiteral("lblClientWaybillKm")));
  rideFigures_.insert(QStringLiteral("CLI_WAYBILL_TIME"),
                      figureIn(waybill, QStringLiteral("Отраб. времени :"),
                               QStringLiteral("lblClientWaybillTime")));
  waybill->addStretch(1);
  layout->addLayout(waybill);
  auto* totals = new QGroupBox(QStringLiteral("ВСЕГО"), box);
  auto* line = new QHBoxLayout(totals);
  rideFigures_.insert(QStringLiteral("CLI_KM"),
                      figureIn(line, QStringLiteral("ПРОЙДЕНО :"), QStringLiteral("lblClientsKM"),
                               QStringLiteral("км")));
  rideFigures_.insert(QStringLiteral("CLI_TIME"), figureIn(line, QStringLiteral("ОТРАБОТАНО :"),
                                                           QStringLiteral("lblClientsTIME")));
  line->addStretch(1);
  layout->addWidget(totals);
  return box;
}

void TfmEdApl::connectRideLists() {
  // Key 0 asks the ride editor for a new line.
  ridesList_->addRow = [this] { return rideLineEdited(0); };
  ridesList_->editRow = [this](const QVariant& key) { return rideLineEdited(key.toInt()); };
  ridesList_->deleted = [this](int) {
    // A deleted ride marks the rides as changed, so leaving the tab takes the new totals into the
    // header. Deleting a client line only refreshes the figures.
    ridesChanged_ = true;
    showRideFigures();
  };
  clientList_->addRow = [this] { return clientLineEdited(0); };
  clientList_->editRow = [this](const QVariant& key) { return clientLineEdited(key.toInt()); };
  clientList_->deleted = [this](int) { showClientFigures(); };
}

void TfmEdApl::showRideFigures() {
  const EditRecord& rec = controller().record();
  TDM* dm = TDM::of(ctx_);
  // Uses the data module's decimals when one exists and the context's otherwise.
  const int decPl = dm ? dm->bsp().DecPl : ctx_.decPl;
  const QVariant norm = rec.value(QStringLiteral("NORM"));
  rideFigures_.value(QStringLiteral("NORM"))
      ->setText(QuantityText(
          norm.userType() == qMetaTypeId<Decimal4>() ? norm.value<Decimal4>() : Decimal4(), decPl));
  rides::RideTotals t;
  // On a read error the totals stay default-constructed, and those values are shown.
  try {
    t = rides::totalsOf(rides::readRideRows(ctx_.db, ctx_.readTransaction(),
                                            rec.value(QStringLiteral("ROADLIST")).toInt()));
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  rideFigures_.value(QStringLiteral("KM"))->setText(QString::number(t.km));
  rideFigures_.value(QStringLiteral("TIME"))
      ->setText(hoursText(t.workMinutes, QStringLiteral("м")));
  rideFigures_.value(QStringLiteral("TNKM"))->setText(whole(t.tonneKm));
  // With the decimals the header takes: whole hours alone would not add up to it.
  rideFigures_.value(QStringLiteral("MOTOH"))->setText(t.motoh.toString(2));
  rideFigures_.value(QStringLiteral("NORMSUM"))->setText(QuantityText(t.norm, decPl));
}

void TfmEdApl::showClientFigures() {
  const EditRecord& rec = controller().record();
  rideFigures_.value(QStringLiteral("CLI_WAYBILL_KM"))
      ->setText(QString::number(rec.value(QStringLiteral("KM")).toInt()));
  // The waybill's own worked time is HOURS times 60 plus MINUTES, so 1 h and 75 min shows as 2 ч
  // 15 м.
  rideFigures_.value(QStringLiteral("CLI_WAYBILL_TIME"))
      ->setText(hoursText(rec.value(QStringLiteral("HOURS")).toInt() * 60 +
                              rec.value(QStringLiteral("MINUTES")).toInt(),
                          QStringLiteral("м")));
  clientlines::Totals t;
  try {
    t = clientlines::readTotals(ctx_.db, ctx_.readTransaction(),
                                rec.value(QStringLiteral("ROADLIST")).toInt());
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  rideFigures_.value(QStringLiteral("CLI_KM"))->setText(QString::number(t.km));
  rideFigures_.value(QStringLiteral("CLI_TIME"))
      ->setText(hoursText(t.workMinutes, QStringLiteral("мин")));
}

// Returns the saved line's key for the list, or an empty value when the editor saved nothing. The
// figures are refreshed either way.
QVariant TfmEdApl::rideLineEdited(int key) {
  const EditRecord& rec = controller().record();
  const int roadlist = rec.value(QStringLiteral("ROADLIST")).toInt();
  // Whatever the editor saved, in this call or in an earlier one, reaches the header: a call
  // left without saving does not take back what the earlier ones wrote.
  rides::RidesStamp before;
  try {
    before = rides::readRidesStamp(ctx_.db, ctx_.readTransaction(), roadlist);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return {};
  }
  const int line = EditRideLine(
      ctx_, {.roadlist = roadlist, .car = rec.value(QStringLiteral("CAR")).toInt(), .line = key},
      this);
  try {
    // Compares the rides stamp from before and after the editor. Any difference marks the rides as
    // changed, even when the editor itself returned no line.
    if (rides::readRidesStamp(ctx_.db, ctx_.readTransaction(), roadlist) != before)
      ridesChanged_ = true;
  } catch (const db::DbError& e) {
    // Unknown whether a ride was saved: the header takes the totals to be sure.
    ridesChanged_ = true;
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  showRideFigures();
  return line > 0 ? QVariant(line) : QVariant();
}

// Client lines never mark the rides as changed. Only the client figures are refreshed.
QVariant TfmEdApl::clientLineEdited(int key) {
  const EditRecord& rec = controller().record();
  const int line = EditClientLine(ctx_,
                                  {.roadlist = rec.value(QStringLiteral("ROADLIST")).toInt(),
                                   .car = rec.value(QStringLiteral("CAR")).toInt(),
                                   .line = key},
                                  this);
  showClientFigures();
  return line > 0 ? QVariant(line) : QVariant();
}

// Does nothing unless a ride was added, edited or deleted since the last transfer. The flag is
// cleared before the rides are read.
void TfmEdApl::leaveRidesTab() {
  if (!ridesChanged_) return;
  ridesChanged_ = false;
  EditRecord& rec = controller().record();
  TDM* dm = TDM::of(ctx_);
  std::optional<rides::Transfer> transfer;
  try {
    transfer =
        rides::transferToHeader(rides::readRideRows(ctx_.db, ctx_.readTransaction(),
                                                    rec.value(QStringLiteral("ROADLIST")).toInt()),
                                dm && dm->bsp().TakeOnlyTnkm, dm ? dm->bsp().DecPl : ctx_.decPl);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return;
  }
  // The norm is worked out on a record being edited; with the rides' totals the header is
  // written whatever they come to, so that the tonne-km lines are made with it.
  rec.setValue(QStringLiteral("ROADLIST"), rec.value(QStringLiteral("ROADLIST")));
  if (transfer) {
    headerrules::applyChanges(transfer->header, rec);
    // Kept until Save, which can store it through writeRideTonneKm together with the header.
    rideTonneKm_ = transfer->tonneKm;
  }
  recomputeNorm(true);
  // With no transfer, an unchanged record leaves edit again, as in recomputeAfterLines.
  if (!transfer) rec.settleIfUnchanged();
  // The header and the tonne-km lines are stored together or not at all.
  Save();
  // Cleared after Save whatever its outcome, so tonne-km lines from this transfer are never
  // written by a later save.
  rideTonneKm_.reset();
}

// Uses the transaction it is given. It does nothing unless leaveRidesTab kept tonne-km values, and
// it clears them so the lines are rebuilt only once.
void TfmEdApl::writeRideTonneKm(db::Transaction& tr) {
  if (!rideTonneKm_) return;
  tonnekm::rebuildFromRides(
      ctx_.db, tr, controller().record().value(QStringLiteral("ROADLIST")).toInt(), *rideTonneKm_);
  rideTonneKm_.reset();
}

void TfmEdApl::pickTonneKm() {
  EditRecord& rec = controller().record();
  // The lines hang on a saved waybill; a pending change is saved first.
  if (rec.isNew() || (pending() && !Save())) return;
  const int roadlist = rec.value(QStringLiteral("ROADLIST")).toInt();
  // Stores the waybill in the data module's settings before the picker opens.
  if (TDM* dm = TDM::of(ctx_)) dm->bsp().TnkmWaybill = roadlist;
  // A negative result from the picker returns with the header unchanged.
  if (PickTonneKm(ctx_, 0, rights::kAll, true, this) < 0) return;
  tonnekm::Totals totals;
  try {
    totals = tonnekm::readTotals(ctx_.db, ctx_.readTransaction(), roadlist);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return;
  }
  // A zero total leaves TNKM and the norm as they were. Either way the cursor moves to the TNKM
  // field.
  if (totals.tonneKm != Decimal4()) {
    rec.setValue(QStringLiteral("TNKM"), QVariant::fromValue(totals.tonneKm));
    recomputeNorm(true);
    SetWithRights();
  }
  if (QWidget* tnkm = fieldWidget(QStringLiteral("TNKM"))) tnkm->setFocus();
}

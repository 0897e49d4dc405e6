/*
 * Lists the vehicles a user may pick, finds for one vehicle and period the fuel remainder that a
 * waybill carries into that period, and words it for display and for the question asked before
 * clearing it. search() prepares its three statements once and reopens the two remainder
 * statements per fuel with only FUEL changed.
 */
#include "waybills/fuel/remaindersearch.h"

#include "app/rights.h"
#include "app/user.h"
#include "platform/database.h"
#include "platform/query.h"
#include "waybills/editor/prevwaybill.h"

namespace remainders {

namespace {

const QString kVehicles = QStringLiteral(
    "select cr.CAR, cr.STNUMBER, mrk.NAME as NMMARK from AVCAR cr"
    " left join AVMARK mrk on mrk.MARK=cr.MARK");

// Each fuel the vehicle has any line of, once, ordered by fuel key. The left join keeps fuels
// missing from AVFUEL, whose name then comes back empty.
const QString kFuels = QStringLiteral(
    "select gs1.FUEL, fl.NAME as NMFUEL from AVGSM gs1 left join AVFUEL fl on fl.FUEL=gs1.FUEL"
    " where gs1.CAR=:CAR group by gs1.FUEL, fl.NAME order by gs1.FUEL");

// One waybill's lines of the fuel and type together: clearing a remainder clears them all, so
// the amount shown is all of them. Waybills in the order of the vehicle's chain.
QString remainderSql(const QString& period, const QString& direction) {
  // "first 1" keeps only the head of the chain order, so one waybill is returned. A descending
  // direction puts the last waybill first. HIN and MINUTIN are grouped too so the chain order's
  // columns can be sorted on in this aggregate.
  return QStringLiteral(
             "select first 1 rl.ROADLIST, rl.SNUMBER, rl.DATEIN,"
             " sum(cast(gs1.LIT as numeric(18,4))) as LIT"
             " from AVGSM gs1 join AVROADLIST rl on rl.ROADLIST=gs1.ROADLIST"
             " where gs1.FUEL=:FUEL and gs1.CAR=:CAR and gs1.TYP=:TYP and %1"
             " group by rl.ROADLIST, rl.SNUMBER, rl.DATEIN, rl.HIN, rl.MINUTIN"
             " order by %2")
      .arg(period, headerrules::chainOrderSql(QStringLiteral("rl"), !direction.isEmpty()));
}

}  // namespace

std::vector<Vehicle> vehicles(db::Database& db, db::Transaction& tr, int userKey, int userKind) {
  TUser user;
  user.usr = userKey;
  user.typ = userKind;
  const QString alias = QStringLiteral("cr");
  // The join and the condition share the alias "cr" of kVehicles, so they must stay in step with
  // it; an empty condition adds no "and".
  const QString visible = rights::vehicleCondition(user, alias);
  db::Query q(db, &tr);
  q.setSql(kVehicles + rights::vehicleJoin(user, alias) + QStringLiteral(" where cr.DISMISS=0") +
           (visible.isEmpty() ? QString() : QStringLiteral(" and ") + visible) +
           QStringLiteral(" order by 2,3"));
  std::vector<Vehicle> out;
  for (q.open(); !q.eof(); q.next())
    out.push_back({static_cast<int>(q[QStringLiteral("CAR")].asInt()),
                   q[QStringLiteral("STNUMBER")].asString().trimmed() + QStringLiteral("   ") +
                       q[QStringLiteral("NMMARK")].asString().trimmed()});
  return out;
}

std::vector<Remainder> search(db::Database& db, db::Transaction& tr, int car, const QDate& dt1,
                              const QDate& dt2) {
  db::Query fuels(db, &tr);
  fuels.setSql(kFuels);
  fuels.param(QStringLiteral("CAR")).setInt(car);

  db::Query within(db, &tr);
  // Start lines (TYP 0) of waybills departing between DT1 and DT2, both days included, earliest in
  // the chain first.
  within.setSql(remainderSql(QStringLiteral("rl.DATEIN>=:DT1 and rl.DATEIN<=:DT2"), {}));
  within.param(QStringLiteral("CAR")).setInt(car);
  within.param(QStringLiteral("TYP")).setInt(0);
  within.param(QStringLiteral("DT1")).setDate(dt1);
  within.param(QStringLiteral("DT2")).setDate(dt2);

  db::Query before(db, &tr);
  // End lines (TYP 2) of waybills departing strictly before DT1, latest first.
  before.setSql(remainderSql(QStringLiteral("rl.DATEIN<:DT1"), QStringLiteral("desc")));
  before.param(QStringLiteral("CAR")).setInt(car);
  before.param(QStringLiteral("TYP")).setInt(2);
  before.param(QStringLiteral("DT1")).setDate(dt1);

  std::vector<Remainder> out;
  for (fuels.open(); !fuels.eof(); fuels.next()) {
    Remainder r;
    r.fuel = static_cast<int>(fuels[QStringLiteral("FUEL")].asInt());
    r.fuelName = fuels[QStringLiteral("NMFUEL")].asString().trimmed();
    // A fuel with no name in AVFUEL is shown by its key.
    if (r.fuelName.isEmpty()) r.fuelName = QString::number(r.fuel);
    db::Query* found = &within;
    // The period is tried first; the earlier waybills are queried only when it has no row. `found`
    // ends on the last statement opened, so when both are empty the check below drops the fuel.
    for (db::Query* q : {&within, &before}) {
      q->close();
      q->param(QStringLiteral("FUEL")).setInt(r.fuel);
      q->open();
      found = q;
      if (!q->isEmpty()) break;
    }
    if (found->isEmpty()) continue;
    r.typ = found == &within ? 0 : 2;
    r.lit = (*found)[QStringLiteral("LIT")].asDecimal();
    // A summed remainder of exactly 0 is left out even when lines exist.
    if (r.lit == Decimal4()) continue;
    r.roadlist = static_cast<int>((*found)[QStringLiteral("ROADLIST")].asInt());
    r.number = (*found)[QStringLiteral("SNUMBER")].asString().trimmed();
    r.date = (*found)[QStringLiteral("DATEIN")].asDate();
    out.push_back(r);
  }
  return out;
}

QString litresText(Decimal4 lit, int decimals) {
  // The value is first written with four decimals. Trailing zeros are then cut, but never below
  // `decimals`. For example, with decimals 2, 12,3400 becomes 12,34 and 12,3450 becomes 12,345.
  // With decimals 0, 5,0000 loses all four zeros, and the separator is cut below. When `decimals`
  // is 4 or more, nothing is cut.
  QString text = lit.toString(4);
  int shown = 4;
  while (shown > decimals && text.endsWith(QLatin1Char('0'))) {
    text.chop(1);
    --shown;
  }
  if (shown == 0) text.chop(1);  // the comma left alone
  return text;
}

QString clearQuestion(const Remainder& r, int decimals) {
  const QString kind =
      r.typ == 0 ? QStringLiteral("остаток на начало") : QStringLiteral("остаток на конец");
  // The second sentence names the other figure that moves by the same amount: the end remainder
  // for a start line, the write-off for an end line.
  const QString other = r.typ == 0 ? QStringLiteral("остаток на конец уменьшится")
                                   : QStringLiteral("списание увеличится");
  return QStringLiteral(
             "Списать %1 по топливу \"%2\" %3 л в путевом листе № %4 от %5?\n"
             "Остаток станет равным 0, %6 на столько же.")
      .arg(kind, r.fuelName, litresText(r.lit, decimals), r.number,
           r.date.toString(QStringLiteral("dd.MM.yyyy")), other);
}

}  // namespace remainders

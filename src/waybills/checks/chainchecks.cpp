/*
 * Reads the data for a period: the waybills, the per-type sums of their fuel lines and, for each
 * vehicle, the waybill just before the period. It then runs three checks on that data that touch
 * no database. read gathers everything through one transaction. headerAgainstLines compares each
 * header with the sums of its own-fuel lines. headerChain and linesChain use walkChain to pair
 * each waybill with its predecessor, taken from the list itself within a vehicle's run and from
 * previousOfFirst at the start of that run. The list must be grouped by vehicle in chain order, as
 * read's query returns it.
 */
#include "waybills/checks/chainchecks.h"

#include "platform/database.h"
#include "platform/query.h"
#include "waybills/editor/prevwaybill.h"

namespace chainchecks {

namespace {

// Walks the waybills in chain order with the previous waybill of each.
template <typename Visit>
void walkChain(const QList<Waybill>& waybills, const QHash<int, LineSums>& sums,
               const QHash<int, Previous>& previousOfFirst, Visit visit) {
  // before is the preceding list element; when the car changes, the vehicle's run starts again
  // from previousOfFirst, so a predecessor is only ever from the same vehicle.
  const Waybill* before = nullptr;
  for (const Waybill& w : waybills) {
    Previous previous;
    if (before && before->car == w.car) {
      previous.roadlist = before->roadlist;
      previous.number = before->number;
      previous.ostout = before->ostout;
      // Index 2 holds the end lines. headerChain passes an empty hash, which gives a default
      // Decimal4 here, but that check never reads endLines.
      previous.endLines = sums.value(before->roadlist).allFuels[2];
    } else {
      previous = previousOfFirst.value(w.car);
    }
    before = &w;
    // A roadlist of 0 means there is no predecessor, as for a vehicle's first waybill ever, so
    // that waybill is not checked.
    if (previous.roadlist != 0) visit(w, previous);
  }
}

}  // namespace

QList<HeaderLinesRow> headerAgainstLines(const QList<Waybill>& waybills,
                                         const QHash<int, LineSums>& sums) {
  QList<HeaderLinesRow> rows;
  for (const Waybill& w : waybills) {
    // A waybill with no lines gets a zero LineSums, so any non-zero whole value in its header is
    // reported.
    const LineSums s = sums.value(w.roadlist);
    HeaderLinesRow row{
        w,
        {w.ostin.wholePart(), w.lit.wholePart(), w.fact.wholePart(), w.ostout.wholePart()},
        {s.ownFuel[0].wholePart(), s.ownFuel[1].wholePart(), s.ownFuel[3].wholePart(),
         s.ownFuel[2].wholePart()}};
    if (row.header != row.lines) rows << row;
  }
  return rows;
}

QList<HeaderChainRow> headerChain(const QList<Waybill>& waybills,
                                  const QHash<int, Previous>& previousOfFirst) {
  QList<HeaderChainRow> rows;
  walkChain(waybills, {}, previousOfFirst, [&](const Waybill& w, const Previous& p) {
    // The header remainders are compared as full Decimal4 values here, not in whole litres as the
    // other two checks do.
    if (p.ostout != w.ostin) rows << HeaderChainRow{w, p};
  });
  return rows;
}

QList<LinesChainRow> linesChain(const QList<Waybill>& waybills, const QHash<int, LineSums>& sums,
                                const QHash<int, Previous>& previousOfFirst) {
  QList<LinesChainRow> rows;
  walkChain(waybills, sums, previousOfFirst, [&](const Waybill& w, const Previous& p) {
    // Compares the waybill's start lines of all fuels with the predecessor's end lines of all
    // fuels, both cut to whole litres.
    const qint64 start = sums.value(w.roadlist).allFuels[0].wholePart();
    const qint64 prevEnd = p.endLines.wholePart();
    if (start != prevEnd) rows << LinesChainRow{w, p, start, prevEnd};
  });
  return rows;
}

namespace {

// DT1 and DT2 bound DATEIN inclusively. CAR is bound only when carCondition has added :CAR, so the
// two functions must agree on period.car.
void bindPeriod(db::Query& q, const Period& period) {
  q.param(QStringLiteral("DT1")).setDate(period.from);
  q.param(QStringLiteral("DT2")).setDate(period.to);
  if (period.car != 0) q.param(QStringLiteral("CAR")).setInt(period.car);
}

QString carCondition(const Period& period) {
  // visible is appended unchanged: it is the rights condition, already starting with " and", or
  // empty.
  return (period.car != 0 ? QStringLiteral(" and PL.CAR=:CAR") : QString()) + period.visible;
}

QList<Waybill> readWaybills(db::Database& db, db::Transaction& tr, const Period& period) {
  db::Query q(db, &tr);
  // Left joins: a waybill whose vehicle lost its mark is still checked.
  q.setSql(
      QStringLiteral("select PL.ROADLIST,PL.CAR,PL.SNUMBER,PL.DATEIN,coalesce(PL.HIN,0) as HIN,"
                     "coalesce(PL.MINUTIN,0) as MINUTIN,PL.FUEL,PL.OSTIN,PL.LIT,PL.FACT,PL.OSTOUT,"
                     "CR.STNUMBER,MR.NAME as MARKNAME"
                     " from AVROADLIST PL left join AVCAR CR on CR.CAR=PL.CAR"
                     " left join AVMARK MR on MR.MARK=CR.MARK"
                     " where PL.DATEIN>=:DT1 and PL.DATEIN<=:DT2") +
      carCondition(period) + QStringLiteral(" order by PL.CAR,") +
      headerrules::chainOrderSql(QStringLiteral("PL")));
  bindPeriod(q, period);
  QList<Waybill> out;
  for (q.open(); !q.eof(); q.next()) {
    Waybill w;
    w.roadlist = int(q[QStringLiteral("ROADLIST")].asInt());
    w.car = int(q[QStringLiteral("CAR")].asInt());
    w.number = q[QStringLiteral("SNUMBER")].asString();
    w.datein = q[QStringLiteral("DATEIN")].asDate();
    w.hin = int(q[QStringLiteral("HIN")].asInt());
    w.minutin = int(q[QStringLiteral("MINUTIN")].asInt());
    w.fuel = int(q[QStringLiteral("FUEL")].asInt());
    w.ostin = q[QStringLiteral("OSTIN")].asDecimal();
    w.lit = q[QStringLiteral("LIT")].asDecimal();
    w.fact = q[QStringLiteral("FACT")].asDecimal();
    w.ostout = q[QStringLiteral("OSTOUT")].asDecimal();
    w.stnumber = q[QStringLiteral("STNUMBER")].asString();
    w.mark = q[QStringLiteral("MARKNAME")].asString();
    out << w;
  }
  return out;
}

QHash<int, LineSums> readSums(db::Database& db, db::Transaction& tr, const Period& period) {
  db::Query q(db, &tr);
  // OWN sums only the lines whose fuel is the waybill's own, while ALLF sums all lines. Each LIT
  // is cast to numeric(18,4) before summing.
  q.setSql(QStringLiteral(
               "select G.ROADLIST,G.TYP,"
               "sum(case when G.FUEL=PL.FUEL then cast(G.LIT as numeric(18,4)) else 0 end) as OWN,"
               "sum(cast(G.LIT as numeric(18,4))) as ALLF"
               " from AVGSM G join AVROADLIST PL on PL.ROADLIST=G.ROADLIST"
               " where PL.DATEIN>=:DT1 and PL.DATEIN<=:DT2") +
           carCondition(period) + QStringLiteral(" group by G.ROADLIST,G.TYP"));
  bindPeriod(q, period);
  QHash<int, LineSums> out;
  for (q.open(); !q.eof(); q.next()) {
    const qint64 typ = q[QStringLiteral("TYP")].asInt();
    // Only types 0 to 3 can index the four-element arrays; rows of any other type are skipped.
    if (typ < 0 || typ > 3) continue;
    // The entry is created on a waybill's first row, so a waybill without lines has no key and
    // reads as all zeros through value().
    LineSums& s = out[int(q[QStringLiteral("ROADLIST")].asInt())];
    s.ownFuel[size_t(typ)] = q[QStringLiteral("OWN")].asDecimal();
    s.allFuels[size_t(typ)] = q[QStringLiteral("ALLF")].asDecimal();
  }
  return out;
}

}  // namespace

// Each part beyond the waybills is read only when needs asks for it, so a check that needs only
// the headers skips the sums query and the per-vehicle queries.
Data read(db::Database& db, db::Transaction& tr, const Period& period, Needs needs) {
  Data data;
  data.waybills = readWaybills(db, tr, period);
  if (needs.sums) data.sums = readSums(db, tr, period);
  if (!needs.previous) return data;

  // Every waybill departing in the period is in the list, so the one before a vehicle's first is
  // its last in the chain before the period: on its last day with a waybill, the latest.
  db::Query q(db, &tr);
  // For a vehicle, this takes the waybills on its last date before DT1, keeps the first row in
  // chainOrderSql(..., true) order, and sums that waybill's type-2 lines of all fuels.
  q.setSql(QStringLiteral(
               "select first 1 PL.ROADLIST,PL.SNUMBER,PL.OSTOUT,(select sum(cast(G.LIT as "
               "numeric(18,4))) from AVGSM G where G.ROADLIST=PL.ROADLIST and G.TYP=2) as ENDLINES"
               " from AVROADLIST PL where PL.CAR=:CAR and PL.DATEIN=(select max(R2.DATEIN) from"
               " AVROADLIST R2 where R2.CAR=:CAR and R2.DATEIN<:DT1) order by ") +
           headerrules::chainOrderSql(QStringLiteral("PL"), true));
  // The query is prepared once, then reopened for each vehicle with new parameters and closed
  // after each use.
  q.prepare();
  int car = 0;
  for (const Waybill& w : data.waybills) {
    // Waybills arrive grouped by car, so comparing with the last car seen queries each vehicle
    // once. Example: cars 3, 3, 5 run the query for car 3 and then for car 5.
    if (w.car == car) continue;
    car = w.car;
    q.param(QStringLiteral("CAR")).setInt(car);
    q.param(QStringLiteral("DT1")).setDate(period.from);
    q.open();
    // A vehicle with no waybill before the period gets no entry, which walkChain reads as roadlist
    // 0, meaning none.
    if (!q.isEmpty()) {
      Previous p;
      p.roadlist = int(q[QStringLiteral("ROADLIST")].asInt());
      p.number = q[QStringLiteral("SNUMBER")].asString();
      p.ostout = q[QStringLiteral("OSTOUT")].asDecimal();
      p.endLines = q[QStringLiteral("ENDLINES")].asDecimal();
      data.previousOfFirst.insert(car, p);
    }
    q.close();
  }
  return data;
}

}  // namespace chainchecks

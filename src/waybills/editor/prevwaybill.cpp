/*
 * Puts a vehicle's waybills into one order and finds the waybill just before a given one. The
 * order is departure date, then the minute of departure (00:00 counts as 1440, after every other
 * time of that date), then the key, with an unsaved waybill last. It exists twice: as a tuple
 * comparison (orderOf, chainLess, comesBefore, choosePrevious) for entries held in memory, and as
 * SQL text (chainMinuteSql, chainOrderSql) for statements. FindPrevWaybill's query spells the same
 * test out by hand, so a change to the order has to be made in all three places.
 */
#include "waybills/editor/prevwaybill.h"

#include "platform/query.h"
#include "waybills/fuel/fuellines.h"

#include <limits>
#include <tuple>

namespace headerrules {

namespace {

// 00:00 is the time of a waybill whose departure nobody typed: it follows the day's others.
constexpr int kTimeNotGiven = 24 * 60;
// A waybill not saved yet gets its key last: it follows every saved waybill of the same time.
constexpr int kUnsavedKey = std::numeric_limits<int>::max();

// The tuple compares lexicographically: date first, then minute, then key. For example, two
// waybills of one date at 23:59 (minute 1439) and at 00:00 (minute 1440) sort with the 23:59 one
// first.
auto orderOf(const ChainEntry& e) {
  return std::tuple(e.datein, chainMinute(e.hin, e.minutin),
                    e.roadlist == 0 ? kUnsavedKey : e.roadlist);
}

ChainEntry entryOf(const ChainPosition& p) {
  return {p.roadlist, p.datein, p.hin, p.minutin};
}

}  // namespace

// For example, 0 h 0 min gives 1440 and 8 h 30 min gives 510, so a departure with no time typed
// sorts after any typed hour 0..23 of the same date.
int chainMinute(int hin, int minutin) {
  return hin == 0 && minutin == 0 ? kTimeNotGiven : hin * 60 + minutin;
}

// The same rule as chainMinute with null HIN or MINUTIN read as 0, so stored rows sort exactly as
// in-memory entries do. kTimeNotGiven is put into the text as the literal 1440.
QString chainMinuteSql(const QString& alias) {
  return QStringLiteral(
             "iif(coalesce(%1.HIN,0)=0 and coalesce(%1.MINUTIN,0)=0, %2, "
             "coalesce(%1.HIN,0)*60+coalesce(%1.MINUTIN,0))")
      .arg(alias)
      .arg(kTimeNotGiven);
}

// The direction is added to each of the three columns, so descending reverses the whole order.
// Over "rl" that gives "rl.DATEIN desc, <minute expression> desc, rl.ROADLIST desc".
QString chainOrderSql(const QString& alias, bool descending) {
  const QString direction = descending ? QStringLiteral(" desc") : QString();
  return QStringLiteral("%1.DATEIN%3, %2%3, %1.ROADLIST%3")
      .arg(alias, chainMinuteSql(alias), direction);
}

bool chainLess(const ChainEntry& a, const ChainEntry& b) {
  return orderOf(a) < orderOf(b);
}

// With a missing date on either side there is no order, so nothing comes before. An entry with the
// same saved key is the waybill itself and is excluded. Two unsaved entries (both key 0) are still
// compared by date and time.
bool comesBefore(const ChainEntry& other, const ChainPosition& of) {
  if (!other.datein.isValid() || !of.datein.isValid()) return false;
  if (other.roadlist == of.roadlist && of.roadlist != 0) return false;
  return chainLess(other, entryOf(of));
}

// Keeps the greatest entry by chainLess among those before `of`. When two entries compare equal,
// the first one in the list stays. An unsaved entry chosen as the latest also yields 0.
int choosePrevious(const ChainPosition& of, const QList<ChainEntry>& vehicleWaybills) {
  const ChainEntry* best = nullptr;
  for (const ChainEntry& e : vehicleWaybills) {
    if (!comesBefore(e, of)) continue;
    if (!best || chainLess(*best, e)) best = &e;
  }
  return best ? best->roadlist : 0;
}

// Without a vehicle or a departure date the empty result comes back at once and no statement runs.
// The query takes the first row in descending chain order, which is the latest waybill strictly
// before `of`.
PrevWaybill FindPrevWaybill(db::Database& db, db::Transaction& tr, const ChainPosition& of,
                            int fuel) {
  PrevWaybill out;
  if (of.car <= 0 || !of.datein.isValid()) return out;
  const QString minute = chainMinuteSql(QStringLiteral("rl"));
  db::Query q(db, &tr);
  q.setSql(
      QStringLiteral("select first 1 rl.ROADLIST, rl.KMOUT, rl.FUEL, rl.OSTOUT as HEADEROSTOUT,"
                     " rl.MEDPRENAME, rl.MEDPOSTNAME, rl.TECHNAME,"
                     " (select sum(cast(gs.LIT as numeric(18,4))) from AVGSM gs"
                     "   where gs.ROADLIST=rl.ROADLIST and gs.FUEL=:FUEL and gs.TYP=2) as OSTOUT,"
                     " (select count(*) from AVGSM g2 where g2.ROADLIST=rl.ROADLIST and g2.TYP=2)"
                     "   as ENDLINES"
                     " from AVROADLIST rl"
                     " where rl.CAR=:CAR and rl.ROADLIST<>:RL"
                     // Only the day of the waybill and the last day before it with a waybill can
                     // hold the previous one: the vehicle's index finds that day without reading
                     // its whole history.
                     "  and rl.DATEIN>=coalesce((select max(r2.DATEIN) from AVROADLIST r2"
                     "   where r2.CAR=:CAR and r2.DATEIN<:DATEIN), :DATEIN)"
                     "  and (rl.DATEIN<:DATEIN or (rl.DATEIN=:DATEIN and"
                     "  (%1<:MINUTE or (%1=:MINUTE and rl.ROADLIST<:ORDERKEY))))"
                     " order by %2")
          .arg(minute, chainOrderSql(QStringLiteral("rl"), true)));
  // FUEL is read only by the OSTOUT subquery, which sums the end-remainder lines (TYP 2) of the
  // asked fuel.
  q.param(QStringLiteral("FUEL")).setInt(fuel);
  q.param(QStringLiteral("CAR")).setInt(of.car);
  q.param(QStringLiteral("RL")).setInt(of.roadlist);
  q.param(QStringLiteral("DATEIN")).setDate(of.datein);
  q.param(QStringLiteral("MINUTE")).setInt(chainMinute(of.hin, of.minutin));
  q.param(QStringLiteral("ORDERKEY")).setInt(of.roadlist == 0 ? kUnsavedKey : of.roadlist);
  q.open();
  if (q.isEmpty()) return out;
  out.roadlist = static_cast<int>(q[QStringLiteral("ROADLIST")].asInt());
  out.kmout = static_cast<int>(q[QStringLiteral("KMOUT")].asInt());
  out.medic = q[QStringLiteral("MEDPRENAME")].asString().trimmed();
  out.postMedic = q[QStringLiteral("MEDPOSTNAME")].asString().trimmed();
  out.mechanic = q[QStringLiteral("TECHNAME")].asString().trimmed();
  // ENDLINES counts end-remainder lines of any fuel. When the previous waybill kept at least one,
  // only those lines of the asked fuel count, even if none of them is of that fuel.
  if (q[QStringLiteral("ENDLINES")].asInt() > 0) {
    out.remainder = q[QStringLiteral("OSTOUT")].asDecimal();
  } else {
    // With no end lines at all, the header's fuel and end remainder are turned into lines, and the
    // end lines of the asked fuel are summed from them.
    const fuel::Lines left =
        fuel::leftInTank({}, static_cast<int>(q[QStringLiteral("FUEL")].asInt()),
                         q[QStringLiteral("HEADEROSTOUT")].asDecimal(), fuel);
    out.remainder = fuel::sumOf(left, fuel::kEnd, fuel);
  }
  return out;
}

}  // namespace headerrules

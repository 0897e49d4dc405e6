#include "waybills/prevwaybill.h"

#include "platform/query.h"

#include <limits>
#include <tuple>

namespace headerrules {

namespace {

// A waybill being created whose departure is still 00:00 has no time yet: it stands after
// every waybill of its date, as hour 24 would.
constexpr int kEndOfDayHour = 24;
// A waybill not saved yet gets its key last: it follows every saved waybill of the same time.
constexpr int kUnsavedKey = std::numeric_limits<int>::max();

struct OrderKey {
  int hin;
  int minutin;
  int roadlist;
};

OrderKey orderKeyOf(const ChainPosition& p) {
  if (p.roadlist == 0 && p.hin == 0 && p.minutin == 0) return {kEndOfDayHour, 0, kUnsavedKey};
  return {p.hin, p.minutin, p.roadlist == 0 ? kUnsavedKey : p.roadlist};
}

}  // namespace

bool comesBefore(const ChainEntry& other, const ChainPosition& of) {
  if (!other.datein.isValid() || !of.datein.isValid()) return false;
  if (other.roadlist == of.roadlist && of.roadlist != 0) return false;
  const OrderKey k = orderKeyOf(of);
  return std::tuple(other.datein, other.hin, other.minutin, other.roadlist) <
         std::tuple(of.datein, k.hin, k.minutin, k.roadlist);
}

int choosePrevious(const ChainPosition& of, const QList<ChainEntry>& vehicleWaybills) {
  const ChainEntry* best = nullptr;
  for (const ChainEntry& e : vehicleWaybills) {
    if (!comesBefore(e, of)) continue;
    if (!best || std::tuple(best->datein, best->hin, best->minutin, best->roadlist) <
                     std::tuple(e.datein, e.hin, e.minutin, e.roadlist))
      best = &e;
  }
  return best ? best->roadlist : 0;
}

PrevWaybill FindPrevWaybill(db::Database& db, db::Transaction& tr, const ChainPosition& of,
                            int fuel) {
  PrevWaybill out;
  if (of.car <= 0 || !of.datein.isValid()) return out;
  const OrderKey k = orderKeyOf(of);
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select first 1 rl.ROADLIST, rl.KMOUT,"
      " (select sum(cast(gs.LIT as numeric(18,4))) from AVGSM gs"
      "   where gs.ROADLIST=rl.ROADLIST and gs.FUEL=:FUEL and gs.TYP=2) as OSTOUT"
      " from AVROADLIST rl"
      " where rl.CAR=:CAR and rl.ROADLIST<>:RL"
      // Only the day of the waybill and the last day before it with a waybill can hold the
      // previous one: the vehicle's index finds that day without reading its whole history.
      "  and rl.DATEIN>=coalesce((select max(r2.DATEIN) from AVROADLIST r2"
      "   where r2.CAR=:CAR and r2.DATEIN<:DATEIN), :DATEIN)"
      "  and (rl.DATEIN<:DATEIN or (rl.DATEIN=:DATEIN and"
      "  (coalesce(rl.HIN,0)<:HIN or (coalesce(rl.HIN,0)=:HIN and"
      "   (coalesce(rl.MINUTIN,0)<:MINUTIN or (coalesce(rl.MINUTIN,0)=:MINUTIN and"
      "    rl.ROADLIST<:ORDERKEY))))))"
      " order by rl.DATEIN desc, coalesce(rl.HIN,0) desc, coalesce(rl.MINUTIN,0) desc,"
      "  rl.ROADLIST desc"));
  q.param(QStringLiteral("FUEL")).setInt(fuel);
  q.param(QStringLiteral("CAR")).setInt(of.car);
  q.param(QStringLiteral("RL")).setInt(of.roadlist);
  q.param(QStringLiteral("DATEIN")).setDate(of.datein);
  q.param(QStringLiteral("HIN")).setInt(k.hin);
  q.param(QStringLiteral("MINUTIN")).setInt(k.minutin);
  q.param(QStringLiteral("ORDERKEY")).setInt(k.roadlist);
  q.open();
  if (q.isEmpty()) return out;
  out.roadlist = static_cast<int>(q[QStringLiteral("ROADLIST")].asInt());
  out.kmout = static_cast<int>(q[QStringLiteral("KMOUT")].asInt());
  out.remainder = q[QStringLiteral("OSTOUT")].asDecimal();
  return out;
}

}  // namespace headerrules

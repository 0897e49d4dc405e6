/*
 * Works out and stores the fuel burnt during a waybill's hours under the vehicle's additional
 * norms. readRows pairs every norm of the vehicle with the hours this waybill has under it. litres
 * turns one row's hours and minutes into litres with exact integer arithmetic and half-to-even
 * rounding, then rounds to the fuel decimals. total adds those rounded row figures. writeRows
 * throws away the waybill's stored hours and writes the current rows back in one committed
 * transaction.
 */
#include "waybills/parts/additionalhours.h"

#include "framework/routines.h"
#include "platform/database.h"
#include "platform/query.h"

#include <cstdint>

namespace additional {

Decimal4 litres(int hours, int minutes, Decimal4 litPerHour, int decPl) {
  // Minutes are counted exactly: 20 minutes are a third of an hour, not 0.333.
  __extension__ typedef __int128 Wide;
  // The total minutes times the raw rate (counts of 1/10000 litre) over 60 gives raw litres. For
  // example, 1 h 20 min at 3.0000 l/h gives 80 * 30000 = 2400000, and 2400000 / 60 = 40000, which
  // is 4.0000 l. The 128-bit product cannot overflow where an int64 could.
  const Wide num = static_cast<Wide>(hours * 60 + minutes) * litPerHour.raw();
  const bool negative = num < 0;
  // Rounding works on the magnitude and puts the sign back at the end, so -x always rounds to the
  // negation of x.
  const Wide a = negative ? -num : num;
  Wide q = a / 60;
  const Wide r = a % 60;
  // A remainder of 30 out of 60 is exactly one half, and it rounds to the even quotient: q = 5, r
  // = 30 gives 6, while q = 4, r = 30 stays 4. A remainder above 30 always rounds up.
  if (2 * r > 60 || (2 * r == 60 && (q & 1) != 0)) ++q;
  return RoundDecplMoney(Decimal4::fromRaw(static_cast<std::int64_t>(negative ? -q : q)), decPl);
}

Decimal4 total(const std::vector<Row>& rows, int decPl) {
  Decimal4 sum;
  // Each row is rounded before it is added, so the sum can differ from rounding the unrounded sum
  // of the products.
  for (const Row& r : rows) sum += litres(r.hours, r.minutes, r.litPerHour, decPl);
  return sum;
}

std::vector<Row> readRows(db::Database& db, db::Transaction& tr, int roadlist, int car) {
  db::Query q(db, &tr);
  // The waybill condition sits in the join, not in the where clause, so norms without hours on
  // this waybill still come back as rows.
  q.setSql(
      QStringLiteral("select dn.DNORM,dn.N,dn.LIT,rn.ROADLIST,rn.HOURS,rn.MINUTES from avdopnorm "
                     "dn left join avrldopnorm rn on rn.DNORM=dn.DNORM and rn.ROADLIST=:RL where "
                     "dn.CAR=:CAR order by dn.N"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.param(QStringLiteral("CAR")).setInt(car);
  q.open();
  std::vector<Row> rows;
  for (; !q.eof(); q.next()) {
    Row r;
    r.dnorm = static_cast<int>(q.field(0).asInt());
    r.name = q.field(1).asString().trimmed();
    r.litPerHour = q.field(2).asDecimal();
    r.hours = static_cast<int>(q.field(4).asInt());
    r.minutes = static_cast<int>(q.field(5).asInt());
    rows.push_back(r);
  }
  return rows;
}

void writeRows(db::Database& db, int roadlist, const std::vector<Row>& rows) {
  // The delete and every insert share this transaction and are committed together only after the
  // last insert.
  db::Transaction tr(db);
  db::TransactionGuard guard(tr);
  db::Query del(db, &tr);
  del.setSql(QStringLiteral("delete from avrldopnorm where ROADLIST=:RL"));
  del.param(QStringLiteral("RL")).setInt(roadlist);
  del.exec();
  db::Query ins(db, &tr);
  ins.setSql(
      QStringLiteral("insert into avrldopnorm (ROADLIST,DNORM,HOURS,MINUTES) "
                     "values(:ROADLIST,:DNORM,:HOURS,:MINUTES)"));
  for (const Row& r : rows) {
    // Rows with no time are not stored; the left join in readRows brings their norms back on the
    // next read.
    if (r.hours == 0 && r.minutes == 0) continue;
    ins.param(QStringLiteral("ROADLIST")).setInt(roadlist);
    ins.param(QStringLiteral("DNORM")).setInt(r.dnorm);
    ins.param(QStringLiteral("HOURS")).setInt(r.hours);
    ins.param(QStringLiteral("MINUTES")).setInt(r.minutes);
    ins.exec();
  }
  guard.commit();
}

}  // namespace additional

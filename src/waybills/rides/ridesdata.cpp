/*
 * Reads from the database what the ride and client-line rules need: the waybill's row in
 * AVROADLIST, the last earlier line, the amounts earlier lines have used, the ride rows for
 * totals, and a stamp of ride record versions. Every query runs in the caller's transaction and is
 * filtered by the waybill number. A waybill that is not found yields default values rather than an
 * error. The readers of earlier lines return before any sums when there is no last line.
 */
#include "waybills/rides/ridesdata.h"

#include "platform/query.h"

namespace {

int intOf(const db::Query& q, const char* field) {
  return static_cast<int>(q[QString::fromLatin1(field)].asInt());
}

rides::Period periodOf(const db::Query& q) {
  rides::Period p;
  p.datein = q[QStringLiteral("DATEIN")].asDate();
  p.dateout = q[QStringLiteral("DATEOUT")].asDate();
  p.times = {intOf(q, "HIN"), intOf(q, "MINUTIN"), intOf(q, "HOUT"), intOf(q, "MOUT")};
  p.kmin = intOf(q, "KMIN");
  p.kmout = intOf(q, "KMOUT");
  return p;
}

// The last line of a waybill in odometer order, from "select KMIN,DATEOUT,HOUT,MOUT,KMOUT ...
// order by KMIN".
std::optional<rides::LastLine> lastLineOf(db::Query& q) {
  // The query is opened here, so callers only set the SQL and its parameter. The last row in KMIN
  // order is the line furthest along the odometer.
  q.open();
  if (q.isEmpty()) return std::nullopt;
  q.last();
  return rides::LastLine{q[QStringLiteral("DATEOUT")].asDate(), intOf(q, "HOUT"), intOf(q, "MOUT"),
                         intOf(q, "KMOUT")};
}

}  // namespace

namespace rides {

RideWaybill readRideWaybill(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select CAR,TRAILER,DATEIN,DATEOUT,HIN,MINUTIN,HOUT,MOUT,WORKTYPE,KMIN,KMOUT,MOTOH,TNKM,"
      "WARM,KZ,HREP,MREP,HSHIP,MSHIP,COUNTRY,SAIL,POMP,ROLL,PASS,PASSNUM from AVROADLIST "
      "where ROADLIST=:p_road"));
  q.param(QStringLiteral("p_road")).setInt(roadlist);
  q.open();
  RideWaybill w;
  w.roadlist = roadlist;
  // No such waybill: only roadlist is set, and every other field keeps its default.
  if (q.isEmpty()) return w;
  w.car = intOf(q, "CAR");
  w.trailer = intOf(q, "TRAILER");
  w.period = periodOf(q);
  w.worktype = intOf(q, "WORKTYPE");
  w.motoh = q[QStringLiteral("MOTOH")].asDecimal();
  w.tnkm = q[QStringLiteral("TNKM")].asDecimal();
  w.warm = q[QStringLiteral("WARM")].asDecimal();
  w.kz = intOf(q, "KZ");
  w.hrep = intOf(q, "HREP");
  w.mrep = intOf(q, "MREP");
  w.hship = intOf(q, "HSHIP");
  w.mship = intOf(q, "MSHIP");
  w.country = intOf(q, "COUNTRY") != 0;
  w.sail = intOf(q, "SAIL") != 0;
  w.pomp = intOf(q, "POMP") != 0;
  w.roll = intOf(q, "ROLL") != 0;
  w.pass = intOf(q, "PASS") != 0;
  w.passnum = intOf(q, "PASSNUM");
  return w;
}

EarlierRides readEarlierRides(db::Database& db, db::Transaction& tr, int roadlist) {
  EarlierRides e;
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select KMIN,DATEOUT,HOUT,MOUT,KMOUT from AVRIDES where ROADLIST=:p_road order by KMIN, "
      "RIDES"));
  q.param(QStringLiteral("p_road")).setInt(roadlist);
  e.last = lastLineOf(q);
  if (!e.last) return e;
  // The sums come from a second read of all rows. The tonne-km is cut to its whole part as
  // EarlierRides expects; for example, 350.9 gives 350.
  const RideTotals sums = totalsOf(readRideRows(db, tr, roadlist));
  e.tonneKm = sums.tonneKm.raw() / Decimal4::kScale;
  e.motoh = sums.motoh;
  e.repairMinutes = sums.repairMinutes;
  e.loadingMinutes = sums.loadingMinutes;
  return e;
}

std::vector<RideRow> readRideRows(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select TONN,KMCARGO,MOTOH,NORM,KM,HOURS,MINUTES,NHOURS,NMIN,REPHOURS,REPMIN,SHIPHR,"
      "SHIPMIN from AVRIDES where ROADLIST=:p_road order by RIDES"));
  q.param(QStringLiteral("p_road")).setInt(roadlist);
  q.open();
  std::vector<RideRow> rows;
  for (; !q.eof(); q.next()) {
    RideRow r;
    r.tonn = q[QStringLiteral("TONN")].asDecimal();
    r.kmcargo = intOf(q, "KMCARGO");
    r.motoh = q[QStringLiteral("MOTOH")].asDecimal();
    r.norm = q[QStringLiteral("NORM")].asDecimal();
    r.km = intOf(q, "KM");
    r.hours = intOf(q, "HOURS");
    r.minutes = intOf(q, "MINUTES");
    r.nhours = intOf(q, "NHOURS");
    r.nmin = intOf(q, "NMIN");
    r.rephours = intOf(q, "REPHOURS");
    r.repmin = intOf(q, "REPMIN");
    r.shiphr = intOf(q, "SHIPHR");
    r.shipmin = intOf(q, "SHIPMIN");
    rows.push_back(r);
  }
  return rows;
}

RidesStamp readRidesStamp(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  // RDB$RECORD_VERSION is the Firebird version of each row. The list of (id, version) pairs in id
  // order differs when a ride is added, deleted or rewritten, so two stamps can be compared.
  q.setSql(QStringLiteral(
      "select RIDES, RDB$RECORD_VERSION from AVRIDES where ROADLIST=:RL order by RIDES"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  RidesStamp stamp;
  // Reads by position: field 0 is RIDES and field 1 the version.
  for (; !q.eof(); q.next()) stamp.emplace_back(q.field(0).asInt(), q.field(1).asInt());
  return stamp;
}

}  // namespace rides

namespace clientlines {

ClientWaybill readClientWaybill(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select CLIENT,DATEIN,DATEOUT,HIN,MINUTIN,HOUT,MOUT,KMIN,KMOUT,HSHIP,MSHIP from AVROADLIST "
      "where ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  ClientWaybill w;
  if (q.isEmpty()) return w;
  w.client = intOf(q, "CLIENT");
  w.period = periodOf(q);
  w.hship = intOf(q, "HSHIP");
  w.mship = intOf(q, "MSHIP");
  return w;
}

EarlierLines readEarlierLines(db::Database& db, db::Transaction& tr, int roadlist) {
  EarlierLines e;
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select KMIN,DATEOUT,HOUT,MOUT,KMOUT from AVRIDESCLI where ROADLIST=:RL order by KMIN, "
      "RIDESCLI"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  e.last = lastLineOf(q);
  if (!e.last) return e;
  // The query is closed before it is reused for the sum.
  q.close();
  q.setSql(QStringLiteral(
      "select sum(coalesce(HSHIP,0)*60+coalesce(MSHIP,0)) from AVRIDESCLI where ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  e.loadingMinutes = static_cast<int>(q.field(0).asInt());
  return e;
}

Totals readTotals(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select sum(KM), sum(coalesce(HOURS,0)*60+coalesce(MINUTES,0)) from AVRIDESCLI where "
      "ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  // Mileage first, then work minutes, in the order of Totals' fields.
  return {static_cast<int>(q.field(0).asInt()), static_cast<int>(q.field(1).asInt())};
}

}  // namespace clientlines

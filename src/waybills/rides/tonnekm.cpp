/*
 * Separates the tonne-km lines made from rides from those entered by hand, totals the hand-entered
 * lines and rewrites the ride-made ones, all inside the caller's transaction. madeFromRides and
 * lineTonneKm are SQL fragments spliced into the queries here.
 */
#include "waybills/rides/tonnekm.h"

#include "platform/query.h"

namespace tonnekm {

QString madeFromRides() {
  return QStringLiteral("(TONNFL is null and NRIDES is null)");
}

QString lineTonneKm() {
  // Worked numbers: TONNFL 10, KM 50, NRIDES 2 gives 10 * 50 / 2 = 250; with NRIDES 0 the same
  // line gives 500 instead of dividing by zero.
  return QStringLiteral(
      "(case when TONNFL is null or KM is null or NRIDES is null then 0 "
      "when NRIDES = 0 then TONNFL * KM else TONNFL * KM / NRIDES end)");
}

Totals readTotals(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  // The filter keeps only lines where both TONNFL and NRIDES are filled, so ride-made lines, which
  // leave both empty, add nothing to either sum.
  q.setSql(QStringLiteral("select sum(TONNFL), sum(") + lineTonneKm() +
           QStringLiteral(") from AVTONNOKM where ROADLIST=:RL and TONNFL is not null and NRIDES "
                          "is not null"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  const auto twoPlaces = [](double v) { return Decimal4::fromDouble(roundDecimal(v, 2)); };
  return {twoPlaces(q.field(0).asDouble()), twoPlaces(q.field(1).asDouble())};
}

void rebuildFromRides(db::Database& db, db::Transaction& tr, int roadlist,
                      const std::vector<rides::TonneKmFromRide>& lines) {
  db::Query q(db, &tr);
  // The delete runs before the empty check, so an empty list still clears every ride-made line of
  // the waybill.
  q.setSql(QStringLiteral("delete from AVTONNOKM where ROADLIST=:RL and ") + madeFromRides());
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.exec();
  if (lines.empty()) return;
  db::Query key(db, &tr);
  key.setSql(QStringLiteral("select OUT_ID from GET_AVTONNOKM_ID"));
  db::Query insert(db, &tr);
  // TONNFL and NRIDES are left out of the insert, so each new row matches madeFromRides and is the
  // one deleted on the next rebuild.
  insert.setSql(QStringLiteral(
      "insert into AVTONNOKM (TONNOKM,ROADLIST,TONN,KM) values (:VTNKM,:VPL,:VTONN,:VKMCARGO)"));
  insert.prepare();
  for (const rides::TonneKmFromRide& line : lines) {
    // A fresh key is fetched for each line, and the key query is reopened each time; the insert is
    // prepared once and reused for every line.
    key.open();
    const qint64 id = key.field(0).asInt();
    key.close();
    insert.param(QStringLiteral("VTNKM")).setInt(id);
    insert.param(QStringLiteral("VPL")).setInt(roadlist);
    insert.param(QStringLiteral("VTONN")).setInt(line.tonnes);
    insert.param(QStringLiteral("VKMCARGO")).setInt(line.km);
    insert.exec();
  }
}

}  // namespace tonnekm

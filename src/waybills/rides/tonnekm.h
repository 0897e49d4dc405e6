#pragma once

// The tonne-km lines of a waybill (AVTONNOKM): the loads entered by hand in the tonne-km list,
// and those the rides tab makes from the loaded rides. Database failures throw db::DbError.
//
// Which line comes from where: a line made from a ride carries the ride's whole tonnes in TONN
// and leaves TONNFL and NRIDES empty; the tonne-km editor always writes both (TONNFL 0 when left
// empty, NRIDES at least 1). So a line with both empty is a ride's and every other line was
// entered by hand, in the data of every version that has NRIDES, without a column of its own.

#include "platform/decimal.h"
#include "waybills/rides/rides.h"

#include <QString>

#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace tonnekm {

// The condition that picks the lines made from rides, on AVTONNOKM's own columns.
QString madeFromRides();

// The tonne-km of a line, as an expression on AVTONNOKM's own columns: TONNFL * KM / NRIDES (or
// TONNFL * KM with no trips counted); 0 when any of the three is empty, as on a line made from a
// ride.
QString lineTonneKm();

// The tonnes and the tonne-km of the waybill's lines, each to two decimals; lines made from
// rides add nothing.
struct Totals {
  Decimal4 tonnes;
  Decimal4 tonneKm;
};
Totals readTotals(db::Database& db, db::Transaction& tr, int roadlist);

// Replaces the waybill's lines made from rides by these; the lines entered by hand stay.
void rebuildFromRides(db::Database& db, db::Transaction& tr, int roadlist,
                      const std::vector<rides::TonneKmFromRide>& lines);

}  // namespace tonnekm

#pragma once

// What the ride and client lines read from the database besides their own row. Failures throw
// db::DbError.

#include "waybills/rides/clientlines.h"
#include "waybills/rides/rides.h"

#include <utility>
#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace rides {

// The waybill as a new ride and the ride norm read it; the default when it is not there.
RideWaybill readRideWaybill(db::Database& db, db::Transaction& tr, int roadlist);
// What the waybill's rides hold already, and where the last one in odometer order ended.
EarlierRides readEarlierRides(db::Database& db, db::Transaction& tr, int roadlist);
// The waybill's rides, in the order they were entered.
std::vector<RideRow> readRideRows(db::Database& db, db::Transaction& tr, int roadlist);

// Each ride of the waybill with the version of its row: two stamps differ when a ride was
// written or deleted in between.
using RidesStamp = std::vector<std::pair<qint64, qint64>>;
RidesStamp readRidesStamp(db::Database& db, db::Transaction& tr, int roadlist);

}  // namespace rides

namespace clientlines {

ClientWaybill readClientWaybill(db::Database& db, db::Transaction& tr, int roadlist);
EarlierLines readEarlierLines(db::Database& db, db::Transaction& tr, int roadlist);

// The mileage and the worked minutes of the waybill's client lines.
struct Totals {
  int km = 0;
  int workMinutes = 0;
};
Totals readTotals(db::Database& db, db::Transaction& tr, int roadlist);

}  // namespace clientlines

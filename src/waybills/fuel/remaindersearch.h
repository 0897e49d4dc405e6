#pragma once

#include "platform/decimal.h"

#include <QDate>
#include <QString>

#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

// The search for fuel left in a vehicle's tank at the start of a period: what its waybills carry
// into the period per fuel, so that a remainder nobody accounts for any more can be found and
// cleared. Reads only; failures throw db::DbError.
namespace remainders {

// A vehicle as the search offers it.
struct Vehicle {
  int car = 0;
  QString text;  // state number, three blanks, mark name
};

// Every vehicle not dismissed, by state number and mark. A restricted user (kind other than 0)
// sees only the vehicles of his subdivisions and those of no subdivision.
std::vector<Vehicle> vehicles(db::Database& db, db::Transaction& tr, int userKey, int userKind);

// The remainder of one fuel that a waybill carries into the period.
struct Remainder {
  int fuel = 0;
  QString fuelName;
  Decimal4 lit;  // all lines of that fuel and type on the waybill
  int roadlist = 0;
  QString number;
  QDate date;   // departure
  int typ = 0;  // 0: start remainder of a waybill within the period; 2: end remainder before it
};

// For every fuel the vehicle ever had lines of: its start remainder on the first waybill that
// departs within the period (chain order: departure date, hour, minute, key), or, when no waybill
// of the period has one, its end remainder on the last waybill before the period. Fuels whose
// remainder found is 0 are left out: nothing is left over there.
std::vector<Remainder> search(db::Database& db, db::Transaction& tr, int car, const QDate& dt1,
                              const QDate& dt2);

// Litres as the search shows them: the run's decimals, more when the value has more, so that a
// left-over ten-thousandth never shows as 0.
QString litresText(Decimal4 lit, int decimals);

// The question asked before a remainder is cleared.
QString clearQuestion(const Remainder& r, int decimals);

}  // namespace remainders

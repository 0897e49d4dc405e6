#pragma once

#include "platform/decimal.h"

#include <QString>

#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

// The hours a waybill's vehicle worked under its additional norms (crane work and the like),
// in litres per hour.
namespace additional {

struct Row {
  int dnorm = 0;
  QString name;
  Decimal4 litPerHour;
  int hours = 0;
  int minutes = 0;
};

// What a row shows: (hours + minutes / 60) * litres per hour, to four places, then rounded to
// the decimals of fuel quantities. The waybill's norm takes the same product unrounded.
Decimal4 litres(int hours, int minutes, Decimal4 litPerHour, int decPl);
Decimal4 total(const std::vector<Row>& rows, int decPl);

// Every additional norm of the vehicle with the hours the waybill has under it (0 when none),
// by name.
std::vector<Row> readRows(db::Database& db, db::Transaction& tr, int roadlist, int car);
// Replaces the waybill's hours by the rows that have any, in a transaction of its own: all of
// them are stored or, on a failure (thrown), none.
void writeRows(db::Database& db, int roadlist, const std::vector<Row>& rows);

}  // namespace additional

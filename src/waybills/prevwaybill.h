#pragma once

#include "platform/decimal.h"

#include <QDate>
#include <QList>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace headerrules {

// Where a waybill stands in its vehicle's chain. The chain is ordered by departure date, hour,
// minute and key. A waybill not yet saved (key 0) whose departure is still 00:00 stands after
// every waybill of its date: its time has not been typed yet.
struct ChainPosition {
  int car = 0;
  int roadlist = 0;  // 0 while not saved
  QDate datein;
  int hin = 0;
  int minutin = 0;
};

// One waybill of the chain, as the order reads it.
struct ChainEntry {
  int roadlist = 0;
  QDate datein;
  int hin = 0;
  int minutin = 0;
};

// Whether `other` comes strictly before the waybill at `of` (never the waybill itself).
bool comesBefore(const ChainEntry& other, const ChainPosition& of);
// The key of the latest entry that comes before `of`; 0 when none does.
int choosePrevious(const ChainPosition& of, const QList<ChainEntry>& vehicleWaybills);

// The previous waybill of the chain and what it leaves to the next one.
struct PrevWaybill {
  int roadlist = 0;    // 0 when there is none
  int kmout = 0;       // its return odometer
  Decimal4 remainder;  // its end remainder of the asked fuel: its fuel lines of type 2
};

// The previous waybill of the vehicle for a waybill at `of`, with the end remainder of `fuel`.
// Reads committed and own data through `tr`; throws db::DbError.
PrevWaybill FindPrevWaybill(db::Database& db, db::Transaction& tr, const ChainPosition& of,
                            int fuel);

}  // namespace headerrules

#pragma once

#include "platform/decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace headerrules {

// The one order of a vehicle's chain, for the editor's previous waybill, the checks, the
// recalculation, the reports and the history: departure date, departure time, key. A departure
// at 00:00 is a time not given: it stands after every other departure of its date, whether the
// waybill is being created or was saved so. Among waybills of the same date and time the key
// decides, and a waybill not saved yet (key 0) comes after the saved ones.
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

// The minute of its date a departure stands at in the chain: 1440 for 00:00.
int chainMinute(int hin, int minutin);
// The same in a statement, over the waybill table's alias (HIN and MINUTIN may be null).
QString chainMinuteSql(const QString& alias);
// The columns of an ORDER BY in chain order over the alias, latest first when descending.
QString chainOrderSql(const QString& alias, bool descending = false);
// Whether `a` comes before `b` in the chain.
bool chainLess(const ChainEntry& a, const ChainEntry& b);

// Whether `other` comes strictly before the waybill at `of` (never the waybill itself).
bool comesBefore(const ChainEntry& other, const ChainPosition& of);
// The key of the latest entry that comes before `of`; 0 when none does.
int choosePrevious(const ChainPosition& of, const QList<ChainEntry>& vehicleWaybills);

// The previous waybill of the chain and what it leaves to the next one.
struct PrevWaybill {
  int roadlist = 0;  // 0 when there is none
  int kmout = 0;     // its return odometer
  // What it leaves of the asked fuel (fuel::leftInTank): its end-remainder lines of that fuel,
  // or, when it kept no end-remainder line at all, its header's end remainder if it ran on that
  // fuel.
  Decimal4 remainder;
  // Who examined its driver and checked the vehicle: the next waybill's people, as a rule.
  QString medic = {};      // before the trip
  QString postMedic = {};  // after it
  QString mechanic = {};
};

// The previous waybill of the vehicle for a waybill at `of`, with the end remainder of `fuel`.
// Reads committed and own data through `tr`; throws db::DbError.
PrevWaybill FindPrevWaybill(db::Database& db, db::Transaction& tr, const ChainPosition& of,
                            int fuel);

}  // namespace headerrules

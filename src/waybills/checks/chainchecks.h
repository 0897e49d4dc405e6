#pragma once

#include "platform/decimal.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

namespace db {
class Database;
class Transaction;
}  // namespace db

// The three checks of the fuel chain: a waybill's header against its own fuel lines, the header
// remainders from one waybill to the next, and the remainder lines from one waybill to the next.
// They only read. Waybills are taken in the one order of the chain (headerrules::chainOrderSql),
// so a break they report is one the editor would carry over.
namespace chainchecks {

// The waybills checked: those departing in the period, of one vehicle or (0) of all, of the
// vehicles the user may see: `visible` is the condition of his rights on PL.CAR (" and ...",
// made by the rights rule; empty for an administrator).
struct Period {
  QDate from;
  QDate to;
  int car = 0;
  QString visible;
};

// A waybill as the checks read it.
struct Waybill {
  int roadlist = 0;
  int car = 0;
  QString number;  // SNUMBER
  QDate datein;
  int hin = 0;
  int minutin = 0;
  int fuel = 0;
  Decimal4 ostin;
  Decimal4 lit;
  Decimal4 fact;
  Decimal4 ostout;
  QString stnumber;  // the vehicle's state number
  QString mark;      // the name of its mark
};

// Sums of a waybill's fuel lines per type (0 start, 1 filled, 2 end, 3 consumed).
struct LineSums {
  std::array<Decimal4, 4> ownFuel{};  // lines of the waybill's own fuel
  std::array<Decimal4, 4> allFuels{};
};

// Header against lines, in the order start, filled, consumed, end; whole litres.
struct HeaderLinesRow {
  Waybill waybill;
  std::array<qint64, 4> header{};
  std::array<qint64, 4> lines{};
  bool differs(int i) const { return header[size_t(i)] != lines[size_t(i)]; }
};

// The previous waybill of the chain as the checks need it.
struct Previous {
  int roadlist = 0;  // 0: none
  QString number;
  Decimal4 ostout;
  Decimal4 endLines;  // its lines of type 2, all fuels
};

struct HeaderChainRow {
  Waybill waybill;
  Previous previous;
};

struct LinesChainRow {
  Waybill waybill;
  Previous previous;
  qint64 start = 0;    // whole litres of the waybill's start lines
  qint64 prevEnd = 0;  // whole litres of the previous waybill's end lines
};

// The rules on data already read. `waybills` are in chain order per vehicle; `previousOfFirst`
// holds, per vehicle, the waybill before its first one of the period (absent or key 0: none).
QList<HeaderLinesRow> headerAgainstLines(const QList<Waybill>& waybills,
                                         const QHash<int, LineSums>& sums);
QList<HeaderChainRow> headerChain(const QList<Waybill>& waybills,
                                  const QHash<int, Previous>& previousOfFirst);
QList<LinesChainRow> linesChain(const QList<Waybill>& waybills, const QHash<int, LineSums>& sums,
                                const QHash<int, Previous>& previousOfFirst);

// What the checks read from the database for a period.
struct Data {
  QList<Waybill> waybills;               // in chain order per vehicle, vehicles by key
  QHash<int, LineSums> sums;             // per waybill of the period
  QHash<int, Previous> previousOfFirst;  // per vehicle
};
// What a check needs read besides the waybills: the sums of their lines, the previous waybill
// of each vehicle's first one (outside the period).
struct Needs {
  bool sums = true;
  bool previous = true;
};
// Reads through `tr`. Throws db::DbError.
Data read(db::Database& db, db::Transaction& tr, const Period& period, Needs needs = {});

}  // namespace chainchecks

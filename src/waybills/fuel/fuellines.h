#pragma once

#include "platform/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The fuel lines of a waybill (AVGSM) and the routines that keep them: the start remainders
// carried from the previous waybill, the lines made to match the header, the balance of start,
// fills, end and written-off fuel. Every routine works on the waybill's lines in memory; the
// difference between the lines before and after is the plan that fueldata.h executes. No
// database and no window here.
namespace fuel {

enum LineType { kStart = 0, kFill = 1, kEnd = 2, kWrittenOff = 3 };

// The type of a line as the waybill's fuel tab shows it ("остаток на нач." ...) and as the line
// editor offers it ("остаток нач" ...); empty for an unknown type.
QString typeText(int typ);
QString editorTypeText(int typ);

struct Line {
  int gsm = 0;  // 0 while the line is not stored
  int fuel = 0;
  int typ = kFill;
  int typg = 1;  // fill kind
  int subdiv = 0;
  int driver = 0;
  int car = 0;
  QDate vdate;
  QDate accdate;
  Decimal4 lit;
  Decimal4 normlit;  // on a start remainder: what was carried over when it was made

  bool operator==(const Line&) const = default;
};
using Lines = std::vector<Line>;

// What the routines read of the waybill's header.
struct Waybill {
  int roadlist = 0;
  int car = 0;
  int driver = 0;
  int fuel = 0;  // the waybill's own fuel
  QDate datein;
  int hin = 0;
  int minutin = 0;
  Decimal4 ostin;
  Decimal4 lit;
  Decimal4 ostout;
  Decimal4 fact;
};

// The sum of the lines of one type of one fuel; of every fuel when fuel is 0.
Decimal4 sumOf(const Lines& lines, int typ, int fuel = 0);
bool hasLine(const Lines& lines, int typ, int fuel = 0);

// A new line of the waybill: its vehicle and driver, issued and accounted on its departure date.
Line newLine(const Waybill& w, int fuel, int typ, Decimal4 lit);

// Which lines to delete, update and insert to go from one state of the lines to another.
struct Plan {
  std::vector<int> deletes;   // keys
  std::vector<Line> updates;  // whole lines as they are to be stored
  std::vector<Line> inserts;  // key 0: taken when executed
  bool empty() const { return deletes.empty() && updates.empty() && inserts.empty(); }
};
Plan planOf(const Lines& before, const Lines& after);

// What a waybill leaves in the tank for the next one of its vehicle, as end-remainder lines: its
// own end-remainder lines, every fuel; a waybill whose remainders were kept in the header only
// (no end-remainder line at all) leaves its header's end remainder, of its own fuel, and only to
// a next waybill on that fuel. Both the new waybill's carry-over and the recalculation's
// threading start from this.
Lines leftInTank(const Lines& previousLines, int previousFuel, Decimal4 previousOstout,
                 int nextFuel);

// The start remainders from the previous waybill's end remainders (every fuel), when the
// waybill has none or when reset; and a start line of 0 of the waybill's own fuel when none
// came. The lines carried belong to this waybill's vehicle and driver, issued and accounted on
// its departure date, and remember the amount carried in NORMLIT.
void carryOver(const Waybill& w, Lines& lines, const Lines& previousEnd, bool reset);

// The lines of the waybill's own fuel made to agree with the header: for start, fills, written
// off and end in that order, when the sum of the type differs from OSTIN, LIT, FACT or OSTOUT,
// the difference goes to the type's lines; a line that would go below zero gives up what it has
// and the rest goes on to the next, so that the lines sum exactly to the header. A type without
// lines gets one with the fill kind of the fuel's start line.
void sync(const Waybill& w, Lines& lines);

// Recomputes the end remainder (typ 2) or the amount written off (typ 3) of every fuel that has
// start or fill lines: start + fills = end + written off. A missing line is made with the fill
// kind and subdivision of the fuel's first start or fill line. With autoWriteSubdiv, the fuel's
// fill, end and written-off lines without a subdivision take that of its first start or fill
// line that has one. When the balance would leave a line negative, nothing changes and the
// reason is returned.
struct BalanceRefusal {
  int fuel = 0;
  int spentType = 0;  // the other of end and written off, which already takes too much
  Decimal4 excess;    // by how much
  QString text(const QString& fuelName) const;
};
std::optional<BalanceRefusal> balance(const Waybill& w, Lines& lines, int typ,
                                      bool autoWriteSubdiv);

// "Списание ГСМ": the written-off lines of the waybill's fuel become one line holding FACT (the
// fill kind and subdivision of the fuel's first start, fill or end line). The caller balances
// the end remainders after it.
void writeOff(const Waybill& w, Lines& lines);

// An edited start remainder of the waybill's fuel (its litres no longer what was carried over)
// that the header does not show yet: the new OSTIN.
std::optional<Decimal4> editedStartRemainder(const Waybill& w, const Lines& lines);

// Leaving the fuel tab: the header's OSTIN, LIT and OSTOUT against the lines of its fuel. A value
// that differs is taken from the lines when the header holds 0 or the buttons sent the person to
// the lines (linesWin); otherwise it is kept and a warning says so.
struct HeaderFromLines {
  std::optional<Decimal4> ostin;
  std::optional<Decimal4> lit;
  std::optional<Decimal4> ostout;
  QStringList warnings;
  bool changesHeader() const { return ostin || lit || ostout; }
};
HeaderFromLines compareOnLeave(const Waybill& w, const Lines& lines, bool linesWin);

// The totals of the fuel tab: the sum of every fuel's lines of a type, none when there are none.
std::optional<Decimal4> total(const Lines& lines, int typ);

}  // namespace fuel

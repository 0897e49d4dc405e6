#pragma once

#include "waybills/fuel/fuellines.h"
#include "waybills/fuel/normdata.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

struct TBsp;

namespace db {
class Database;
class Transaction;
}  // namespace db

// The repair of a period after a norm or coefficient was corrected, or a waybill was entered
// back in time: every waybill of the period, vehicle by vehicle in the order of its chain, gets
// its norm again from what is stored on it, then FACT or OSTOUT by the balance, and its own
// fuel's lines made to agree with the header as the editor's save makes them. Without GSMFROMPL
// the fill lines are the record of what was filled: a header that differs takes their sum into
// LIT rather than the lines being cut to it; with GSMFROMPL the header is the source, and a fill
// line cut below what it held is a note besides its change. Optionally the fuel is threaded
// anew: each waybill starts with what the previous one now leaves (fuel::leftInTank).
//
// compute() only reads and lists what would change; apply() writes that list in one
// transaction. Mileage, days and times are never touched; odometer gaps and overlaps between
// neighbours are reported, never changed.
namespace recalc {

struct Options {
  QDate from;
  QDate to;
  int car = 0;             // 0: every vehicle the user may see
  bool fuelChain = false;  // thread the start remainders from the previous waybill
  int userKey = 0;
  int userKind = 0;  // 0 administrator: every vehicle; otherwise those of his subdivisions
};

struct Settings {
  norm::NormSettings norm;  // DECPL, FACTEQNORM
  // GSMFROMPL: the header's save keeps the fuel lines, so lines are made where there are none.
  bool gsmFromPl = false;

  static Settings fromBsp(const TBsp& bsp);
};

// One value that changes, as the preview lists it.
struct Change {
  enum class Kind {
    Ostin,
    Lit,
    Norm,
    Fact,
    Ostout,
    LineLitres,
    LineCarried,
    LineAdded,
    LineDeleted
  };
  int roadlist = 0;
  QString snumber;
  QDate datein;
  QString stnumber;
  Kind kind = Kind::Norm;
  QString field;     // what changes, in the words of the waybill
  QString oldValue;  // quantities with four decimals; empty for a line that is not there
  QString newValue;
  // For fuel lines: the line's key (0 for a line to be added), type and fuel.
  int gsm = 0;
  int lineType = -1;
  int fuel = 0;
};

// Something the person should look at, changed by nobody.
struct Note {
  enum class Kind {
    OdometerGap,        // the waybill leaves with more on the odometer than the previous returned
    OdometerOverlap,    // with less
    NoMileage,          // no mileage stored: the norm stays as it is
    OtherFuel,          // the previous waybill, without fuel lines, ran on another fuel
    NegativeRemainder,  // the balance leaves less than nothing in the tank
    FillReduced,        // a fill line gets less than it held, to agree with the header
  };
  int roadlist = 0;
  QString snumber;
  QDate datein;
  QString stnumber;
  Kind kind = Kind::OdometerGap;
  QString text;
};

// What one waybill gets written: the header's values that change and the plan of its lines,
// with what they were read as, so that apply() can tell whether someone changed them since.
struct WaybillUpdate {
  int roadlist = 0;
  QString snumber;
  QDate datein;
  QVariant recordVersion;
  std::optional<Decimal4> ostin;  // absent: unchanged
  std::optional<Decimal4> lit;
  std::optional<Decimal4> norm;
  std::optional<Decimal4> fact;
  std::optional<Decimal4> ostout;
  fuel::Lines linesRead;
  fuel::Plan plan;
  bool headerChanges() const { return ostin || lit || norm || fact || ostout; }
};

struct Result {
  Options options;
  norm::WaybillSet set;
  int vehicles = 0;
  int waybills = 0;
  bool cancelled = false;  // stopped from the progress: nothing listed, nothing to write
  std::vector<Change> changes;
  std::vector<Note> notes;
  std::vector<WaybillUpdate> updates;  // only waybills that change
};

// Called as the work goes on: waybills done of total (total 0 while the data is being read).
// Returning false stops the work.
using Progress = std::function<bool(int done, int total)>;

// Works out the changes through tr, writing nothing. Throws db::DbError.
Result compute(db::Database& db, db::Transaction& tr, const Options& options,
               const Settings& settings, const Progress& progress = {});

// A waybill or one of its fuel lines changed by someone else after compute() read them.
class OutdatedError : public std::runtime_error {
 public:
  explicit OutdatedError(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

// Writes every change of the result in one transaction of its own: all or nothing. Throws
// db::DbError, or OutdatedError when what was computed no longer stands; nothing is written
// then.
void apply(db::Database& db, const Result& result);

// The list as text, one line per change and per note, the columns separated by tabs: number,
// date, vehicle, what, old value, new value (a note: number, date, vehicle, "Замечание", text).
QString changeLine(const Change& c);
QString noteLine(const Note& n);
QString headerLine();
// "Автомобилей: 3, путевых листов: 40, из них с изменениями: 12, изменений: 30, замечаний: 1."
QString summary(const Result& r);
// The header, every change, every note and the summary, for a file.
QStringList listLines(const Result& r);

}  // namespace recalc

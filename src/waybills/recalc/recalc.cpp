/*
 * Recalculates the fuel of every visible waybill of a period and turns the outcome into a change
 * list that can be written later. Computation reads everything first (count, fuel names, each
 * vehicle's waybills of the last date before the period, fuel lines, route parts, additional
 * hours, vehicle norms), then walks the waybills vehicle by vehicle in chain order, handing what
 * each leaves to the next as a Link. Each waybill with changes yields a WaybillUpdate holding the
 * record version and lines it was computed from. apply() reads both again in its own transaction
 * and writes nothing unless every update still matches. listLines() renders changes, notes and a
 * summary as tab-separated text.
 */
#include "waybills/recalc/recalc.h"

#include "app/bsp.h"
#include "app/rights.h"
#include "app/user.h"
#include "platform/database.h"
#include "platform/query.h"
#include "waybills/editor/prevwaybill.h"
#include "waybills/fuel/fueldata.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace recalc {

namespace {

// Day, month and four-digit year; used in notes, in the outdated message and in the text list.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Every quantity in changes and notes is printed with four decimals, so old and new values line up
// in the list.
QString quantityText(Decimal4 d) {
  return d.toString(4);
}

// The columns of a fuel line, in the order lineOf() reads them.
const QString kLineColumns = QStringLiteral(
    "select gs.GSM, gs.ROADLIST, gs.SUBDIV, gs.ACCDATE, gs.CAR, gs.DRIVER, gs.FUEL, gs.VDATE, "
    "gs.LIT, gs.TYP, gs.TYPG, gs.NORMLIT");

// Reads by position, so the field order must stay that of kLineColumns; field 1 (ROADLIST) is not
// kept in the line, because readLines uses it as the map key.
fuel::Line lineOf(const db::Query& q) {
  fuel::Line l;
  l.gsm = static_cast<int>(q.field(0).asInt());
  l.subdiv = static_cast<int>(q.field(2).asInt());
  l.accdate = q.field(3).asDate();
  l.car = static_cast<int>(q.field(4).asInt());
  l.driver = static_cast<int>(q.field(5).asInt());
  l.fuel = static_cast<int>(q.field(6).asInt());
  l.vdate = q.field(7).asDate();
  l.lit = q.field(8).asDecimal();
  l.typ = static_cast<int>(q.field(9).asInt());
  l.typg = static_cast<int>(q.field(10).asInt());
  l.normlit = q.field(11).asDecimal();
  return l;
}

// The lines of every waybill the statement yields, by waybill, each in the order of its keys.
std::map<int, fuel::Lines> readLines(db::Query& q) {
  // Lines are grouped by field 1; the order within a waybill is the statement's, so every caller
  // orders by gs.ROADLIST, gs.GSM.
  std::map<int, fuel::Lines> lines;
  q.open();
  for (; !q.eof(); q.next()) lines[static_cast<int>(q.field(1).asInt())].push_back(lineOf(q));
  q.close();
  return lines;
}

// The waybills of the last date before the period of each vehicle that has waybills in it: its
// previous waybill is among them. The last date is looked up once per vehicle.
QString previousSource(const norm::WaybillSet& set) {
  // A vehicle with no waybill before DT1 gets a null LASTDATE, the join finds no row, and it has
  // no candidates, so its first waybill of the period gets no previous link. The exists filter
  // keeps vehicles without waybills in the period out of the subquery.
  return QStringLiteral(
             "(select CR.CAR, (select max(r2.DATEIN) from AVROADLIST r2 where r2.CAR=CR.CAR and "
             "r2.DATEIN<:DT1) as LASTDATE from AVCAR CR") +
         set.where(QStringLiteral("exists (select 1 from AVROADLIST r3 where r3.CAR=CR.CAR and "
                                  "r3.DATEIN>=:DT1 and r3.DATEIN<=:DT2)")) +
         QStringLiteral(") last join AVROADLIST rl on rl.CAR=last.CAR and rl.DATEIN=last.LASTDATE");
}

// What a waybill leaves to the next one of its vehicle.
struct Link {
  // The key of the waybill that leaves these values; previousOf matches candidates by it.
  int roadlist = 0;
  QString snumber;
  QDate datein;
  int fuel = 0;
  Decimal4 ostout;
  // Empty when KMOUT is null, so odometer() makes no comparison instead of comparing with 0.
  std::optional<int> kmout;
  // The lines after recomputation, or as read for a waybill before the period; leftInTank reads
  // the end remainder from them.
  fuel::Lines lines;
};

// Pairs the fields choosePrevious orders by with the Link handed on when that waybill is chosen.
struct PreviousCandidate {
  headerrules::ChainEntry entry;
  Link link;
};

// Null and missing values stay empty rather than becoming 0.
std::optional<int> optionalInt(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toInt();
}

// A null quantity counts as zero litres; other values go through double into Decimal4.
Decimal4 quantityOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  return Decimal4::fromDouble(v.toDouble());
}

// The columns of a waybill of the period, in the order the walk selects them.
constexpr std::array<const char*, 25> kWaybillColumns = {
    "ROADLIST", "CAR",   "TRAILER", "DRIVER", "FUEL",    "SNUMBER", "DATEIN", "HIN",
    "MINUTIN",  "KMIN",  "KMOUT",   "KM",     "PASSNUM", "POMPNUM", "WARM",   "KZ",
    "TNKM",     "MOTOH", "OSTIN",   "LIT",    "OSTOUT",  "FACT",    "NORM",   "RDB$RECORD_VERSION",
    "STNUMBER"};

// One row of the walk, kept as plain values: a month of a large pool is tens of thousands of
// them, read once each.
struct Row {
  // Indexed like kWaybillColumns; the Row constructor copies the fields in that order.
  std::array<QVariant, kWaybillColumns.size()> values;

  explicit Row(const db::Query& q) {
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = q.field(static_cast<int>(i)).asVariant();
  }
  // A linear search over the 25 names; a name not in the list gives an invalid QVariant, which
  // intOf turns into 0 and text into an empty string.
  QVariant value(const char* column) const {
    for (std::size_t i = 0; i < kWaybillColumns.size(); ++i)
      if (std::strcmp(kWaybillColumns[i], column) == 0) return values[i];
    return {};
  }
  int intOf(const char* column) const { return value(column).toInt(); }
  Decimal4 quantity(const char* column) const { return quantityOf(value(column)); }
  // Trimmed, so fixed-width character columns print without trailing blanks.
  QString text(const char* column) const { return value(column).toString().trimmed(); }

  // The header as the fuel routines read it.
  fuel::Waybill waybill() const {
    fuel::Waybill w;
    w.roadlist = intOf("ROADLIST");
    w.car = intOf("CAR");
    w.driver = intOf("DRIVER");
    w.fuel = intOf("FUEL");
    w.datein = value("DATEIN").toDate();
    w.hin = intOf("HIN");
    w.minutin = intOf("MINUTIN");
    w.ostin = quantity("OSTIN");
    w.lit = quantity("LIT");
    w.ostout = quantity("OSTOUT");
    w.fact = quantity("FACT");
    return w;
  }
};

// STNUMBER belongs to the vehicle (alias CR), every other column to the waybill (alias rl); the
// list keeps kWaybillColumns' order so Row's indexes match the select.
QString waybillColumns() {
  QStringList columns;
  for (const char* c : kWaybillColumns)
    columns << (std::strcmp(c, "STNUMBER") == 0 ? QStringLiteral("CR.STNUMBER")
                                                : QStringLiteral("rl.") + QLatin1String(c));
  return columns.join(QStringLiteral(", "));
}

// The carry-over with reset, keeping the keys (and the dates, fill kind and subdivision) of the
// start lines a fuel already had: only the litres follow the previous waybill, so that a chain
// that is right comes out unchanged rather than deleted and inserted again.
void carryKeepingKeys(const fuel::Waybill& w, fuel::Lines& lines, const fuel::Lines& previousEnd) {
  // The start lines as read, sorted by key, so the lowest stored keys are reused first.
  std::vector<fuel::Line> oldStarts;
  for (const fuel::Line& l : lines)
    if (l.typ == fuel::kStart) oldStarts.push_back(l);
  std::stable_sort(oldStarts.begin(), oldStarts.end(),
                   [](const fuel::Line& a, const fuel::Line& b) { return a.gsm < b.gsm; });
  // The reset carry-over; the start lines it makes without a key (gsm 0) are then matched below.
  fuel::carryOver(w, lines, previousEnd, /*reset*/ true);
  std::vector<bool> taken(oldStarts.size(), false);
  for (fuel::Line& l : lines) {
    if (l.typ != fuel::kStart || l.gsm != 0) continue;
    for (std::size_t i = 0; i < oldStarts.size(); ++i) {
      if (taken[i] || oldStarts[i].fuel != l.fuel) continue;
      taken[i] = true;
      fuel::Line kept = oldStarts[i];
      kept.lit = l.lit;
      kept.normlit = l.normlit;
      l = kept;
      break;
    }
  }
}

// One recalculation: run() once per object, since it moves the result out.
class Computation {
 public:
  Computation(db::Database& db, db::Transaction& tr, const Options& options,
              const Settings& settings, const Progress& progress)
      : db_(db), tr_(tr), settings_(settings), progress_(progress) {
    // The set starts from the options; every statement below selects through it and binds its
    // parameters.
    result_.options = options;
    result_.set.from = options.from;
    result_.set.to = options.to;
    result_.set.car = options.car;
    TUser user;
    user.usr = options.userKey;
    user.typ = options.userKind;
    // The user's visibility rule, written for the vehicle alias CR that set.source() and the
    // statements use.
    result_.set.vehicleCondition = rights::visibleWaybills(user, QStringLiteral("CR"));
  }

  // An empty or reversed period returns an empty result that is not marked cancelled. Each reading
  // stage is followed by a progress check, so a cancel takes effect between stages; sources_ must
  // be complete before walk() uses them.
  Result run() {
    const norm::WaybillSet& set = result_.set;
    if (!set.from.isValid() || !set.to.isValid() || set.from > set.to) return result_;
    if (!reading()) return cancelled();
    total_ = count();
    if (!reading()) return cancelled();
    readFuelNames();
    readPrevious();
    if (!reading()) return cancelled();
    {
      db::Query q(db_, &tr_);
      q.setUnidirectional(true);
      q.setSql(kLineColumns + QStringLiteral(" from ") + set.source() +
               QStringLiteral(" join AVGSM gs on gs.ROADLIST=rl.ROADLIST") + set.where() +
               QStringLiteral(" order by gs.ROADLIST, gs.GSM"));
      set.bind(q);
      lines_ = readLines(q);
    }
    if (!reading()) return cancelled();
    sources_.parts = norm::readRouteParts(db_, tr_, set);
    sources_.additional = norm::readAdditionalHours(db_, tr_, set);
    if (!reading()) return cancelled();
    sources_.vehicles = norm::readVehicleNorms(db_, tr_, vehiclesOfSet());
    if (!reading()) return cancelled();
    if (!walk()) return cancelled();
    return std::move(result_);
  }

 private:
  // While reading, progress is called with (0, 0); returning false cancels. Without a progress
  // callback nothing cancels.
  bool reading() { return !progress_ || progress_(0, 0); }

  // A cancelled result keeps only options and set, so partial changes and updates never reach
  // apply().
  Result cancelled() {
    Result r;
    r.options = result_.options;
    r.set = result_.set;
    r.cancelled = true;
    return r;
  }

  // Only the total for progress; walk() uses max(total_, done), so the bar stays consistent when
  // more rows come than were counted.
  int count() {
    db::Query q(db_, &tr_);
    q.setSql(QStringLiteral("select count(*) from ") + result_.set.source() + result_.set.where());
    result_.set.bind(q);
    q.open();
    return static_cast<int>(q.field(0).asInt());
  }

  void readFuelNames() {
    db::Query q(db_, &tr_);
    q.setSql(QStringLiteral("select FUEL, NAME from AVFUEL"));
    q.open();
    for (; !q.eof(); q.next())
      fuelNames_.insert(static_cast<int>(q.field(0).asInt()), q.field(1).asString().trimmed());
  }

  QString fuelName(int fuel) const {
    const QString name = fuelNames_.value(fuel);
    // An unknown fuel is shown by its key, e.g. "код 5".
    return name.isEmpty() ? QStringLiteral("код %1").arg(fuel) : name;
  }

  // The waybills of the last date before the period, per vehicle, with their fuel lines; the
  // previous waybill of a vehicle's first one in the period is chosen among them.
  void readPrevious() {
    // Two statements over the same previousSource: first the candidate headers per vehicle, then
    // their fuel lines.
    const norm::WaybillSet& set = result_.set;
    db::Query q(db_, &tr_);
    q.setUnidirectional(true);
    q.setSql(QStringLiteral("select rl.CAR, rl.ROADLIST, rl.SNUMBER, rl.DATEIN, rl.HIN, "
                            "rl.MINUTIN, rl.FUEL, rl.KMOUT, rl.OSTOUT from ") +
             previousSource(set));
    set.bind(q);
    q.open();
    for (; !q.eof(); q.next()) {
      PreviousCandidate c;
      c.entry.roadlist = static_cast<int>(q.field(1).asInt());
      c.entry.datein = q.field(3).asDate();
      c.entry.hin = static_cast<int>(q.field(4).asInt());
      c.entry.minutin = static_cast<int>(q.field(5).asInt());
      c.link.roadlist = c.entry.roadlist;
      c.link.snumber = q.field(2).asString();
      c.link.datein = c.entry.datein;
      c.link.fuel = static_cast<int>(q.field(6).asInt());
      c.link.kmout = optionalInt(q.field(7).asVariant());
      c.link.ostout = q.field(8).asDecimal();
      // Keyed by vehicle; a vehicle may have several waybills on its last date, and previousOf
      // chooses among them.
      previous_[static_cast<int>(q.field(0).asInt())].push_back(c);
    }
    q.close();
    q.setSql(kLineColumns + QStringLiteral(" from ") + previousSource(set) +
             QStringLiteral(" join AVGSM gs on gs.ROADLIST=rl.ROADLIST") +
             QStringLiteral(" order by gs.ROADLIST, gs.GSM"));
    set.bind(q);
    std::map<int, fuel::Lines> lines = readLines(q);
    // Lines are handed out by waybill key; a candidate without lines gets an empty list, since
    // operator[] inserts one.
    for (auto& [car, candidates] : previous_)
      for (PreviousCandidate& c : candidates) c.link.lines = std::move(lines[c.link.roadlist]);
  }

  // Vehicles and their non-zero trailers, so norms are read for both.
  std::set<int> vehiclesOfSet() {
    std::set<int> cars;
    db::Query q(db_, &tr_);
    q.setSql(QStringLiteral("select rl.CAR, rl.TRAILER from ") + result_.set.source() +
             result_.set.where() + QStringLiteral(" group by rl.CAR, rl.TRAILER"));
    result_.set.bind(q);
    q.open();
    for (; !q.eof(); q.next()) {
      cars.insert(static_cast<int>(q.field(0).asInt()));
      if (const int trailer = static_cast<int>(q.field(1).asInt()); trailer != 0)
        cars.insert(trailer);
    }
    return cars;
  }

  // Among the vehicle's candidates, the latest that comes before first; none when the vehicle has
  // no candidates or none comes before. Example: candidates leaving at 08:00 and 17:30 on the last
  // date: the 17:30 one is chosen.
  std::optional<Link> previousOf(int car, const headerrules::ChainPosition& first) const {
    const auto it = previous_.find(car);
    if (it == previous_.end()) return std::nullopt;
    QList<headerrules::ChainEntry> entries;
    for (const PreviousCandidate& c : it->second) entries << c.entry;
    const int key = headerrules::choosePrevious(first, entries);
    for (const PreviousCandidate& c : it->second)
      if (c.entry.roadlist == key) return c.link;
    return std::nullopt;
  }

  // The waybills in the order of each vehicle's chain, one vehicle after another.
  bool walk() {
    const norm::WaybillSet& set = result_.set;
    db::Query q(db_, &tr_);
    q.setUnidirectional(true);
    // Ordered by vehicle number, then vehicle key, then chain order: each vehicle's waybills come
    // together and in chain order, and rl.CAR keeps apart two vehicles that share a number.
    q.setSql(QStringLiteral("select ") + waybillColumns() + QStringLiteral(" from ") +
             set.source() + set.where() + QStringLiteral(" order by CR.STNUMBER, rl.CAR, ") +
             headerrules::chainOrderSql(QStringLiteral("rl")));
    set.bind(q);
    q.open();
    // -1 matches no vehicle, so the first row starts a vehicle.
    int car = -1;
    std::optional<Link> previous;
    int done = 0;
    for (; !q.eof(); q.next()) {
      const Row row(q);
      const fuel::Waybill w = row.waybill();
      if (w.car != car) {
        car = w.car;
        ++result_.vehicles;
        // Only a vehicle's first waybill of the period takes its previous from before the period;
        // each later one takes the Link the one before it returned.
        previous = previousOf(car, {w.car, w.roadlist, w.datein, w.hin, w.minutin});
      }
      previous = recompute(row, w, previous);
      ++result_.waybills;
      ++done;
      // A false answer stops the walk, and run() discards everything computed.
      if (progress_ && !progress_(done, std::max(total_, done))) return false;
    }
    return true;
  }

  void note(const fuel::Waybill& w, const QString& snumber, const QString& stnumber,
            Note::Kind kind, const QString& text) {
    result_.notes.push_back({w.roadlist, snumber, w.datein, stnumber, kind, text});
  }

  void odometer(const fuel::Waybill& w, const QString& snumber, const QString& stnumber,
                std::optional<int> kmin, const Link& previous) {
    // Example: leaving at 1050 km after a previous return of 1000 km notes a gap of 50 km; leaving
    // at 980 km notes an overlap of 20 km. Equal readings or a missing one make no note.
    if (!kmin || !previous.kmout || *kmin == *previous.kmout) return;
    const int difference = *kmin - *previous.kmout;
    const QString prev = QStringLiteral("п/л № %1 от %2")
                             .arg(previous.snumber, previous.datein.toString(kDateFormat));
    if (difference > 0)
      note(w, snumber, stnumber, Note::Kind::OdometerGap,
           QStringLiteral("Разрыв спидометра: при выезде %1 км, при возвращении по предыдущему "
                          "%2 — %3 км; не учтено %4 км.")
               .arg(*kmin)
               .arg(prev)
               .arg(*previous.kmout)
               .arg(difference));
    else
      note(w, snumber, stnumber, Note::Kind::OdometerOverlap,
           QStringLiteral("Перекрытие спидометра: при выезде %1 км, при возвращении по "
                          "предыдущему %2 — %3 км; учтено дважды %4 км.")
               .arg(*kmin)
               .arg(prev)
               .arg(*previous.kmout)
               .arg(-difference));
  }

  // One waybill: its start from the previous one (when asked), its norm and balance, its lines;
  // what it now leaves to the next one.
  Link recompute(const Row& row, fuel::Waybill w, const std::optional<Link>& previous) {
    // The lines are moved out of lines_: each waybill is visited once in the walk.
    const QString snumber = row.text("SNUMBER");
    const QString stnumber = row.text("STNUMBER");
    const fuel::Waybill stored = w;
    const fuel::Lines before = std::move(lines_[w.roadlist]);
    // before stays as read for comparisons and for apply's check; only after is changed.
    fuel::Lines after = before;
    // Tested on the lines as read, before any carry-over adds lines.
    const bool ownFuelLines = std::any_of(before.begin(), before.end(),
                                          [&](const fuel::Line& l) { return l.fuel == w.fuel; });

    if (previous) odometer(w, snumber, stnumber, optionalInt(row.value("KMIN")), *previous);

    // Only with the fuel chain option and a previous waybill; otherwise the start remainder stays
    // as stored.
    if (result_.options.fuelChain && previous) {
      // What the previous waybill leaves: its end lines, or its header when it kept none.
      const fuel::Lines previousEnd =
          fuel::leftInTank(previous->lines, previous->fuel, previous->ostout, w.fuel);
      if (!previousEnd.empty()) {
        // The start remainder is the sum of the previous end lines of this waybill's fuel.
        w.ostin = fuel::sumOf(previousEnd, fuel::kEnd, w.fuel);
        // A waybill whose lines nobody keeps gets none made here either.
        if (settings_.gsmFromPl || !before.empty()) carryKeepingKeys(w, after, previousEnd);
      } else {
        note(w, snumber, stnumber, Note::Kind::OtherFuel,
             QStringLiteral("Предыдущий п/л № %1 от %2 — на другом топливе и без строк "
                            "заправок: остаток при выезде не изменен.")
                 .arg(previous->snumber, previous->datein.toString(kDateFormat)));
      }
    }

    // Without GSMFROMPL the fill lines are the record of what was filled: a header that says
    // otherwise takes their sum, and the balance follows; the lines are never cut to the header.
    const bool fillsRule = !settings_.gsmFromPl && fuel::hasLine(after, fuel::kFill, w.fuel);
    // The header's fill becomes the sum of the fill lines of its fuel, whatever the header said.
    if (fillsRule) w.lit = fuel::sumOf(after, fuel::kFill, w.fuel);

    // The header as stored, but for the start carried anew and the fills taken from the lines.
    const norm::HeaderColumns header = [&](const char* column) {
      // Only OSTIN and LIT differ from the stored row; every other column the norm routines ask
      // for is read as stored.
      if (std::strcmp(column, "OSTIN") == 0) return QVariant::fromValue(w.ostin);
      if (std::strcmp(column, "LIT") == 0) return QVariant::fromValue(w.lit);
      return row.value(column);
    };
    const norm::FuelBalance current{w.ostin, w.lit, w.ostout, w.fact};
    const Decimal4 storedNorm = row.quantity("NORM");
    Decimal4 normValue = storedNorm;
    norm::FuelBalance balance;
    // An empty answer means the norm could not be recomputed; the stored norm is then kept and
    // only the balance is worked out from it.
    if (const auto n = norm::recomputeStored(header, sources_, settings_.norm, true)) {
      normValue = n->norm;
      balance = n->balance;
    } else {
      note(w, snumber, stnumber, Note::Kind::NoMileage,
           QStringLiteral("Пробег не заполнен: норма не пересчитана, расход и остаток при "
                          "возвращении рассчитаны по записанной норме."));
      balance = norm::balanceFuel(normValue, current, settings_.norm.factEqNorm, true,
                                  settings_.norm.decPl);
    }
    w.ostin = balance.ostin;
    w.lit = balance.lit;
    w.ostout = balance.ostout;
    w.fact = balance.fact;
    // Lines are only made when GSMFROMPL is set or the waybill already had a line of its own fuel.
    if (settings_.gsmFromPl || ownFuelLines) {
      // A type the waybill has no line of gets one; one of 0 litres would carry nothing and
      // only fill the list with lines nobody needs.
      const std::size_t kept = after.size();
      fuel::sync(w, after);  // adds the missing types at the end
      // Walks back from the end over the lines sync appended only, so lines that were already
      // there stay even at 0 litres, and erasing does not shift an index not yet visited.
      for (std::size_t i = after.size(); i-- > kept;)
        if (after[i].lit == Decimal4()) after.erase(after.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const fuel::Line& l : after) {
      // Only stored fill lines (key above 0) are compared by key with their litres as read.
      if (l.typ != fuel::kFill || l.gsm <= 0) continue;
      for (const fuel::Line& was : before)
        if (was.gsm == l.gsm && l.lit < was.lit)
          note(w, snumber, stnumber, Note::Kind::FillReduced,
               QStringLiteral("Заправка (%1) уменьшается по путевому листу: было %2 л, станет "
                              "%3 л. Проверьте, сколько заправлено на самом деле.")
                   .arg(fuelName(l.fuel), quantityText(was.lit), quantityText(l.lit)));
    }
    // The negative remainder is still written; the note only points to it.
    if (w.ostout < Decimal4())
      note(w, snumber, stnumber, Note::Kind::NegativeRemainder,
           QStringLiteral("Остаток при возвращении получается отрицательным: %1 л. Проверьте "
                          "заправки и остаток при выезде.")
               .arg(quantityText(w.ostout)));

    WaybillUpdate u;
    u.roadlist = w.roadlist;
    u.snumber = snumber;
    u.datein = w.datein;
    // The version and lines read here let apply() refuse to write over a change made after the
    // calculation.
    u.recordVersion = row.value("RDB$RECORD_VERSION");
    u.linesRead = before;
    // The update is kept only when this waybill added a change, header or line.
    const std::size_t firstChange = result_.changes.size();
    const auto headerChange = [&](Change::Kind kind, const QString& field, Decimal4 was,
                                  Decimal4 now, std::optional<Decimal4>& slot) {
      // A slot is set only for a changed value; apply() keeps the stored column for an empty one.
      if (was == now) return;
      slot = now;
      addChange(w, snumber, stnumber, kind, field, quantityText(was), quantityText(now));
    };
    headerChange(Change::Kind::Ostin, QStringLiteral("Остаток при выезде"), stored.ostin, w.ostin,
                 u.ostin);
    headerChange(Change::Kind::Lit, QStringLiteral("Заправлено"), stored.lit, w.lit, u.lit);
    headerChange(Change::Kind::Norm, QStringLiteral("Расход по норме"), storedNorm, normValue,
                 u.norm);
    headerChange(Change::Kind::Fact, QStringLiteral("Расход фактический"), stored.fact, w.fact,
                 u.fact);
    headerChange(Change::Kind::Ostout, QStringLiteral("Остаток при возвращении"), stored.ostout,
                 w.ostout, u.ostout);
    // The plan of inserts, updates and deletes that turns the lines read into the recomputed ones;
    // listLineChanges describes it.
    u.plan = fuel::planOf(before, after);
    listLineChanges(w, snumber, stnumber, before, u.plan);
    if (result_.changes.size() > firstChange) result_.updates.push_back(std::move(u));

    // The next waybill starts from the recomputed remainder and lines, not from the stored ones.
    Link link;
    link.roadlist = w.roadlist;
    link.snumber = snumber;
    link.datein = w.datein;
    link.fuel = w.fuel;
    link.ostout = w.ostout;
    link.kmout = optionalInt(row.value("KMOUT"));
    link.lines = std::move(after);
    return link;
  }

  void addChange(const fuel::Waybill& w, const QString& snumber, const QString& stnumber,
                 Change::Kind kind, const QString& field, const QString& was, const QString& now,
                 const fuel::Line* line = nullptr) {
    Change c;
    c.roadlist = w.roadlist;
    c.snumber = snumber;
    c.datein = w.datein;
    c.stnumber = stnumber;
    c.kind = kind;
    c.field = field;
    c.oldValue = was;
    c.newValue = now;
    if (line) {
      c.gsm = line->gsm;
      c.lineType = line->typ;
      c.fuel = line->fuel;
    }
    result_.changes.push_back(c);
  }

  QString lineField(const fuel::Line& l) const {
    return QStringLiteral("строка ГСМ (%1): %2").arg(fuelName(l.fuel), fuel::typeText(l.typ));
  }

  void listLineChanges(const fuel::Waybill& w, const QString& snumber, const QString& stnumber,
                       const fuel::Lines& before, const fuel::Plan& plan) {
    // Finds a line as read by its key.
    const auto readLine = [&](int gsm) -> const fuel::Line* {
      for (const fuel::Line& l : before)
        if (l.gsm == gsm) return &l;
      return nullptr;
    };
    // An updated line may give two changes: litres and estimated litres. An update without a line
    // read is skipped.
    for (const fuel::Line& now : plan.updates) {
      const fuel::Line* was = readLine(now.gsm);
      if (!was) continue;
      if (was->lit != now.lit)
        addChange(w, snumber, stnumber, Change::Kind::LineLitres, lineField(now),
                  quantityText(was->lit), quantityText(now.lit), &now);
      if (was->normlit != now.normlit)
        addChange(w, snumber, stnumber, Change::Kind::LineCarried,
                  lineField(now) + QStringLiteral(", литров расчетное"), quantityText(was->normlit),
                  quantityText(now.normlit), &now);
    }
    // An added line has no old value; a deleted one below has no new value.
    for (const fuel::Line& added : plan.inserts)
      addChange(w, snumber, stnumber, Change::Kind::LineAdded,
                lineField(added) + QStringLiteral(" — новая строка"), QString(),
                quantityText(added.lit), &added);
    for (const int gsm : plan.deletes) {
      const fuel::Line* was = readLine(gsm);
      if (!was) continue;
      addChange(w, snumber, stnumber, Change::Kind::LineDeleted,
                lineField(*was) + QStringLiteral(" — строка удаляется"), quantityText(was->lit),
                QString(), was);
    }
  }

  db::Database& db_;
  db::Transaction& tr_;
  // Held by reference: the caller's settings and progress must outlive the computation, as they do
  // within compute().
  const Settings& settings_;
  const Progress& progress_;
  Result result_;
  int total_ = 0;
  QHash<int, QString> fuelNames_;
  // Candidate previous waybills per vehicle, filled by readPrevious.
  std::map<int, std::vector<PreviousCandidate>> previous_;
  // Lines of the period's waybills by key; recompute takes each list out.
  std::map<int, fuel::Lines> lines_;
  norm::NormSources sources_;
};

// One field of the text list: tabs and line breaks would split it.
QString cell(QString text) {
  // Tabs and line breaks become spaces, so each record stays one line with six tab-separated
  // fields.
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

QString row(const QStringList& cells) {
  QStringList out;
  for (const QString& c : cells) out << cell(c);
  return out.join(QLatin1Char('\t'));
}

}  // namespace

Settings Settings::fromBsp(const TBsp& bsp) {
  Settings s;
  s.norm.decPl = bsp.DecPl;
  s.norm.factEqNorm = bsp.FactEqNorm;
  s.gsmFromPl = bsp.GsmFromPl;
  return s;
}

Result compute(db::Database& db, db::Transaction& tr, const Options& options,
               const Settings& settings, const Progress& progress) {
  // Reads through the caller's transaction and writes nothing.
  return Computation(db, tr, options, settings, progress).run();
}

OutdatedError::OutdatedError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}

void apply(db::Database& db, const Result& result) {
  // A cancelled result or one without updates writes nothing and opens no transaction.
  if (result.cancelled || result.updates.empty()) return;
  // A transaction of its own, committed only after every check and write below succeeded.
  db::Transaction tr(db);
  db::TransactionGuard guard(tr);
  const norm::WaybillSet& set = result.set;

  // Nothing is written over what another workstation changed after the calculation.
  std::map<int, QVariant> versions;
  {
    db::Query q(db, &tr);
    q.setUnidirectional(true);
    // Versions of the whole set are read again, to compare with what each update was computed
    // from.
    q.setSql(QStringLiteral("select rl.ROADLIST, rl.RDB$RECORD_VERSION from ") + set.source() +
             set.where());
    set.bind(q);
    q.open();
    for (; !q.eof(); q.next())
      versions[static_cast<int>(q.field(0).asInt())] = q.field(1).asVariant();
  }
  std::map<int, fuel::Lines> lines;
  {
    db::Query q(db, &tr);
    q.setUnidirectional(true);
    q.setSql(kLineColumns + QStringLiteral(" from ") + set.source() +
             QStringLiteral(" join AVGSM gs on gs.ROADLIST=rl.ROADLIST") + set.where() +
             QStringLiteral(" order by gs.ROADLIST, gs.GSM"));
    set.bind(q);
    lines = readLines(q);
  }
  const auto outdated = [](const WaybillUpdate& u) {
    return OutdatedError(
        QStringLiteral("Путевой лист № %1 от %2 изменен на другой рабочей станции после расчета. "
                       "Ничего не записано: выполните расчет заново.")
            .arg(u.snumber, u.datein.toString(kDateFormat)));
  };
  // Every update is checked before the first write, so a changed waybill stops the whole write and
  // nothing is written.
  for (const WaybillUpdate& u : result.updates) {
    const auto v = versions.find(u.roadlist);
    if (v == versions.end() || v->second != u.recordVersion) throw outdated(u);
    // operator[] gives an empty list for a waybill with no lines now, which differs from lines
    // read unless those were empty too.
    if (lines[u.roadlist] != u.linesRead) throw outdated(u);
  }

  db::Query header(db, &tr);
  // A null parameter leaves its column as stored; the version in the where clause makes a change
  // made since the check match no row.
  header.setSql(QStringLiteral(
      "update AVROADLIST set OSTIN=coalesce(:OSTIN, OSTIN), LIT=coalesce(:LIT, LIT), "
      "NORM=coalesce(:NORM, NORM), "
      "FACT=coalesce(:FACT, FACT), OSTOUT=coalesce(:OSTOUT, OSTOUT) "
      "where ROADLIST=:RL and RDB$RECORD_VERSION=:RV"));
  fuel::FuelStore store(db, tr);
  const auto bindValue = [&](const char* name, const std::optional<Decimal4>& v) {
    db::Param& p = header.param(QString::fromLatin1(name));
    if (v)
      p.setDecimal(*v);
    else
      p.setNull();
  };
  for (const WaybillUpdate& u : result.updates) {
    if (u.headerChanges()) {
      bindValue("OSTIN", u.ostin);
      bindValue("LIT", u.lit);
      bindValue("NORM", u.norm);
      bindValue("FACT", u.fact);
      bindValue("OSTOUT", u.ostout);
      header.param(QStringLiteral("RL")).setInt(u.roadlist);
      header.param(QStringLiteral("RV")).setValue(u.recordVersion);
      header.exec();
      // No row or more than one updated means the waybill changed meanwhile; nothing is committed.
      if (header.rowsAffected() != 1) throw outdated(u);
    }
    if (!u.plan.empty()) {
      // A copy, because the store's execute takes the plan by non-const reference.
      fuel::Plan plan = u.plan;
      store.execute(u.roadlist, plan);
    }
  }
  guard.commit();
}

QString headerLine() {
  return row({QStringLiteral("Номер п/л"), QStringLiteral("Дата выезда"),
              QStringLiteral("Автомобиль"), QStringLiteral("Показатель"), QStringLiteral("Было"),
              QStringLiteral("Стало")});
}

QString changeLine(const Change& c) {
  return row(
      {c.snumber, c.datein.toString(kDateFormat), c.stnumber, c.field, c.oldValue, c.newValue});
}

QString noteLine(const Note& n) {
  // A note puts "Замечание" in the indicator column and its text under "Было", with no "Стало".
  return row(
      {n.snumber, n.datein.toString(kDateFormat), n.stnumber, QStringLiteral("Замечание"), n.text});
}

// The last line of the list; a plain sentence, not split into fields.
QString summary(const Result& r) {
  return QStringLiteral(
             "Автомобилей: %1, путевых листов: %2, из них с изменениями: %3, изменений: %4, "
             "замечаний: %5.")
      .arg(r.vehicles)
      .arg(r.waybills)
      .arg(r.updates.size())
      .arg(r.changes.size())
      .arg(r.notes.size());
}

// The header, then every change, then every note, then the summary.
QStringList listLines(const Result& r) {
  QStringList out;
  out << headerLine();
  for (const Change& c : r.changes) out << changeLine(c);
  for (const Note& n : r.notes) out << noteLine(n);
  out << summary(r);
  return out;
}

}  // namespace recalc

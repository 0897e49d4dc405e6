/*
 * Implements the rules that the ride and client-line editors forward to, each returning a
 * headerrules::RuleResult: an ordered list of field changes plus a leave action and a
 * norm-recompute flag. The local put helpers keep a field at its first position when it is put
 * again, so a rule can fix the order first and fill in values later. The line rules derive days
 * and work time from a line's interval. newRide fills a new ride from the waybill, less what
 * earlier rides hold. rideNorm clips the route parts to the ride before the norm calculation.
 * totalsOf and transferToHeader sum the rides back into header values.
 */
#include "waybills/rides/rides.h"

#include "framework/editrecord.h"
#include "framework/routines.h"

#include <algorithm>

namespace rides {

namespace {

using headerrules::Change;

// Puts a value into the result; a field stored before keeps its place and takes the new value.
void put(RuleResult& r, const QString& field, const QVariant& value) {
  // This is a linear search by name, so the order of the changes is the order of first insertion.
  // newRide relies on this when it zeroes all fields first.
  for (Change& c : r.changes) {
    if (c.field == field) {
      c.value = value;
      return;
    }
  }
  r.changes.append({field, value});
}

void put(RuleResult& r, const char* field, const QVariant& value) {
  put(r, QString::fromLatin1(field), value);
}

void putInt(RuleResult& r, const char* field, qint64 value) {
  put(r, field, QVariant(value));
}

void putDecimal(RuleResult& r, const char* field, Decimal4 value) {
  put(r, field, QVariant::fromValue(value));
}

// Splits a minute count into hours and minutes; for example, 135 gives 2 and 15.
void putMinutes(RuleResult& r, const char* hours, const char* minutes, int total) {
  putInt(r, hours, total / 60);
  putInt(r, minutes, total % 60);
}

// The night time goes into the columns the caller names, so rides (NHOURS/NMIN) and client lines
// (HNIG/MNIG) share one calculation. Worked time always goes into HOURS/MINUTES.
void putWorkTime(RuleResult& r, const Period& line, int days,
                 const std::optional<VehicleCard>& card, NightWindow night, NightColumns columns) {
  const WorkTime w = lineWorkTime(line.times, days, card, night);
  putInt(r, "DAYS", days);
  putMinutes(r, "HOURS", "MINUTES", w.work);
  putMinutes(r, columns.hours, columns.minutes, w.night);
}

// A missing or null field reads as 0, so an empty box counts as zero.
int intOf(const EditRecord& rec, const char* field) {
  const QVariant v = rec.value(QString::fromLatin1(field));
  return (!v.isValid() || v.isNull()) ? 0 : v.toInt();
}

// Unlike intOf, a null stays empty so the caller can tell an empty box from zero. A value not
// stored as Decimal4 is converted through double.
std::optional<Decimal4> decimalOf(const EditRecord& rec, const char* field) {
  const QVariant v = rec.value(QString::fromLatin1(field));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (v.userType() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>();
  return Decimal4::fromDouble(v.toDouble());
}

// Truncates toward zero on the raw scaled value; for example, 12.7 gives 12.
qint64 wholePart(Decimal4 d) {
  return d.raw() / Decimal4::kScale;
}

// A date of 0 is the day before the calendar the program counts in.
bool missingDate(const QDate& d) {
  return !d.isValid() || d < QDate(1900, 1, 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Period readPeriod(const EditRecord& line) {
  Period p;
  p.datein = line.value(QStringLiteral("DATEIN")).toDate();
  p.dateout = line.value(QStringLiteral("DATEOUT")).toDate();
  p.times = {intOf(line, "HIN"), intOf(line, "MINUTIN"), intOf(line, "HOUT"), intOf(line, "MOUT")};
  p.kmin = intOf(line, "KMIN");
  p.kmout = intOf(line, "KMOUT");
  return p;
}

WorkTime lineWorkTime(const DayTimes& times, int days, const std::optional<VehicleCard>& card,
                      NightWindow night) {
  // Without a card, a default WorkTime is returned and the waybill's calculation is not called.
  if (!card) return {};
  VehicleCard c = *card;
  // Only the copy gets the one-hour break; the caller's card keeps its zero break.
  if (c.hbreak == 0 && c.mbreak == 0) c.hbreak = 1;
  return headerrules::workTime(times, days, c, night);
}

RuleResult onLineStartDate(const Period& line, const QDate& date,
                           const std::optional<VehicleCard>& card, NightWindow night,
                           NightColumns columns) {
  RuleResult r;
  Period p = line;
  p.datein = date;
  p.dateout = date;
  // The end date is set to the new start date, so the line covers one day. Only DATEOUT is stored
  // here, since DATEIN is the box being left.
  put(r, "DATEOUT", date);
  putWorkTime(r, p, headerrules::daysCovered(p.datein, p.dateout), card, night, columns);
  return r;
}

RuleResult onLineEndDate(const Period& line, const QDate& date,
                         const std::optional<VehicleCard>& card, NightWindow night,
                         NightColumns columns) {
  RuleResult r;
  // Days run from the line's start to the date passed in, not to line.dateout.
  putWorkTime(r, line, headerrules::daysCovered(line.datein, date), card, night, columns);
  return r;
}

RuleResult onLineTimes(const Period& line, const std::optional<VehicleCard>& card,
                       NightWindow night, NightColumns columns) {
  using headerrules::TimesProblem;
  const TimesProblem problem = headerrules::checkTimes(line.times, 0);
  // Only an hour or minute out of range restores the box. Any other problem from checkTimes still
  // gets days and work time recalculated.
  if (problem == TimesProblem::HourOutOfRange || problem == TimesProblem::MinuteOutOfRange) {
    RuleResult r;
    r.leave = LeaveResult::Restore;
    return r;
  }
  RuleResult r;
  putWorkTime(r, line, headerrules::daysCovered(line.datein, line.dateout), card, night, columns);
  return r;
}

RuleResult onLineOdometer(const Period& line, bool recomputeNorm) {
  RuleResult r;
  putInt(r, "KM", headerrules::mileage(line.kmin, line.kmout));
  r.recomputeNorm = recomputeNorm;
  return r;
}

std::optional<Refusal> lineDatesProblem(const QDate& datein, const QDate& dateout) {
  // The start date is checked first, so a line missing both dates is refused on DATEIN.
  if (missingDate(datein))
    return Refusal{QStringLiteral("DATEIN"), QStringLiteral("Не заполнена дата начала работы.")};
  if (missingDate(dateout))
    return Refusal{QStringLiteral("DATEOUT"),
                   QStringLiteral("Не заполнена дата окончания работы.")};
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

RuleResult newRide(const RideWaybill& w, const EarlierRides& earlier,
                   const std::optional<VehicleCard>& card, const headerrules::HeaderSettings& s) {
  RuleResult r;
  // Every field is put as zero first, which fixes the order of the changes. The puts below
  // overwrite values in place without moving them.
  for (const char* f :
       {"WORKTYPE", "HIN",  "MINUTIN", "HOUT",    "MOUT",   "KMIN", "KMOUT",    "DAYS",   "HOURS",
        "MINUTES",  "KM",   "PASSNUM", "KMCARGO", "NHOURS", "NMIN", "REPHOURS", "REPMIN", "SHIPHR",
        "SHIPMIN",  "HOLI", "WINTER",  "COUNTRY", "SAIL",   "POMP", "ISTRAIL",  "ROLL",   "PASS"})
    putInt(r, f, 0);
  // NORM keeps its default Decimal4 here; recomputeNorm tells the editor to work it out
  // afterwards.
  for (const char* f : {"TONN", "MOTOH", "NORM"}) putDecimal(r, f, {});

  Period p = w.period;
  putInt(r, "WORKTYPE", w.worktype);
  Decimal4 tonn;
  qint64 kmcargo = 0;
  // The whole part N of the waybill's tonne-km becomes one tonne over N kilometres. For example,
  // 350.6 gives TONN 1 and KMCARGO 350, while 0.6 gives no load at all.
  if (const qint64 tnkm = wholePart(w.tnkm); tnkm != 0) {
    tonn = Decimal4::fromInt(1);
    kmcargo = tnkm;
  }
  Decimal4 motoh = w.motoh;
  int repair = w.hrep * 60 + w.mrep;
  int loading = w.hship * 60 + w.mship;
  // Only the first ride takes the waybill's flags, passenger count and trailer mark; later rides
  // keep the zeros put above.
  if (!earlier.last) {
    putInt(r, "COUNTRY", w.country);
    putInt(r, "SAIL", w.sail);
    putInt(r, "POMP", w.pomp);
    putInt(r, "ROLL", w.roll);
    putInt(r, "PASS", w.pass);
    putInt(r, "PASSNUM", w.passnum);
    putInt(r, "ISTRAIL", w.trailer != 0);
  } else {
    // Continues from the last ride; what the rides have used already is left to the others.
    p.datein = earlier.last->dateout;
    p.times.hin = earlier.last->hout;
    p.times.minutin = earlier.last->mout;
    p.kmin = earlier.last->kmout;
    // Each figure is reduced only when that does not go below zero. For example, 350 tonne-km with
    // 200 already used gives 150, but with 400 used the ride takes the whole 350 again. If exactly
    // nothing remains, TONN goes back to its default so the ride carries no load.
    if (kmcargo >= earlier.tonneKm) {
      kmcargo -= earlier.tonneKm;
      if (kmcargo == 0) tonn = {};
    }
    if (motoh >= earlier.motoh) motoh -= earlier.motoh;
    if (repair >= earlier.repairMinutes) repair -= earlier.repairMinutes;
    if (loading >= earlier.loadingMinutes) loading -= earlier.loadingMinutes;
  }
  put(r, "DATEIN", p.datein);
  put(r, "DATEOUT", p.dateout);
  putInt(r, "HIN", p.times.hin);
  putInt(r, "MINUTIN", p.times.minutin);
  putInt(r, "HOUT", p.times.hout);
  putInt(r, "MOUT", p.times.mout);
  putInt(r, "KMIN", p.kmin);
  putInt(r, "KMOUT", p.kmout);
  putDecimal(r, "TONN", tonn);
  putInt(r, "KMCARGO", kmcargo);
  putDecimal(r, "MOTOH", motoh);
  putMinutes(r, "REPHOURS", "REPMIN", repair);
  putMinutes(r, "SHIPHR", "SHIPMIN", loading);
  // Winter and day-off flags follow the ride's start date, which for a later ride is the last
  // ride's end date.
  putInt(r, "WINTER", headerrules::isWinterDate(p.datein, s.winter));
  putInt(r, "HOLI", headerrules::isHoliday(p.datein));
  putWorkTime(r, p, headerrules::daysCovered(p.datein, p.dateout), card, s.night, kRideNight);
  putInt(r, "KM", headerrules::mileage(p.kmin, p.kmout));
  r.recomputeNorm = true;
  return r;
}

RuleResult onRideStartDate(const Period& line, const QDate& date,
                           const std::optional<VehicleCard>& card,
                           const headerrules::HeaderSettings& s) {
  RuleResult r = onLineStartDate(line, date, card, s.night, kRideNight);
  putInt(r, "WINTER", headerrules::isWinterDate(date, s.winter));
  putInt(r, "HOLI", headerrules::isHoliday(date));
  return r;
}

RideForNorm readRideForNorm(const EditRecord& ride) {
  RideForNorm n;
  const QVariant passes = ride.value(QStringLiteral("PASSNUM"));
  // An empty PASSNUM leaves passnum unset so the norm has no term for it, whereas the other fields
  // read null as 0.
  if (passes.isValid() && !passes.isNull()) n.passnum = passes.toInt();
  n.pump = intOf(ride, "POMP") != 0;
  n.hours = intOf(ride, "HOURS");
  n.minutes = intOf(ride, "MINUTES");
  n.warmUp = intOf(ride, "ROLL") != 0;
  n.motoh = decimalOf(ride, "MOTOH");
  n.kmin = intOf(ride, "KMIN");
  n.kmout = intOf(ride, "KMOUT");
  n.km = intOf(ride, "KM");
  return n;
}

std::vector<norm::RoutePart> partsWithin(const std::vector<norm::RoutePart>& parts, int kmin,
                                         int kmout) {
  std::vector<norm::RoutePart> within;
  for (const norm::RoutePart& p : parts) {
    // Clips each part to its overlap with the ride; for example, part 100–180 and ride 150–250
    // give 150–180. A part that only touches the ride or lies outside it is dropped, and a ride
    // with kmout <= kmin gets no parts.
    const int from = std::max(p.kmin, kmin);
    const int to = std::min(p.kmout, kmout);
    if (to <= from) continue;
    norm::RoutePart clipped = p;
    clipped.kmin = from;
    clipped.kmout = to;
    within.push_back(std::move(clipped));
  }
  return within;
}

Decimal4 rideNorm(norm::RideNormInput base, const RideForNorm& ride, const RideWaybill& waybill,
                  int decimals) {
  // base is taken by value, so clipping and overwriting its fields leaves the caller's input ready
  // for the next ride.
  base.parts = partsWithin(base.parts, ride.kmin, ride.kmout);
  base.passnum = ride.passnum;
  base.pump = ride.pump;
  base.hours = ride.hours;
  base.minutes = ride.minutes;
  base.warmUp = ride.warmUp;
  base.waybillWarm = waybill.warm.toDouble();
  base.waybillKz = waybill.kz;
  base.waybillTnkm = waybill.tnkm.toDouble();
  // The waybill's motor hours are cleared so only the ride's own count, and an empty ride box
  // gives none.
  base.motoh.reset();
  if (ride.motoh) base.motoh = ride.motoh->toDouble();
  base.km = ride.km;
  // The places are clamped to 0..4 and the double result is rounded before it becomes a Decimal4,
  // matching how the norm is stored.
  return Decimal4::fromDouble(roundDecimal(norm::rideNorm(base), std::clamp(decimals, 0, 4)));
}

RideTotals totalsOf(const std::vector<RideRow>& rows) {
  RideTotals t;
  for (const RideRow& r : rows) {
    t.km += r.km;
    t.workMinutes += r.hours * 60 + r.minutes;
    t.nightMinutes += r.nhours * 60 + r.nmin;
    t.repairMinutes += r.rephours * 60 + r.repmin;
    t.loadingMinutes += r.shiphr * 60 + r.shipmin;
    // Multiplying the raw four-decimal tonnes by whole kilometres keeps the scale; for example,
    // 2.5 t over 40 km gives 100.
    t.tonneKm += Decimal4::fromRaw(r.tonn.raw() * r.kmcargo);
    t.motoh += r.motoh;
    t.norm += r.norm;
  }
  return t;
}

std::optional<Transfer> transferToHeader(const std::vector<RideRow>& rows, bool takeOnlyTnkm,
                                         int decPl) {
  // With no rides nothing is transferred, and the caller leaves the header and tonne-km lines as
  // they are.
  if (rows.empty()) return std::nullopt;
  Transfer t;
  if (!takeOnlyTnkm) {
    const RideTotals sums = totalsOf(rows);
    putDecimal(t.header, "MOTOH", sums.motoh);
    putDecimal(t.header, "NORM", RoundDecplMoney(sums.norm, decPl));
    putInt(t.header, "KM", sums.km);
    putMinutes(t.header, "HOURS", "MINUTES", sums.workMinutes);
    putMinutes(t.header, "NHOURS", "NMIN", sums.nightMinutes);
    putMinutes(t.header, "HREP", "MREP", sums.repairMinutes);
    putMinutes(t.header, "HSHIP", "MSHIP", sums.loadingMinutes);
  }
  // A thousandth of a tonne is a rounding left in the box, not a load.
  const Decimal4 leastLoad = Decimal4::fromRaw(Decimal4::kScale / 1000);
  Decimal4 tnkm;
  for (const RideRow& r : rows) {
    if (r.tonn <= leastLoad || r.kmcargo == 0) continue;
    // The line keeps only whole tonnes (2.5 t gives 2), while TNKM keeps the full product, so the
    // lines can add up to less than TNKM.
    t.tonneKm.push_back({static_cast<int>(wholePart(r.tonn)), r.kmcargo});
    tnkm += Decimal4::fromRaw(r.tonn.raw() * r.kmcargo);
  }
  // TNKM is put even under takeOnlyTnkm. When no ride is loaded, it is the default Decimal4.
  putDecimal(t.header, "TNKM", tnkm);
  return t;
}

}  // namespace rides

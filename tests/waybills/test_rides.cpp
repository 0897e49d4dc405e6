/*
 * Tests the rule functions behind a waybill's rides and client lines, without any window. newRide
 * and newClientLine build a new line from the waybill and the totals of earlier lines.
 * lineWorkTime, onLineTimes, onRideStartDate, onLineOdometer and lineDatesProblem check what a
 * line's boxes hold and derive from it. rideNorm and partsWithin give a ride's fuel norm, and
 * transferToHeader sums the rides into the header. The helpers build a day-shift card, settings
 * and a truck waybill that the tables vary, and expectValues compares a RuleResult field by field.
 */
#include "framework/editrecord.h"
#include "waybills/rides/clientlines.h"
#include "waybills/rides/rides.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

using headerrules::RuleResult;

namespace {

// Minutes from midnight: 22*60 = 1320 (22:00) to 6*60 = 360 (06:00); the start lies after the end,
// so the window spans midnight.
const headerrules::NightWindow kNight{22 * 60, 6 * 60};

// Every caller passes a well-formed literal with a point, so the parse result is dereferenced
// directly.
Decimal4 dec(const char* text) {
  return *Decimal4::parse(QString::fromLatin1(text));
}

// A vehicle working 08:00 to 17:00 whose card names no break.
headerrules::VehicleCard dayShift() {
  headerrules::VehicleCard c;
  c.car = 5;
  // hin and hout are whole hours: 8 to 17 is 540 minutes, and with no break named lineWorkTime
  // takes an hour off, leaving 480.
  c.hin = 8;
  c.hout = 17;
  return c;
}

// 01.12.2026 and 05.12.2026 both fall inside this winter, which is why the rides below get WINTER
// 1.
headerrules::HeaderSettings settings() {
  headerrules::HeaderSettings s;
  s.night = kNight;
  s.winter = {QDate(2026, 11, 1), QDate(2027, 3, 31)};
  return s;
}

// A waybill of Tuesday 01.12.2026, 08:00 to 17:00, odometer 1000 to 1150, 300 tonne-km, 2,5
// motor hours, an hour of repair and 1 h 30 min of loading, with a trailer and the engine
// running in.
rides::RideWaybill truckWaybill() {
  rides::RideWaybill w;
  w.roadlist = 2;
  w.car = 5;
  w.trailer = 7;
  // Start date, end date, {hin, minutin, hout, mout}, then the odometer at the start and at the
  // end.
  w.period = {QDate(2026, 12, 1), QDate(2026, 12, 1), {8, 0, 17, 0}, 1000, 1150};
  w.worktype = 3;
  w.motoh = dec("2.5");
  w.tnkm = dec("300");
  // Repair of 1 h and loading of 1 h 30 min, that is 60 and 90 minutes; a later ride gets these
  // less the earlier rides' minutes.
  w.hrep = 1;
  w.hship = 1;
  w.mship = 30;
  // sail, pomp and country, together with the trailer, go only to the first ride; a continuing
  // ride gets 0 for each of them.
  w.sail = true;
  w.pomp = true;
  w.country = true;
  w.passnum = 2;
  return w;
}

using Expected = std::map<QString, QVariant>;

// A Decimal4 is compared by value and anything else through its text, so an int 8 matches "8". An
// ASSERT leaves only this function, so after a missing field the rest of that case is skipped
// while the caller's loop goes on.
void expectValues(const RuleResult& r, const Expected& expected, const char* what) {
  for (const auto& [field, value] : expected) {
    const QVariant got = r.value(field);
    ASSERT_TRUE(got.isValid()) << what << ": " << field.toStdString() << " not set";
    if (value.userType() == qMetaTypeId<Decimal4>())
      EXPECT_EQ(got.value<Decimal4>(), value.value<Decimal4>())
          << what << ": " << field.toStdString();
    else
      EXPECT_EQ(got.toString(), value.toString()) << what << ": " << field.toStdString();
  }
}

// Wrapping a Decimal4 makes expectValues compare the expected value as a decimal rather than as
// text.
QVariant d(const char* text) {
  return QVariant::fromValue(dec(text));
}

// ---------------------------------------------------------------------------------------------
// A new ride.

struct NewRideCase {
  const char* what;
  rides::EarlierRides earlier;
  // Replaces the waybill's tonne-km for the case, letting one table cover a waybill below a
  // tonne-km.
  Decimal4 waybillTnkm;
  Expected expected;
};

TEST(NewRide, StartsFromTheWaybillAndTheEarlierRides) {
  rides::EarlierRides first;  // none yet
  // afterOne: the last ride ended 11:30 at 1060 on the same day, and the rides so far took 120
  // tonne-km, 1,75 motor hours, 20 min of repair and 40 min of loading.
  rides::EarlierRides afterOne;
  afterOne.last = rides::LastLine{QDate(2026, 12, 1), 11, 30, 1060};
  afterOne.tonneKm = 120;
  afterOne.motoh = dec("1.75");
  afterOne.repairMinutes = 20;
  afterOne.loadingMinutes = 40;
  // Each total here exceeds the waybill's (400 > 300, 3 > 2,5, 90 > 60, 100 > 90), so the new ride
  // is given the waybill's whole figures rather than a remainder below zero.
  rides::EarlierRides beyond = afterOne;
  beyond.tonneKm = 400;
  beyond.motoh = dec("3");
  beyond.repairMinutes = 90;
  beyond.loadingMinutes = 100;
  rides::EarlierRides allCarried = afterOne;
  // All 300 tonne-km are already carried, so nothing is left for the ride: TONN 0 and KMCARGO 0.
  allCarried.tonneKm = 300;
  // Traced: first ride KM 1150 - 1000 = 150, HOURS 9 - 1 = 8, Tuesday gives HOLI 0. Second: KM
  // 1150 - 1060 = 90, KMCARGO 300 - 120 = 180, MOTOH 2,5 - 1,75 = 0,75, REPMIN 60 - 20 = 40,
  // SHIPMIN 90 - 40 = 50. A waybill of 0,7 tonne-km leaves no load.
  const NewRideCase cases[] = {
      {"the first ride takes the whole waybill",
       first,
       dec("300"),
       {{"DATEIN", QDate(2026, 12, 1)},
        {"DATEOUT", QDate(2026, 12, 1)},
        {"HIN", 8},
        {"MINUTIN", 0},
        {"HOUT", 17},
        {"MOUT", 0},
        {"KMIN", 1000},
        {"KMOUT", 1150},
        {"KM", 150},
        {"WORKTYPE", 3},
        {"TONN", d("1")},
        {"KMCARGO", 300},
        {"MOTOH", d("2.5")},
        {"SAIL", 1},
        {"POMP", 1},
        {"COUNTRY", 1},
        {"ROLL", 0},
        {"ISTRAIL", 1},
        {"PASSNUM", 2},
        {"REPHOURS", 1},
        {"REPMIN", 0},
        {"SHIPHR", 1},
        {"SHIPMIN", 30},
        {"DAYS", 1},
        {"HOURS", 8},
        {"MINUTES", 0},
        {"WINTER", 1},
        {"HOLI", 0}}},
      {"a second ride continues from the first and takes what is left",
       afterOne,
       dec("300"),
       {{"HIN", 11},
        {"MINUTIN", 30},
        {"HOUT", 17},
        {"MOUT", 0},
        {"KMIN", 1060},
        {"KMOUT", 1150},
        {"KM", 90},
        {"TONN", d("1")},
        {"KMCARGO", 180},
        {"MOTOH", d("0.75")},
        {"REPHOURS", 0},
        {"REPMIN", 40},
        {"SHIPHR", 0},
        {"SHIPMIN", 50},
        {"SAIL", 0},
        {"POMP", 0},
        {"ROLL", 0},
        {"COUNTRY", 0},
        {"ISTRAIL", 0},
        {"PASSNUM", 0},
        // 11:30 to 17:00 is shorter than the day: the break is not taken off.
        {"HOURS", 5},
        {"MINUTES", 30}}},
      {"rides beyond the waybill leave its figures",
       beyond,
       dec("300"),
       {{"TONN", d("1")},
        {"KMCARGO", 300},
        {"MOTOH", d("2.5")},
        {"REPHOURS", 1},
        {"REPMIN", 0},
        {"SHIPHR", 1},
        {"SHIPMIN", 30}}},
      {"nothing left to carry", allCarried, dec("300"), {{"TONN", d("0")}, {"KMCARGO", 0}}},
      {"less than a tonne-km on the waybill",
       first,
       dec("0.7"),
       {{"TONN", d("0")}, {"KMCARGO", 0}}},
  };
  for (const NewRideCase& c : cases) {
    // Each case starts from a fresh waybill, so the tonne-km of one case cannot carry into the
    // next.
    rides::RideWaybill w = truckWaybill();
    w.tnkm = c.waybillTnkm;
    const RuleResult r = rides::newRide(w, c.earlier, dayShift(), settings());
    // A new ride always asks for its norm to be computed again.
    EXPECT_TRUE(r.recomputeNorm) << c.what;
    expectValues(r, c.expected, c.what);
  }
}

TEST(NewRide, SaturdayIsADayOffAndWithoutACardNoTimeIsWorked) {
  rides::RideWaybill w = truckWaybill();
  // 05.12.2026 is a Saturday; std::nullopt as the card gives zero worked time while KM still comes
  // from the odometer.
  w.period.datein = w.period.dateout = QDate(2026, 12, 5);
  const RuleResult r = rides::newRide(w, {}, std::nullopt, settings());
  expectValues(r, {{"HOLI", 1}, {"HOURS", 0}, {"MINUTES", 0}, {"KM", 150}}, "saturday");
}

// ---------------------------------------------------------------------------------------------
// Work time and the rules of the boxes.

struct LineTimeCase {
  const char* what;
  headerrules::DayTimes times;
  int days;
  headerrules::VehicleCard card;
  // Worked and night time in minutes.
  int work;
  int night;
};

// Traced: (17 - 8) * 60 - 60 = 480; a break of 30 gives 540 - 30 = 510; 20:00 to 03:00 is 420
// minutes, of which 22:00 to 03:00 is 300 at night; three days give 3 * 480 = 1440; a card whose
// hout 6 lies before hin 8 gives 0.
TEST(LineWorkTime, AnHourOfBreakUnlessTheCardNamesOne) {
  headerrules::VehicleCard withBreak = dayShift();
  withBreak.mbreak = 30;
  headerrules::VehicleCard backwards = dayShift();
  backwards.hout = 6;
  const LineTimeCase cases[] = {
      {"a full day without a break on the card", {8, 0, 17, 0}, 1, dayShift(), 480, 0},
      {"the card's own break", {8, 0, 17, 0}, 1, withBreak, 510, 0},
      {"over midnight, night before and after it", {20, 0, 3, 0}, 2, dayShift(), 420, 300},
      {"three days at the schedule", {8, 0, 17, 0}, 3, dayShift(), 1440, 0},
      {"a schedule ending before it starts counts no work", {8, 0, 17, 0}, 1, backwards, 0, 0},
  };
  for (const LineTimeCase& c : cases) {
    const headerrules::WorkTime w = rides::lineWorkTime(c.times, c.days, c.card, kNight);
    EXPECT_EQ(w.work, c.work) << c.what;
    EXPECT_EQ(w.night, c.night) << c.what;
  }
}

TEST(LineRules, TimesOutOfRangeAreRefusedAsInTheHeader) {
  struct Case {
    headerrules::DayTimes times;
    bool refused;
  };
  // Hour 24, minute 60, hour -1 and minute 75 are refused; 23:59 and 00:00 are the edges still
  // accepted.
  const Case cases[] = {{{24, 0, 17, 0}, true}, {{8, 60, 17, 0}, true},  {{8, 0, -1, 0}, true},
                        {{8, 0, 17, 75}, true}, {{8, 0, 23, 59}, false}, {{0, 0, 0, 0}, false}};
  for (const Case& c : cases) {
    rides::Period p{QDate(2026, 12, 1), QDate(2026, 12, 1), c.times, 0, 0};
    // Both column sets refuse alike: a refusal asks for the old value back and makes no change.
    for (const rides::NightColumns columns : {rides::kRideNight, rides::kClientNight}) {
      const RuleResult r = rides::onLineTimes(p, dayShift(), kNight, columns);
      // The label prints only hin and mout, enough to tell the cases apart.
      EXPECT_EQ(r.leave == LeaveResult::Restore, c.refused) << c.times.hin << ":" << c.times.mout;
      EXPECT_EQ(r.changes.isEmpty(), c.refused);
    }
  }
  // Accepted: the worked and night time in the line's own columns.
  rides::Period evening{QDate(2026, 12, 1), QDate(2026, 12, 1), {18, 0, 23, 0}, 0, 0};
  // 18:00 to 23:00 is 5 hours, one of them after 22:00; client lines put night time in HNIG and
  // MNIG, rides in NHOURS and NMIN.
  expectValues(rides::onLineTimes(evening, dayShift(), kNight, rides::kClientNight),
               {{"DAYS", 1}, {"HOURS", 5}, {"MINUTES", 0}, {"HNIG", 1}, {"MNIG", 0}}, "client");
  expectValues(rides::onLineTimes(evening, dayShift(), kNight, rides::kRideNight),
               {{"NHOURS", 1}, {"NMIN", 0}}, "ride");
}

TEST(LineRules, AStartDateCarriesTheEndAndTheCalendarFlags) {
  rides::Period p{QDate(2026, 10, 1), QDate(2026, 10, 3), {8, 0, 17, 0}, 1000, 1100};
  // The new start 05.12.2026 moves DATEOUT with it and gives one day of 8 hours, inside winter, on
  // a Saturday (HOLI 1).
  const RuleResult r = rides::onRideStartDate(p, QDate(2026, 12, 5), dayShift(), settings());
  expectValues(
      r, {{"DATEOUT", QDate(2026, 12, 5)}, {"DAYS", 1}, {"HOURS", 8}, {"WINTER", 1}, {"HOLI", 1}},
      "ride");
  // A date alone does not ask for the norm again; an odometer change does, with KM 1100 - 1000 =
  // 100.
  EXPECT_FALSE(r.recomputeNorm);
  const RuleResult odo = rides::onLineOdometer(p, true);
  expectValues(odo, {{"KM", 100}}, "odometer");
  EXPECT_TRUE(odo.recomputeNorm);
}

TEST(LineRules, ALineNeedsBothDates) {
  const QDate day(2026, 12, 1);
  EXPECT_FALSE(rides::lineDatesProblem(day, day));
  const auto noStart = rides::lineDatesProblem(QDate(), day);
  ASSERT_TRUE(noStart);
  EXPECT_EQ(noStart->field, QStringLiteral("DATEIN"));
  EXPECT_EQ(noStart->message, QStringLiteral("Не заполнена дата начала работы."));
  // QDate(1899, 12, 30) counts as an empty start just as a null QDate does.
  const auto zeroStart = rides::lineDatesProblem(QDate(1899, 12, 30), day);
  ASSERT_TRUE(zeroStart);
  EXPECT_EQ(zeroStart->field, QStringLiteral("DATEIN"));
  const auto noEnd = rides::lineDatesProblem(day, QDate());
  ASSERT_TRUE(noEnd);
  EXPECT_EQ(noEnd->field, QStringLiteral("DATEOUT"));
  EXPECT_EQ(noEnd->message, QStringLiteral("Не заполнена дата окончания работы."));
}

// ---------------------------------------------------------------------------------------------
// The ride norm.

norm::VehicleNorms truckNorms() {
  // 20 l per 100 km, 10 l per pump hour and 4 l per motor hour; coefficient 1 adds 0,1, so winter
  // kilometres cost 22 l per 100.
  norm::VehicleNorms v;
  norm::BaseNorm b;
  b.sum100 = 20;
  b.pump = 10;
  b.motoh = 4;
  v.base = b;
  v.coefficients[1] = 0.1;  // winter
  return v;
}

TEST(RideLineNorm, ThePumpRunsForTheRidesHoursAndMinutes) {
  norm::RideNormInput base;
  base.vehicle = truckNorms();
  rides::RideForNorm ride;
  ride.pump = true;
  ride.hours = 2;
  ride.minutes = 30;
  // 2 h 30 min is 2,5 hours at 10 l an hour, not 32 hours.
  EXPECT_EQ(rides::rideNorm(base, ride, truckWaybill(), 2), dec("25"));
  // Without the pump only motor hours count: 1,25 * 4 = 5; the ride has no kilometres.
  ride.pump = false;
  ride.motoh = dec("1.25");
  EXPECT_EQ(rides::rideNorm(base, ride, truckWaybill(), 2), dec("5"));
}

TEST(RideLineNorm, EachRideCountsTheRoutePartsItDrove) {
  // The waybill's worked example: a winter part 1000 to 1100 and 150 km in all make 32 l.
  norm::RideNormInput base;
  base.vehicle = truckNorms();
  // One part, 1000 to 1100, of kind 1, the winter coefficient.
  base.parts = {{1000, 1100, {1}}};
  rides::RideWaybill w = truckWaybill();
  // The tonne-km are cleared, so only distance enters these norms.
  w.tnkm = {};
  struct Case {
    int kmin;
    int kmout;
    Decimal4 norm;
  };
  const Case cases[] = {
      {1000, 1060, dec("13.2")},  // 60 km of the part at 22 l
      {1060, 1150, dec("18.8")},  // 40 km of the part, 50 km at the plain 20 l
      {1150, 1150, dec("0")},     // nothing driven
  };
  Decimal4 sum;
  for (const Case& c : cases) {
    rides::RideForNorm ride;
    ride.kmin = c.kmin;
    ride.kmout = c.kmout;
    ride.km = c.kmout - c.kmin;
    const Decimal4 n = rides::rideNorm(base, ride, w, 2);
    EXPECT_EQ(n, c.norm) << c.kmin;
    sum += n;
  }
  // 100 km * 0,22 + 50 km * 0,2 = 22 + 10.
  EXPECT_EQ(sum, dec("32"));  // the rides together: the waybill's norm
  // Parts are clipped to 1000..1250: 900..1100 becomes 1000..1100 keeping its kinds, and
  // 1200..1300 becomes 1200..1250.
  const auto parts = rides::partsWithin({{900, 1100, {1, 2}}, {1200, 1300, {}}}, 1000, 1250);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].kmin, 1000);
  EXPECT_EQ(parts[0].kmout, 1100);
  EXPECT_EQ(parts[0].kinds, (std::vector<int>{1, 2}));
  EXPECT_EQ(parts[1].kmin, 1200);
  EXPECT_EQ(parts[1].kmout, 1250);
}

// ---------------------------------------------------------------------------------------------
// The header takes the rides.

rides::RideRow ride(const char* tonn, int kmcargo, const char* motoh, const char* normLitres,
                    int km, int hours, int minutes) {
  // Night, repair and loading times are left for the caller to set.
  rides::RideRow r;
  r.tonn = dec(tonn);
  r.kmcargo = kmcargo;
  r.motoh = dec(motoh);
  r.norm = dec(normLitres);
  r.km = km;
  r.hours = hours;
  r.minutes = minutes;
  return r;
}

TEST(Transfer, TheHeaderTakesTheTotalsOfTheRides) {
  // Traced sums: KM 60 + 90 = 150, time 3:30 + 5:00 = 8:30, night 0:45 + 1:30 = 2:15, repair 0:20
  // + 1:00, loading 0:40 + 1:10 = 1:50, motor hours 1,75 + 0,8125, norm 13,2 + 18,805 = 32,005
  // shown as 32,01.
  rides::RideRow first = ride("1", 120, "1.75", "13.2", 60, 3, 30);
  first.nhours = 0;
  first.nmin = 45;
  first.repmin = 20;
  first.shipmin = 40;
  rides::RideRow second = ride("2.7", 10, "0.8125", "18.805", 90, 5, 0);
  second.nhours = 1;
  second.nmin = 30;
  second.rephours = 1;
  second.shiphr = 1;
  second.shipmin = 10;
  const rides::RideRow dust = ride("0.001", 50, "0", "0", 0, 0, 0);
  const std::optional<rides::Transfer> t = rides::transferToHeader({first, second, dust}, false, 2);
  ASSERT_TRUE(t);
  expectValues(t->header,
               {{"KM", 150},
                {"HOURS", 8},
                {"MINUTES", 30},
                {"NHOURS", 2},
                {"NMIN", 15},
                {"HREP", 1},
                {"MREP", 20},
                {"HSHIP", 1},
                {"MSHIP", 50},
                // Motor hours keep their decimals; the norm is rounded to the fuel's places.
                {"MOTOH", d("2.5625")},
                {"NORM", d("32.01")},
                // 1 t over 120 km and 2,7 t over 10 km; 0,001 t is no load.
                {"TNKM", d("147")}},
               "two rides");
  // One entry per loaded ride; the 0,001 t row gives none.
  EXPECT_EQ(t->tonneKm, (std::vector<rides::TonneKmFromRide>{{1, 120}, {2, 10}}));

  const std::optional<rides::Transfer> onlyTnkm =
      rides::transferToHeader({first, second, dust}, true, 2);
  ASSERT_TRUE(onlyTnkm);
  ASSERT_EQ(onlyTnkm->header.changes.size(), 1);
  expectValues(onlyTnkm->header, {{"TNKM", d("147")}}, "TAKEONLYTNKM");
  EXPECT_EQ(onlyTnkm->tonneKm.size(), 2u);

  const std::optional<rides::Transfer> unloaded =
      rides::transferToHeader({ride("0", 0, "0", "1", 10, 1, 0)}, false, 2);
  ASSERT_TRUE(unloaded);
  expectValues(unloaded->header, {{"TNKM", d("0")}}, "no load");
  EXPECT_TRUE(unloaded->tonneKm.empty());

  EXPECT_FALSE(rides::transferToHeader({}, false, 2));  // no rides: the header stays
}

// ---------------------------------------------------------------------------------------------
// A new client line.

TEST(NewClientLine, StartsFromTheWaybillThenFromTheLastLine) {
  // Traced: the second line gets KM 1150 - 1060 = 90, loading 90 - 40 = 50 minutes and 11:30 to
  // 17:00 as 5:30; when earlier loading (120) passes the waybill's 90, the line gets the waybill's
  // 1 h 30 min.
  clientlines::ClientWaybill w;
  w.client = 7;
  w.period = {QDate(2026, 12, 1), QDate(2026, 12, 1), {8, 0, 17, 0}, 1000, 1150};
  w.hship = 1;
  w.mship = 30;
  clientlines::EarlierLines none;
  clientlines::EarlierLines afterOne;
  afterOne.last = rides::LastLine{QDate(2026, 12, 1), 11, 30, 1060};
  afterOne.loadingMinutes = 40;
  clientlines::EarlierLines beyond = afterOne;
  beyond.loadingMinutes = 120;
  struct Case {
    const char* what;
    clientlines::EarlierLines earlier;
    Expected expected;
  };
  const Case cases[] = {
      {"the first line takes the waybill",
       none,
       {{"CLIENT", 7},
        {"KMIN", 1000},
        {"KMOUT", 1150},
        {"KM", 150},
        {"HIN", 8},
        {"MINUTIN", 0},
        {"HOUT", 17},
        {"MOUT", 0},
        {"HSHIP", 1},
        {"MSHIP", 30},
        {"DAYS", 1},
        {"HOURS", 8},
        {"MINUTES", 0},
        {"HNIG", 0},
        {"MNIG", 0},
        {"CARGO", 0},
        {"ROUTE", 0},
        {"OBJECTB", 0}}},
      {"a second line continues with the loading time left",
       afterOne,
       {{"CLIENT", 7},
        {"KMIN", 1060},
        {"KMOUT", 1150},
        {"KM", 90},
        {"HIN", 11},
        {"MINUTIN", 30},
        {"HSHIP", 0},
        {"MSHIP", 50},
        {"HOURS", 5},
        {"MINUTES", 30}}},
      {"loading beyond the waybill's", beyond, {{"HSHIP", 1}, {"MSHIP", 30}}},
  };
  for (const Case& c : cases)
    expectValues(clientlines::newClientLine(w, c.earlier, dayShift(), kNight), c.expected, c.what);
}

}  // namespace

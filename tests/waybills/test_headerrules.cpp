/*
 * Tests the waybill header rules: work and night time, calendar flags, mileage, the choice of the
 * previous waybill in a vehicle's chain, the defaults of a new waybill, the checks run when an
 * edit box is left, and the whole-header check at save. Pure functions get literal cases. The
 * previous-waybill choice runs twice, once over the in-memory list kChain and once through the
 * database, and both runs share kPrevCases, so the two must agree. Database tests write
 * AVROADLIST, AVGSM, AVCAR and AVFASTENING rows in the fixture's transaction and read them through
 * DbHeaderData. Leave-rule tests use FakeData, which answers from maps and records each
 * previous-waybill lookup. Each rule returns a RuleResult; the tests check its verdict, stored
 * values, refusal text, warnings and recompute flags.
 */
#include "framework/editrecord.h"
#include "platform/dberror.h"
#include "support/frameworkfixture.h"
#include "waybills/editor/headerdata.h"
#include "waybills/editor/headerrules.h"
#include "waybills/editor/prevwaybill.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace headerrules;

namespace {

// The night runs from 22:00 (minute 1320) to 06:00 (minute 360). Its start is later than its end,
// so it wraps past midnight.
const NightWindow kNight{22 * 60, 6 * 60};

// Builds a card for vehicle 1 with a schedule from hin:min to hout:mout and a break of
// hbreak:mbreak. The break defaults to none.
VehicleCard card(int hin, int min, int hout, int mout, int hbreak = 0, int mbreak = 0) {
  VehicleCard c;
  c.car = 1;
  c.hin = hin;
  c.minutin = min;
  c.hout = hout;
  c.mout = mout;
  c.hbreak = hbreak;
  c.mbreak = mbreak;
  return c;
}

// Dereferences the parse result without a check, so callers pass only texts that parse. Tests
// write the decimal point as a dot here, while the rules under test take a comma.
Decimal4 dec(const char* text) {
  return *Decimal4::parse(QString::fromLatin1(text));
}

// ---------------------------------------------------------------------------------------------
// Work time.

struct WorkCase {
  // Label shown by SCOPED_TRACE, so a failing row names itself.
  const char* what;
  DayTimes times;
  // Days covered by the waybill: 1 is the same day, 0 is a return a day before the departure,
  // negative is earlier still.
  int days;
  // std::nullopt stands for a vehicle with no card.
  std::optional<VehicleCard> card;
  NightWindow night;
  // Expected work minutes, which can be negative when the days are.
  int work;
  int nightMinutes;
};

TEST(WorkTime, Cases) {
  const VehicleCard dayShiftWithBreak = card(8, 0, 17, 0, 1, 0);
  const VehicleCard dayShift = card(8, 0, 17, 0);
  const VehicleCard noSchedule = card(0, 0, 0, 0);
  // A few rows traced: 8:00-17:00 is 540 minutes, less the card's one-hour break, giving 480. The
  // long day 7:00-20:00 is 780 and is expected as 720. The short day 8:00-12:30 stays 270 with no
  // break taken. In the night-longer row, 0:00-6:00 is 360 and both work and night come out as
  // 330, 30 below, matching the card's 0:30 break. The whole-days row expects 1080, twice the
  // card's 540-minute schedule. Days 0 and no card both give zero.
  const WorkCase cases[] = {
      {"schedule 8-17 with a break, same day", {8, 0, 17, 0}, 1, dayShiftWithBreak, kNight, 480, 0},
      {"overnight 20:00-06:00 over two days", {20, 0, 6, 0}, 2, dayShift, kNight, 600, 480},
      {"three days without schedule or break", {8, 0, 17, 0}, 3, noSchedule, kNight, 1620, 0},
      {"three days with a break", {8, 0, 17, 0}, 3, dayShiftWithBreak, kNight, 1440, 0},
      {"midnight to 08:00 counts 360 night minutes", {0, 0, 8, 0}, 1, noSchedule, kNight, 480, 360},
      {"a long day loses its break", {7, 0, 20, 0}, 1, dayShiftWithBreak, kNight, 720, 0},
      {"a short day keeps its break", {8, 0, 12, 30}, 1, dayShiftWithBreak, kNight, 270, 0},
      {"late evening is night from 22:00", {18, 0, 23, 30}, 1, noSchedule, kNight, 330, 90},
      {"night longer than the schedule loses the break",
       {0, 0, 6, 0},
       1,
       card(2, 0, 6, 0, 0, 30),
       kNight,
       330,
       330},
      {"next day back later than the departure counts whole days",
       {8, 0, 9, 0},
       2,
       dayShift,
       kNight,
       1080,
       0},
      {"return a day before the departure", {8, 0, 17, 0}, 0, dayShift, kNight, 0, 0},
      {"return two days before the departure",
       {8, 0, 17, 0},
       -1,
       dayShiftWithBreak,
       kNight,
       -480,
       0},
      {"no vehicle card", {8, 0, 17, 0}, 1, std::nullopt, kNight, 0, 0},
      {"night window within one day", {0, 0, 8, 0}, 1, noSchedule, {60, 300}, 480, 240},
      {"no night window", {0, 0, 8, 0}, 1, noSchedule, {0, 0}, 480, 0},
  };
  // The window {60, 300} runs 01:00-05:00 and does not wrap, so 0:00-8:00 holds 240 night minutes.
  // {0, 0} holds none.
  for (const WorkCase& c : cases) {
    SCOPED_TRACE(c.what);
    const WorkTime w = workTime(c.times, c.days, c.card, c.night);
    EXPECT_EQ(w.work, c.work);
    EXPECT_EQ(w.night, c.nightMinutes);
  }
}

// Checks how minutes split into hours and minutes, and the decimal-hours text shown for them.
TEST(WorkTime, SplitsIntoHoursAndMinutesAndShowsDecimalHours) {
  // 20:00 to 06:00 over two days is 600 minutes, 10:00, and 8:00 of it falls in the 22:00-06:00
  // window.
  const WorkTime w = workTime({20, 0, 6, 0}, 2, card(8, 0, 17, 0), kNight);
  EXPECT_EQ(w.hours(), 10);
  EXPECT_EQ(w.minutes(), 0);
  EXPECT_EQ(w.nightHours(), 8);
  EXPECT_EQ(w.nightMinutes(), 0);
  // -490 splits as -8 h and -10 min: both parts keep the sign, as C++ integer division and
  // remainder truncate toward zero.
  const WorkTime negative{-490, 0};
  EXPECT_EQ(negative.hours(), -8);
  EXPECT_EQ(negative.minutes(), -10);

  // Minutes are shown as hundredths of an hour, rounded. 8:20 is 8.333, giving "8,33". 0:01 is
  // 0.0167, giving "0,02". 0:59 is 0.983, giving "0,98". -8:-10 is -8.1667, giving "-8,17". The
  // separator is a comma.
  const struct {
    int hours, minutes;
    const char* text;
  } shown[] = {{8, 20, "8,33"}, {8, 0, "8,00"},   {0, 1, "0,02"},
               {0, 59, "0,98"}, {27, 0, "27,00"}, {-8, -10, "-8,17"}};
  for (const auto& s : shown)
    EXPECT_EQ(decimalHoursText(s.hours, s.minutes), QString::fromLatin1(s.text))
        << s.hours << ":" << s.minutes;
  // The same rounding as an integer: 8 h 20 min is 833 hundredths.
  EXPECT_EQ(decimalHoursHundredths(8, 20), 833);
}

// The window's start minute counts as night and its end minute does not, including across
// midnight.
TEST(WorkTime, NightMinuteStartsInsideTheWindow) {
  const struct {
    int minute;
    bool night;
  } cases[] = {{1319, false}, {1320, true}, {1439, true}, {0, true}, {359, true}, {360, false}};
  // 1320 (22:00) and 0 (midnight) are inside; 360 (06:00) is the first minute outside.
  for (const auto& c : cases) EXPECT_EQ(isNightMinute(c.minute, kNight), c.night) << c.minute;
}

// ---------------------------------------------------------------------------------------------
// Dates, mileage, typed times.

TEST(HeaderCalendar, WinterHolidayDays) {
  // Both bounds of the winter period count as winter.
  const WinterPeriod winter{QDate(2023, 11, 1), QDate(2024, 3, 31)};
  EXPECT_TRUE(isWinterDate(QDate(2023, 11, 1), winter));
  EXPECT_TRUE(isWinterDate(QDate(2024, 3, 31), winter));
  EXPECT_FALSE(isWinterDate(QDate(2024, 4, 1), winter));
  EXPECT_FALSE(isWinterDate(QDate(2023, 10, 31), winter));
  // A default WinterPeriod makes no date winter.
  EXPECT_FALSE(isWinterDate(QDate(2024, 1, 10), WinterPeriod{}));

  // Only Saturday and Sunday count as holidays here; an invalid date is not one.
  EXPECT_TRUE(isHoliday(QDate(2024, 3, 2)));   // Saturday
  EXPECT_TRUE(isHoliday(QDate(2024, 3, 3)));   // Sunday
  EXPECT_FALSE(isHoliday(QDate(2024, 3, 4)));  // Monday
  EXPECT_FALSE(isHoliday(QDate()));

  // Days covered is inclusive: the same date gives 1.
  EXPECT_EQ(daysCovered(QDate(2024, 3, 1), QDate(2024, 3, 1)), 1);
  // 2024 is a leap year, so 28 Feb to 1 Mar covers 28, 29 and 1, which is 3.
  EXPECT_EQ(daysCovered(QDate(2024, 2, 28), QDate(2024, 3, 1)), 3);
  // A return one day before the departure gives 0 and two days before gives -1. The count goes on
  // falling below 1 instead of stopping there.
  EXPECT_EQ(daysCovered(QDate(2024, 3, 1), QDate(2024, 2, 29)), 0);
  EXPECT_EQ(daysCovered(QDate(2024, 3, 1), QDate(2024, 2, 28)), -1);
  // An invalid return date gives 0.
  EXPECT_EQ(daysCovered(QDate(2024, 3, 1), QDate()), 0);
}

// Mileage is the return reading less the departure reading. It is 0 whenever the return is 0 or
// not above the departure, and a departure of 0 still counts: 0 to 300 is 300.
TEST(HeaderRules, Mileage) {
  const struct {
    qint64 kmin, kmout, km;
  } cases[] = {{1000, 1250, 250}, {0, 300, 300}, {0, 0, 0},
               {1250, 1000, 0},   {500, 0, 0},   {700, 700, 0}};
  for (const auto& c : cases) EXPECT_EQ(mileage(c.kmin, c.kmout), c.km) << c.kmin << "-" << c.kmout;
}

// checkTimes reports the first problem among hours 0-23, minutes 0-59 and, for a single day, a
// return earlier than the departure.
TEST(HeaderRules, TypedTimes) {
  const struct {
    DayTimes times;
    int days;
    TimesProblem problem;
  } cases[] = {
      {{8, 0, 17, 0}, 1, TimesProblem::None},
      {{24, 0, 17, 0}, 1, TimesProblem::HourOutOfRange},
      {{8, 0, -1, 0}, 1, TimesProblem::HourOutOfRange},
      {{8, 60, 17, 0}, 1, TimesProblem::MinuteOutOfRange},
      {{17, 0, 8, 0}, 1, TimesProblem::ReturnBeforeDeparture},
      {{17, 0, 16, 59}, 1, TimesProblem::ReturnBeforeDeparture},
      {{17, 0, 17, 0}, 1, TimesProblem::None},
      {{17, 0, 8, 0}, 2, TimesProblem::None},
  };
  // A return at the very minute of departure is allowed. Over two days 17:00 to 08:00 is an
  // overnight trip, not a problem.
  for (const auto& c : cases)
    EXPECT_EQ(checkTimes(c.times, c.days), c.problem)
        << c.times.hin << ":" << c.times.minutin << "-" << c.times.hout << ":" << c.times.mout;
}

// ---------------------------------------------------------------------------------------------
// The previous waybill: the same cases over a list and through the database.

struct PrevCase {
  // Label shown by SCOPED_TRACE for the row.
  const char* what;
  // The waybill whose previous one is sought: vehicle, its own key (0 for a new waybill), date and
  // departure time.
  ChainPosition of;
  // Key of the expected previous waybill, or 0 when there is none.
  int expected;
};

// Vehicle 1's waybills.
const QList<ChainEntry> kChain = {
    {10, QDate(2024, 3, 1), 8, 0}, {11, QDate(2024, 3, 2), 14, 0}, {12, QDate(2024, 3, 2), 14, 45},
    {13, QDate(2024, 3, 3), 9, 0}, {14, QDate(2024, 3, 2), 0, 0},  {15, QDate(2024, 3, 4), 8, 0},
    {16, QDate(2024, 3, 4), 8, 0},
};

// The chain's order these cases expect is 10, 11, 12, 14, 13, 15, 16. Waybill 14, dated 2 March at
// 00:00, sorts after 12 at 14:45 that day. Of 15 and 16, both at 4 March 08:00, the lower key
// comes first. A new waybill with key 0 comes after a saved one at the same time. The waybill
// sought never matches its own entry, even when moved.
const PrevCase kPrevCases[] = {
    {"later one of the same hour", {1, 12, QDate(2024, 3, 2), 14, 45}, 11},
    {"earlier one of the same hour does not follow the later",
     {1, 11, QDate(2024, 3, 2), 14, 0},
     10},
    // 00:00 is a departure time not given, saved or not: it follows the day's other waybills.
    {"a saved waybill at midnight follows its whole day", {1, 14, QDate(2024, 3, 2), 0, 0}, 12},
    {"new waybill still at 00:00 follows its whole day, saved ones at 00:00 too",
     {1, 0, QDate(2024, 3, 2), 0, 0},
     14},
    {"new waybill between two of the day", {1, 0, QDate(2024, 3, 2), 10, 0}, 10},
    {"new waybill at the time of a saved one follows it", {1, 0, QDate(2024, 3, 2), 14, 0}, 11},
    {"next day: the day before ends with its waybill at 00:00",
     {1, 13, QDate(2024, 3, 3), 9, 0},
     14},
    {"same date and time: the lower key first", {1, 16, QDate(2024, 3, 4), 8, 0}, 15},
    {"same date and time: the higher key second", {1, 15, QDate(2024, 3, 4), 8, 0}, 13},
    {"the first waybill has none", {1, 10, QDate(2024, 3, 1), 8, 0}, 0},
    {"moved to a date before the chain", {1, 13, QDate(2024, 2, 1), 9, 0}, 0},
    {"a saved waybill at midnight follows the days before", {1, 12, QDate(2024, 3, 5), 0, 0}, 16},
    {"the waybill itself, moved later, is not its own previous",
     {1, 16, QDate(2024, 3, 4), 9, 0},
     15},
};

// Checks the choice over the in-memory list alone; the same rows are run through the database in
// FindsThePreviousWaybillOfTheChain.
TEST(PrevWaybill, ChoiceOverCandidates) {
  for (const PrevCase& c : kPrevCases) {
    SCOPED_TRACE(c.what);
    // choosePrevious returns a waybill key.
    EXPECT_EQ(choosePrevious(c.of, kChain), c.expected);
  }
}

// No two waybills are each other's previous: the chain never loops.
TEST(PrevWaybill, ChainHasOneOrder) {
  // For each waybill a, finds its previous b and checks that b's previous is not a. A tie broken
  // the same way in both directions would make two waybills each other's previous.
  for (const ChainEntry& a : kChain) {
    // Looks up a with its own stored date and time, as a saved, unmoved waybill.
    const int prev = choosePrevious({1, a.roadlist, a.datein, a.hin, a.minutin}, kChain);
    for (const ChainEntry& b : kChain) {
      // Skips every entry but the previous one found; when prev is 0 nothing matches.
      if (b.roadlist != prev) continue;
      EXPECT_NE(choosePrevious({1, b.roadlist, b.datein, b.hin, b.minutin}, kChain), a.roadlist)
          << a.roadlist << " and " << b.roadlist;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Database.

class HeaderDbTest : public testsupport::FrameworkFixture {
 protected:
  // data_ reads through the same database and transaction the fixture's inserts go to, so rows
  // written by a test are visible to it at once.
  HeaderDbTest() : data_(base_.db(), base_.tr()) {}

  // Inserts one waybill departing and returning on date (dd.MM.yyyy) at hin:min, with KMIN 0 and
  // KMOUT kmout. Its number is the given text, or the key as text when number is null.
  void waybill(int key, int car, const char* date, int hin, int min, int kmout,
               const char* number = nullptr) {
    db::Query q(base_.db(), &base_.tr());
    q.setSql(
        QStringLiteral("insert into AVROADLIST (ROADLIST, CAR, DATEIN, DATEOUT, HIN, MINUTIN, "
                       "KMIN, KMOUT, SNUMBER) values (:RL, :CAR, :D, :D, :H, :M, 0, :KM, :N)"));
    q.param(QStringLiteral("RL")).setInt(key);
    q.param(QStringLiteral("CAR")).setInt(car);
    // A date text in any other format gives an invalid QDate.
    q.param(QStringLiteral("D"))
        .setDate(QDate::fromString(QString::fromLatin1(date), "dd.MM.yyyy"));
    q.param(QStringLiteral("H")).setInt(hin);
    q.param(QStringLiteral("M")).setInt(min);
    q.param(QStringLiteral("KM")).setInt(kmout);
    q.param(QStringLiteral("N"))
        .setString(number ? QString::fromUtf8(number) : QString::number(key));
    q.exec();
  }
  // Adds an AVGSM fuel line to a waybill. lit is pasted into the SQL as a literal, so it must be a
  // plain decimal with a dot. The tests use TYP 2 for remainders and TYP 1 for a fill.
  void fuelLine(int gsm, int roadlist, int fuel, int typ, const char* lit) {
    sql(QStringLiteral("insert into AVGSM (GSM, ROADLIST, FUEL, TYP, LIT) values (%1, %2, %3, %4, "
                       "%5)")
            .arg(gsm)
            .arg(roadlist)
            .arg(fuel)
            .arg(typ)
            .arg(QString::fromLatin1(lit)));
  }
  // Stores kChain for vehicle 1, giving each waybill the return reading 1000 plus its key, so the
  // reading found shows which waybill was chosen.
  void chain() {
    for (const ChainEntry& e : kChain)
      waybill(e.roadlist, 1, qPrintable(e.datein.toString("dd.MM.yyyy")), e.hin, e.minutin,
              1000 + e.roadlist);
    // Another vehicle's waybill later on the same day is no part of the chain.
    waybill(30, 2, "02.03.2024", 23, 0, 99999);
  }

  // The database-backed HeaderData the rule functions under test read from.
  DbHeaderData data_;
};

// The same cases as ChoiceOverCandidates, answered by a query against the rows stored by chain().
TEST_F(HeaderDbTest, FindsThePreviousWaybillOfTheChain) {
  chain();
  for (const PrevCase& c : kPrevCases) {
    SCOPED_TRACE(c.what);
    // The last argument is the fuel whose remainder is summed. No fuel lines exist here, so only
    // the key and reading are checked.
    const PrevWaybill prev = FindPrevWaybill(base_.db(), base_.tr(), c.of, 1);
    EXPECT_EQ(prev.roadlist, c.expected);
    // No previous waybill gives a return reading of 0.
    EXPECT_EQ(prev.kmout, c.expected ? 1000 + c.expected : 0);
  }
}

// The previous waybill of 13 is 14, and the end remainder sums 14's TYP 2 lines of the requested
// fuel only.
TEST_F(HeaderDbTest, EndRemainderIsTheSumOfTheFuelsReturnLines) {
  chain();
  // 12.3456 plus 0.1 is 12.4456. The TYP 1 line of 50 and fuel 2's 7.25 are not added to it.
  fuelLine(1, 14, 1, 2, "12.3456");
  fuelLine(2, 14, 1, 2, "0.1");
  fuelLine(3, 14, 1, 1, "50");    // a fill, not a remainder
  fuelLine(4, 14, 2, 2, "7.25");  // another fuel
  const ChainPosition next{1, 13, QDate(2024, 3, 3), 9, 0};
  // Checks the remainder for fuel 1.
  EXPECT_EQ(FindPrevWaybill(base_.db(), base_.tr(), next, 1).remainder, dec("12.4456"));
  // Fuel 2 has just its 7.25 line.
  EXPECT_EQ(FindPrevWaybill(base_.db(), base_.tr(), next, 2).remainder, dec("7.25"));
  // Fuel 3 has no lines, so the sum is the zero Decimal4.
  EXPECT_EQ(FindPrevWaybill(base_.db(), base_.tr(), next, 3).remainder, Decimal4());
}

// updateOdometer for waybill 13 uses its previous waybill, 14, which returned at 1014. So KMIN is
// 1014 and KM is 1100 less 1014, which is 86.
TEST_F(HeaderDbTest, UpdateOdometerTakesThePreviousWaybillOfTheChainAndItsFuel) {
  chain();
  // 14's fuel 2 remainder becomes 13's starting fuel, OSTIN.
  fuelLine(1, 14, 2, 2, "31.0625");
  fuelLine(2, 13, 2, 2, "99");  // the waybill's own remainder never counts
  Header h;
  h.roadlist = 13;
  h.car = 1;
  h.fuel = 2;
  h.datein = QDate(2024, 3, 3);
  h.times = {9, 0, 17, 0};
  h.kmout = 1100;
  // Reads through data_, so the chain rows just inserted are what it finds.
  const RuleResult r = updateOdometer(h, data_);
  EXPECT_EQ(r.value("KMIN").toInt(), 1014);
  EXPECT_EQ(r.value("OSTIN").value<Decimal4>(), dec("31.0625"));
  EXPECT_EQ(r.value("KM").toInt(), 86);
  // A new start reading or starting fuel asks for the norm to be worked out again.
  EXPECT_TRUE(r.recomputeNorm);
}

// The next number is one above the largest whole number among the stored SNUMBER texts, and 1 when
// there is none.
TEST_F(HeaderDbTest, NextNumber) {
  // Checks the empty table, before any waybill is stored.
  EXPECT_EQ(nextNumberAfter(data_.largestNumber()), 1);
  waybill(1, 1, "01.03.2024", 8, 0, 0, "12");
  // " 40" with a leading space is read as 40. "abc", "9999999999" and "-1" do not raise the
  // largest above it, so the result is 41.
  waybill(2, 1, "01.03.2024", 8, 0, 0, " 40");
  waybill(3, 1, "01.03.2024", 8, 0, 0, "abc");
  waybill(4, 1, "01.03.2024", 8, 0, 0, "9999999999");
  waybill(5, 1, "01.03.2024", 8, 0, 0, "-1");
  EXPECT_EQ(nextNumberAfter(data_.largestNumber()), 41);
  EXPECT_EQ(nextNumberAfter(std::nullopt), 1);
  // A negative largest number also restarts the count at 1.
  EXPECT_EQ(nextNumberAfter(-5), 1);
}

// numberUsed takes the number, the key of the waybill being saved (0 for a new one) and the year
// of departure.
TEST_F(HeaderDbTest, DuplicateNumberIsLookedForInTheYearOfDeparture) {
  waybill(1, 1, "01.03.2024", 8, 0, 0, "123");
  // Passing the key of the stored waybill leaves it out, so a waybill never clashes with itself.
  EXPECT_TRUE(data_.numberUsed("123", 0, 2024));
  EXPECT_FALSE(data_.numberUsed("123", 1, 2024));  // the waybill itself
  // The same number in another year is no clash.
  EXPECT_FALSE(data_.numberUsed("123", 0, 2025));
  EXPECT_EQ(duplicateNumberQuestion(2024),
            QStringLiteral("Такой п/л уже существует в 2024 году! Записать ?"));
}

// Vehicle 5: schedule 08:00-17:00 with a break of an hour, fuel 3, client 4, route 6, trailer 7,
// two drivers (21 first, 22 second); driver 31 is the first driver of vehicle 8 (no card).
class DefaultsDbTest : public HeaderDbTest {
 protected:
  // Vehicle 5's card gives a 08:00-17:00 schedule with a one-hour break and TWO = 1. Its
  // fastenings make 21 the first driver (FIRSTDR = 1) and 22 the other.
  void SetUp() override {
    sql("insert into AVCAR (CAR, DISMISS, STNUMBER, HIN, MINUTIN, HOUT, MOUT, HBREAK, MBREAK, "
        "FUEL, CLIENT, ROUTE, TRAILER, TWO) values (5, 0, 'А555АА', 8, 0, 17, 0, 1, 0, 3, 4, 6, 7, "
        "1)");
    sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 22, 5, 0)");
    sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (2, 21, 5, 1)");
    sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (3, 31, 8, 1)");
    // Waybill 40 returns at 15400 and waybill 41 at 15520, with numbers 41 and 42, so the next
    // number is 43.
    waybill(40, 5, "01.03.2024", 8, 0, 15400, "41");
    waybill(41, 5, "02.03.2024", 18, 0, 15520, "42");  // later on the new waybill's date
    // A 45.5 end remainder of fuel 3 on waybill 41.
    fuelLine(1, 41, 3, 2, "45.5");
    // 2 March 2024 is a Saturday and lies inside the winter period set below, so WINTER and HOLI
    // are both 1.
    settings_.workDate = QDate(2024, 3, 2);  // a Saturday in winter
    settings_.night = kNight;
    settings_.winter = {QDate(2023, 11, 1), QDate(2024, 3, 31)};
  }
  // Settings handed to the rules; each test sets its chosen vehicle or driver before the call.
  HeaderSettings settings_;
};

// With vehicle 5 chosen, the new waybill takes the card's schedule, fuel, client, route and
// trailer, plus both drivers because the card has TWO set.
TEST_F(DefaultsDbTest, NewWaybillFromTheVehicleCardAndItsPreviousWaybill) {
  settings_.paramCar = 5;
  // The number comes from the largest stored, 42, giving 43.
  const NewWaybill n = newWaybillDefaults(data_, settings_);
  EXPECT_FALSE(n.numberFailed);
  const RuleResult& r = n.values;
  // Values are compared as text, so a QDate and its stored value must print alike. HOURS 8 is the
  // 9-hour schedule less the break. KMIN 15520 is waybill 41's return reading, although 41 departs
  // at 18:00, later than the card's 08:00.
  const std::map<const char*, QVariant> expected = {
      {"SNUMBER", QStringLiteral("43")},
      {"DATEIN", QDate(2024, 3, 2)},
      {"DATEOUT", QDate(2024, 3, 2)},
      {"ACCDATE", QDate(2024, 3, 2)},
      {"CAR", 5},
      {"DRIVER", 21},
      {"DRIVER2", 22},
      {"HIN", 8},
      {"MINUTIN", 0},
      {"HOUT", 17},
      {"MOUT", 0},
      {"FUEL", 3},
      {"CLIENT", 4},
      {"ROUTE", 6},
      {"TRAILER", 7},
      {"KMIN", 15520},
      {"KMOUT", 0},
      {"KM", 0},
      {"WINTER", 1},
      {"HOLI", 1},
      {"DAYS", 1},
      {"HOURS", 8},
      {"MINUTES", 0},
      {"NHOURS", 0},
      {"NMIN", 0},
      {"WORKTYPE", 0},
      {"REJIM", 0},
  };
  for (const auto& [field, value] : expected)
    EXPECT_EQ(r.value(QString::fromLatin1(field)).toString(), value.toString()) << field;
  // The starting fuel is waybill 41's TYP 2 line for fuel 3.
  EXPECT_EQ(r.value("OSTIN").value<Decimal4>(), dec("45.5"));
  EXPECT_EQ(r.value("FACT").value<Decimal4>(), Decimal4());
  EXPECT_TRUE(r.recomputeNorm);
}

// Driver 31 is the first driver only of vehicle 8, so choosing him picks that vehicle.
TEST_F(DefaultsDbTest, NewWaybillOfTheChosenDriverTakesHisFirstVehicle) {
  settings_.paramDriver = 31;
  const RuleResult r = newWaybillDefaults(data_, settings_).values;
  EXPECT_EQ(r.value("DRIVER").toInt(), 31);
  EXPECT_EQ(r.value("CAR").toInt(), 8);
  // Vehicle 8 has no card: nothing from it, and no work time without a schedule to measure.
  EXPECT_EQ(r.value("HIN").toInt(), 0);
  EXPECT_EQ(r.value("FUEL").toInt(), 0);
  EXPECT_EQ(r.value("HOURS").toInt(), 0);
  EXPECT_EQ(r.value("HOLI").toInt(), 1);

  // With both a vehicle and a driver chosen, the vehicle decides CAR.
  settings_.paramCar = 5;  // both chosen: the vehicle chosen wins over the driver's own
  EXPECT_EQ(newWaybillDefaults(data_, settings_).values.value("CAR").toInt(), 5);
}

// With no vehicle or driver chosen, nothing is looked up: CAR, DRIVER and KMIN stay 0. A Monday in
// June is neither winter nor holiday.
TEST_F(DefaultsDbTest, NothingChosenLeavesVehicleAndDriverEmpty) {
  settings_.workDate = QDate(2024, 6, 3);  // a Monday in summer
  const RuleResult r = newWaybillDefaults(data_, settings_).values;
  EXPECT_EQ(r.value("CAR").toInt(), 0);
  EXPECT_EQ(r.value("DRIVER").toInt(), 0);
  EXPECT_EQ(r.value("KMIN").toInt(), 0);
  EXPECT_EQ(r.value("WINTER").toInt(), 0);
  EXPECT_EQ(r.value("HOLI").toInt(), 0);
  EXPECT_EQ(r.value("DAYS").toInt(), 1);
}

// ---------------------------------------------------------------------------------------------
// Leave rules over data handed in by the test.

class FakeData : public HeaderData {
 public:
  // Cards by vehicle; a vehicle missing here has no card.
  std::map<int, VehicleCard> cards;
  // Read with operator[], so a missing key answers 0 and is added to the map.
  std::map<int, int> vehicleOfDriver, driverOfVehicle, otherDriver;
  // The previous waybill to return, by fuel. A fuel missing here gets a default PrevWaybill.
  std::map<int, PrevWaybill> prevByFuel;
  // Each previousWaybill call in order, with the position asked about and the fuel, so tests can
  // check what a rule looked up.
  std::vector<std::pair<ChainPosition, int>> asked;
  // When set, largestNumber throws db::DbError, as a failed query would.
  bool numbersFail = false;

  // Copies the card out, or returns std::nullopt when the vehicle has none.
  std::optional<VehicleCard> vehicleCard(int car) override {
    auto it = cards.find(car);
    return it == cards.end() ? std::nullopt : std::optional<VehicleCard>(it->second);
  }
  int firstVehicleOfDriver(int d) override { return vehicleOfDriver[d]; }
  int firstDriverOfVehicle(int c) override { return driverOfVehicle[c]; }
  int otherDriverOfVehicle(int c, int) override { return otherDriver[c]; }
  // Answers by fuel alone; the chain position is only recorded.
  PrevWaybill previousWaybill(const ChainPosition& of, int fuel) override {
    asked.push_back({of, fuel});
    return prevByFuel[fuel];
  }
  std::optional<Licence> driverLicence(int) override { return std::nullopt; }
  std::optional<qint64> largestNumber() override {
    if (numbersFail) throw db::DbError(QStringLiteral("no F_STRTOINTDEF"));
    return std::nullopt;
  }
  // No number is ever reported as used.
  bool numberUsed(const QString&, int, int) override { return false; }
};

// Waybill 50 of vehicle 5, on Monday 4 March 2024, 08:00-17:00, from 15520 to 15700 km. The fake
// holds vehicle 5's card, driver 21 and previous waybills for fuels 3 and 9.
class LeaveRulesTest : public ::testing::Test {
 protected:
  LeaveRulesTest() {
    VehicleCard c = card(8, 0, 17, 0, 1, 0);
    c.car = 5;
    c.fuel = 3;
    c.client = 4;
    c.route = 6;
    c.trailer = 7;
    data_.cards[5] = c;
    data_.driverOfVehicle[5] = 21;
    data_.vehicleOfDriver[21] = 5;
    // Previous waybill 40 with return reading 15520 and end remainder 45.5, given for fuel 3.
    data_.prevByFuel[3] = {40, 15520, dec("45.5")};
    // The same waybill with another remainder for fuel 9, so a change of fuel shows in OSTIN
    // alone.
    data_.prevByFuel[9] = {40, 15520, dec("3.25")};
    settings_.night = kNight;
    settings_.winter = {QDate(2023, 11, 1), QDate(2024, 3, 31)};
    header_.roadlist = 50;
    header_.car = 5;
    header_.fuel = 3;
    header_.datein = header_.dateout = QDate(2024, 3, 4);
    header_.times = {8, 0, 17, 0};
    header_.kmin = 15520;
    header_.kmout = 15700;
  }
  FakeData data_;
  HeaderSettings settings_;
  Header header_;
};

// A failing number lookup only leaves SNUMBER out of the new waybill's values; the other defaults
// are still filled.
TEST_F(LeaveRulesTest, NumberFailureLeavesTheNumberEmpty) {
  data_.numbersFail = true;
  const NewWaybill n = newWaybillDefaults(data_, settings_);
  EXPECT_TRUE(n.numberFailed);
  EXPECT_FALSE(n.values.stores("SNUMBER"));
  EXPECT_TRUE(n.values.stores("DATEIN"));
}

// A number is refused when it is empty, all spaces, or "0" with trailing spaces. "00" and "_" are
// accepted as typed.
TEST_F(LeaveRulesTest, Number) {
  for (const char* refusedText : {"", "   ", "0", "0  "})
    EXPECT_EQ(onNumber(QString::fromLatin1(refusedText)).leave, LeaveResult::Restore)
        << '"' << refusedText << '"';
  for (const char* taken : {"1", "_", "00", "123"})
    EXPECT_EQ(onNumber(QString::fromLatin1(taken)).leave, LeaveResult::Accept) << taken;
}

// onTimes takes the name of the box being left and the four typed texts. It judges only the box
// left, parses an empty minute as 0, and leaves a return earlier than the departure to the save.
TEST_F(LeaveRulesTest, TimesTypedAreCheckedThenCounted) {
  const struct {
    const char *left, *hin, *min, *hout, *mout;
    LeaveResult leave;
    const char* said;  // why the box left was given its value back
  } cases[] = {
      {"HOUT", "8", "", "19", "30", LeaveResult::Accept, ""},
      {"HIN", "24", "0", "17", "0", LeaveResult::Restore,
       "«Выезд, ч»: 24 — часы бывают от 0 до 23. Возвращено прежнее значение."},
      {"MINUTIN", "8", "75", "17", "0", LeaveResult::Restore,
       "«Выезд, мин»: 75 — минуты бывают от 0 до 59. Возвращено прежнее значение."},
      {"MINUTIN", "8", "-1", "17", "0", LeaveResult::Restore,
       "«Выезд, мин»: -1 — минуты бывают от 0 до 59. Возвращено прежнее значение."},
      {"HIN", "в", "0", "17", "0", LeaveResult::Restore,
       "«Выезд, ч»: \"в\" не является целым числом. Возвращено прежнее значение."},
      {"MOUT", "8", "0", "17", "60", LeaveResult::Restore,
       "«Возвр., мин»: 60 — минуты бывают от 0 до 59. Возвращено прежнее значение."},
      // A departure typed before the return date and time: kept, the save judges the whole.
      {"HIN", "17", "0", "8", "0", LeaveResult::Accept, ""},
      // A box out of range that is not the one left is the save's to refuse.
      {"HOUT", "8", "75", "17", "0", LeaveResult::Accept, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " " + c.hin + ":" + c.min + "-" + c.hout + ":" + c.mout);
    // Texts go through fromUtf8 because one case types a Cyrillic letter.
    const RuleResult r = onTimes(header_, QString::fromLatin1(c.left), QString::fromUtf8(c.hin),
                                 QString::fromUtf8(c.min), QString::fromUtf8(c.hout),
                                 QString::fromUtf8(c.mout), settings_, data_);
    EXPECT_EQ(r.leave, c.leave);
    EXPECT_EQ(r.refusal, QString::fromUtf8(c.said));
    // A refused value changes nothing else in the header.
    if (c.leave != LeaveResult::Accept) {
      EXPECT_TRUE(r.changes.isEmpty());
    }
  }
  // 08:00 to 19:30 is 690 minutes; less the card's 60-minute break that is 630, 10 h 30 min.
  const RuleResult r = onTimes(header_, "MOUT", "8", "", "19", "30", settings_, data_);
  EXPECT_EQ(r.value("MINUTIN").toInt(), 0);
  EXPECT_EQ(r.value("HOURS").toInt(), 10);  // 11 h 30 min less the break
  EXPECT_EQ(r.value("MINUTES").toInt(), 30);
  // Times alone do not ask for the norm to be worked out again.
  EXPECT_FALSE(r.recomputeNorm);

  // Back the next day earlier than the departure is an overnight trip, not a mistake.
  Header twoDays = header_;
  twoDays.dateout = QDate(2024, 3, 5);
  // With the return on 5 March the trip covers two days, and 20:00-06:00 has 8 night hours.
  const RuleResult overnight = onTimes(twoDays, "HIN", "20", "0", "6", "0", settings_, data_);
  EXPECT_EQ(overnight.leave, LeaveResult::Accept);
  EXPECT_EQ(overnight.value("NHOURS").toInt(), 8);
}

// A new departure date re-derives the return date, flags, days and the previous waybill's reading
// and fuel.
TEST_F(LeaveRulesTest, DepartureDateRecountsTheHeaderFromThePreviousWaybill) {
  // An invalid date keeps the focus on the box (Stay) instead of restoring the old value.
  EXPECT_EQ(onDepartureDate(header_, QDate(), data_, settings_).leave, LeaveResult::Stay);
  const RuleResult r = onDepartureDate(header_, QDate(2024, 3, 2), data_, settings_);
  // The return date follows the departure date, 2 March, which keeps DAYS at 1.
  EXPECT_EQ(r.value("DATEOUT").toDate(), QDate(2024, 3, 2));
  EXPECT_EQ(r.value("WINTER").toInt(), 1);
  EXPECT_EQ(r.value("HOLI").toInt(), 1);
  EXPECT_EQ(r.value("DAYS").toInt(), 1);
  EXPECT_EQ(r.value("KMIN").toInt(), 15520);
  // KM is the unchanged return reading 15700 less the new start 15520, which is 180.
  EXPECT_EQ(r.value("KM").toInt(), 180);
  EXPECT_EQ(r.value("OSTIN").value<Decimal4>(), dec("45.5"));
  EXPECT_TRUE(r.recomputeNorm);
  // The previous waybill is looked up once, for waybill 50 at its new date and its own departure
  // hour.
  ASSERT_EQ(data_.asked.size(), 1u);
  EXPECT_EQ(data_.asked[0].first.roadlist, 50);
  EXPECT_EQ(data_.asked[0].first.datein, QDate(2024, 3, 2));
  EXPECT_EQ(data_.asked[0].first.hin, 8);
}

// A new fuel reads that fuel's end remainder from the previous waybill (3.25 for fuel 9). The
// start reading is left alone.
TEST_F(LeaveRulesTest, FuelRefreshesTheStartingFuelAndTheBalance) {
  const RuleResult r = onFuel(header_, 9, data_);
  EXPECT_EQ(r.value("FUEL").toInt(), 9);
  EXPECT_EQ(r.value("OSTIN").value<Decimal4>(), dec("3.25"));
  // The odometer does not depend on the fuel, so KMIN is not stored.
  EXPECT_FALSE(r.stores("KMIN"));
  EXPECT_TRUE(r.recomputeNorm);
  EXPECT_TRUE(r.fillFact);
}

// Choosing a vehicle fills the header from its card, its first driver and its previous waybill.
// Vehicle 0 is refused and the old value comes back.
TEST_F(LeaveRulesTest, VehicleBringsItsCardDriverAndPreviousWaybill) {
  // Uses the fixture's full header.
  EXPECT_EQ(onVehicle(header_, 0, data_, settings_).leave, LeaveResult::Restore);
  Header h = header_;
  h.car = 0;
  h.driver = 0;
  h.fuel = 0;
  h.times = {};
  h.kmout = 0;
  const RuleResult r = onVehicle(h, 5, data_, settings_);
  EXPECT_EQ(r.value("CAR").toInt(), 5);
  EXPECT_EQ(r.value("DRIVER").toInt(), 21);
  EXPECT_EQ(r.value("ROUTE").toInt(), 6);
  EXPECT_EQ(r.value("FUEL").toInt(), 3);
  EXPECT_EQ(r.value("KMIN").toInt(), 15520);
  EXPECT_EQ(r.value("HOURS").toInt(), 8);
  // The card built in the fixture never sets two, so no second driver is stored.
  EXPECT_FALSE(r.stores("DRIVER2"));  // a one-driver vehicle
  // The previous waybill is looked for with the card's times and fuel.
  ASSERT_EQ(data_.asked.size(), 1u);
  EXPECT_EQ(data_.asked[0].first.hin, 8);
  EXPECT_EQ(data_.asked[0].second, 3);

  // A vehicle without a card starts from nothing.
  const RuleResult bare = onVehicle(h, 8, data_, settings_);
  EXPECT_EQ(bare.value("KMIN").toInt(), 0);
  EXPECT_EQ(bare.value("OSTIN").value<Decimal4>(), Decimal4());
}

// A driver picks a vehicle only when the header has none. Otherwise DRIVER is the only change.
TEST_F(LeaveRulesTest, DriverTakesHisVehicleOnlyWhenNoneIsChosen) {
  const RuleResult keep = onDriver(header_, 22, data_, settings_);
  // Exactly one change: DRIVER, with no vehicle data.
  ASSERT_EQ(keep.changes.size(), 1);
  EXPECT_EQ(keep.value("DRIVER").toInt(), 22);

  Header h = header_;
  h.car = 0;
  const RuleResult r = onDriver(h, 21, data_, settings_);
  EXPECT_EQ(r.value("CAR").toInt(), 5);
  EXPECT_EQ(r.value("TRAILER").toInt(), 7);
  // Unlike onVehicle, the driver's vehicle brings its trailer but not its route.
  EXPECT_FALSE(r.stores("ROUTE"));
  EXPECT_EQ(r.value("KMIN").toInt(), 15520);
  EXPECT_TRUE(r.recomputeNorm);
  // Driver 0 is refused.
  EXPECT_EQ(onDriver(h, 0, data_, settings_).leave, LeaveResult::Restore);
}

// onOdometer takes the box left, then the departure and return texts. An empty departure counts as
// 0, so "" to "300" gives 300.
TEST_F(LeaveRulesTest, OdometerAndCounters) {
  const RuleResult r = onOdometer("KMOUT", "1000", "1250");
  EXPECT_EQ(r.value("KM").toInt(), 250);
  EXPECT_TRUE(r.recomputeNorm);
  EXPECT_EQ(onOdometer("KMIN", "", "300").value("KM").toInt(), 300);
  const struct {
    const char* bad;
    const char* said;
  } odometer[] = {
      {"-5",
       "«Спидометр, выезд»: -5 — показание спидометра не бывает меньше нуля. Возвращено "
       "прежнее значение."},
      {"12a",
       "«Спидометр, выезд»: \"12a\" не является целым числом. Возвращено прежнее "
       "значение."},
      {"3000000000",
       "«Спидометр, выезд»: 3000000000 — больше 2147483647, чем может быть. "
       "Возвращено прежнее значение."},
      {"1,5",
       "«Спидометр, выезд»: \"1,5\" не является целым числом. Возвращено прежнее "
       "значение."},
  };
  // Each bad departure reading is refused with a text naming the box and the reason. Above
  // 2147483647 (the int maximum) is refused. A comma value is not an integer.
  for (const auto& o : odometer) {
    const RuleResult bad = onOdometer("KMIN", QString::fromLatin1(o.bad), "0");
    EXPECT_EQ(bad.leave, LeaveResult::Restore) << o.bad;
    EXPECT_EQ(bad.refusal, QString::fromUtf8(o.said));
  }
  // A return below the departure is kept while typing (the departure may be typed next); the
  // save refuses it if it stays so.
  const RuleResult below = onOdometer("KMOUT", "64024", "937");
  EXPECT_EQ(below.leave, LeaveResult::Accept);
  EXPECT_EQ(below.value("KM").toInt(), 0);

  // The six texts are TNKM, MOTOH, a whole count, KZ, pump hours and a last value. TNKM takes
  // "12,5" with a comma and an empty MOTOH is 0. The whole count refuses "1,5" and TNKM refuses
  // "-1".
  const RuleResult c = onCounters("12,5", "", "2", "3", "1.25", "0");
  EXPECT_EQ(c.value("TNKM").value<Decimal4>(), dec("12.5"));
  EXPECT_EQ(c.value("MOTOH").value<Decimal4>(), Decimal4());
  EXPECT_EQ(c.value("KZ").toInt(), 3);
  EXPECT_EQ(onCounters("1", "1", "1,5", "0", "0", "0").leave, LeaveResult::Restore);
  EXPECT_EQ(onCounters("-1", "1", "1", "0", "0", "0").leave, LeaveResult::Restore);
}

// Worked hours have no upper bound here (30 is accepted); minutes must be 0-59 and neither may be
// negative.
TEST_F(LeaveRulesTest, WorkedRepairAndNormBoxes) {
  const struct {
    const char* field;
    int value;
    LeaveResult leave;
  } worked[] = {{"HOURS", -1, LeaveResult::Restore},
                {"HOURS", 30, LeaveResult::Accept},
                {"MINUTES", 60, LeaveResult::Restore},
                {"MINUTES", -1, LeaveResult::Restore},
                {"MINUTES", 59, LeaveResult::Accept}};
  for (const auto& w : worked)
    EXPECT_EQ(onWorkedTime(QString::fromLatin1(w.field), w.value).leave, w.leave)
        << w.field << " " << w.value;

  // onWholeTime takes the field, the typed text and the old value. A value equal to the old one
  // leaves changes empty.
  EXPECT_EQ(onWholeTime("HREP", "30", 0).value("HREP").toInt(), 30);
  EXPECT_TRUE(onWholeTime("HREP", "30", 30).changes.isEmpty());
  EXPECT_EQ(onWholeTime("MREP", "60", 0).leave, LeaveResult::Restore);
  EXPECT_EQ(onWholeTime("HSHIP", "x", 0).leave, LeaveResult::Restore);

  // The norm takes a comma decimal and must not be negative.
  EXPECT_EQ(onNorm("10,25", Decimal4()).value("NORM").value<Decimal4>(), dec("10.25"));
  EXPECT_EQ(onNorm("-0,01", Decimal4()).leave, LeaveResult::Restore);

  // Every value given back says which box and why.
  const struct {
    const char* what;
    RuleResult result;
    const char* said;
  } putBack[] = {
      {"worked minutes", onWorkedTime("MINUTES", 75),
       "«Отраб., мин»: 75 — минуты бывают от 0 до 59. Возвращено прежнее значение."},
      {"worked hours", onWorkedTime("HOURS", -2),
       "«Отраб., ч»: -2 — не может быть меньше нуля. Возвращено прежнее значение."},
      {"repair minutes", onWholeTime("MREP", "60", 0),
       "«Рем, мин»: 60 — минуты бывают от 0 до 59. Возвращено прежнее значение."},
      {"loading hours", onWholeTime("HSHIP", "x", 0),
       "«Погр/разгр, ч»: \"x\" не является целым числом. Возвращено прежнее значение."},
      {"negative norm", onNorm("-0,01", Decimal4()),
       "«По норме»: -0,01 — не может быть меньше нуля. Возвращено прежнее значение."},
      {"a norm beyond any waybill", onNorm("999999999", Decimal4()),
       "«По норме»: 999999999 л — больше 100000 л, столько не бывает в одном путевом листе. "
       "Возвращено прежнее значение."},
      {"negative passes", onCounters("0", "0", "-1", "0", "0", "0"),
       "«Кол-во перевалов»: -1 — не может быть меньше нуля. Возвращено прежнее значение."},
      {"negative pump hours", onCounters("0", "0", "0", "0", "-1,5", "0"),
       "«Часов с насосом»: -1,5 — не может быть меньше нуля. Возвращено прежнее значение."},
      {"an empty number", onNumber(" "),
       "«Номер путевого листа»: номер не может быть пустым или 0. Возвращено прежнее значение."},
  };
  // Every refusal here must both give the value back and carry its exact text.
  for (const auto& p : putBack) {
    EXPECT_EQ(p.result.leave, LeaveResult::Restore) << p.what;
    EXPECT_EQ(p.result.refusal, QString::fromUtf8(p.said)) << p.what;
  }
}

// onRemainders takes the box left, the OSTIN, OSTOUT, LIT and FACT texts, and the sums of the
// saved waybill's fuel lines.
TEST_F(LeaveRulesTest, RemaindersAreComparedWithTheFuelLines) {
  // Sums in the order issued, start, end and written off: 100, 20.7, 30.2 and 0.
  const FuelLineSums lines{dec("100"), dec("20.7"), dec("30.2"), dec("0")};
  // 20,1 and 20,7 share the whole part 20, so no warning. 21 against 20.7 warns, as do 99,9
  // against 100 and 31 against 30.2.
  const RuleResult same = onRemainders("OSTIN", "20,1", "0", "0", "0", lines);
  EXPECT_TRUE(same.warnings.isEmpty());  // whole litres agree
  EXPECT_EQ(same.value("OSTIN").value<Decimal4>(), dec("20.1"));
  EXPECT_TRUE(same.recomputeNorm);
  EXPECT_TRUE(same.fillFact);

  const RuleResult start = onRemainders("OSTIN", "21", "0", "0", "0", lines);
  EXPECT_EQ(start.warnings,
            QStringList{"Данные по остаткам на начало заправок не совпадают с данными в п/л"});
  EXPECT_EQ(onRemainders("LIT", "0", "0", "99,9", "0", lines).warnings,
            QStringList{"Данные по выдаче заправок не совпадают с данными в п/л"});
  EXPECT_EQ(onRemainders("OSTOUT", "0", "31", "0", "0", lines).warnings,
            QStringList{"Данные по остаткам на конец заправок не совпадают с данными в п/л"});
  // No written-off lines: nothing to compare with.
  const RuleResult fact = onRemainders("FACT", "0", "0", "0", "12", lines);
  EXPECT_TRUE(fact.warnings.isEmpty());
  EXPECT_FALSE(fact.fillFact);
  // With a written-off sum of 11 the mismatch with FACT 12 is reported.
  EXPECT_EQ(fuelLineMismatch("FACT", dec("12"), {Decimal4(), Decimal4(), Decimal4(), dec("11")}),
            QStringLiteral("Данные по списаниям заправок не совпадают с данными в п/л"));
  // A waybill not saved has no lines.
  EXPECT_TRUE(onRemainders("OSTIN", "21", "0", "0", "0", std::nullopt).warnings.isEmpty());

  // A warning never refuses the value. Unparsable or negative text does.
  EXPECT_EQ(onRemainders("OSTIN", "2x", "0", "0", "0", lines).leave, LeaveResult::Restore);
  EXPECT_EQ(onRemainders("FACT", "0", "0", "0", "-0,01", lines).leave, LeaveResult::Restore);
  // A fill no waybill can hold is a slip of the keys: given back, and said so.
  const RuleResult huge = onRemainders("LIT", "0", "0", "999999999", "0", lines);
  EXPECT_EQ(huge.leave, LeaveResult::Restore);
  EXPECT_EQ(huge.refusal,
            "«Запр/закупл»: 999999999 л — больше 100000 л, столько не бывает в одном путевом "
            "листе. Возвращено прежнее значение.");
  // 100000 l is the largest fill accepted. Without lines there is nothing to warn about.
  EXPECT_EQ(onRemainders("LIT", "0", "0", "100000", "0", std::nullopt).leave, LeaveResult::Accept);
}

// ---------------------------------------------------------------------------------------------
// The save: the whole header judged at once, each mistake named by its field.

Header savable() {
  // A header that passes the save check: 64180 less 64024 is 156 km, and 40 start plus 60 issued
  // less 39 used leaves 61 at the end.
  Header h;
  h.snumber = QStringLiteral("15");
  h.datein = h.dateout = h.accdate = QDate(2026, 12, 1);
  h.car = 5;
  h.driver = 3;
  h.times = {8, 0, 17, 0};
  h.days = 1;
  h.hours = 8;
  h.kmin = 64024;
  h.kmout = 64180;
  h.km = 156;
  h.ostin = dec("40");
  h.lit = dec("60");
  h.fact = h.norm = dec("39");
  h.ostout = dec("61");
  return h;
}

// Each row changes savable() and lists the fields the save names, in order, with the text of the
// first.
TEST(SaveCheck, EachMistakeIsNamedByItsField) {
  const struct {
    const char* what;
    std::function<void(Header&)> change;
    // Tank size from the vehicle card; 0 means unknown and turns off the tank check.
    int tank;
    QStringList fields;  // the fields named, in order
    const char* first;   // what is said of the first of them
  } cases[] = {
      {"a complete waybill", [](Header&) {}, 200, {}, ""},
      {"typed 17 into the departure, return still 08:00 the same day",
       [](Header& h) {
         h.times = {17, 0, 8, 0};
       },
       0,
       {"HOUT"},
       "«Возвр.»: 08:00 — раньше выезда в 17:00 того же дня. Если машина вернулась на другой "
       "день, исправьте дату возвращения."},
      {"the same, once the return date says the next day",
       [](Header& h) {
         h.times = {17, 0, 8, 0};
         h.dateout = h.datein.addDays(1);
         h.days = 2;
       },
       0,
       {},
       ""},
      {"returned at the minute of departure",
       [](Header& h) {
         // A return at the minute of departure is not earlier.
         h.times = {17, 0, 17, 0};
       },
       0,
       {},
       ""},
      {"return at 00:00: the end of the day, or not given yet",
       [](Header& h) {
         // 00:00 is read as not given or the end of the day, so it is never earlier than the
         // departure; 00:01 is.
         h.times = {17, 0, 0, 0};
       },
       0,
       {},
       ""},
      {"return a minute after midnight the same day",
       [](Header& h) {
         h.times = {17, 0, 0, 1};
       },
       0,
       {"HOUT"},
       "«Возвр.»: 00:01 — раньше выезда в 17:00 того же дня. Если машина вернулась на другой "
       "день, исправьте дату возвращения."},
      {"return date a day before the departure (said once, not again as days and hours)",
       [](Header& h) {
         // Only DATEOUT is named, although days 0 and hours -8 follow from it.
         h.dateout = h.datein.addDays(-1);
         h.days = 0;
         h.hours = -8;
       },
       0,
       {"DATEOUT"},
       "«Дата возвр.»: 30.11.2026 — раньше даты выезда 01.12.2026."},
      {"minute 75",
       [](Header& h) { h.times.minutin = 75; },
       0,
       {"MINUTIN"},
       "«Выезд, мин»: 75 — минуты бывают от 0 до 59."},
      {"hour 24",
       [](Header& h) { h.times.hout = 24; },
       0,
       {"HOUT"},
       "«Возвр., ч»: 24 — часы бывают от 0 до 23."},
      {"return odometer 63 087 km below the departure",
       [](Header& h) {
         // The return reading 937 is below the departure's 64024; a reading of 0 on the return
         // means not back yet and is accepted.
         h.kmout = 937;
         h.km = 0;
       },
       0,
       {"KMOUT"},
       "«Спидометр, возвр.»: 937 км — меньше показания при выезде 64024 км. Если спидометр "
       "заменили, укажите при выезде показание нового спидометра."},
      {"not back yet: no return odometer", [](Header& h) { h.kmout = h.km = 0; }, 0, {}, ""},
      {"a fill of 999 999 999 l",
       [](Header& h) { h.lit = dec("999999999"); },
       0,
       {"LIT"},
       "«Запр/закупл»: 999999999 л — больше 100000 л, столько не бывает в одном путевом листе."},
      {"more left in the tank than it holds",
       [](Header& h) { h.ostout = dec("200.5"); },
       200,
       {"OSTOUT"},
       "«Ост при возвр»: 200,5 л — больше ёмкости бака машины (200 л)."},
      {"a tank the card does not give", [](Header& h) { h.ostout = dec("200.5"); }, 0, {}, ""},
      {"a tank full to the brim", [](Header& h) { h.ostin = dec("200"); }, 200, {}, ""},
      {"filled more than the tank over a long waybill",
       [](Header& h) { h.lit = dec("450"); },
       200,
       {},
       ""},
      {"negative consumption",
       [](Header& h) { h.fact = dec("-0.01"); },
       0,
       {"FACT"},
       "«Фактически»: -0,01 — не может быть меньше нуля."},
      {"night minutes out of range",
       [](Header& h) { h.nmin = 60; },
       0,
       {"NMIN"},
       "«Ночные, мин»: 60 — минуты бывают от 0 до 59."},
      {"negative days left by an old record",
       [](Header& h) { h.days = -1; },
       0,
       {"DAYS"},
       "«Отраб., дней»: -1 — не может быть меньше нуля."},
      {"an empty header",
       [](Header& h) {
         // "0 " counts as no number. The empty fields are named in the order of the face: number,
         // dates, driver, then vehicle.
         h.snumber = QStringLiteral("0 ");
         h.datein = h.dateout = h.accdate = QDate();
         h.car = h.driver = 0;
       },
       0,
       {"SNUMBER", "DATEIN", "DATEOUT", "ACCDATE", "DRIVER", "CAR"},
       "«Номер путевого листа»: не указан."},
      {"several mistakes, in the order of the face",
       [](Header& h) {
         // Minute 75 is named alone for the times, with no return-before-departure problem. The
         // return 10 km and the fill above 100000 l follow in face order.
         h.times = {17, 75, 8, 0};
         h.kmout = 10;
         h.lit = dec("1000000");
       },
       0,
       {"MINUTIN", "KMOUT", "LIT"},
       "«Выезд, мин»: 75 — минуты бывают от 0 до 59."},
  };
  // Each row starts from a fresh savable() header.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Header h = savable();
    c.change(h);
    // The tank size sets the OSTOUT limit, and a start of exactly 200 in a 200 l tank passes.
    const QList<Problem> problems = checkHeader(h, c.tank);
    QStringList fields;
    for (const Problem& p : problems) fields << p.field;
    EXPECT_EQ(fields, c.fields);
    if (!problems.isEmpty()) {
      EXPECT_EQ(problems.first().text, QString::fromUtf8(c.first));
    }
  }
}

// The refusal is the fixed sentence, then each problem's text on its own line in the order
// checkHeader gives.
TEST(SaveCheck, TheRefusalSaysTheFixedSentenceThenEachField) {
  Header h = savable();
  h.times = {17, 0, 8, 0};
  h.kmout = 937;
  EXPECT_EQ(refusedSaveText(checkHeader(h, 0)),
            "Не могу записать данные. Путевой лист заполнен неправильно !\n"
            "«Возвр.»: 08:00 — раньше выезда в 17:00 того же дня. Если машина вернулась на другой "
            "день, исправьте дату возвращения.\n"
            "«Спидометр, возвр.»: 937 км — меньше показания при выезде 64024 км. Если спидометр "
            "заменили, укажите при выезде показание нового спидометра.");
}

}  // namespace

namespace {

// Reads a header from a loaded EditRecord, then writes a rule's changes back into it.
TEST_F(HeaderDbTest, HeaderReadFromTheRecordAndChangesStoredIntoIt) {
  waybill(7, 5, "04.03.2024", 8, 30, 15700, "77");
  // Sets fields that waybill() leaves at 0 or empty, so reading them proves they come from the
  // row.
  sql("update AVROADLIST set OSTIN=12.3456, KMIN=15520, FUEL=3 where ROADLIST=7");
  db::Query q(base_.db(), &base_.tr());
  q.setSql(QStringLiteral("select * from AVROADLIST where ROADLIST=7"));
  q.open();
  EditRecord record;
  // These fields are marked fixed-point before load, so they read as Decimal4.
  for (const char* f : {"OSTIN", "OSTOUT", "LIT", "FACT", "NORM"})
    record.setFixedPoint(QString::fromLatin1(f));
  record.load(q);

  const Header h = readHeader(record);
  EXPECT_EQ(h.roadlist, 7);
  EXPECT_EQ(h.snumber, QStringLiteral("77"));
  EXPECT_EQ(h.car, 5);
  EXPECT_EQ(h.datein, QDate(2024, 3, 4));
  // HOUT and MOUT were never inserted, so both read as 0.
  EXPECT_EQ(h.times, (DayTimes{8, 30, 0, 0}));
  EXPECT_EQ(h.kmin, 15520);
  EXPECT_EQ(h.ostin, dec("12.3456"));
  // OSTOUT was never set, so it reads as the zero Decimal4.
  EXPECT_EQ(h.ostout, Decimal4());

  // 15700 less 15600 gives KM 100.
  const RuleResult r = onOdometer("KMIN", "15600", "15700");
  // Writing KMIN and KM marks the record modified.
  applyChanges(r, record);
  EXPECT_TRUE(record.modified());
  EXPECT_EQ(record.value("KMIN").toInt(), 15600);
  EXPECT_EQ(record.value("KM").toInt(), 100);
}

}  // namespace

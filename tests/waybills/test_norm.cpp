/*
 * Tests the waybill fuel-norm calculation in three layers. First, the pure functions (waybillNorm,
 * routePartsTerm, partNormPer100, balanceFuel and rideNorm) run on hand-built inputs. Next, the
 * database readers and recalculation run against tables seeded in NormDbTest. Last, the waybill
 * editor recomputes when the odometer box loses focus. Expected norms are worked figures written
 * as decimal strings and compared as Decimal4, while rideNorm returns a double and is compared
 * within 1e-9. One test sets the route-part term beside an SQL query that rounds with F_PDEROUND,
 * for the same vehicle, parts and places.
 */
#include "framework/editrecord.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/fuel/norm.h"
#include "waybills/fuel/normdata.h"
#include "waybills/journal/ui/journal.h"
#include "waybills/ui/registration.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace norm;

// Decimal values in failure messages as people read them.
void PrintTo(const Decimal4& d, std::ostream* os) {
  *os << d.toString(4).toStdString();
}

namespace {

// Every literal passed here is a well-formed decimal, since the parsed optional is dereferenced
// without a check.
Decimal4 dec(const char* text) {
  return *Decimal4::parse(QString::fromLatin1(text));
}

// Builds a base norm with only a rate per 100 km, plus coefficients keyed by route-part kind as
// fractions: 20 with {kWinter, 0.10} gives 22 per 100 km on a winter part.
VehicleNorms vehicle(double sum100, std::map<int, double> coefficients = {}) {
  VehicleNorms v;
  BaseNorm b;
  b.sum100 = sum100;
  v.base = b;
  v.coefficients = std::move(coefficients);
  return v;
}

// The vehicle of the counters: one norm per counter, nothing per 100 km.
VehicleNorms workVehicle() {
  // The zero rate per 100 km means mileage adds nothing, so each counter case below isolates one
  // term.
  VehicleNorms v = vehicle(0);
  v.base->pass = 1.5;
  v.base->pump = 2.2;
  v.base->warm = 1.35;
  v.base->lift = 0.25;
  v.base->tnkm = 1.3;
  v.base->motoh = 7.77;
  return v;
}

RoutePart part(int kmin, int kmout, std::vector<int> kinds = {}) {
  return RoutePart{kmin, kmout, std::move(kinds)};
}

constexpr int kWinter = 1;
constexpr int kTown = 2;

// The usual waybill of the cases: 20 l/100 km, ten per cent in winter, one winter part of
// 100 km, 150 km in all.
WaybillNormInput usualWaybill() {
  WaybillNormInput in;
  in.vehicle = vehicle(20.0, {{kWinter, 0.10}});
  in.parts = {part(1000, 1100, {kWinter})};
  in.header.km = 150;
  return in;
}

struct NormCase {
  const char* what;
  WaybillNormInput input;
  const char* norm;
};

std::vector<NormCase> normCases() {
  std::vector<NormCase> cases;
  auto add = [&](const char* what, const WaybillNormInput& in, const char* expected) {
    cases.push_back({what, in, expected});
  };

  add("a winter part and the mileage beyond it", usualWaybill(), "32");
  {
    WaybillNormInput in;
    in.vehicle = vehicle(23.7);
    in.header.km = 137;
    // 23.7 × 137 / 100 = 32.469, which rounds to 32.47.
    add("no route parts: the base norm over the whole mileage, by the cascade", in, "32.47");
  }
  {
    WaybillNormInput in = usualWaybill();
    in.parts = {part(0, 100), part(100, 250, {kWinter})};
    in.header.km = 200;
    // 100 km at 20 is 20 and 150 winter km at 22 is 33, so 53. The parts run to 250 km, past the
    // 200 km mileage, and nothing is subtracted for that.
    add("parts beyond the mileage count alone, nothing is taken back", in, "53");
  }
  {
    WaybillNormInput in = usualWaybill();
    in.parts = {part(1000, 1100, {kWinter, kTown})};
    // Kind kTown has no coefficient on this vehicle, so the part still costs 22 per 100 km.
    add("a kind the vehicle has no coefficient for adds nothing", in, "32");
  }
  {
    WaybillNormInput in = usualWaybill();
    in.vehicle.base.reset();
    in.header.tnkm = dec("100");
    in.additional = {{1, 0, dec("4")}};
    // Without a base row, the winter part, the mileage and the tonne-km add nothing, and only the
    // 1 hour at 4 l/h counts.
    add("no base row: only the additional norms count", in, "4");
  }
  {
    WaybillNormInput in = usualWaybill();
    // Trailer: 100 winter km at 5 × 1.2 = 6, and 50 km beyond at 5 = 2.5. The trailer's kTown
    // coefficient is unused, because the part has only kWinter.
    in.trailer = vehicle(5.0, {{kWinter, 0.20}, {kTown, 0.05}});
    // Vehicle 22 + 10; trailer 6 on the part (its own coefficient) + 2.5 beyond it.
    add("a trailer with its own norm and coefficients", in, "40.5");
  }
  {
    WaybillNormInput in = usualWaybill();
    in.trailer = VehicleNorms{};
    add("a trailer without norms adds nothing", in, "32");
  }
  {
    WaybillNormInput in;
    in.vehicle = vehicle(20.0);
    in.decPl = 4;
    // 1 h 20 min at 6 l/h, 7 min at 3.3 l/h, and hours under another vehicle's norm.
    in.additional = {{1, 20, dec("6")}, {0, 7, dec("3.3")}, {5, 0, std::nullopt}};
    // 4/3 h × 6 = 8 and 7/60 h × 3.3 = 0.385. The entry without a rate adds nothing.
    add("additional-norm hours, minutes exactly", in, "8.385");
  }
  {
    WaybillNormInput in;
    in.vehicle = vehicle(20.0);
    in.additional = {{1, 20, dec("6")}, {0, 7, dec("3.3")}};
    // With the default places, 8.385 gives 8.39.
    add("additional-norm hours rounded by the cascade", in, "8.39");
  }
  const struct {
    const char* what;
    void (*set)(HeaderCounters&);
    const char* term;
  } counters[] = {
      {"passes", [](HeaderCounters& h) { h.passnum = 2; }, "3"},
      {"pump hours", [](HeaderCounters& h) { h.pompnum = dec("1.5"); }, "3.3"},
      {"warm-up hours", [](HeaderCounters& h) { h.warm = dec("0.75"); }, "1.0125"},
      {"body lifts", [](HeaderCounters& h) { h.kz = 4; }, "1"},
      {"tonne-km", [](HeaderCounters& h) { h.tnkm = dec("1234.5"); }, "16.0485"},
      {"motor hours", [](HeaderCounters& h) { h.motoh = dec("2.25"); }, "17.4825"},
  };
  // Worked terms: passes 2 × 1.5 = 3, pump 1.5 × 2.2 = 3.3, warm-up 0.75 × 1.35 = 1.0125, lifts 4
  // × 0.25 = 1, tonne-km 1234.5 × 1.3 / 100 = 16.0485, motor hours 2.25 × 7.77 = 17.4825.
  for (const auto& c : counters) {
    WaybillNormInput in;
    in.vehicle = workVehicle();
    in.decPl = 4;
    c.set(in.header);
    add(c.what, in, c.term);
  }
  {
    WaybillNormInput in;
    in.vehicle = workVehicle();
    in.vehicle.base->pump = 0.5;
    in.decPl = 4;
    // 0.0003 × 0.5 = 0.00015 and 0.0005 × 0.5 = 0.00025. Both ties land on 0.0002, the even
    // neighbour, unlike the per-100 km norms below, which round a half away from zero.
    in.header.pompnum = dec("0.0003");  // 0.00015 l
    add("a term's tie goes up to the even ten-thousandth", in, "0.0002");
    in.header.pompnum = dec("0.0005");  // 0.00025 l
    add("a term's tie goes down to the even ten-thousandth", in, "0.0002");
  }
  {
    WaybillNormInput in;
    in.vehicle = workVehicle();
    // The fields are given in order: passes, pump, warm-up, lifts, tonne-km, motor hours and
    // mileage. The six terms above sum to 41.8435.
    in.header = {2, dec("1.5"), dec("0.75"), 4, dec("1234.5"), dec("2.25"), 0};
    add("every counter at once, 41.8435 by the cascade", in, "41.84");
  }
  {
    WaybillNormInput in;
    in.vehicle = workVehicle();
    in.header.km = 0;
    add("empty counter boxes leave their terms out", in, "0");
  }
  {
    WaybillNormInput in = usualWaybill();
    // 20.3 × 1.1 = 22.33 per 100 km over exactly 100 winter km, so no mileage lies beyond the
    // part.
    in.vehicle = vehicle(20.3, {{kWinter, 0.10}});
    in.header.km = 100;
    in.decPl = 0;
    add("DECPL 0: 22.33 per 100 km becomes 22", in, "22");
    in.decPl = 2;
    add("DECPL 2: 22.33 per 100 km", in, "22.33");
  }
  {
    WaybillNormInput in = usualWaybill();
    in.vehicle = vehicle(20.3, {{kWinter, 0.12345}});
    in.header.km = 100;
    in.decPl = 6;
    // 20.3 × 1.12345 = 22.806035, and the norm keeps four places: 22.806.
    add("DECPL 6: 22.806035 per 100 km, the norm keeps four places", in, "22.806");
    in.parts = {part(0, 7, {kWinter})};
    in.header.km = 7;
    // 22.806035 × 7 / 100 = 1.59642245, which gives 1.5964.
    add("DECPL 6 on 7 km: 1.59642245 to four places", in, "1.5964");
  }
  {
    WaybillNormInput in = usualWaybill();
    in.vehicle = vehicle(12.25, {{kWinter, 0.10}});
    in.header.km = 100;
    // 12.25 × 1.1 = 13.475, and the half goes up to 13.48. Next, 20.5 × 1.1 = 22.55 goes to 22.6
    // at one place.
    add("13.475 per 100 km is a half: away from zero", in, "13.48");
    in.vehicle = vehicle(20.5, {{kWinter, 0.10}});
    in.decPl = 1;
    add("22.55 per 100 km at one place: 22.6", in, "22.6");
  }
  return cases;
}

TEST(WaybillNorm, Cases) {
  for (const NormCase& c : normCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(waybillNorm(c.input), dec(c.norm));
  }
}

TEST(WaybillNorm, PartNormIsRoundedBeforeTheKilometres) {
  // Rounded per 100 km first: 13.48 over 10 km is 1.348, not 1.3475.
  const VehicleNorms v = vehicle(12.25, {{kWinter, 0.10}});
  // The rate per 100 km is rounded first to 13.48, and only then taken over 10 km: 1.348, not
  // 1.3475.
  EXPECT_EQ(routePartsTerm(v, {part(0, 10, {kWinter})}, 2), dec("1.348"));
  EXPECT_DOUBLE_EQ(partNormPer100(v, part(0, 10, {kWinter}), 2), 13.48);
  // A kind without a coefficient leaves the base 12.25 unchanged.
  EXPECT_DOUBLE_EQ(partNormPer100(v, part(0, 10, {kTown}), 2), 12.25);
}

struct BalanceCase {
  const char* what;
  bool factEqNorm;
  bool fillFact;
  int decPl;
  const char* norm;
  FuelBalance before;  // ostin, lit, ostout, fact
  const char* ostout;
  const char* fact;
};

TEST(FuelBalance, Cases) {
  // Start 40 and filled 30 make 70 available. In the cases, fact from the tanks is 70 − 35 = 35,
  // while fact equal to the norm 32 leaves 70 − 32 = 38. A kept fact of 33.5 leaves 36.5.
  const FuelBalance usual{dec("40"), dec("30"), dec("35"), dec("40")};
  const BalanceCase cases[] = {
      {"fact from the tanks", false, true, 2, "32", usual, "35", "35"},
      {"fact from the norm, the remainder follows", true, true, 2, "32", usual, "38", "32"},
      {"a typed fact stays, nothing else moves",
       false,
       false,
       2,
       "32",
       {dec("40"), dec("30"), dec("35"), dec("33.5")},
       "35",
       "33.5"},
      {"a typed fact stays and the remainder follows it",
       true,
       false,
       2,
       "32",
       {dec("40"), dec("30"), dec("35"), dec("33.5")},
       "36.5",
       "33.5"},
      {"the balance is rounded by the cascade: 30.1449 gives 30.2",
       false,
       true,
       1,
       "0",
       {dec("40.25"), dec("0"), dec("10.1051"), dec("0")},
       "10.1051",
       "30.2"},
      {"a tank used beyond what it held gives a negative remainder to see", true, true, 2, "80",
       usual, "-10", "80"},
  };
  for (const BalanceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const FuelBalance b = balanceFuel(dec(c.norm), c.before, c.factEqNorm, c.fillFact, c.decPl);
    EXPECT_EQ(b.ostout, dec(c.ostout));
    EXPECT_EQ(b.fact, dec(c.fact));
    // The start remainder and the litres filled pass through unchanged in every case.
    EXPECT_EQ(b.ostin, c.before.ostin);
    EXPECT_EQ(b.lit, c.before.lit);
  }
}

struct RideCase {
  const char* what;
  RideNormInput input;
  double norm;
};

TEST(RideNorm, Cases) {
  std::vector<RideCase> cases;
  {
    RideNormInput in;
    in.vehicle = vehicle(20.0);
    in.parts = {part(0, 100), part(100, 200)};
    in.km = 50;
    // Both parts count, 100 km at 20 each, even though the ride is only 50 km, and nothing is
    // added beyond.
    cases.push_back({"a short ride counts the parts of the whole waybill", in, 40.0});
  }
  {
    RideNormInput in;
    in.vehicle = vehicle(12.25, {{kWinter, 0.10}});
    in.trailer = vehicle(5.0, {{kWinter, 0.20}});
    in.parts = {part(0, 100, {kWinter})};
    in.km = 120;
    // 13.475 unrounded + 6 for the trailer, then 20 km beyond: 2.45 + 1.
    cases.push_back({"per 100 km unrounded, with the trailer", in, 13.475 + 6 + 2.45 + 1});
  }
  {
    RideNormInput in;
    in.vehicle = workVehicle();
    in.pump = true;
    in.hours = 1;
    in.minutes = 30;
    // 1 h 30 min is 1.5 h, at 2.2 l/h.
    cases.push_back({"the pump runs for the ride's time in hours", in, 1.5 * 2.2});
  }
  {
    RideNormInput in;
    in.vehicle = workVehicle();
    in.passnum = 2;
    in.waybillWarm = 0.33333;
    in.warmUp = true;
    in.waybillKz = 4;
    in.waybillTnkm = 1000;
    in.motoh = 2;
    in.hours = 3;  // without the pump flag the time brings nothing
    // Passes 2 × 1.5 = 3, warm-up 0.45, lifts 4 × 0.25 = 1, tonne-km 1000 × 1.3 / 100 = 13 and
    // motor hours 2 × 7.77 = 15.54.
    cases.push_back({"the work terms", in, 3 + 0.45 + 1 + 13 + 15.54});
    in.warmUp = false;
    cases.push_back({"warm-up only with its flag", in, 3 + 1 + 13 + 15.54});
  }
  for (const RideCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(rideNorm(c.input), c.norm, 1e-9);
  }
}

// ---------------------------------------------------------------------------------------------
// Reading what the norm needs.

class NormDbTest : public testsupport::FrameworkFixture {
 protected:
  // Car 7 has kind 1 only, and car 8 has kinds 1 and 2. Waybill 1 runs car 7 for 150 km with one
  // 100 km part of both kinds. The commit at the end makes these rows visible to transactions
  // started later.
  void SetUp() override {
    baseNorm(7, "20");
    sql("insert into AVNORMFUEL (CAR, KFN, KF) values (7, 1, 0.1)");
    baseNorm(8, "5");
    sql("insert into AVNORMFUEL (CAR, KFN, KF) values (8, 1, 0.2)");
    sql("insert into AVNORMFUEL (CAR, KFN, KF) values (8, 2, 0.05)");
    sql("insert into AVROADLIST (ROADLIST, CAR, TRAILER, KMIN, KMOUT, KM, OSTIN, LIT, OSTOUT, "
        "FACT, NORM, TNKM) values (1, 7, 0, 1000, 1150, 150, 40, 30, 35, 0, 0, 0)");
    sql("insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (1, 1, 1000, 1100)");
    sql("insert into AVPARTSKF (PART, KFN) values (1, 1)");
    sql("insert into AVPARTSKF (PART, KFN) values (1, 2)");
    base_.tr().commit();
  }

  void baseNorm(int car, const char* sum100) {
    sql(QStringLiteral("insert into AVNORMFUEL (CAR, KFN, SUM100, RES3, TNKM) values (%1, 0, %2, "
                       "1.5, 1.3)")
            .arg(car)
            .arg(QString::fromLatin1(sum100)));
  }

  // Marks the money-like fields as fixed point before load, so the tests can read them as
  // Decimal4.
  void loadWaybill(EditRecord& rec) {
    for (const char* f :
         {"OSTIN", "OSTOUT", "LIT", "NORM", "FACT", "TNKM", "MOTOH", "POMPNUM", "WARM"})
      rec.setFixedPoint(QString::fromLatin1(f));
    db::Query q(base_.db(), &base_.tr());
    q.setSql(QStringLiteral("select * from AVROADLIST where ROADLIST=1"));
    q.open();
    rec.load(q);
  }

  // The litres of the waybill's parts as the database works them out, per 100 km rounded by
  // F_PDEROUND.
  double partsInDatabase(int car, int decPl) {
    // Per part: kilometres × the rounded rate per 100 km / 100. The rate is SUM100 plus SUM100
    // times the sum of the car's KF over the part's kinds, or plus 0 when none match. It is
    // rounded by F_PDEROUND at DECPL places with rounding type 5. CAR and CAR1 are bound to the
    // same car.
    db::Query q(base_.db(), &base_.tr());
    q.setSql(QStringLiteral(
        "select sum((prs.KMOUT-prs.KMIN)*(F_PDEROUND(nf.SUM100+coalesce(nf.SUM100*(select "
        "sum(nrm.KF) from AVPARTSKF pkf left join AVNORMFUEL nrm on nrm.KFN=pkf.KFN and "
        "nrm.CAR=:CAR1 where pkf.PART=prs.PART),0),:DECPL,:TYPRND)/100)) as NRMLIT "
        "from AVROADLIST pl left join AVRLPARTS prs on prs.ROADLIST=pl.ROADLIST "
        "left join AVNORMFUEL nf on nf.CAR=:CAR and nf.KFN=0 where pl.ROADLIST=:RL"));
    q.param(QStringLiteral("CAR")).setInt(car);
    q.param(QStringLiteral("CAR1")).setInt(car);
    q.param(QStringLiteral("DECPL")).setInt(decPl);
    q.param(QStringLiteral("TYPRND")).setInt(5);
    q.param(QStringLiteral("RL")).setInt(1);
    q.open();
    return q.field(0).asDouble();
  }
};

TEST_F(NormDbTest, GathersTheWaybillsInputs) {
  sql("update AVROADLIST set TRAILER=8, PASSNUM=2 where ROADLIST=1");
  // A part with no end kilometre, which gatherNormInput leaves out.
  sql("insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (2, 1, 1100, null)");
  sql("insert into AVDOPNORM (DNORM, CAR, LIT, N) values (1, 7, 6, 'Кран')");
  // This additional norm belongs to the trailer, car 8, so its rate comes back empty.
  sql("insert into AVDOPNORM (DNORM, CAR, LIT, N) values (2, 8, 9, 'Чужая')");
  sql("insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (1, 1, 1, 20)");
  sql("insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (1, 2, 2, 0)");
  EditRecord rec;
  loadWaybill(rec);

  const WaybillNormInput in = gatherNormInput(base_.db(), base_.tr(), rec, 2);
  ASSERT_TRUE(in.vehicle.base.has_value());
  EXPECT_DOUBLE_EQ(in.vehicle.base->sum100, 20.0);
  EXPECT_DOUBLE_EQ(in.vehicle.base->pass, 1.5);
  EXPECT_EQ(in.vehicle.coefficients, (std::map<int, double>{{1, 0.1}}));
  ASSERT_TRUE(in.trailer.has_value());
  EXPECT_EQ(in.trailer->coefficients, (std::map<int, double>{{1, 0.2}, {2, 0.05}}));
  ASSERT_EQ(in.parts.size(), 1u);  // the part without its end is left out
  EXPECT_EQ(in.parts[0].kmin, 1000);
  EXPECT_EQ(in.parts[0].kmout, 1100);
  EXPECT_EQ(in.parts[0].kinds, (std::vector<int>{1, 2}));
  ASSERT_EQ(in.additional.size(), 2u);
  EXPECT_EQ(in.additional[0].litPerHour, std::optional<Decimal4>(dec("6")));
  EXPECT_FALSE(in.additional[1].litPerHour.has_value());  // the trailer's norm is not ours
  EXPECT_EQ(in.header.passnum, std::optional<int>(2));
  EXPECT_FALSE(in.header.pompnum.has_value());
  EXPECT_EQ(in.header.km, 150);
  // Vehicle 22 + 10, trailer 6.25 + 2.5, passes 3, crane 8.
  EXPECT_EQ(waybillNorm(in), dec("51.75"));
}

TEST_F(NormDbTest, PartNormRoundsAsTheDatabaseDoes) {
  const struct {
    const char* sum100;
    const char* kf;
    int decPl;
  } cases[] = {{"12.25", "0.1", 2},    {"20.5", "0.1", 1},   {"20.3", "0.1", 0},
               {"20.3", "0.12345", 6}, {"33.35", "0.15", 2}, {"0.05", "0", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(
        QStringLiteral("%1 * (1 + %2) at %3").arg(c.sum100, c.kf).arg(c.decPl).toStdString());
    // Each case rewrites car 7's rate and coefficient, then re-reads the norms and parts, so each
    // comparison uses only its own values.
    sql(QStringLiteral("update AVNORMFUEL set SUM100=%1 where CAR=7 and KFN=0")
            .arg(QString::fromLatin1(c.sum100)));
    sql(QStringLiteral("update AVNORMFUEL set KF=%1 where CAR=7 and KFN=1")
            .arg(QString::fromLatin1(c.kf)));
    const VehicleNorms v = readVehicleNorms(base_.db(), base_.tr(), 7);
    const std::vector<RoutePart> parts = readRouteParts(base_.db(), base_.tr(), 1);
    // The database sum is a double, converted before comparing with the Decimal4 term.
    EXPECT_EQ(routePartsTerm(v, parts, c.decPl), Decimal4::fromDouble(partsInDatabase(7, c.decPl)));
  }
}

TEST_F(NormDbTest, RecomputesTheEditedWaybill) {
  const struct {
    const char* what;
    bool factEqNorm;
    bool fillFact;
    const char* fact;
    const char* ostout;
  } cases[] = {
      {"fact from the tanks", false, true, "35", "35"},
      {"fact and remainder from the norm", true, true, "32", "38"},
      {"a typed fact stays", false, false, "0", "35"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditRecord rec;
    loadWaybill(rec);
    // Without an edit the record stays in browsing, and recalcNorm then returns false, as the next
    // test shows.
    rec.setValue(QStringLiteral("TRAILER"), 0);  // puts the record into editing
    ASSERT_TRUE(recalcNorm(base_.db(), base_.tr(), rec, c.fillFact, {2, c.factEqNorm}));
    // 32 in every case. Fact and remainder follow the flags: 70 − 35 = 35, norm 32 leaving 38, or
    // the loaded fact 0 kept with the remainder 35.
    EXPECT_EQ(rec.value(QStringLiteral("NORM")).value<Decimal4>(), dec("32"));
    EXPECT_EQ(rec.value(QStringLiteral("FACT")).value<Decimal4>(), dec(c.fact));
    EXPECT_EQ(rec.value(QStringLiteral("OSTOUT")).value<Decimal4>(), dec(c.ostout));
  }
}

TEST_F(NormDbTest, LeavesARecordNotBeingEditedOrWithoutMileage) {
  EditRecord browsing;
  loadWaybill(browsing);
  // The record was never edited, so NORM keeps the loaded 0.
  EXPECT_FALSE(recalcNorm(base_.db(), base_.tr(), browsing, true, {}));
  EXPECT_EQ(browsing.value(QStringLiteral("NORM")).value<Decimal4>(), dec("0"));

  EditRecord noMileage;
  loadWaybill(noMileage);
  noMileage.setValue(QStringLiteral("KM"), QVariant());
  // A NULL mileage makes recalcNorm refuse, and NORM and FACT keep their loaded values.
  EXPECT_FALSE(recalcNorm(base_.db(), base_.tr(), noMileage, true, {}));
  EXPECT_EQ(noMileage.value(QStringLiteral("NORM")).value<Decimal4>(), dec("0"));
  EXPECT_EQ(noMileage.value(QStringLiteral("FACT")).value<Decimal4>(), dec("0"));
}

TEST_F(NormDbTest, SeesTheRoutePartTheEditorHasNotCommittedYet) {
  ASSERT_FALSE(base_.tr().inTransaction());
  // A separate reading transaction set as ctx_.trRead. The inserts below go through trList_, so
  // the new part is only visible inside trList_.
  db::Transaction reading(base_.db());  // the browsing one, blind to uncommitted rows
  ctx_.trRead = &reading;
  EditRecord rec;
  {
    db::Query q(base_.db(), &trList_);
    q.setSql(QStringLiteral("select * from AVROADLIST where ROADLIST=1"));
    q.open();
    for (const char* f : {"OSTIN", "OSTOUT", "LIT", "NORM", "FACT", "TNKM"})
      rec.setFixedPoint(QString::fromLatin1(f));
    rec.load(q);
    q.close();
    // A winter part over the rest of the mileage, written by the editor and not yet committed.
    for (const char* s : {"insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (2, 1, "
                          "1100, 1150)",
                          "insert into AVPARTSKF (PART, KFN) values (2, 1)"}) {
      q.setSql(QString::fromLatin1(s));
      q.exec();
    }
  }
  rec.setValue(QStringLiteral("TRAILER"), 0);
  ASSERT_TRUE(recalcNorm(ctx_, trList_, rec, true));
  // 150 km at 22; without the new part it would be 100 km at 22 and 50 km at 20, 32.
  EXPECT_EQ(rec.value(QStringLiteral("NORM")).value<Decimal4>(), dec("33"));
  // Undoes the inserts. trRead is reset because `reading` is destroyed at the end of the test.
  trList_.rollback();
  ctx_.trRead = nullptr;
}

TEST_F(NormDbTest, RecomputesAStoredWaybillWithoutWritingIt) {
  const struct {
    const char* what;
    bool factEqNorm;
    const char* fact;
    const char* ostout;
  } cases[] = {
      {"fact from the tanks", false, "35", "35"},
      {"fact and remainder from the norm", true, "32", "38"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<StoredNorm> r =
        recomputeStoredWaybill(base_.db(), base_.tr(), 1, {2, c.factEqNorm});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->norm, dec("32"));
    EXPECT_EQ(r->balance.fact, dec(c.fact));
    EXPECT_EQ(r->balance.ostout, dec(c.ostout));
  }
  // The stored NORM is still 0 after both recomputations.
  EXPECT_EQ(scalar("select NORM from AVROADLIST where ROADLIST=1").toDouble(), 0.0);
  // An unknown waybill and a waybill without mileage both yield no result.
  EXPECT_FALSE(recomputeStoredWaybill(base_.db(), base_.tr(), 99, {}).has_value());
  sql("update AVROADLIST set KM=null where ROADLIST=1");
  EXPECT_FALSE(recomputeStoredWaybill(base_.db(), base_.tr(), 1, {}).has_value());
}

TEST_F(NormDbTest, RideNormOverTheWholeWaybillsParts) {
  sql("insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (2, 1, 1100, 1200)");
  // Part 1 has kinds 1 and 2, and the new part 2 (1100 to 1200) has no kind.
  RideNormInput in = gatherRideNormInput(base_.db(), base_.tr(), 1, 7, 8);
  ASSERT_TRUE(in.trailer.has_value());
  ASSERT_EQ(in.parts.size(), 2u);
  in.km = 50;
  // Vehicle 22 + 20, trailer 5 * 1.25 + 5 on the parts; the short ride adds nothing beyond.
  EXPECT_NEAR(rideNorm(in), 22 + 20 + 6.25 + 5, 1e-9);
  in.km = 250;
  // At 250 km, 50 km lie beyond the parts: 10 for the vehicle and 2.5 for the trailer.
  EXPECT_NEAR(rideNorm(in), 22 + 20 + 6.25 + 5 + 10 + 2.5, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// The editor recomputes through the same calculation, with the settings of the run.

class NormInEditorTest : public testsupport::DataModuleFixture {};

TEST_F(NormInEditorTest, LeavingTheOdometerRecomputesNormFactAndRemainder) {
  for (const char* s : {
           "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
           "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
           "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
           "(3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович')",
           "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL, TWO, NORMA) values "
           "(5, 0, 0, 1, 'А123ВС', 1, 0, 25)",
           // The vehicle's norm rows come with it.
           "update AVNORMFUEL set SUM100 = 25 where CAR = 5 and KFN = 0",
           "update or insert into AVNORMFUEL (CAR, KFN, KF) values (5, 1, 0.1) matching (CAR, "
           "KFN)",
           "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, "
           "ACCDATE, HIN, MINUTIN, KMIN, KMOUT, KM, OSTIN, LIT, OSTOUT, FACT, NORM, TNKM) values "
           "(1, '7', 5, 3, 1, '01.12.2026', '01.12.2026', '01.12.2026', 8, 0, 900, 1000, 100, "
           "40, 30, 35, 35, 25, 0)",
           "insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (1, 1, 900, 950)",
           "insert into AVPARTSKF (PART, KFN) values (1, 1)",
       })
    run(QString::fromUtf8(s));
  // The working date is the waybill's date. Places and FactEqNorm are set before registration and
  // before the editor is built.
  bsp_.WorkDate = QDate(2026, 12, 1);
  bsp_.DecPl = 2;
  bsp_.FactEqNorm = true;
  registerWaybills();

  TfmEdApl ed(dm_.context());
  ed.setOwnerList(true);
  TEdRefParams params = TfmLsApl::describe();
  params.Rights = rights::kAll;
  testsupport::whileShown(
      ed, [&] { return ed.Execute(params, 1); },
      [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
        EditRecord& rec = ed.controller().record();
        auto* kmout = static_cast<QLineEdit*>(ed.control(QStringLiteral("KMOUT")));
        kmout->setFocus();
        kmout->selectAll();
        // Typing a KMOUT of 1100 over a KMIN of 900 makes the mileage 200.
        QTest::keyClicks(kmout, "1100");
        // Leaving KMOUT triggers the recomputation. The assertion below confirms that the focus
        // really moved.
        ed.control(QStringLiteral("OSTIN"))->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), ed.control(QStringLiteral("OSTIN")));
        EXPECT_EQ(rec.value(QStringLiteral("KM")).toInt(), 200);
        // 50 km at 27.50 and 150 km at 25.
        EXPECT_EQ(rec.value(QStringLiteral("NORM")).value<Decimal4>(), dec("51.25"));
        // With FactEqNorm the fact equals the norm, 51.25 (50 km at 27.50 = 13.75 plus 150 km at
        // 25 = 37.5). The remainder is 40 + 30 − 51.25 = 18.75.
        EXPECT_EQ(rec.value(QStringLiteral("FACT")).value<Decimal4>(), dec("51.25"));
        EXPECT_EQ(rec.value(QStringLiteral("OSTOUT")).value<Decimal4>(), dec("18.75"));
        testsupport::closeEditor(&ed);
      });
}

}  // namespace

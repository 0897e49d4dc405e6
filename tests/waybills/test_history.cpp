#include "app/bsp.h"
#include "app/constants.h"
#include "platform/query.h"
#include "refs/demodata.h"
#include "support/testdatabase.h"
#include "waybills/checks/chainchecks.h"
#include "waybills/fuel/normdata.h"
#include "waybills/history/history.h"
#include "waybills/history/historychecks.h"
#include "waybills/parts/objectlines.h"
#include "waybills/recalc/recalc.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// The demo year: the months of history the demo command makes, up to its last day.
constexpr int kDemoMonths = 12;

// The demo pool with a month of history around the end of a winter: March in the season,
// April out of it.
class HistoryTest : public ::testing::Test {
 protected:
  static history::Settings settings() {
    history::Settings s;
    s.decPl = 2;
    s.winter = {QDate(2026, 11, 1), QDate(2027, 3, 31)};  // the season of another year
    return s;
  }
  // The demo pool (poolSize 0) or a pool of that many vehicles, from the middle of March on.
  static history::Summary fill(testsupport::TestDatabase& base, quint32 seed, int poolSize = 0,
                               int months = 1) {
    fillDemoData(base.db(), base.tr(), poolSize);
    base.tr().commit();
    history::Options o;
    o.from = QDate(2026, 3, 16);
    o.to = o.from.addMonths(months).addDays(-1);
    o.seed = seed;
    return history::generate(base.db(), settings(), o);
  }
  // Every waybill in the order of the chains, one line each.
  static QStringList rows(testsupport::TestDatabase& base) {
    db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
    db::Query q(base.db(), &tr);
    q.setSql(QStringLiteral(
        "select CAR, DATEIN, HIN, MINUTIN, DATEOUT, HOUT, MOUT, KMIN, KMOUT, OSTIN, LIT, OSTOUT, "
        "FACT, NORM, TNKM, MOTOH, KZ, TRAILER, DRIVER, SNUMBER from AVROADLIST where ROADLIST > 0 "
        "order by CAR, "
        "DATEIN, HIN, MINUTIN, ROADLIST"));
    QStringList out;
    for (q.open(); !q.eof(); q.next()) {
      QStringList f;
      for (int i = 0; i < q.fieldCount(); ++i) f << q.field(i).asString();
      out << f.join(QLatin1Char('|'));
    }
    return out;
  }
  // The chain of each vehicle, the norm and the lines of every waybill, as the rules make them.
  // The number of waybills checked.
  static int expectConsistent(testsupport::TestDatabase& base, const history::Summary& summary) {
    db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);

    // The chain of each vehicle: the odometer and the fuel go on from one waybill to the next,
    // no tank goes below empty or above its capacity.
    db::Query q(base.db(), &tr);
    q.setSql(QStringLiteral(
        "select r.ROADLIST, r.CAR, r.KMIN, r.KMOUT, r.KM, r.OSTIN, r.LIT, r.OSTOUT, r.FACT, "
        "r.DATEIN, c.TANK from AVROADLIST r join AVCAR c on c.CAR = r.CAR where r.ROADLIST > 0 "
        "order by r.CAR, r.DATEIN, r.HIN, r.MINUTIN, r.ROADLIST"));
    int car = 0;
    int kmout = 0;
    Decimal4 ostout;
    int checked = 0;
    std::vector<int> keys;
    for (q.open(); !q.eof(); q.next()) {
      const int roadlist = static_cast<int>(q.field(0).asInt());
      keys.push_back(roadlist);
      SCOPED_TRACE(roadlist);
      const Decimal4 ostin = q.field(5).asDecimal();
      const Decimal4 lit = q.field(6).asDecimal();
      const Decimal4 end = q.field(7).asDecimal();
      const Decimal4 fact = q.field(8).asDecimal();
      if (q.field(1).asInt() == car) {
        EXPECT_EQ(q.field(2).asInt(), kmout);
        EXPECT_EQ(ostin, ostout);
      }
      car = static_cast<int>(q.field(1).asInt());
      EXPECT_EQ(q.field(4).asInt(), q.field(3).asInt() - q.field(2).asInt());
      EXPECT_EQ(ostin + lit - fact, end);
      EXPECT_GE(end, Decimal4());
      EXPECT_LE(ostin + lit, Decimal4::fromInt(q.field(10).asInt()));
      kmout = static_cast<int>(q.field(3).asInt());
      ostout = end;
      ++checked;
    }
    q.close();
    EXPECT_EQ(checked, summary.waybills);

    // The norm stored is the norm the calculation gives for the waybill as stored, and the
    // balance leaves it as it is.
    for (const int roadlist : keys) {
      const std::optional<norm::StoredNorm> n =
          norm::recomputeStoredWaybill(base.db(), tr, roadlist, {2, false});
      if (!n) {
        ADD_FAILURE() << "no norm for " << roadlist;
        continue;
      }
      q.setSql(QStringLiteral("select NORM, FACT, OSTOUT from AVROADLIST where ROADLIST = :RL"));
      q.param(QStringLiteral("RL")).setInt(roadlist);
      q.open();
      EXPECT_EQ(n->norm, q.field(0).asDecimal()) << roadlist;
      EXPECT_EQ(n->balance.fact, q.field(1).asDecimal()) << roadlist;
      q.close();
    }

    // The lines of the waybill's fuel hold what its header holds, and every start line carries
    // what it was carried as.
    q.setSql(QStringLiteral(
        "select count(*) from AVROADLIST r where r.ROADLIST > 0 and ("
        "r.OSTIN <> (select coalesce(sum(g.LIT), 0) from AVGSM g where g.ROADLIST = r.ROADLIST and "
        "g.FUEL = r.FUEL and g.TYP = 0) or "
        "r.LIT <> (select coalesce(sum(g.LIT), 0) from AVGSM g where g.ROADLIST = r.ROADLIST and "
        "g.FUEL = r.FUEL and g.TYP = 1) or "
        "r.OSTOUT <> (select coalesce(sum(g.LIT), 0) from AVGSM g where g.ROADLIST = r.ROADLIST "
        "and g.FUEL = r.FUEL and g.TYP = 2) or "
        "r.FACT <> (select coalesce(sum(g.LIT), 0) from AVGSM g where g.ROADLIST = r.ROADLIST and "
        "g.FUEL = r.FUEL and g.TYP = 3))"));
    q.open();
    EXPECT_EQ(q.field(0).asInt(), 0);
    q.close();
    q.setSql(QStringLiteral("select count(*) from AVGSM where TYP = 0 and NORMLIT <> LIT"));
    q.open();
    EXPECT_EQ(q.field(0).asInt(), 0);
    q.close();

    return checked;
  }
};

TEST_F(HistoryTest, ChainsCarryOdometerAndFuelAndEveryFigureFollowsTheRules) {
  testsupport::TestDatabase base;
  const history::Summary summary = fill(base, 7);
  EXPECT_GT(summary.vehicles, 30);
  EXPECT_GT(summary.waybills, summary.vehicles * 15);
  const int checked = expectConsistent(base, summary);
  db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
  db::Query q(base.db(), &tr);
  // A route part with the winter kind on every waybill of the season that ran, none after it.
  q.setSql(QStringLiteral(
      "select count(distinct p.ROADLIST) from AVRLPARTS p join AVPARTSKF k on k.PART = p.PART "
      "join AVKFNORMS n on n.KFN = k.KFN and n.ZIMN = 1 join AVROADLIST r on r.ROADLIST = "
      "p.ROADLIST where r.KM > 0 and p.KMIN = r.KMIN and p.KMOUT = r.KMOUT"));
  q.open();
  const int winterParts = static_cast<int>(q.field(0).asInt());
  q.close();
  q.setSql(QStringLiteral(
      "select count(*) from AVROADLIST where ROADLIST > 0 and DATEIN <= '31.03.2026' and KM > 0"));
  q.open();
  EXPECT_EQ(winterParts, q.field(0).asInt());
  EXPECT_GT(winterParts, 0);
  EXPECT_LT(winterParts, checked);
  q.close();

  // A truck's rides cover its run and its loads give the waybill's tonne-km, one tonne-km line
  // for each loaded ride.
  q.setSql(QStringLiteral(
      "select count(*), sum(case when r.KM = (select sum(d.KM) from AVRIDES d where d.ROADLIST = "
      "r.ROADLIST) and abs(r.TNKM - (select sum(d.TONN * d.KMCARGO) from AVRIDES d where "
      "d.ROADLIST = r.ROADLIST)) < 0.00005 and (select count(*) from AVTONNOKM t where t.ROADLIST "
      "= r.ROADLIST) = (select "
      "count(*) from AVRIDES d where d.ROADLIST = r.ROADLIST and d.KMCARGO > 0) then 1 else 0 end) "
      "from AVROADLIST r where exists (select 1 from AVRIDES d where d.ROADLIST = r.ROADLIST)"));
  q.open();
  EXPECT_GT(q.field(0).asInt(), 0);
  EXPECT_EQ(q.field(1).asInt(), q.field(0).asInt());
  q.close();

  // The objects carry their share of the waybill's norm by their kilometres, and some waybills
  // serve a client.
  q.setSql(QStringLiteral(
      "select o.KM, r.KM, r.NORM, o.NORM from AVOBJPL o join AVROADLIST r on r.ROADLIST = "
      "o.ROADLIST"));
  int objectLines = 0;
  for (q.open(); !q.eof(); q.next(), ++objectLines) {
    objects::Waybill w;
    w.km = static_cast<int>(q.field(1).asInt());
    w.norm = q.field(2).asDecimal();
    EXPECT_EQ(objects::objectNorm(objects::rateOf(w), q.field(0).asDecimal()).value_or(Decimal4()),
              q.field(3).asDecimal());
  }
  q.close();
  EXPECT_GT(objectLines, 0);
  q.setSql(QStringLiteral(
      "select count(*) from AVRIDESCLI c join AVROADLIST r on r.ROADLIST = c.ROADLIST where "
      "c.CLIENT = r.CLIENT and c.KM = r.KM"));
  q.open();
  EXPECT_GT(q.field(0).asInt(), 0);
  q.close();

  // Every kind of work is there: loads, lifts, motor hours, trailers.
  q.setSql(QStringLiteral(
      "select sum(case when TNKM > 0 then 1 else 0 end), sum(case when KZ > 0 then 1 else 0 "
      "end), sum(case when MOTOH > 0 then 1 else 0 end), sum(case when TRAILER > 0 then 1 else "
      "0 end), sum(case when LIT > 0 then 1 else 0 end), (select count(*) from AVRLDOPNORM) "
      "from AVROADLIST where ROADLIST > 0"));
  q.open();
  for (int i = 0; i < 6; ++i) EXPECT_GT(q.field(i).asInt(), 0) << i;
}

TEST_F(HistoryTest, ASmallPoolIsTheSameForTheSameSeedAndFollowsTheRules) {
  testsupport::TestDatabase first;
  testsupport::TestDatabase second;
  testsupport::TestDatabase other;
  const history::Summary summary = fill(first, 11, 5, 2);
  EXPECT_EQ(summary.vehicles, 5);
  EXPECT_GT(expectConsistent(first, summary), 5 * 30);
  fill(second, 11, 5, 2);
  fill(other, 12, 5, 2);
  const QStringList a = rows(first);
  EXPECT_EQ(a, rows(second));
  EXPECT_NE(a, rows(other));
}

// Every waybill carries what today's rules ask: the medic's and the mechanic's checks before
// departure (the medic first), with passengers aboard the medic again after the return, the
// first driver's licence and the vehicle's kinds as the cards give them, and with two drivers
// the odometer where the second takes over.
TEST_F(HistoryTest, EveryWaybillCarriesTheChecksTheLicenceAndTheKinds) {
  testsupport::TestDatabase base;
  fill(base, 5);
  QStringList medics;
  for (const QString& name : history::medics()) medics << "'" + name + "'";
  QStringList mechanics;
  for (const QString& name : history::mechanics()) mechanics << "'" + name + "'";
  const QString departure = "dateadd(r.HIN * 60 + r.MINUTIN minute to cast(r.DATEIN as timestamp))";
  const QString arrival = "dateadd(r.HOUT * 60 + r.MOUT minute to cast(r.DATEOUT as timestamp))";
  const QString from =
      " from AVROADLIST r join AVCAR c on c.CAR = r.CAR join AVDRIVER d on d.DRIVER = r.DRIVER "
      "where r.ROADLIST > 0 and ";
  const std::pair<QString, const char*> none[] = {
      {"r.MEDPRE is null or r.TECHCHECK is null or not (r.MEDPRE < r.TECHCHECK and r.TECHCHECK < " +
           departure + " and r.MEDPRE >= dateadd(" + "-1 hour to " + departure + "))",
       "the checks before departure, the medic first"},
      {"coalesce(r.MEDPRERES, '') <> 'допущен' or coalesce(r.MEDPRENAME, '') not in (" +
           medics.join(',') + ") or coalesce(r.TECHNAME, '') not in (" + mechanics.join(',') + ")",
       "results and names"},
      {"c.CARRKIND in (1, 2, 3) and (r.MEDPOST is null or r.MEDPOSTNAME is null or "
       "r.MEDPOSTRES is null or not (r.MEDPOST > " +
           arrival + " and r.MEDPOST < dateadd(1 " + "hour to " + arrival +
           ") and r.MEDPOSTRES = 'допущен' and r.MEDPOSTNAME in (" + medics.join(',') + ")))",
       "the check after a trip with passengers"},
      {"coalesce(c.CARRKIND, 0) not in (1, 2, 3) and (r.MEDPOST is not null or r.MEDPOSTNAME is "
       "not null or r.MEDPOSTRES is not null)",
       "no check after a trip without passengers"},
      {"(r.LICSERIES is distinct from d.LICSERIES or r.LICNUMBER is distinct from d.LICNUMBER "
       "or r.LICDATE is distinct from d.LICDATE or r.LICNUMBER is null)",
       "the first driver's licence"},
      {"(r.COMMKIND is distinct from c.COMMKIND or r.CARRKIND is distinct from c.CARRKIND or "
       "r.COMMKIND is null)",
       "the vehicle's kinds"},
      {"(coalesce(r.DRIVER2, 0) > 0 and r.KM > 0 and coalesce(r.KMCHANGE, -1) not between r.KMIN "
       "and r.KMOUT) "
       "or (coalesce(r.DRIVER2, 0) = 0 and r.KMCHANGE is not null)",
       "the odometer at the change of drivers"},
  };
  db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
  db::Query q(base.db(), &tr);
  for (const auto& [where, what] : none) {
    q.setSql("select count(*)" + from + "(" + where + ")");
    q.open();
    EXPECT_EQ(q.field(0).asInt(), 0) << what;
    q.close();
  }
  // And there are both kinds of trip, and crews of two.
  q.setSql(
      "select sum(iif(r.MEDPOST is not null, 1, 0)), sum(iif(r.MEDPOST is null, 1, 0)), "
      "sum(iif(r.KMCHANGE > 0, 1, 0))" +
      from + "1 = 1");
  q.open();
  for (int i = 0; i < 3; ++i) EXPECT_GT(q.field(i).asInt(), 0) << i;
}

TEST(HistorySeason, TheWinterOfTheConstantsComesBackEveryYear) {
  const headerrules::WinterPeriod winter{QDate(2026, 11, 1), QDate(2027, 3, 31)};
  const struct {
    QDate date;
    bool winter;
  } cases[] = {{QDate(2025, 12, 15), true}, {QDate(2026, 3, 31), true},
               {QDate(2026, 4, 1), false},  {QDate(2026, 10, 31), false},
               {QDate(2028, 1, 5), true},   {QDate(2026, 11, 1), true}};
  for (const auto& c : cases)
    EXPECT_EQ(history::inWinterSeason(c.date, winter), c.winter) << c.date.toString().toStdString();
}

// The demo pool as the demo command makes it, with the settings of its own constants: every
// waybill's time is what the editor computes from its times, its rides share that time, the
// three checks of the chain find nothing, and threading the fuel chain anew changes nothing.
TEST(DemoHistory, FollowsTheEditorsRulesPassesTheChecksAndTheThreading) {
  testsupport::TestDatabase base;
  fillDemoData(base.db(), base.tr(), 0);
  base.tr().commit();
  TBsp bsp;
  {
    db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
    loadConstants(readConstantRows(base.db(), tr), bsp);
  }
  const history::Settings settings = history::Settings::fromBsp(bsp);
  history::Options o;
  o.to = QDate(2026, 12, 13);
  o.from = o.to.addMonths(-kDemoMonths).addDays(1);
  o.seed = 20261213u;
  const history::Summary summary = history::generate(base.db(), settings, o);
  ASSERT_GT(summary.waybills, summary.vehicles * 15 * kDemoMonths);

  db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
  db::Query q(base.db(), &tr);
  q.setSql(QStringLiteral(
      "select r.ROADLIST, r.DATEIN, r.DATEOUT, r.HIN, r.MINUTIN, r.HOUT, r.MOUT, "
      "r.HOURS*60+r.MINUTES, r.NHOURS*60+r.NMIN, c.CAR, c.HIN, c.MINUTIN, c.HOUT, c.MOUT, "
      "c.HBREAK, c.MBREAK, (select sum(d.HOURS*60+d.MINUTES) from AVRIDES d where d.ROADLIST = "
      "r.ROADLIST), (select sum(d.NHOURS*60+d.NMIN) from AVRIDES d where d.ROADLIST = r.ROADLIST) "
      "from AVROADLIST r join AVCAR c on c.CAR = r.CAR where r.ROADLIST > 0"));
  int waybills = 0;
  int wrongTime = 0;
  int wrongRides = 0;
  int longWithRides = 0;
  for (q.open(); !q.eof(); q.next()) {
    ++waybills;
    const auto i = [&](int f) { return static_cast<int>(q.field(f).asInt()); };
    headerrules::VehicleCard card;
    card.car = i(9);
    card.hin = i(10);
    card.minutin = i(11);
    card.hout = i(12);
    card.mout = i(13);
    card.hbreak = i(14);
    card.mbreak = i(15);
    const int days = headerrules::daysCovered(q.field(1).asDate(), q.field(2).asDate());
    const headerrules::WorkTime editor =
        headerrules::workTime({i(3), i(4), i(5), i(6)}, days, card, settings.night);
    if (editor != headerrules::WorkTime{i(7), i(8)} && ++wrongTime <= 3)
      ADD_FAILURE() << "waybill " << i(0) << ": stored " << i(7) << "/" << i(8)
                    << " min, the editor " << editor.work << "/" << editor.night;
    if (q.field(16).isNull()) continue;
    if ((i(16) != i(7) || i(17) != i(8)) && ++wrongRides <= 3)
      ADD_FAILURE() << "waybill " << i(0) << ": rides " << i(16) << "/" << i(17)
                    << " min, the header " << i(7) << "/" << i(8);
    const headerrules::Schedule schedule = headerrules::scheduleOf(card);
    if (days == 1 && schedule.pause > 0 && editor.work + schedule.pause >= schedule.length)
      ++longWithRides;
  }
  q.close();
  EXPECT_EQ(waybills, summary.waybills);
  EXPECT_EQ(wrongTime, 0);
  EXPECT_EQ(wrongRides, 0);
  EXPECT_GT(longWithRides, 0) << "long days with rides, whose break the rides leave out";

  chainchecks::Period period;
  period.from = o.from;
  period.to = o.to;
  const chainchecks::Data data = chainchecks::read(base.db(), tr, period);
  EXPECT_EQ(data.waybills.size(), summary.waybills);
  EXPECT_EQ(chainchecks::headerAgainstLines(data.waybills, data.sums).size(), 0);
  EXPECT_EQ(chainchecks::headerChain(data.waybills, data.previousOfFirst).size(), 0);
  EXPECT_EQ(chainchecks::linesChain(data.waybills, data.sums, data.previousOfFirst).size(), 0);

  recalc::Options options;
  options.from = o.from;
  options.to = o.to;
  options.fuelChain = true;
  const recalc::Result r = recalc::compute(base.db(), tr, options, recalc::Settings::fromBsp(bsp));
  EXPECT_EQ(r.waybills, summary.waybills);
  QStringList listed;
  for (const recalc::Change& c : r.changes)
    if (listed.size() < 5) listed << recalc::changeLine(c);
  for (const recalc::Note& n : r.notes)
    if (listed.size() < 10) listed << recalc::noteLine(n);
  EXPECT_EQ(listed.join(QLatin1Char('\n')).toStdString(), "");
}

}  // namespace

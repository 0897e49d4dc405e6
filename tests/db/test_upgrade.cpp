// The upgrade of a database as delivered (version 0) makes exactly the database the script of
// the current version makes, whether it runs in one go, step by step with each step run twice,
// or resumes from a version where an earlier run stopped; and it leaves alone what it must not
// touch.
#include "db/upgrade/context.h"
#include "db/upgrade/upgrade.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "support/schemadump.h"
#include "support/testdatabase.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::TestDatabase;
using upgrade::Outcome;
using upgrade::Version;

// Every step and sub-step in the order the runner must take them.
const QStringList kAllSteps = {
    "1",  "2",    "3",    "4",    "5",    "6",  "7",  "8",  "9",  "10",   "11", "12", "13",   "14",
    "15", "16",   "17",   "18",   "19",   "20", "21", "22", "23", "23.1", "24", "25", "25.1", "26",
    "27", "27.1", "27.2", "27.3", "27.4", "28", "29", "30", "31", "32",   "33", "34"};

std::string text(const QString& s) {
  return s.toStdString();
}

// Equal dumps, or a failure that lists the lines by which they differ.
::testing::AssertionResult sameDump(const QString& expected, const QString& actual) {
  const QString d = testsupport::dumpDifference(expected, actual);
  if (d.isEmpty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the databases differ (- expected, + actual):\n"
                                       << text(d);
}

QString constant(TestDatabase& base, const QString& id) {
  db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
  db::Query q(base.db(), &tr);
  q.setSql(QStringLiteral("select CNST from SPCONST where IDCONST = '%1'").arg(id));
  q.open();
  return q.eof()               ? QStringLiteral("<no row>")
         : q.field(0).isNull() ? QStringLiteral("<null>")
                               : q.field(0).asString();
}

// The structure and the rows that must match, as one text.
QString everything(TestDatabase& base) {
  return testsupport::schemaDump(base.db()) + QStringLiteral("---- rows\n") +
         testsupport::dataDump(base.db());
}

// The versions of the steps a run announced ("Шаг 23.1: ...").
struct StepLog {
  QStringList versions;
  upgrade::Progress progress() {
    upgrade::Progress p;
    p.message = [this](const QString& message) {
      static const QRegularExpression step(QStringLiteral("^Шаг (\\S+):"));
      const auto m = step.match(message);
      if (m.hasMatch()) versions << m.captured(1);
    };
    return p;
  }
};

// Runs the upgrade and turns a failure into a test failure that names the step.
bool runTo(TestDatabase& base, const QString& reportFolder, Version stopAt = upgrade::current(),
           const upgrade::Progress& progress = {}) {
  try {
    const upgrade::Result r = upgrade::run(base.db(), progress, reportFolder, stopAt);
    EXPECT_EQ(r.to, stopAt) << text(stopAt.text());
    return r.to == stopAt;
  } catch (const db::DbError& e) {
    ADD_FAILURE() << text(e.message());
    return false;
  }
}

TEST(Upgrade, Version0BecomesANewDatabase) {
  QTemporaryDir reports;
  TestDatabase fresh(TestDatabase::WithSchema);
  TestDatabase old(TestDatabase::Version0);
  EXPECT_EQ(upgrade::readVersion(old.db()), (Version{0, 0}));

  StepLog log;
  const upgrade::Result r = upgrade::run(old.db(), log.progress(), reports.path());
  EXPECT_EQ(r.outcome, Outcome::Upgraded);
  EXPECT_EQ(r.from, (Version{0, 0}));
  EXPECT_EQ(r.to, upgrade::current());
  EXPECT_EQ(log.versions, kAllSteps);
  EXPECT_EQ(constant(old, "BASEVER"), "34");
  EXPECT_EQ(constant(old, "BASESUBVER"), "0");
  EXPECT_TRUE(sameDump(testsupport::schemaDump(fresh.db()), testsupport::schemaDump(old.db())));
  EXPECT_TRUE(sameDump(testsupport::dataDump(fresh.db()), testsupport::dataDump(old.db())));
}

// The rows of the first text column of a query, joined by "; ".
QString values(TestDatabase& base, const QString& sql) {
  db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
  db::Query q(base.db(), &tr);
  q.setSql(sql);
  QStringList out;
  for (q.open(); !q.eof(); q.next()) out << q.field(0).asString();
  return out.join(QStringLiteral("; "));
}

// A delivered database with a little of everything the steps convert: a vehicle with its norms,
// a waybill of 2009 with client and tonne-kilometre lines and a remainder it never returned, and
// one of 2011 out of town with a ride, a fill and its fuel used up.
void fillVersion0(TestDatabase& base) {
  for (const char* sql : {
           "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
           "insert into AVKIND (KIND, NAME) values (1, 'Грузовые')",
           "insert into AVFUEL (FUEL, TYP, NAME) values (1, 3, 'Дизтопливо')",
           "insert into AVROUTE (ROUTE, NAME, KM) values (1, '  Карьер - склад', 12)",
           "insert into AVDEF (DEF, NAME) values (1, 'Порез боковины')",
           "insert into AVOBJ (AVOBJ, CODE1, CODE5, CODE6, NAME) values (1, 1, 5, 6, 'Мост')",
           "insert into AVCAR (CAR, DISMISS, KIND, MARK, FUEL, STNUMBER) values (1, 0, 1, 1, 1, "
           "'А123ВС')",
           "update AVNORMFUEL set SUM100 = 30, CSUM100 = 20 where CAR = 1",
           "insert into AVROADLIST (ROADLIST, CAR, DRIVER, FUEL, DATEIN, DATEOUT, ACCDATE, WARM, "
           "KMIN, KMOUT) values (1, 1, 0, 1, '2009-05-10', '2009-05-10', '2009-05-10', 2, 100, "
           "150)",
           "insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT) values (1, 1, 0)",
           "insert into AVTONNOKM (TONNOKM, ROADLIST, TONN, KM, NRIDES) values (1, 1, 5, 20, 3)",
           "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, VDATE, LIT, "
           "TYP, TYPG) values (1, 1, 0, '2009-05-10', 1, 0, 1, '2009-05-10', 10, 0, 1)",
           "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, VDATE, LIT, "
           "TYP, TYPG) values (2, 1, 0, '2009-05-10', 1, 0, 1, '2009-05-10', 4, 3, 1)",
           "insert into AVROADLIST (ROADLIST, CAR, DRIVER, FUEL, DATEIN, DATEOUT, ACCDATE, WARM, "
           "KMIN, KMOUT, NORM, COUNTRY, WINTER, STOP, PRWINTER, PASSNUM, POMPNUM, KZ, TNKM, "
           "MOTOH) values (2, 1, 0, 1, '2011-01-10', '2011-01-10', '2011-01-10', 0, 150, 250, 22, "
           "1, 0, 0, 0, 0, 0, 0, 0, 0)",
           "insert into AVRIDES (RIDES, ROADLIST, TONN, KMCARGO) values (1, 2, 5, 40)",
           "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, VDATE, LIT, "
           "TYP, TYPG) values (3, 2, 0, '2011-01-10', 1, 0, 1, '2011-01-10', 30, 0, 1)",
           "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, VDATE, LIT, "
           "TYP, TYPG) values (4, 2, 0, '2011-01-10', 1, 0, 1, '2011-01-10', 20, 1, 1)",
           "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, VDATE, LIT, "
           "TYP, TYPG) values (5, 2, 0, '2011-01-10', 1, 0, 1, '2011-01-10', 50, 3, 1)",
           "set generator GEN_AVGSM to 5",
       })
    base.exec(sql);
}

// What a delivered database held comes through the steps that retype, widen, re-key and drop
// around it, and the upgraded database works as a new one does.
TEST(Upgrade, KeepsTheRowsOfAVersion0Database) {
  QTemporaryDir reports;
  TestDatabase base(TestDatabase::Version0);
  fillVersion0(base);
  // The book value and depreciation rate exist from version 4 on, as FLOAT until version 9.
  ASSERT_TRUE(runTo(base, reports.path(), {4, 0}));
  base.exec("update AVCAR set BALANS = 1234.5, NORMA = 12.5 where CAR = 1");
  ASSERT_TRUE(runTo(base, reports.path()));

  const struct {
    const char* sql;
    const char* expected;
  } checks[] = {
      {"select NAME from AVMARK", "КамАЗ-5511"},
      {"select '[' || NAME || ']' from AVROUTE", "[Карьер - склад]"},
      {"select NAME from AVDEF", "Порез боковины"},
      {"select CODE1 from AVOBJ", "1"},
      {"select CODE5 from AVOBJ", "5"},
      {"select NAME from AVOBJ", "Мост"},
      {"select BALANS from AVCAR", "1234,5"},
      {"select NORMA from AVCAR", "12,5"},
      {"select WARM from AVROADLIST where ROADLIST = 1", "2"},
      {"select TONN || ' t, ' || KMCARGO || ' km' from AVROADLIST where ROADLIST = 2",
       "5.000000000000000 t, 40 km"},
      {"select count(*) from AVRLPARTS where ROADLIST = 2", "1"},
      {"select k.N || ' ' || n.KF from AVNORMFUEL n join AVKFNORMS k on k.KFN = n.KFN where "
       "n.CAR = 1 and k.ZIMN = 0",
       "За городом, Лето 0.1000000000000000"},
      {"select LIT from AVGSM where ROADLIST = 1 and TYP = 2", "6"},
      {"select LIT from AVGSM where ROADLIST = 2 and TYP = 2", "0"},
      {"select KF from AVNORMFUEL where CAR = 1 and KFN = 0", "1"},
      {"select NORMA from AVNORMFUEL where CAR = 1 and KFN = 0", "30"},
      {"select count(*) from AVTONNOKM where NRIDES is null", "1"},
  };
  for (const auto& c : checks) EXPECT_EQ(text(values(base, c.sql)), c.expected) << c.sql;

  // A waybill with client lines is deleted with its lines; a new vehicle gets its norm rows,
  // one per coefficient, and its rate row.
  base.exec("delete from AVROADLIST where ROADLIST = 1");
  EXPECT_EQ(text(values(base, "select count(*) from AVRIDESCLI")), "0");
  EXPECT_EQ(text(values(base, "select count(*) from AVTONNOKM")), "0");
  base.exec("insert into AVCAR (CAR) values (2)");
  EXPECT_EQ(text(values(base, "select KFN from AVNORMFUEL where CAR = 2 order by KFN")),
            text(values(base,
                        "select 0 from RDB$DATABASE union all select KFN from AVKFNORMS "
                        "where KFN <> 0 order by 1")));
  EXPECT_EQ(text(values(base, "select count(*) from AVPRICE where CAR = 2")), "1");
}

// A step interrupted half-way is run again from its start: each step run a second time over
// its own completed work gives what the first run gave.
class UpgradeStepTwice : public ::testing::TestWithParam<bool> {};

TEST_P(UpgradeStepTwice, GivesTheSameDatabase) {
  const bool withRows = GetParam();
  std::vector<upgrade::Step> steps;
  upgrade::addSteps1To17(steps);
  upgrade::addSteps18To33(steps);
  upgrade::addStep34(steps);
  QStringList versions;
  for (const upgrade::Step& s : steps) versions << s.version.text();
  ASSERT_EQ(versions, kAllSteps);

  QTemporaryDir reports;
  TestDatabase base(TestDatabase::Version0);
  if (withRows) fillVersion0(base);
  const auto all = [&] {
    return everything(base) + QStringLiteral("---- tables\n") + testsupport::tablesDump(base.db());
  };
  Version before{0, 0};
  for (const upgrade::Step& step : steps) {
    SCOPED_TRACE("step " + text(step.version.text()));
    ASSERT_TRUE(runTo(base, reports.path(), step.version));
    const QString once = all();

    // Back to the version before the step, as if it had not recorded its own.
    if (before.main == 0)
      base.exec("delete from SPCONST where IDCONST = 'BASEVER'");
    else
      base.exec(QStringLiteral("update SPCONST set CNST = '%1' where IDCONST = 'BASEVER'")
                    .arg(before.main));
    base.exec(QStringLiteral("update SPCONST set CNST = '%1' where IDCONST = 'BASESUBVER'")
                  .arg(before.sub));
    ASSERT_EQ(upgrade::readVersion(base.db()), before);

    StepLog log;
    ASSERT_TRUE(runTo(base, reports.path(), step.version, log.progress()));
    EXPECT_EQ(log.versions, QStringList{step.version.text()});
    ASSERT_TRUE(sameDump(once, all()));
    before = step.version;
  }
}

INSTANTIATE_TEST_SUITE_P(Upgrade, UpgradeStepTwice, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "WithRows" : "Empty");
                         });

// A database where an earlier run stopped goes on with the first step it lacks.
struct Resume {
  Version stoppedAt;
  QString firstStep;
};

void PrintTo(const Resume& c, std::ostream* os) {
  *os << "stopped at " << text(c.stoppedAt.text());
}

class UpgradeResumes : public ::testing::TestWithParam<Resume> {};

TEST_P(UpgradeResumes, WithTheStepsItsVersionLacks) {
  const Resume c = GetParam();
  QTemporaryDir reports;
  TestDatabase fresh(TestDatabase::WithSchema);
  TestDatabase base(TestDatabase::Version0);
  ASSERT_TRUE(runTo(base, reports.path(), c.stoppedAt));
  EXPECT_EQ(upgrade::readVersion(base.db()), c.stoppedAt);

  StepLog log;
  ASSERT_TRUE(runTo(base, reports.path(), upgrade::current(), log.progress()));
  EXPECT_EQ(log.versions, kAllSteps.mid(kAllSteps.indexOf(c.firstStep)));
  EXPECT_EQ(constant(base, "BASEVER"), "34");
  EXPECT_EQ(constant(base, "BASESUBVER"), "0");
  EXPECT_TRUE(sameDump(everything(fresh), everything(base)));
}

INSTANTIATE_TEST_SUITE_P(Upgrade, UpgradeResumes,
                         ::testing::Values(Resume{{23, 0}, "23.1"}, Resume{{25, 0}, "25.1"},
                                           Resume{{27, 2}, "27.3"}));

TEST(Upgrade, LeavesANewerAndACurrentDatabaseUntouched) {
  QTemporaryDir reports;
  TestDatabase current;
  const QString before = everything(current);
  StepLog log;
  const upgrade::Result same = upgrade::run(current.db(), log.progress(), reports.path());
  EXPECT_EQ(same.outcome, Outcome::UpToDate);
  EXPECT_EQ(same.to, upgrade::current());
  EXPECT_TRUE(log.versions.isEmpty());
  EXPECT_TRUE(sameDump(before, everything(current)));

  TestDatabase newer;
  newer.exec("update SPCONST set CNST = '35' where IDCONST = 'BASEVER'");
  const QString newerBefore = everything(newer);
  const upgrade::Result refused = upgrade::run(newer.db(), log.progress(), reports.path());
  EXPECT_EQ(refused.outcome, Outcome::Newer);
  EXPECT_EQ(refused.from, (Version{35, 0}));
  EXPECT_TRUE(log.versions.isEmpty());
  EXPECT_TRUE(sameDump(newerBefore, everything(newer)));
}

TEST(Upgrade, RefusedWhileAnotherConnectionIsOpen) {
  QTemporaryDir reports;
  TestDatabase base(TestDatabase::Version0);
  const QString before = testsupport::schemaDump(base.db());
  auto other = base.connectAgain();
  StepLog log;
  try {
    upgrade::run(base.db(), log.progress(), reports.path());
    ADD_FAILURE() << "the upgrade ran beside another connection";
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("другие подключения"))) << text(e.message());
  }
  EXPECT_TRUE(log.versions.isEmpty());
  EXPECT_EQ(upgrade::readVersion(base.db()), (Version{0, 0}));
  EXPECT_TRUE(sameDump(before, testsupport::schemaDump(base.db())));
}

}  // namespace

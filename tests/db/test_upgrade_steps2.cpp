// Step 18 of the upgrade on the norms of vehicles that already have rows: the key by vehicle and
// coefficient, the coefficient column that may hold no null, and a step that was interrupted
// (or that completed but did not record its version) runs again to the same end without giving
// out keys a second time.
#include "db/upgrade/upgrade.h"
#include "platform/query.h"
#include "support/testdatabase.h"

#include <QStringList>

#include <functional>
#include <string>

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

// Rows as lines of text, which a failing check prints readably.
std::string lines(const QStringList& rows) {
  return rows.join(QLatin1Char('\n')).toStdString();
}

// The tables step 18 makes or changes as the catalogue holds them: columns in their order with
// type, nullity and default, the primary keys with their columns, and the account's privileges
// on the tables, generators and procedures of the step.
QStringList structure(TestDatabase& base) {
  const QString tables = QStringLiteral("('AVNORMFUEL', 'AVRLPARTS', 'AVKFNORMS', 'AVPARTSKF')");
  QStringList out =
      base.rows(QStringLiteral("select trim(RF.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME), "
                               "F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, "
                               "coalesce(RF.RDB$NULL_FLAG, 0), "
                               "coalesce(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE, '') "
                               "from RDB$RELATION_FIELDS RF join RDB$FIELDS F on "
                               "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "where RF.RDB$RELATION_NAME in %1 "
                               "order by RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION")
                    .arg(tables));
  out << base.rows(QStringLiteral("select trim(C.RDB$RELATION_NAME), trim(C.RDB$CONSTRAINT_NAME), "
                                  "list(trim(S.RDB$FIELD_NAME), ',') "
                                  "from RDB$RELATION_CONSTRAINTS C join RDB$INDEX_SEGMENTS S on "
                                  "S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                                  "where C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and "
                                  "C.RDB$RELATION_NAME in %1 group by 1, 2 order by 1")
                       .arg(tables));
  out << base.rows(
      QStringLiteral("select distinct trim(RDB$USER), trim(RDB$RELATION_NAME), "
                     "RDB$PRIVILEGE, RDB$GRANT_OPTION, RDB$OBJECT_TYPE "
                     "from RDB$USER_PRIVILEGES where RDB$USER = 'IUC_CKGQBW' and "
                     "RDB$RELATION_NAME in "
                     "('AVRLPARTS', 'AVKFNORMS', 'AVPARTSKF', 'GEN_AVRLPARTS', "
                     "'GEN_AVKFNORMS', 'GET_AVKFNORMS_ID', 'GET_AVRLPARTS_ID') "
                     "order by 1, 2, 3, 4, 5"));
  return out;
}

// A database of version 17 holding what step 18 works on: the norms of two vehicles, keyed by
// the vehicle alone.
void makeVersion17(TestDatabase& base) {
  base.exec(
      "CREATE TABLE SPCONST (IDCONST VARCHAR(16) NOT NULL, NAME VARCHAR(64), CNST VARCHAR(64), "
      "CONSTRAINT PK_SPCONST PRIMARY KEY (IDCONST))");
  base.exec("insert into SPCONST (IDCONST, NAME, CNST) values ('BASEVER', ' ', '17')");
  base.exec(
      "CREATE TABLE AVNORMFUEL (CAR INTEGER NOT NULL, SUM100 DOUBLE PRECISION, WIN100 DOUBLE "
      "PRECISION, CSUM100 DOUBLE PRECISION, CWIN100 DOUBLE PRECISION, TNKM DOUBLE PRECISION, "
      "MOTOH DOUBLE PRECISION, RES1 DOUBLE PRECISION, RES2 DOUBLE PRECISION, RES3 DOUBLE "
      "PRECISION, RES4 DOUBLE PRECISION, MOTOIL DOUBLE PRECISION, TROIL DOUBLE PRECISION, "
      "SPOIL DOUBLE PRECISION, PLAOIL DOUBLE PRECISION, BUKS DOUBLE PRECISION, WARM DOUBLE "
      "PRECISION, STOP DOUBLE PRECISION, CONSTRAINT INTEG_18 PRIMARY KEY (CAR))");
  base.exec("insert into AVNORMFUEL (CAR, SUM100) values (1, 10)");
  base.exec("insert into AVNORMFUEL (CAR, SUM100) values (2, 20)");
}

upgrade::Version versionOf(TestDatabase& base) {
  base.tr().commit();
  return upgrade::readVersion(base.db());
}

// The upgrade run by the server's administrator, as on a database the account does not own: what
// the step makes belongs to the administrator, and the account reaches it only through the
// privileges the step grants.
upgrade::Result upgradeAsAdministrator(TestDatabase& base) {
  base.tr().commit();
  base.db().disconnect();
  db::Database admin;
  admin.setDatabaseName(base.path());
  admin.setLogin(QStringLiteral("SYSDBA"), testsupport::target().password);
  admin.connect();
  const upgrade::Result r = upgrade::run(admin, {}, {}, {18, 0});
  admin.disconnect();
  base.db().connect();
  return r;
}

struct Interrupted {
  const char* what;
  std::function<void(TestDatabase&)> doneBefore;  // on the database of version 17
  QStringList norms;                              // CAR|KFN|KF×100|NORMA×10
  QString generators;                             // GEN_AVRLPARTS|GEN_AVKFNORMS
};

TEST(UpgradeStep18, EndsAsANewDatabaseFromWhereverItStopped) {
  const Interrupted cases[] = {
      {"nothing done yet", [](TestDatabase&) {}, {"1|0|100|100", "2|0|100|200"}, "0|0"},
      {"the columns added, one vehicle converted, the old key dropped, a generator made and "
       "giving keys",
       [](TestDatabase& base) {
         base.exec("ALTER TABLE AVNORMFUEL ADD KFN INTEGER");
         base.exec("ALTER TABLE AVNORMFUEL ADD KF DOUBLE PRECISION");
         base.exec("ALTER TABLE AVNORMFUEL ADD NORMA DOUBLE PRECISION");
         base.exec("update AVNORMFUEL set KFN=0, KF=0.25, NORMA=12.5 where CAR=1");
         base.exec("ALTER TABLE AVNORMFUEL DROP CONSTRAINT INTEG_18");
         base.exec("CREATE GENERATOR GEN_AVKFNORMS");
         base.exec("SET GENERATOR GEN_AVKFNORMS TO 7");
       },
       {"1|0|25|125", "2|0|100|200"},
       "0|7"},
      {"everything done but the version recorded, keys given out since",
       [](TestDatabase& base) {
         upgrade::run(base.db(), {}, {}, {18, 0});
         base.exec("update SPCONST set CNST='17' where IDCONST='BASEVER'");
         base.exec(
             "insert into AVNORMFUEL (CAR, SUM100, KFN, KF, NORMA) values (1, 10, 1, 0.5, "
             "15)");
         base.rows("select OUT_ID from GET_AVKFNORMS_ID");
         base.rows("select OUT_ID from GET_AVRLPARTS_ID");
         base.rows("select OUT_ID from GET_AVRLPARTS_ID");
       },
       {"1|0|100|100", "1|1|50|150", "2|0|100|200"},
       "2|1"},
  };
  TestDatabase fresh;
  const QStringList expected = structure(fresh);
  ASSERT_TRUE(expected.contains("AVNORMFUEL|INTEG_18|CAR,KFN"));
  ASSERT_TRUE(expected.contains("AVNORMFUEL|KFN|8|<null>|1|"));

  for (const Interrupted& c : cases) {
    SCOPED_TRACE(c.what);
    TestDatabase base(TestDatabase::Empty);
    makeVersion17(base);
    c.doneBefore(base);
    ASSERT_EQ(versionOf(base), (upgrade::Version{17, 0}));

    const upgrade::Result r = upgradeAsAdministrator(base);
    EXPECT_EQ(r.outcome, upgrade::Outcome::Upgraded);
    EXPECT_EQ(versionOf(base), (upgrade::Version{18, 0}));
    EXPECT_EQ(lines(structure(base)), lines(expected));
    EXPECT_EQ(lines(base.rows("select CAR, KFN, cast(KF * 100 as integer), "
                              "cast(NORMA * 10 as integer) from AVNORMFUEL order by CAR, KFN")),
              lines(c.norms));
    EXPECT_EQ(lines(base.rows("select gen_id(GEN_AVRLPARTS, 0), gen_id(GEN_AVKFNORMS, 0) "
                              "from RDB$DATABASE")),
              c.generators.toStdString());
  }
}

}  // namespace

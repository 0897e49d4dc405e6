// The dumps the upgrade's tests compare databases by: every kind of change to a database shows in
// them under the object it changes, and the names the engine makes up do not.
#include "platform/database.h"
#include "platform/query.h"
#include "support/schemadump.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using testsupport::TestDatabase;

// Each statement runs in a query of its own on one transaction, committed before the next. A later
// statement then sees what an earlier one made, as the DROP TABLE TX below needs its CREATE TABLE
// to be committed. The parameter check is off, as in TestDatabase::exec, so PSQL bodies are taken
// as written.
void run(TestDatabase& base, const QStringList& statements) {
  db::Transaction tr(base.db());
  for (const QString& sql : statements) {
    db::Query q(base.db(), &tr);
    q.setParamCheck(false);
    q.setSql(sql);
    q.exec();
    q.unprepare();
    tr.commit();
  }
}

// One case: a statement run on one of two equal copies, and a fragment that the dumps' difference
// must then contain.
struct Change {
  const char* statement;
  const char* shownAs;  // a text of the lines that differ
  // When set, the case compares dataDump instead of schemaDump; the last three cases set it,
  // because they change rows and generator values rather than objects.
  bool rows = false;    // a change of the rows, not of the structure
};

// Names a failing case in the test output by its statement.
void PrintTo(const Change& c, std::ostream* os) {
  *os << c.statement;
}

class SchemaDumpShows : public ::testing::TestWithParam<Change> {};

TEST_P(SchemaDumpShows, TheChangedObject) {
  const Change c = GetParam();
  TestDatabase same;
  TestDatabase changed;
  const auto dump = [&](TestDatabase& b) {
    return c.rows ? testsupport::dataDump(b.db()) : testsupport::schemaDump(b.db());
  };
  // Both copies must dump alike before the change, so that any line in the later difference comes
  // from the statement alone.
  ASSERT_EQ(testsupport::dumpDifference(dump(same), dump(changed)).toStdString(), "");
  run(changed, {QString::fromUtf8(c.statement)});
  // The untouched copy is the expected side. A line only the changed copy has shows as "+ ", one
  // it lost as "- ": DROP INDEX IDX_AVGSM_CAR gives "- INDEX IDX_AVGSM_CAR ON AVGSM".
  const QString d = testsupport::dumpDifference(dump(same), dump(changed));
  EXPECT_TRUE(d.contains(QString::fromUtf8(c.shownAs))) << d.toStdString();
}

// The spaces after "+ " or "- " are the dump's own indent: lines under a table start with two
// spaces, so a dropped primary key shows as "-   PRIMARY KEY". A "-" in place of a key's name, as
// in "FOREIGN KEY - (ROADLIST)", stands for the name the engine made up and the dump leaves out.
INSTANTIATE_TEST_SUITE_P(
    Changes, SchemaDumpShows,
    ::testing::Values(
        Change{"ALTER TABLE AVKIND ALTER COLUMN SRTREP POSITION 2", "+   COLUMN AVKIND.SRTREP"},
        Change{"ALTER TABLE AVROUTE ALTER COLUMN NAME TYPE VARCHAR(120)",
               "+   COLUMN AVROUTE.NAME VARCHAR(120)"},
        Change{"ALTER TABLE AVROUTE ALTER COLUMN NAME TYPE CHAR(100)",
               "+   COLUMN AVROUTE.NAME CHAR(100)"},
        Change{"ALTER TABLE AVGSM ALTER COLUMN NORMLIT DROP DEFAULT",
               "+   COLUMN AVGSM.NORMLIT DOUBLE PRECISION len=8 scale=0 NULL default=-"},
        Change{"ALTER TABLE AVOSTF ALTER COLUMN LIT TYPE DOM_CAR_WEIGHT", "domain=DOM_CAR_WEIGHT"},
        Change{"ALTER DOMAIN DOM_MARK_NAME TYPE CHAR(120)", "+ DOMAIN DOM_MARK_NAME CHAR(120)"},
        Change{"ALTER TRIGGER TI_AVCAR INACTIVE",
               "+ TRIGGER TI_AVCAR FOR AVCAR type=2 position=0 "
               "inactive=1"},
        Change{"CREATE OR ALTER TRIGGER TD_AVROADLIST FOR AVROADLIST ACTIVE AFTER DELETE "
               "POSITION 0 AS BEGIN DELETE FROM AVGSM WHERE ROADLIST = OLD.ROADLIST; END",
               "+     | AS BEGIN DELETE FROM AVGSM"},
        Change{"DROP INDEX IDX_AVGSM_CAR", "- INDEX IDX_AVGSM_CAR ON AVGSM"},
        Change{"CREATE DESCENDING INDEX IDX_AVMT_CAR ON AVMT (CAR, DATEIN)",
               "+ INDEX IDX_AVMT_CAR ON AVMT unique=0 descending=1 inactive=0 (CAR,DATEIN)"},
        Change{"ALTER TABLE AVGSM ADD FOREIGN KEY (ROADLIST) REFERENCES AVROADLIST",
               "+   FOREIGN KEY - (ROADLIST) REFERENCES AVROADLIST (ROADLIST)"},
        Change{"ALTER TABLE AVTONNOKM DROP CONSTRAINT PK_AVTONNOKM",
               "-   PRIMARY KEY PK_AVTONNOKM (TONNOKM)"},
        Change{"COMMENT ON COLUMN AVCAR.TANK IS 'Бак'", "description=Бак"},
        Change{"COMMENT ON TABLE AVMT IS 'Пробег'", "+ TABLE AVMT type=0 description=Пробег"},
        Change{"GRANT SELECT ON AVMT TO PUBLIC", "+ GRANT S ON AVMT (object type 0) TO PUBLIC"},
        Change{"CREATE GENERATOR GEN_SPARE", "+ GENERATOR GEN_SPARE"},
        Change{"CREATE EXCEPTION E_SPARE 'запасное'", "+ EXCEPTION E_SPARE запасное"},
        Change{"CREATE OR ALTER PROCEDURE GET_AVMT_ID RETURNS (OUT_ID BIGINT) AS BEGIN OUT_ID = "
               "GEN_ID(GEN_AVMT, 1); SUSPEND; END",
               "+   OUT 0 OUT_ID BIGINT"},
        Change{"CREATE OR ALTER FUNCTION F_STRLEN (S VARCHAR(500)) RETURNS INTEGER AS BEGIN "
               "RETURN CHAR_LENGTH(S); END",
               "+   ARG 1 S VARCHAR(500)"},
        Change{"update SPCONST set CNST = '3' where IDCONST = 'DECPL'", "+ SPCONST DECPL |   | 3",
               true},
        Change{"update USERS set PASSHASH = iif(PASSHASH is null, 'x', null) where USR = 1",
               "+ USERS 1 | IUC_CKGQBW", true},
        Change{"SET GENERATOR GEN_AVCAR TO 7", "+ GENERATOR GEN_AVCAR 7", true}));

// Two databases with the same objects made after different histories: the engine's own names
// of NOT NULL constraints, unnamed keys, their indexes and implicit domains differ between them,
// and the dumps do not.
TEST(SchemaDump, LeavesOutTheNamesTheEngineMakesUp) {
  // Both copies run these same statements. Only the second first creates and drops TX, so the
  // engine names that copy's later NOT NULL constraints, unnamed keys, indexes and implicit
  // domains differently.
  const QStringList same = {
      "CREATE TABLE T1 (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(10))",
      "CREATE TABLE T2 (C INTEGER NOT NULL, D INTEGER REFERENCES T1, UNIQUE (C))",
  };
  TestDatabase first;
  TestDatabase second;
  run(first, same);
  // TX references AVCAR, so these statements need the schema copy that TestDatabase makes by
  // default.
  run(second, {"CREATE TABLE TX (X INTEGER NOT NULL PRIMARY KEY, Y VARCHAR(5) NOT NULL, "
               "Z INTEGER REFERENCES AVCAR, UNIQUE (Y))",
               "DROP TABLE TX"});
  run(second, same);
  const QString d = testsupport::dumpDifference(testsupport::schemaDump(first.db()),
                                                testsupport::schemaDump(second.db()));
  EXPECT_TRUE(d.isEmpty()) << d.toStdString();
  // Without this check an empty difference could also come from dumps that left unnamed keys out
  // altogether; the unnamed UNIQUE key on T2 must still show, with "-" for its name.
  EXPECT_TRUE(testsupport::schemaDump(first.db()).contains("  UNIQUE - (C)"));
}

}  // namespace

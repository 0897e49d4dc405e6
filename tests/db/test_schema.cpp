/*
 * Checks a database built from the schema script the way the program builds a new one: its user
 * objects match fixed sets, key procedures count up, the standard rows are there, and triggers,
 * functions and report procedures give the expected results. Google Test makes a fresh fixture for
 * each test, so each test gets its own database. The fixture's three helpers each run SQL through
 * a new db::Query on it: names gathers the first column as a set, scalar reads one integer, and
 * exec runs a statement that returns no rows.
 */
#include "db/schema.h"
#include "platform/decimal.h"
#include "platform/passwordhash.h"
#include "platform/query.h"
#include "support/testdatabase.h"

#include <QSet>

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

class SchemaTest : public ::testing::Test {
 protected:
  db::Database& db() { return base_.db(); }
  // Names are trimmed so that blank-padded catalog names compare equal to the plain strings in the
  // expected sets.
  QSet<QString> names(const QString& sql) {
    db::Query q(db());
    q.setSql(sql);
    QSet<QString> out;
    for (q.open(); !q.eof(); q.next()) out.insert(q.field(0).asString().trimmed());
    return out;
  }
  // Opens the query and returns the first field of the current row as an integer; used for counts
  // and for a key procedure's OUT_ID.
  qint64 scalar(const QString& sql) {
    db::Query q(db());
    q.setSql(sql);
    q.open();
    return q.field(0).asInt();
  }
  void exec(const QString& sql) {
    db::Query q(db());
    q.setSql(sql);
    q.exec();
  }
  // Built from the script as the program builds a new database, not the other tests' copy.
  TestDatabase base_{TestDatabase::BuiltFromScript};
};

// Tables that each have a GET_<table>_ID key procedure; two tests build procedure names from this
// list.
const QStringList kKeyTables = {
    "AVSUBDIV",  "AVMARK",    "AVKIND",    "AVKINDWORK", "AVCARGO",    "AVFUEL",    "AVGSMT",
    "AVROUTE",   "AVCLIENT",  "AVOBJ",     "FUELCARD",   "AVDRIVER",   "AVCAR",     "AVFASTENING",
    "AVKFNORMS", "AVDOPNORM", "AVWINTIRE", "AVDEF",      "AVZK",       "AVACDEF",   "AVACZK",
    "AVTIRE",    "AVAKB",     "AVGSM",     "AVRIDES",    "AVRIDESCLI", "AVTONNOKM", "AVRLPARTS",
    "AVOBJPL",   "AVOSTF",    "AVMT"};

// Whole sets are compared, so an extra object fails the test as surely as a missing one; the
// expected tables are the key tables plus ten more.
TEST_F(SchemaTest, HasEveryObjectOfVersion33AndNoneThatWasRemoved) {
  QSet<QString> tables(kKeyTables.begin(), kKeyTables.end());
  tables += {"SPCONST",    "USERS",   "RIGHTS",     "OPTPRINTRL", "AVPRICE",
             "AVNORMFUEL", "AVSTOCK", "AVROADLIST", "AVPARTSKF",  "AVRLDOPNORM"};
  EXPECT_EQ(names("select rdb$relation_name from rdb$relations where rdb$system_flag = 0"), tables);

  QSet<QString> procs = {"CarKindFuel", "RestsFuel",  "SumObjLit",
                         "GsmDiv",      "SumFuelLit", "GET_ROADLIST_ID"};
  // For example "AVCAR" gives "GET_AVCAR_ID"; together with the six named procedures this is the
  // full expected set.
  for (const QString& t : kKeyTables) procs.insert("GET_" + t + "_ID");
  EXPECT_EQ(names("select rdb$procedure_name from rdb$procedures where rdb$system_flag = 0"),
            procs);

  EXPECT_EQ(names("select rdb$trigger_name from rdb$triggers where rdb$system_flag = 0"),
            QSet<QString>({"AVROADLIST_AU0", "TD_AVROADLIST", "TI_AVCAR"}));
  EXPECT_EQ(names("select rdb$function_name from rdb$functions where rdb$system_flag = 0"),
            QSet<QString>({"F_SUBSTRLEN", "F_STRLEN", "F_STRTOINTDEF", "F_TRIM", "F_PDEROUND"}));
  // Domains are fetched only by the DOM_ prefix and checked name by name, so other DOM_ domains
  // may also exist.
  const QSet<QString> domains =
      names("select rdb$field_name from rdb$fields where rdb$field_name starting with 'DOM_'");
  for (const char* d : {"DOM_ROADLIST_ID", "DOM_CAR_ID", "DOM_FUEL_ID", "DOM_DRIVER_INITIALS",
                        "DOM_AKB_NAME", "DOM_MARK_NAME", "DOM_CAR_WEIGHT"})
    EXPECT_TRUE(domains.contains(d)) << d;
  for (const char* gone : {"DOM_USERID", "DOM_YEAR", "DOM_ROADGSM_ID"})
    EXPECT_FALSE(domains.contains(gone)) << gone;
  // Removed columns must be absent from AVGSM, while all five listed AVROADLIST columns must be
  // present, giving a count of 5.
  EXPECT_EQ(scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'AVGSM' "
                   "and rdb$field_name in ('PRICE', 'SUMM')"),
            0);
  EXPECT_EQ(
      scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'AVROADLIST' "
             "and rdb$field_name in ('TONN', 'KMCARGO', 'DTREQ', 'NUMREQ', 'REJIM')"),
      5);
}

// Each procedure is called twice in a row, so the second key must be the first plus one, for
// example 7 then 8, and the first must be positive.
TEST_F(SchemaTest, KeyProceduresCountUp) {
  QStringList procs;
  for (const QString& t : kKeyTables) procs << "GET_" + t + "_ID";
  procs << "GET_ROADLIST_ID";
  for (const QString& p : procs) {
    const qint64 first = scalar("select OUT_ID from " + p);
    const qint64 second = scalar("select OUT_ID from " + p);
    EXPECT_EQ(second, first + 1) << p.toStdString();
    EXPECT_GT(first, 0) << p.toStdString();
  }
  // The standard rows are behind the generators: new keys never collide with them.
  EXPECT_GT(scalar("select OUT_ID from GET_AVGSMT_ID"), scalar("select max(AVGSMT) from AVGSMT"));
  // This is another call, so the generator moves on again; it only has to pass the largest
  // standard KFN.
  EXPECT_GT(scalar("select OUT_ID from GET_AVKFNORMS_ID"),
            scalar("select max(KFN) from AVKFNORMS"));
}

TEST_F(SchemaTest, HoldsTheRowsOfANewDatabase) {
  db::Query q(db());
  // A single query is reused: the ID parameter is rebound and the query reopened for each
  // constant.
  q.setSql("select CNST from SPCONST where IDCONST = :ID");
  const std::pair<const char*, const char*> constants[] = {
      {"BASEVER", "34"},        {"BASESUBVER", "0"},   {"DECPL", "2"},
      {"NIGHTTIMEFROMH", "22"}, {"NIGHTTIMETOH", "6"}, {"CREATEUCH", "1"}};
  for (const auto& [id, value] : constants) {
    q.param("ID").setString(id);
    q.open();
    ASSERT_FALSE(q.isEmpty()) << id;
    EXPECT_EQ(q.field(0).asString().trimmed(), value) << id;
  }
  // Constants without a default still have their row, so that saving them is an update.
  for (const char* id : {"MAINCHIEF", "AVTDVD", "ADDRESS", "DIVISION", "AVTISINIT"}) {
    q.param("ID").setString(id);
    q.open();
    EXPECT_FALSE(q.isEmpty()) << id;
  }
  // A new database holds exactly one user, the built-in account.
  db::Query u(db());
  u.setSql("select USR, N, PASS, TYP, PASSHASH from USERS");
  u.open();
  ASSERT_EQ(u.recordCount(), 1);
  u.first();
  EXPECT_EQ(u["N"].asString(), schema::accountUser());
  // The built-in administrator's password is there only as its hash.
  EXPECT_TRUE(u["PASS"].isNull());
  EXPECT_TRUE(verifyPassword(u["PASSHASH"].asString(), schema::accountPassword()));
  // The upper-cased password must fail, so the stored hash is checked case-sensitively.
  EXPECT_FALSE(verifyPassword(u["PASSHASH"].asString(), schema::accountPassword().toUpper()));
  EXPECT_EQ(u["TYP"].asInt(), 0);
  EXPECT_EQ(
      scalar("select count(*) from OPTPRINTRL where ROADLIST = 0 and MINUTIN = 1 and MINUTOUT = 1"),
      1);
  // Rows 0 through 8 must each have TYP equal to their own key, nine rows in all.
  EXPECT_EQ(scalar("select count(*) from AVGSMT where AVGSMT between 0 and 8 and TYP = AVGSMT"), 9);
  EXPECT_EQ(scalar("select count(*) from AVGSMT where NAME = 'топливные карты' and TYP is null"),
            1);
  EXPECT_EQ(scalar("select count(*) from AVKFNORMS where N = 'Зима' and ZIMN = 1"), 1);
}

TEST_F(SchemaTest, PdeRoundAgreesWithTheSharedRounding) {
  db::Query q(db());
  // The third argument stays 5 in every case; only the value and the number of places vary.
  q.setSql("select F_PDEROUND(:X, :P, 5) from RDB$DATABASE");
  const std::pair<double, int> cases[] = {{2.005, 2},  {-2.005, 2},   {34.525, 2}, {1.005, 2},
                                          {2.4449, 2}, {2.445, 2},    {19.5, 0},   {-19.5, 0},
                                          {0.125, 2},  {12.34567, 3}, {0, 2},      {1234.5678, 4},
                                          {99.995, 2}, {-0.5, 0},     {7.0, 2}};
  // Each result must equal roundDecimal for the same value and places, including negatives and
  // halves such as 19.5 and -0.5.
  for (const auto& [x, p] : cases) {
    q.param("X").setDouble(x);
    q.param("P").setInt(p);
    q.open();
    EXPECT_DOUBLE_EQ(q.field(0).asDouble(), roundDecimal(x, p)) << x << " at " << p;
  }
  // One fixed answer as well: 2.005 to two places must give 2.01, although the nearest double to
  // 2.005 lies just below it.
  q.param("X").setDouble(2.005);
  q.param("P").setInt(2);
  q.open();
  EXPECT_DOUBLE_EQ(q.field(0).asDouble(), 2.01);
}

TEST_F(SchemaTest, TextFunctions) {
  struct Case {
    const char* expr;
    QString expect;
  };
  // F_STRTOINTDEF returns the default when the text is not a whole number or does not fit, so
  // '99999999999' gives 3; surrounding blanks are accepted.
  const Case cases[] = {
      {"F_STRTOINTDEF(' 42 ', 0)", "42"},
      {"F_STRTOINTDEF('-7', 0)", "-7"},
      {"F_STRTOINTDEF('4x', -1)", "-1"},
      {"F_STRTOINTDEF('', 5)", "5"},
      {"F_STRTOINTDEF('99999999999', 3)", "3"},
      {"F_TRIM('  Зима  ')", "Зима"},
      {"F_STRLEN('Зима')", "4"},
      {"F_SUBSTRLEN('Путевой лист', 9, 4)", "лист"},
  };
  for (const Case& c : cases) {
    db::Query q(db());
    // The expression is put into the select as text, and every result is compared as a string.
    q.setSql(QStringLiteral("select %1 from RDB$DATABASE").arg(QString::fromUtf8(c.expr)));
    q.open();
    EXPECT_EQ(q.field(0).asString(), c.expect) << c.expr;
  }
}

// Adding car 10 must create one AVPRICE row and one AVNORMFUEL row per AVKFNORMS row plus one with
// KFN 0; with two norm rows that makes three.
TEST_F(SchemaTest, NewVehicleGetsItsNormAndPriceRows) {
  exec("insert into AVKFNORMS (KFN, N, ZIMN) values (2, 'Город', 0)");
  exec("insert into AVCAR (CAR, STNUMBER) values (10, 'А123ВС')");
  EXPECT_EQ(scalar("select count(*) from AVNORMFUEL where CAR = 10 and KFN = 0"), 1);
  EXPECT_EQ(scalar("select count(*) from AVNORMFUEL where CAR = 10"),
            1 + scalar("select count(*) from AVKFNORMS"));
  EXPECT_EQ(scalar("select count(*) from AVPRICE where CAR = 10"), 1);
}

// Changing waybill 5 must carry CAR, DRIVER and ACCDATE to its fuel line and CAR and DATEIN to its
// object line; deleting it must remove its lines from all three tables.
TEST_F(SchemaTest, WaybillChangesReachItsLinesAndDeleteRemovesThem) {
  exec(
      "insert into AVROADLIST (ROADLIST, CAR, DRIVER, ACCDATE, DATEIN) "
      "values (5, 1, 1, '01.03.2024', '01.03.2024')");
  exec(
      "insert into AVGSM (GSM, ROADLIST, CAR, DRIVER, ACCDATE, FUEL, TYP, LIT) "
      "values (1, 5, 1, 1, '01.03.2024', 1, 0, 10)");
  exec("insert into AVOBJPL (OBJPL, ROADLIST, OBJ, CAR, DATEIN) values (1, 5, 1, 1, '01.03.2024')");
  exec("insert into AVRIDES (RIDES, ROADLIST) values (1, 5)");
  exec(
      "update AVROADLIST set CAR = 2, DRIVER = 3, ACCDATE = '31.03.2024', DATEIN = '02.03.2024' "
      "where ROADLIST = 5");
  db::Query g(db());
  g.setSql("select CAR, DRIVER, ACCDATE from AVGSM where GSM = 1");
  g.open();
  EXPECT_EQ(g["CAR"].asInt(), 2);
  EXPECT_EQ(g["DRIVER"].asInt(), 3);
  // The date literal '31.03.2024' is day.month.year, so it reads back as 31 March 2024.
  EXPECT_EQ(g["ACCDATE"].asDate(), QDate(2024, 3, 31));
  db::Query o(db());
  o.setSql("select CAR, DATEIN from AVOBJPL where OBJPL = 1");
  o.open();
  EXPECT_EQ(o["CAR"].asInt(), 2);
  EXPECT_EQ(o["DATEIN"].asDate(), QDate(2024, 3, 2));

  exec("delete from AVROADLIST where ROADLIST = 5");
  for (const char* t : {"AVGSM", "AVOBJPL", "AVRIDES"})
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where ROADLIST = 5").arg(t)), 0) << t;
}

TEST_F(SchemaTest, ReportProceduresOnEmptyAndSmallData) {
  // Fills by subdivision over a period without fills: one row of zeros.
  db::Query q(db());
  // Mixed-case procedure names are quoted, because an unquoted name would not match them.
  q.setSql("select CAR, SUMLIT from \"GsmDiv\"(1, '01.01.2024', '31.12.2024')");
  q.open();
  ASSERT_EQ(q.recordCount(), 1);
  q.first();
  EXPECT_EQ(q["CAR"].asInt(), 0);
  EXPECT_EQ(q["SUMLIT"].asDouble(), 0);

  // With no data both rests are null, and CR returns the third argument, 7.
  q.setSql("select RESTBEG, RESTEND, CR from \"RestsFuel\"('01.01.2024', '31.12.2024', 7, 1)");
  q.open();
  ASSERT_FALSE(q.isEmpty());
  EXPECT_TRUE(q["RESTBEG"].isNull());
  EXPECT_TRUE(q["RESTEND"].isNull());
  EXPECT_EQ(q["CR"].asInt(), 7);

  // Object 9 gets four lines: car 1 in February with 10 km at 2.5 and 5 km at 1.25, and car 2 with
  // 7 km in February and 7 km in March.
  exec(
      "insert into AVOBJPL (OBJPL, ROADLIST, OBJ, DATEIN, CAR, KM, NORM) values (1, 1, 9, "
      "'05.02.2024', 1, 10, 2.5)");
  exec(
      "insert into AVOBJPL (OBJPL, ROADLIST, OBJ, DATEIN, CAR, KM, NORM) values (2, 2, 9, "
      "'06.02.2024', 1, 5, 1.25)");
  exec(
      "insert into AVOBJPL (OBJPL, ROADLIST, OBJ, DATEIN, CAR, KM, NORM) values (3, 3, 9, "
      "'06.02.2024', 2, 7, 1)");
  exec(
      "insert into AVOBJPL (OBJPL, ROADLIST, OBJ, DATEIN, CAR, KM, NORM) values (4, 4, 9, "
      "'06.03.2024', 2, 7, 1)");
  // For February only, car 1 sums to 15 km and norm 3.75, while car 2 has only its February 7 km;
  // the March line is outside the period.
  q.setSql(
      "select CAR, OBJ, KM, NORM from \"SumObjLit\"(9, '01.02.2024', '29.02.2024') order by CAR");
  q.open();
  ASSERT_EQ(q.recordCount(), 2);
  q.first();
  EXPECT_EQ(q["CAR"].asInt(), 1);
  EXPECT_EQ(q["OBJ"].asInt(), 9);
  EXPECT_DOUBLE_EQ(q["KM"].asDouble(), 15);
  // The expected norm is parsed from text with a comma as the decimal separator.
  EXPECT_EQ(q["NORM"].asDecimal(), *Decimal4::parse("3,75"));
  q.next();
  EXPECT_EQ(q["CAR"].asInt(), 2);
  EXPECT_DOUBLE_EQ(q["KM"].asDouble(), 7);
}

}  // namespace

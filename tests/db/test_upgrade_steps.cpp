// Rules of the early upgrade steps that a database as delivered does not show on its own: the
// constraint of the client lines that step 1 looks for under two names, the widths that decide
// step 5 and where an interrupted step 5 goes on, the external functions that step 12 replaces,
// and the type of the client's address that step 17 makes sure of.
#include "db/upgrade/upgrade.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "support/testdatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

void runTo(TestDatabase& base, upgrade::Version stopAt) {
  base.tr().commit();
  try {
    const upgrade::Result r = upgrade::run(base.db(), {}, {}, stopAt);
    EXPECT_EQ(r.to, stopAt);
  } catch (const db::DbError& e) {
    ADD_FAILURE() << e.message().toStdString();
  }
}

void setVersion(TestDatabase& base, int version) {
  base.exec(QStringLiteral("insert into SPCONST (IDCONST, NAME, CNST) values ('BASEVER', ' ', "
                           "'%1')")
                .arg(version));
}

// A column's type as the catalogue holds it: type code, length in characters, character set,
// collation.
QStringList columnOf(TestDatabase& base, const QString& table, const QString& column) {
  return base.rows(QStringLiteral("select F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, "
                                  "trim(CS.RDB$CHARACTER_SET_NAME), "
                                  "coalesce(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0) "
                                  "from RDB$RELATION_FIELDS RF join RDB$FIELDS F on "
                                  "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE left join "
                                  "RDB$CHARACTER_SETS CS on CS.RDB$CHARACTER_SET_ID = "
                                  "F.RDB$CHARACTER_SET_ID where RF.RDB$RELATION_NAME = '%1' "
                                  "and RF.RDB$FIELD_NAME = '%2'")
                       .arg(table, column));
}

// Step 1 drops the constraint of the client lines found first under either of its two names, and
// the old fuel lines' keys to the waybill and the fuel that are there.
TEST(UpgradeStep1, DropsTheClientLineConstraintFoundFirstUnderEitherName) {
  const QString drop85 = QStringLiteral("ALTER TABLE AVRIDESCLI DROP CONSTRAINT INTEG_85");
  const auto add = [](const char* name) {
    return QStringLiteral(
               "ALTER TABLE AVRIDESCLI ADD CONSTRAINT %1 FOREIGN KEY (ROADLIST) "
               "REFERENCES AVROADLIST (ROADLIST)")
        .arg(QLatin1String(name));
  };
  const struct {
    const char* what;
    QStringList before;
    QStringList left;  // the client lines' constraints other than NOT NULL after the step
  } cases[] = {
      {"as delivered", {}, {"PK_AVRIDESCLI"}},
      {"under the other name", {drop85, add("INTEG_112")}, {"PK_AVRIDESCLI"}},
      {"under both: only the first found", {add("INTEG_112")}, {"INTEG_85", "PK_AVRIDESCLI"}},
      {"under neither",
       {drop85, add("FK_AVRIDESCLI_ROADLIST")},
       {"FK_AVRIDESCLI_ROADLIST", "PK_AVRIDESCLI"}},
      {"none at all, one of the fuel lines' keys gone",
       {drop85, "ALTER TABLE AVROADGSM DROP CONSTRAINT INTEG_64"},
       {"PK_AVRIDESCLI"}},
  };
  const QString constraints = QStringLiteral(
      "select trim(RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = "
      "'%1' and RDB$CONSTRAINT_TYPE <> 'NOT NULL' order by 1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDatabase base(TestDatabase::Version0);
    for (const QString& sql : c.before) base.exec(sql);
    runTo(base, {1, 0});
    EXPECT_EQ(base.rows(constraints.arg("AVRIDESCLI")), c.left);
    EXPECT_EQ(base.rows(constraints.arg("AVROADGSM")), QStringList{"INTEG_22"});
  }
}

// The first forms of the triggers of step 1, which no new database has: a waybill's vehicle and
// departure date follow into its fuel and object lines, and a deleted fuel is 0 where it was
// named (the delivered trigger left the waybills alone). Step 7 replaces the one and drops the
// other.
TEST(UpgradeStep1, TriggersOfTheFirstFormUntilStep7) {
  TestDatabase base(TestDatabase::Version0);
  runTo(base, {1, 0});
  base.exec("insert into AVFUEL (FUEL, NAME) values (5, 'АИ-92')");
  base.exec("insert into AVCAR (CAR, FUEL) values (1, 5)");
  base.exec(
      "insert into AVROADLIST (ROADLIST, CAR, DRIVER, FUEL, DATEIN, ACCDATE) values (1, "
      "1, 1, 5, DATE '2011-03-01', DATE '2011-03-01')");
  base.exec(
      "insert into AVGSM (GSM, ROADLIST, CAR, DRIVER, FUEL, ACCDATE) values (1, 1, 1, 1, "
      "5, DATE '2011-03-01')");
  base.exec(
      "insert into AVOBJPL (OBJPL, ROADLIST, CAR, DATEIN) values (1, 1, 1, DATE "
      "'2011-03-01')");
  base.exec(
      "update AVROADLIST set CAR = 2, DRIVER = 2, DATEIN = DATE '2011-03-02', ACCDATE = "
      "DATE '2011-04-01'");
  EXPECT_EQ(base.rows("select CAR, DRIVER, ACCDATE from AVGSM"), QStringList{"2|1|02.03.2011"});
  EXPECT_EQ(base.rows("select CAR, DATEIN from AVOBJPL"), QStringList{"2|02.03.2011"});

  base.exec("delete from AVFUEL where FUEL = 5");
  EXPECT_EQ(base.rows("select (select FUEL from AVCAR), (select FUEL from AVROADLIST), (select "
                      "FUEL from AVGSM) from RDB$DATABASE"),
            QStringList{"0|0|0"});

  runTo(base, {7, 0});
  EXPECT_TRUE(
      base.rows("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'TD_AVFUEL'").isEmpty());
  base.exec("update AVROADLIST set DRIVER = 3, ACCDATE = DATE '2011-05-01'");
  EXPECT_EQ(base.rows("select CAR, DRIVER, ACCDATE from AVGSM"), QStringList{"2|3|01.05.2011"});
}

// Step 5 widens the names of the four dictionaries of defects and conclusions when the battery
// conclusions' names are narrower than 120 bytes, keeping values and places. A step stopped
// after some tables finds the deciding one still narrow and widens the rest.
TEST(UpgradeStep5, WidensTheFourNamesWhenTheDecidingOneIsNarrow) {
  const char* const tables[] = {"AVACZK", "AVACDEF", "AVDEF", "AVZK"};
  const struct {
    const char* what;
    int widths[4];  // in the order of `tables`
    int after[4];
  } cases[] = {
      {"as delivered", {50, 50, 50, 50}, {255, 255, 255, 255}},
      {"just below the limit", {119, 100, 100, 100}, {255, 255, 255, 255}},
      {"at the limit", {120, 50, 50, 50}, {120, 50, 50, 50}},
      {"stopped after two tables", {50, 255, 255, 50}, {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDatabase base(TestDatabase::Empty);
    base.exec(
        "CREATE TABLE SPCONST (IDCONST VARCHAR(16) NOT NULL, NAME VARCHAR(64), CNST "
        "VARCHAR(64), CONSTRAINT PK_SPCONST PRIMARY KEY (IDCONST))");
    setVersion(base, 4);
    for (int i = 0; i < 4; ++i) {
      const QString table = QLatin1String(tables[i]);
      base.exec(QStringLiteral("CREATE TABLE %1 (K INTEGER NOT NULL PRIMARY KEY, NAME CHAR(%2), "
                               "NOTE INTEGER)")
                    .arg(table)
                    .arg(c.widths[i]));
      base.exec(QStringLiteral("insert into %1 (K, NAME, NOTE) values (1, 'Трещина боковины', 7)")
                    .arg(table));
    }
    runTo(base, {5, 0});
    for (int i = 0; i < 4; ++i) {
      const QString table = QLatin1String(tables[i]);
      SCOPED_TRACE(tables[i]);
      EXPECT_EQ(columnOf(base, table, "NAME"),
                QStringList{QStringLiteral("14|%1|WIN1251|0").arg(c.after[i])});
      EXPECT_EQ(base.rows(QStringLiteral("select * from %1").arg(table)),
                QStringList{"1|Трещина боковины|7"});
    }
  }
}

// The external functions a database may already declare cannot be called here: step 12 puts
// the PSQL functions in their place.
TEST(UpgradeStep12, ReplacesAnExternalDeclarationWithThePsqlFunction) {
  TestDatabase base(TestDatabase::Version0);
  setVersion(base, 11);
  base.exec(
      "DECLARE EXTERNAL FUNCTION F_TRIM CSTRING(1000) RETURNS CSTRING(1000) ENTRY_POINT "
      "'_UDF_TRIM' MODULE_NAME 'pdeudf.dll'");
  runTo(base, {12, 0});
  EXPECT_EQ(base.rows("select trim(RDB$FUNCTION_NAME), coalesce(RDB$LEGACY_FLAG, 0) from "
                      "RDB$FUNCTIONS order by 1"),
            (QStringList{"F_STRLEN|0", "F_STRTOINTDEF|0", "F_SUBSTRLEN|0", "F_TRIM|0"}));
  EXPECT_EQ(base.rows("select '[' || F_TRIM('  Камаз  ') || ']' from RDB$DATABASE"),
            QStringList{"[Камаз]"});
}

// Step 17 leaves the client's address VARCHAR(300) of the database's character set in its
// default collation, whatever it found and wherever an earlier run stopped, with its value; the
// constant and the print defaults are there once.
TEST(UpgradeStep17, TheClientAddressIsAVarchar300WhateverWasFound) {
  const QString address = QStringLiteral("Тверь, ул. Садовая, 5");
  const auto found = [&](const char* type) {
    return QStringList{QStringLiteral("ALTER TABLE AVCLIENT ADD ADDRESS %1").arg(type),
                       QStringLiteral("update AVCLIENT set ADDRESS = '%1'").arg(address)};
  };
  const struct {
    const char* what;
    QStringList before;
    QString value;  // what the address reads after the step
  } cases[] = {
      {"absent", {}, "<null>"},
      {"narrower", found("VARCHAR(100)"), address},
      {"of fixed length", found("CHAR(300)"), address},
      {"already right", found("VARCHAR(300)"), address},
      {"in another collation", found("VARCHAR(300) COLLATE PXW_CYRL"), address},
      {"longer", found("VARCHAR(400)"), address},
      {"a number",
       {"ALTER TABLE AVCLIENT ADD ADDRESS INTEGER", "update AVCLIENT set ADDRESS = 17"},
       "17"},
      {"stopped before the old column went",
       {"ALTER TABLE AVCLIENT ADD ADDRESS INTEGER", "update AVCLIENT set ADDRESS = 17",
        "ALTER TABLE AVCLIENT ADD ADDRESS_COPY VARCHAR(300)"},
       "17"},
      {"stopped with the copy made and the old column gone",
       {"ALTER TABLE AVCLIENT ADD ADDRESS_COPY VARCHAR(300)",
        QStringLiteral("update AVCLIENT set ADDRESS_COPY = '%1'").arg(address)},
       address},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDatabase base(TestDatabase::Version0);
    setVersion(base, 16);
    base.exec("insert into AVCLIENT (CLIENT, NAME) values (1, 'Заказчик')");
    for (const QString& sql : c.before) base.exec(sql);
    runTo(base, {17, 0});
    EXPECT_EQ(columnOf(base, "AVCLIENT", "ADDRESS"), QStringList{"37|300|WIN1251|0"});
    EXPECT_EQ(base.rows("select ADDRESS from AVCLIENT"), QStringList{c.value});
    EXPECT_EQ(base.rows("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where "
                        "RDB$RELATION_NAME = 'AVCLIENT' and RDB$FIELD_NAME starting with "
                        "'ADDRESS'"),
              QStringList{"ADDRESS"});
    EXPECT_EQ(base.rows("select NAME, coalesce(CNST, '<null>') from SPCONST where IDCONST = "
                        "'ADDRESS'"),
              QStringList{"Адрес организации|"});
    EXPECT_EQ(base.rows("select ROADLIST, MINUTIN, MINUTOUT from OPTPRINTRL"),
              QStringList{"0|1|1"});
  }
}

}  // namespace

// The schema database the tests copy holds what a database built from the script holds, and
// each test's copy is its own.
#include "platform/query.h"
#include "support/testdatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using testsupport::TestDatabase;

// System names are CHAR columns padded with spaces, so each value is trimmed before two lists are
// compared.
QStringList column(TestDatabase& base, const QString& sql) {
  db::Query q(base.db());
  q.setSql(sql);
  QStringList out;
  for (q.open(); !q.eof(); q.next()) out << q.field(0).asString().trimmed();
  return out;
}

// Reads only the first field of the first row; each query passed to it must return a row.
int scalar(TestDatabase& base, const QString& sql) {
  db::Query q(base.db());
  q.setSql(sql);
  q.open();
  return static_cast<int>(q.field(0).asInt());
}

TEST(SchemaCopy, HoldsWhatABuildFromTheScriptHolds) {
  TestDatabase copy;
  TestDatabase built(TestDatabase::BuiltFromScript);
  // The privileges query has no system flag filter, so it compares the grants on system objects as
  // well.
  const char* objects[] = {
      "select RDB$RELATION_NAME from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 order by 1",
      "select RDB$PROCEDURE_NAME from RDB$PROCEDURES where RDB$SYSTEM_FLAG = 0 order by 1",
      "select RDB$FUNCTION_NAME from RDB$FUNCTIONS where RDB$SYSTEM_FLAG = 0 order by 1",
      "select RDB$TRIGGER_NAME from RDB$TRIGGERS where RDB$SYSTEM_FLAG = 0 order by 1",
      "select trim(RDB$GENERATOR_NAME) || ' ' || coalesce(RDB$INITIAL_VALUE, 0) from "
      "RDB$GENERATORS where RDB$SYSTEM_FLAG = 0 order by 1",
      "select RDB$INDEX_NAME from RDB$INDICES where RDB$SYSTEM_FLAG = 0 order by 1",
      "select RDB$USER || ' ' || RDB$PRIVILEGE || ' ' || RDB$RELATION_NAME from "
      "RDB$USER_PRIVILEGES "
      "order by 1"};
  for (const char* sql : objects) {
    SCOPED_TRACE(sql);
    const QStringList expected = column(built, sql);
    // Without this check, two empty lists would compare equal and the case would pass while
    // proving nothing.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(column(copy, sql), expected);
  }
  // The rows a new database starts with.
  for (const QString& table : column(built, objects[0])) {
    const QString sql = QStringLiteral("select count(*) from %1").arg(table);
    EXPECT_EQ(scalar(copy, sql), scalar(built, sql)) << table.toStdString();
  }
  // The copy spares the disk waits a real database keeps.
  EXPECT_EQ(scalar(copy, "select MON$FORCED_WRITES from MON$DATABASE"), 0);
  // The fresh build goes through schema::createDatabase alone, without turning forced writes off,
  // so it keeps the engine's default.
  EXPECT_EQ(scalar(built, "select MON$FORCED_WRITES from MON$DATABASE"), 1);
}

TEST(SchemaCopy, EachTestHasItsOwn) {
  TestDatabase first;
  TestDatabase second;
  EXPECT_NE(first.file(), second.file());
  const QString count = "select count(*) from AVROUTE";
  const int before = scalar(second, count);
  db::Query q(first.db());
  q.setSql("insert into AVROUTE (ROUTE, NAME, KM) values (gen_id(GEN_AVROUTE, 1), 'Кольцо', 3)");
  q.exec();
  // The query was made without a transaction, so it ran in the default one that the constructor
  // set, and first.tr() commits it.
  first.tr().commit();
  EXPECT_EQ(scalar(first, count), before + 1);
  EXPECT_EQ(scalar(second, count), before);
  // A copy made after the insert still has the old count, so the insert reached neither the other
  // copy nor the file that copies are made from.
  TestDatabase next;
  EXPECT_EQ(scalar(next, count), before) << "the next test's copy is changed";
}

TEST(EmptyCopy, HoldsNoTablesAndEachTestHasItsOwn) {
  TestDatabase first(TestDatabase::Empty);
  TestDatabase second(TestDatabase::Empty);
  const QString tables = "select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0";
  EXPECT_EQ(scalar(first, tables), 0);
  first.db().executeImmediate("create table T (N integer)");
  first.tr().commit();
  EXPECT_EQ(scalar(first, tables), 1);
  EXPECT_EQ(scalar(second, tables), 0);
  // The empty copy also runs with forced writes off.
  EXPECT_EQ(scalar(second, "select MON$FORCED_WRITES from MON$DATABASE"), 0);
}

}  // namespace

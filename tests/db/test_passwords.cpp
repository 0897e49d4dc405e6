// The passwords an older version kept as text become salted hashes when the database is
// upgraded; a database made new holds none as text.
#include "db/schema.h"
#include "db/upgrade/context.h"
#include "db/upgrade/conversions.h"
#include "db/upgrade/schemascript.h"
#include "platform/database.h"
#include "platform/passwordhash.h"
#include "platform/query.h"
#include "support/testdatabase.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

using testsupport::TestDatabase;

struct Stored {
  bool passNull = true;
  QString pass;
  QString hash;  // empty when null
};

QMap<int, Stored> stored(TestDatabase& base) {
  db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
  db::Query q(base.db(), &tr);
  q.setSql("select USR, PASS, PASSHASH from USERS order by USR");
  QMap<int, Stored> out;
  for (q.open(); !q.eof(); q.next())
    out[int(q.field(0).asInt())] = {q.field(1).isNull(), q.field(1).asString(),
                                    q.field(2).asString()};
  return out;
}

// Runs the conversion in a context of its own; the runner's commit is the caller's to make.
void convert(TestDatabase& base, bool commit) {
  const upgrade::SchemaScript script(schema::script());
  db::Transaction tr(base.db());
  const upgrade::Progress progress;
  upgrade::Context ctx(base.db(), tr, script, progress, QString());
  upgrade::conversions::hashStoredPasswords(ctx);
  if (commit) {
    tr.commit();
  } else {
    tr.rollback();
  }
}

TEST(StoredPasswords, TextBecomesAHashOfItAndNothingElseChanges) {
  TestDatabase base;
  const QString kept = hashPassword("новый");
  {
    db::Transaction tr(base.db());
    db::Query q(base.db(), &tr);
    q.setSql("insert into USERS (USR, N, PASS, PASSHASH, TYP) values (:USR, :N, :PASS, :H, 1)");
    const struct {
      int usr;
      const char* pass;  // null when nullptr
      QString hash;
    } rows[] = {{2, "Секрет", {}}, {3, "", {}}, {4, nullptr, {}}, {5, "старый", kept}};
    for (const auto& r : rows) {
      q.param("USR").setInt(r.usr);
      q.param("N").setString(QString("u%1").arg(r.usr));
      if (r.pass) {
        q.param("PASS").setString(QString::fromUtf8(r.pass));
      } else {
        q.param("PASS").setNull();
      }
      if (r.hash.isEmpty()) {
        q.param("H").setNull();
      } else {
        q.param("H").setString(r.hash);
      }
      q.exec();
    }
    tr.commit();
  }
  const QMap<int, Stored> before = stored(base);

  // The conversion leaves the commit to the runner: rolled back, nothing of it stays.
  convert(base, false);
  const QMap<int, Stored> rolledBack = stored(base);
  for (int usr : before.keys()) {
    EXPECT_EQ(rolledBack[usr].pass, before[usr].pass) << usr;
    EXPECT_EQ(rolledBack[usr].hash, before[usr].hash) << usr;
  }

  convert(base, true);
  const QMap<int, Stored> after = stored(base);
  ASSERT_EQ(after.keys(), QList<int>({1, 2, 3, 4, 5}));
  // Each row answers to the password it answered to before, and to no other.
  const struct {
    int usr;
    QString right;
    QString wrong;
  } cases[] = {{1, "mirtbox", "MIRTBOX"},
               {2, "Секрет", "секрет"},
               {3, "", " "},
               {4, "", "x"},
               {5, "новый", "старый"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(after[c.usr].passNull) << c.usr;
    EXPECT_TRUE(verifyPassword(after[c.usr].hash, c.right)) << c.usr;
    EXPECT_FALSE(verifyPassword(after[c.usr].hash, c.wrong)) << c.usr;
  }
  // Hashes that were there are not made again.
  EXPECT_EQ(after[1].hash, before[1].hash);
  EXPECT_EQ(after[5].hash, kept);

  // Run again (after an interruption): nothing left to do, nothing changed.
  convert(base, true);
  const QMap<int, Stored> again = stored(base);
  for (int usr : after.keys()) EXPECT_EQ(again[usr].hash, after[usr].hash) << usr;
}

}  // namespace

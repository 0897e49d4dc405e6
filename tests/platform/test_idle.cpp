// A workstation left on a list must cost the server nothing: its browsing transaction may not
// hold back the garbage collection of what other workstations change meanwhile.
#include "platform/database.h"
#include "platform/query.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

// How far the oldest snapshot of the database stands behind its next transaction, from the
// monitoring tables: every committed change newer than that snapshot keeps its old version.
qint64 versionsKept(db::Database& d) {
  db::Transaction tr(d, db::Transaction::Access::ReadOnly);
  db::Query q(d, &tr);
  q.setSql("select MON$NEXT_TRANSACTION - MON$OLDEST_SNAPSHOT from MON$DATABASE");
  q.open();
  return q.field(0).asInt();
}

TEST(IdleWorkstation, BrowsingHoldsBackNobodysGarbageCollection) {
  TestDatabase base(TestDatabase::Empty);
  {
    db::Query q(base.db());
    q.setSql("create table T (ID integer not null primary key, V integer)");
    q.exec();
    base.tr().commit();
    q.setSql("insert into T values (1, 0)");
    q.exec();
    base.tr().commit();
  }
  constexpr int kUpdates = 500;
  struct Case {
    const char* what;
    db::Transaction::Access access;
    bool holdsBack;
  };
  // The read-write case shows that the measure can see an idle workstation at all.
  const Case cases[] = {
      {"read-only browsing", db::Transaction::Access::ReadOnly, false},
      {"a read-write transaction left open", db::Transaction::Access::ReadWrite, true}};
  for (const Case& c : cases) {
    auto idle = base.connectAgain();
    db::Transaction browse(*idle, c.access);
    db::Query list(*idle, &browse);
    list.setSql("select ID, V from T");
    list.open();  // and left there, as a person leaves a list on the screen

    auto busy = base.connectAgain();
    db::Query upd(*busy);
    upd.setSql("update T set V = V + 1 where ID = 1");
    for (int i = 0; i < kUpdates; ++i) {
      db::Transaction tr(*busy);
      upd.setTransaction(&tr);
      upd.exec();
      tr.commit();
    }
    const qint64 kept = versionsKept(*busy);
    if (c.holdsBack)
      EXPECT_GE(kept, kUpdates) << c.what;
    else
      EXPECT_LT(kept, 10) << c.what;
    EXPECT_TRUE(list.active()) << c.what;  // the list stayed open all along
    upd.setTransaction(nullptr);
  }
}

}  // namespace

#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/termination.h"
#include "platform/inifile.h"
#include "platform/query.h"
#include "support/messagerecorder.h"
#include "support/testdatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(Termination, SigtermReachesTheEventLoop) {
  int calls = 0;
  {
    TerminationWatch watch([&calls] { ++calls; });
    std::raise(SIGTERM);  // with the watch in place the process goes on
    for (int i = 0; i < 1000 && calls == 0; ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 1);
  }
  // Gone with its watch: the default handler is back (not raised here, it would end the test).
  struct sigaction now = {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// An edit not saved when the signal comes is rolled back, the period kept and the database
// closed; nothing waits for a person. (The exit code is seen from outside, with the waybill
// editor's test of the signal.)
TEST(Termination, EndingRollsBackOpenWorkAndClosesTheDatabase) {
  testsupport::TestDatabase base;
  QTemporaryDir dir;
  TBsp bsp;
  TDM dm(dir.filePath("Ini.ini"), bsp);
  const testsupport::Target t = testsupport::target();
  dm.DB.setDatabaseName(base.path());
  dm.DB.setLogin(t.user, t.password);
  dm.DB.connect();
  db::Query q(dm.DB, &dm.trList);
  q.setSql("insert into AVROUTE (ROUTE, NAME, KM) values (77, 'Недописанный', 1)");
  q.exec();

  testsupport::MessageRecorder messages;
  bsp.Dt1 = QDate(2026, 3, 1);
  bsp.Dt2 = QDate(2026, 3, 31);
  endOnTerminate(dm);
  EXPECT_FALSE(dm.DB.connected());
  // The process ends without the data module's destructor: the period is written before.
  IniFile ini(dir.filePath("Ini.ini"));
  EXPECT_EQ(ini.readDate("IDCONST", "dt1", {}), QDate(2026, 3, 1));
  EXPECT_EQ(ini.readDate("IDCONST", "dt2", {}), QDate(2026, 3, 31));
  EXPECT_FALSE(dm.trList.inTransaction());
  msg::error("после конца");
  EXPECT_TRUE(messages.messages.empty());  // the ending's own sink took it
  msg::setSink(nullptr);

  auto other = base.connectAgain();
  db::Transaction tr(*other);
  db::Query check(*other, &tr);
  check.setSql("select count(*) from AVROUTE where ROUTE = 77");
  check.open();
  EXPECT_EQ(check.field(0).asInt(), 0);
}

}  // namespace

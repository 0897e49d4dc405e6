// The program asked to end (SIGTERM: the desktop logging out, the system shutting down) while a
// person has the journal and a waybill open in its editor. Seen from outside, as the system sees
// it: a workstation of its own in a child process, the signal, its exit code.
#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/login.h"
#include "app/termination.h"
#include "app/user.h"
#include "platform/query.h"
#include "shell/fmavtmain.h"
#include "smallpool.h"
#include "support/messagerecorder.h"
#include "support/testdatabase.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/journal/ui/journal.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

const char kDatabaseVariable[] = "VEDOMIR_ENDING_DATABASE";
const char kTypeVariable[] = "VEDOMIR_ENDING_TYPES";
const char kReady[] = "WORKSTATION-READY";

// The workstation of the child process: logged in, main window, journal, the waybill in its
// editor, and (when asked) a return odometer typed and left but not saved. Then it waits for
// the signal; returning from here at all is a failure.
TEST(EditorEnding, DISABLED_WorkstationInTheChildProcess) {
  const QString path = qEnvironmentVariable(kDatabaseVariable);
  if (path.isEmpty()) GTEST_SKIP() << "started by EditorEnding.SigtermWithTheEditorOpen";
  const bool typing = qEnvironmentVariable(kTypeVariable) == QStringLiteral("1");
  testsupport::MessageRecorder messages;
  QTemporaryDir dir;
  TBsp bsp;
  TUser user;
  user.usr = 1;
  user.name = QStringLiteral("ADMIN");
  TDM dm(dir.filePath("Ini.ini"), bsp);
  const testsupport::Target t = testsupport::target();
  dm.DB.setDatabaseName(path);
  dm.DB.setLogin(t.user, t.password);
  dm.DB.connect();
  InitBspFromUser(user, bsp);
  dm.setUser(user);
  TerminationWatch watch([&dm] { terminateProgram(dm); });
  TfmAvtMain mainWindow(dm, bsp, user);
  mainWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));

  journal::Filter filter = journal::filterFrom(bsp, user);
  filter.dt1 = QDate(2026, 11, 1);
  filter.dt2 = QDate(2026, 11, 30);
  TfmLsApl journal(dm.context(), filter);
  auto* watcher = new QTimer(&journal);
  watcher->setInterval(20);
  bool editing = false;
  watcher->callOnTimeout([&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!editing && w == &journal && journal.currentKey() == 1) {
      editing = true;
      // Out of this timer's slot (a timer does not fire again while its slot runs): the editor's
      // own modal loop, where the signal finds it.
      QTimer::singleShot(0, &journal, [&journal] { journal.EditActionExecute(); });
      return;
    }
    auto* editor = qobject_cast<TfmEdApl*>(w);
    if (!editor || !editor->isVisible()) return;
    watcher->stop();
    if (typing) {
      auto* kmout = static_cast<QLineEdit*>(editor->control(QStringLiteral("KMOUT")));
      kmout->setFocus();
      kmout->selectAll();
      QTest::keyClicks(kmout, "1500");
      editor->control(QStringLiteral("KMIN"))->setFocus();
    }
    for (const QString& text : messages.texts()) std::fprintf(stderr, "%s\n", qPrintable(text));
    std::printf("%s\n", kReady);
    std::fflush(stdout);
  });
  watcher->start();
  journal.Execute(1, rights::kAll, false);
  ADD_FAILURE() << "the journal ended before the signal";
}

// Ten times over, untouched and with a value typed: the signal ends the workstation with 143,
// silently, and what was typed is not written. The database is not left locked or half-changed.
TEST(EditorEnding, SigtermWithTheEditorOpenEndsWith143AndWritesNothing) {
  testsupport::TestDatabase base;
  for (const char* s : testsupport::kSmallPool) {
    db::Query q(base.db());
    q.setSql(QString::fromUtf8(s));
    q.exec();
  }
  base.tr().commit();
  constexpr int kRuns = 10;
  for (int run = 0; run < kRuns; ++run) {
    const bool typing = run % 2 == 1;
    SCOPED_TRACE(testing::Message() << "run " << run << (typing ? ", typed" : ", untouched"));
    base.db().disconnect();  // an embedded database is held by one process at a time
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDatabaseVariable), base.path());
    env.insert(QString::fromLatin1(kTypeVariable), typing ? QStringLiteral("1") : QString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=EditorEnding.DISABLED_WorkstationInTheChildProcess")});
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray out;
    while (!out.contains(kReady) && child.state() == QProcess::Running) {
      child.waitForReadyRead(60000);
      out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains(kReady))
        << out.toStdString() << child.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString err = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(child.exitCode(), kTerminatedExitCode) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Ошибка"))) << err.toStdString();
    EXPECT_FALSE(out.contains("[  FAILED  ]")) << out.toStdString();

    base.db().connect();
    db::Transaction tr(base.db());
    db::Query q(base.db(), &tr);
    q.setSql("select KMOUT from AVROADLIST where ROADLIST = 1");
    q.open();
    EXPECT_EQ(q.field(0).asInt(), 1000);
    q.close();
    // Nobody holds the row: it can be changed at once (nowait).
    q.setSql("update AVROADLIST set KMOUT = 1000 where ROADLIST = 1");
    EXPECT_NO_THROW(q.exec());
    tr.rollback();
  }
}

}  // namespace

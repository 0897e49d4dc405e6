// A workstation where a person works (main window, journal, the waybill editor and its line
// tabs) holds no read-write transaction between the changes: another workstation's updates are
// not held back from the garbage collection while the person thinks. Measured on the server's
// own monitoring tables, for the data module's attachment.
#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/login.h"
#include "app/user.h"
#include "platform/query.h"
#include "shell/fmavtmain.h"
#include "support/datamodulefixture.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/journal/ui/journal.h"

#include "smallpool.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The read-write transactions this attachment has started and not ended, as the server sees
// them (whether idle or running a statement; the read-only one that asks is not among them).
QList<qint64> writesHeld(db::Database& d) {
  db::Transaction tr(d, db::Transaction::Access::ReadOnly);
  db::Query q(d, &tr);
  q.setSql(
      "select MON$TRANSACTION_ID from MON$TRANSACTIONS where MON$ATTACHMENT_ID = "
      "CURRENT_CONNECTION and MON$READ_ONLY = 0");
  QList<qint64> ids;
  for (q.open(); !q.eof(); q.next()) ids << q.field(0).asInt();
  return ids;
}

class WorkstationTransactions : public testsupport::DataModuleFixture {
 protected:
  void SetUp() override {
    for (const char* s : testsupport::kSmallPool) run(QString::fromUtf8(s));
    InitBspFromUser(user_, bsp_);
    dm_.setUser(user_);
  }
  // Records what is held after a step of the person's work.
  void step(const QString& what) {
    const QList<qint64> held = writesHeld(dm_.DB);
    if (!held.isEmpty()) heldAfter_ << what;
  }
  TUser user_;
  QStringList heldAfter_;
};

TEST_F(WorkstationTransactions, TheMeasureSeesATransactionLeftOpen) {
  db::Transaction tr(dm_.DB);
  db::Query q(dm_.DB, &tr);
  q.setSql("update AVROADLIST set KMOUT = KMOUT where ROADLIST = 1");
  q.exec();
  EXPECT_EQ(writesHeld(dm_.DB).size(), 1);
  tr.rollback();
  EXPECT_TRUE(writesHeld(dm_.DB).isEmpty());
}

// Every step of a person's work, with the windows still open after it: none leaves a read-write
// transaction behind, not even the save or the line tabs.
TEST_F(WorkstationTransactions, NoneHeldWithTheJournalAndTheEditorOpen) {
  TfmAvtMain mainWindow(dm_, bsp_, user_);
  mainWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
  step("the main window's first showing");

  journal::Filter filter = journal::filterFrom(bsp_, user_);
  filter.dt1 = QDate(2026, 11, 1);
  filter.dt2 = QDate(2026, 11, 30);
  TfmLsApl journal(dm_.context(), filter);
  bool edited = false;
  auto* watcher = new QTimer(&journal);
  watcher->setInterval(20);
  bool opened = false;
  watcher->callOnTimeout([&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!opened && w == &journal) {
      opened = true;
      step("the journal opened");
      // Out of this timer's slot, which does not fire again while it runs.
      QTimer::singleShot(0, &journal, [&] {
        journal.EditActionExecute();
        step("the editor closed");
        journal.reject();
      });
      return;
    }
    auto* ed = qobject_cast<TfmEdApl*>(w);
    if (!ed || !ed->isVisible() || edited) return;
    edited = true;
    watcher->stop();
    step("the editor opened");
    auto* kmout = static_cast<QLineEdit*>(ed->control(QStringLiteral("KMOUT")));
    kmout->setFocus();
    kmout->selectAll();
    QTest::keyClicks(kmout, "1180");
    ed->control(QStringLiteral("KMIN"))->setFocus();
    step("a value typed and left (the header rules ran)");
    EXPECT_TRUE(ed->Save());
    step("the save");
    for (int i = 1; i < ed->tabs()->count(); ++i) {
      if (!ed->tabs()->isTabVisible(i)) continue;
      ed->tabs()->setCurrentIndex(i);
      step(QStringLiteral("the tab \"%1\"").arg(ed->tabs()->tabText(i)));
    }
    ed->tabs()->setCurrentIndex(0);
    step("back on the face");
    testsupport::closeEditor(ed);
  });
  watcher->start();
  journal.Execute(1, rights::kAll, false);
  EXPECT_TRUE(edited);
  EXPECT_TRUE(heldAfter_.isEmpty()) << "held after: " << heldAfter_.join("; ").toStdString();
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("\n").toStdString();

  // And so the server goes on collecting: what another workstation changes now is not held
  // back by this one, still on its main window.
  auto other = base_.connectAgain();
  qint64 firstOfThem = 0;
  for (int i = 0; i < 20; ++i) {
    db::Transaction tr(*other);
    db::Query q(*other, &tr);
    q.setSql("update AVROADLIST set KMIN = KMIN where ROADLIST = 1");
    q.exec();
    if (i == 0) {
      db::Query id(*other, &tr);
      id.setSql("select CURRENT_TRANSACTION from RDB$DATABASE");
      id.open();
      firstOfThem = id.field(0).asInt();
    }
    tr.commit();
  }
  db::Transaction tr(*other, db::Transaction::Access::ReadOnly);
  db::Query q(*other, &tr);
  q.setSql(
      "select min(MON$TRANSACTION_ID) from MON$TRANSACTIONS where MON$READ_ONLY = 0 and "
      "MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
  q.open();
  const QVariant oldest = q.field(0).asVariant();
  EXPECT_TRUE(oldest.isNull() || oldest.toLongLong() > firstOfThem)
      << "the oldest active transaction of another attachment: " << oldest.toLongLong();
}

}  // namespace

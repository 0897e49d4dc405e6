/*
 * Drives the wait window, the console progress sink and NewReportFile. ShowWait returns one shared
 * TfmWait, which the tests inspect through its accessors. They press its Stop button or Escape key
 * and check that step and checkpoint then throw WaitCancelled. ConsoleWait writes to a tmpfile
 * that is read back line by line. NullWait takes the same calls and writes nothing.
 */
#include "framework/routines.h"
#include "framework/ui/fmwait.h"
#include "framework/waitsink.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(WaitWindow, ShowsTheStageAndTheProgressAndStopsOnTheButton) {
  TfmWait* wait = ShowWait();
  ASSERT_NE(wait, nullptr);
  // A second ShowWait returns the same window.
  EXPECT_EQ(ShowWait(), wait);  // one window for the program
  EXPECT_EQ(wait->windowTitle(), QStringLiteral("Пожалуйста, подождите..."));
  EXPECT_EQ(wait->findChild<QLabel*>(QStringLiteral("lbMess")), wait->lbMess());
  EXPECT_EQ(wait->findChild<QProgressBar*>(QStringLiteral("pb")), wait->pb());
  EXPECT_EQ(wait->stopButton()->text(), QStringLiteral("Прервать"));

  SetWaitMessage(QStringLiteral("Формирование отчета..."));
  EXPECT_EQ(wait->lbMess()->text(), QStringLiteral("Формирование отчета..."));
  // start sets the bar's maximum, and each step moves it on by one.
  wait->start(4);
  EXPECT_EQ(wait->pb()->maximum(), 4);
  wait->step();
  wait->step();
  EXPECT_EQ(wait->pb()->value(), 2);
  EXPECT_FALSE(wait->cancelled());

  QTest::mouseClick(wait->stopButton(), Qt::LeftButton);
  EXPECT_TRUE(wait->cancelled());
  // Once the user has cancelled, the next step or checkpoint throws WaitCancelled, which ends the
  // caller's loop.
  EXPECT_THROW(wait->step(), WaitCancelled);
  EXPECT_THROW(wait->checkpoint(), WaitCancelled);
  HideWait();
  SetWaitMessage(QStringLiteral("после"));  // nothing to show it in: no harm
}

TEST(WaitWindow, EscapeAndClosingAskToStopRatherThanHide) {
  ScopedWait scoped;
  TfmWait& wait = scoped.window();
  // Escape only marks the wait as cancelled. The window stays visible, and close() is refused.
  QTest::keyClick(&wait, Qt::Key_Escape);
  EXPECT_TRUE(wait.cancelled());
  EXPECT_TRUE(wait.isVisible());
  EXPECT_FALSE(wait.close());
}

TEST(WaitWindow, ALongCountIsShownInProportion) {
  ScopedWait scoped;
  TfmWait& wait = scoped.window();
  wait.start(50'000);
  for (int i = 0; i < 25'000; ++i) wait.advance();
  // A count of 50 000 gets a bar of 1000, so 25 000 advances show as 500.
  EXPECT_EQ(wait.pb()->maximum(), 1000);
  EXPECT_EQ(wait.pb()->value(), 500);
}

TEST(ConsoleWait, PrintsTheStagesAndEveryTenthOfTheWay) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    ConsoleWait wait(f);
    wait.message(QStringLiteral("Формирование документа..."));
    wait.start(25);
    for (int i = 0; i < 25; ++i) wait.step();
    // NullWait writes nothing, so the last line is still the 100% line.
    NullWait none;
    none.start(3);
    none.step();
  }
  std::rewind(f);
  QByteArray text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) text += buf;
  std::fclose(f);
  const QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.first(), QStringLiteral("Формирование документа..."));
  EXPECT_EQ(lines.last(), QStringLiteral("  25 из 25 (100%)"));
  // The stage line and the progress lines at tenths of the way stay within twelve lines. The
  // percent is a whole number: 3 of 25 shows 12%.
  EXPECT_LE(lines.size(), 12);
  EXPECT_TRUE(lines.contains(QStringLiteral("  3 из 25 (12%)")));
}

TEST(NewReportFile, TheNextFreeNameWithoutACopy) {
  QTemporaryDir dir;
  const QString work = dir.filePath("reports");
  // The work folder does not exist yet, and nothing is copied: only a free name comes back.
  const QString first = NewReportFile(QStringLiteral(".xlsx"), work);
  EXPECT_EQ(first, QDir(work).filePath("rep00.xlsx"));
  EXPECT_FALSE(QFile::exists(first));
  // An old report that nobody holds gives its name; one held open does not.
  QFile old(first);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  // An old report that nobody holds is removed to free its name. Once the lock file exists, the
  // next name is given instead.
  EXPECT_EQ(NewReportFile(QStringLiteral(".xlsx"), work), first);
  EXPECT_FALSE(QFile::exists(first));
  QFile lock(QDir(work).filePath(".~lock.rep00.xlsx#"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();
  EXPECT_EQ(NewReportFile(QStringLiteral(".xlsx"), work), QDir(work).filePath("rep01.xlsx"));
}

}  // namespace

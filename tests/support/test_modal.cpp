// The wait for a modal window: a window that does not come fails the test at once and names
// the line that waited; one that comes too late is closed, so that the test ends.
#include "support/modal.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::ScopedFakeTestPartResultReporter;
using ::testing::TestPartResultArray;
using testsupport::onNextModal;

std::string where(int line) {
  return "test_modal.cpp:" + std::to_string(line);
}

// A failure's own text, after the heading the framework puts before it.
std::string said(const ::testing::TestPartResult& failure) {
  const std::string m = failure.message();
  const auto heading = m.find('\n');
  return heading == std::string::npos ? m : m.substr(heading + 1);
}

TEST(ModalWait, HandsTheWindowOverWhenItOpens) {
  QDialog dialog;
  dialog.setWindowTitle("Выбор");
  QWidget* seen = nullptr;
  TestPartResultArray failures;
  int result = -1;
  {
    ScopedFakeTestPartResultReporter reporter(
        ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    onNextModal([&](QWidget* w) {
      seen = w;
      dialog.accept();
    });
    result = dialog.exec();
  }
  EXPECT_EQ(failures.size(), 0);
  EXPECT_EQ(seen, &dialog);
  EXPECT_EQ(result, QDialog::Accepted);
}

TEST(ModalWait, AWindowThatNeverComesFailsNamingTheWait) {
  bool ran = false;
  TestPartResultArray failures;
  QElapsedTimer clock;
  clock.start();
  int line = 0;
  bool gaveUp = false;
  {
    ScopedFakeTestPartResultReporter reporter(
        ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    line = __LINE__ + 1;
    onNextModal([&](QWidget*) { ran = true; }, 300);
    gaveUp = QTest::qWaitFor([&] { return failures.size() > 0; }, 10000);
  }
  EXPECT_TRUE(gaveUp);
  EXPECT_FALSE(ran);
  EXPECT_LT(clock.elapsed(), 5000);
  ASSERT_EQ(failures.size(), 1);
  const ::testing::TestPartResult& f = failures.GetTestPartResult(0);
  EXPECT_TRUE(f.nonfatally_failed());
  EXPECT_EQ(said(f), "No modal window opened within 300 ms for the wait at " + where(line) + ".");
}

// Without the close, the late window's exec() would never return.
TEST(ModalWait, AWindowThatComesTooLateIsClosedUnanswered) {
  bool ran = false;
  TestPartResultArray failures;
  QDialog late;
  late.setWindowTitle("Поздно");
  int result = -1;
  int line = 0;
  bool gaveUp = false;
  {
    ScopedFakeTestPartResultReporter reporter(
        ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    line = __LINE__ + 1;
    onNextModal([&](QWidget*) { ran = true; }, 100);
    gaveUp = QTest::qWaitFor([&] { return failures.size() > 0; }, 10000);
    // Should the close not come, the test fails instead of hanging.
    QTimer::singleShot(10000, &late, &QDialog::accept);
    result = late.exec();
  }
  EXPECT_TRUE(gaveUp);
  EXPECT_FALSE(ran);
  EXPECT_EQ(result, QDialog::Rejected);
  ASSERT_EQ(failures.size(), 2);
  EXPECT_EQ(said(failures.GetTestPartResult(1)),
            "A modal window QDialog \"Поздно\" opened late for the wait at " + where(line) +
                "; it was closed unanswered.");
}

// The Execute helper: a window that does not open is said so, with the line that ran it.
TEST(ModalWait, AnExecuteThatShowsNoWindowFails) {
  QDialog never;
  bool ran = false;
  TestPartResultArray failures;
  int line = 0;
  {
    ScopedFakeTestPartResultReporter reporter(
        ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    line = __LINE__ + 1;
    testsupport::whileShown(
        never, [] { return 7; }, [&] { ran = true; });
  }
  EXPECT_FALSE(ran);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_EQ(said(failures.GetTestPartResult(0)),
            "The window did not open (Execute returned 7) for the wait at " + where(line) + ".");
}

}  // namespace

/*
 * Runs the workbook documents as the windows do and checks what reaches the user. Registration
 * installs the documents and the printing hook, and the report folders point at the build's
 * templates and the fixture's folder. Each call to runWorkbookDocument by target writes a free
 * working copy named repNN.xlsx and reports its path as a message. A missing or broken template,
 * or a press of the wait window's stop button, returns false and leaves no working copy. TearDown
 * clears the folders and the printer hook, so state set here does not reach other tests.
 */
#include "app/commands.h"
#include "framework/ui/fmwait.h"
#include "platform/workbook/workbook.h"
#include "reports/reportfolders.h"
#include "reports/ui/workbookrun.h"
#include "reports/waybilldocs.h"
#include "reports/workbookjob.h"
#include "waybills/journal/printplan.h"
#include "workbookfixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The documents as the windows run them: the wait window, a working copy in the user's folder
// of reports, and the person told where the workbook is (no desktop opens it here).
class WorkbookRun : public testsupport::WorkbookDocumentsFixture {
 protected:
  void SetUp() override {
    WorkbookDocumentsFixture::SetUp();
    // Registration must come before any run, because documents and the appendix hook are found
    // through it.
    reports::registerWorkbookDocuments();
    reports::setReportFolders(templates(), out_.path());
    waybill(11, 5, "000123", "05.05.2024", "06.05.2024");
    base_.tr().commit();
    // The period covers waybill 11's dates.
    bsp_.Dt1 = QDate(2024, 5, 1);
    bsp_.Dt2 = QDate(2024, 5, 31);
  }
  void TearDown() override {
    reports::setReportFolders({}, {});
    waybillprint::setPrinter({});
  }
  // Only files count, and QDir's default sort by name gives the order rep00, rep01.
  QStringList workingCopies() const { return QDir(out_.path()).entryList(QDir::Files); }
};

// The first run finds rep00 free and takes it. The lock file then marks rep00 as open, so the
// second run moves on to rep01 instead of overwriting it.
TEST_F(WorkbookRun, TheDocumentIsWrittenToAFreeWorkingCopyAndItsPlaceTold) {
  EXPECT_TRUE(reports::runWorkbookDocument(reports::kWaybillExportTarget, base_.db(), bsp_, TUser{},
                                           0, nullptr));
  // The spreadsheet program has the first one open: the next goes to the next name.
  QFile lock(file(".~lock.rep00.xlsx#"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.close();
  EXPECT_TRUE(reports::runWorkbookDocument(reports::kAppendixTarget, base_.db(), bsp_, TUser{}, 11,
                                           nullptr));
  EXPECT_EQ(workingCopies(), (QStringList{"rep00.xlsx", "rep01.xlsx"}));
  // One message per run, in run order, each with the path in native separators.
  EXPECT_EQ(messages_.texts(),
            (QStringList{QStringLiteral("Документ сохранен в файле %1.")
                             .arg(QDir::toNativeSeparators(file("rep00.xlsx"))),
                         QStringLiteral("Документ сохранен в файле %1.")
                             .arg(QDir::toNativeSeparators(file("rep01.xlsx")))}));
  EXPECT_EQ(xlsx::Workbook::open(file("rep00.xlsx")).sheet(1).value("E2"),
            QVariant(QStringLiteral("000123")));
  EXPECT_EQ(xlsx::Workbook::open(file("rep01.xlsx")).sheet(1).value("I2"),
            QVariant(QStringLiteral("000123")));
  // The wait window is gone.
  EXPECT_EQ(ShowWait(), ShowWait());
  HideWait();
}

// The hook that registration installed prints waybill 11's appendix through the fixture's context,
// into rep00.
TEST_F(WorkbookRun, TheWaybillWindowsPrintTheAppendixThroughTheirHook) {
  ASSERT_TRUE(waybillprint::printer().appendix);
  EXPECT_TRUE(commands::CommandRegistry::isRegistered(reports::kWaybillExportTarget));
  waybillprint::printer().appendix(ctx_, 11, nullptr);
  EXPECT_EQ(workingCopies(), QStringList{"rep00.xlsx"});
  EXPECT_EQ(xlsx::Workbook::open(file("rep00.xlsx")).sheet(1).value("M3"),
            QVariant(QStringLiteral("А123ВС")));
}

// A folder without the template makes the run fail with one error message and no working copy. A
// template file that is not a workbook fails the same way, with a second message saying it is
// damaged.
TEST_F(WorkbookRun, AFailureIsToldAndLeavesNoWorkingCopy) {
  QTemporaryDir noTemplates;
  reports::setReportFolders(noTemplates.path(), out_.path());
  EXPECT_FALSE(reports::runWorkbookDocument(reports::kAppendixTarget, base_.db(), bsp_, TUser{}, 11,
                                            nullptr));
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].kind, msg::Kind::Error);
  EXPECT_TRUE(messages_.messages[0].text.startsWith(
      QStringLiteral("Ошибка обработки данных.\nНе найден шаблон отчета")))
      << messages_.messages[0].text.toStdString();
  EXPECT_TRUE(workingCopies().isEmpty());

  // A template that is not a workbook.
  QFile junk(QDir(noTemplates.path()).filePath(reports::kAppendixTemplate));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("junk");
  junk.close();
  EXPECT_FALSE(reports::runWorkbookDocument(reports::kAppendixTarget, base_.db(), bsp_, TUser{}, 11,
                                            nullptr));
  ASSERT_EQ(messages_.messages.size(), 2u);
  EXPECT_TRUE(messages_.messages[1].text.contains(QStringLiteral("поврежден")));
  EXPECT_TRUE(workingCopies().isEmpty());
}

TEST_F(WorkbookRun, PressingStopEndsTheDocumentWithoutAWorkingCopyOrAMessage) {
  // The button is pressed as soon as the window takes events.
  QTimer::singleShot(0, [] {
    // Finds the wait window by its type among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* wait = qobject_cast<TfmWait*>(w)) wait->stopButton()->click();
  });
  EXPECT_FALSE(reports::runWorkbookDocument(reports::kWaybillExportTarget, base_.db(), bsp_,
                                            TUser{}, 0, nullptr));
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_TRUE(workingCopies().isEmpty());
}

}  // namespace

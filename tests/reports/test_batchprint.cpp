#include "app/commandline.h"
#include "platform/workbook/workbook.h"
#include "reports/reportfolders.h"
#include "reports/waybillforms/batchprint.h"
#include "reports/waybillforms/forms.h"
#include "reports/waybillforms/workbookforms.h"
#include "support/goldenpool.h"
#include "waybills/journal/printplan.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using waybillforms::BatchWaybill;
namespace wp = waybillprint;

// The small pool with a vehicle on each kind of print: А111АА and Е333ЕЕ passenger cars (drawn,
// with their reverses), a truck crane on the workbook К-1, a passenger car two to a sheet, and a
// vehicle whose form is not drawn. Two pairs leave at the same minute: the vehicle's key orders
// them.
class BatchPrint : public testsupport::GoldenPool {
 protected:
  void SetUp() override {
    // The first form the program does not draw yet, and the form type that chooses it.
    for (const auto& [tpl, form] : {std::pair{1, int(wp::kConstructionMachine)},
                                    {2, int(wp::kSpecialVehicle)},
                                    {3, int(wp::kServiceBus)}}) {
      if (waybillforms::drawnForm(form, false)) continue;
      undrawnTpl_ = tpl;
      undrawn_ = form;
      break;
    }
    const QString undrawnKind = QStringLiteral("(5, 'НЕ НАРИСОВАН', %1)").arg(undrawnTpl_);
    for (const QString& s : {
             QStringLiteral("update AVCAR set KIND=2 where CAR=1"),
             QStringLiteral("insert into AVKIND (KIND, NAME, TPL) values (3, 'КРАНЫ К-1', 4)"),
             QStringLiteral("insert into AVKIND (KIND, NAME, TPL) values (4, 'ПО 2 НА А4', 5)"),
             QStringLiteral("insert into AVKIND (KIND, NAME, TPL) values ") + undrawnKind,
             car(4, 3, "К444КК"), car(5, 4, "М555ММ"), car(6, 5, "Н666НН"),
             waybill(40, 5, "N40", "2024-05-05", 8), waybill(41, 4, "К/41", "2024-05-05", 8),
             waybill(42, 5, "N42", "2024-05-06", 9), waybill(43, 6, "N43", "2024-05-07", 10),
             waybill(44, 6, "N44", "2024-06-07", 10),  // after the period
         })
      base_.exec(s);
    reports::setReportFolders(QStringLiteral(VEDOMIR_TEMPLATES_DIR), work_.path());
  }
  void TearDown() override { reports::setReportFolders({}, {}); }

  static QString car(int key, int kind, const char* number) {
    return QStringLiteral(
               "insert into AVCAR (CAR, DISMISS, SUBDIV, KIND, MARK, STNUMBER, FUEL) "
               "values (%1, 0, 1, %2, 1, '%3', 1)")
        .arg(key)
        .arg(kind)
        .arg(QString::fromUtf8(number));
  }
  static QString waybill(int key, int car, const char* number, const char* day, int hour) {
    return QStringLiteral(
               "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, WORKTYPE, "
               "DATEIN, HIN, MINUTIN, DATEOUT, HOUT, MOUT) values (%1, '%2', %3, 1, 1, "
               "1, '%4', %5, 0, '%4', 17, 0)")
        .arg(key)
        .arg(QString::fromUtf8(number))
        .arg(car)
        .arg(QLatin1String(day))
        .arg(hour);
  }

  int print(const QStringList& args) {
    return waybillforms::printCommand(
        cmdline::parse(QStringList{QStringLiteral("vedomir"), QStringLiteral("--print")} + args));
  }

  int undrawnTpl_ = 0;
  int undrawn_ = 0;
  QTemporaryDir work_;
};

// The pages of a PDF file, counted by its page objects.
int pdfPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QString text = QString::fromLatin1(file.readAll());
  return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

TEST_F(BatchPrint, TheWaybillsOfThePeriodInTheJournalsOrder) {
  struct Case {
    int car;
    QList<int> keys;
  };
  const Case cases[] = {
      {0, {11, 12, 13, 20, 41, 40, 42, 43, 14, 30, 21}},
      {1, {11, 12, 13, 14}},
      {9, {}},
  };
  for (const Case& c : cases) {
    const QList<BatchWaybill> rows =
        waybillforms::periodWaybills(base_.db(), base_.tr(), periodStart(), periodEnd(), c.car);
    QList<int> keys;
    for (const BatchWaybill& w : rows) keys << w.key;
    EXPECT_EQ(keys, c.keys) << "car " << c.car;
  }
  const QList<BatchWaybill> rows =
      waybillforms::periodWaybills(base_.db(), base_.tr(), periodStart(), periodEnd(), 0);
  ASSERT_EQ(rows.size(), 11);
  EXPECT_EQ(rows[0].form, wp::kPassengerCar);
  EXPECT_EQ(rows[0].number, "N11");
  EXPECT_EQ(rows[4].form, wp::kTruckCraneK1);
  EXPECT_EQ(rows[5].form, wp::kTwoPerPage);
}

TEST_F(BatchPrint, WritesTheDrawnSidesIntoOnePdfAndEachWorkbookForm) {
  if (undrawn_ == 0) GTEST_SKIP() << "every report-page form is drawn";
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code =
      print({base_.path(), "--from", "01.05.2024", "--to", "31.05.2024", "--out", out.path()});
  const QString said = QString::fromStdString(testing::internal::GetCapturedStdout());
  const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
  ASSERT_EQ(code, 0) << errors.toStdString();

  // The sides the journal's batch would print on paper, in its plan.
  QList<wp::Row> rows;
  for (const BatchWaybill& w :
       waybillforms::periodWaybills(base_.db(), base_.tr(), periodStart(), periodEnd(), 0))
    rows << wp::Row{w.key, w.form};
  int drawn = 0;
  for (const wp::Step& step : wp::batchPlan(rows))
    if ((step.kind == wp::Step::Front || step.kind == wp::Step::Reverse) &&
        waybillforms::drawnForm(step.form, step.kind == wp::Step::Reverse))
      ++drawn;
  EXPECT_GE(drawn, 10) << "five passenger car waybills, front and reverse";
  const QDir folder(out.path());
  const QString pdf = folder.filePath("Путевые листы 01.05.2024-31.05.2024.pdf");
  EXPECT_EQ(pdfPages(pdf), drawn);

  const QString k1 = folder.filePath("Путевой лист № К_41.xlsx");
  const QString pairs = folder.filePath("Путевые листы по 2 на А4 01.05.2024-31.05.2024.xlsx");
  for (const QString& file : {pdf, k1, pairs}) {
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(file))) << said.toStdString();
  }
  EXPECT_EQ(xlsx::Workbook::open(k1).sheetCount(), 1);
  EXPECT_GE(xlsx::Workbook::open(pairs).sheetCount(), 1);
  EXPECT_EQ(folder.entryList(QDir::Files).size(), 3) << folder.entryList().join(' ').toStdString();

  // The waybill of the form not drawn is named once, with its form; the rest are printed.
  const QString skipped = QStringLiteral("Путевой лист № N43: форма \"%1\" пока не печатается")
                              .arg(waybillforms::formName(undrawn_));
  EXPECT_EQ(errors.count(skipped), 1) << errors.toStdString();
  EXPECT_FALSE(errors.contains("N44")) << "after the period";
}

TEST_F(BatchPrint, ExitCodes) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  const QString nowhere = QDir(out.path()).filePath("missing/none.fdb");
  struct Case {
    QStringList args;
    int code;
    int files;  // written into the folder
  };
  const QStringList period{"--from", "01.05.2024", "--to", "31.05.2024"};
  const QStringList to{"--out", out.path()};
  const Case cases[] = {
      {QStringList{nowhere} + period + to, 1, 0},
      {QStringList{base_.path()} + period + QStringList{"--out", out.path() + "/none"}, 2, 0},
      {QStringList{base_.path(), "--from", "01.01.2023", "--to", "31.01.2023"} + to, 0, 0},
      {QStringList{base_.path()} + period + QStringList{"--car", "1"} + to, 0, 1},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = print(c.args);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << c.args.join(' ').toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), c.files)
        << c.args.join(' ').toStdString();
  }
  // One vehicle's waybills, all passenger cars: the PDF alone, front and reverse of each.
  EXPECT_EQ(pdfPages(QDir(out.path()).filePath("Путевые листы 01.05.2024-31.05.2024.pdf")), 8);

  // The two-to-a-sheet workbook, the batch's last file, cannot be made (no template) after the
  // К-1 workbook was made and the sides drawn: nothing of the batch is left in the folder, not
  // even the folder it was made in.
  QTemporaryDir k1Only;
  QTemporaryDir failed;
  ASSERT_TRUE(QFile::copy(QDir(VEDOMIR_TEMPLATES_DIR).filePath(reports::kTruckCraneK1Template),
                          QDir(k1Only.path()).filePath(reports::kTruckCraneK1Template)));
  reports::setReportFolders(k1Only.path(), work_.path());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(print(QStringList{base_.path()} + period + QStringList{"--out", failed.path()}), 1);
  testing::internal::GetCapturedStdout();
  const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
  EXPECT_TRUE(errors.contains(reports::kTwoPerPageTemplate)) << errors.toStdString();
  EXPECT_EQ(QDir(failed.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

}  // namespace

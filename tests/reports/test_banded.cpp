#include "app/bsp.h"
#include "app/commandline.h"
#include "app/commands.h"
#include "platform/database.h"
#include "platform/query.h"
#include "platform/report/pagemodel.h"
#include "platform/report/runner.h"
#include "platform/workbook/workbook.h"
#include "reports/catalogue.h"
#include "reports/reportrun.h"
#include "reports/ui/registration.h"
#include "support/fuelchainfixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using report::BandKind;

const QDate kMay1(2024, 5, 1);
const QDate kMay31(2024, 5, 31);

// Vehicle 1 А111АА КАМАЗ-5511 with its first driver Иванов И.И., vehicle 2 В222ВВ without a
// mark. Waybills of vehicle 1 (departure, the header's remainders, start and end lines of its
// fuel 1, oil lines of fuel 2):
//   10 30.04 08:00  ends 40,5                      end lines 40,5
//   11 02.05 08:00  40,5 -> 40,49 (filled 0)        start 12,2 (header 12,7), oil start 5
//   12 02.05 08:30  40,5 -> 30                      start 40, end 30
//   13 03.05 09:00  30 -> 30                        start 31, end 30
// and of vehicle 2: 20 04.05 00:00 -> 17:40, worked 7 h 40 min, nothing before it.
class BandedReports : public testsupport::FuelChainFixture {
 protected:
  static void SetUpTestSuite() { registerReports(); }

  BandedReports() {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'КАМАЗ-5511')",
             "insert into AVFUEL (FUEL, NAME) values (1, 'ДТ')",
             "insert into AVFUEL (FUEL, NAME) values (2, 'Масло М-8')",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK) values (1, 0, 'А111АА', 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK) values (2, 0, 'В222ВВ', NULL)",
             "insert into AVDRIVER (DRIVER, FULLINIT, DISMISS) values (1, 'Иванов И.И.', 0)",
             "insert into AVFASTENING (FASTEN, CAR, DRIVER, FIRSTDR) values (1, 1, 1, 1)",
             "insert into AVCLIENT (CLIENT, NAME) values (1, 'Стройтрест')",
             "insert into AVCLIENT (CLIENT, NAME) values (2, 'Горводоканал')",
         })
      run(QString::fromUtf8(s));
    waybill(10, 1, "2024-04-30", 8, 0, "0", "40.5");
    line(10, 1, 2, "40.5");
    waybill(11, 1, "2024-05-02", 8, 0, "12.7", "40.49");
    line(11, 1, 0, "12.2");
    line(11, 2, 0, "5");
    waybill(12, 1, "2024-05-02", 8, 30, "40.5", "30");
    line(12, 1, 0, "40");
    line(12, 1, 2, "30");
    waybill(13, 1, "2024-05-03", 9, 0, "30", "30");
    line(13, 1, 0, "31");
    line(13, 1, 2, "30");
    waybill(20, 2, "2024-05-04", 0, 0, "0", "0");
    run("update AVROADLIST set HOUT=17, MOUT=40, HOURS=7, MINUTES=40, KM=120, NORM=10.25, "
        "FACT=11 where ROADLIST=20");
    run("update AVROADLIST set HOURS=8, KM=80, NORM=20.5, FACT=20 where ROADLIST=11");
    run("insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT) values (2, 11, 2)");
    run("insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT) values (1, 11, 1)");
    bsp_.Dt1 = kMay1;
    bsp_.Dt2 = kMay31;
    bsp_.MainRank = QStringLiteral("Диспетчер");
    bsp_.MainChief = QStringLiteral("Петрова А.А.");
    bsp_.AvtRank = QStringLiteral("Начальник автоучастка");
    bsp_.AvtChief = QStringLiteral("Сидоров С.С.");
  }

  // The report of a target laid out for the settings of the test.
  report::PageModel laidOut(const reports::ReportId& report) {
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    const reports::BandedMaker maker = reports::bandedMaker(report);
    EXPECT_TRUE(maker) << report.name().toStdString();
    return report::run(maker({base_.db(), tr, bsp_, 0})->report());
  }

  // The detail rows, each as its texts joined by "|".
  static QStringList rows(const report::PageModel& model) {
    QStringList out;
    for (const report::BandRow& r : model.detailRows()) out << r.texts.join(QLatin1Char('|'));
    return out;
  }
  static QStringList texts(const report::PageModel& model, BandKind kind) {
    QStringList out;
    for (const report::Page& p : model.pages) out << p.textsOf(kind);
    return out;
  }

  TBsp bsp_;
};

TEST_F(BandedReports, TheChecksListTheBrokenWaybillsOnly) {
  // Header against lines: 12,7 against 12,2 is 12 both and the oil line is not the waybill's
  // fuel, but 11 wrote off 20 and ends with 40,49 without lines; 13 starts with 30 against 31;
  // 20 wrote off 11 without lines; 12 agrees.
  EXPECT_EQ(rows(laidOut(commands::targets::kWaybillsAgainstFills)),
            (QStringList{"А111АА КАМАЗ-5511|N11|02.05.2024|12|12|0|0|20|0 *|40|0 *",
                         "|N13|03.05.2024|30|31 *|0|0|0|0|30|30",
                         "В222ВВ|N20|04.05.2024|0|0|0|0|11|0 *|0|0"}));
  // Headers: 11 starts with 12,7 after 10's 40,5 outside the period; 12 starts with 40,5 after
  // 11's 40,49. The vehicle is named on its first line only.
  EXPECT_EQ(rows(laidOut(commands::targets::kWaybillChain)),
            (QStringList{"А111АА КАМАЗ-5511|N11|02.05.2024|12,7|40,5|N10",
                         "|N12|02.05.2024|40,5|40,49|N11"}));
  // Lines: 11 starts with 17 (with the oil) after 40; 12 with 40 after nothing; 13 with 31
  // after 30.
  EXPECT_EQ(rows(laidOut(commands::targets::kFillChain)),
            (QStringList{"А111АА КАМАЗ-5511|N11|02.05.2024|17|40|N10", "|N12|02.05.2024|40|0|N11",
                         "|N13|03.05.2024|31|30|N12"}));

  const report::PageModel model = laidOut(commands::targets::kWaybillChain);
  EXPECT_EQ(texts(model, BandKind::Title),
            (QStringList{"Ошибки монотонности путевых листов", "с 01.05.2024 по 31.05.2024"}));
  EXPECT_TRUE(texts(model, BandKind::Summary).contains("_______________ Сидоров С.С."));

  bsp_.Car = 2;
  EXPECT_TRUE(rows(laidOut(commands::targets::kWaybillChain)).isEmpty());
  EXPECT_TRUE(texts(laidOut(commands::targets::kWaybillChain), BandKind::Title)
                  .contains("Автомобиль : В222ВВ"));

  // An empty period prints the headers and the signatures only.
  bsp_.Car = 0;
  bsp_.Dt1 = bsp_.Dt2 = QDate(2024, 7, 1);
  const report::PageModel empty = laidOut(commands::targets::kFillChain);
  EXPECT_EQ(empty.pageCount(), 1);
  EXPECT_TRUE(rows(empty).isEmpty());
  EXPECT_FALSE(empty.columnHeaderTexts().isEmpty());
  EXPECT_TRUE(texts(empty, BandKind::Summary).contains("Диспетчер"));
}

TEST_F(BandedReports, TheVehicleJournalWritesTimesAndTotalsAsTheDispatcherReadsThem) {
  bsp_.Car = 2;
  const report::PageModel other = laidOut(commands::targets::kVehicleJournal);
  // Departure at midnight shows nothing; return at 17:40; 7 h 40 min are 7,67 hours.
  EXPECT_EQ(rows(other), QStringList{"04.05.2024|N20|Иванов И.И.|||04.05.2024|17.40|7,67|120|"
                                     "10,25|11,00"});

  bsp_.Car = 1;
  db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
  const auto made =
      reports::bandedMaker(commands::targets::kVehicleJournal)({base_.db(), tr, bsp_, 0});
  const report::PageModel first = report::run(made->report());
  const QStringList lines = rows(first);
  ASSERT_EQ(lines.size(), 3);
  // The first client of the waybill by its line's key; 8 o'clock sharp is 8.0.
  EXPECT_TRUE(lines[0].startsWith("02.05.2024|N11|Иванов И.И.|Стройтрест|8.0|"))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains("|8.30|")) << lines[1].toStdString();
  EXPECT_EQ(texts(first, BandKind::Title),
            (QStringList{"Журнал движения автотранспорта", "Автомобиль : А111АА КАМАЗ-5511",
                         "Водитель : Иванов И.И.", "Май 2024 г."}));
  // The totals start from zero at every run: a print after the preview shows the same.
  const QStringList totals = texts(first, BandKind::Summary);
  EXPECT_TRUE(totals.contains("8,00")) << totals.join(' ').toStdString();
  EXPECT_TRUE(totals.contains("20,50"));
  EXPECT_EQ(texts(report::run(made->report()), BandKind::Summary), totals);

  // No waybill in the period: the title with the vehicle, the driver and the month, no rows.
  bsp_.Dt1 = bsp_.Dt2 = QDate(2024, 8, 10);
  const report::PageModel none = laidOut(commands::targets::kVehicleJournal);
  EXPECT_TRUE(rows(none).isEmpty());
  EXPECT_TRUE(texts(none, BandKind::Title).contains("Август 2024 г."));
}

TEST_F(BandedReports, TheCommandLineWritesTheMenusReportOrSaysWhatIsWrong) {
  QTemporaryDir dir;
  const auto command = [&](QStringList args) {
    return cmdline::parse(QStringList{"vedomir", "--report"} + args);
  };
  const QString out = dir.filePath("t2.txt");
  const QStringList period{"--from", "01.05.2024", "--to", "31.05.2024"};
  ASSERT_EQ(
      reports::reportCommand(command(QStringList{"mmT2", base_.path(), "--out", out} + period)), 0);
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains("Ошибки монотонности путевых листов"));
  EXPECT_TRUE(text.contains("40,49"));
  EXPECT_TRUE(text.contains("N12"));

  struct Case {
    QStringList args;
    int code;
  };
  const QString nowhere = dir.filePath("missing/none.fdb");
  const Case cases[] = {
      {QStringList{"mmNoSuch", base_.path(), "--out", out} + period, 2},
      {QStringList{"mmAvtopl", base_.path(), "--out", out} + period, 2},  // a list, not a report
      {{"mmT2", base_.path(), "--out", out}, 2},                          // no period
      {QStringList{"mmT2", base_.path(), "--out", out, "--driver", "1"} + period, 2},
      {QStringList{"mmRjour", base_.path(), "--out", out} + period, 2},  // the vehicle required
      {QStringList{"mmT2", base_.path(), "--out", dir.filePath("t2.doc")} + period, 2},
      {QStringList{"mmT2", nowhere, "--out", out} + period, 1},
      {QStringList{"mmRjour", base_.path(), "--out", dir.filePath("j.html"), "--car", "1"} + period,
       0},
      // A banded report as a workbook; a workbook document in no other format.
      {QStringList{"mmT1", base_.path(), "--out", dir.filePath("t1.xlsx")} + period, 0},
      {QStringList{"mmExcelPl", base_.path(), "--out", dir.filePath("pl.xlsx")} + period, 0},
      {QStringList{"mmExcelPl", base_.path(), "--out", dir.filePath("pl.pdf")} + period, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reports::reportCommand(command(c.args)), c.code) << c.args.join(' ').toStdString();
  QFile journal(dir.filePath("j.html"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(journal.readAll());
  EXPECT_TRUE(html.contains("А111АА")) << "the vehicle asked for, not the constants' default";
  EXPECT_TRUE(html.contains("Стройтрест"));
  EXPECT_FALSE(QFile::exists(dir.filePath("t2.doc")));
  EXPECT_FALSE(QFile::exists(dir.filePath("pl.pdf")));

  // The workbook of a banded report: the captions, then the rows with dates and numbers typed.
  const xlsx::Workbook book = xlsx::Workbook::open(dir.filePath("t1.xlsx"));
  const xlsx::Sheet& sheet = book.sheet(1);
  EXPECT_EQ(sheet.value(1, 1).toString(), "Гос. номер, марка автомобиля");
  EXPECT_EQ(sheet.value(2, 2).toString(), "N11");
  EXPECT_EQ(sheet.value(2, 3).toDate(), QDate(2024, 5, 2));
  EXPECT_EQ(sheet.value(2, 4).typeId(), QMetaType::Double);
  EXPECT_EQ(sheet.value(2, 4).toDouble(), 12.0);
  EXPECT_EQ(sheet.value(2, 9).toString(), "0 *");
  EXPECT_EQ(sheet.lastRow(), 4);
  EXPECT_TRUE(QFile::exists(dir.filePath("pl.xlsx")));
}

}  // namespace

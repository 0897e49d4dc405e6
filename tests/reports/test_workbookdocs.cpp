/*
 * Checks the two workbook documents made from waybills. The appendix writes one waybill's number,
 * date and vehicle into fixed cells of a template and keeps the rest of the template. The export
 * lists the waybills that return within the period, one per row under a row of captions.
 * WorkbookDocumentsFixture supplies the waybill rows, output paths, templates, the period in bsp_
 * and the wait_ recorder, through which the export reports its total and progress and can be told
 * to stop. Each output is reopened with xlsx::Workbook and passed to packageProblems, which must
 * find nothing.
 */
#include "platform/workbook/validate.h"
#include "platform/workbook/workbook.h"
#include "reports/waybilldocs.h"
#include "workbookfixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::WorkbookDocumentsFixture;

// Joining the list means an empty list compares equal to "", and any problems show one per line in
// the failure output.
std::string lines(const QStringList& list) {
  return list.join(QLatin1Char('\n')).toStdString();
}

class WaybillAppendix : public WorkbookDocumentsFixture {};

// Waybill 12 names vehicle 99, which is missing, so its vehicle cells H3 and M3 stay empty. Key
// 999 has no waybill and gives the template with all five cells empty. A date of 05.05.2024 splits
// into "5 мая" in M2 and "2024г." in N2.
TEST_F(WaybillAppendix, TheBoxesOfTheTemplateGetTheWaybill) {
  waybill(11, 5, "000123", "05.05.2024", "06.05.2024");
  waybill(12, 99, "77", "31.12.2023", "01.01.2024");  // its vehicle is not there
  base_.tr().commit();
  const struct {
    int key;
    QVariant i2, m2, n2, h3, m3;
  } cases[] = {
      {11, QStringLiteral("000123"), QStringLiteral("5 мая"), QStringLiteral("2024г."),
       QStringLiteral("КамАЗ-5511"), QStringLiteral("А123ВС")},
      {12, QStringLiteral("77"), QStringLiteral("31 декабря"), QStringLiteral("2023г."), {}, {}},
      // No such waybill: the form with its boxes empty, for filling by hand.
      {999, {}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const QString out = file("appendix.xlsx");
    reports::makeWaybillAppendix({base_.db(), bsp_, templates(), out, wait_, c.key});
    const xlsx::Workbook book = xlsx::Workbook::open(out);
    const xlsx::Sheet& s = book.sheet(1);
    EXPECT_EQ(s.value("I2"), c.i2) << c.key;
    EXPECT_EQ(s.value("M2"), c.m2) << c.key;
    EXPECT_EQ(s.value("N2"), c.n2) << c.key;
    EXPECT_EQ(s.value("H3"), c.h3) << c.key;
    EXPECT_EQ(s.value("M3"), c.m3) << c.key;
    // The rest of the template is as it was.
    EXPECT_EQ(s.value("A1"), QVariant(QStringLiteral("ПРИЛОЖЕНИЕ К ПУТЕВОМУ ЛИСТУ")));
    EXPECT_EQ(s.formula("J27"), QStringLiteral("=SUM(J7:J26)"));
    EXPECT_TRUE(s.merges().contains(xlsx::Area{3, 8, 3, 11}));
    EXPECT_EQ(lines(xlsx::packageProblems(out)), "");
  }
}

// Five waybills against the period of May 2024. Waybills 21, 22 and 23 return inside it. Waybill
// 24 returns on 1 June, and waybill 25's vehicle is out of service, so neither gets a row.
class WaybillExport : public WorkbookDocumentsFixture {
 protected:
  void SetUp() override {
    WorkbookDocumentsFixture::SetUp();
    const QString all = QStringLiteral(
        ", HIN, MINUTIN, HOUT, MOUT, KMIN, KMOUT, OSTIN, OSTOUT, LIT, FACT, NORM, DAYS, HOURS, "
        "MINUTES, KM");
    // Only waybill 21 is given the extra columns. Its row checks every numeric cell, and the other
    // rows check that values the waybill does not give stay empty.
    waybill(21, 5, "101", "30.04.2024", "02.05.2024", all,
            QStringLiteral(", 8, 30, 17, 5, 1000, 1250, 40.5, 30.25, 50, 60.25, 58.1234, 3, 26, "
                           "35, 250"));
    waybill(22, 6, "102", "10.05.2024", "10.05.2024");
    waybill(23, 5, "103", "20.05.2024", "20.05.2024");
    waybill(24, 5, "104", "31.05.2024", "01.06.2024");  // back after the period
    waybill(25, 7, "105", "15.05.2024", "15.05.2024");  // its vehicle is out of service
    base_.tr().commit();
    bsp_.Dt1 = QDate(2024, 5, 1);
    bsp_.Dt2 = QDate(2024, 5, 31);
  }
};

TEST_F(WaybillExport, OneRowPerWaybillReturningInThePeriodUnderTheHeadings) {
  const QString out = file("export.xlsx");
  reports::makeWaybillExport({base_.db(), bsp_, templates(), out, wait_, 0});

  const xlsx::Workbook book = xlsx::Workbook::open(out);
  const xlsx::Sheet& s = book.sheet(1);
  const QStringList captions = {"Гос.Номер",
                                "Марка",
                                "Топливо",
                                "Водитель",
                                "Путевой",
                                "Расход по норме",
                                "Дата возвращения",
                                "Дата выезда",
                                "Подразделение",
                                "Вид транспорта",
                                "Час выезда",
                                "минуты выезда",
                                "Час въезда",
                                "Минуты вьезда",
                                "Спидометр до",
                                "Спидометр после",
                                "Остаток гор при  выезде",
                                "Остаток гор при  въезде",
                                "Заправлено",
                                "Фактически",
                                "Дней на путевой",
                                "Часов на путевой",
                                "Минут на путевой",
                                "Км на путевой",
                                "Вид работы"};
  EXPECT_EQ(reports::waybillExportCaptions(), captions);
  // Row 1 holds the captions in the order waybillExportCaptions returns them, one per column
  // starting at A.
  for (int c = 0; c < captions.size(); ++c) EXPECT_EQ(s.value(1, c + 1), QVariant(captions[c]));
  EXPECT_EQ(s.rowHeight(1), 50);
  EXPECT_TRUE(s.style("M1").wrap);
  EXPECT_EQ(s.pageSetup().orientation, xlsx::Orientation::Landscape);

  const QVariantList first = {"А123ВС",
                              "КамАЗ-5511",
                              "Дизтопливо",
                              "Иванов И.И.",
                              "101",
                              58.1234,
                              QDate(2024, 5, 2),
                              QDate(2024, 4, 30),
                              "Колонна 1",
                              "ГРУЗОВЫЕ",
                              8.0,
                              30.0,
                              17.0,
                              5.0,
                              1000.0,
                              1250.0,
                              40.5,
                              30.25,
                              50.0,
                              60.25,
                              3.0,
                              26.0,
                              35.0,
                              250.0,
                              "Перевозка грузов"};
  for (int c = 0; c < first.size(); ++c) {
    // String values are compared as QString variants and the rest as they stand, so numbers must
    // match as doubles and dates as QDate.
    const QVariant expected =
        first[c].typeId() == QMetaType::QString ? QVariant(first[c].toString()) : first[c];
    EXPECT_EQ(s.value(2, c + 1), expected) << captions[c].toStdString();
  }
  // By state number, then by the day of return; what the waybill does not say stays empty.
  EXPECT_EQ(s.value("E3"), QVariant(QStringLiteral("103")));
  EXPECT_EQ(s.value("A4"), QVariant(QStringLiteral("В456ОР")));
  EXPECT_EQ(s.value("E4"), QVariant(QStringLiteral("102")));
  EXPECT_FALSE(s.value("K4").isValid());
  EXPECT_FALSE(s.value("F4").isValid());
  EXPECT_EQ(s.lastRow(), 4);
  EXPECT_EQ(s.style("G3").numberFormat, QStringLiteral("dd.mm.yyyy"));
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= captions.size(); ++c)
      EXPECT_EQ(s.style(r, c).borders, unsigned(xlsx::Outline)) << r << ", " << c;

  // Three waybills qualify, so the total is reported once as 3 and three records are marked done.
  EXPECT_EQ(wait_.totals, QList<qint64>{3});
  EXPECT_EQ(wait_.done, 3);
  EXPECT_TRUE(wait_.messages.contains(QStringLiteral("Формирование документа...")));
  EXPECT_EQ(lines(xlsx::packageProblems(out)), "");
}

TEST_F(WaybillExport, APeriodWithoutWaybillsGivesTheHeadingsAlone) {
  // A single day in 2020 matches no waybill, yet the caption row through column Y is still
  // written, and a total of 0 is reported.
  bsp_.Dt1 = bsp_.Dt2 = QDate(2020, 1, 1);
  const QString out = file("empty.xlsx");
  reports::makeWaybillExport({base_.db(), bsp_, templates(), out, wait_, 0});
  const xlsx::Workbook book = xlsx::Workbook::open(out);
  EXPECT_EQ(book.sheet(1).lastRow(), 1);
  EXPECT_EQ(book.sheet(1).value("Y1"), QVariant(QStringLiteral("Вид работы")));
  EXPECT_EQ(wait_.totals, QList<qint64>{0});
}

TEST_F(WaybillExport, StoppedBetweenRecordsItWritesNothing) {
  // wait_ stops after the second record. makeWaybillExport then throws WaitCancelled, and no
  // output file is left behind.
  wait_.stopAfter = 2;
  const QString out = file("stopped.xlsx");
  EXPECT_THROW(reports::makeWaybillExport({base_.db(), bsp_, templates(), out, wait_, 0}),
               WaitCancelled);
  EXPECT_EQ(wait_.done, 2);
  EXPECT_FALSE(QFile::exists(out));
}

}  // namespace

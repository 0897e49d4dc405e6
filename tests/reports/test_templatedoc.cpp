/*
 * Tests the workbook documents built from templates: the Russian spellings of months in dates, a
 * TemplateDocument that copies pattern rows into a template and pushes its footer down, and
 * fillForm, which writes one queried record into named cells. TemplateDocumentTest writes the
 * template "Test.xlsx" into a temporary folder and sets the DIVISION constant. FormTest adds
 * "Form.xlsx" and a waybill. Each test builds a WorkbookJob with job(), which points at that
 * folder and the fixture's recording wait. It then reopens the written file, or checks that none
 * was written when the document fails or is stopped.
 */
#include "platform/query.h"
#include "platform/workbook/templatetext.h"
#include "reports/formdoc.h"
#include "reports/templatedoc.h"
#include "workbookfixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::WorkbookDocumentsFixture;

// The last case, an invalid QDate, expects an empty string from all three functions instead of
// some default month.
TEST(TemplateDocumentDates, MonthsAsTheDocumentsSpellThem) {
  const struct {
    QDate date;
    const char* genitive;
    const char* nominative;
    const char* dayAndMonth;
  } cases[] = {
      {QDate(2024, 1, 1), "января", "Январь", "1 января"},
      {QDate(2024, 5, 5), "мая", "Май", "5 мая"},
      {QDate(2023, 8, 31), "августа", "Август", "31 августа"},
      {QDate(2024, 12, 31), "декабря", "Декабрь", "31 декабря"},
      {QDate(), "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reports::monthGenitive(c.date), QString::fromUtf8(c.genitive));
    EXPECT_EQ(reports::monthNominative(c.date), QString::fromUtf8(c.nominative));
    EXPECT_EQ(reports::dayAndMonth(c.date), QString::fromUtf8(c.dayAndMonth));
  }
}

// A template of the usual shape: a header cell, two pattern rows (a group heading and a line),
// a spare row, a footer with a total and a signature.
class TemplateDocumentTest : public WorkbookDocumentsFixture {
 protected:
  void SetUp() override {
    WorkbookDocumentsFixture::SetUp();
    ASSERT_TRUE(folder_.isValid());
    // Rows 4 and 5 are the pattern rows: a bold heading in A4, and a line with a formula in C5 and
    // borders on A5:C5. Row 6 is the spare row, row 7 is the footer with a SUM over B4:B6, and row
    // 9 holds the signature, so the tests can follow how each of them moves.
    xlsx::Workbook t =
        xlsx::workbookFromText(QStringLiteral("text A4 \"Группа\" bold\n"
                                              "formula C5 \"=B5*2\"\n"
                                              "style A5:C5 border=all\n"
                                              "text A7 \"Итого\"\n"
                                              "formula B7 \"=SUM(B4:B6)\"\n"
                                              "text A9 \"Подпись\"\n"));
    t.saveAs(QDir(folder_.path()).filePath("Test.xlsx"));
    // doc.division() reads this constant back, and the first test expects it in A1.
    sql(QStringLiteral("update SPCONST set CNST='ООО \"Автобаза\"' where IDCONST='DIVISION'"));
    base_.tr().commit();
  }
  // The key stays 0 here; FormTest sets j.key itself to pick the record.
  reports::WorkbookJob job(const QString& out) {
    return {base_.db(), bsp_, folder_.path(), out, wait_, 0};
  }
  QTemporaryDir folder_;
};

// Five rows are added (two headings and three lines) and the two pattern rows are then deleted.
// The footer therefore moves from row 7 to 7+5−2=10, the signature from row 9 to 12, and the SUM
// range end from B6 to B9. C5, now the first line, keeps its copied formula "=B5*2".
TEST_F(TemplateDocumentTest, RecordsGoIntoCopiesOfThePatternRowsAboveTheFooter) {
  const QString out = file("doc.xlsx");
  const reports::WorkbookJob j = job(out);
  reports::TemplateDocument doc(j, QStringLiteral("Test.xlsx"));
  doc.sheet().setValue("A1", doc.division());
  EXPECT_EQ(doc.constant(QStringLiteral("NOSUCH")), QString());
  const QList<QPair<QString, QList<int>>> groups = {{"Первая", {1, 2}}, {"Вторая", {3}}};
  // The total of 3 is what the wait records in totals. Each recordDone below counts one toward
  // done.
  doc.startRecords(3);
  doc.startBody(6);
  for (const auto& [name, values] : groups) {
    doc.sheet().setValue(doc.addRow(4), 1, name);
    for (int v : values) {
      doc.sheet().setValue(doc.addRow(5), 2, v);
      doc.recordDone();
    }
  }
  // The patterns are removed only after all copies are made, because addRow copies from rows 4 and
  // 5.
  doc.sheet().deleteRows(4, 5);
  doc.save();

  const xlsx::Workbook book = xlsx::Workbook::open(out);
  const xlsx::Sheet& s = book.sheet(1);
  EXPECT_EQ(s.value("A1"), QVariant(QStringLiteral("ООО \"Автобаза\"")));
  const QVariantList column1 = {QStringLiteral("Первая"), {}, {}, QStringLiteral("Вторая"), {}};
  const QVariantList column2 = {{}, 1.0, 2.0, {}, 3.0};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(s.value(4 + k, 1), column1[k]) << k;
    EXPECT_EQ(s.value(4 + k, 2), column2[k]) << k;
  }
  EXPECT_EQ(s.formula("C5"), QStringLiteral("=B5*2"));
  EXPECT_TRUE(s.style("A4").bold);
  EXPECT_EQ(s.value("A10"), QVariant(QStringLiteral("Итого")));
  EXPECT_EQ(s.formula("B10"), QStringLiteral("=SUM(B4:B9)"));
  EXPECT_EQ(s.value("A12"), QVariant(QStringLiteral("Подпись")));
  EXPECT_EQ(wait_.totals, QList<qint64>{3});
  EXPECT_EQ(wait_.done, 3);
}

// A missing template throws xlsx::Error from the constructor. With stopAfter = 1, the first
// recordDone already throws WaitCancelled and so does save, so no output file exists.
TEST_F(TemplateDocumentTest, AMissingTemplateOrAStopWritesNothing) {
  EXPECT_THROW(reports::TemplateDocument(job(file("a.xlsx")), QStringLiteral("Missing.xlsx")),
               xlsx::Error);
  wait_.stopAfter = 1;
  const reports::WorkbookJob j = job(file("b.xlsx"));
  reports::TemplateDocument doc(j, QStringLiteral("Test.xlsx"));
  doc.startRecords(5);
  EXPECT_THROW(doc.recordDone(), WaitCancelled);
  EXPECT_THROW(doc.save(), WaitCancelled);
  EXPECT_FALSE(QFile::exists(file("b.xlsx")));
}

// A form of one record: its named cells get a field's text and a value a function of the row
// makes; a value not given leaves the cell as the template has it.
class FormTest : public TemplateDocumentTest {
 protected:
  // B1 is named "number" and is bold, and the name "day" covers C1:D1 while D1 holds "(дата)". The
  // waybill's number "000123 " ends in a space so the test can check that the form trims it.
  void SetUp() override {
    TemplateDocumentTest::SetUp();
    xlsx::Workbook t =
        xlsx::workbookFromText(QStringLiteral("text A1 \"Путевой лист №\"\n"
                                              "style B1 bold\n"
                                              "text D1 \"(дата)\"\n"
                                              "name number B1\n"
                                              "name day C1:D1\n"));
    t.saveAs(QDir(folder_.path()).filePath("Form.xlsx"));
    waybill(11, 5, "000123 ", "05.05.2024", "06.05.2024");
    base_.tr().commit();
  }
  // The query takes :ROADLIST from the job's key through jobKey, so j.key picks the record.
  reports::FormDescription form(QList<reports::CellBinding> cells) {
    return {QStringLiteral("Form.xlsx"),
            QStringLiteral("select SNUMBER, DATEIN from AVROADLIST where ROADLIST=:ROADLIST"),
            {reports::jobKey(QStringLiteral("ROADLIST"))},
            std::move(cells)};
  }
  const QList<reports::CellBinding> cells_ = {
      {QStringLiteral("number"), QStringLiteral("SNUMBER")},
      {QStringLiteral("DAY"), [](const db::Query& row) -> QVariant {
         const QDate d = row[QStringLiteral("DATEIN")].asDate();
         return d.day() == 5 ? QVariant(reports::dayAndMonth(d)) : QVariant();
       }}};
};

TEST_F(FormTest, TheRecordGoesIntoTheNamedCells) {
  const struct {
    int key;
    QVariant number, day, d1;
  } cases[] = {
      {11, QStringLiteral("000123"), QStringLiteral("5 мая"), QStringLiteral("(дата)")},
      // No such record: the form as the template has it, for filling by hand.
      {999, {}, {}, QStringLiteral("(дата)")},
  };
  // For key 11 only C1, the first cell of the "day" range, gets "5 мая" and D1 keeps its text. For
  // key 999 no row is found, so B1 and C1 stay empty but B1 stays bold.
  for (const auto& c : cases) {
    reports::WorkbookJob j = job(file("form.xlsx"));
    j.key = c.key;
    reports::fillForm(j, form(cells_));
    const xlsx::Workbook book = xlsx::Workbook::open(file("form.xlsx"));
    const xlsx::Sheet& s = book.sheet(1);
    EXPECT_EQ(s.value("B1"), c.number) << c.key;
    EXPECT_TRUE(s.style("B1").bold) << c.key;
    EXPECT_EQ(s.value("C1"), c.day) << c.key;
    EXPECT_EQ(s.value("D1"), c.d1) << c.key;
    EXPECT_EQ(s.value("A1"), QVariant(QStringLiteral("Путевой лист №"))) << c.key;
  }
  EXPECT_TRUE(wait_.messages.contains(QStringLiteral("Формирование документа...")));
}

// A single binding to a name the template lacks throws with the name quoted, even though every
// other binding is valid. The output file is then not written at all.
TEST_F(FormTest, ACellTheTemplateDoesNotNameStopsTheForm) {
  QList<reports::CellBinding> cells = cells_;
  cells << reports::CellBinding{QStringLiteral("driver"), QStringLiteral("SNUMBER")};
  reports::WorkbookJob j = job(file("form.xlsx"));
  j.key = 11;
  try {
    reports::fillForm(j, form(cells));
    ADD_FAILURE() << "filled without the cell";
  } catch (const xlsx::Error& e) {
    EXPECT_EQ(e.message(), QStringLiteral("В книге нет ячейки с именем \"driver\"."));
  }
  EXPECT_FALSE(QFile::exists(file("form.xlsx")));
}

}  // namespace

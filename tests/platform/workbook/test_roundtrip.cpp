/*
 * Checks that cell values, formats, merges, sizes, fills, hidden rows and columns and page texts
 * come back unchanged from again(), and how the saved XML stores repeated formats, texts and
 * dates. again() and dir_ come from SavedAgain; some tests read the saved parts with zipparts to
 * check the stored form itself.
 */
#include "platform/workbook/workbook.h"
#include "savedagain.h"
#include "zipparts.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using xlsx::Area;

class RoundTrip : public SavedAgain {};

TEST_F(RoundTrip, ValuesReadBackAsWritten) {
  // The texts cover leading and trailing blanks, XML markup characters, a line break, a control
  // character, a literal _x0041_ that must not be read as an escaped character, and text that
  // starts with "=" without being a formula; 0.1 + 0.2 must keep its exact double.
  const QList<QVariant> values = {
      QStringLiteral("Путевой лист"),
      QStringLiteral("  blanks kept  "),
      QStringLiteral("<&> \"quoted\" 'single'"),
      QStringLiteral("two\nlines"),
      QStringLiteral("control \x01 and tab\t"),
      QStringLiteral("literal _x0041_ stays"),
      QStringLiteral("=SUM(A1:A2) typed by a person stays text"),
      QStringLiteral("₽ €"),
      1.5,
      -42.0,
      1e20,
      123456789.123456,
      0.1 + 0.2,
      QDate(2024, 5, 5),
      QDate(1900, 1, 1),
      QDate(2099, 12, 31),
      QDateTime(QDate(2024, 2, 29), QTime(13, 45)),
      true,
      false,
  };
  xlsx::Workbook book = xlsx::Workbook::create();
  for (int i = 0; i < values.size(); ++i) book.sheet(1).setValue(i + 1, 2, values[i]);
  // An int read back is the double 7.0.
  book.sheet(1).setValue(1, 3, 7);  // an int comes back as a number
  xlsx::Workbook read = again(book);
  const xlsx::Sheet& s = read.sheet(1);
  for (int i = 0; i < values.size(); ++i) EXPECT_EQ(s.value(i + 1, 2), values[i]) << i;
  EXPECT_EQ(s.value(1, 3), QVariant(7.0));
  // Row 7 holds the "=SUM…" text, and it comes back with no formula.
  EXPECT_TRUE(s.formula(7, 2).isEmpty());
  // A cell never written gives an invalid QVariant, not an empty string.
  EXPECT_FALSE(s.value(99, 99).isValid());
}

TEST_F(RoundTrip, ClearedValuesAndEmptyTextsLeaveEmptyCellsWithTheirFormat) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  s.setValue("A1", QStringLiteral("x"));
  s.setBold({1, 1, 1, 1});
  // Clearing the value keeps the bold set on A1.
  s.setValue("A1", QVariant());
  s.setValue("A2", QString());
  // NaN is not stored as a number; it reads back as the error text #NUM!.
  s.setValue("A3", qQNaN());
  xlsx::Workbook read = again(book);
  EXPECT_FALSE(read.sheet(1).value("A1").isValid());
  EXPECT_TRUE(read.sheet(1).style("A1").bold);
  EXPECT_FALSE(read.sheet(1).value("A2").isValid());
  EXPECT_EQ(read.sheet(1).value("A3"), QVariant(QStringLiteral("#NUM!")));
}

TEST_F(RoundTrip, FormatsMergesHeightsAndWidthsReadBack) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  s.setValue("B2", QStringLiteral("Заголовок"));
  s.setBold({2, 2, 2, 2});
  s.setFontSize({2, 2, 2, 2}, 14);
  s.setFontName({2, 2, 2, 2}, QStringLiteral("Times New Roman"));
  s.setHorizontalAlignment({2, 2, 2, 5}, xlsx::HAlign::Center);
  s.setVerticalAlignment({2, 2, 2, 5}, xlsx::VAlign::Top);
  s.merge({2, 2, 2, 5});
  s.setWrapText({4, 1, 4, 1});
  s.setBorders({6, 1, 8, 3});
  s.setBorders({10, 1, 11, 2}, xlsx::Outline);
  s.setValue("C6", 12.5);
  s.setNumberFormat({6, 3, 6, 3}, QStringLiteral("0.00"));
  s.setItalic({6, 3, 6, 3});
  s.setRowHeight(2, 30);
  s.setColumnWidth(2, 25);
  s.setColumnWidth(3, 8.43);

  xlsx::Workbook read = again(book);
  const xlsx::Sheet& r = read.sheet(1);
  xlsx::CellStyle title;
  title.fontName = QStringLiteral("Times New Roman");
  title.fontSize = 14;
  title.bold = true;
  title.horizontal = xlsx::HAlign::Center;
  title.vertical = xlsx::VAlign::Top;
  // Compared as a whole, the style also carries the number format "General" that nothing set.
  title.numberFormat = QStringLiteral("General");
  EXPECT_EQ(r.style("B2"), title);
  // E2 lies in the merged range that got the alignment, but bold was set on B2 only.
  EXPECT_EQ(r.style("E2").horizontal, xlsx::HAlign::Center);
  EXPECT_FALSE(r.style("E2").bold);
  EXPECT_TRUE(r.style("A4").wrap);
  EXPECT_EQ(r.style("C6").numberFormat, QStringLiteral("0.00"));
  EXPECT_TRUE(r.style("C6").italic);
  // Changing only italic leaves the default font name, Arial.
  EXPECT_EQ(r.style("C6").fontName, QStringLiteral("Arial"));
  // Every cell of the grid gets its four sides; the frame only the outer ones.
  EXPECT_EQ(r.style("B7").borders, unsigned(xlsx::Outline));
  // The Outline frame on A10:B11 gives A10 only its left and top sides, and B11 its right and
  // bottom.
  EXPECT_EQ(r.style("A10").borders, unsigned(xlsx::EdgeLeft | xlsx::EdgeTop));
  EXPECT_EQ(r.style("B11").borders, unsigned(xlsx::EdgeRight | xlsx::EdgeBottom));
  EXPECT_EQ(r.style("D9").borders, 0u);
  EXPECT_EQ(r.merges(), (QList<Area>{Area{2, 2, 2, 5}}));
  EXPECT_EQ(r.rowHeight(2), 30);
  EXPECT_TRUE(r.hasOwnHeight(2));
  // Row 3 was never sized, so it has no height of its own and reports the default.
  EXPECT_FALSE(r.hasOwnHeight(3));
  EXPECT_EQ(r.rowHeight(3), r.defaultRowHeight());
  EXPECT_EQ(r.columnWidth(2), 25);
  EXPECT_EQ(r.columnWidth(3), 8.43);
  EXPECT_EQ(r.value("C6"), QVariant(12.5));
}

TEST_F(RoundTrip, FillsHiddenRowsAndColumnsAndPageTextsReadBack) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  s.setFill({2, 2, 3, 3}, QStringLiteral("#ffff99"));
  // An empty string removes the fill from C3 only; B2, C2 and B3 keep theirs.
  s.setFill({3, 3, 3, 3}, QString());
  s.setBold({2, 2, 2, 2});
  s.setRowHidden(4);
  s.setRowHidden(5);
  // Hiding row 5 and then showing it leaves it visible.
  s.setRowHidden(5, false);
  s.setColumnHidden(3);
  xlsx::PageSetup p = s.pageSetup();
  // &C, &R, &P and &N are the header codes for centre and right sections, page number and page
  // count; the quotes test escaping.
  p.headerText = QStringLiteral("&CВедомость \"выдачи\"");
  p.footerText = QStringLiteral("&RСтраница &P из &N");
  s.setPageSetup(p);
  // A colour name is refused, while "#ffff99" is accepted and reads back as upper-case hex without
  // the '#'.
  EXPECT_THROW(s.setFill({1, 1, 1, 1}, QStringLiteral("yellow")), xlsx::Error);

  xlsx::Workbook read = again(book);
  const xlsx::Sheet& r = read.sheet(1);
  EXPECT_EQ(r.style("B2").fill, QStringLiteral("FFFF99"));
  EXPECT_TRUE(r.style("B2").bold);
  EXPECT_EQ(r.style("C2").fill, QStringLiteral("FFFF99"));
  EXPECT_EQ(r.style("C3").fill, QString());
  EXPECT_EQ(r.style("A1").fill, QString());
  EXPECT_TRUE(r.isRowHidden(4));
  EXPECT_FALSE(r.isRowHidden(5));
  EXPECT_FALSE(r.isColumnHidden(2));
  EXPECT_TRUE(r.isColumnHidden(3));
  EXPECT_EQ(r.pageSetup().headerText, p.headerText);
  EXPECT_EQ(r.pageSetup().footerText, p.footerText);

  // Without texts the sheet keeps no header and footer at all.
  p.headerText.clear();
  p.footerText.clear();
  read.sheet(1).setPageSetup(p);
  const QString path = dir_.filePath(QStringLiteral("plain.xlsx"));
  read.saveAs(path);
  EXPECT_FALSE(zipparts::read(path).value("xl/worksheets/sheet1.xml").contains("headerFooter"));
  EXPECT_EQ(xlsx::Workbook::open(path).sheet(1).pageSetup(), p);
}

TEST_F(RoundTrip, AFormatUsedManyTimesIsStoredOnce) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  for (int r = 1; r <= 300; ++r) {
    s.setValue(r, 1, r);
    s.setBorders({r, 1, r, 4});
    s.setBold({r, 2, r, 2});
    s.setValue(r, 3, QDate(2024, 1, 1).addDays(r));
    s.setValue(r, 4, QStringLiteral("л"));
  }
  const QString path = dir_.filePath("many.xlsx");
  book.saveAs(path);
  const QString styles = QString::fromUtf8(zipparts::read(path).value("xl/styles.xml"));
  // Counts the item elements between the first "<list" and its "</list"; both "<item " and
  // "<item>" are counted since an element may carry attributes or none, and the list's own opener,
  // such as "<fonts", matches neither.
  const auto count = [&](const QString& list, const QString& item) {
    const qsizetype from = styles.indexOf(QStringLiteral("<") + list);
    const qsizetype to = styles.indexOf(QStringLiteral("</") + list, from);
    return styles.mid(from, to - from).count(QStringLiteral("<") + item + u' ') +
           styles.mid(from, to - from).count(QStringLiteral("<") + item + u'>');
  };
  // Plain, framed, framed bold, framed date (and the steps on the way to them).
  EXPECT_LE(count(QStringLiteral("cellXfs"), QStringLiteral("xf")), 6);
  // Two borders, none and the frame; two fonts, regular and bold.
  EXPECT_EQ(count(QStringLiteral("borders"), QStringLiteral("border")), 2);
  EXPECT_EQ(count(QStringLiteral("fonts"), QStringLiteral("font")), 2);
  // One custom number format, the date's.
  EXPECT_EQ(count(QStringLiteral("numFmts"), QStringLiteral("numFmt")), 1);
  // Texts used many times are stored once too.
  const QString strings = QString::fromUtf8(zipparts::read(path).value("xl/sharedStrings.xml"));
  // All 300 cells hold the same text, stored as one shared string.
  EXPECT_EQ(strings.count(QStringLiteral("<si>")), 1);
  EXPECT_TRUE(strings.contains(QStringLiteral("count=\"300\" uniqueCount=\"1\"")));
}

TEST_F(RoundTrip, DatesAreNumbersShownAsDates) {
  xlsx::Workbook book = xlsx::Workbook::create();
  book.sheet(1).setValue("A1", QDate(2024, 5, 5));
  const QString path = dir_.filePath("date.xlsx");
  book.saveAs(path);
  const QString sheet = QString::fromUtf8(zipparts::read(path).value("xl/worksheets/sheet1.xml"));
  // 5 May 2024 is day 45417 counted the spreadsheet way.
  EXPECT_TRUE(
      sheet.contains(QRegularExpression(QStringLiteral("<c r=\"A1\" s=\"\\d+\"><v>45417</v></c>"))))
      << sheet.toStdString();
  EXPECT_EQ(xlsx::Workbook::open(path).sheet(1).style("A1").numberFormat,
            QStringLiteral("dd.mm.yyyy"));
}

}  // namespace

/*
 * Checks how formulas, merges, row heights, borders, page breaks, the print area and other sheets'
 * references follow rows that are copied, inserted and deleted. PatternRows saves a template with
 * a pattern row and a footer, each test reopens it, and fill() copies the pattern row into it as
 * record rows; the WorkbookRows tests put one formula on a fresh sheet and compare its text after
 * one insert or delete.
 */
#include "platform/workbook/workbook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using xlsx::Area;

// A template as the documents have them: a heading, a pattern row, a spare row where copies go,
// a footer with the total, a signature below a page break, and a second sheet that shows the
// total.
class PatternRows : public ::testing::Test {
 protected:
  // Row 3 is the pattern; row 4 is the spare row copies are inserted at; row 5 is the footer.
  static constexpr int kPattern = 3;
  static constexpr int kFooter = 5;

  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    xlsx::Workbook t = xlsx::Workbook::create();
    xlsx::Sheet& s = t.sheet(1);
    s.setValue("A1", QStringLiteral("№"));
    s.setValue("B1", QStringLiteral("Наименование"));
    s.setValue("C1", QStringLiteral("Сумма"));
    s.setBorders({kPattern, 1, kPattern, 5});
    s.setFormula(kPattern, 3, QStringLiteral("=A3*2"));
    s.merge({kPattern, 4, kPattern, 5});
    s.setRowHeight(kPattern, 18);
    s.setValue(kFooter, 1, QStringLiteral("Итого"));
    s.merge({kFooter, 1, kFooter, 2});
    // The total's range ends on the spare row, so copies inserted at its last row make it grow.
    s.setFormula(kFooter, 3, QStringLiteral("=SUM(C3:C4)"));
    s.setValue(7, 1, QStringLiteral("Подпись"));
    s.merge({7, 1, 8, 3});
    s.addPageBreak(6);
    s.setPrintArea({1, 1, 8, 5});
    s.setPrintTitleRows(1, 1);
    const int second = t.addSheet(QStringLiteral("Свод"));
    // A reference from another sheet that must move with the footer.
    t.sheet(second).setFormula("A1", QStringLiteral("='Лист1'!C5*100"));
    path_ = dir_.filePath("rep00.xlsx");
    t.saveAs(path_);
  }

  // Fifty records as the documents write them: the pattern copied above the current row.
  static void fill(xlsx::Sheet& s, int records) {
    // Each copy goes in at the current row and pushes the spare row and all below one row down, so
    // after k copies the footer is at kFooter + k.
    int current = kPattern + 1;
    for (int k = 0; k < records; ++k) {
      s.copyRows(kPattern, kPattern, current);
      s.setValue(current, 1, k + 1);
      s.setValue(current, 2, QStringLiteral("Запись %1").arg(k + 1));
      ++current;
    }
  }

  QTemporaryDir dir_;
  QString path_;
};

TEST_F(PatternRows, FiftyCopiesPushTheFooterDownAndGrowItsTotal) {
  xlsx::Workbook book = xlsx::Workbook::open(path_);
  xlsx::Sheet& s = book.sheet(1);
  fill(s, 50);

  // After 50 copies rows 4–53 are records, 54 is the spare row and 55 the footer.
  const int footer = kFooter + 50;
  EXPECT_EQ(s.value(footer, 1), QVariant(QStringLiteral("Итого")));
  // Each insertion at the range's last row grew it, from C3:C4 to C3:C54.
  EXPECT_EQ(s.formula(footer, 3), QStringLiteral("=SUM(C3:C54)"));
  EXPECT_EQ(book.sheet(2).formula("A1"), QStringLiteral("='Лист1'!C55*100"));
  // Each copy has the pattern's formula for its own row, its merge, height and borders.
  for (int r = kPattern + 1; r < kPattern + 51; ++r) {
    EXPECT_EQ(s.formula(r, 3), QStringLiteral("=A%1*2").arg(r)) << r;
    EXPECT_EQ(s.rowHeight(r), 18) << r;
    EXPECT_EQ(s.style(r, 5).borders, unsigned(xlsx::Outline)) << r;
  }
  EXPECT_EQ(s.value(kPattern + 50, 2), QVariant(QStringLiteral("Запись 50")));
  QList<Area> merges = s.merges();
  // The pattern's merge, one for each copy, the footer's and the signature's.
  EXPECT_EQ(merges.size(), 1 + 50 + 2);
  EXPECT_TRUE(merges.contains(Area{footer, 1, footer, 2}));
  EXPECT_TRUE(merges.contains(Area{footer + 2, 1, footer + 3, 3}));
  EXPECT_TRUE(merges.contains(Area{kPattern + 50, 4, kPattern + 50, 5}));
  // All below the copies moved down by 50, including the manual break at 6 and the print area's
  // end at 8.
  EXPECT_EQ(s.manualPageBreaks(), QList<int>{6 + 50});
  EXPECT_EQ(s.printArea(), (Area{1, 1, 8 + 50, 5}));
  EXPECT_EQ(s.printTitleRows(), std::make_pair(1, 1));

  // The same after the workbook has been written and read again.
  book.save();
  xlsx::Workbook again = xlsx::Workbook::open(path_);
  xlsx::Sheet& a = again.sheet(1);
  EXPECT_EQ(a.formula(footer, 3), QStringLiteral("=SUM(C3:C54)"));
  EXPECT_EQ(a.formula(40, 3), QStringLiteral("=A40*2"));
  // Row 40 got record k = 40 − 4 = 36, numbered k + 1 = 37.
  EXPECT_EQ(a.value(40, 1), QVariant(37.0));
  EXPECT_EQ(a.merges().size(), merges.size());
  EXPECT_EQ(a.manualPageBreaks(), QList<int>{56});
  EXPECT_EQ(a.printArea(), (Area{1, 1, 58, 5}));
  EXPECT_EQ(again.sheet(2).formula("A1"), QStringLiteral("='Лист1'!C55*100"));
}

TEST_F(PatternRows, DeletingTheRowsPutsEverythingBack) {
  xlsx::Workbook book = xlsx::Workbook::open(path_);
  xlsx::Sheet& s = book.sheet(1);
  fill(s, 50);
  // Deleting rows 4 to 53, the 50 records, takes every range and reference back by the same rows.
  s.deleteRows(kPattern + 1, kPattern + 50);

  EXPECT_EQ(s.value(kFooter, 1), QVariant(QStringLiteral("Итого")));
  EXPECT_EQ(s.formula(kFooter, 3), QStringLiteral("=SUM(C3:C4)"));
  EXPECT_EQ(book.sheet(2).formula("A1"), QStringLiteral("='Лист1'!C5*100"));
  QList<Area> merges = s.merges();
  std::sort(merges.begin(), merges.end(),
            [](const Area& x, const Area& y) { return x.row1 < y.row1; });
  EXPECT_EQ(merges, (QList<Area>{{kPattern, 4, kPattern, 5}, {5, 1, 5, 2}, {7, 1, 8, 3}}));
  EXPECT_EQ(s.manualPageBreaks(), QList<int>{6});
  EXPECT_EQ(s.printArea(), (Area{1, 1, 8, 5}));
  // The signature's last row, 8, is the last row again.
  EXPECT_EQ(s.lastRow(), 8);
}

TEST_F(PatternRows, DeletingThePatternRowsLeavesTheDataAndBreaksWhatReferredToThem) {
  xlsx::Workbook book = xlsx::Workbook::open(path_);
  xlsx::Sheet& s = book.sheet(1);
  // Three copies take rows 4–6, the spare row is 7 and the footer row 8, with =SUM(C3:C7).
  fill(s, 3);
  s.setFormula(9, 4, QStringLiteral("=C3+C4"));  // below the footer, which is now row 8
  s.deleteRows(kPattern, kPattern);
  // The range lost its first row and shrank; a reference to the deleted cell is broken.
  EXPECT_EQ(s.formula(7, 3), QStringLiteral("=SUM(C3:C6)"));
  // Deleting row 3 breaks C3 in the formula from row 9, now row 8, while C4 moves up to C3.
  EXPECT_EQ(s.formula(8, 4), QStringLiteral("=#REF!+C3"));
  // The first copy moved up into row 3, and its =A4*2 moved with it.
  EXPECT_EQ(s.formula(3, 3), QStringLiteral("=A3*2"));
  EXPECT_EQ(s.value(3, 1), QVariant(1.0));
}

TEST(WorkbookRows, RangesAcrossTheInsertionGrowAndOthersMoveOrStay) {
  const struct {
    const char* before;
    int at;
    int count;
    const char* after;
  } cases[] = {
      {"=SUM(A5:A10)", 11, 1, "=SUM(A5:A10)"},  // below the range: unchanged
      {"=SUM(A5:A10)", 10, 2, "=SUM(A5:A12)"},  // at its last row: grows
      {"=SUM(A5:A10)", 6, 3, "=SUM(A5:A13)"},   // inside: grows
      {"=SUM(A5:A10)", 5, 1, "=SUM(A6:A11)"},   // at its first row: moves
      {"=$A$7+A7+A$7+$A7", 7, 1, "=$A$8+A8+A$8+$A8"},
      {"=SUM(6:8)", 7, 2, "=SUM(6:10)"},
      {"=SUM(B:B)", 1, 1, "=SUM(B:B)"},
  };
  // Dollar signs do not stop rows shifting: all four references to row 7 move to 8; a whole-row
  // range across the insertion grows and a whole-column range stays.
  for (const auto& c : cases) {
    xlsx::Workbook book = xlsx::Workbook::create();
    xlsx::Sheet& s = book.sheet(1);
    s.setFormula(2, 5, QString::fromLatin1(c.before));
    s.setValue(20, 1, 1);
    s.insertRows(c.at, c.count);
    // The formula is on row 2 and moves down by count only when rows go in at or above it.
    const int row = c.at <= 2 ? 2 + c.count : 2;
    EXPECT_EQ(s.formula(row, 5), QString::fromLatin1(c.after)) << c.before << " at " << c.at;
  }
}

TEST(WorkbookRows, DeletedRowsShrinkRangesOrBreakThem) {
  const struct {
    const char* before;
    int first;
    int last;
    const char* after;
  } cases[] = {
      {"=SUM(A5:A10)", 12, 14, "=SUM(A5:A10)"},
      {"=SUM(A5:A10)", 2, 3, "=SUM(A3:A8)"},
      {"=SUM(A5:A10)", 7, 8, "=SUM(A5:A8)"},
      {"=SUM(A5:A10)", 4, 6, "=SUM(A4:A7)"},
      {"=SUM(A5:A10)", 9, 12, "=SUM(A5:A8)"},
      {"=SUM(A5:A10)", 5, 10, "=SUM(#REF!)"},
      {"=A7*2", 7, 7, "=#REF!*2"},
  };
  // Deleting rows 4–6 from A5:A10 removes its rows 5 and 6 and moves 7–10 up by three, giving
  // A4:A7; deleting all of a range, or a single referenced cell, leaves #REF!.
  for (const auto& c : cases) {
    xlsx::Workbook book = xlsx::Workbook::create();
    xlsx::Sheet& s = book.sheet(1);
    // The formula is on row 1, above every deletion, so it stays there.
    s.setFormula(1, 5, QString::fromLatin1(c.before));
    s.setValue(30, 1, 1);
    s.deleteRows(c.first, c.last);
    EXPECT_EQ(s.formula(1, 5), QString::fromLatin1(c.after)) << c.before << " - " << c.first;
  }
}

TEST(WorkbookRows, RowsCopiedFromAnotherSheetReferToTheirNewSheet) {
  xlsx::Workbook book = xlsx::Workbook::create();
  book.addSheet(QStringLiteral("Образец"));
  xlsx::Sheet& target = book.sheet(1);
  xlsx::Sheet& pattern = book.sheet(2);
  pattern.setValue("A2", QStringLiteral("Итого по странице"));
  pattern.setFormula("B2", QStringLiteral("=SUM(B1:B1)*$C$1"));
  pattern.setBold({2, 1, 2, 2});
  target.setValue("A1", 1);
  target.setValue("A5", 2);
  // The pattern's row 2 is inserted at row 3 of the target, so A5 moves to A6.
  target.copyRows(pattern, 2, 2, 3);
  EXPECT_EQ(target.value("A3"), QVariant(QStringLiteral("Итого по странице")));
  // The relative B1 moves one row with the copy to B2 and now means the target sheet; the absolute
  // $C$1 stays.
  EXPECT_EQ(target.formula("B3"), QStringLiteral("=SUM(B2:B2)*$C$1"));
  EXPECT_TRUE(target.style("A3").bold);
  EXPECT_EQ(target.value("A6"), QVariant(2.0));
  // The source row keeps its formula unchanged.
  EXPECT_EQ(pattern.formula("B2"), QStringLiteral("=SUM(B1:B1)*$C$1"));
}

}  // namespace

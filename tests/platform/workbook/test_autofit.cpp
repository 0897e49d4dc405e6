/*
 * Checks that autofitRows sets row heights from the lines a wrapped text needs in its column's
 * width, leaves fitting or unwrapped text at the default height, and measures a merge within one
 * row against its whole width.
 */
#include "platform/workbook/workbook.h"

#include <gtest/gtest.h>

namespace {

const QString kLong = QStringLiteral(
    "Перевозка строительных материалов с базы снабжения на объект реконструкции подстанции, "
    "с заездом на склад горюче-смазочных материалов");

// A wrapped text in a column of the given width, fitted.
double fitted(double width, bool wrap = true, const QString& text = kLong) {
  // A new workbook per call keeps each measurement apart from the others.
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  s.setColumnWidth(1, width);
  s.setValue(1, 1, text);
  s.setWrapText({1, 1, 1, 1}, wrap);
  s.autofitRows({1, 1, 1, 1});
  return s.rowHeight(1);
}

TEST(WorkbookAutofit, WrappedTextsTakeMoreLinesInNarrowerColumns) {
  const double normal = xlsx::Workbook::create().sheet(1).defaultRowHeight();
  const double wide = fitted(60);
  const double middle = fitted(30);
  const double narrow = fitted(12);
  EXPECT_GT(wide, normal);
  EXPECT_GT(middle, wide);
  // The 12-wide column is 2.5 times narrower than the 30-wide one; 1.8 allows for words that do
  // not break evenly.
  EXPECT_GT(narrow, middle * 1.8);
  // A line is about as high as a row of the normal font.
  EXPECT_NEAR(middle / std::round(middle / normal), normal, 1.5);
}

TEST(WorkbookAutofit, ShortAndUnwrappedTextsKeepTheDefaultHeight) {
  const double normal = xlsx::Workbook::create().sheet(1).defaultRowHeight();
  EXPECT_EQ(fitted(12, false), normal);
  EXPECT_EQ(fitted(30, true, QStringLiteral("Итого")), normal);
  // Explicit line breaks count even when each line fits: three lines exceed 2.5 rows.
  EXPECT_GT(fitted(30, true, QStringLiteral("одна\nдве\nтри")), 2.5 * normal);
}

TEST(WorkbookAutofit, AMergeInOneRowGivesItsTextTheWholeWidth) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  for (int c = 1; c <= 4; ++c) s.setColumnWidth(c, 12);
  s.setValue(1, 1, kLong);
  s.setValue(2, 1, kLong);
  s.setWrapText({1, 1, 2, 1});
  s.merge({1, 1, 1, 4});
  s.setFontSize({3, 1, 3, 1}, 20);
  s.setValue(3, 1, QStringLiteral("Крупно"));
  s.autofitRows({1, 1, 3, 4});
  // Row 1's text spans four merged columns of 12 and row 2's only one, so row 1 needs far fewer
  // lines.
  EXPECT_LT(s.rowHeight(1), s.rowHeight(2) / 2.5);
  EXPECT_GT(s.rowHeight(3), 20);
  // Row 3's 20-point font alone raises it, and the fitted height counts as the row's own.
  EXPECT_TRUE(s.hasOwnHeight(3));
}

}  // namespace

/*
 * Checks the workbook's address helpers: column letters and numbers both ways, area text and Area
 * values both ways, and R1C1 formulas turned into A1 relative to their own cell, also once stored
 * in a sheet that gets rows inserted.
 */
#include "platform/workbook/address.h"
#include "platform/workbook/workbook.h"

#include <gtest/gtest.h>

namespace {

using xlsx::Area;

TEST(WorkbookAddress, ColumnsByLettersBothWays) {
  const struct {
    int col;
    const char* name;
  } cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {52, "AZ"},
               {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  // Letters count in base 26 with no zero digit: 27 is AA, 702 is ZZ, 703 is AAA. Column 16384,
  // XFD, is the last, so XFE gives 0, as does text holding a digit, and column 0 gives no name.
  for (const auto& c : cases) {
    EXPECT_EQ(xlsx::columnName(c.col), QString::fromLatin1(c.name)) << c.col;
    EXPECT_EQ(xlsx::columnNumber(QString::fromLatin1(c.name)), c.col) << c.name;
  }
  EXPECT_EQ(xlsx::columnNumber(u"XFE"), 0);
  EXPECT_EQ(xlsx::columnNumber(u"A1"), 0);
  EXPECT_TRUE(xlsx::columnName(0).isEmpty());
}

TEST(WorkbookAddress, AreasAsTheCallersWriteThem) {
  const struct {
    const char* text;
    Area area;
  } cases[] = {
      {"B7", {7, 2, 7, 2}},
      {"$B$7", {7, 2, 7, 2}},
      {"A1:V18", {1, 1, 18, 22}},
      {"V18:A1", {1, 1, 18, 22}},
      {"6:8", {6, 1, 8, xlsx::kMaxColumn}},
      {"H:I", {1, 8, xlsx::kMaxRow, 9}},
      {"A6:W120", {6, 1, 120, 23}},
  };
  // An Area is first row, first column, last row, last column; corners in either order come out
  // sorted, a row span covers every column up to kMaxColumn and a column span every row up to
  // kMaxRow.
  for (const auto& c : cases)
    EXPECT_EQ(xlsx::parseArea(QString::fromLatin1(c.text)), c.area) << c.text;
  for (const char* bad : {"", "7B", "A0", "XFE1", "A1:", "A1:B", "$$1", "A1048577"})
    EXPECT_THROW(xlsx::parseArea(QString::fromLatin1(bad)), xlsx::Error) << bad;
  EXPECT_EQ(xlsx::areaName({6, 1, 8, xlsx::kMaxColumn}), QStringLiteral("6:8"));
  EXPECT_EQ(xlsx::areaName({1, 8, xlsx::kMaxRow, 9}), QStringLiteral("H:I"));
  EXPECT_EQ(xlsx::areaName({2, 3, 4, 5}), QStringLiteral("C2:E4"));
}

TEST(WorkbookAddress, R1C1FormulasReadRelativeToTheirOwnCell) {
  const struct {
    const char* r1c1;
    int row;
    int col;
    const char* a1;
  } cases[] = {
      // The page total of the remainder act: the rows since the last break.
      {"=SUM(R[-3]C:R[-1]C)", 10, 3, "=SUM(C7:C9)"},
      {"=SUM(R[-12]C:R[-1]C)", 40, 9, "=SUM(I28:I39)"},
      {"=R1C1", 5, 5, "=$A$1"},
      {"=RC[-1]*2", 4, 3, "=B4*2"},
      {"=R[1]C[1]", 1, 1, "=B2"},
      {"=RC1+R2C", 7, 4, "=$A7+D$2"},
      {"=ROUND(RC[-2],2)", 2, 3, "=ROUND(A2,2)"},
      {"=COUNT(R[-2]C:R[-1]C)+COLUMN()", 3, 2, "=COUNT(B1:B2)+COLUMN()"},
      {"=SUM(R2:R4)", 9, 9, "=SUM($2:$4)"},
      {"=SUM(C[1])", 1, 1, "=SUM(B:B)"},
      {"=SUM(R)", 6, 1, "=SUM(6:6)"},
      {"=\"RC[1] stays text\"&RC[1]", 2, 2, "=\"RC[1] stays text\"&C2"},
      {"='Лист 2'!R1C1+Лист3!RC", 5, 2, "='Лист 2'!$A$1+Лист3!B5"},
      // Leaving the sheet.
      {"=SUM(R[-5]C)", 3, 1, "=SUM(#REF!)"},
      {"=RC[-1]", 3, 1, "=#REF!"},
  };
  // Bracketed offsets count from the formula's cell, a bare R or C is its own row or column, and
  // plain numbers become $-absolute; quoted text is left alone. Row 10 minus 3 and minus 1 gives
  // C7:C9; an offset before row or column 1 gives #REF!.
  for (const auto& c : cases)
    EXPECT_EQ(xlsx::r1c1ToA1(QString::fromUtf8(c.r1c1), c.row, c.col), QString::fromUtf8(c.a1))
        << c.r1c1;
}

TEST(WorkbookAddress, R1C1FormulaWrittenIntoACellReadsBackInA1) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  s.setFormulaR1C1(10, 3, QStringLiteral("=SUM(R[-3]C:R[-1]C)"));
  EXPECT_EQ(s.formula(10, 3), QStringLiteral("=SUM(C7:C9)"));
  // The formula follows the rows it sums.
  s.insertRows(8, 2);
  // Two rows inserted at 8 move the formula from row 10 to 12 and stretch C7:C9, which holds row
  // 8, to C7:C11.
  EXPECT_EQ(s.formula(12, 3), QStringLiteral("=SUM(C7:C11)"));
}

}  // namespace

/*
 * Checks where a sheet's horizontal page breaks fall: automatic ones from paper height, margins,
 * scale and row heights, manual ones from addPageBreak, and the effect of repeated title rows, the
 * print area, fit-to-width scaling and a page header; also that the page setup survives saving.
 * Expected breaks are computed on their own by rowsPerPage and listed by automatic, each break
 * naming the first row of a new page.
 */
#include "platform/workbook/workbook.h"
#include "zipparts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using xlsx::PageBreak;

// Rows that fit a page: the height of A4 (297 mm) less the margins, in points, over the rows'
// height, whole rows only.
int rowsPerPage(double paperMm, const xlsx::Margins& m, double rowHeight, double scale = 1) {
  // Inches of paper less both margins (so margins are in inches), times 72 points per inch,
  // enlarged by shrinking the scale, over the row height, rounded down. For 297 mm, 0.75-inch
  // margins, 20-point rows and scale 1: (11.69 − 1.5) × 72 / 20 = 36.7, so 36 rows.
  return int(std::floor((paperMm / 25.4 - m.top - m.bottom) * 72 / scale / rowHeight));
}

xlsx::Workbook rowsOf(int count, double height) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  for (int r = 1; r <= count; ++r) {
    s.setValue(r, 1, r);
    s.setRowHeight(r, height);
  }
  return book;
}

QList<PageBreak> automatic(int first, int step, int last) {
  QList<PageBreak> list;
  // false marks an automatic break; breaks set by addPageBreak carry true.
  for (int r = first; r <= last; r += step) list << PageBreak{r, false};
  return list;
}

TEST(WorkbookPages, AutomaticBreaksFallWhereThePageIsFull) {
  const struct {
    const char* what;
    xlsx::Orientation orientation;
    double paperMm;
    double rowHeight;
    int scale;
  } cases[] = {
      {"portrait", xlsx::Orientation::Portrait, 297, 20, 100},
      {"landscape", xlsx::Orientation::Landscape, 210, 20, 100},
      {"portrait, odd heights", xlsx::Orientation::Portrait, 297, 13.5, 100},
      {"half scale", xlsx::Orientation::Portrait, 297, 20, 50},
  };
  for (const auto& c : cases) {
    // 300 rows of one height, so breaks repeat every n rows starting at row n + 1.
    xlsx::Workbook book = rowsOf(300, c.rowHeight);
    xlsx::Sheet& s = book.sheet(1);
    xlsx::PageSetup setup = s.pageSetup();
    // Landscape turns the sheet so its 210 mm side becomes the page height.
    setup.orientation = c.orientation;
    setup.scale = c.scale;
    s.setPageSetup(setup);
    // scale is a percentage; 50 prints at half size and about doubles n.
    const int n = rowsPerPage(c.paperMm, setup.margins, c.rowHeight, c.scale / 100.0);
    EXPECT_EQ(s.horizontalPageBreaks(), automatic(n + 1, n, 300)) << c.what << ", " << n;
  }
}

TEST(WorkbookPages, ManualBreaksStartPagesAndTheCountingAgain) {
  xlsx::Workbook book = rowsOf(120, 20);
  xlsx::Sheet& s = book.sheet(1);
  const int n = rowsPerPage(297, s.pageSetup().margins, 20);
  // The manual break at 10 starts a page there, and the count of n rows starts again from it.
  s.addPageBreak(10);
  s.addPageBreak(10 + n + 5);  // beyond a full page: an automatic break comes first
  QList<PageBreak> expected = {{10, true}, {10 + n, false}, {10 + n + 5, true}};
  // After the second manual break automatic breaks follow every n rows from 10 + 2n + 5.
  for (int r = 10 + 2 * n + 5; r <= 120; r += n) expected << PageBreak{r, false};
  EXPECT_EQ(s.horizontalPageBreaks(), expected);
  EXPECT_EQ(s.manualPageBreaks(), (QList<int>{10, 10 + n + 5}));
  s.removePageBreak(10);
  EXPECT_EQ(s.manualPageBreaks(), QList<int>{10 + n + 5});
}

TEST(WorkbookPages, RepeatedRowsTakeTheirPlaceOnEveryFollowingPage) {
  xlsx::Workbook book = rowsOf(200, 20);
  xlsx::Sheet& s = book.sheet(1);
  s.setRowHeight(1, 40);
  s.setRowHeight(2, 40);
  s.setPrintTitleRows(1, 2);
  const xlsx::Margins m = s.pageSetup().margins;
  // The printable height in points; the two 40-point title rows take 80 of it.
  const double body = (297 / 25.4 - m.top - m.bottom) * 72;
  const int first = int(std::floor((body - 80) / 20)) + 2;  // the titles are rows of page 1
  // Later pages repeat the titles, so they hold only the 20-point rows that fit beside them, and
  // the breaks step by that count.
  const int next = int(std::floor((body - 80) / 20));
  EXPECT_EQ(s.horizontalPageBreaks(), automatic(first + 1, next, 200));
}

TEST(WorkbookPages, ThePrintAreaAndHiddenDefaultHeightsCount) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  // Row 500 holds a value, yet breaks start counting at 101 and stop at 400, the print area's
  // rows; rows with no height of their own count at the default.
  s.setValue(500, 1, QStringLiteral("end"));
  s.setPrintArea({101, 1, 400, 3});
  const int n = rowsPerPage(297, s.pageSetup().margins, s.defaultRowHeight());
  EXPECT_EQ(s.horizontalPageBreaks(), automatic(101 + n, n, 400));
}

TEST(WorkbookPages, FitToOnePageWideScalesDown) {
  xlsx::Workbook book = rowsOf(150, 20);
  xlsx::Sheet& s = book.sheet(1);
  for (int c = 1; c <= 10; ++c) {
    s.setColumnWidth(c, 18);  // about twice the page's width
    s.setValue(1, c, c);
  }
  xlsx::PageSetup setup = s.pageSetup();
  setup.fitToPage = true;
  setup.fitToWidth = 1;
  setup.fitToHeight = 0;
  s.setPageSetup(setup);
  const QList<PageBreak> fitted = s.horizontalPageBreaks();
  ASSERT_FALSE(fitted.isEmpty());
  const int plain = rowsPerPage(297, setup.margins, 20);
  // Ten 18-wide columns fit one page only at about half size, so page 1 holds roughly twice the
  // unscaled row count; 1.8 to 2.2 times is accepted.
  EXPECT_GT(fitted[0].row - 1, plain * 1.8);
  EXPECT_LT(fitted[0].row - 1, plain * 2.2);
}

// A template with a page header, as spreadsheet programs write one.
TEST(WorkbookPages, AHeaderLowerThanTheTopMarginPushesTheRowsDown) {
  QTemporaryDir dir;
  const QString path = dir.filePath("h.xlsx");
  xlsx::Workbook plain = rowsOf(100, 20);
  xlsx::PageSetup setup = plain.sheet(1).pageSetup();
  setup.margins.top = 0.5;
  setup.margins.header = 1.0;
  plain.sheet(1).setPageSetup(setup);
  plain.saveAs(path);
  // With no header in the file, only the 0.5-inch top margin counts.
  const int without = plain.sheet(1).horizontalPageBreaks().value(0).row - 1;
  EXPECT_EQ(without, rowsPerPage(297, setup.margins, 20));

  auto parts = zipparts::read(path);
  QByteArray& sheet = parts["xl/worksheets/sheet1.xml"];
  // Inserted right after the self-closing pageSetup element, where the sheet XML places
  // headerFooter; the + 2 steps past its "/>".
  const qsizetype at = sheet.indexOf("/>", sheet.indexOf("<pageSetup")) + 2;
  sheet.insert(at, "<headerFooter><oddHeader>&amp;CВедомость</oddHeader></headerFooter>");
  ASSERT_TRUE(zipparts::write(path, parts));
  const xlsx::Workbook headed = xlsx::Workbook::open(path);
  xlsx::Margins pushed = setup.margins;
  pushed.top = 1.0 + 0.2;  // the header's margin and its line
  EXPECT_EQ(headed.sheet(1).horizontalPageBreaks().value(0).row - 1, rowsPerPage(297, pushed, 20));
}

TEST(WorkbookPages, SetUpReadsBackAfterSaving) {
  QTemporaryDir dir;
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::PageSetup setup;
  setup.orientation = xlsx::Orientation::Landscape;
  setup.margins = {0.4, 0.3, 0.5, 0.6, 0.2, 0.25};
  setup.fitToPage = true;
  setup.fitToWidth = 1;
  setup.fitToHeight = 0;
  setup.scale = 85;
  book.sheet(1).setPageSetup(setup);
  book.sheet(1).setPrintTitleRows(3, 4);
  book.saveAs(dir.filePath("p.xlsx"));
  const xlsx::Workbook read = xlsx::Workbook::open(dir.filePath("p.xlsx"));
  // The whole setup must compare equal after reopening, including fit-to-page with no height limit
  // (0) next to a scale of 85.
  EXPECT_EQ(read.sheet(1).pageSetup(), setup);
  EXPECT_EQ(read.sheet(1).printTitleRows(), std::make_pair(3, 4));
}

}  // namespace

/*
 * Checks how an xlsx::Workbook copies, deletes, names and finds its sheets. A copy must carry its
 * template's cells, formulas, merges, print area, sizes and page setup, and must then change apart
 * from it. The first test walks the copy-before, fill and delete path and ends with a save and
 * reopen. The second covers naming copies placed after a sheet and the rule that one sheet must
 * remain.
 */
#include "platform/workbook/workbook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using xlsx::Area;

// Collects sheet names in book order; sheets are numbered from 1 to sheetCount() inclusive.
QStringList names(const xlsx::Workbook& book) {
  QStringList list;
  for (int i = 1; i <= book.sheetCount(); ++i) list << book.sheet(i).name();
  return list;
}

// The remainder act's way: the template's sheet copied before itself, the copy filled from the
// original, which then goes.
TEST(WorkbookSheets, CopiedBeforeFilledFromThePatternAndThePatternDeleted) {
  QTemporaryDir dir;
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& pattern = book.sheet(1);
  pattern.setValue("A1", QStringLiteral("Акт"));
  pattern.merge({1, 1, 1, 5});
  pattern.setFormula("C5", QStringLiteral("=SUM(C3:C4)"));
  pattern.setPrintArea({1, 1, 6, 5});
  pattern.setRowHeight(1, 25);
  pattern.setColumnWidth(2, 30);
  pattern.setOrientation(xlsx::Orientation::Landscape);
  book.addSheet(QStringLiteral("Справка"));
  book.sheet(2).setFormula("A1", QStringLiteral("='Лист1'!C5"));

  // copySheetBefore(1, 1) puts the copy at position 1 and returns that index, so the original
  // moves to position 2.
  EXPECT_EQ(book.copySheetBefore(1, 1), 1);
  // The copy takes the first free name of the form "<name> (n)", here n = 2.
  EXPECT_EQ(names(book), (QStringList{"Лист1 (2)", "Лист1", "Справка"}));
  xlsx::Sheet& copy = book.sheet(1);
  EXPECT_EQ(copy.value("A1"), QVariant(QStringLiteral("Акт")));
  EXPECT_EQ(copy.formula("C5"), QStringLiteral("=SUM(C3:C4)"));
  EXPECT_EQ(copy.merges(), (QList<Area>{Area{1, 1, 1, 5}}));
  EXPECT_EQ(copy.printArea(), (Area{1, 1, 6, 5}));
  EXPECT_EQ(copy.rowHeight(1), 25);
  EXPECT_EQ(copy.columnWidth(2), 30);
  EXPECT_EQ(copy.pageSetup().orientation, xlsx::Orientation::Landscape);

  // The copy goes its own way: rows inserted there move only its formula and print area.
  copy.clear({1, 1, 35, 22});
  copy.copyRange(book.sheet(2), {1, 1, 1, 5}, 1, 1);
  // Row 5 of the original, holding =SUM(C3:C4), lands at row 3 of the copy. Its relative
  // references shift by −2 to C1:C2, and the copy's print area gains one row, going from 6 to 7,
  // while sheet 2 keeps both its formula and its print area.
  copy.copyRows(book.sheet(2), 5, 5, 3);
  EXPECT_EQ(copy.formula("C3"), QStringLiteral("=SUM(C1:C2)"));
  EXPECT_EQ(copy.printArea(), (Area{1, 1, 7, 5}));
  EXPECT_EQ(book.sheet(2).formula("C5"), QStringLiteral("=SUM(C3:C4)"));
  EXPECT_EQ(book.sheet(2).printArea(), (Area{1, 1, 6, 5}));

  book.deleteSheet(2);
  EXPECT_EQ(names(book), (QStringList{"Лист1 (2)", "Справка"}));
  // Deleting the sheet a formula refers to turns that reference into #REF!.
  EXPECT_EQ(book.sheet(2).formula("A1"), QStringLiteral("=#REF!"));
  EXPECT_EQ(book.sheet(1).printArea(), (Area{1, 1, 7, 5}));
  // Only two sheets remain, so index 3 is out of range and throws.
  EXPECT_THROW(book.deleteSheet(3), xlsx::Error);

  book.saveAs(dir.filePath("act.xlsx"));
  xlsx::Workbook read = xlsx::Workbook::open(dir.filePath("act.xlsx"));
  EXPECT_EQ(names(read), (QStringList{"Лист1 (2)", "Справка"}));
  EXPECT_EQ(read.sheet(1).value("A1"), QVariant(QStringLiteral("Акт")));
  EXPECT_EQ(read.sheet(1).printArea(), (Area{1, 1, 7, 5}));
  // Only the sheet that had a print area has one after the reopen.
  EXPECT_FALSE(read.sheet(2).printArea().has_value());
}

TEST(WorkbookSheets, CopiedAfterGetsAFreeNameAndTheLastSheetStays) {
  xlsx::Workbook book = xlsx::Workbook::create();
  // Both copies are of sheet 1; the second goes after position 2, and the name counter moves on to
  // (3).
  book.copySheetAfter(1, 1);
  book.copySheetAfter(1, 2);
  EXPECT_EQ(names(book), (QStringList{"Лист1", "Лист1 (2)", "Лист1 (3)"}));
  EXPECT_EQ(book.sheetCount(), 3);
  book.deleteSheet(1);
  book.deleteSheet(1);
  // The last remaining sheet cannot be deleted.
  EXPECT_THROW(book.deleteSheet(1), xlsx::Error);
  EXPECT_EQ(names(book), QStringList{"Лист1 (3)"});
  // A name containing '/' is refused.
  EXPECT_THROW(book.sheet(1).setName(QStringLiteral("a/b")), xlsx::Error);
  // Sheet names clash regardless of case, so this lower-case spelling of the existing name is
  // refused.
  EXPECT_THROW(book.addSheet(QStringLiteral("лист1 (3)")), xlsx::Error);
  book.sheet(1).setName(QStringLiteral("Акт"));
  // findSheet matches without regard to case and returns a pointer to the same object that
  // sheet(1) refers to.
  EXPECT_EQ(book.findSheet(QStringLiteral("акт")), &book.sheet(1));
}

}  // namespace

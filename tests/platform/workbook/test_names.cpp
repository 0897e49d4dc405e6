/*
 * Checks defined names on a two-sheet workbook: lookup in any letter case, reading and writing
 * through a name, the errors for unknown or foreign names, the rules a new name must pass, and how
 * names follow moved rows into a saved file. Areas are written {first row, first column, last row,
 * last column}, so {2, 9, 2, 9} is cell I2.
 */
#include "platform/workbook/workbook.h"
#include "zipparts.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

using xlsx::Area;
using xlsx::CellAddress;
using xlsx::NamedArea;

class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The new sheet becomes sheet 2 and holds "sample"; sheet 1 is the one create() makes, named
    // "Лист1" in the errors below.
    book_.addSheet(QStringLiteral("Образец"));
    book_.defineName(QStringLiteral("waybill_number"), 1, {2, 9, 2, 9});
    book_.defineName(QStringLiteral("body"), 1, {7, 1, 26, 14});
    book_.defineName(QStringLiteral("sample"), 2, {1, 1, 1, 1});
  }
  QTemporaryDir dir_;
  xlsx::Workbook book_ = xlsx::Workbook::create();
};

TEST_F(Names, ANameStandsForItsCellsInAnyCase) {
  EXPECT_EQ(book_.names(), (QStringList{QStringLiteral("waybill_number"), QStringLiteral("body"),
                                        QStringLiteral("sample")}));
  // Lookup ignores case: the upper-case spelling finds the name defined in lower case.
  EXPECT_EQ(book_.namedArea(QStringLiteral("WAYBILL_NUMBER")), (NamedArea{1, {2, 9, 2, 9}}));
  EXPECT_EQ(book_.sheet(1).cellOf(QStringLiteral("waybill_number")), (CellAddress{2, 9}));
  EXPECT_EQ(book_.sheet(1).areaOf(QStringLiteral("body")), (Area{7, 1, 26, 14}));
  // For a name that covers an area, cellOf gives its top-left cell.
  EXPECT_EQ(book_.sheet(1).cellOf(QStringLiteral("body")), (CellAddress{7, 1}));
  EXPECT_FALSE(book_.findName(QStringLiteral("nosuch")).has_value());

  xlsx::Sheet& s = book_.sheet(1);
  s.setValue(s.cellOf(QStringLiteral("waybill_number")), QStringLiteral("000123"));
  // Writing through the workbook reaches the name's own sheet, and the int 5 reads back as the
  // double 5.0.
  book_.setValue(QStringLiteral("sample"), 5);
  EXPECT_EQ(s.value("I2"), QVariant(QStringLiteral("000123")));
  EXPECT_EQ(book_.sheet(2).value("A1"), QVariant(5.0));
}

TEST_F(Names, AnUnknownNameOrACellOfAnotherSheetIsAnError) {
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { book_.sheet(1).cellOf(QStringLiteral("waybil_number")); },
       "В книге нет ячейки с именем \"waybil_number\"."},
      {[&] { book_.setValue(QStringLiteral("nosuch"), 1); },
       "В книге нет ячейки с именем \"nosuch\"."},
      {[&] { book_.namedArea(QStringLiteral("Print_Area")); },
       "В книге нет ячейки с именем \"Print_Area\"."},
      {[&] { book_.sheet(1).cellOf(QStringLiteral("sample")); },
       "Ячейка с именем \"sample\" находится не на листе \"Лист1\"."},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached only when the call did not throw; the report is the message it should have raised.
      ADD_FAILURE() << c.message;
    } catch (const xlsx::Error& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    }
  }
}

TEST_F(Names, NamesThatAreNoNamesOrTakenAreRefused) {
  for (const char* name :
       {"", "1st", "A1", "r1c1", "R", "c", "two words", "a-b", "$A$1", "Waybill_Number"}) {
    EXPECT_THROW(book_.defineName(QString::fromUtf8(name), 1, {1, 1, 1, 1}), xlsx::Error) << name;
  }
  // "AAAA1" is accepted: four column letters are more than a sheet uses, so it is not read as a
  // cell.
  for (const char* name : {"_x", "номер_путевого", "a.b", "row1col", "AAAA1"})
    EXPECT_NO_THROW(book_.defineName(QString::fromUtf8(name), 1, {1, 1, 1, 1})) << name;
}

TEST_F(Names, NamedCellsFollowTheirRowsAndAreKeptInTheFile) {
  book_.sheet(1).setPrintArea({1, 1, 31, 14});
  // Inserting three rows at 5 moves body to 10–29 and the print area's end to 34; deleting row 1
  // then gives 9–28, moves the name from row 2 to row 1 and shrinks the print area to 1–33.
  book_.sheet(1).insertRows(5, 3);
  book_.sheet(1).deleteRows(1, 1);
  EXPECT_EQ(book_.sheet(1).areaOf(QStringLiteral("body")), (Area{9, 1, 28, 14}));
  EXPECT_EQ(book_.sheet(1).cellOf(QStringLiteral("waybill_number")), (CellAddress{1, 9}));

  const QString path = dir_.filePath(QStringLiteral("names.xlsx"));
  book_.saveAs(path);
  const QString xml = QString::fromUtf8(zipparts::read(path).value("xl/workbook.xml"));
  EXPECT_TRUE(xml.contains(
      QStringLiteral("<definedName name=\"waybill_number\">'Лист1'!$I$1</definedName>")))
      << xml.toStdString();
  const xlsx::Workbook read = xlsx::Workbook::open(path);
  EXPECT_EQ(read.names(), book_.names());
  for (const QString& name : book_.names())
    EXPECT_EQ(read.namedArea(name), book_.namedArea(name)) << name.toStdString();
  EXPECT_EQ(read.sheet(1).printArea(), (Area{1, 1, 33, 14}));
}

}  // namespace

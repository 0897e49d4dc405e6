/*
 * Checks how column copying, deletion and insertion carry a sheet's values, formulas, widths and
 * merges, with formula references moving, shrinking or breaking to #REF! as the columns they point
 * at move or vanish.
 */
#include "platform/workbook/workbook.h"

#include <gtest/gtest.h>

namespace {

using xlsx::Area;

// The fuel statement's way: a pair of pattern columns H:I copied to the right once per fuel,
// then the pattern removed.
TEST(WorkbookColumns, PatternColumnsCopiedPerFuelAndTheirPatternRemoved) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  s.setValue("H8", QStringLiteral("топливо"));
  s.merge({8, 8, 8, 9});
  s.setValue("H10", QStringLiteral("л"));
  s.setFormula("I12", QStringLiteral("=SUM(I10:I11)"));
  s.setColumnWidth(8, 4);
  s.setColumnWidth(9, 9);
  s.setValue("J10", QStringLiteral("после"));
  s.setFormula("A12", QStringLiteral("=SUM(H12:J12)"));

  const QStringList fuels = {QStringLiteral("Бензин АИ-92"), QStringLiteral("Дизтопливо")};
  for (int k = 0; k < fuels.size(); ++k) {
    // Each copy lands right of the pattern and of the earlier copies, at J:K then L:M, and is
    // inserted rather than written over: J10's text ends up in N10.
    const int at = 10 + 2 * k;
    s.copyColumns(8, 9, at);
    s.setValue(8, at, fuels[k]);
    s.setValue(10, at + 1, 25.5 * (k + 1));
  }
  EXPECT_EQ(s.value("J8"), QVariant(fuels[0]));
  EXPECT_EQ(s.value("L8"), QVariant(fuels[1]));
  EXPECT_EQ(s.value("L10"), QVariant(QStringLiteral("л")));
  // The copied formula's references move with it: I12's SUM(I10:I11) appears in K12 as
  // SUM(K10:K11).
  EXPECT_EQ(s.formula("K12"), QStringLiteral("=SUM(K10:K11)"));
  EXPECT_EQ(s.formula("M12"), QStringLiteral("=SUM(M10:M11)"));
  EXPECT_EQ(s.value("N10"), QVariant(QStringLiteral("после")));
  EXPECT_EQ(s.columnWidth(12), 4);
  EXPECT_EQ(s.columnWidth(13), 9);
  // A12's range ended on the column pushed from J to N, so it widens to H12:N12.
  EXPECT_EQ(s.formula("A12"), QStringLiteral("=SUM(H12:N12)"));
  EXPECT_TRUE(s.merges().contains(Area{8, 12, 8, 13}));

  s.deleteColumns(8, 9);
  EXPECT_EQ(s.value("H8"), QVariant(fuels[0]));
  EXPECT_EQ(s.value("I10"), QVariant(25.5));
  EXPECT_EQ(s.formula("K12"), QStringLiteral("=SUM(K10:K11)"));
  EXPECT_EQ(s.value("L10"), QVariant(QStringLiteral("после")));
  EXPECT_EQ(s.formula("A12"), QStringLiteral("=SUM(H12:L12)"));
  EXPECT_EQ(s.merges(), (QList<Area>{{8, 8, 8, 9}, {8, 10, 8, 11}}));
  EXPECT_EQ(s.columnWidth(8), 4);
  EXPECT_EQ(s.columnWidth(9), 9);
}

TEST(WorkbookColumns, ReferencesToDeletedColumnsBreakAndRangesShrink) {
  const struct {
    const char* before;
    int first;
    int last;
    const char* after;
  } cases[] = {
      {"=SUM(C1:F1)", 8, 9, "=SUM(C1:F1)"}, {"=SUM(C1:F1)", 1, 1, "=SUM(B1:E1)"},
      {"=SUM(C1:F1)", 4, 5, "=SUM(C1:D1)"}, {"=SUM(C1:F1)", 3, 6, "=SUM(#REF!)"},
      {"=D1+$E$1", 4, 4, "=#REF!+$D$1"},    {"=SUM(D:G)", 2, 2, "=SUM(C:F)"},
  };
  // Deleting columns after a range leaves it, before it shifts it, inside it shrinks it and over
  // all of it gives #REF!; a deleted single reference breaks, while $E$1 becomes $D$1 and keeps
  // its $.
  for (const auto& c : cases) {
    xlsx::Workbook book = xlsx::Workbook::create();
    xlsx::Sheet& s = book.sheet(1);
    s.setFormula(5, 10, QString::fromLatin1(c.before));
    s.deleteColumns(c.first, c.last);
    // The formula sits in J5 and moves left by the deleted count only when the deleted columns all
    // lie before it.
    const int col = 10 - (c.last < 10 ? c.last - c.first + 1 : 0);
    EXPECT_EQ(s.formula(5, col), QString::fromLatin1(c.after)) << c.before;
  }
}

TEST(WorkbookColumns, InsertedColumnsPushCellsAndReferences) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  s.setValue("B2", 1);
  s.setValue("D2", 2);
  s.setFormula("F2", QStringLiteral("=SUM(B2:D2)+$D$2"));
  // Two columns inserted at C push D2 to F2 and the formula from F2 to H2, while B2 stays; B2:D2
  // grows to B2:F2 because its end moved.
  s.insertColumns(3, 2);
  EXPECT_EQ(s.value("B2"), QVariant(1.0));
  EXPECT_EQ(s.value("F2"), QVariant(2.0));
  EXPECT_EQ(s.formula("H2"), QStringLiteral("=SUM(B2:F2)+$F$2"));
}

}  // namespace

/*
 * Checks xlsx::workbookFromText on hand-written template texts. It covers that each statement sets
 * the intended cells, sizes, merges, page setup and names, and that a merge repeats down the rows.
 * It also checks that each kind of mistake throws an xlsx::Error whose message names the line it
 * is on.
 */
#include "platform/workbook/templatetext.h"

#include <gtest/gtest.h>

namespace {

using xlsx::Area;

TEST(WorkbookTemplateText, ADescriptionBuildsItsWorkbook) {
  // The text opens with a blank line and a # comment, neither of which is a statement. Options
  // such as bold or border may follow text, number and formula on the same line, and options on a
  // merge apply to the whole merged range, as the C1 and B1 checks show.
  const QString text = QString::fromUtf8(R"txt(
# Ведомость
sheet "Ведомость"
width A 4.5
width B:C 20
height 3 30
text A1 "Ведомость ""выдачи""" bold size=14 font="Times New Roman"
merge A1:C1 align=center valign=center
text A3 "№" wrap
style A3:C4 border=all
number C4 12.5 format="0.00" align=right
formula C5 "=SUM(C4:C4)" bold
page orientation=landscape paper=9 margins=2,1,1.5,1.5 header=0.8 footer=0.8 fit=1x0 area=A1:C6 titles=3:3
break 5
sheet "Образец"
text A1 "второй" italic border=left,bottom
)txt");
  xlsx::Workbook book = xlsx::workbookFromText(text);
  ASSERT_EQ(book.sheetCount(), 2);
  const xlsx::Sheet& s = book.sheet(1);
  EXPECT_EQ(s.name(), QStringLiteral("Ведомость"));
  EXPECT_EQ(s.columnWidth(1), 4.5);
  EXPECT_EQ(s.columnWidth(3), 20);
  EXPECT_EQ(s.rowHeight(3), 30);
  EXPECT_EQ(s.value("A1"), QVariant(QStringLiteral("Ведомость \"выдачи\"")));
  EXPECT_TRUE(s.style("A1").bold);
  EXPECT_EQ(s.style("A1").fontSize, 14);
  EXPECT_EQ(s.style("A1").fontName, QStringLiteral("Times New Roman"));
  EXPECT_EQ(s.style("C1").horizontal, xlsx::HAlign::Center);
  EXPECT_EQ(s.style("B1").vertical, xlsx::VAlign::Center);
  EXPECT_EQ(s.merges(), (QList<Area>{Area{1, 1, 1, 3}}));
  EXPECT_TRUE(s.style("A3").wrap);
  // border=all on a range gives every cell the full outline, here B4 inside A3:C4.
  EXPECT_EQ(s.style("B4").borders, unsigned(xlsx::Outline));
  EXPECT_EQ(s.value("C4"), QVariant(12.5));
  EXPECT_EQ(s.style("C4").numberFormat, QStringLiteral("0.00"));
  EXPECT_EQ(s.style("C4").horizontal, xlsx::HAlign::Right);
  EXPECT_EQ(s.formula("C5"), QStringLiteral("=SUM(C4:C4)"));
  const xlsx::PageSetup p = s.pageSetup();
  EXPECT_EQ(p.orientation, xlsx::Orientation::Landscape);
  // Margins in the text are in centimetres and are stored in inches, so 2 becomes 2/2.54 ≈ 0.787.
  EXPECT_NEAR(p.margins.left, 2 / 2.54, 1e-9);
  EXPECT_NEAR(p.margins.bottom, 1.5 / 2.54, 1e-9);
  EXPECT_NEAR(p.margins.header, 0.8 / 2.54, 1e-9);
  // fit=1x0 turns fitting on and sets fitToHeight to 0.
  EXPECT_TRUE(p.fitToPage);
  EXPECT_EQ(p.fitToHeight, 0);
  EXPECT_EQ(s.printArea(), (Area{1, 1, 6, 3}));
  EXPECT_EQ(s.printTitleRows(), std::make_pair(3, 3));
  EXPECT_EQ(s.manualPageBreaks(), QList<int>{5});
  EXPECT_EQ(book.sheet(2).name(), QStringLiteral("Образец"));
  EXPECT_TRUE(book.sheet(2).style("A1").italic);
  EXPECT_EQ(book.sheet(2).style("A1").borders, unsigned(xlsx::EdgeLeft | xlsx::EdgeBottom));
}

TEST(WorkbookTemplateText, AMergeRepeatedDownTheRows) {
  xlsx::Workbook book = xlsx::workbookFromText(QStringLiteral("merge D7:E8 down=3 border=all"));
  // down=3 stacks three copies of the 2-row merge: rows 7–8, 9–10 and 11–12.
  EXPECT_EQ(book.sheet(1).merges(), (QList<Area>{{7, 4, 8, 5}, {9, 4, 10, 5}, {11, 4, 12, 5}}));
  // The border follows every repetition down to E12 and stops there, so E13 stays bare.
  EXPECT_EQ(book.sheet(1).style("E12").borders, unsigned(xlsx::Outline));
  EXPECT_EQ(book.sheet(1).style("E13").borders, 0u);
}

TEST(WorkbookTemplateText, MistakesNameTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"text A1 \"open", "Строка 1: не закрыта кавычка"},
      {"\n\nfill A1", "Строка 3: неизвестная команда \"fill\""},
      {"text A1", "Строка 1: у \"text\" не хватает значений"},
      {"text 1A \"x\"", "Строка 1: Неверный адрес ячейки \"1A\"."},
      {"number A1 x", "Строка 1: не число: \"x\""},
      {"style A1:B2 border=diagonal", "Строка 1: неизвестная рамка \"diagonal\""},
      {"style A1 align=middle", "Строка 1: неизвестное выравнивание \"middle\""},
      {"page orientation=sideways", "Строка 1: ориентация portrait или landscape"},
      {"height 0 10", "Строка 1: неверные номера строк \"0\""},
      {"style A1 blink", "Строка 1: неизвестный формат \"blink\""},
      {"merge A1:B1 down=0", "Строка 1: down= от 1"},
      {"name 1st A1", "Строка 1: Недопустимое имя ячейки \"1st\"."},
      {"name a A1\nname A A2", "Строка 2: Имя \"A\" в книге уже есть."},
      {"name a", "Строка 1: у \"name\" не хватает значений"},
      {"hide A1:B2", "Строка 1: скрываются строки (5:6) или столбцы (C:D)"},
      {"style A1 fill=yellow", "Строка 1: Неверный цвет \"yellow\": нужно RRGGBB."},
      {"font Arial 0", "Строка 1: Неверный шрифт \"Arial\" 0."},
  };
  for (const auto& c : cases) {
    try {
      xlsx::workbookFromText(QString::fromUtf8(c.text));
      // This is reached only when no exception was thrown, which fails the case.
      ADD_FAILURE() << c.text;
    } catch (const xlsx::Error& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.text;
    }
  }
}

}  // namespace

/*
 * Checks the text form of a workbook template in both directions. xlsx::workbookFromText builds a
 * workbook from the statements, and xlsx::textFromWorkbook tells one back, filling an optional
 * QStringList with what the text cannot hold. The tests pass workbooks through that pair, through
 * the SavedAgain fixture's again() between steps, and through packages assembled part by part with
 * zipparts in the shape a spreadsheet program saves. expectSameWorkbooks is the yardstick: two
 * workbooks count as equal when every property it lists matches. The last test runs the
 * command-line tool's --import mode on a saved file.
 */
#include "platform/workbook/templatetext.h"
#include "savedagain.h"
#include "zipparts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

namespace {

using xlsx::Area;

// Everything the text of a template holds, compared sheet by sheet and cell by cell.
void expectSameWorkbooks(const xlsx::Workbook& a, const xlsx::Workbook& b) {
  // ASSERT stops the comparison at once, because the per-sheet loop below indexes both books with
  // the same numbers.
  ASSERT_EQ(a.sheetCount(), b.sheetCount());
  EXPECT_EQ(a.defaultFontName(), b.defaultFontName());
  EXPECT_EQ(a.defaultFontSize(), b.defaultFontSize());
  // The list of defined names is compared first, then each name's area; the streamed name tells
  // which one differs.
  EXPECT_EQ(a.names(), b.names());
  for (const QString& name : a.names())
    EXPECT_EQ(a.namedArea(name), b.namedArea(name)) << name.toStdString();
  for (int i = 1; i <= a.sheetCount(); ++i) {
    const xlsx::Sheet& x = a.sheet(i);
    const xlsx::Sheet& y = b.sheet(i);
    SCOPED_TRACE(x.name().toStdString());
    EXPECT_EQ(x.name(), y.name());
    EXPECT_EQ(x.lastRow(), y.lastRow());
    EXPECT_EQ(x.lastColumn(), y.lastColumn());
    // Rows and cells run one past the used extent, so a value, style, height or hidden flag that
    // spilled just beyond it still shows as a difference.
    for (int r = 1; r <= x.lastRow() + 1; ++r) {
      EXPECT_EQ(x.hasOwnHeight(r), y.hasOwnHeight(r)) << r;
      EXPECT_EQ(x.rowHeight(r), y.rowHeight(r)) << r;
      EXPECT_EQ(x.isRowHidden(r), y.isRowHidden(r)) << r;
      for (int c = 1; c <= x.lastColumn() + 1; ++c) {
        const QString at = xlsx::cellName(r, c);
        EXPECT_EQ(x.value(r, c), y.value(r, c)) << at.toStdString();
        EXPECT_EQ(x.formula(r, c), y.formula(r, c)) << at.toStdString();
        EXPECT_EQ(x.style(r, c), y.style(r, c)) << at.toStdString();
      }
    }
    // Column properties run two past the last used column, one further than the cells, so widths
    // or hidden flags set on columns beyond the data are compared too.
    for (int c = 1; c <= x.lastColumn() + 2; ++c) {
      EXPECT_EQ(x.hasOwnWidth(c), y.hasOwnWidth(c)) << c;
      EXPECT_EQ(x.columnWidth(c), y.columnWidth(c)) << c;
      EXPECT_EQ(x.isColumnHidden(c), y.isColumnHidden(c)) << c;
    }
    // Merges are sorted by top-left corner before comparing, because the two workbooks may list
    // the same merges in different orders.
    QList<Area> mx = x.merges(), my = y.merges();
    const auto order = [](const Area& p, const Area& q) {
      return std::tie(p.row1, p.col1) < std::tie(q.row1, q.col1);
    };
    std::sort(mx.begin(), mx.end(), order);
    std::sort(my.begin(), my.end(), order);
    EXPECT_EQ(mx, my);
    EXPECT_EQ(x.pageSetup(), y.pageSetup());
    EXPECT_EQ(x.printArea(), y.printArea());
    EXPECT_EQ(x.printTitleRows(), y.printTitleRows());
    EXPECT_EQ(x.manualPageBreaks(), y.manualPageBreaks());
  }
}

// An empty subclass that gives these tests the fixture's again() and dir_ under their own suite
// name.
class TemplateImport : public SavedAgain {};

// Every statement the text knows, in the form the import writes.
const char* const kText = R"txt(font "Times New Roman" 11
sheet "Ведомость"
page orientation=landscape margins=2,1,1.5,1.5 header=0.8 footer=0.8 fit=1x0 area=A1:D12 titles=3:3
pageheader "&CВедомость ""выдачи"""
pagefooter "&RСтраница &P из &N"
width A 4.5
width B:C 20
hide D
height default 13.5
height 1 30
height 3:4 18
hide 6:7
text A1 "Ведомость" bold size=14 align=center valign=center
style A3:C4 border=all fill=FFFF99
text A3 "№"
text B3 "Получатель"
number C4 12.5
style A5:C5 border=top,bottom format="0.00"
formula C5 "=SUM(C4:C4)"
text A8 "Подпись" italic
style B8:C8 border=bottom
style A9:A10 wrap border=left,right
merge A1:C1
merge B8:C8
merge B10:C10 down=2
break 5
name total C5
name items A3:C4
sheet "Образец"
text A1 "второй ""образец""" align=centeracross fill=DDEEFF
name sample A1
)txt";

// kText is written exactly as textFromWorkbook writes it, so building and telling it back
// reproduces it character for character. After again() it must still match, and the lost list must
// stay empty.
TEST_F(TemplateImport, TheTextOfATemplateIsToldBackLineForLine) {
  const QString text = QString::fromUtf8(kText);
  xlsx::Workbook built = xlsx::workbookFromText(text);
  EXPECT_EQ(xlsx::textFromWorkbook(built).toStdString(), text.toStdString());
  xlsx::Workbook read = again(built);
  QStringList lost;
  EXPECT_EQ(xlsx::textFromWorkbook(read, &lost).toStdString(), text.toStdString());
  EXPECT_TRUE(lost.isEmpty()) << lost.join(u'\n').toStdString();
}

// The workbook is built through the layer's calls, not from text, so the text writer must cope
// with what those calls produce, including several borders, a date, a quoted number format and
// page options.
TEST_F(TemplateImport, AWorkbookOfTheLayerComesBackFromItsText) {
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  s.setName(QStringLiteral("Форма"));
  s.setValue("A1", QStringLiteral("Акт \"приема\""));
  s.setBold({1, 1, 1, 1});
  s.setFontSize({1, 1, 1, 1}, 13);
  s.merge({1, 1, 1, 6});
  s.setHorizontalAlignment({1, 1, 1, 6}, xlsx::HAlign::Center);
  // A grid, a frame around a block (its cells have different sides), an underline.
  s.setBorders({3, 1, 6, 4});
  // Outline on the block A8:C10 gives each cell only the sides lying on the block's edge, so the
  // corner A8 ends up with left and top, as checked at the end.
  s.setBorders({8, 1, 10, 3}, xlsx::Outline);
  s.setBorders({12, 2, 12, 5}, xlsx::EdgeBottom);
  s.setFill({3, 1, 3, 4}, QStringLiteral("#c0c0c0"));
  s.setWrapText({3, 1, 3, 4});
  s.setVerticalAlignment({3, 1, 3, 4}, xlsx::VAlign::Top);
  s.setValue("B4", 1234.5678);
  s.setValue("C4", QDate(2024, 5, 5));
  // The format holds double quotes of its own inside what the text must write as a quoted value.
  s.setNumberFormat({4, 2, 6, 2}, QStringLiteral("# ##0.00\" л\""));
  s.setFormula("B7", QStringLiteral("=SUM(B4:B6)"));
  s.setItalic({7, 2, 7, 2});
  s.setFontName({9, 2, 9, 2}, QStringLiteral("Courier New"));
  s.setValue("F12", -0.1);
  s.setColumnWidth(1, 5.5);
  s.setColumnWidth(2, 12);
  s.setColumnWidth(3, 12);
  s.setColumnHidden(5);
  s.setRowHeight(1, 24.75);
  s.setRowHidden(11);
  s.setRowHidden(13);
  xlsx::PageSetup p;
  p.orientation = xlsx::Orientation::Landscape;
  p.paperSize = 11;
  p.scale = 85;
  p.margins.left = 0.5;
  p.margins.footer = 0.2;
  p.headerText = QStringLiteral("&L&\"Arial,Bold\"Форма 3");
  p.footerText = QStringLiteral("&CСтр. &P");
  s.setPageSetup(p);
  s.setPrintArea({1, 1, 14, 6});
  s.setPrintTitleRows(3, 3);
  s.addPageBreak(8);
  book.defineName(QStringLiteral("act_number"), 1, {1, 1, 1, 1});
  book.defineName(QStringLiteral("rows"), 1, {4, 1, 6, 4});
  const int second = book.addSheet(QStringLiteral("Оборот"));
  book.sheet(second).setValue("B2", QStringLiteral("оборотная сторона"));
  book.sheet(second).setFill({2, 2, 3, 3}, QStringLiteral("FFEECC"));

  // The comparison starts from a saved and reopened copy, and the rebuilt book goes through
  // again() as well. Both sides therefore pass through the file format before being compared.
  xlsx::Workbook saved = again(book);
  const QString text = xlsx::textFromWorkbook(saved);
  xlsx::Workbook built = xlsx::workbookFromText(text);
  xlsx::Workbook read = again(built);
  expectSameWorkbooks(saved, read);
  // Telling the rebuilt workbook back gives the same text, so a single pass reaches a fixed point.
  EXPECT_EQ(xlsx::textFromWorkbook(read), text);
  // The frame is told as the sides of its cells.
  EXPECT_TRUE(text.contains(QStringLiteral("style A8 border=left,top\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("style B12:E12 border=bottom\n")));
}

TEST_F(TemplateImport, TheTemplatesOfTheProgramComeBackFromTheirText) {
  // An empty list of texts fails the test, so a wrong reports path cannot pass unnoticed.
  const QDir reports(QStringLiteral(VEDOMIR_REPORTS_SOURCE));
  const QStringList texts = reports.entryList({QStringLiteral("*.txt")}, QDir::Files);
  ASSERT_FALSE(texts.isEmpty());
  for (const QString& name : texts) {
    SCOPED_TRACE(name.toStdString());
    QFile f(reports.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A source text may be written differently from what the writer emits, for example with
    // comments or other statement orders. Only the second told text must equal the first, and the
    // two workbooks are compared directly, without a save between them.
    xlsx::Workbook book = xlsx::workbookFromText(QString::fromUtf8(f.readAll()));
    const QString text = xlsx::textFromWorkbook(book);
    xlsx::Workbook built = xlsx::workbookFromText(text);
    expectSameWorkbooks(book, built);
    EXPECT_EQ(xlsx::textFromWorkbook(built), text);
  }
}

// A form drawn elsewhere names its colours by the old palette or by the theme, with a tint.
TEST_F(TemplateImport, ColoursOfThePaletteAndOfTheThemeAreTold) {
  xlsx::Workbook book = xlsx::Workbook::create();
  // Three plain fills are saved only to get three distinct rgb attributes that can be found and
  // rewritten in styles.xml.
  book.sheet(1).setFill({1, 1, 1, 1}, QStringLiteral("111111"));
  book.sheet(1).setFill({2, 1, 2, 1}, QStringLiteral("222222"));
  book.sheet(1).setFill({3, 1, 3, 1}, QStringLiteral("333333"));
  const QString path = dir_.filePath(QStringLiteral("colours.xlsx"));
  book.saveAs(path);
  QMap<QString, QByteArray> parts = zipparts::read(path);
  QByteArray& styles = parts["xl/styles.xml"];
  // The rewrites replace those colours with a legacy palette index, a bare theme index, and a
  // theme index with a darkening tint.
  styles.replace("rgb=\"FF111111\"", "indexed=\"13\"");
  styles.replace("rgb=\"FF222222\"", "theme=\"4\"");
  styles.replace("rgb=\"FF333333\"", "theme=\"0\" tint=\"-0.5\"");
  // A minimal theme part holding only the colour scheme that the theme indices resolve against.
  parts["xl/theme/theme1.xml"] =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="T">)"
      R"(<a:themeElements><a:clrScheme name="T">)"
      R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
      R"(<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
      R"(<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>)"
      R"(<a:accent1><a:srgbClr val="4F81BD"/></a:accent1>)"
      R"(</a:clrScheme></a:themeElements></a:theme>)";
  // The package locates its theme through a workbook relationship of the theme type, so the part
  // is registered here under an id not otherwise used.
  QByteArray& rels = parts["xl/_rels/workbook.xml.rels"];
  rels.replace("</Relationships>",
               R"(<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/)"
               R"(officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>)"
               "</Relationships>");
  ASSERT_TRUE(zipparts::write(path, parts));
  const xlsx::Workbook drawn = xlsx::Workbook::open(path);
  // The palette index comes back as FFFF00, and theme 4 comes back as accent1, 4F81BD, from the
  // theme written above.
  EXPECT_EQ(drawn.sheet(1).style("A1").fill, QStringLiteral("FFFF00"));
  EXPECT_EQ(drawn.sheet(1).style("A2").fill, QStringLiteral("4F81BD"));
  // Theme 0 with tint −0.5 gives 808080, which is FFFFFF darkened by half to 0x80 per channel. So
  // index 0 resolves to the light colour lt1, not to dk1, whose 000000 would stay black.
  EXPECT_EQ(drawn.sheet(1).style("A3").fill, QStringLiteral("808080"));
  // The text carries the resolved RGB, not the palette or theme reference.
  EXPECT_TRUE(xlsx::textFromWorkbook(drawn).contains(QStringLiteral("style A1 fill=FFFF00\n")));
}

// A form as a spreadsheet program saves it: a theme font of its own, a fill of a theme colour
// with a tint, names of the workbook and of the sheet, a hidden row and a hidden column, a page
// footer.
TEST_F(TemplateImport, AFormDrawnInASpreadsheetProgramIsToldAsItLooks) {
  // Every part is written by hand, including a theme-coloured font, a tinted theme fill, built-in
  // number format 4, a red font colour, and names both for the workbook and for the sheet.
  const QString path = dir_.filePath(QStringLiteral("drawn.xlsx"));
  const char* const main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  QMap<QString, QByteArray> parts;
  parts["[Content_Types].xml"] =
      R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/)"
      R"(package/2006/content-types"><Default Extension="rels" ContentType="application/)"
      R"(vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" )"
      R"(ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType=)"
      R"("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>)";
  parts["_rels/.rels"] =
      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.)"
      R"(openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type=")" +
      rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
  parts["xl/_rels/workbook.xml.rels"] =
      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.)"
      R"(openxmlformats.org/package/2006/relationships"><Relationship Id="rId3" Type=")" +
      rel + R"(/styles" Target="styles.xml"/><Relationship Id="rId2" Type=")" + rel +
      R"(/theme" Target="theme/theme1.xml"/><Relationship Id="rId1" Type=")" + rel +
      R"(/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId4" Type=")" + rel +
      R"(/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
  // act_no is a workbook-wide name, while Print_Area and total are local to sheet index 0. The
  // expected text shows the print area as area= on the page line and both other names as name
  // statements.
  parts["xl/workbook.xml"] =
      QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns=")") + main +
      R"(" xmlns:r=")" + rel +
      R"("><sheets><sheet name="Акт" sheetId="1" r:id="rId1"/></sheets><definedNames>)"
      R"(<definedName name="act_no">Акт!$C$2</definedName>)"
      R"(<definedName name="_xlnm.Print_Area" localSheetId="0">Акт!$A$1:$D$10</definedName>)"
      R"(<definedName name="total" localSheetId="0">Акт!$D$5</definedName>)"
      R"(</definedNames></workbook>)";
  parts["xl/theme/theme1.xml"] =
      R"(<?xml version="1.0" encoding="UTF-8"?><a:theme xmlns:a="http://schemas.openxmlformats.)"
      R"(org/drawingml/2006/main" name="Office"><a:themeElements><a:clrScheme name="Office">)"
      R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr )"
      R"(val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="1F497D"/></a:dk2>)"
      R"(<a:lt2><a:srgbClr val="EEECE1"/></a:lt2><a:accent1><a:srgbClr val="4F81BD"/>)"
      R"(</a:accent1></a:clrScheme></a:themeElements></a:theme>)";
  parts["xl/styles.xml"] =
      QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns=")") + main +
      R"("><fonts count="3"><font><sz val="11"/><color theme="1"/><name val="Calibri"/>)"
      R"(<family val="2"/><charset val="204"/><scheme val="minor"/></font><font><b/>)"
      R"(<sz val="14"/><color theme="1"/><name val="Calibri"/><scheme val="minor"/></font>)"
      R"(<font><sz val="11"/><color rgb="FFFF0000"/><name val="Calibri"/></font></fonts>)"
      R"(<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill )"
      R"(patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor )"
      R"(theme="4" tint="0.79998168889431442"/><bgColor indexed="64"/></patternFill></fill>)"
      R"(</fills><borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>)"
      R"(<border><left style="thin"><color indexed="64"/></left><right style="thin"><color )"
      R"(indexed="64"/></right><top style="thin"><color indexed="64"/></top><bottom )"
      R"(style="thin"><color indexed="64"/></bottom><diagonal/></border></borders>)"
      R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>)"
      R"(</cellStyleXfs><cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" )"
      R"(borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" )"
      R"(applyFont="1" applyAlignment="1"><alignment horizontal="center"/></xf><xf )"
      R"(numFmtId="4" fontId="0" fillId="2" borderId="1" xfId="0"/><xf numFmtId="0" )"
      R"(fontId="2" fillId="0" borderId="0" xfId="0"/></cellXfs></styleSheet>)";
  parts["xl/sharedStrings.xml"] =
      QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns=")") + main +
      R"("><si><t>Акт приема</t></si><si><t>№</t></si><si><t>Итого</t></si></sst>)";
  // Widths carry a 0.7109375 padding that the text drops, so 5.7109375 is told as 5 and 20.7109375
  // as 20. Row 1's ht has no customHeight, and the expected text has no height line for it; row 4
  // and column E are hidden.
  parts["xl/worksheets/sheet1.xml"] =
      QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns=")") + main +
      R"(" xmlns:r=")" + rel +
      R"("><dimension ref="A1:D5"/><sheetFormatPr defaultRowHeight="15"/><cols>)"
      R"(<col min="1" max="1" width="5.7109375" customWidth="1"/><col min="2" max="3" )"
      R"(width="20.7109375" customWidth="1"/><col min="5" max="5" width="9.140625" )"
      R"(hidden="1"/></cols><sheetData><row r="1" ht="18.75"><c r="A1" s="1" t="s"><v>0</v>)"
      R"(</c><c r="B1" s="1"/><c r="C1" s="1"/><c r="D1" s="1"/></row><row r="2"><c r="B2" )"
      R"(t="s"><v>1</v></c><c r="C2" s="3"/></row><row r="4" hidden="1"><c r="A4"><v>1</v>)"
      R"(</c></row><row r="5"><c r="A5" t="s"><v>2</v></c><c r="B5" s="2"><v>10.5</v></c>)"
      R"(<c r="C5" s="2"><v>2</v></c><c r="D5" s="2"><f>SUM(B5:C5)</f><v>12.5</v></c></row>)"
      R"(</sheetData><mergeCells count="1"><mergeCell ref="A1:D1"/></mergeCells><pageMargins )"
      R"(left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
      R"(<pageSetup paperSize="9" orientation="landscape"/><headerFooter><oddFooter>)"
      R"(&amp;CСтраница &amp;P</oddFooter></headerFooter></worksheet>)";
  ASSERT_TRUE(zipparts::write(path, parts));

  QStringList lost;
  const xlsx::Workbook drawn = xlsx::Workbook::open(path);
  const QString text = xlsx::textFromWorkbook(drawn, &lost);
  // Styles are told as ranges where neighbouring cells share them. A1:D1 comes from style 1, and
  // B5:D5 from style 2 with its grid border, its tinted accent1 fill resolved to DCE6F2, and
  // numFmtId 4 as #,##0.00.
  EXPECT_EQ(text.toStdString(), R"txt(font "Calibri" 11
sheet "Акт"
page orientation=landscape area=A1:D10
pagefooter "&CСтраница &P"
width A 5
width B:C 20
hide E
height default 15
hide 4
style A1:D1 bold size=14 align=center
text A1 "Акт приема"
text B2 "№"
number A4 1
text A5 "Итого"
style B5:D5 border=all fill=DCE6F2 format="#,##0.00"
number B5 10.5
number C5 2
formula D5 "=SUM(B5:C5)"
merge A1:D1
name act_no C2
name total D5
)txt");
  // C2 holds only style 3, whose red font colour the text cannot express, so it is reported by
  // sheet and cell, and no line for C2 appears in the text.
  EXPECT_EQ(lost, QStringList{QStringLiteral("Лист \"Акт\", C2: цвет шрифта")});
  xlsx::Workbook built = xlsx::workbookFromText(text);
  expectSameWorkbooks(drawn, again(built));
}

// What the text cannot hold is named, and the rest still comes through.
TEST_F(TemplateImport, WhatTheTextCannotHoldIsTold) {
  xlsx::Workbook book = xlsx::Workbook::create();
  book.sheet(1).setValue("A1", QStringLiteral("две\nстроки"));
  book.sheet(1).setValue("A2", true);
  book.sheet(1).setValue("A3", QStringLiteral("остается"));
  book.sheet(1).setBold({3, 1, 3, 1});
  book.sheet(1).setBorders({3, 1, 3, 1});
  const QString path = dir_.filePath(QStringLiteral("drawn.xlsx"));
  book.saveAs(path);
  QMap<QString, QByteArray> parts = zipparts::read(path);
  // Underline and medium borders are patched straight into styles.xml to give the workbook
  // properties the text has no statement for.
  parts["xl/styles.xml"].replace("<b/>", "<b/><u/>").replace("style=\"thin\"", "style=\"medium\"");
  ASSERT_TRUE(zipparts::write(path, parts));

  QStringList lost;
  const QString text = xlsx::textFromWorkbook(xlsx::Workbook::open(path), &lost);
  // The losses come style first for A3, then the values of A1 and A2, each named by sheet and
  // cell.
  EXPECT_EQ(lost, (QStringList{
                      QStringLiteral("Лист \"Лист1\", A3: подчеркивание"),
                      QStringLiteral("Лист \"Лист1\", A3: толстые, двойные и пунктирные линии"),
                      QStringLiteral("Лист \"Лист1\", A1: текст в несколько строк записан одной "
                                     "строкой"),
                      QStringLiteral("Лист \"Лист1\", A2: логическое значение"),
                  }));
  // The newline in A1 becomes a space and the boolean in A2 is dropped. A3's only cell carries its
  // value, bold and border=all on a single text line, with the medium lines told as the plain
  // border.
  EXPECT_EQ(text.toStdString(),
            "sheet \"Лист1\"\ntext A1 \"две строки\"\n"
            "text A3 \"остается\" bold border=all\n");
}

// The tool's import prints the text, which its other mode builds into the same workbook.
TEST_F(TemplateImport, TheToolImportsADrawnWorkbook) {
  // The file is saved from kText so that the tool's output can be compared with the very text it
  // came from.
  xlsx::Workbook drawn = xlsx::workbookFromText(QString::fromUtf8(kText));
  const QString path = dir_.filePath(QStringLiteral("drawn.xlsx"));
  drawn.saveAs(path);
  QProcess tool;
  // --import prints the text on standard output; standard error is shown if the exit code is not
  // 0.
  tool.start(QStringLiteral(VEDOMIR_XLSXTEMPLATE), {QStringLiteral("--import"), path});
  // The 30-second bound makes a hung tool fail the test instead of blocking the run.
  ASSERT_TRUE(tool.waitForFinished(30000));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()).toStdString(), kText);

  tool.start(QStringLiteral(VEDOMIR_XLSXTEMPLATE),
             {QStringLiteral("--import"), dir_.filePath(QStringLiteral("missing.xlsx"))});
  ASSERT_TRUE(tool.waitForFinished(30000));
  // A missing input file gives exit code 1 and nothing on standard output.
  EXPECT_EQ(tool.exitCode(), 1);
  EXPECT_TRUE(tool.readAllStandardOutput().isEmpty());
}

}  // namespace

#pragma once

#include "platform/workbook/workbook.h"

#include <QString>

namespace xlsx {

// A workbook built from a description in text, one statement a line. The templates of the
// documents are kept this way, so that a change of a template reads as a change of lines:
//
//   # a comment; blank lines are ignored
//   font "Arial" 10                  the font of cells with none of their own (first line)
//   sheet "Приложение"               names the first sheet; each further one adds a sheet
//   width A 4.5 | width B:D 10       column widths in characters
//   height 2 18 | height 5:6 30      row heights in points
//   height default 15                the height of the rows without one of their own
//   text B2 "Путевой лист №" bold    a text and the formats of its cell
//   number C4 12.5 format="0.00"     a number
//   formula C10 "=SUM(C5:C9)"        a formula (A1)
//   style A5:N6 border=all wrap      formats of a range
//   merge B2:D2 align=center         cells merged, then formatted
//   merge D7:E7 down=20              the same merge in 20 rows, D7:E7 to D26:E26
//   page orientation=landscape paper=9 margins=2,1,1.5,1.5 header=0.8 footer=0.8
//        fit=1x0 scale=100 area=A1:N40 titles=5:6
//                                    (margins left, right, top, bottom in centimetres)
//   break 40                         a manual page break above row 40
//   pageheader "&CСтраница &P из &N"  the text at the top of every page (&L, &C, &R: its left,
//   pagefooter "&Lлист 2"              centre and right parts; &P the page, &N the pages)
//   hide 8:9 | hide C                hidden rows, hidden columns
//   name waybill_number I2           a name for a cell or a range of this sheet, by which the
//                                    program writes it (a defined name of the workbook)
//
// Formats: bold, italic, wrap, size=11, font="Times New Roman",
// align=left|center|right|justify|general|fill|centeracross|distributed,
// valign=top|center|bottom|justify|distributed,
// border=all|outline|inside or a list of left,top,right,bottom,insidev,insideh,
// fill=FFFF99 (the background, RRGGBB), format="0.00". Texts are in double quotes; "" stands
// for a quote inside.
//
// Throws xlsx::Error naming the line and what is wrong with it.
Workbook workbookFromText(const QString& text);

// The text of a workbook, drawn in a spreadsheet program or made by this layer, in the one form
// workbookFromText reads back to the same workbook: each sheet's page, widths, hidden columns,
// heights, hidden rows, then its cells row by row (formats of equal neighbours gathered in
// ranges), merges, page breaks and names. What the text cannot hold (pictures, colours of
// fonts and lines, thick lines, texts of several lines...) is left out and told in `lost`, one
// line each.
QString textFromWorkbook(const Workbook& book, QStringList* lost = nullptr);

}  // namespace xlsx

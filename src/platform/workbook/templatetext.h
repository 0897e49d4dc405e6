#pragma once

#include "platform/workbook/workbook.h"

#include <QString>

namespace xlsx {

// A workbook built from a description in text, one statement a line. The templates of the
// documents are kept this way, so that a change of a template reads as a change of lines:
//
//   # a comment; blank lines are ignored
//   sheet "Приложение"               names the first sheet; each further one adds a sheet
//   width A 4.5 | width B:D 10       column widths in characters
//   height 2 18 | height 5:6 30      row heights in points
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
//
// Formats: bold, italic, wrap, size=11, font="Times New Roman",
// align=left|center|right|justify|general, valign=top|center|bottom,
// border=all|outline|inside or a list of left,top,right,bottom,insidev,insideh,
// format="0.00". Texts are in double quotes; "" stands for a quote inside.
//
// Throws xlsx::Error naming the line and what is wrong with it.
Workbook workbookFromText(const QString& text);

}  // namespace xlsx

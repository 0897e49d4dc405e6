#pragma once

#include <QString>
#include <QStringView>

// Cell addresses of a sheet in the A1 notation: columns by letters, rows by numbers, both from 1.
namespace xlsx {

inline constexpr int kMaxRow = 1048576;
inline constexpr int kMaxColumn = 16384;

struct CellAddress {
  int row = 0;
  int col = 0;
  bool operator==(const CellAddress&) const = default;
};

// A rectangle of cells, corners included. Whole rows ("6:8") span every column, whole columns
// ("H:I") every row.
struct Area {
  int row1 = 0;
  int col1 = 0;
  int row2 = 0;
  int col2 = 0;
  int rows() const { return row2 - row1 + 1; }
  int columns() const { return col2 - col1 + 1; }
  bool contains(int row, int col) const {
    return row >= row1 && row <= row2 && col >= col1 && col <= col2;
  }
  bool operator==(const Area&) const = default;
};

// 1 -> "A", 27 -> "AA"; empty outside 1 ... 16384.
QString columnName(int col);
// "A" -> 1, "aa" -> 27; 0 for anything that is not a column of a sheet.
int columnNumber(QStringView letters);
// "B7"; with the flags "$B$7".
QString cellName(int row, int col, bool absoluteRow = false, bool absoluteCol = false);
QString areaName(const Area& area);

// "B7" or "$B$7". Throws xlsx::Error for anything else.
CellAddress parseCell(QStringView text);
// "B7", "A1:V18", "6:8", "H:I"; the corners are put in order. Throws xlsx::Error.
Area parseArea(QStringView text);

// A formula in the R1C1 notation written in A1 for the cell at (row, col): "=SUM(R[-3]C:R[-1]C)"
// in C10 reads "=SUM(C7:C9)". References that would leave the sheet become #REF!; texts in
// quotes and names are left as they are.
QString r1c1ToA1(const QString& formula, int row, int col);

}  // namespace xlsx

/*
 * Converts column numbers to and from their letters, writes cells and areas in A1 notation, and
 * parses A1 text into CellAddress and Area. parsePart reads one side of an address into a row and
 * a column, either of which may be missing. parseCell and parseArea then decide which combinations
 * they accept, and they throw xlsx::Error for anything else.
 */
#include "platform/workbook/address.h"

#include "platform/workbook/error.h"

#include <optional>

namespace xlsx {

QString columnName(int col) {
  if (col < 1 || col > kMaxColumn) return {};
  QString name;
  while (col > 0) {
    // Base 26 without a zero digit: for 28 the remainder is 1 ("B"), leaving 1; that gives a
    // remainder of 0 ("A"), so the result is "AB".
    const int rest = (col - 1) % 26;
    name.prepend(QChar(u'A' + rest));
    col = (col - 1) / 26;
  }
  return name;
}

int columnNumber(QStringView letters) {
  // Three letters are enough for the last column, XFD.
  if (letters.isEmpty() || letters.size() > 3) return 0;
  int col = 0;
  for (QChar c : letters) {
    const char16_t u = c.toUpper().unicode();
    if (u < u'A' || u > u'Z') return 0;
    col = col * 26 + (u - u'A' + 1);
  }
  // "XFE" is 16385, past kMaxColumn, and gives 0.
  return col <= kMaxColumn ? col : 0;
}

QString cellName(int row, int col, bool absoluteRow, bool absoluteCol) {
  QString s;
  if (absoluteCol) s += QLatin1Char('$');
  s += columnName(col);
  if (absoluteRow) s += QLatin1Char('$');
  s += QString::number(row);
  return s;
}

QString areaName(const Area& a) {
  // The checks run in this order, so an area covering the whole sheet is written as rows,
  // "1:1048576".
  if (a.col1 == 1 && a.col2 == kMaxColumn) return QStringLiteral("%1:%2").arg(a.row1).arg(a.row2);
  if (a.row1 == 1 && a.row2 == kMaxRow) return columnName(a.col1) + u':' + columnName(a.col2);
  if (a.row1 == a.row2 && a.col1 == a.col2) return cellName(a.row1, a.col1);
  return cellName(a.row1, a.col1) + u':' + cellName(a.row2, a.col2);
}

namespace {

[[noreturn]] void bad(QStringView text) {
  throw Error(QStringLiteral("Неверный адрес ячейки \"%1\".").arg(text.toString()));
}

// One side of an address: letters, digits, or both, each with an optional '$'.
struct Part {
  int row = 0;  // 0: no digits
  int col = 0;  // 0: no letters
};

std::optional<Part> parsePart(QStringView s) {
  qsizetype i = 0;
  if (i < s.size() && s[i] == u'$') ++i;
  const qsizetype lettersFrom = i;
  while (i < s.size() && s[i].isLetter() && s[i].unicode() < 128) ++i;
  const QStringView letters = s.mid(lettersFrom, i - lettersFrom);
  Part p;
  if (!letters.isEmpty()) {
    p.col = columnNumber(letters);
    if (p.col == 0) return std::nullopt;
  }
  if (i < s.size() && s[i] == u'$') {
    // A second '$' is accepted only after letters, as in "B$7"; "$$7" fails here.
    if (letters.isEmpty() && lettersFrom > 0) return std::nullopt;  // "$$7"
    ++i;
  }
  const qsizetype digitsFrom = i;
  while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
  if (i != s.size()) return std::nullopt;
  if (i > digitsFrom) {
    // More than seven digits cannot be a row, since kMaxRow has seven, and the limit keeps toInt
    // from overflowing.
    if (i - digitsFrom > 7) return std::nullopt;
    bool ok = false;
    p.row = s.mid(digitsFrom, i - digitsFrom).toInt(&ok);
    if (!ok || p.row < 1 || p.row > kMaxRow) return std::nullopt;
  } else if (s.size() > digitsFrom) {
    return std::nullopt;
  }
  // Rejects an empty text and a lone "$".
  if (p.row == 0 && p.col == 0) return std::nullopt;
  return p;
}

}  // namespace

CellAddress parseCell(QStringView text) {
  const auto p = parsePart(text.trimmed());
  if (!p || p->row == 0 || p->col == 0) bad(text);
  return {p->row, p->col};
}

Area parseArea(QStringView text) {
  const QStringView t = text.trimmed();
  const qsizetype colon = t.indexOf(u':');
  const auto a = parsePart(colon < 0 ? t : t.left(colon));
  if (!a) bad(text);
  if (colon < 0) {
    if (a->row == 0 || a->col == 0) bad(text);
    return {a->row, a->col, a->row, a->col};
  }
  const auto b = parsePart(t.mid(colon + 1));
  if (!b) bad(text);
  Area area;
  // Both sides must be of one kind: "A1:3" or "A:7" is refused.
  if (a->row && a->col && b->row && b->col) {
    area = {a->row, a->col, b->row, b->col};
  } else if (!a->col && !b->col) {
    area = {a->row, 1, b->row, kMaxColumn};
  } else if (!a->row && !b->row) {
    area = {1, a->col, kMaxRow, b->col};
  } else {
    bad(text);
  }
  // Rows and columns are ordered separately, so "C1:A5" becomes rows 1 to 5 and columns A to C.
  if (area.row1 > area.row2) std::swap(area.row1, area.row2);
  if (area.col1 > area.col2) std::swap(area.col1, area.col2);
  return area;
}

}  // namespace xlsx

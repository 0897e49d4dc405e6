// Formulas: the A1 text read into references that follow their rows, written back, copied,
// and the R1C1 notation turned into A1.

#include "platform/workbook/detail.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace xlsx::detail {

namespace {

// Bytes of 0x80 and above count, so a UTF-8 sheet name in Cyrillic reads as one word.
bool identChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || c == '\\' || c >= 0x80;
}

bool asciiLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool asciiDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// '$' is part of the word, so "$A$1" is scanned as one piece.
std::size_t wordEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && (identChar(static_cast<unsigned char>(s[i])) || s[i] == '$')) ++i;
  return i;
}

// One side of a reference as written: "$A$1", "A", "$1".
struct Part {
  int row = 0;  // 0: no row
  int col = 0;  // 0: no column
  bool rowAbs = false;
  bool colAbs = false;
  bool cell() const { return row && col; }
  bool rowOnly() const { return row && !col; }
  bool colOnly() const { return col && !row; }
};

// "$A$1" gives column 1 and row 1, both absolute; "A" gives a column only; "$5" gives an absolute
// row only. "XFD" adds up to 24·676 + 6·26 + 4 = 16384.
std::optional<Part> parsePart(std::string_view w) {
  std::size_t i = 0;
  Part p;
  bool dollar = false;
  if (i < w.size() && w[i] == '$') {
    dollar = true;
    ++i;
  }
  const std::size_t lettersFrom = i;
  while (i < w.size() && asciiLetter(static_cast<unsigned char>(w[i]))) ++i;
  const std::size_t letters = i - lettersFrom;
  if (letters > 3) return std::nullopt;
  if (letters) {
    p.colAbs = dollar;
    for (std::size_t k = lettersFrom; k < i; ++k)
      p.col = p.col * 26 + (std::toupper(static_cast<unsigned char>(w[k])) - 'A' + 1);
    if (p.col > kMaxColumn) return std::nullopt;
    if (i < w.size() && w[i] == '$') {
      p.rowAbs = true;
      ++i;
    }
  } else {
    p.rowAbs = dollar;
  }
  const std::size_t digitsFrom = i;
  while (i < w.size() && asciiDigit(static_cast<unsigned char>(w[i]))) ++i;
  if (i != w.size()) return std::nullopt;
  const std::size_t digits = i - digitsFrom;
  if (digits) {
    if (digits > 7) return std::nullopt;
    // No more than seven digits reach this point, so the value fits in an int.
    std::from_chars(w.data() + digitsFrom, w.data() + i, p.row);
    if (p.row < 1 || p.row > kMaxRow) return std::nullopt;
  } else if (p.rowAbs) {
    // A '$' with no digits after it, as in "A$" or a lone "$".
    return std::nullopt;  // "A$" or "$"
  }
  if (!p.row && !p.col) return std::nullopt;
  return p;
}

struct Parsed {
  Ref::Kind kind;
  Part a;
  Part b;
  std::size_t end;
};

// A reference beginning at i: a cell, a range of cells, of columns or of rows.
std::optional<Parsed> refAt(std::string_view s, std::size_t i) {
  const std::size_t e1 = wordEnd(s, i);
  if (e1 == i) return std::nullopt;
  const auto p1 = parsePart(s.substr(i, e1 - i));
  if (!p1) return std::nullopt;
  // A word followed by '(' is a function's name (LOG10( reads like a cell) and one followed by '!'
  // is a sheet's name; neither is a reference.
  if (e1 < s.size() && (s[e1] == '(' || s[e1] == '!')) return std::nullopt;
  if (e1 < s.size() && s[e1] == ':') {
    const std::size_t e2 = wordEnd(s, e1 + 1);
    // When the side after ':' is not a reference, the first side is tried alone, and the ':' and
    // what follows it remain text.
    const auto p2 = e2 > e1 + 1 ? parsePart(s.substr(e1 + 1, e2 - e1 - 1)) : std::nullopt;
    if (p2 && !(e2 < s.size() && (s[e2] == '(' || s[e2] == '!'))) {
      if (p1->cell() && p2->cell()) return Parsed{Ref::Area, *p1, *p2, e2};
      if (p1->colOnly() && p2->colOnly()) return Parsed{Ref::Columns, *p1, *p2, e2};
      if (p1->rowOnly() && p2->rowOnly()) return Parsed{Ref::Rows, *p1, *p2, e2};
    }
  }
  // A lone column or row, such as "A" or "5", stays text; only a range makes a reference of it.
  if (p1->cell()) return Parsed{Ref::Cell, *p1, {}, e1};
  return std::nullopt;
}

// The end of what follows "Sheet!" when the sheet is not one of ours: kept as text.
std::size_t refTextEnd(std::string_view s, std::size_t i) {
  std::size_t e = wordEnd(s, i);
  if (e < s.size() && s[e] == ':') e = wordEnd(s, e + 1);
  return e;
}

// Row numbers are turned into RowPos through the sheet's anchor, so the reference follows its row.
// Column-only parts get no row.
Ref makeRef(const Parsed& p, SheetData* sheet, bool qualified) {
  Ref r;
  r.kind = p.kind;
  r.sheet = sheet;
  r.qualified = qualified;
  auto part = [&](const Part& x) {
    RefPart rp;
    rp.col = x.col;
    rp.colAbs = x.colAbs;
    rp.rowAbs = x.rowAbs;
    if (x.row) rp.row = sheet->anchor(x.row);
    return rp;
  };
  r.a = part(p.a);
  if (p.kind != Ref::Cell) r.b = part(p.b);
  return r;
}

// The position after the text quoted from i (at the quote), a doubled quote standing for one.
std::size_t quotedEnd(std::string_view s, std::size_t i, char quote) {
  std::size_t j = i + 1;
  while (j < s.size()) {
    if (s[j] == quote) {
      if (j + 1 < s.size() && s[j + 1] == quote) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return j;
}

std::size_t stringEnd(std::string_view s, std::size_t i) {
  return quotedEnd(s, i, '"');
}

// A quoted sheet name from i (at the quote): the name and the position after the closing quote.
std::pair<std::string, std::size_t> quotedName(std::string_view s, std::size_t i) {
  std::string name;
  std::size_t j = i + 1;
  while (j < s.size()) {
    if (s[j] == '\'') {
      if (j + 1 < s.size() && s[j + 1] == '\'') {
        name += '\'';
        j += 2;
        continue;
      }
      return {name, j + 1};
    }
    name += s[j++];
  }
  return {name, j};
}

// At most three letters are written; column 0 writes nothing.
void appendColumn(std::string& out, int col) {
  char buf[4];
  int n = 0;
  while (col > 0 && n < 3) {
    buf[n++] = char('A' + (col - 1) % 26);
    col = (col - 1) / 26;
  }
  while (n) out += buf[--n];
}

void appendPart(std::string& out, const RefPart& p, bool row, bool col) {
  if (col) {
    if (p.colAbs) out += '$';
    appendColumn(out, p.col);
  }
  if (row) {
    if (p.rowAbs) out += '$';
    out += std::to_string(p.row.number());
  }
}

}  // namespace

// The name is always quoted, and each apostrophe is doubled: It's becomes 'It''s'. The bytes are
// UTF-8.
std::string quoteSheetName(const QString& name) {
  std::string out = "'";
  for (char c : name.toStdString()) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Each reference found closes the current text piece and opens the next, so text always has one
// element more than refs. Strings, error literals and bracketed parts are copied whole, so nothing
// inside them is read as a reference.
Formula parseFormula(std::string_view s, SheetData* own, WorkbookData& book) {
  Formula f;
  f.text.emplace_back();
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto pushRef = [&](const Ref& r, std::size_t end) {
    f.refs.push_back(r);
    f.text.emplace_back();
    i = end;
  };
  while (i < n) {
    const char c = s[i];
    std::string& cur = f.text.back();
    if (c == '"') {
      const std::size_t j = stringEnd(s, i);
      cur.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '\'') {
      const auto [name, j] = quotedName(s, i);
      // A quoted sheet that is not in the book, or that is not followed by a reference, keeps the
      // whole "'Name'!A1:B2" as text.
      if (j < n && s[j] == '!') {
        if (SheetData* sheet = book.findSheet(fromUtf8(name))) {
          if (const auto r = refAt(s, j + 1)) {
            pushRef(makeRef(*r, sheet, true), r->end);
            continue;
          }
        }
        const std::size_t e = refTextEnd(s, j + 1);
        cur.append(s.substr(i, e - i));
        i = e;
        continue;
      }
      // A quoted text not followed by '!' is copied as written.
      cur.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '[') {
      // A structured or external reference: kept as it is, with what it qualifies.
      std::size_t j = i;
      int depth = 0;
      while (j < n) {
        if (s[j] == '[') ++depth;
        if (s[j] == ']' && --depth == 0) {
          ++j;
          break;
        }
        ++j;
      }
      // Whatever the brackets qualify is also copied, so "[1]Sheet1!A1" stays text.
      while (j < n && (identChar(static_cast<unsigned char>(s[j])) || s[j] == '$' || s[j] == '!' ||
                       s[j] == ':'))
        ++j;
      cur.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    // Error literals such as "#DIV/0!" or "#N/A" are copied whole, so their letters are never read
    // as references.
    if (c == '#') {
      std::size_t j = i + 1;
      while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '/' ||
                       s[j] == '!' || s[j] == '?' || s[j] == '_'))
        ++j;
      cur.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    if (identChar(static_cast<unsigned char>(c)) || c == '$') {
      const std::size_t e = wordEnd(s, i);
      if (e < n && s[e] == '!') {
        const std::string_view name = s.substr(i, e - i);
        // A word containing '$' before '!' cannot name one of the book's sheets.
        if (name.find('$') == std::string_view::npos) {
          if (SheetData* sheet = book.findSheet(fromUtf8(name))) {
            if (const auto r = refAt(s, e + 1)) {
              pushRef(makeRef(*r, sheet, true), r->end);
              continue;
            }
          }
        }
        const std::size_t end = refTextEnd(s, e + 1);
        cur.append(s.substr(i, end - i));
        i = end;
        continue;
      }
      // Without an own sheet, references with no sheet name stay text.
      if (own) {
        if (const auto r = refAt(s, i)) {
          pushRef(makeRef(*r, own, false), r->end);
          continue;
        }
      }
      // A word that is not a reference, such as a function or defined name, is copied whole, so no
      // reference is read from its tail.
      cur.append(s.substr(i, e - i));
      i = e;
      continue;
    }
    cur += c;
    ++i;
  }
  return f;
}

// Row numbers are read from the row objects at this point, so rows inserted since parsing show
// here. Broken references, and those with no sheet, are written as #REF!.
std::string renderFormula(const Formula& f, const SheetData* own) {
  std::string out = f.text.empty() ? std::string() : f.text[0];
  for (std::size_t k = 0; k < f.refs.size(); ++k) {
    const Ref& r = f.refs[k];
    if (r.kind == Ref::Broken || !r.sheet) {
      out += "#REF!";
    } else {
      // A reference to another sheet, or one that was written with its sheet, gets the quoted
      // name.
      if (r.qualified || r.sheet != own) out += quoteSheetName(r.sheet->name) + "!";
      switch (r.kind) {
        case Ref::Cell:
          appendPart(out, r.a, true, true);
          break;
        case Ref::Area:
          appendPart(out, r.a, true, true);
          out += ':';
          appendPart(out, r.b, true, true);
          break;
        case Ref::Columns:
          appendPart(out, r.a, false, true);
          out += ':';
          appendPart(out, r.b, false, true);
          break;
        case Ref::Rows:
          appendPart(out, r.a, true, false);
          out += ':';
          appendPart(out, r.b, true, false);
          break;
        case Ref::Broken:
          break;
      }
    }
    if (k + 1 < f.text.size()) out += f.text[k + 1];
  }
  return out;
}

// Absolute parts keep their place and relative ones pass through relRow and relCol. Rows are
// anchored again on the target sheet, so they follow that sheet's rows. If either corner falls
// outside the sheet, the whole reference becomes Broken.
Formula translateFormula(const Formula& f, const SheetData* from, SheetData* to,
                         const std::function<int(int)>& relRow,
                         const std::function<int(int)>& relCol, bool retargetQualified) {
  Formula g;
  g.text = f.text;
  g.arrayRef = f.arrayRef;
  g.refs.reserve(f.refs.size());
  for (const Ref& src : f.refs) {
    Ref r = src;
    if (r.kind == Ref::Broken || !r.sheet) {
      g.refs.push_back(r);
      continue;
    }
    // A reference written without a sheet follows the copy; one naming the sheet follows it only
    // when retargetQualified is set.
    if (r.sheet == from && (!r.qualified || retargetQualified)) r.sheet = to;
    const bool rows = r.kind != Ref::Columns;
    const bool cols = r.kind != Ref::Rows;
    auto move = [&](RefPart& p) {
      if (cols) {
        if (!p.colAbs) p.col = relCol(p.col);
        if (p.col < 1 || p.col > kMaxColumn) return false;
      }
      if (rows) {
        int number = p.row.number();
        if (!p.rowAbs) number = relRow(number);
        if (number < 1 || number > kMaxRow) return false;
        p.row = r.sheet->anchor(number);
      }
      return true;
    };
    bool ok = move(r.a);
    // b is moved even when a has failed, and either failure breaks the reference.
    if (r.kind != Ref::Cell) ok = move(r.b) && ok;
    if (!ok) r = Ref{Ref::Broken, nullptr, false, {}, {}};
    g.refs.push_back(r);
  }
  return g;
}

Formula translateFormula(const Formula& f, const SheetData* from, SheetData* to, int rows,
                         int cols) {
  // A relative A5 copied 2 rows down and 1 column right becomes B7, while $A$5 stays as it is.
  return translateFormula(
      f, from, to, [rows](int n) { return n + rows; }, [cols](int c) { return c + cols; }, false);
}

// Absolute and relative columns both shift, since they name the same cells. Inserting 2 at C turns
// B1:D1 into B1:F1. An area's right edge stops at the last column, and a reference whose left edge
// is pushed past it breaks.
void insertColumnsInFormula(Formula& f, const SheetData* sheet, int at, int count) {
  for (Ref& r : f.refs) {
    if (r.kind == Ref::Broken || r.kind == Ref::Rows || r.sheet != sheet) continue;
    if (r.a.col >= at) r.a.col += count;
    if (r.kind != Ref::Cell && r.b.col >= at) r.b.col = std::min(r.b.col + count, kMaxColumn);
    if (r.a.col > kMaxColumn) r = Ref{Ref::Broken, nullptr, false, {}, {}};
  }
}

// Deleting C to D (n = 2): C1 breaks and E1 becomes C1. B1:E1 becomes B1:C1 (n1 = 2, n2 = 5 − 2 =
// 3), and C1:D1 breaks because n2 = 2 is less than n1 = 3.
void deleteColumnsInFormula(Formula& f, const SheetData* sheet, int first, int last) {
  const int n = last - first + 1;
  for (Ref& r : f.refs) {
    if (r.kind == Ref::Broken || r.kind == Ref::Rows || r.sheet != sheet) continue;
    if (r.kind == Ref::Cell) {
      if (r.a.col >= first && r.a.col <= last)
        r = Ref{Ref::Broken, nullptr, false, {}, {}};
      else if (r.a.col > last)
        r.a.col -= n;
      continue;
    }
    const int c1 = r.a.col;
    const int c2 = r.b.col;
    const int n1 = c1 < first ? c1 : (c1 <= last ? first : c1 - n);
    const int n2 = c2 < first ? c2 : (c2 <= last ? first - 1 : c2 - n);
    if (n2 < n1) {
      r = Ref{Ref::Broken, nullptr, false, {}, {}};
    } else {
      r.a.col = n1;
      r.b.col = n2;
    }
  }
}

}  // namespace xlsx::detail

namespace xlsx {

namespace {

using detail::identChar;

// One side of an R1C1 reference: "R[-3]C", "R5C2", "RC[1]", "R", "C2".
struct RC {
  // row and col hold the number when absolute and the offset from the formula's cell when
  // relative; hasRow false means no R was written.
  bool hasRow = false;
  bool rowAbs = false;
  int row = 0;
  bool hasCol = false;
  bool colAbs = false;
  int col = 0;
};

// "R5" is absolute row 5, "R[-3]" is three rows up, and a bare "R" is offset 0, the cell's own
// row; the same holds for C.
std::optional<std::pair<RC, std::size_t>> rcAt(std::string_view s, std::size_t i) {
  RC p;
  std::size_t j = i;
  auto offset = [&](bool& abs, int& value) -> bool {
    if (j < s.size() && s[j] == '[') {
      std::size_t k = j + 1;
      if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
      const std::size_t digits = k;
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
      // A bracket needs at least one digit, at most seven, and a closing ']'.
      if (k == digits || k >= s.size() || s[k] != ']' || k - digits > 7) return false;
      // The leading '+' is skipped because std::from_chars does not accept one.
      const std::size_t from = s[j + 1] == '+' ? j + 2 : j + 1;
      std::from_chars(s.data() + from, s.data() + k, value);
      abs = false;
      j = k + 1;
      return true;
    }
    const std::size_t digits = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    // Eight or more digits cannot be an R1C1 reference.
    if (j - digits > 7) return false;
    if (j > digits) {
      std::from_chars(s.data() + digits, s.data() + j, value);
      abs = true;
    }
    return true;
  };
  if (j < s.size() && (s[j] == 'R' || s[j] == 'r')) {
    p.hasRow = true;
    ++j;
    if (!offset(p.rowAbs, p.row)) return std::nullopt;
  }
  if (j < s.size() && (s[j] == 'C' || s[j] == 'c')) {
    p.hasCol = true;
    ++j;
    if (!offset(p.colAbs, p.col)) return std::nullopt;
  }
  if (!p.hasRow && !p.hasCol) return std::nullopt;
  // Followed by more of a name ("ROUND(", "COUNT", "R2D2") it was not a reference.
  if (j < s.size() &&
      (identChar(static_cast<unsigned char>(s[j])) || s[j] == '(' || s[j] == '!' || s[j] == '['))
    return std::nullopt;
  return std::make_pair(p, j);
}

}  // namespace

// row and col are the cell that holds the formula. In C10, R[-3]C gives row 10 − 3 = 7 and column
// 3, that is "C7", so "=SUM(R[-3]C:R[-1]C)" reads "=SUM(C7:C9)".
QString r1c1ToA1(const QString& formula, int row, int col) {
  const std::string text = formula.toStdString();
  const std::string_view s = text;
  std::string out;
  out.reserve(s.size() + 8);
  auto rowOf = [&](const RC& p) { return p.rowAbs ? p.row : row + p.row; };
  auto colOf = [&](const RC& p) { return p.colAbs ? p.col : col + p.col; };
  auto rowText = [&](const RC& p) { return (p.rowAbs ? "$" : "") + std::to_string(rowOf(p)); };
  auto colText = [&](const RC& p) {
    return (p.colAbs ? "$" : "") + columnName(colOf(p)).toStdString();
  };
  // One side out of the sheet makes the whole reference, range included, #REF!.
  auto valid = [&](const RC& p) {
    return (!p.hasRow || (rowOf(p) >= 1 && rowOf(p) <= kMaxRow)) &&
           (!p.hasCol || (colOf(p) >= 1 && colOf(p) <= kMaxColumn));
  };
  auto convert = [&](std::size_t i) -> std::size_t {
    const auto first = rcAt(s, i);
    if (!first) return i;
    RC a = first->first;
    std::size_t end = first->second;
    std::optional<RC> b;
    // When the side after ':' is not a reference, only the first side is converted, and the ':' is
    // copied as text.
    if (end < s.size() && s[end] == ':') {
      if (const auto second = rcAt(s, end + 1)) {
        b = second->first;
        end = second->second;
      }
    }
    if (!valid(a) || (b && !valid(*b))) {
      out += "#REF!";
      return end;
    }
    auto side = [&](const RC& p) {
      if (p.hasRow && p.hasCol) return colText(p) + rowText(p);
      return p.hasRow ? rowText(p) : colText(p);
    };
    if (b) {
      out += side(a) + ":" + side(*b);
    } else if (a.hasRow && a.hasCol) {
      out += side(a);
    } else {
      // A whole row or column alone reads in A1 as a range of one.
      out += side(a) + ":" + side(a);
    }
    return end;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // Quoted texts are copied unchanged, so an "RC" inside them stays as written.
    if (c == '"') {
      const std::size_t j = detail::quotedEnd(s, i, '"');
      out.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    // A quoted sheet name is copied, and a reference after its '!' is converted.
    if (c == '\'') {
      const std::size_t j = detail::quotedEnd(s, i, '\'');
      out.append(s.substr(i, j - i));
      i = j;
      if (i < s.size() && s[i] == '!') {
        out += '!';
        i = convert(i + 1);
      }
      continue;
    }
    if (identChar(static_cast<unsigned char>(c))) {
      // Only words that begin with R or C are tried. When convert consumes nothing, the whole word
      // is copied, so "COUNT" is never split.
      if (c == 'R' || c == 'r' || c == 'C' || c == 'c') {
        const std::size_t after = convert(i);
        if (after != i) {
          i = after;
          continue;
        }
      }
      std::size_t e = i;
      while (e < s.size() && identChar(static_cast<unsigned char>(s[e]))) ++e;
      out.append(s.substr(i, e - i));
      i = e;
      // An unquoted sheet name followed by '!' has the reference after it converted.
      if (i < s.size() && s[i] == '!') {
        out += '!';
        ++i;
        i = convert(i);
      }
      continue;
    }
    out += c;
    ++i;
  }
  return QString::fromStdString(out);
}

}  // namespace xlsx

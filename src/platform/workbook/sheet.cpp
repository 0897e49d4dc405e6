// Cells of a sheet: values, formulas, formats, merges, row heights and column widths.

#include "platform/workbook/detail.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace xlsx {

using namespace detail;

namespace detail {

// Cells are kept sorted by column, so a binary search finds one; nullptr when absent.
const Cell* Row::find(int col) const {
  const auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                   [](const Cell& c, int v) { return c.col < v; });
  return it != cells.end() && it->col == col ? &*it : nullptr;
}

Cell* Row::find(int col) {
  return const_cast<Cell*>(static_cast<const Row*>(this)->find(col));
}

// The returned reference holds only until the cells next change, since the vector may reallocate.
Cell& Row::cell(int col) {
  // Cells are mostly written left to right: look at the end first.
  if (cells.empty() || cells.back().col < col) {
    cells.push_back(Cell{});
    cells.back().col = col;
    return cells.back();
  }
  const auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                   [](const Cell& c, int v) { return c.col < v; });
  if (it != cells.end() && it->col == col) return *it;
  Cell c;
  c.col = col;
  // Inserting at the lower_bound keeps the cells sorted by column.
  return *cells.insert(it, std::move(c));
}

// Rows sit at position index − 1; missing rows up to n are created empty with their index, and n
// counts from 1.
Row* SheetData::rowAt(int n) {
  if (int(rows.size()) < n) {
    while (int(rows.size()) < n) {
      auto r = std::make_unique<Row>();
      r->index = int(rows.size()) + 1;
      rows.push_back(std::move(r));
    }
  }
  return rows[n - 1].get();
}

RowPos SheetData::anchor(int n) {
  // Within the stored rows or the anchor limit the row itself is held, creating rows as needed;
  // farther rows keep only their number, so a distant reference does not create rows.
  if (n <= int(rows.size()) || n <= kAnchorLimit) return {rowAt(n), 0};
  return {nullptr, n};
}

void SheetData::renumber(std::size_t from) {
  // Restores index = position + 1 after rows are inserted or erased at `from`.
  for (std::size_t i = from; i < rows.size(); ++i) rows[i]->index = int(i) + 1;
}

ColInfo& SheetData::colAt(int col) {
  if (int(cols.size()) < col) cols.resize(std::size_t(col));
  return cols[col - 1];
}

void SheetData::addMerge(const Area& a) {
  // A merge lives on its top row with its bottom anchored, so row insertions carry it along;
  // tallestMerge is an upper bound on merge height and never shrinks here.
  rowAt(a.row1)->merges.push_back({anchor(a.row2), a.col1, a.col2});
  tallestMerge = std::max(tallestMerge, a.rows());
}

void SheetData::removeMerges(const Area& a) {
  // A merge reaching the area starts at most tallestMerge − 1 rows above it: with tallestMerge 3
  // and area rows 10..12, the scan starts at row 8. Any merge overlapping the area is removed.
  const int from = std::max(1, a.row1 - tallestMerge + 1);
  const int to = std::min(a.row2, int(rows.size()));
  for (int r = from; r <= to; ++r)
    std::erase_if(rows[r - 1]->merges, [&](const RowMerge& m) {
      return m.bottom.number() >= a.row1 && m.col1 <= a.col2 && m.col2 >= a.col1;
    });
}

std::vector<Area> SheetData::allMerges() const {
  std::vector<Area> list;
  for (const auto& r : rows)
    for (const RowMerge& m : r->merges)
      list.push_back({r->index, m.col1, m.bottom.number(), m.col2});
  return list;
}

void SheetData::clearMerges() {
  for (const auto& r : rows) r->merges.clear();
}

int SheetData::defaultStyle(const Row& row, int col) const {
  // A style of −1 means none: the row's style wins, then the column's, then style 0.
  if (row.style >= 0) return row.style;
  if (const ColInfo* c = colInfo(col); c && c->style >= 0) return c->style;
  return 0;
}

}  // namespace detail

namespace {

void checkCell(int row, int col) {
  if (row < 1 || row > kMaxRow || col < 1 || col > kMaxColumn)
    throw Error(QStringLiteral("Ячейка (%1, %2) вне листа.").arg(row).arg(col));
}

void checkArea(const Area& a) {
  if (a.row1 < 1 || a.col1 < 1 || a.row2 > kMaxRow || a.col2 > kMaxColumn || a.row1 > a.row2 ||
      a.col1 > a.col2)
    throw Error(QStringLiteral("Неверный диапазон ячеек %1.").arg(areaName(a)));
}

// Day 0 of each date system; in the 1900 one, serial 61 is 1 March 1900.
QDate base(bool date1904) {
  return date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
}

double serialOf(const QDate& d, bool date1904) {
  // The first two months of 1900 count from a day earlier: spreadsheet programs keep a 29th of
  // February 1900 that never was.
  if (!date1904 && d < QDate(1900, 3, 1)) return double(QDate(1899, 12, 31).daysTo(d));
  // Worked numbers, 1 Jan 1900 gives 1, 28 Feb 1900 gives 59, and 1 Mar 1900 gives 61, so 60 is
  // left for the missing day.
  return double(base(date1904).daysTo(d));
}

QDate dateOf(double serial, bool date1904) {
  const qint64 days = qint64(std::floor(serial));
  // Serials below 61 count from 31 Dec 1899; serial 60 reads as 1 March, the same day as 61. The
  // fraction of a day is floored away.
  if (!date1904 && days < 61) return QDate(1899, 12, 31).addDays(days);
  return base(date1904).addDays(days);
}

bool isWholeRows(const Area& a) {
  return a.col1 == 1 && a.col2 == kMaxColumn;
}

bool isWholeColumns(const Area& a) {
  return a.row1 == 1 && a.row2 == kMaxRow;
}

}  // namespace

// --- values ---

void Sheet::setValue(const QString& cell, const QVariant& value) {
  const CellAddress a = parseCell(cell);
  setValue(a.row, a.col, value);
}

void Sheet::setValue(int row, int col, const QVariant& v) {
  // A cell that does not exist yet takes the row's or column's style first; the old content is
  // then reset, so a null or invalid value, or an empty string, leaves an empty cell that keeps
  // its style.
  checkCell(row, col);
  Row* r = d_->rowAt(row);
  const bool fresh = !r->find(col);
  Cell& c = r->cell(col);
  if (fresh) c.style = d_->defaultStyle(*r, col);
  c.formula.reset();
  c.string = -1;
  c.number = 0;
  c.type = CellType::Empty;
  if (!v.isValid() || v.isNull()) return;
  // Infinite and NaN values become the #NUM! error instead of a number.
  auto number = [&](double x) {
    if (std::isfinite(x)) {
      c.type = CellType::Number;
      c.number = x;
    } else {
      c.type = CellType::Error;
      c.string = book_.strings.add(QStringLiteral("#NUM!"));
    }
  };
  switch (v.typeId()) {
    case QMetaType::QString: {
      const QString s = v.toString();
      if (s.isEmpty()) return;
      c.type = CellType::String;
      c.string = book_.strings.add(s);
      return;
    }
    case QMetaType::Bool:
      c.type = CellType::Bool;
      c.number = v.toBool() ? 1 : 0;
      return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
      number(v.toDouble());
      return;
    case QMetaType::QDate:
      // A date is stored as its serial and the cell gets a date format; a date-time adds the
      // fraction of the day, so 12:00 adds 0.5.
      number(serialOf(v.toDate(), book_.date1904));
      c.style = book_.styles.withDateFormat(c.style, false);
      return;
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      number(serialOf(dt.date(), book_.date1904) + dt.time().msecsSinceStartOfDay() / 86400000.0);
      c.style = book_.styles.withDateFormat(c.style, true);
      return;
    }
    case QMetaType::QTime:
      // A time alone is a fraction of a day; hh:mm is applied unless the cell already has a date
      // format.
      number(v.toTime().msecsSinceStartOfDay() / 86400000.0);
      if (!book_.styles.isDate(c.style))
        c.style = book_.styles.withNumberFormat(c.style, QStringLiteral("hh:mm"));
      return;
    default: {
      const QString s = v.toString();
      if (s.isEmpty()) return;
      c.type = CellType::String;
      c.string = book_.strings.add(s);
    }
  }
}

void Sheet::setFormula(const QString& cell, const QString& formula) {
  const CellAddress a = parseCell(cell);
  setFormula(a.row, a.col, formula);
}

void Sheet::setFormula(int row, int col, const QString& formula) {
  checkCell(row, col);
  // Surrounding spaces and one leading '=' are dropped; a formula left empty clears the cell
  // instead.
  QString text = formula.trimmed();
  if (text.startsWith(u'=')) text.remove(0, 1);
  if (text.isEmpty()) {
    setValue(row, col, QVariant());
    return;
  }
  // The formula is parsed before the cell is touched, so if parseFormula throws, the cell keeps
  // its old content.
  auto f = std::make_shared<Formula>(parseFormula(text.toStdString(), d_.get(), book_));
  Row* r = d_->rowAt(row);
  const bool fresh = !r->find(col);
  Cell& c = r->cell(col);
  if (fresh) c.style = d_->defaultStyle(*r, col);
  c.type = CellType::Formula;
  c.string = -1;
  c.number = 0;
  c.formula = std::move(f);
}

void Sheet::setFormulaR1C1(int row, int col, const QString& formula) {
  checkCell(row, col);
  // The R1C1 text is read relative to this cell, then parsed as A1 text.
  setFormula(row, col, r1c1ToA1(formula, row, col));
}

QVariant Sheet::value(const QString& cell) const {
  const CellAddress a = parseCell(cell);
  return value(a.row, a.col);
}

QVariant Sheet::value(int row, int col) const {
  const Row* r = d_->findRow(row);
  const Cell* c = r ? r->find(col) : nullptr;
  if (!c) return {};
  switch (c->type) {
    case CellType::Number: {
      // With a date format, a whole serial gives a QDate and a fractional one a QDateTime, its
      // time rounded to the millisecond.
      if (!book_.styles.isDate(c->style)) return c->number;
      const QDate date = dateOf(c->number, book_.date1904);
      const double fraction = c->number - std::floor(c->number);
      if (fraction == 0) return date;
      return QDateTime(date,
                       QTime::fromMSecsSinceStartOfDay(int(std::lround(fraction * 86400000.0))));
    }
    case CellType::String:
    case CellType::Error:
      return book_.strings.text(c->string);
    case CellType::Bool:
      return c->number != 0;
    case CellType::Empty:
    // A formula cell holds no cached result here, so it reads as an empty value.
    case CellType::Formula:
      return {};
  }
  return {};
}

QString Sheet::formula(const QString& cell) const {
  const CellAddress a = parseCell(cell);
  return formula(a.row, a.col);
}

QString Sheet::formula(int row, int col) const {
  const Row* r = d_->findRow(row);
  const Cell* c = r ? r->find(col) : nullptr;
  if (!c || c->type != CellType::Formula) return {};
  // The text is rendered again from the parsed references, so it follows rows and columns moved
  // since it was set.
  return u'=' + fromUtf8(renderFormula(*c->formula, d_.get()));
}

void Sheet::clear(const Area& area) {
  checkArea(area);
  const int last = std::min(area.row2, int(d_->rows.size()));
  for (int r = area.row1; r <= last; ++r) {
    Row& row = *d_->rows[r - 1];
    std::erase_if(row.cells,
                  [&](const Cell& c) { return c.col >= area.col1 && c.col <= area.col2; });
    // Only whole rows lose their row format and height; any other area keeps them.
    if (isWholeRows(area)) {
      row.style = -1;
      row.height = 0;
    }
  }
  d_->removeMerges(area);
}

// --- formats ---

namespace {

template <typename Derive>
void restyle(SheetData& sheet, const Area& a, Derive derive) {
  if (isWholeRows(a)) {
    const int last = std::min(a.row2, int(sheet.rows.size()));
    for (int r = a.row1; r <= last; ++r) {
      Row& row = *sheet.rows[r - 1];
      row.style = derive(row.style < 0 ? 0 : row.style, r, 0);
      for (Cell& c : row.cells) c.style = derive(c.style, r, c.col);
    }
    // Rows that do not exist yet get their format when they are written to.
    for (int r = last + 1; r <= a.row2 && r <= kAnchorLimit; ++r) {
      Row* row = sheet.rowAt(r);
      row->style = derive(0, r, 0);
    }
    return;
  }
  if (isWholeColumns(a)) {
    for (int col = a.col1; col <= a.col2; ++col) {
      ColInfo& info = sheet.colAt(col);
      info.style = derive(info.style < 0 ? 0 : info.style, 0, col);
    }
    for (auto& row : sheet.rows)
      for (Cell& c : row->cells)
        if (c.col >= a.col1 && c.col <= a.col2) c.style = derive(c.style, row->index, c.col);
    return;
  }
  for (int r = a.row1; r <= a.row2; ++r) {
    Row* row = sheet.rowAt(r);
    for (int col = a.col1; col <= a.col2; ++col) {
      const bool fresh = !row->find(col);
      Cell& c = row->cell(col);
      if (fresh) c.style = sheet.defaultStyle(*row, col);
      c.style = derive(c.style, r, col);
    }
  }
}

}  // namespace

void Sheet::setBold(const Area& area, bool bold) {
  checkArea(area);
  restyle(*d_, area, [&](int xf, int, int) { return book_.styles.withBold(xf, bold); });
}

void Sheet::setItalic(const Area& area, bool italic) {
  checkArea(area);
  restyle(*d_, area, [&](int xf, int, int) { return book_.styles.withItalic(xf, italic); });
}

void Sheet::setFontSize(const Area& area, double points) {
  checkArea(area);
  if (!(points >= 1 && points <= 409))
    throw Error(QStringLiteral("Неверный размер шрифта %1.").arg(points));
  restyle(*d_, area, [&](int xf, int, int) { return book_.styles.withFontSize(xf, points); });
}

void Sheet::setFontName(const Area& area, const QString& name) {
  checkArea(area);
  restyle(*d_, area, [&](int xf, int, int) { return book_.styles.withFontName(xf, name); });
}

void Sheet::setHorizontalAlignment(const Area& area, HAlign align) {
  checkArea(area);
  restyle(*d_, area, [&](int xf, int, int) { return book_.styles.withHorizontal(xf, align); });
}

void Sheet::setVerticalAlignment(const Area& area, VAlign align) {
  checkArea(area);
  restyle(*d_, area, [&](int xf, int, int) { return book_.styles.withVertical(xf, align); });
}

void Sheet::setWrapText(const Area& area, bool wrap) {
  checkArea(area);
  restyle(*d_, area, [&](int xf, int, int) { return book_.styles.withWrap(xf, wrap); });
}

void Sheet::setNumberFormat(const Area& area, const QString& code) {
  checkArea(area);
  restyle(*d_, area, [&](int xf, int, int) { return book_.styles.withNumberFormat(xf, code); });
}

void Sheet::setFill(const Area& area, const QString& rgb) {
  checkArea(area);
  QString colour = rgb.startsWith(u'#') ? rgb.mid(1) : rgb;
  bool hex = colour.size() == 6;
  for (QChar c : colour) hex = hex && (c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c));
  // Accepts RRGGBB with or without '#', in either case, and stores it in upper case; an empty
  // string is passed on as it is.
  if (!colour.isEmpty() && !hex)
    throw Error(QStringLiteral("Неверный цвет \"%1\": нужно RRGGBB.").arg(rgb));
  colour = colour.toUpper();
  restyle(*d_, area, [&](int xf, int, int) { return book_.styles.withFill(xf, colour); });
}

void Sheet::setBorders(const Area& a, unsigned edges) {
  checkArea(a);
  // Outer edges go only to cells on the area's border; an inside line is set on both neighbours:
  // with InsideVertical on B2:C3, column B gets a right edge and column C a left one.
  restyle(*d_, a, [&](int xf, int r, int c) {
    unsigned sides = 0;
    // A whole row or column has no inner cells of its own to tell apart.
    const bool anyRow = r == 0;
    const bool anyCol = c == 0;
    if ((edges & EdgeLeft) && (anyCol || c == a.col1)) sides |= EdgeLeft;
    if ((edges & EdgeRight) && (anyCol || c == a.col2)) sides |= EdgeRight;
    if ((edges & EdgeTop) && (anyRow || r == a.row1)) sides |= EdgeTop;
    if ((edges & EdgeBottom) && (anyRow || r == a.row2)) sides |= EdgeBottom;
    if (edges & InsideVertical) {
      if (anyCol || c > a.col1) sides |= EdgeLeft;
      if (anyCol || c < a.col2) sides |= EdgeRight;
    }
    if (edges & InsideHorizontal) {
      if (anyRow || r > a.row1) sides |= EdgeTop;
      if (anyRow || r < a.row2) sides |= EdgeBottom;
    }
    return book_.styles.withBorders(xf, sides);
  });
}

CellStyle Sheet::style(const QString& cell) const {
  const CellAddress a = parseCell(cell);
  return style(a.row, a.col);
}

CellStyle Sheet::style(int row, int col) const {
  const Row* r = d_->findRow(row);
  const Cell* c = r ? r->find(col) : nullptr;
  // Without the cell, the row's default applies; without the row, the column's style or style 0.
  if (c) return book_.styles.describe(c->style);
  if (r) return book_.styles.describe(d_->defaultStyle(*r, col));
  const ColInfo* info = d_->colInfo(col);
  return book_.styles.describe(info && info->style >= 0 ? info->style : 0);
}

void Sheet::merge(const Area& area) {
  checkArea(area);
  if (area.rows() == 1 && area.columns() == 1) return;
  // Merges overlapping the area are removed first, so merges never overlap; a single cell is not
  // merged.
  d_->removeMerges(area);
  d_->addMerge(area);
}

void Sheet::unmerge(const Area& area) {
  checkArea(area);
  d_->removeMerges(area);
}

QList<Area> Sheet::merges() const {
  const std::vector<Area> all = d_->allMerges();
  return QList<Area>(all.begin(), all.end());
}

// --- heights and widths ---

void Sheet::setRowHeight(int row, double points) {
  checkCell(row, 1);
  if (!(points >= 0 && points <= 409))
    throw Error(QStringLiteral("Неверная высота строки %1.").arg(points));
  // A height of 0 is allowed and means the row falls back to the default height.
  d_->rowAt(row)->height = points;
}

double Sheet::rowHeight(int row) const {
  const Row* r = d_->findRow(row);
  return r && r->height > 0 ? r->height : d_->defaultRowHeight;
}

bool Sheet::hasOwnHeight(int row) const {
  const Row* r = d_->findRow(row);
  return r && r->height > 0;
}

double Sheet::defaultRowHeight() const {
  return d_->defaultRowHeight;
}

void Sheet::setDefaultRowHeight(double points) {
  if (!(points > 0 && points <= 409))
    throw Error(QStringLiteral("Неверная высота строки %1.").arg(points));
  pugi::xml_node fmt = worksheetChild(d_->xml.document_element(), "sheetFormatPr", true);
  for (const char* name : {"defaultRowHeight", "customHeight"})
    if (!fmt.attribute(name)) fmt.append_attribute(name);
  // The sheet's XML and d_ both get the value, so rowHeight sees it at once.
  fmt.attribute("defaultRowHeight").set_value(points);
  // Kept as given rather than worked out again from the font.
  fmt.attribute("customHeight").set_value(1);
  d_->defaultRowHeight = points;
}

// Widths are kept as the file keeps them: characters of the widest digit (7 pixels for the
// usual fonts) with the 5 pixels of the cell's margins added; callers speak of the characters
// shown, as the spreadsheet program's ColumnWidth does.
void Sheet::setColumnWidth(int col, double width) {
  checkCell(1, col);
  if (!(width >= 0 && width <= 255))
    throw Error(QStringLiteral("Неверная ширина столбца %1.").arg(width));
  // Worked numbers, a width of 8.43 is stored as 9.144 and columnWidth turns it back into 8.43,
  // rounded to hundredths; 0 stays 0, which means the default width.
  d_->colAt(col).width = width == 0 ? 0 : width + 5.0 / 7;
}

double Sheet::columnWidth(int col) const {
  const ColInfo* info = d_->colInfo(col);
  const double stored = info && info->width > 0 ? info->width : d_->defaultColWidth;
  return std::max(0.0, std::round((stored - 5.0 / 7) * 100) / 100);
}

bool Sheet::hasOwnWidth(int col) const {
  const ColInfo* info = d_->colInfo(col);
  return info && info->width > 0;
}

void Sheet::setRowHidden(int row, bool hidden) {
  checkCell(row, 1);
  // Unhiding a row that does not exist does not create it; setColumnHidden does the same for
  // columns.
  if (hidden || d_->findRow(row)) d_->rowAt(row)->hidden = hidden;
}

bool Sheet::isRowHidden(int row) const {
  const Row* r = d_->findRow(row);
  return r && r->hidden;
}

void Sheet::setColumnHidden(int col, bool hidden) {
  checkCell(1, col);
  if (hidden || d_->colInfo(col)) d_->colAt(col).hidden = hidden;
}

bool Sheet::isColumnHidden(int col) const {
  const ColInfo* info = d_->colInfo(col);
  return info && info->hidden;
}

int Sheet::lastRow() const {
  int last = 0;
  // Scans back from the last stored row and stops at the first one with a height, a style, a
  // merge, a non-empty cell or a styled cell; an empty sheet gives 0.
  for (auto it = d_->rows.rbegin(); it != d_->rows.rend() && !last; ++it) {
    const Row& r = **it;
    if (r.height > 0 || r.style >= 0 || !r.merges.empty()) last = r.index;
    for (const Cell& c : r.cells)
      if (c.type != CellType::Empty || c.style) last = r.index;
  }
  // A merge that begins above may reach further down.
  for (int r = std::max(1, last - d_->tallestMerge + 1); r <= last; ++r)
    for (const RowMerge& m : d_->rows[r - 1]->merges) last = std::max(last, m.bottom.number());
  return last;
}

int Sheet::lastColumn() const {
  int last = 0;
  for (const auto& r : d_->rows)
    for (const Cell& c : r->cells)
      if (c.type != CellType::Empty || c.style) last = std::max(last, c.col);
  // A merge's right edge counts as used even where its cells are empty.
  for (const Area& m : d_->allMerges()) last = std::max(last, m.col2);
  return last;
}

}  // namespace xlsx

// Rows and columns inserted, copied and deleted, and ranges copied.
//
// References follow rows by holding the rows themselves (see detail.h), so inserting rows
// touches only the rows below. Deleting rows and anything done to columns work with numbers:
// they are rare, and every reference of the workbook is looked at then.

#include "platform/workbook/detail.h"

#include <algorithm>
#include <optional>

namespace xlsx {

using namespace detail;

namespace {

// A single position is checked by passing it as both first and last.
void checkRows(int first, int last) {
  if (first < 1 || last < first || last > kMaxRow)
    throw Error(QStringLiteral("Неверные номера строк %1:%2.").arg(first).arg(last));
}

void checkColumns(int first, int last) {
  if (first < 1 || last < first || last > kMaxColumn)
    throw Error(QStringLiteral("Неверные номера столбцов %1:%2.").arg(first).arg(last));
}

// The rows or columns first..last of a range s..e after first..last are deleted: nothing left
// when the range lay inside them.
std::optional<std::pair<int, int>> afterDeletion(int s, int e, int first, int last) {
  // Worked cases, deleting 5..6 (n = 2) from 3..10 gives 3..8; deleting 3..6 from 5..10 gives
  // 3..6; deleting 4..8 from 2..5 gives 2..3. Reversed input is swapped first, so the result
  // always has s ≤ e.
  const int n = last - first + 1;
  if (s > e) std::swap(s, e);
  if (e < first) return std::make_pair(s, e);
  if (s > last) return std::make_pair(s - n, e - n);
  if (s >= first && e <= last) return std::nullopt;
  return std::make_pair(s < first ? s : first, e > last ? e - n : first - 1);
}

// The reference left when everything it named has been deleted: no sheet, not qualified.
Ref broken() {
  return Ref{Ref::Broken, nullptr, false, {}, {}};
}

// Passed to translateFormula for the axis a copy leaves unchanged.
int identity(int n) {
  return n;
}

}  // namespace

void Sheet::insertRows(int at, int count) {
  checkRows(at, at);
  if (count < 1) return;
  auto& rows = d_->rows;
  // Positions past the stored rows have no rows to push down, and references hold rows rather than
  // numbers, so nothing needs changing.
  if (at > int(rows.size())) return;  // nothing below to push
  // Throws only when the used rows would also be pushed past the limit; otherwise the stored rows
  // pushed past kMaxRow are dropped at the end.
  if (int(rows.size()) + count > kMaxRow && lastRow() + count > kMaxRow)
    throw Error(QStringLiteral("Строки не помещаются на листе: их больше %1.").arg(kMaxRow));
  std::vector<std::unique_ptr<Row>> fresh;
  fresh.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) fresh.push_back(std::make_unique<Row>());
  rows.insert(rows.begin() + (at - 1), std::make_move_iterator(fresh.begin()),
              std::make_move_iterator(fresh.end()));
  // The new rows take their index here, as do all the rows after them.
  d_->renumber(std::size_t(at - 1));
  // Any merge that spans the insertion point grows by count rows, so the bound on merge height
  // grows too, capped at the sheet's height.
  if (d_->tallestMerge > 1) d_->tallestMerge = std::min(kMaxRow, d_->tallestMerge + count);
  while (int(rows.size()) > kMaxRow) rows.pop_back();
}

void Sheet::copyRows(int first, int last, int at) {
  copyRows(*this, first, last, at);
}

// Inserting on the same sheet can move the source rows, so their contents are copied out first;
// index and merges are left out of the snapshot because the target rows get their own.
void Sheet::copyRows(const Sheet& from, int first, int last, int at) {
  checkRows(first, last);
  checkRows(at, at);
  if (&from.book_ != &book_) throw Error(QStringLiteral("Строки копируются только внутри книги."));
  SheetData& src = *from.d_;
  SheetData* me = d_.get();
  const int count = last - first + 1;

  // What the rows hold now, before the insertion moves anything.
  std::vector<Row> snapshot(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    if (const Row* r = src.findRow(first + k)) {
      Row& s = snapshot[std::size_t(k)];
      s.height = r->height;
      s.style = r->style;
      s.hidden = r->hidden;
      s.outline = r->outline;
      s.collapsed = r->collapsed;
      s.cells = r->cells;
    }
  }
  // Merges inside the copied rows, as distances from the first.
  std::vector<Area> spans;
  // Only merges that end inside the copied rows are copied, stored as offsets from `first`; a
  // merge reaching below `last` is left out.
  for (int k = 0; k < count; ++k)
    if (const Row* r = src.findRow(first + k))
      for (const RowMerge& m : r->merges)
        if (m.bottom.number() <= last)
          spans.push_back({k, m.col1, m.bottom.number() - first, m.col2});

  // Growing the sheet to `at` makes insertRows, which skips positions past the stored rows, always
  // insert, so the shift that `before` undoes has really happened.
  d_->rowAt(at);  // a copy below the last row still lands at `at`
  insertRows(at, count);

  const bool same = &src == me;
  // Numbers of this sheet's rows as they were before the insertion.
  auto before = [&](int n) { return same && n >= at + count ? n - count : n; };
  for (int k = 0; k < count; ++k) {
    Row& s = snapshot[std::size_t(k)];
    Row* dst = d_->rowAt(at + k);
    dst->height = s.height;
    dst->style = s.style;
    dst->hidden = s.hidden;
    dst->outline = s.outline;
    dst->collapsed = s.collapsed;
    dst->cells = std::move(s.cells);
    const int source = first + k;
    const int target = at + k;
    for (Cell& c : dst->cells) {
      if (!c.formula) continue;
      // A fresh Formula keeps the copy from sharing the source cell's formula, which the snapshot
      // still points to.
      c.formula = std::make_shared<Formula>(translateFormula(
          *c.formula, &src, me, [&](int n) { return target + (before(n) - source); }, identity,
          false));
    }
  }
  for (const Area& m : spans) d_->addMerge({at + m.row1, m.col1, at + m.row2, m.col2});
}

// Rows past the stored ones have nothing to delete, so the range is cut to them.
void Sheet::deleteRows(int first, int last) {
  checkRows(first, last);
  SheetData* me = d_.get();
  auto& rows = me->rows;
  if (first > int(rows.size())) return;
  last = std::min(last, int(rows.size()));

  // References hold rows that the erase below frees, so their new numbers are collected first and
  // re-anchored after renumbering.
  struct Fix {
    RefPart* part;
    int number;
  };
  std::vector<Fix> fixes;
  auto adjust = [&](Formula& f) {
    for (Ref& r : f.refs) {
      // Column references cover every row and keep their meaning; references to other sheets are
      // untouched.
      if (r.kind == Ref::Broken || r.kind == Ref::Columns || r.sheet != me) continue;
      if (r.kind == Ref::Cell) {
        const int n = r.a.row.number();
        if (n >= first && n <= last)
          r = broken();
        else
          fixes.push_back({&r.a, n > last ? n - (last - first + 1) : n});
        continue;
      }
      const int a = r.a.row.number();
      const int b = r.b.row.number();
      const auto kept = afterDeletion(a, b, first, last);
      if (!kept) {
        r = broken();
        continue;
      }
      // The ends keep their written order: for a reversed range such as 10:3, kept->second goes
      // back to the first end.
      fixes.push_back({&r.a, a <= b ? kept->first : kept->second});
      fixes.push_back({&r.b, a <= b ? kept->second : kept->first});
    }
  };
  for (const auto& s : book_.sheets) {
    SheetData& sd = *s->d_;
    for (const auto& row : sd.rows) {
      // Cells in the deleted rows vanish with them, so their formulas are skipped; this also keeps
      // fixes from pointing into memory the erase frees.
      if (&sd == me && row->index >= first && row->index <= last) continue;
      for (Cell& c : row->cells)
        if (c.formula) adjust(*c.formula);
    }
  }
  for (DefinedName& n : book_.names) adjust(n.formula);

  // Merges are stored on their top row, which may be erased, so all are worked out again by number
  // and re-added; a merge left as one cell is dropped.
  std::vector<Area> spans;
  for (const Area& m : me->allMerges()) {
    const auto kept = afterDeletion(m.row1, m.row2, first, last);
    if (kept && !(kept->first == kept->second && m.col1 == m.col2))
      spans.push_back({kept->first, m.col1, kept->second, m.col2});
  }
  // Breaks inside the deleted rows go; those below move up: deleting rows 3..4 turns a break at
  // row 6 into one at row 4.
  std::vector<int> breaks;
  for (const RowPos& b : me->breaks) {
    const int n = b.number();
    if (n < first) breaks.push_back(n);
    if (n > last) breaks.push_back(n - (last - first + 1));
  }

  rows.erase(rows.begin() + (first - 1), rows.begin() + last);
  me->renumber(std::size_t(first - 1));

  for (const Fix& f : fixes) f.part->row = me->anchor(f.number);
  me->clearMerges();
  for (const Area& m : spans) me->addMerge(m);
  me->breaks.clear();
  for (int n : breaks) me->breaks.push_back(me->anchor(n));
}

// Columns are numbers, so every cell, column record, merge and formula of the workbook is shifted.
// The check throws only when used columns at or right of `at` would leave the sheet; anything else
// pushed past kMaxColumn is dropped.
void Sheet::insertColumns(int at, int count) {
  checkColumns(at, at);
  if (count < 1) return;
  SheetData* me = d_.get();
  if (lastColumn() + count > kMaxColumn && lastColumn() >= at)
    throw Error(QStringLiteral("Столбцы не помещаются на листе: их больше %1.").arg(kMaxColumn));
  for (auto& row : me->rows) {
    for (Cell& c : row->cells)
      if (c.col >= at) c.col += count;
    std::erase_if(row->cells, [](const Cell& c) { return c.col > kMaxColumn; });
  }
  if (at <= int(me->cols.size())) {
    me->cols.insert(me->cols.begin() + (at - 1), std::size_t(count), ColInfo{});
    if (int(me->cols.size()) > kMaxColumn) me->cols.resize(kMaxColumn);
  }
  for (auto& row : me->rows) {
    for (RowMerge& m : row->merges) {
      if (m.col1 >= at) m.col1 += count;
      // A merge's right edge is cut at the sheet's edge; a merge whose left edge leaves the sheet
      // is erased below.
      if (m.col2 >= at) m.col2 = std::min(m.col2 + count, kMaxColumn);
    }
    std::erase_if(row->merges, [](const RowMerge& m) { return m.col1 > kMaxColumn; });
  }
  book_.forEachFormula([&](Formula& f) { insertColumnsInFormula(f, me, at, count); });
}

// Copies within this sheet only. Rows do not move when columns are inserted, so each Row pointer
// stays valid, while cells, column records and merges lying wholly inside the copied columns are
// taken before insertColumns shifts them.
void Sheet::copyColumns(int first, int last, int at) {
  checkColumns(first, last);
  checkColumns(at, at);
  SheetData* me = d_.get();
  const int count = last - first + 1;
  struct Copied {
    Row* row;
    std::vector<Cell> cells;
  };
  std::vector<Copied> copied;
  for (const auto& row : me->rows) {
    Copied c{row.get(), {}};
    for (const Cell& cell : row->cells)
      if (cell.col >= first && cell.col <= last) c.cells.push_back(cell);
    if (!c.cells.empty()) copied.push_back(std::move(c));
  }
  std::vector<ColInfo> infos;
  for (int col = first; col <= last; ++col) {
    const ColInfo* info = me->colInfo(col);
    infos.push_back(info ? *info : ColInfo{});
  }
  std::vector<Area> spans;
  for (const Area& m : me->allMerges())
    if (m.col1 >= first && m.col2 <= last) spans.push_back(m);

  insertColumns(at, count);

  // Undoes the insertion's shift on column numbers: copying column 5 to 2, a reference to column
  // 6, now 7, maps back to 6, and 2 + (6 − 5) gives column 3.
  auto before = [&](int c) { return c >= at + count ? c - count : c; };
  for (Copied& c : copied) {
    for (Cell& cell : c.cells) {
      const int source = cell.col;
      const int target = at + (source - first);
      // Cells whose copy would fall past the sheet's edge are not written.
      if (target > kMaxColumn) continue;
      if (cell.formula)
        cell.formula = std::make_shared<Formula>(translateFormula(
            *cell.formula, me, me, identity,
            [&](int col) { return target + (before(col) - source); }, false));
      cell.col = target;
      c.row->cell(target) = std::move(cell);
    }
  }
  for (int k = 0; k < count && at + k <= kMaxColumn; ++k)
    if (!(infos[std::size_t(k)] == ColInfo{})) me->colAt(at + k) = infos[std::size_t(k)];
  for (const Area& m : spans)
    if (at + (m.col2 - first) <= kMaxColumn)
      me->addMerge({m.row1, at + (m.col1 - first), m.row2, at + (m.col2 - first)});
}

// Cells in the deleted columns go, the rest move left by n, and column records inside the stored
// range are erased.
void Sheet::deleteColumns(int first, int last) {
  checkColumns(first, last);
  SheetData* me = d_.get();
  const int n = last - first + 1;
  for (auto& row : me->rows) {
    std::erase_if(row->cells, [&](const Cell& c) { return c.col >= first && c.col <= last; });
    for (Cell& c : row->cells)
      if (c.col > last) c.col -= n;
  }
  if (first <= int(me->cols.size()))
    me->cols.erase(me->cols.begin() + (first - 1),
                   me->cols.begin() + std::min(last, int(me->cols.size())));
  for (auto& row : me->rows) {
    std::erase_if(row->merges, [&](RowMerge& m) {
      const auto cols = afterDeletion(m.col1, m.col2, first, last);
      // A merge goes when all its columns are deleted, or when it is left one column wide on one
      // row, which is a single cell.
      if (!cols || (cols->first == cols->second && m.bottom.number() == row->index)) return true;
      m.col1 = cols->first;
      m.col2 = cols->second;
      return false;
    });
  }
  book_.forEachFormula([&](Formula& f) { deleteColumnsInFormula(f, me, first, last); });
}

// Worked example: copying B2:C3 to row 5, column 4 gives offsets dr = 3 and dc = 2 and the target
// D5:E6.
void Sheet::copyRange(const Sheet& from, const Area& area, int row, int col) {
  if (&from.book_ != &book_) throw Error(QStringLiteral("Ячейки копируются только внутри книги."));
  checkRows(area.row1, area.row2);
  checkColumns(area.col1, area.col2);
  const int dr = row - area.row1;
  const int dc = col - area.col1;
  const Area target{row, col, row + area.rows() - 1, col + area.columns() - 1};
  if (target.row1 < 1 || target.col1 < 1 || target.row2 > kMaxRow || target.col2 > kMaxColumn)
    throw Error(QStringLiteral("Копия диапазона %1 выходит за край листа.").arg(areaName(area)));
  SheetData& src = *from.d_;
  SheetData* me = d_.get();
  struct Copied {
    int row;
    Cell cell;
  };
  std::vector<Copied> copied;
  // Rows past the stored ones hold nothing to copy.
  const int lastRow = std::min(area.row2, int(src.rows.size()));
  for (int r = area.row1; r <= lastRow; ++r)
    for (const Cell& c : src.rows[r - 1]->cells)
      if (c.col >= area.col1 && c.col <= area.col2) copied.push_back({r, c});
  std::vector<Area> spans;
  // A merge is copied only when it lies wholly inside the area: its top row is already in range,
  // and its bottom-right corner and left edge are tested.
  for (int r = area.row1; r <= lastRow; ++r)
    for (const RowMerge& m : src.rows[r - 1]->merges)
      if (area.contains(m.bottom.number(), m.col2) && m.col1 >= area.col1)
        spans.push_back({r + dr, m.col1 + dc, m.bottom.number() + dr, m.col2 + dc});

  // The source was collected before the target is cleared, so an overlapping copy on the same
  // sheet still takes the original contents; clearing also removes merges that touch the target.
  clear(target);
  for (Copied& c : copied) {
    if (c.cell.formula)
      c.cell.formula =
          std::make_shared<Formula>(translateFormula(*c.cell.formula, &src, me, dr, dc));
    c.cell.col += dc;
    me->rowAt(c.row + dr)->cell(c.cell.col) = std::move(c.cell);
  }
  for (const Area& m : spans) me->addMerge(m);
}

}  // namespace xlsx

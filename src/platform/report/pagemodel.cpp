/*
 * Reads a finished PageModel back: it finds texts and counts bands on a page and turns placed
 * bands into BandRows, the rows of a table. rowOf copies a band's identity, and
 * appendInColumnOrder adds its texts left to right. detailRows joins the texts of a detail band's
 * child bands to that detail row, even across page breaks.
 */
#include "platform/report/pagemodel.h"

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Texts of one band in reading order: by left edge, then by top edge. Two texts whose left edges
// differ by less than a tenth of a millimetre count as one column.
void appendInColumnOrder(const Page& page, int band, BandRow& row) {
  std::vector<const PageText*> texts;
  for (const PageText& t : page.texts)
    if (t.band == band) texts.push_back(&t);
  // stable_sort keeps placement order for texts that compare equal. For example, texts with left
  // edges of 10.00 and 10.05 count as one column, so the one with top 0 comes before the one with
  // top 5.
  std::stable_sort(texts.begin(), texts.end(), [](const PageText* a, const PageText* b) {
    if (std::abs(a->rect.left() - b->rect.left()) >= 0.1) return a->rect.left() < b->rect.left();
    return a->rect.top() < b->rect.top();
  });
  for (const PageText* t : texts) {
    row.names.append(t->name);
    row.texts.append(t->text);
  }
}

BandRow rowOf(const Page& page, int band) {
  // `band` must be a valid index into page.bands.
  const PlacedBand& b = page.bands[band];
  BandRow row;
  row.kind = b.kind;
  row.name = b.name;
  row.instance = b.instance;
  row.level = b.level;
  row.page = page.number;
  appendInColumnOrder(page, band, row);
  return row;
}

}  // namespace

QStringList Page::textsOf(BandKind kind) const {
  QStringList out;
  for (const PageText& t : texts)
    if (t.bandKind == kind) out.append(t.text);
  return out;
}

// The pointer points into `texts` and stays valid only while that vector is unchanged.
const PageText* Page::find(const QString& name) const {
  for (const PageText& t : texts)
    if (t.name == name) return &t;
  return nullptr;
}

int Page::countOf(BandKind kind) const {
  return static_cast<int>(std::count_if(bands.begin(), bands.end(),
                                        [kind](const PlacedBand& b) { return b.kind == kind; }));
}

std::vector<BandRow> PageModel::bandRows(BandKind kind) const {
  std::vector<BandRow> rows;
  for (const Page& page : pages)
    for (int i = 0; i < static_cast<int>(page.bands.size()); ++i)
      if (page.bands[i].kind == kind) rows.push_back(rowOf(page, i));
  return rows;
}

std::vector<BandRow> PageModel::detailRows() const {
  std::vector<BandRow> rows;
  // Persists across pages, so a detail's child band printed after a page break still joins the
  // last detail row.
  bool inDetail = false;
  for (const Page& page : pages)
    for (int i = 0; i < static_cast<int>(page.bands.size()); ++i) {
      const PlacedBand& b = page.bands[i];
      // Setting inDetail only here means rows.back() exists whenever a child band is appended. A
      // Detail child seen before any detail row is dropped.
      if (b.kind == BandKind::Detail) {
        rows.push_back(rowOf(page, i));
        inDetail = true;
      } else if (b.kind == BandKind::Child && b.parentKind == BandKind::Detail && inDetail) {
        appendInColumnOrder(page, i, rows.back());
      } else if (b.kind != BandKind::PageFooter && b.kind != BandKind::PageHeader &&
                 b.kind != BandKind::ColumnHeader) {
        // A child band that moved to the next page still belongs to the row before the break.
        inDetail = false;
      }
    }
  return rows;
}

QStringList PageModel::columnHeaderTexts() const {
  // Scans in print order and returns the first column header found, whichever page it is on.
  for (const Page& page : pages)
    for (int i = 0; i < static_cast<int>(page.bands.size()); ++i)
      if (page.bands[i].kind == BandKind::ColumnHeader) return rowOf(page, i).texts;
  return {};
}

}  // namespace report

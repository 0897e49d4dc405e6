// The page: set-up, print area and titles, manual page breaks, and where a spreadsheet program
// breaks the pages when it prints.

#include "platform/workbook/detail.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace xlsx {

using namespace detail;

namespace {

// Built-in defined names, at most one of each per sheet: findName and clearPrintArea match them
// case-insensitively, and only among names whose local scope is this sheet.
const QString kPrintArea = QStringLiteral("_xlnm.Print_Area");
const QString kPrintTitles = QStringLiteral("_xlnm.Print_Titles");

// With no precision given, to_chars writes the shortest text that reads back to the same double,
// so a margin of 0.7 is stored as "0.7" rather than a long rounded form.
std::string shortest(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Overwrites an attribute in place when it exists and appends it otherwise, so repeated saves
// never add a second attribute of the same name.
void setAttr(pugi::xml_node n, const char* name, const std::string& value) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) a = n.append_attribute(name);
  a.set_value(value.c_str());
}

// Returns the first name whose scope pointer equals `sheet` exactly and whose name matches in any
// case, or nullptr when there is none.
DefinedName* findName(WorkbookData& book, const QString& name, const SheetData* sheet) {
  for (DefinedName& n : book.names)
    if (n.local == sheet && n.name.compare(name, Qt::CaseInsensitive) == 0) return &n;
  return nullptr;
}

// Builds a sheet-qualified reference; rows are anchored through the sheet, so the reference moves
// with rows inserted above it, while a Columns reference leaves its rows at their default because
// it covers every row.
Ref absoluteRef(Ref::Kind kind, SheetData* sheet, const Area& a) {
  Ref r;
  r.kind = kind;
  r.sheet = sheet;
  r.qualified = true;
  r.a = {kind == Ref::Columns ? RowPos{} : sheet->anchor(a.row1), a.col1, true, true};
  r.b = {kind == Ref::Columns ? RowPos{} : sheet->anchor(a.row2), a.col2, true, true};
  return r;
}

// The paper's width and height in inches, standing upright.
std::pair<double, double> paperInches(int paperSize) {
  // The listed codes return their own sizes, millimetre sizes divided by 25.4; any other code,
  // including the 9 that pageSetup reads when the attribute is missing, gets the A4 size.
  switch (paperSize) {
    case 1:
      return {8.5, 11};
    case 5:
      return {8.5, 14};
    case 8:
      return {297 / 25.4, 420 / 25.4};
    case 11:
      return {148 / 25.4, 210 / 25.4};
    default:
      return {210 / 25.4, 297 / 25.4};  // A4
  }
}

}  // namespace

// Missing elements read as null pugixml nodes, so their attributes yield the defaults given here:
// portrait, paper 9, scale 100, fit to 1 by 1 page, fitToPage off.
PageSetup Sheet::pageSetup() const {
  const pugi::xml_node root = d_->xml.document_element();
  const pugi::xml_node ps = root.child("pageSetup");
  const pugi::xml_node pm = root.child("pageMargins");
  PageSetup s;
  s.orientation = std::string_view(ps.attribute("orientation").value()) == "landscape"
                      ? Orientation::Landscape
                      : Orientation::Portrait;
  s.paperSize = ps.attribute("paperSize").as_int(9);
  s.scale = ps.attribute("scale").as_int(100);
  s.fitToWidth = ps.attribute("fitToWidth").as_int(1);
  s.fitToHeight = ps.attribute("fitToHeight").as_int(1);
  s.fitToPage = root.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool();
  // Without pageMargins, or for an attribute it lacks, each margin keeps the PageSetup default.
  if (pm) {
    s.margins.left = pm.attribute("left").as_double(s.margins.left);
    s.margins.right = pm.attribute("right").as_double(s.margins.right);
    s.margins.top = pm.attribute("top").as_double(s.margins.top);
    s.margins.bottom = pm.attribute("bottom").as_double(s.margins.bottom);
    s.margins.header = pm.attribute("header").as_double(s.margins.header);
    s.margins.footer = pm.attribute("footer").as_double(s.margins.footer);
  }
  const pugi::xml_node hf = root.child("headerFooter");
  // Only the odd-page texts, which every page uses unless the workbook sets first or even pages
  // apart, are read; a missing node gives an empty string.
  s.headerText = QString::fromUtf8(hf.child("oddHeader").text().get());
  s.footerText = QString::fromUtf8(hf.child("oddFooter").text().get());
  return s;
}

// Every check runs before the XML is touched, so a thrown Error leaves the sheet as it was.
void Sheet::setPageSetup(const PageSetup& s) {
  const Margins& m = s.margins;
  // Written as a negated range test so that NaN fails it as well as out-of-range values.
  for (double v : {m.left, m.right, m.top, m.bottom, m.header, m.footer})
    if (!(v >= 0 && v < 49)) throw Error(QStringLiteral("Неверные поля страницы."));
  // A fit count of 0 is allowed: horizontalPageBreaks then puts no limit in that direction.
  if (s.scale < 10 || s.scale > 400 || s.fitToWidth < 0 || s.fitToHeight < 0)
    throw Error(QStringLiteral("Неверный масштаб печати."));
  pugi::xml_node root = d_->xml.document_element();
  pugi::xml_node pm = worksheetChild(root, "pageMargins", true);
  setAttr(pm, "left", shortest(m.left));
  setAttr(pm, "right", shortest(m.right));
  setAttr(pm, "top", shortest(m.top));
  setAttr(pm, "bottom", shortest(m.bottom));
  setAttr(pm, "header", shortest(m.header));
  setAttr(pm, "footer", shortest(m.footer));
  pugi::xml_node ps = worksheetChild(root, "pageSetup", true);
  setAttr(ps, "paperSize", std::to_string(s.paperSize));
  setAttr(ps, "scale", std::to_string(s.scale));
  setAttr(ps, "fitToWidth", std::to_string(s.fitToWidth));
  setAttr(ps, "fitToHeight", std::to_string(s.fitToHeight));
  setAttr(ps, "orientation", s.orientation == Orientation::Landscape ? "landscape" : "portrait");
  pugi::xml_node pr = worksheetChild(root, "sheetPr", true);
  pugi::xml_node fit = pr.child("pageSetUpPr");
  if (!fit) fit = pr.append_child("pageSetUpPr");
  setAttr(fit, "fitToPage", s.fitToPage ? "1" : "0");
  // The texts of the first and even pages, when a workbook has them apart, are left alone.
  pugi::xml_node hf =
      worksheetChild(root, "headerFooter", !s.headerText.isEmpty() || !s.footerText.isEmpty());
  // An empty text removes its node; removing a null node does nothing, so an absent one is no
  // problem.
  const std::pair<const char*, const QString*> texts[] = {{"oddHeader", &s.headerText},
                                                          {"oddFooter", &s.footerText}};
  for (const auto& [name, text] : texts) {
    if (!hf) break;
    pugi::xml_node n = hf.child(name);
    if (text->isEmpty()) {
      hf.remove_child(n);
      continue;
    }
    // oddHeader is prepended and oddFooter goes right after it, so the two stay first and in that
    // order, ahead of any first- or even-page texts.
    const pugi::xml_node header = hf.child("oddHeader");
    if (!n) n = header ? hf.insert_child_after(name, header) : hf.prepend_child(name);
    n.text().set(text->toStdString().c_str());
  }
  // A headerFooter emptied by the loop is removed rather than left behind with nothing in it.
  if (hf && !hf.first_child() && !hf.first_attribute()) root.remove_child(hf);
}

// Round-trips through pageSetup, so every other page value is written back as read; margins out of
// setPageSetup's range in the file make this throw.
void Sheet::setOrientation(Orientation orientation) {
  PageSetup s = pageSetup();
  s.orientation = orientation;
  setPageSetup(s);
}

// Uses the first reference in the name that points at this sheet: a cell reads as a one-cell area,
// area ends are put in order, whole rows or columns expand to the sheet's edges, and broken
// references are skipped.
std::optional<Area> Sheet::printArea() const {
  const DefinedName* n = findName(book_, kPrintArea, d_.get());
  if (!n) return std::nullopt;
  for (const Ref& r : n->formula.refs) {
    if (r.sheet != d_.get()) continue;
    switch (r.kind) {
      case Ref::Cell:
        return Area{r.a.row.number(), r.a.col, r.a.row.number(), r.a.col};
      case Ref::Area:
        return Area{std::min(r.a.row.number(), r.b.row.number()), std::min(r.a.col, r.b.col),
                    std::max(r.a.row.number(), r.b.row.number()), std::max(r.a.col, r.b.col)};
      case Ref::Rows:
        return Area{r.a.row.number(), 1, r.b.row.number(), kMaxColumn};
      case Ref::Columns:
        return Area{1, r.a.col, kMaxRow, r.b.col};
      case Ref::Broken:
        break;
    }
  }
  return std::nullopt;
}

// The kind follows the area: every column gives Rows, every row gives Columns, otherwise Area; the
// whole sheet counts as Rows because that test comes first.
void Sheet::setPrintArea(const Area& a) {
  if (a.row1 < 1 || a.col1 < 1 || a.row1 > a.row2 || a.col1 > a.col2 || a.row2 > kMaxRow ||
      a.col2 > kMaxColumn)
    throw Error(QStringLiteral("Неверная область печати."));
  Formula f;
  // The formula's text pieces go around its references, one more piece than references; one
  // reference needs two empty pieces.
  f.text = {"", ""};
  const Ref::Kind kind = a.col1 == 1 && a.col2 == kMaxColumn ? Ref::Rows
                         : a.row1 == 1 && a.row2 == kMaxRow  ? Ref::Columns
                                                             : Ref::Area;
  f.refs = {absoluteRef(kind, d_.get(), a)};
  if (DefinedName* n = findName(book_, kPrintArea, d_.get())) {
    n->formula = std::move(f);
    return;
  }
  book_.names.push_back({kPrintArea, d_.get(), std::move(f), {}});
}

void Sheet::clearPrintArea() {
  std::erase_if(book_.names, [&](const DefinedName& n) {
    return n.local == d_.get() && n.name.compare(kPrintArea, Qt::CaseInsensitive) == 0;
  });
}

// Only a Rows reference counts; columns repeated at the left are ignored, and the two row numbers
// come back in order.
std::optional<std::pair<int, int>> Sheet::printTitleRows() const {
  const DefinedName* n = findName(book_, kPrintTitles, d_.get());
  if (!n) return std::nullopt;
  for (const Ref& r : n->formula.refs)
    if (r.kind == Ref::Rows && r.sheet == d_.get())
      return std::make_pair(std::min(r.a.row.number(), r.b.row.number()),
                            std::max(r.a.row.number(), r.b.row.number()));
  return std::nullopt;
}

void Sheet::setPrintTitleRows(int first, int last) {
  if (first < 1 || last < first || last > kMaxRow)
    throw Error(QStringLiteral("Неверные строки заголовка страницы."));
  Formula f;
  DefinedName* n = findName(book_, kPrintTitles, d_.get());
  // Columns repeated at the left stay as they were.
  if (n)
    for (const Ref& r : n->formula.refs)
      if (r.kind == Ref::Columns && r.sheet == d_.get()) f.refs.push_back(r);
  f.refs.push_back(absoluteRef(Ref::Rows, d_.get(), {first, 1, last, kMaxColumn}));
  // One piece per gap, commas between references and empty at both ends: a kept column reference
  // plus the new rows gives {"", ",", ""}, so columns always come before rows.
  f.text.assign(f.refs.size() + 1, ",");
  f.text.front().clear();
  f.text.back().clear();
  if (n)
    n->formula = std::move(f);
  else
    book_.names.push_back({kPrintTitles, d_.get(), std::move(f), {}});
}

// The set sorts and drops duplicates; a break at row 1 or any lower number splits nothing and is
// left out.
QList<int> Sheet::manualPageBreaks() const {
  std::set<int> rows;
  for (const RowPos& b : d_->breaks)
    if (b.number() > 1) rows.insert(b.number());
  return QList<int>(rows.begin(), rows.end());
}

// A break sits above its row, so row 1 is refused; a break already there is not added twice, and
// the anchor makes it move with inserted rows.
void Sheet::addPageBreak(int row) {
  if (row < 2 || row > kMaxRow) throw Error(QStringLiteral("Неверная строка разрыва страницы."));
  for (const RowPos& b : d_->breaks)
    if (b.number() == row) return;
  d_->breaks.push_back(d_->anchor(row));
}

void Sheet::removePageBreak(int row) {
  // Removes every break at that row and does nothing when there is none.
  std::erase_if(d_->breaks, [&](const RowPos& b) { return b.number() == row; });
}

// Paper size and margins give the printable body in points (inches × 72), then rows are laid down
// page by page; with A4 portrait, 0.75-inch top and bottom margins and 15-point rows, the body is
// about 733.9 points and the first automatic break falls at row 49.
QList<PageBreak> Sheet::horizontalPageBreaks() const {
  const PageSetup setup = pageSetup();
  auto [width, height] = paperInches(setup.paperSize);
  if (setup.orientation == Orientation::Landscape) std::swap(width, height);
  // A header or footer that reaches past its margin pushes the body away from the edge; one
  // line of header text is about a fifth of an inch.
  const pugi::xml_node hf = d_->xml.document_element().child("headerFooter");
  const double line = 0.2;
  double top = setup.margins.top;
  double bottom = setup.margins.bottom;
  // For example, a header margin of 0.3 with header text moves the body's top to at least 0.5
  // inches.
  if (*hf.child("oddHeader").text().get()) top = std::max(top, setup.margins.header + line);
  if (*hf.child("oddFooter").text().get()) bottom = std::max(bottom, setup.margins.footer + line);
  const double bodyHeight = (height - top - bottom) * 72;
  const double bodyWidth = (width - setup.margins.left - setup.margins.right) * 72;

  Area area;
  if (const auto pa = printArea()) {
    area = *pa;
    // The print area is cut at the last used row, but never above its own first row, so an empty
    // print area still covers one row.
    area.row2 = std::min(area.row2, std::max(lastRow(), area.row1));
  } else {
    area = {1, 1, lastRow(), std::max(1, lastColumn())};
  }
  // An empty sheet has lastRow 0, so row2 < row1 and there are no breaks; neither are there any
  // when the margins leave no room.
  if (area.row2 < area.row1 || bodyHeight <= 0) return {};

  // Hidden rows take no space on the page.
  auto printedHeight = [&](int r) {
    const Row* row = d_->findRow(r);
    if (row && row->hidden) return 0.0;
    return rowHeight(r);
  };

  double scale = setup.scale / 100.0;
  // Fitting can only shrink the page, never enlarge it. Column widths turn into points as whole
  // pixels, characters × 7 + 5, times 0.75: a width of 8.43 is 64 pixels, or 48 points. With 2000
  // points of rows and fitToHeight 1, the fit is 733.9 / 2000 = 0.367, floored to 0.36.
  if (setup.fitToPage) {
    double rowsHeight = 0;
    for (int r = area.row1; r <= area.row2; ++r) rowsHeight += printedHeight(r);
    double colsWidth = 0;
    const int lastCol = std::min(area.col2, std::max(lastColumn(), area.col1));
    for (int c = area.col1; c <= lastCol; ++c) {
      const ColInfo* info = d_->colInfo(c);
      if (info && info->hidden) continue;
      colsWidth += std::round(columnWidth(c) * 7 + 5) * 0.75;
    }
    double fit = 1;
    if (setup.fitToWidth > 0 && colsWidth > 0)
      fit = std::min(fit, setup.fitToWidth * bodyWidth / colsWidth);
    if (setup.fitToHeight > 0 && rowsHeight > 0)
      fit = std::min(fit, setup.fitToHeight * bodyHeight / rowsHeight);
    // Spreadsheet programs scale by whole per cents, never below ten.
    scale = std::max(0.1, std::floor(fit * 100 + 1e-9) / 100);
  }
  // The page's room in unscaled points: at scale 0.36 the 733.9-point body holds about 2038.6
  // points of rows.
  const double available = bodyHeight / scale;

  double titles = 0;
  const auto titleRows = printTitleRows();
  if (titleRows)
    for (int r = titleRows->first; r <= titleRows->second; ++r) titles += printedHeight(r);
  // Title rows are printed again at the top of each page that starts below them, so such a page
  // begins with their height already used; pages starting at or above them print them in the body.
  auto startHeight = [&](int r) { return titleRows && r > titleRows->second ? titles : 0.0; };

  std::set<int> manual;
  for (const RowPos& b : d_->breaks) manual.insert(b.number());

  QList<PageBreak> breaks;
  double used = 0;
  int pageStart = area.row1;
  // The first row of a page never breaks, so a row taller than the page gets a page of its own. A
  // manual break is tested before the height and reported as manual; either break starts the new
  // page at row r. Manual breaks outside the area are never reached.
  for (int r = area.row1; r <= area.row2; ++r) {
    const double h = printedHeight(r);
    if (r > pageStart) {
      if (manual.count(r)) {
        breaks << PageBreak{r, true};
        pageStart = r;
        used = startHeight(r);
      } else if (used + h > available + 1e-9) {
        breaks << PageBreak{r, false};
        pageStart = r;
        used = startHeight(r);
      }
    }
    used += h;
  }
  return breaks;
}

}  // namespace xlsx

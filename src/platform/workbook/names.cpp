// Names of cells and ranges (defined names): a template names the cells a document writes, and
// the document writes by name, so that a cell moved in the template is moved in one place.

#include "platform/workbook/detail.h"

#include <algorithm>

namespace xlsx {

using namespace detail;

namespace {

// The "_xlnm." prefix is matched without regard to case; lookUp and names() skip every such name,
// so these are never found or listed by name here.
bool builtIn(const DefinedName& n) {
  return n.name.startsWith(QStringLiteral("_xlnm."), Qt::CaseInsensitive);
}

// The sheet and the cells a name's formula stands for, when it is one reference and no more.
std::optional<std::pair<SheetData*, Area>> cellsOf(const DefinedName& n) {
  // Only a formula made of exactly one reference, with empty text before and after it, is a plain
  // cell range; text {"", ""} and refs {r}, as defineName builds, passes, while a formula with
  // anything else around the reference gives nullopt.
  const Formula& f = n.formula;
  if (f.refs.size() != 1 || f.text.size() != 2 || !f.text[0].empty() || !f.text[1].empty())
    return std::nullopt;
  const Ref& r = f.refs[0];
  if (!r.sheet) return std::nullopt;
  switch (r.kind) {
    case Ref::Cell:
      return std::make_pair(r.sheet, Area{r.a.row.number(), r.a.col, r.a.row.number(), r.a.col});
    case Ref::Area:
      // The corners are put in order, so a reference written from B5 to A2 gives rows 2 to 5 and
      // columns 1 to 2.
      return std::make_pair(
          r.sheet, Area{std::min(r.a.row.number(), r.b.row.number()), std::min(r.a.col, r.b.col),
                        std::max(r.a.row.number(), r.b.row.number()), std::max(r.a.col, r.b.col)});
    case Ref::Rows:
    case Ref::Columns:
    // Whole rows, whole columns and broken references are not taken as a cell range.
    case Ref::Broken:
      break;
  }
  return std::nullopt;
}

// A name of the whole workbook first, then one of the sheet given, then one of any sheet.
const DefinedName* lookUp(const WorkbookData& book, const QString& name, const SheetData* sheet) {
  const DefinedName* local = nullptr;
  const DefinedName* other = nullptr;
  for (const DefinedName& n : book.names) {
    if (builtIn(n) || n.name.compare(name, Qt::CaseInsensitive) != 0) continue;
    // A workbook name returns at once, even when a sheet name of the same spelling comes earlier
    // in the list; otherwise the first name of the given sheet wins, then the first of any sheet.
    if (!n.local) return &n;
    if (n.local == sheet && !local) local = &n;
    if (!other) other = &n;
  }
  return local ? local : other;
}

[[noreturn]] void unknown(const QString& name) {
  throw Error(QStringLiteral("В книге нет ячейки с именем \"%1\".").arg(name));
}

void validateName(const QString& name) {
  // The first character must be a letter or an underscore, the rest letters, digits, underscores
  // or dots, and the whole at most 255 characters.
  bool ok = !name.isEmpty() && name.size() <= 255 && (name[0].isLetter() || name[0] == u'_');
  for (QChar c : name) ok = ok && (c.isLetterOrNumber() || c == u'_' || c == u'.');
  // A name that reads as a cell ("A1", "R1C1", "R", "C") would be taken for the cell.
  bool cell = true;
  try {
    // Only a parse that throws clears the flag, so any name parseCell accepts as an address is
    // refused.
    parseCell(name);
  } catch (const Error&) {
    cell = false;
  }
  const QString upper = name.toUpper();
  // "R" or "C" alone, or "R" followed by a digit such as "R2" or "R1C1", is refused; "Rate"
  // passes.
  const bool r1c1 = upper == u"R" || upper == u"C" ||
                    (upper.startsWith(u'R') && upper.size() > 1 && upper[1].isDigit());
  if (!ok || cell || r1c1) throw Error(QStringLiteral("Недопустимое имя ячейки \"%1\".").arg(name));
}

}  // namespace

void Workbook::setDefaultFont(const QString& name, double points) {
  // The negated range test also refuses NaN, as every comparison with NaN is false; sizes run from
  // 1 to 409 points.
  if (name.trimmed().isEmpty() || !(points >= 1 && points <= 409))
    throw Error(QStringLiteral("Неверный шрифт \"%1\" %2.").arg(name).arg(points));
  d_->styles.setDefaultFont(name, points);
}

QString Workbook::defaultFontName() const {
  // The font at index 0 of the styles is read as the default font.
  return d_->styles.font(0).name;
}

double Workbook::defaultFontSize() const {
  return d_->styles.font(0).size;
}

void Workbook::defineName(const QString& name, int sheetIndex, const Area& area) {
  validateName(name);
  SheetData* s = sheet(sheetIndex).d_.get();
  // Rows and columns are one-based; a reversed or out-of-range area is refused rather than
  // reordered.
  if (area.row1 < 1 || area.col1 < 1 || area.row1 > area.row2 || area.col1 > area.col2 ||
      area.row2 > kMaxRow || area.col2 > kMaxColumn)
    throw Error(QStringLiteral("Неверный адрес для имени \"%1\".").arg(name));
  // The duplicate check is case-insensitive and covers every stored name, built-in and sheet names
  // included.
  for (const DefinedName& n : d_->names)
    if (n.name.compare(name, Qt::CaseInsensitive) == 0)
      throw Error(QStringLiteral("Имя \"%1\" в книге уже есть.").arg(name));
  Ref r;
  // A one-by-one area is stored as a single cell reference, so it reads back through the Cell case
  // of cellsOf.
  r.kind = area.rows() == 1 && area.columns() == 1 ? Ref::Cell : Ref::Area;
  r.sheet = s;
  r.qualified = true;
  // The row is held through the sheet's anchor rather than as a bare number; cellsOf reads it back
  // with row.number().
  r.a = {s->anchor(area.row1), area.col1, true, true};
  r.b = r.kind == Ref::Cell ? RefPart{} : RefPart{s->anchor(area.row2), area.col2, true, true};
  Formula f;
  f.text = {"", ""};
  f.refs = {r};
  // A null local sheet makes this a workbook name, which lookUp returns before any sheet name.
  d_->names.push_back({name, nullptr, std::move(f), {}});
}

QStringList Workbook::names() const {
  QStringList out;
  for (const DefinedName& n : d_->names)
    if (!builtIn(n) && cellsOf(n)) out << n.name;
  return out;
}

std::optional<NamedArea> Workbook::findName(const QString& name) const {
  // With no sheet given, a workbook name wins, otherwise the first sheet name of that spelling on
  // any sheet.
  const DefinedName* n = lookUp(*d_, name, nullptr);
  if (!n) return std::nullopt;
  const auto cells = cellsOf(*n);
  if (!cells) return std::nullopt;
  // The sheet number is indexOf plus one, the number setValue passes back to sheet().
  return NamedArea{d_->indexOf(cells->first) + 1, cells->second};
}

NamedArea Workbook::namedArea(const QString& name) const {
  const auto found = findName(name);
  if (!found) unknown(name);
  return *found;
}

void Workbook::setValue(const QString& name, const QVariant& value) {
  const NamedArea n = namedArea(name);
  // Only the top-left cell of a named range receives the value.
  sheet(n.sheet).setValue(n.area.row1, n.area.col1, value);
}

Area Sheet::areaOf(const QString& name) const {
  const DefinedName* n = lookUp(book_, name, d_.get());
  const auto cells = n ? cellsOf(*n) : std::nullopt;
  if (!cells) unknown(name);
  // A name found only on another sheet is an error, not a fallback.
  if (cells->first != d_.get())
    throw Error(
        QStringLiteral("Ячейка с именем \"%1\" находится не на листе \"%2\".").arg(name, d_->name));
  return cells->second;
}

CellAddress Sheet::cellOf(const QString& name) const {
  const Area a = areaOf(name);
  return {a.row1, a.col1};
}

}  // namespace xlsx

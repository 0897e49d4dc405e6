// A workbook told as the text of a template: how a form drawn in a spreadsheet program becomes a
// description in Reports/. The text comes out in one form, so that reading it back and telling
// it again gives the same lines, and a change of the drawing reads as a change of lines.

#include "platform/workbook/detail.h"
#include "platform/workbook/templatetext.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <tuple>

namespace xlsx {

using namespace detail;

namespace {

QString quoted(const QString& s) {
  return u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString number(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, r.ptr - buf);
}

// Margins are written in centimetres with the fewest decimals that read back as the same
// inches, and to the thousandth of a millimetre when none does.
QString centimetres(double inches) {
  for (int decimals = 0; decimals <= 4; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    const double cm = std::round(inches * 2.54 * scale) / scale;
    if (cm / 2.54 == inches) return number(cm);
  }
  return number(std::round(inches * 2.54 * 10000) / 10000);
}

QString rowSpan(int first, int last) {
  return first == last ? QString::number(first) : QStringLiteral("%1:%2").arg(first).arg(last);
}

QString columnSpan(int first, int last) {
  return first == last ? columnName(first) : columnName(first) + u':' + columnName(last);
}

QString alignName(HAlign a) {
  switch (a) {
    case HAlign::General:
      return QStringLiteral("general");
    case HAlign::Left:
      return QStringLiteral("left");
    case HAlign::Center:
      return QStringLiteral("center");
    case HAlign::Right:
      return QStringLiteral("right");
    case HAlign::Fill:
      return QStringLiteral("fill");
    case HAlign::Justify:
      return QStringLiteral("justify");
    case HAlign::CenterAcross:
      return QStringLiteral("centeracross");
    case HAlign::Distributed:
      return QStringLiteral("distributed");
  }
  return {};
}

QString valignName(VAlign a) {
  switch (a) {
    case VAlign::Top:
      return QStringLiteral("top");
    case VAlign::Center:
      return QStringLiteral("center");
    case VAlign::Bottom:
      return QStringLiteral("bottom");
    case VAlign::Justify:
      return QStringLiteral("justify");
    case VAlign::Distributed:
      return QStringLiteral("distributed");
  }
  return {};
}

// The lines of a range whose every cell has the sides `sides`. A range of several columns can
// give each cell both side lines or neither (the inside lines are shared), and so can one of
// several rows with the upper and lower lines.
bool gathers(unsigned sides, bool across) {
  return across ? bool(sides & EdgeLeft) == bool(sides & EdgeRight)
                : bool(sides & EdgeTop) == bool(sides & EdgeBottom);
}

QString borderWord(unsigned sides, const Area& a) {
  if (sides == unsigned(Outline)) return QStringLiteral("all");
  QStringList parts;
  const std::pair<unsigned, const char*> names[] = {
      {EdgeLeft, "left"}, {EdgeTop, "top"}, {EdgeRight, "right"}, {EdgeBottom, "bottom"}};
  for (const auto& [edge, name] : names)
    if (sides & edge) parts << QString::fromLatin1(name);
  if (a.columns() > 1 && (sides & EdgeLeft) && (sides & EdgeRight))
    parts << QStringLiteral("insidev");
  if (a.rows() > 1 && (sides & EdgeTop) && (sides & EdgeBottom)) parts << QStringLiteral("insideh");
  return parts.join(u',');
}

// The formats that make a cell of the default format `base` look like `s`.
QString formats(const CellStyle& s, const CellStyle& base, const Area& a) {
  QStringList w;
  if (s.bold != base.bold) w << QStringLiteral("bold");
  if (s.italic != base.italic) w << QStringLiteral("italic");
  if (s.wrap != base.wrap) w << QStringLiteral("wrap");
  if (s.fontSize != base.fontSize) w << QStringLiteral("size=") + number(s.fontSize);
  if (s.fontName != base.fontName) w << QStringLiteral("font=") + quoted(s.fontName);
  if (s.horizontal != base.horizontal) w << QStringLiteral("align=") + alignName(s.horizontal);
  if (s.vertical != base.vertical) w << QStringLiteral("valign=") + valignName(s.vertical);
  if (s.borders != base.borders) w << QStringLiteral("border=") + borderWord(s.borders, a);
  if (s.fill != base.fill) w << QStringLiteral("fill=") + s.fill;
  if (s.numberFormat != base.numberFormat) w << QStringLiteral("format=") + quoted(s.numberFormat);
  return w.join(u' ');
}

class SheetText {
 public:
  SheetText(const Sheet& sheet, const SheetData& data, const WorkbookData& book,
            const CellStyle& base, double freshRowHeight, QStringList& out, QStringList& lost)
      : sheet_(sheet),
        data_(data),
        book_(book),
        base_(base),
        freshRowHeight_(freshRowHeight),
        out_(out),
        lost_(lost) {}

  void write() {
    out_ << QStringLiteral("sheet ") + quoted(sheet_.name());
    page();
    columns();
    rows();
    cells();
    merges();
    for (int row : sheet_.manualPageBreaks()) out_ << QStringLiteral("break %1").arg(row);
    const pugi::xml_node root = data_.xml.document_element();
    const std::pair<const char*, const char*> unheld[] = {
        {"drawing", "рисунки и фигуры"},
        {"legacyDrawing", "примечания"},
        {"conditionalFormatting", "условное форматирование"},
        {"dataValidations", "проверка данных"},
        {"hyperlinks", "гиперссылки"}};
    for (const auto& [element, what] : unheld)
      if (root.child(element)) loseSheet(QString::fromUtf8(what));
  }

 private:
  void loseSheet(const QString& what) {
    lost_ << QStringLiteral("Лист \"%1\": %2").arg(sheet_.name(), what);
  }
  void lose(int row, int col, const QString& what) {
    lost_ << QStringLiteral("Лист \"%1\", %2: %3").arg(sheet_.name(), cellName(row, col), what);
  }

  void page() {
    const PageSetup p = sheet_.pageSetup();
    const PageSetup d;
    QStringList w;
    if (p.orientation != d.orientation) w << QStringLiteral("orientation=landscape");
    if (p.paperSize != d.paperSize) w << QStringLiteral("paper=%1").arg(p.paperSize);
    const Margins& m = p.margins;
    if (m.left != d.margins.left || m.right != d.margins.right || m.top != d.margins.top ||
        m.bottom != d.margins.bottom)
      w << QStringLiteral("margins=%1,%2,%3,%4")
               .arg(centimetres(m.left), centimetres(m.right), centimetres(m.top),
                    centimetres(m.bottom));
    if (m.header != d.margins.header) w << QStringLiteral("header=") + centimetres(m.header);
    if (m.footer != d.margins.footer) w << QStringLiteral("footer=") + centimetres(m.footer);
    if (p.fitToPage) w << QStringLiteral("fit=%1x%2").arg(p.fitToWidth).arg(p.fitToHeight);
    if (p.scale != d.scale) w << QStringLiteral("scale=%1").arg(p.scale);
    if (const auto a = sheet_.printArea()) w << QStringLiteral("area=") + areaName(*a);
    if (const auto t = sheet_.printTitleRows())
      w << QStringLiteral("titles=%1:%2").arg(t->first).arg(t->second);
    if (!w.isEmpty()) out_ << QStringLiteral("page ") + w.join(u' ');
    if (!p.headerText.isEmpty()) out_ << QStringLiteral("pageheader ") + quoted(p.headerText);
    if (!p.footerText.isEmpty()) out_ << QStringLiteral("pagefooter ") + quoted(p.footerText);
  }

  // Runs of equal values of f over 1..count, each told by tell(first, last, value); a value
  // that f does not give (nullopt) ends a run and is not told.
  template <typename T, typename F, typename E>
  static void runs(int count, F f, E tell) {
    for (int i = 1; i <= count;) {
      const std::optional<T> v = f(i);
      int j = i;
      while (j < count && v && f(j + 1) == v) ++j;
      if (v) tell(i, j, *v);
      i = j + 1;
    }
  }

  void columns() {
    const int count = int(data_.cols.size());
    runs<double>(
        count,
        [&](int c) {
          return sheet_.hasOwnWidth(c) ? std::optional<double>(sheet_.columnWidth(c))
                                       : std::nullopt;
        },
        [&](int a, int b, double w) {
          out_ << QStringLiteral("width %1 %2").arg(columnSpan(a, b), number(w));
        });
    runs<bool>(
        count,
        [&](int c) { return sheet_.isColumnHidden(c) ? std::optional<bool>(true) : std::nullopt; },
        [&](int a, int b, bool) { out_ << QStringLiteral("hide ") + columnSpan(a, b); });
  }

  void rows() {
    if (sheet_.defaultRowHeight() != freshRowHeight_)
      out_ << QStringLiteral("height default ") + number(sheet_.defaultRowHeight());
    const int count = int(data_.rows.size());
    runs<double>(
        count,
        [&](int r) {
          return sheet_.hasOwnHeight(r) ? std::optional<double>(sheet_.rowHeight(r)) : std::nullopt;
        },
        [&](int a, int b, double h) {
          out_ << QStringLiteral("height %1 %2").arg(rowSpan(a, b), number(h));
        });
    runs<bool>(
        count,
        [&](int r) { return sheet_.isRowHidden(r) ? std::optional<bool>(true) : std::nullopt; },
        [&](int a, int b, bool) { out_ << QStringLiteral("hide ") + rowSpan(a, b); });
  }

  // The value statement of a cell, without its formats; empty for an empty cell.
  QString value(int row, int col) {
    const Row* r = data_.findRow(row);
    const Cell* c = r ? r->find(col) : nullptr;
    if (!c) return {};
    const QString at = cellName(row, col);
    switch (c->type) {
      case CellType::Empty:
        return {};
      case CellType::Number:
        return QStringLiteral("number %1 %2").arg(at, number(c->number));
      case CellType::Formula:
        return QStringLiteral("formula %1 %2").arg(at, quoted(sheet_.formula(row, col)));
      case CellType::String: {
        QString text = book_.strings.text(c->string);
        if (!book_.strings.rich(c->string).empty())
          lose(row, col, QStringLiteral("формат части текста"));
        if (text.contains(u'\n') || text.contains(u'\r')) {
          lose(row, col, QStringLiteral("текст в несколько строк записан одной строкой"));
          text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
          text.replace(u'\n', u' ').replace(u'\r', u' ');
        }
        return QStringLiteral("text %1 %2").arg(at, quoted(text));
      }
      case CellType::Bool:
        lose(row, col, QStringLiteral("логическое значение"));
        return {};
      case CellType::Error:
        lose(row, col, QStringLiteral("значение ошибки"));
        return {};
    }
    return {};
  }

  // Row by row: a range of cells of one format begins where its top left cell is, and takes
  // the cells to the right and then the rows below that have the same format; the values follow
  // at their own cells. A cell alone carries its formats on its value's line.
  void cells() {
    const int lastRow = sheet_.lastRow();
    const int lastCol = sheet_.lastColumn();
    if (!lastRow || !lastCol) return;
    std::vector<CellStyle> styles(std::size_t(lastRow) * lastCol);
    std::vector<char> taken(styles.size(), 0);
    auto at = [&](int r, int c) { return std::size_t(r - 1) * lastCol + (c - 1); };
    for (int r = 1; r <= lastRow; ++r)
      for (int c = 1; c <= lastCol; ++c) styles[at(r, c)] = sheet_.style(r, c);
    // Formats the text cannot hold: each told once a sheet, at its first cell.
    std::set<int> seen;
    std::set<QString> told;
    for (const auto& row : data_.rows)
      for (const Cell& c : row->cells)
        if (seen.insert(c.style).second)
          for (const QString& what : book_.styles.untold(c.style))
            if (told.insert(what).second) lose(row->index, c.col, what);
    for (int r = 1; r <= lastRow; ++r) {
      for (int c = 1; c <= lastCol; ++c) {
        const QString v = value(r, c);
        const CellStyle& s = styles[at(r, c)];
        if (taken[at(r, c)] || s == base_) {
          if (!v.isEmpty()) out_ << v;
          continue;
        }
        Area a{r, c, r, c};
        auto same = [&](int rr, int cc) { return !taken[at(rr, cc)] && styles[at(rr, cc)] == s; };
        if (gathers(s.borders, true))
          while (a.col2 < lastCol && same(r, a.col2 + 1)) ++a.col2;
        if (gathers(s.borders, false)) {
          auto rowFree = [&](int rr) {
            for (int cc = a.col1; cc <= a.col2; ++cc)
              if (!same(rr, cc)) return false;
            return true;
          };
          while (a.row2 < lastRow && rowFree(a.row2 + 1)) ++a.row2;
        }
        for (int rr = a.row1; rr <= a.row2; ++rr)
          for (int cc = a.col1; cc <= a.col2; ++cc) taken[at(rr, cc)] = 1;
        const QString f = formats(s, base_, a);
        if (a.rows() == 1 && a.columns() == 1 && !v.isEmpty()) {
          out_ << v + u' ' + f;
          continue;
        }
        out_ << QStringLiteral("style %1 %2").arg(areaName(a), f);
        if (!v.isEmpty()) out_ << v;
      }
    }
  }

  // Merges in the order of their top left cells; the same merge in the rows right below it is
  // told once, with "down=".
  void merges() {
    QList<Area> all = sheet_.merges();
    std::sort(all.begin(), all.end(), [](const Area& a, const Area& b) {
      return std::tie(a.row1, a.col1) < std::tie(b.row1, b.col1);
    });
    std::vector<char> told(std::size_t(all.size()), 0);
    for (qsizetype i = 0; i < all.size(); ++i) {
      if (told[i]) continue;
      const Area& a = all[i];
      int times = 1;
      for (bool more = true; more;) {
        more = false;
        const Area next{a.row1 + times * a.rows(), a.col1, a.row2 + times * a.rows(), a.col2};
        for (qsizetype j = i + 1; j < all.size(); ++j)
          if (!told[j] && all[j] == next) {
            told[j] = 1;
            ++times;
            more = true;
            break;
          }
      }
      out_ << QStringLiteral("merge ") + areaName(a) +
                  (times > 1 ? QStringLiteral(" down=%1").arg(times) : QString());
    }
  }

  const Sheet& sheet_;
  const SheetData& data_;
  const WorkbookData& book_;
  const CellStyle& base_;
  double freshRowHeight_;  // of a sheet the text makes
  QStringList& out_;
  QStringList& lost_;
};

}  // namespace

QString textFromWorkbook(const Workbook& book, QStringList* lost) {
  QStringList out;
  QStringList unheld;
  const WorkbookData& d = *book.d_;
  // The format of a cell with none of its own, in the workbook the text will build.
  Workbook fresh = Workbook::create();
  if (book.defaultFontName() != fresh.defaultFontName() ||
      book.defaultFontSize() != fresh.defaultFontSize()) {
    out << QStringLiteral("font %1 %2")
               .arg(quoted(book.defaultFontName()), number(book.defaultFontSize()));
    fresh.setDefaultFont(book.defaultFontName(), book.defaultFontSize());
  }
  const CellStyle base = fresh.sheet(1).style(1, 1);
  const QStringList names = book.names();
  for (int i = 1; i <= book.sheetCount(); ++i) {
    const Sheet& sheet = book.sheet(i);
    SheetText(sheet, *sheet.d_, d, base, fresh.sheet(1).defaultRowHeight(), out, unheld).write();
    for (const QString& name : names) {
      const NamedArea n = book.namedArea(name);
      if (n.sheet == i) out << QStringLiteral("name %1 %2").arg(name, areaName(n.area));
    }
  }
  if (lost) *lost = unheld;
  return out.join(u'\n') + u'\n';
}

}  // namespace xlsx

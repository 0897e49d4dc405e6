#include "platform/report/textwriter.h"

#include "platform/report/textmeasure.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace report {

namespace {

struct Piece {
  double top = 0;  // mm from the top margin
  int column = 0;  // where the piece wants to start
  QString text;
};

// Tops closer than this print on one line of text: the texts of a table's row that differ only
// by their vertical alignment.
constexpr double kSameRow = 1.0;

QString pageAsText(const Page& page, const PageModel& model, const TextGrid& grid,
                   TextMeasure& measure) {
  std::vector<Piece> pieces;
  for (const PageText& t : page.texts) {
    if (t.lines.isEmpty()) continue;
    const double lineHeight = measure.lineHeight(t.font);
    const double block = t.lines.size() * lineHeight;
    double top = t.rect.top() + kTextPaddingY;
    if (t.vAlign == VAlign::Center)
      top = t.rect.center().y() - block / 2;
    else if (t.vAlign == VAlign::Bottom)
      top = t.rect.bottom() - kTextPaddingY - block;
    // The columns of the text's room inside its padding; the last one is left out so that a
    // right-aligned number keeps a blank before the next column's text.
    const double left = t.rect.left() + kTextPaddingX - model.margins.left();
    const double right = t.rect.right() - kTextPaddingX - model.margins.left();
    const int first = static_cast<int>(std::lround(left / grid.columnWidth));
    const int last = static_cast<int>(std::floor(right / grid.columnWidth + 1e-9));
    const int span = std::max(0, last - first);
    for (qsizetype i = 0; i < t.lines.size(); ++i) {
      const QString line = t.lines[i].trimmed();
      if (line.isEmpty()) continue;
      const int length = static_cast<int>(line.size());
      int column = first;
      if (length < span) {
        if (t.hAlign == HAlign::Right)
          column = last - length;
        else if (t.hAlign == HAlign::Center)
          column = first + (span - length) / 2;
      }
      pieces.push_back(
          Piece{top + i * lineHeight - model.margins.top(), std::max(0, column), line});
    }
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.top < b.top; });

  // Rows follow the tops in order, each as far below the one before as the distance between them
  // asks (a little more than a row's height still makes one line, so bands somewhat taller than
  // the grid do not print with blank lines between them); distinct tops never share a row, so
  // lines of a wrapped text stay under one another even where they are closer than the grid.
  auto rowsFor = [&](double distance) {
    return static_cast<int>(std::floor(distance / grid.rowHeight + 0.4));
  };
  std::map<int, std::vector<const Piece*>> rows;
  int row = -1;
  double rowTop = 0;
  for (const Piece& p : pieces) {
    if (row < 0) {
      row = std::max(0, rowsFor(p.top));
      rowTop = p.top;
    } else if (p.top - rowTop >= kSameRow) {
      row += std::max(1, rowsFor(p.top - rowTop));
      rowTop = p.top;
    }
    rows[row].push_back(&p);
  }

  QStringList out;
  for (auto& [index, items] : rows) {
    while (out.size() < index) out.append(QString());
    std::stable_sort(items.begin(), items.end(),
                     [](const Piece* a, const Piece* b) { return a->column < b->column; });
    QString line;
    for (const Piece* p : items) {
      // A text never overwrites another: it starts after the one before it, a blank between.
      int column = p->column;
      if (!line.isEmpty()) column = std::max(column, static_cast<int>(line.size()) + 1);
      if (line.size() < column) line.append(QString(column - line.size(), QLatin1Char(' ')));
      line.append(p->text);
    }
    out.append(line);
  }
  for (QString& l : out) {
    while (l.endsWith(QLatin1Char(' '))) l.chop(1);
  }
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace

QString pagesAsText(const PageModel& model, const TextGrid& grid) {
  TextMeasure measure;
  QStringList pages;
  for (const Page& page : model.pages) pages.append(pageAsText(page, model, grid, measure));
  return pages.join(QLatin1Char('\f'));
}

void TextWriter::write(const PageModel& model, const QString& path) const {
  writeFile(path, pagesAsText(model, grid_).toUtf8());
}

}  // namespace report

// Row heights fitted to the texts of their cells.
//
// Spreadsheet programs measure a text in the cell's font and break it into lines at the width
// of its column. The fonts of the workbook are asked for by name; where a font is missing the
// system's substitute measures (on the machines this was written for, DejaVu Sans stands in for
// Arial and is a little wider, so that a fitted row is rather too high than too low). Without a
// graphical application (a command line run) the widths are estimated from the font size.

#include "platform/workbook/detail.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>

#include <cmath>
#include <map>
#include <memory>

namespace xlsx {

using namespace detail;

namespace {

// Measures texts in one font, at 96 dots per inch as spreadsheet programs lay out their sheets.
class Measure {
 public:
  explicit Measure(const FontInfo& f) : size_(f.size) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    static QImage device = [] {
      QImage image(1, 1, QImage::Format_ARGB32);
      image.setDotsPerMeterX(3780);  // 96 dpi
      image.setDotsPerMeterY(3780);
      return image;
    }();
    QFont font(f.name);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    metrics_ = std::make_unique<QFontMetricsF>(font, &device);
  }

  double width(const QString& s) const {
    if (metrics_) return metrics_->horizontalAdvance(s);
    return s.size() * size_ * 96 / 72 * 0.58;
  }

  // One line of the font in points: its ascent and descent with the small gap that
  // spreadsheet programs leave (Arial 10 gives 12.75).
  double lineHeight() const {
    const double pixels = metrics_ ? std::ceil(metrics_->ascent() + metrics_->descent())
                                   : std::ceil(size_ * 96 / 72 * 1.15);
    return (pixels + 2) * 0.75;
  }

 private:
  double size_;
  std::unique_ptr<QFontMetricsF> metrics_;
};

// Lines a text takes when broken at the width (pixels): at blanks, and inside a word that is
// wider than the line.
int lineCount(const QString& text, double width, const Measure& m) {
  if (width <= 1) width = 1;
  int lines = 0;
  const double space = m.width(QStringLiteral(" "));
  for (const QString& paragraph : text.split(u'\n')) {
    ++lines;
    double used = 0;
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
      double w = m.width(word);
      if (used > 0 && used + space + w <= width) {
        used += space + w;
        continue;
      }
      if (used > 0) ++lines;
      if (w <= width) {
        used = w;
        continue;
      }
      // A word longer than the line runs on over as many lines as it needs.
      QString rest = word;
      while (!rest.isEmpty() && m.width(rest) > width) {
        int fit = 1;
        while (fit < rest.size() && m.width(rest.left(fit + 1)) <= width) ++fit;
        rest = rest.mid(fit);
        if (!rest.isEmpty()) ++lines;
      }
      used = m.width(rest);
    }
  }
  return std::max(lines, 1);
}

double columnPixels(const Sheet& sheet, int col) {
  return std::round(sheet.columnWidth(col) * 7 + 5);
}

}  // namespace

void Sheet::autofitRows(const Area& area) {
  if (area.row1 < 1 || area.row2 < area.row1)
    throw Error(QStringLiteral("Неверный диапазон ячеек %1.").arg(areaName(area)));
  // Merged cells count only when the merge lies in one row: its text then runs across the
  // whole merge. Spreadsheet programs leave merged cells out altogether, which cuts the text of
  // such a row.
  std::map<std::pair<int, int>, int> rowMerges;  // (row, first column) -> last column
  std::vector<Area> tallMerges;
  const int from = std::max(1, area.row1 - d_->tallestMerge + 1);
  const int to = std::min(area.row2, int(d_->rows.size()));
  for (int r = from; r <= to; ++r) {
    for (const RowMerge& m : d_->rows[r - 1]->merges) {
      if (m.bottom.number() == r)
        rowMerges[{r, m.col1}] = m.col2;
      else if (m.bottom.number() >= area.row1)
        tallMerges.push_back({r, m.col1, m.bottom.number(), m.col2});
    }
  }
  auto covered = [&](int r, int c) {
    for (const Area& m : tallMerges)
      if (m.contains(r, c)) return true;
    auto it = rowMerges.upper_bound({r, c});
    if (it == rowMerges.begin()) return false;
    --it;
    return it->first.first == r && c > it->first.second && c <= it->second;
  };
  const FontInfo normal = book_.styles.font(0);
  std::map<int, std::unique_ptr<Measure>> measures;
  auto measure = [&](int xf) -> const Measure& {
    auto& m = measures[xf];
    if (!m) m = std::make_unique<Measure>(book_.styles.font(xf));
    return *m;
  };
  const QLocale locale(QLocale::Russian, QLocale::Russia);
  const int last = std::min(area.row2, int(d_->rows.size()));
  for (int r = area.row1; r <= last; ++r) {
    Row& row = *d_->rows[r - 1];
    double needed = 0;
    bool taller = false;
    for (const Cell& c : row.cells) {
      if (c.type == CellType::Empty || covered(r, c.col)) continue;
      QString text;
      if (c.type == CellType::String || c.type == CellType::Error)
        text = book_.strings.text(c.string);
      else if (c.type == CellType::Number)
        text = locale.toString(c.number, 'g', 15);
      else
        text = QStringLiteral("0");
      const Measure& m = measure(c.style);
      int lines = 1;
      if (book_.styles.wraps(c.style)) {
        double pixels = columnPixels(*this, c.col);
        if (const auto it = rowMerges.find({r, c.col}); it != rowMerges.end())
          for (int k = c.col + 1; k <= it->second; ++k) pixels += columnPixels(*this, k);
        lines = lineCount(text, pixels - 5, m);
      }
      const FontInfo f = book_.styles.font(c.style);
      taller = taller || lines > 1 || f.size > normal.size;
      needed = std::max(needed, lines * m.lineHeight());
    }
    // A row of single lines in the normal font keeps the sheet's default height.
    if (!taller) {
      row.height = 0;
      continue;
    }
    row.height = std::min(409.0, std::ceil(needed / 0.75) * 0.75);
  }
}

}  // namespace xlsx

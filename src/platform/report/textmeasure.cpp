#include "platform/report/textmeasure.h"

#include <algorithm>
#include <cmath>

namespace report {

namespace {

int pixelSize(const Font& font) {
  return std::max(1, static_cast<int>(std::lround(font.size * 10)));
}

}  // namespace

QFont toQFont(const Font& font) {
  QFont f(font.family);
  f.setPixelSize(pixelSize(font));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  // Hinting would fit the glyphs to a pixel grid that changes with the zoom; the same advances at
  // every size keep the preview, the PDF and the layout in agreement.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

const QFontMetricsF& TextMeasure::metrics(const Font& font) {
  const auto key = std::make_tuple(font.family, pixelSize(font), font.bold, font.italic);
  auto it = cache_.find(key);
  if (it == cache_.end()) it = cache_.emplace(key, QFontMetricsF(toQFont(font))).first;
  return it->second;
}

double TextMeasure::lineHeight(const Font& font) {
  return metrics(font).lineSpacing() / kUnitsPerMm;
}

double TextMeasure::ascent(const Font& font) {
  return metrics(font).ascent() / kUnitsPerMm;
}

double TextMeasure::width(const Font& font, const QString& text) {
  return metrics(font).horizontalAdvance(text) / kUnitsPerMm;
}

QStringList TextMeasure::breakLines(const Font& font, const QString& text, double widthMm,
                                    bool wordWrap) {
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = plain.split(QLatin1Char('\n'));
  if (!wordWrap) return paragraphs;

  const QFontMetricsF& fm = metrics(font);
  const double room = std::max(0.0, widthMm) * kUnitsPerMm;
  auto fits = [&](const QString& s) { return fm.horizontalAdvance(s) <= room; };
  QStringList out;
  for (const QString& paragraph : paragraphs) {
    const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
      out.append(QString());
      continue;
    }
    QString line;
    for (QString word : words) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (fits(candidate)) {
        line = candidate;
        continue;
      }
      if (!line.isEmpty()) out.append(line);
      // A word wider than the whole width goes in pieces; each piece holds at least one letter,
      // so a width too narrow for any letter still ends.
      while (!fits(word) && word.size() > 1) {
        qsizetype n = 1;
        while (n < word.size() && fits(word.left(n + 1))) ++n;
        out.append(word.left(n));
        word = word.mid(n);
      }
      line = word;
    }
    out.append(line);
  }
  return out;
}

}  // namespace report

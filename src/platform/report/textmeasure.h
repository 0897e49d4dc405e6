#pragma once

#include "platform/report/report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <map>
#include <tuple>

namespace report {

// Text is measured and drawn in units of a tenth of a point (1/720 inch): fonts get a pixel size
// in these units, which makes their metrics independent of any screen, and a painter scaled to
// these units draws exactly what was measured.
inline constexpr double kUnitsPerMm = 720.0 / 25.4;

// Room left between a text and its rectangle, so that frames do not touch the letters.
inline constexpr double kTextPaddingX = 0.5;  // mm
inline constexpr double kTextPaddingY = 0.2;  // mm

// The Qt font of a report font, sized in tenths of a point.
QFont toQFont(const Font& font);

// Measures text for the layout. Needs a QGuiApplication.
class TextMeasure {
 public:
  double lineHeight(const Font& font);                  // mm between the tops of two lines
  double ascent(const Font& font);                      // mm from a line's top to its baseline
  double width(const Font& font, const QString& text);  // mm

  // The lines a text prints in: its own line breaks kept, and with wordWrap the words moved to
  // the next line where the width ends (a word longer than the width is broken where it must).
  QStringList breakLines(const Font& font, const QString& text, double widthMm, bool wordWrap);

 private:
  const QFontMetricsF& metrics(const Font& font);

  std::map<std::tuple<QString, int, bool, bool>, QFontMetricsF> cache_;
};

}  // namespace report

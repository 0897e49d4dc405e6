/*
 * Rounds doubles to decimal places and implements Decimal4, an int64 count of 1/10000. parse,
 * fromDouble and rounded each produce a raw count; toString rounds through rounded before
 * formatting.
 */
#include "platform/decimal.h"

#include <cmath>

double roundDecimal(double value, int places) {
  if (!std::isfinite(value)) return value;
  // Powers of ten up to 1e22 are exact doubles: the table gives what pow gives, many times faster
  // (the rounding runs once per figure of every report and recalculation).
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double s = places >= 0 && places <= 22 ? kPowers[places] : std::pow(10.0, places);
  const double f = value * s;
  // Scaled by s so it is in the units of f. For 0.125 at two places f is exactly 12.5; the
  // tolerance lifts it above, giving 0.13, and copysign gives −0.13 for −0.125.
  const double tolerance = std::fabs(value * 5.481726184209375e-16) * s;
  // nearbyint in the default mode: nearest, an exact tie to even.
  const double r = std::nearbyint(std::fabs(f) + tolerance) / s;
  return std::copysign(r, value);
}

Decimal4 Decimal4::fromDouble(double value) {
  return fromRaw(static_cast<std::int64_t>(std::nearbyint(value * kScale)));
}

std::optional<Decimal4> Decimal4::parse(QStringView text) {
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool negative = false;
  qsizetype i = 0;
  if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
    negative = text[0] == QLatin1Char('-');
    ++i;
  }
  std::int64_t whole = 0;
  std::int64_t frac = 0;  // up to 5 digits kept, for rounding the fifth
  int fracDigits = 0;
  bool anyDigit = false;
  bool seenSeparator = false;
  bool restNonZero = false;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isDigit()) {
      anyDigit = true;
      const int d = c.digitValue();
      if (!seenSeparator) {
        // Rejects a whole part that would pass INT64_MAX / kScale, so the multiplication by kScale
        // below stays within int64.
        if (whole > (INT64_MAX / kScale - 9) / 10) return std::nullopt;
        whole = whole * 10 + d;
      } else if (fracDigits < 5) {
        frac = frac * 10 + d;
        ++fracDigits;
      } else if (d != 0) {
        restNonZero = true;
      }
    } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !seenSeparator) {
      seenSeparator = true;
    } else {
      return std::nullopt;
    }
  }
  if (!anyDigit) return std::nullopt;
  while (fracDigits < 5) {
    frac *= 10;
    ++fracDigits;
  }
  std::int64_t raw = whole * kScale + frac / 10;
  const int fifth = static_cast<int>(frac % 10);
  // The fifth decimal rounds the fourth, a tie to the even count: "0,00015" gives raw 2, "0,00005"
  // stays 0, and any non-zero digit past the fifth breaks a tie upward.
  if (fifth > 5 || (fifth == 5 && (restNonZero || (raw % 2) != 0))) ++raw;
  return fromRaw(negative ? -raw : raw);
}

Decimal4 Decimal4::rounded(int places) const {
  if (places >= 4) return *this;
  if (places < 0) places = 0;
  std::int64_t unit = 1;
  for (int i = places; i < 4; ++i) unit *= 10;
  const std::int64_t a = raw_ < 0 ? -raw_ : raw_;
  // Halves away from zero on the magnitude: raw 12350 at two places, unit 100, gives 12400 (1,24);
  // −1,235 gives −1,24.
  const std::int64_t r = (a + unit / 2) / unit * unit;
  return fromRaw(raw_ < 0 ? -r : r);
}

QString Decimal4::toShortString(QChar separator) const {
  int decimals = 4;
  // Drops trailing zero decimals: raw 405000 leaves one, "40,5"; zero leaves none, "0".
  for (std::int64_t r = raw_; decimals > 0 && r % 10 == 0; r /= 10) --decimals;
  return toString(decimals, separator);
}

QString Decimal4::toString(int decimals, QChar separator) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  const std::int64_t r = rounded(decimals).raw_;
  const std::int64_t a = r < 0 ? -r : r;
  QString out = QString::number(a / kScale);
  if (decimals > 0) {
    QString frac = QStringLiteral("%1").arg(a % kScale, 4, 10, QLatin1Char('0'));
    out += separator + frac.left(decimals);
  }
  // The sign follows the rounded value, so −0,00004 at two decimals prints "0,00".
  return r < 0 ? QLatin1Char('-') + out : out;
}

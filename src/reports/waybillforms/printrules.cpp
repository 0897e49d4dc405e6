/*
 * Formatting helpers shared by the waybill forms, plus the client charge arithmetic, all done in
 * Decimal4 rather than double. Most formatters return an empty string for zero, so the box stays
 * blank.
 */
#include "reports/waybillforms/printrules.h"

#include "framework/routines.h"

#include <QStringList>

#include <cstdlib>

namespace waybillforms {

namespace {

// Two 64-bit raw values can overflow 64 bits when multiplied, so the product is formed in 128 bits
// before it is scaled back.
__extension__ using Wide = __int128;

// The product to four decimals, halves away from zero: exact where a double would not be.
Decimal4 times(Decimal4 a, Decimal4 b) {
  const Wide product = static_cast<Wide>(a.raw()) * b.raw();
  const Wide half = Decimal4::kScale / 2;
  // The raw product carries the scale twice. Integer division truncates toward zero, so adding or
  // subtracting half a scale first rounds halves away from zero.
  const Wide scaled =
      product >= 0 ? (product + half) / Decimal4::kScale : (product - half) / Decimal4::kScale;
  return Decimal4::fromRaw(static_cast<std::int64_t>(scaled));
}

}  // namespace

QString numberText(qint64 value) {
  return value == 0 ? QString() : QString::number(value);
}

QString twoDigits(int value) {
  return value == 0 ? QString() : QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString timeText(int hours, int minutes) {
  if (hours == 0 && minutes == 0) return {};
  return QStringLiteral("%1:%2")
      .arg(hours, 2, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'));
}

QString quantityText(Decimal4 value) {
  return value == Decimal4() ? QString() : value.toShortString(QLatin1Char('.'));
}

QString normText(Decimal4 value) {
  if (value == Decimal4()) return {};
  QString text = value.toString(2, QLatin1Char('.'));
  const bool negative = text.startsWith(QLatin1Char('-'));
  if (negative) text.remove(0, 1);
  // Pads the whole part to two digits: 0.50 becomes 00.50 and 5.25 becomes 05.25. The sign is
  // removed first, so -0.5 prints as -00.50.
  if (text.indexOf(QLatin1Char('.')) < 2) text.prepend(QLatin1Char('0'));
  return negative ? QLatin1Char('-') + text : text;
}

QString moneyText(Decimal4 value) {
  // Zero is judged after rounding, so 0.004 also leaves the box empty.
  return value.rounded(2) == Decimal4() ? QString() : value.toString(2, QLatin1Char('.'));
}

Saving saving(Decimal4 norm, Decimal4 fact) {
  const Decimal4 difference = norm - fact;
  if (difference > Decimal4()) return {normText(difference), {}};
  if (difference < Decimal4()) return {{}, normText(-difference)};
  return {};
}

QString workTimeText(int hours, int minutes) {
  if (hours == 0 && minutes == 0) return {};
  return QStringLiteral("%1 ч. %2 мин.").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
}

QString periodText(const QDate& departure, const QDate& returned) {
  if (!departure.isValid()) return {};
  return PeriodText(departure, returned.isValid() ? returned : departure);
}

QString genitiveMonth(int month) {
  return genitiveMonthNames().value(month - 1);
}

QString fuelGrade(const QString& fuelName) {
  QString name = fuelName.toUpper();
  const qsizetype at = name.indexOf(QStringLiteral("БЕНЗИН"));
  if (at >= 0) name.remove(at, 6);
  return name.trimmed();
}

QString trimmedText(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end);
}

Decimal4 ClientServiceCharge(const ServiceLine& line, const Prices& prices) {
  // Minutes become hours to two decimals first: 1 h 20 min count as 1.33 h.
  const Decimal4 hours =
      Decimal4::fromInt(line.hours) +
      Decimal4::fromRaw(std::int64_t(line.minutes) * Decimal4::kScale / 60).rounded(2);
  // Example: 40 km at 12.50 plus 1 h 20 min at 300 an hour gives 500.00 + 1.33 × 300 = 500.00 +
  // 399.00 = 899.00.
  const Decimal4 distance = times(line.km, prices.km).rounded(2);
  const Decimal4 time = times(hours, line.internal ? prices.hour : prices.outsideHour).rounded(2);
  return distance + time;
}

}  // namespace waybillforms

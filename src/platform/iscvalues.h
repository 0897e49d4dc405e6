#pragma once

// Internal to the database layer: the engine's storage of dates, times and scaled numbers.

#include <ibase.h>

#include <QDate>
#include <QTime>

#include <cstring>

namespace db::detail {

constexpr qint64 kJulianDayOfIscDateZero = 2400001;  // 17.11.1858

inline ISC_DATE toIscDate(const QDate& d) {
  return static_cast<ISC_DATE>(d.toJulianDay() - kJulianDayOfIscDateZero);
}
inline QDate fromIscDate(ISC_DATE d) {
  return QDate::fromJulianDay(d + kJulianDayOfIscDateZero);
}
inline ISC_TIME toIscTime(const QTime& t) {
  return static_cast<ISC_TIME>(t.msecsSinceStartOfDay()) * 10;
}
inline QTime fromIscTime(ISC_TIME t) {
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}

inline qint64 pow10(int n) {
  qint64 r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// A value of the row buffer, which need not be aligned for its type.
template <typename T>
T load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace db::detail

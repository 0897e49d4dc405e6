/*
 * Supplies the Russian month and weekday names as fixed lists, plus two small rules of the
 * calendar: whether a date falls in the winter period, and the name of a waybill's work mode. Each
 * name list is a function-local static, built on the first call and then shared by reference.
 */
#include "app/calendar.h"

#include "app/bsp.h"
#include "framework/routines.h"

const QStringList& monthNames() {
  static const QStringList names = {
      QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
      QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
      QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
      QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
  return names;
}

const QStringList& monthNamesGenitive() {
  return genitiveMonthNames();
}

const QStringList& weekdayNames() {
  static const QStringList names = {QStringLiteral("Воскресенье"), QStringLiteral("Понедельник"),
                                    QStringLiteral("Вторник"),     QStringLiteral("Среда"),
                                    QStringLiteral("Четверг"),     QStringLiteral("Пятница"),
                                    QStringLiteral("Суббота")};
  return names;
}

bool IsWinterDate(const QDate& date, const TBsp& bsp) {
  // Only the date parts of the constants' date-times are compared, so the time of day at either
  // end plays no part.
  return IsWinterDate(date, bsp.WinTimeFrom.date(), bsp.WinTimeTo.date());
}

bool IsWinterDate(const QDate& date, const QDate& from, const QDate& to) {
  // Any invalid date, such as a null bound, gives false rather than a comparison.
  if (!date.isValid() || !from.isValid() || !to.isValid()) return false;
  return from <= date && date <= to;
}

// Unknown kinds give an empty string, not an error.
QString DayKindName(int kind) {
  switch (kind) {
    case 1:
      return QStringLiteral("БУДНИ");
    case 2:
      return QStringLiteral("СМЕНА");
    default:
      return {};
  }
}

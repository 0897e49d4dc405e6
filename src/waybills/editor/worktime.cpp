// The time arithmetic of a waybill's header: the vehicle's schedule, night minutes, the work
// time of a shift, winter and holidays, days and kilometres covered.
#include "waybills/editor/headerrules.h"

#include "app/bsp.h"
#include "app/calendar.h"

#include <algorithm>

namespace headerrules {

namespace {
constexpr int kDayMinutes = 1440;
}  // namespace

// Length runs from the card's start time to its end time, e.g. 8:00 to 17:00 gives 540 minutes,
// and a 1:00 break gives a pause of 60; all-zero times or break leave the defaults.
Schedule scheduleOf(const VehicleCard& card) {
  Schedule s;
  if (card.hin != 0 || card.minutin != 0 || card.hout != 0 || card.mout != 0)
    s.length = (card.hout * 60 + card.mout) - (card.hin * 60 + card.minutin);
  if (card.hbreak != 0 || card.mbreak != 0) s.pause = card.hbreak * 60 + card.mbreak;
  return s;
}

// A window with from after to wraps past midnight: with 22:00 to 6:00 (1320, 360), minute 1380 and
// minute 300 are night and 720 is not; equal bounds mean no night at all.
bool isNightMinute(int minute, NightWindow night) {
  if (night.from == night.to) return false;
  if (night.from < night.to) return minute >= night.from && minute < night.to;
  return minute >= night.from || minute < night.to;
}

WorkTime workTime(const DayTimes& times, int days, const std::optional<VehicleCard>& card,
                  NightWindow night) {
  WorkTime w;
  if (!card) return w;
  const Schedule schedule = scheduleOf(*card);
  const int s = times.departure();
  const int e = times.arrival();
  // Only a one-day trip that does not end before it starts, or a two-day trip that ends earlier in
  // the clock than it started, gets a minute-by-minute count; every other case counts no night
  // minutes.
  const bool sameDay = days == 1 && s <= e;
  const bool overMidnight = days == 2 && e < s;
  auto countNight = [&](int from, int to) {
    for (int m = std::max(from, 0); m < std::min(to, kDayMinutes); ++m)
      if (isNightMinute(m, night)) ++w.night;
  };
  if (sameDay) {
    countNight(s, e);
  } else if (overMidnight) {
    countNight(s, kDayMinutes);
    countNight(0, e);
  }
  if (schedule.length > 0) {
    // The pause comes off the night minutes only once they reach a full shift; e.g. 20:00 to 23:00
    // under a 22:00 to 6:00 window counts 60 night minutes, which stay whole against a 540-minute
    // shift.
    if (w.night >= schedule.length) w.night -= schedule.pause;
    if (sameDay || overMidnight) {
      // Over midnight, 22:00 to 6:00 gives 1440 - 1320 + 360 = 480 minutes.
      w.work = sameDay ? e - s : kDayMinutes - s + e;
      if (w.work >= schedule.length) w.work -= schedule.pause;
    } else {
      // Longer trips count whole shifts: 3 days of a 540-minute shift with a 60-minute pause give
      // 1440.
      w.work = days * (schedule.length - schedule.pause);
    }
  }
  return w;
}

bool isWinterDate(const QDate& date, const WinterPeriod& winter) {
  return IsWinterDate(date, winter.from, winter.to);
}

bool isHoliday(const QDate& date) {
  // Only Saturday and Sunday (days 6 and 7) count; an invalid date is never a holiday.
  return date.isValid() && date.dayOfWeek() >= 6;
}

int daysCovered(const QDate& departure, const QDate& arrival) {
  if (!departure.isValid() || !arrival.isValid()) return 0;
  // Departure and arrival on the same date cover 1 day.
  return static_cast<int>(departure.daysTo(arrival)) + 1;
}

qint64 mileage(qint64 kmin, qint64 kmout) {
  // Both readings zero, or a return reading below the departure one, give no mileage.
  if ((kmin != 0 || kmout != 0) && kmout >= kmin) return kmout - kmin;
  return 0;
}

int decimalHoursHundredths(int hours, int minutes) {
  // minutes * 100 / 60 never ends in exactly one half, so rounding needs no tie rule.
  const int share = minutes >= 0 ? (minutes * 100 + 30) / 60 : -((-minutes * 100 + 30) / 60);
  return hours * 100 + share;
}

QString decimalHoursText(int hours, int minutes) {
  const int h = decimalHoursHundredths(hours, minutes);
  const int a = h < 0 ? -h : h;
  // 8 h 10 min gives "8,17", 5 minutes give "0,08", and a negative total keeps its sign in front,
  // e.g. "-8,17".
  const QString text = QStringLiteral("%1,%2").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
  return h < 0 ? QLatin1Char('-') + text : text;
}

TimesProblem checkTimes(const DayTimes& times, int days) {
  if (times.hin < 0 || times.hin > 23 || times.hout < 0 || times.hout > 23)
    return TimesProblem::HourOutOfRange;
  if (times.minutin < 0 || times.minutin > 59 || times.mout < 0 || times.mout > 59)
    return TimesProblem::MinuteOutOfRange;
  // Only a one-day trip can come back before it left; over several days any clock times pass.
  if (days == 1 && times.arrival() < times.departure()) return TimesProblem::ReturnBeforeDeparture;
  return TimesProblem::None;
}

HeaderSettings HeaderSettings::fromBsp(const TBsp& bsp) {
  HeaderSettings s;
  s.workDate = bsp.WorkDate;
  s.night = {bsp.NightFrom, bsp.NightTo};
  s.winter = {bsp.WinTimeFrom.date(), bsp.WinTimeTo.date()};
  s.paramDriver = bsp.Driver;
  s.paramCar = bsp.Car;
  return s;
}

}  // namespace headerrules

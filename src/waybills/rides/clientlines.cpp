/*
 * Builds every value of a new client-service line from the waybill's interval and loading time.
 * When earlier lines exist, the new line starts where the last one ended and carries only the
 * loading time those lines have not yet taken. Days, work time and mileage are then derived from
 * that interval.
 */
#include "waybills/rides/clientlines.h"

namespace clientlines {

headerrules::RuleResult newClientLine(const ClientWaybill& waybill, const EarlierLines& earlier,
                                      const std::optional<headerrules::VehicleCard>& card,
                                      headerrules::NightWindow night) {
  headerrules::RuleResult r;
  const auto put = [&r](const char* field, const QVariant& value) {
    r.changes.append({QString::fromLatin1(field), value});
  };
  rides::Period p = waybill.period;
  int loading = waybill.hship * 60 + waybill.mship;
  if (earlier.last) {
    p.datein = earlier.last->dateout;
    p.times.hin = earlier.last->hout;
    p.times.minutin = earlier.last->mout;
    p.kmin = earlier.last->kmout;
    // Loading is counted in minutes. For example, a waybill of 2 h 30 min (150) with 40 minutes in
    // earlier lines leaves 110, stored as HSHIP 1 and MSHIP 50. If the earlier lines hold more
    // than 150, the waybill's 150 stays.
    if (loading >= earlier.loadingMinutes) loading -= earlier.loadingMinutes;
  }
  const int days = headerrules::daysCovered(p.datein, p.dateout);
  const headerrules::WorkTime w = rides::lineWorkTime(p.times, days, card, night);
  put("CLIENT", waybill.client);
  put("DATEIN", p.datein);
  put("DATEOUT", p.dateout);
  put("HIN", p.times.hin);
  put("MINUTIN", p.times.minutin);
  put("HOUT", p.times.hout);
  put("MOUT", p.times.mout);
  put("KMIN", p.kmin);
  put("KMOUT", p.kmout);
  put("HSHIP", loading / 60);
  put("MSHIP", loading % 60);
  put("DAYS", days);
  put("HOURS", w.hours());
  put("MINUTES", w.minutes());
  put("HNIG", w.nightHours());
  put("MNIG", w.nightMinutes());
  put("KM", static_cast<int>(headerrules::mileage(p.kmin, p.kmout)));
  for (const char* f : {"HNULL", "MNULL", "KMNULL", "ROUTE", "CARGO", "OBJECTB"}) put(f, 0);
  return r;
}

}  // namespace clientlines

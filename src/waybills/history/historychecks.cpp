/*
 * Fills the pre-trip and post-trip checks of a made waybill from its vehicle number and departure
 * day only. Two fixed rosters, medics and mechanics, are taken by turns, and every check time is
 * set a few minutes off the waybill's own departure or arrival. Only vehicles whose carriage kind
 * carries passengers get the examination after the return.
 */
#include "waybills/history/historychecks.h"

#include "app/waybillkinds.h"

namespace history {

const QStringList& medics() {
  static const QStringList names{QStringLiteral("Соколова Н.А."), QStringLiteral("Гусева Т.М."),
                                 QStringLiteral("Фролова Е.П.")};
  return names;
}

const QStringList& mechanics() {
  static const QStringList names{QStringLiteral("Захаров П.И."), QStringLiteral("Титов С.В."),
                                 QStringLiteral("Мельников Д.А.")};
  return names;
}

void fillChecks(Made& m, const DriverLicence& licence, int commkind, int carrkind) {
  const qint64 day = m.datein.toJulianDay();
  // Example: Julian day 10 and car 1 give 310 + 17 = 327, and 327 mod 11 = 8. The medic then
  // examines 20 minutes before departure and the mechanic releases the vehicle 6 minutes before.
  const int spread = static_cast<int>((day * 31 + m.car * 17) % 11);  // 0 to 10
  const auto pick = [&](const QStringList& names, int shift) {
    // The shift argument moves the mechanic one place along from the medic on the same day and
    // vehicle.
    return names[static_cast<int>((day + m.car + shift) % names.size())];
  };
  const QDateTime departure(m.datein, QTime(m.times.hin, m.times.minutin));
  const QDateTime arrival(m.dateout, QTime(m.times.hout, m.times.mout));
  Made::Checks& c = m.checks;
  c.medpre = departure.addSecs(-60 * (12 + spread));
  c.medic = pick(medics(), 0);
  c.techcheck = departure.addSecs(-60 * (2 + spread / 2));
  c.mechanic = pick(mechanics(), 1);
  if (waybillkinds::carriesPassengers(carrkind)) {
    c.medpost = arrival.addSecs(60 * (5 + spread));
    // A run that returns on a later day gets the next medic in the roster rather than the one who
    // examined before departure.
    c.medicAfter = pick(medics(), m.dateout == m.datein ? 0 : 1);
  }
  c.licseries = licence.series;
  c.licnumber = licence.number;
  c.licdate = licence.issued;
  c.commkind = commkind;
  c.carrkind = carrkind;
  // Only with a second driver and a positive run. Otherwise the field keeps its value, and the
  // writer stores a value that is not positive as null.
  if (m.driver2 > 0 && m.kmout > m.kmin) c.kmchange = m.kmin + (m.kmout - m.kmin) / 2;
}

}  // namespace history

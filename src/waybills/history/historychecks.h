#pragma once

#include "waybills/history/historywriter.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The checks of today's rules on a generated waybill.
namespace history {

// The licence of a driver as the driver's card gives it.
struct DriverLicence {
  QString series;
  QString number;
  QDate issued;
};

// The pool's medics and mechanics, a few of each, taken by turns.
const QStringList& medics();
const QStringList& mechanics();

// Fills the made waybill's checks: the medic examines the driver twelve to twenty-two minutes
// before departure and the mechanic releases the vehicle after that; with passengers aboard the
// driver is examined again five to fifteen minutes after the return. The licence is the first
// driver's, the kinds the vehicle's; with a second driver the odometer halfway through the run.
// The minutes and the names come from the vehicle and the day, not from the vehicle's random
// numbers, so the rest of a history stays what it was before these details were written.
void fillChecks(Made& m, const DriverLicence& licence, int commkind, int carrkind);

}  // namespace history

#pragma once

#include "app/user.h"

#include <QString>

namespace reports {

// What of a report or document the rights of a restricted user narrow, declared with it when it
// is registered: the column of its statements that carries the key of each row's vehicle
// ("PL.CAR" for waybills, which are narrowed through their vehicle). A report of no vehicles,
// waybills or drivers (the usage counters) declares nothing. The catalogue hands the declaration
// to the report with the user of the run, and the report's statements take the condition from
// there, so the rule is written once, in the rights, and no report types it.
struct Narrowing {
  QString vehicleKey;

  static Narrowing byVehicle(const QString& column) { return {column}; }
  static Narrowing nothing() { return {}; }
  bool narrowsVehicles() const { return !vehicleKey.isEmpty(); }
};

// What a statement appends to its own conditions: " and " and the rights rule for the user on
// the declared column (or on `column`, for a statement that reads the vehicle under another
// alias); empty for an administrator and for a report that declared nothing.
QString rowsCondition(const Narrowing& narrowing, const TUser& user, const QString& column = {});

}  // namespace reports

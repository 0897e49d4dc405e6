#pragma once

#include "waybills/editor/headerrules.h"

#include <QDate>

#include <functional>

namespace db {
class Database;
}  // namespace db

struct TBsp;

// Believable waybills for every vehicle of a motor pool over a period: one per working shift,
// odometers and fuel carried from each waybill to the next, fills from fuel cards and from the
// subdivisions' own stock that keep every tank between empty and full, consumption a few per
// cent around the norm, and the work each kind of vehicle does (loads, lifts, motor hours, the
// pump). Every derived figure comes from the program's own rules: the work time of the header
// rules, the norm and the balance of the norm calculation, the fuel lines of the fuel routines.
namespace history {

struct Settings {
  int decPl = 2;
  headerrules::NightWindow night{22 * 60, 6 * 60};
  // The winter season of the constants; it comes back every year.
  headerrules::WinterPeriod winter;
  double winterCharge = 0;  // the header's winter percentage
  bool routePartEveryWaybill = false;
  static Settings fromBsp(const TBsp& bsp);
};

struct Options {
  QDate from;  // departures within, both ends included
  QDate to;
  quint32 seed = 1;
  // Called after each day; false stops the run (what was committed stays).
  std::function<bool(int done, int total)> progress;
};

struct Summary {
  int vehicles = 0;
  int waybills = 0;
  int lines = 0;  // fuel lines and route parts
};

// Whether a date falls in the winter season, whatever the year.
bool inWinterSeason(const QDate& date, const headerrules::WinterPeriod& winter);

// Writes the waybills of every vehicle that is not dismissed and burns fuel, in transactions of
// its own committed every few dozen vehicles. Expects no waybills of those vehicles in the period
// yet. Throws db::DbError.
Summary generate(db::Database& db, const Settings& settings, const Options& options);

}  // namespace history

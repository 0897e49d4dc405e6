#pragma once

#include "waybills/editor/headerrules.h"
#include "waybills/fuel/fuellines.h"
#include "waybills/fuel/norm.h"
#include "waybills/history/history.h"
#include "waybills/rides/rides.h"

#include <QDateTime>

#include <memory>
#include <vector>

namespace db {
class Database;
class Transaction;
class Query;
}  // namespace db

// The waybills of the history as they are made, and their writing: every table a waybill's lines
// live in, keys taken in blocks from the generators, statements prepared once.
namespace history {

using headerrules::DayTimes;

// One waybill made, before it gets its keys.
struct Made {
  // The vehicle and its crew.
  int car = 0;
  int driver = 0;
  int driver2 = 0;
  int fuel = 0;
  QDate datein;
  QDate dateout;
  DayTimes times;
  int days = 1;
  headerrules::WorkTime work;
  int kmin = 0;
  int kmout = 0;
  int trailer = 0;
  int workType = 0;
  int client = 0;
  int route = 0;
  int hship = 0;
  int mship = 0;
  norm::HeaderCounters counters;
  bool winter = false;
  bool holiday = false;
  std::vector<norm::RoutePart> parts;
  // The reverse side of a truck's waybill: its rides, and the tonne-km lines of the loaded ones.
  struct Ride {
    rides::Period period;
    int days = 1;
    rides::RideRow row;
  };
  std::vector<Ride> rides;
  // Hours worked under the vehicle's additional norms: DNORM, hours, minutes.
  struct Hours {
    int dnorm = 0;
    int hours = 0;
    int minutes = 0;
  };
  std::vector<Hours> additional;
  std::vector<rides::TonneKmFromRide> tonneKm;
  // The construction objects the fuel is charged to, and whether the client gets a service
  // line for the whole run.
  struct ObjectLine {
    int obj = 0;
    Decimal4 km;
    Decimal4 norm;
  };
  std::vector<ObjectLine> objects;
  bool clientLine = false;
  // What today's rules add to the header (historychecks).
  struct Checks {
    QDateTime medpre;  // the medical check before the trip
    QString medic;
    QDateTime medpost;  // and after it, with passengers aboard; invalid when none
    QString medicAfter;
    QDateTime techcheck;  // the release onto the line
    QString mechanic;
    QString licseries;
    QString licnumber;
    QDate licdate;
    int commkind = 0;
    int carrkind = 0;
    int kmchange = 0;  // where the second driver takes over; 0 with one driver
  };
  Checks checks;
  Decimal4 norm;
  fuel::Waybill header;
  fuel::Lines lines;
};

class Writer {
 public:
  // Waybill numbers go on after lastNumber.
  Writer(db::Database& db, db::Transaction& tr, const Settings& settings, qint64 lastNumber);
  ~Writer();
  // Writes the waybills of a day, with their lines, through the transaction; counts them.
  void write(std::vector<Made>& made, Summary& summary);

  // The engine keeps the selectivity of an index as it was when the index was made, on empty
  // tables here: without this, its plans for a pool of years would be guessed from nothing.
  static void refreshIndexStatistics(db::Database& db);

 private:
  db::Database& db_;
  db::Transaction& tr_;
  Settings s_;
  qint64 number_ = 0;
  std::unique_ptr<db::Query> insWaybill_;
  std::unique_ptr<db::Query> insLine_;
  std::unique_ptr<db::Query> insPart_;
  std::unique_ptr<db::Query> insKind_;
  std::unique_ptr<db::Query> insRide_;
  std::unique_ptr<db::Query> insTonneKm_;
  std::unique_ptr<db::Query> insClient_;
  std::unique_ptr<db::Query> insObject_;
  std::unique_ptr<db::Query> insHours_;
};

}  // namespace history

/*
 * Writes a generated history of waybills into the database for a date range: each day, each
 * vehicle that has a driver and a fuel-burning norm may go out, and a full waybill is made for it
 * with header, fuel lines, route parts, rides, tonne-km, client, object and additional-hour lines.
 * Generator::run reads the pool in a read-only transaction, then walks the days in order on one
 * write transaction, with day building each Made and write inserting a day's batch. Each vehicle
 * carries its own random stream, odometer, tank contents, last closing fuel lines and busy date
 * from day to day, so days must be made in date order.
 */
#include "waybills/history.h"

#include "app/bsp.h"
#include "platform/database.h"
#include "platform/query.h"
#include "waybills/fuellines.h"
#include "waybills/norm.h"
#include "waybills/normdata.h"
#include "waybills/objectlines.h"
#include "waybills/rides.h"
#include "waybills/routeparts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace history {

namespace {

using headerrules::DayTimes;
using headerrules::VehicleCard;

// What a vehicle does all day, told by its norms: a norm per body lift makes a dump truck, per
// 100 tonne-km a truck, per hour with the pump a tanker or a sewage truck, per motor hour a
// crane (with a norm per 100 km) or a machine (without).
enum class Work { Driving, Truck, DumpTruck, Crane, Pump, Machine };

// The order decides mixed norms: sum100=0 with motoh=5 is a Machine, sum100=30 with motoh=5 a
// Crane, and lift wins over tnkm, motoh and pump. Pump only counts when none of lift, tnkm or
// motoh is set.
Work workOf(const norm::BaseNorm& b) {
  if (b.sum100 == 0 && b.motoh > 0) return Work::Machine;
  if (b.lift > 0) return Work::DumpTruck;
  if (b.tnkm > 0) return Work::Truck;
  if (b.motoh > 0) return Work::Crane;
  if (b.pump > 0) return Work::Pump;
  return Work::Driving;
}

// The first fields come from AVCAR, crews and norms; the fields below the rng are the state
// carried from one waybill to the next.
struct Vehicle {
  int car = 0;
  int fuel = 0;
  int subdiv = 0;
  int client = 0;
  int route = 0;
  int card = 0;  // fuel card
  double tonnage = 0;
  // Capacity in litres; 100 when AVCAR gives none.
  int tank = 0;
  VehicleCard schedule;
  norm::VehicleNorms norms;
  Work work = Work::Driving;
  int driver = 0;
  int driver2 = 0;
  int trailer = 0;
  std::optional<norm::VehicleNorms> trailerNorms;
  std::vector<std::pair<int, Decimal4>> additionalNorms;  // DNORM and litres per hour
  // Where it stands.
  std::mt19937 rng;
  int odometer = 0;
  Decimal4 tank_;  // litres in the tank
  // Closing (kEnd) lines of the vehicle's last waybill, which the next waybill carries over as its
  // opening.
  fuel::Lines lastEnd;
  // Date of return of the last waybill; no waybill departs on or before it.
  QDate busyUntil;
};

// One waybill made, before it gets its keys.
struct Made {
  Vehicle* vehicle = nullptr;
  QDate datein;
  QDate dateout;
  DayTimes times;
  // Days the waybill covers, from daysCovered.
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
  Decimal4 norm;
  fuel::Waybill header;
  fuel::Lines lines;
};

// Real number in the half-open range from..to.
double uniform(std::mt19937& rng, double from, double to) {
  return std::uniform_real_distribution<double>(from, to)(rng);
}
// Integer with both ends included.
int between(std::mt19937& rng, int from, int to) {
  return std::uniform_int_distribution<int>(from, to)(rng);
}
// True with probability p.
bool chance(std::mt19937& rng, double p) {
  return uniform(rng, 0, 1) < p;
}
// Rounded to one decimal place.
Decimal4 tenths(double v) {
  return Decimal4::fromDouble(v).rounded(1);
}

// First column of every row as an int.
QList<int> keys(db::Database& db, db::Transaction& tr, const QString& sql) {
  QList<int> out;
  db::Query q(db, &tr);
  q.setSql(sql);
  for (q.open(); !q.eof(); q.next()) out << static_cast<int>(q.field(0).asInt());
  return out;
}

// The dates, times and odometer of a waybill or of one of its lines, in the parameters named
// after the columns every such table has.
void bindPeriod(db::Query& q, const QDate& datein, const QDate& dateout, const DayTimes& t,
                int kmin, int kmout) {
  // The parameter names are shared by the waybill, ride and client-line inserts, so one binder
  // serves all three.
  q.param(QStringLiteral("DATEIN")).setDate(datein);
  q.param(QStringLiteral("DATEOUT")).setDate(dateout);
  q.param(QStringLiteral("HIN")).setInt(t.hin);
  q.param(QStringLiteral("MINUTIN")).setInt(t.minutin);
  q.param(QStringLiteral("HOUT")).setInt(t.hout);
  q.param(QStringLiteral("MOUT")).setInt(t.mout);
  q.param(QStringLiteral("KMIN")).setInt(kmin);
  q.param(QStringLiteral("KMOUT")).setInt(kmout);
}

// A block of n new keys of a generator: the first of them.
int reserve(db::Database& db, db::Transaction& tr, const QString& generator, int n) {
  // gen_id moves the generator by n and returns its new value, so the block ends there: at 100
  // with n=5 it returns 105, and keys 101 to 105 are this block.
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE").arg(generator).arg(n));
  q.open();
  return static_cast<int>(q.field(0).asInt()) - n + 1;
}

class Generator {
 public:
  Generator(db::Database& db, const Settings& settings, const Options& options)
      : db_(db), s_(settings), o_(options) {}

  // Reads the pool, then builds and writes waybills day by day, committing along the way; returns
  // the counts of what was written.
  Summary run() {
    {
      // The pool is read in its own read-only transaction, closed before any writing starts.
      db::Transaction tr(db_, db::Transaction::Access::ReadOnly);
      readPool(tr);
    }
    Summary summary;
    summary.vehicles = static_cast<int>(vehicles_.size());
    // Both ends included: from equal to to gives one day.
    const int days = static_cast<int>(o_.from.daysTo(o_.to)) + 1;
    db::Transaction tr(db_);
    prepare(tr);
    int sinceCommit = 0;
    for (int d = 0; d < days; ++d) {
      const QDate date = o_.from.addDays(d);
      std::vector<Made> made;
      for (Vehicle& v : vehicles_)
        if (std::optional<Made> m = day(v, date)) made.push_back(std::move(*m));
      write(tr, made, summary);
      sinceCommit += static_cast<int>(made.size());
      // Only waybills count toward a commit, not their lines.
      if (sinceCommit > 20000) {
        tr.commit();
        sinceCommit = 0;
      }
      // A progress callback returning false stops after that day; what was written is still
      // committed below.
      if (o_.progress && !o_.progress(d + 1, days)) break;
    }
    tr.commit();
    // Runs after the final commit, in its own transaction.
    refreshIndexStatistics();
    return summary;
  }

  // The engine keeps the selectivity of an index as it was when the index was made, on empty
  // tables here: without this, its plans for a pool of years would be guessed from nothing.
  void refreshIndexStatistics() {
    db::Transaction tr(db_);
    // Index names of the four tables the generator fills most; each gets its selectivity
    // recomputed.
    const QList<QString> names = [&] {
      QList<QString> out;
      db::Query q(db_, &tr);
      q.setSql(
          QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in "
                         "('AVROADLIST', 'AVGSM', 'AVRLPARTS', 'AVPARTSKF')"));
      for (q.open(); !q.eof(); q.next()) out << q.field(0).asString();
      return out;
    }();
    db::Query set(db_, &tr);
    for (const QString& name : names) {
      set.setSql(QStringLiteral("set statistics index %1").arg(name));
      set.exec();
    }
    tr.commit();
  }

 private:
  void readPool(db::Transaction& tr) {
    // Only positive keys are drawn from.
    clients_ = keys(db_, tr, QStringLiteral("select CLIENT from AVCLIENT where CLIENT>0"));
    routes_ = keys(db_, tr, QStringLiteral("select ROUTE from AVROUTE where ROUTE>0"));
    objects_ = keys(db_, tr, QStringLiteral("select AVOBJ from AVOBJ where AVOBJ>0"));
    workTypes_ = keys(db_, tr, QStringLiteral("select WORKTYPE from AVKINDWORK where WORKTYPE>0"));
    const QList<int> cardKinds =
        keys(db_, tr,
             QStringLiteral("select AVGSMT from AVGSMT where upper(NAME) like '%АЗС%' order by 1"));
    // Card fills use the first fuel kind whose upper-cased name contains АЗС, else kind 1.
    cardKind_ = cardKinds.isEmpty() ? 1 : cardKinds.first();
    winterKind_ = routeparts::winterKind(db_, tr);
    const QList<int> numbers = keys(db_, tr,
                                    QStringLiteral("select max(cast(SNUMBER as integer)) from "
                                                   "AVROADLIST where SNUMBER similar to '[0-9]+'"));
    // New waybill numbers continue after the largest all-digit SNUMBER already stored.
    number_ = numbers.isEmpty() ? 0 : numbers.first();

    // Per car, its non-dismissed drivers, first drivers first, then by FASTEN.
    std::map<int, std::vector<std::pair<int, bool>>> crews;
    {
      db::Query q(db_, &tr);
      q.setSql(QStringLiteral(
          "select f.CAR, f.DRIVER, f.FIRSTDR from AVFASTENING f join AVDRIVER d on "
          "d.DRIVER=f.DRIVER where f.DRIVER>0 and d.DISMISS=0 order by f.CAR, f.FIRSTDR desc, "
          "f.FASTEN"));
      for (q.open(); !q.eof(); q.next())
        crews[static_cast<int>(q.field(0).asInt())].push_back(
            {static_cast<int>(q.field(1).asInt()), q.field(2).asInt() == 1});
    }
    db::Query q(db_, &tr);
    q.setSql(QStringLiteral(
        "select CAR, FUEL, SUBDIV, CLIENT, ROUTE, CODFC, TONNAGE, TANK, TWO, HIN, MINUTIN, "
        "HOUT, MOUT, HBREAK, MBREAK from AVCAR where CAR>0 and DISMISS=0 order by CAR"));
    std::vector<int> trailers;
    for (q.open(); !q.eof(); q.next()) {
      const auto i = [&](const char* f) {
        return static_cast<int>(q[QString::fromLatin1(f)].asInt());
      };
      const int car = i("CAR");
      // A car without a fuel is kept aside as a trailer, not as a vehicle.
      if (i("FUEL") <= 0) {
        trailers.push_back(car);
        continue;
      }
      Vehicle v;
      v.car = car;
      v.fuel = i("FUEL");
      v.subdiv = i("SUBDIV");
      v.client = i("CLIENT");
      v.route = i("ROUTE");
      v.card = i("CODFC");
      v.tonnage = q[QStringLiteral("TONNAGE")].asDouble();
      v.tank = i("TANK") > 0 ? i("TANK") : 100;
      v.schedule = {car,         i("HIN"), i("MINUTIN"), i("HOUT"), i("MOUT"), i("HBREAK"),
                    i("MBREAK"), v.fuel,   v.client,     v.route,   0,         i("TWO") == 1};
      const auto& crew = crews[car];
      // A car with no crew is dropped, while its crews entry stays harmlessly empty.
      if (crew.empty()) continue;  // nobody to drive it
      v.driver = crew.front().first;
      // A second driver only when the car works in two shifts and has at least two drivers.
      if (v.schedule.two && crew.size() > 1) v.driver2 = crew[1].first;
      vehicles_.push_back(std::move(v));
    }
    q.close();
    for (Vehicle& v : vehicles_) {
      v.norms = norm::readVehicleNorms(db_, tr, v.car);
      // Same seed and car give the same stream, and so the same history for that car.
      v.rng.seed(o_.seed * 7919u + static_cast<quint32>(v.car));
      v.work = v.norms.base ? workOf(*v.norms.base) : Work::Driving;
      // Starting odometer from 8000 to 160999 km.
      v.odometer = between(v.rng, 8, 160) * 1000 + between(v.rng, 0, 999);
      // The tank starts half full by integer division: a 75-litre tank holds 37.
      v.tank_ = Decimal4::fromInt(v.tank / 2);
      // The start of the history: what the tank held before it.
      fuel::Line before;
      before.fuel = v.fuel;
      before.typ = fuel::kEnd;
      before.lit = v.tank_;
      v.lastEnd = {before};
    }
    // Vehicles that burn nothing by their norms are not sent out.
    std::erase_if(vehicles_, [](const Vehicle& v) {
      return !v.norms.base || (v.norms.base->sum100 == 0 && v.norms.base->motoh == 0);
    });
    {
      std::map<int, Vehicle*> byCar;
      // byCar[] inserts null for a car not in the pool, so additional norms of other cars are
      // skipped.
      for (Vehicle& v : vehicles_) byCar[v.car] = &v;
      db::Query a(db_, &tr);
      a.setSql(
          QStringLiteral("select DNORM, CAR, LIT from AVDOPNORM where LIT > 0 order by DNORM"));
      for (a.open(); !a.eof(); a.next())
        if (Vehicle* v = byCar[static_cast<int>(a.field(1).asInt())])
          v->additionalNorms.push_back(
              {static_cast<int>(a.field(0).asInt()), a.field(2).asDecimal()});
    }
    // The trucks share the trailers, each trailer with one truck.
    std::size_t next = 0;
    // Trailers go to trucks in CAR order, only to Work::Truck; trucks past the last trailer get
    // none.
    for (Vehicle& v : vehicles_) {
      if (next >= trailers.size()) break;
      if (v.work != Work::Truck) continue;
      v.trailer = trailers[next++];
      v.trailerNorms = norm::readVehicleNorms(db_, tr, v.trailer);
    }
  }

  // A truck's day as rides: the run and the time cut into two to four rides, each with a load
  // over part of its kilometres; the header then takes the rides' totals as leaving the rides
  // tab makes it take them, and the tonne-km lines of the loaded rides.
  void makeRides(Vehicle& v, Made& m) {
    std::mt19937& rng = v.rng;
    norm::HeaderCounters& c = m.counters;
    // Two or three rides, two to four for a dump truck, never more than the kilometres. Callers
    // pass at least 3 km, so there are always enough distinct inner marks for the loop below to
    // end.
    const int count = std::min(c.km, between(rng, 2, v.work == Work::DumpTruck ? 4 : 3));
    std::vector<int> cuts{0, c.km};
    // cuts holds distinct kilometre marks from 0 to km; sorted, neighbours bound each ride's
    // stretch.
    while (static_cast<int>(cuts.size()) < count + 1) {
      const int at = between(rng, 1, c.km - 1);
      if (std::find(cuts.begin(), cuts.end(), at) == cuts.end()) cuts.push_back(at);
    }
    std::sort(cuts.begin(), cuts.end());
    // The time from departure to return, in minutes from the departure day's midnight.
    const int start = m.times.departure();
    // Out at 20:00, back at 05:00 the next day: start 1200, end 1440+300 = 1740.
    const int end = static_cast<int>(m.datein.daysTo(m.dateout)) * 1440 + m.times.arrival();
    norm::RideNormInput base;
    base.vehicle = v.norms;
    if (m.trailer) base.trailer = v.trailerNorms;
    base.parts = m.parts;
    rides::RideWaybill waybill;
    waybill.car = v.car;
    waybill.trailer = m.trailer;
    waybill.kz = c.kz.value_or(0);
    waybill.warm = c.warm.value_or(Decimal4());
    std::vector<rides::RideRow> rows;
    for (int i = 0; i < count; ++i) {
      Made::Ride ride;
      // The time is split evenly: with three rides the bounds are 1200, 1380, 1560 and 1740, so
      // the second ride runs 23:00 to 02:00, its dateout a day later because 1560/1440 is 1.
      const int from = start + (end - start) * i / count;
      const int to = start + (end - start) * (i + 1) / count;
      ride.period.datein = m.datein.addDays(from / 1440);
      ride.period.dateout = m.datein.addDays(to / 1440);
      ride.period.times = {from % 1440 / 60, from % 60, to % 1440 / 60, to % 60};
      ride.period.kmin = m.kmin + cuts[i];
      ride.period.kmout = m.kmin + cuts[i + 1];
      ride.days = headerrules::daysCovered(ride.period.datein, ride.period.dateout);
      const headerrules::WorkTime work =
          rides::lineWorkTime(ride.period.times, ride.days, v.schedule, s_.night);
      rides::RideRow& r = ride.row;
      r.km = ride.period.kmout - ride.period.kmin;
      r.tonn = tenths(v.tonnage * uniform(rng, 0.5, 0.95));
      r.kmcargo = static_cast<int>(std::lround(r.km * uniform(rng, 0.4, 0.55)));
      r.hours = work.hours();
      r.minutes = work.minutes();
      r.nhours = work.nightHours();
      r.nmin = work.nightMinutes();
      // Only the first ride carries the header's HSHIP/MSHIP, so their total over the rides equals
      // the header's.
      if (i == 0) {
        r.shiphr = m.hship;
        r.shipmin = m.mship;
      }
      waybill.tnkm = Decimal4();
      rides::RideForNorm own;
      own.hours = r.hours;
      own.minutes = r.minutes;
      own.kmin = ride.period.kmin;
      own.kmout = ride.period.kmout;
      own.km = r.km;
      r.norm = rides::rideNorm(base, own, waybill, s_.decPl);
      rows.push_back(r);
      m.rides.push_back(ride);
    }
    // With no transfer the header keeps its own counters and the waybill gets no tonne-km lines.
    const std::optional<rides::Transfer> t = rides::transferToHeader(rows, false, s_.decPl);
    if (!t) return;
    // A field the transfer leaves out keeps the header's own value.
    const auto whole = [&](const char* f, int fallback) {
      const QVariant value = t->header.value(QString::fromLatin1(f));
      return value.isValid() ? value.toInt() : fallback;
    };
    c.km = whole("KM", c.km);
    // Work and night times are held in minutes.
    m.work.work = whole("HOURS", m.work.hours()) * 60 + whole("MINUTES", m.work.minutes());
    m.work.night = whole("NHOURS", m.work.nightHours()) * 60 + whole("NMIN", m.work.nightMinutes());
    m.hship = whole("HSHIP", m.hship);
    m.mship = whole("MSHIP", m.mship);
    if (const QVariant tnkm = t->header.value(QStringLiteral("TNKM")); tnkm.isValid())
      c.tnkm = tnkm.value<Decimal4>();
    m.tonneKm = t->tonneKm;
  }

  // Some of the work of trucks, cranes and machines is for construction objects: one object
  // takes the whole run, or two share it; each gets its share of the norm by the objects' rule.
  void chargeObjects(Vehicle& v, Made& m) {
    // The 20% draw happens only when the earlier tests pass, so vehicles that never qualify spend
    // nothing of their stream here.
    if (objects_.isEmpty() || m.counters.km <= 0 || v.work == Work::Driving ||
        v.work == Work::Pump || !chance(v.rng, 0.2))
      return;
    objects::Waybill w;
    w.car = v.car;
    w.datein = m.datein;
    w.fuel = v.fuel;
    w.km = m.counters.km;
    w.norm = m.norm;
    const std::optional<objects::Rate> rate = objects::rateOf(w);
    // With km > 1, 40% of runs split in two: 50 km cut at 18 gives lines of 18 and 32 km.
    // Otherwise one line takes all and the second, of 0 km, is skipped.
    const int first = m.counters.km > 1 && chance(v.rng, 0.4) ? between(v.rng, 1, m.counters.km - 1)
                                                              : m.counters.km;
    for (const int km : {first, m.counters.km - first}) {
      if (km <= 0) continue;
      Made::ObjectLine line;
      // Each line's object is drawn on its own, so both lines may name the same object.
      line.obj = objects_[between(v.rng, 0, objects_.size() - 1)];
      line.km = Decimal4::fromInt(km);
      // No rate, or no object norm, gives a norm of 0.
      line.norm = objects::objectNorm(rate, line.km).value_or(Decimal4());
      m.objects.push_back(line);
    }
  }

  // The waybill of the vehicle departing that day, if it goes out.
  std::optional<Made> day(Vehicle& v, const QDate& date) {
    // Days up to the return of the last run are skipped: after an overnight run the vehicle rests
    // the next day.
    if (v.busyUntil.isValid() && date <= v.busyUntil) return std::nullopt;
    std::mt19937& rng = v.rng;
    const bool weekend = headerrules::isHoliday(date);
    // Out on 7% of holidays and 90% of other days; an idle day still uses one draw.
    if (!chance(rng, weekend ? 0.07 : 0.9)) return std::nullopt;

    Made m;
    m.vehicle = &v;
    m.datein = date;
    const headerrules::Schedule sched = headerrules::scheduleOf(v.schedule);
    // A schedule starting at 0:00 is taken as 8:00.
    const int start = v.schedule.hin * 60 + v.schedule.minutin > 0
                          ? v.schedule.hin * 60 + v.schedule.minutin
                          : 8 * 60;
    const double shift = uniform(rng, 0, 1);
    // Only trucks and plain driving get the long kinds: shift below 0.05 an overnight run, 0.05 to
    // 0.08 two days, otherwise a day's run.
    const bool long_ = v.work == Work::Truck || v.work == Work::Driving;
    int departure = start + between(rng, -2, 2) * 15;
    int arrival = 0;
    double kmFactor = 1;
    if (long_ && shift < 0.05) {
      // Overnight: out in the evening, back before the morning.
      departure = between(rng, 18 * 4, 20 * 4) * 15;
      arrival = between(rng, 3 * 4, 7 * 4) * 15;
      m.dateout = date.addDays(1);
      kmFactor = 1.3;
    } else if (long_ && shift < 0.08) {
      // Two days on the road.
      arrival = start + sched.length + between(rng, -2, 6) * 15;
      m.dateout = date.addDays(1);
      kmFactor = 1.8;
    } else {
      arrival = departure + sched.length + between(rng, -4, 4) * 15;
      m.dateout = date;
    }
    // Times stay within 0:00 to 23:45; a same-day arrival not after departure is moved an hour
    // past it, at most to 23:45.
    arrival = std::clamp(arrival, 0, 23 * 60 + 45);
    if (m.dateout == date && arrival <= departure) arrival = std::min(departure + 60, 23 * 60 + 45);
    m.times = {departure / 60, departure % 60, arrival / 60, arrival % 60};
    m.days = headerrules::daysCovered(m.datein, m.dateout);
    m.work = headerrules::workTime(m.times, m.days, v.schedule, s_.night);
    m.winter = inWinterSeason(date, s_.winter);
    m.holiday = weekend;

    // The run and the work of the day.
    const auto km = [&](int from, int to) {
      // Drawn kilometres times the kind's factor, rounded: 100 on an overnight run gives 130.
      return static_cast<int>(std::lround(between(rng, from, to) * kmFactor));
    };
    norm::HeaderCounters& c = m.counters;
    switch (v.work) {
      case Work::Driving:
        c.km = km(30, 180);
        break;
      case Work::Truck:
        c.km = km(60, 260);
        // Capacity times load share times kilometres times loaded share: 10 t, 0.6, 200 km and 0.4
        // give 480.0.
        c.tnkm = tenths(v.tonnage * uniform(rng, 0.4, 0.9) * c.km * uniform(rng, 0.35, 0.5));
        if (chance(rng, 0.5)) {
          m.hship = between(rng, 0, 1);
          m.mship = between(rng, 0, 3) * 15;
        }
        break;
      case Work::DumpTruck:
        c.km = km(40, 160);
        c.kz = between(rng, 3, 10);
        c.tnkm = tenths(v.tonnage * uniform(rng, 0.7, 0.95) * c.km * 0.45);
        break;
      case Work::Crane:
        c.km = km(10, 50);
        c.motoh = tenths(uniform(rng, 2, 6));
        break;
      case Work::Pump:
        c.km = km(20, 90);
        // Two to eight half hours: 1 to 4 hours of pump work.
        c.pompnum = Decimal4::fromRaw(between(rng, 2, 8) * Decimal4::kScale / 2);  // half hours
        break;
      case Work::Machine:
        c.km = between(rng, 0, 6);
        c.motoh = tenths(uniform(rng, 4, 8));
        break;
    }
    if (m.winter && v.norms.base && v.norms.base->warm > 0 && chance(rng, 0.5))
      c.warm = Decimal4::fromRaw(5000);  // half an hour of warm-up
    // The next waybill starts at this one's closing odometer.
    m.kmin = v.odometer;
    m.kmout = v.odometer + c.km;
    v.odometer = m.kmout;
    if (v.trailer && chance(rng, 0.35)) m.trailer = v.trailer;
    m.workType = workTypes_.isEmpty() ? 0 : workTypes_[between(rng, 0, workTypes_.size() - 1)];
    // The vehicle's own client or route is always used; without one, a random client on 40% and a
    // random route on 30% of runs, else 0.
    m.client = v.client ? v.client
                        : (clients_.isEmpty() || chance(rng, 0.6)
                               ? 0
                               : clients_[between(rng, 0, clients_.size() - 1)]);
    m.route = v.route ? v.route
                      : (routes_.isEmpty() || chance(rng, 0.7)
                             ? 0
                             : routes_[between(rng, 0, routes_.size() - 1)]);

    // Route parts as the editor makes them after a save: the whole run, winter in the winter.
    if (c.km > 0 && (m.winter || s_.routePartEveryWaybill)) {
      norm::RoutePart part{m.kmin, m.kmout, {}};
      if (m.winter && winterKind_ > 0) part.kinds.push_back(winterKind_);
      m.parts.push_back(part);
    }
    // Rides can replace the kilometres, tonne-km and work time, so they must be made before the
    // norm below is computed from the counters.
    if ((v.work == Work::Truck || v.work == Work::DumpTruck) && c.km >= 3) makeRides(v, m);

    // The norm, and the fuel: consumption a little off the norm, a fill when the tank would run
    // low, never above its capacity.
    norm::WaybillNormInput in;
    // Each additional norm is used on half the runs, for 0 to 2 hours and 0 to 45 minutes; a drawn
    // 0:00 becomes 0:30.
    for (const auto& [dnorm, litres] : v.additionalNorms) {
      if (!chance(rng, 0.5)) continue;
      Made::Hours h{dnorm, between(rng, 0, 2), between(rng, 0, 3) * 15};
      if (h.hours == 0 && h.minutes == 0) h.minutes = 30;
      m.additional.push_back(h);
      in.additional.push_back({h.hours, h.minutes, litres});
    }
    in.vehicle = v.norms;
    if (m.trailer) in.trailer = v.trailerNorms;
    in.parts = m.parts;
    in.header = c;
    in.decPl = s_.decPl;
    m.norm = norm::waybillNorm(in);
    // Objects share m.norm, so they are charged only after it is set.
    chargeObjects(v, m);
    m.clientLine = m.client > 0 && c.km > 0 && chance(rng, 0.5);
    // Actual use is the norm plus or minus 4%, to decPl decimals.
    Decimal4 spent =
        Decimal4::fromDouble(m.norm.toDouble() * uniform(rng, 0.96, 1.04)).rounded(s_.decPl);
    const Decimal4 capacity = Decimal4::fromInt(v.tank);
    const Decimal4 inTank = v.tank_;
    Decimal4 fill;
    const Decimal4 low = Decimal4::fromInt(v.tank / 4);
    // Tank 200, 70 in it, 30 spent: 40 is under 50, so the fill is 130 less up to 16 litres,
    // truncated, never below 0.
    if (inTank - spent < low || chance(rng, 0.08)) {
      const double room = (capacity - inTank).toDouble() - uniform(rng, 0, 0.08) * v.tank;
      fill = Decimal4::fromInt(std::max<qint64>(0, static_cast<qint64>(room)));
    }
    // If even the filled tank cannot cover the use, the use is cut to what it holds and the tank
    // ends empty.
    if (inTank + fill < spent) spent = inTank + fill;  // the tank ran dry
    norm::FuelBalance b{inTank, fill, inTank + fill - spent, spent};
    b = norm::balanceFuel(m.norm, b, false, true, s_.decPl);
    // The tank carries the balanced closing remainder into the next day.
    v.tank_ = b.ostout;

    fuel::Waybill& w = m.header;
    w.car = v.car;
    w.driver = v.driver;
    w.fuel = v.fuel;
    w.datein = m.datein;
    w.hin = m.times.hin;
    w.minutin = m.times.minutin;
    w.ostin = b.ostin;
    w.lit = b.lit;
    w.ostout = b.ostout;
    w.fact = b.fact;
    // Opening lines come from the last closing lines first; the fill line then goes in, and sync
    // settles the rest against the header.
    fuel::carryOver(w, m.lines, v.lastEnd, false);
    if (fill > Decimal4()) {
      fuel::Line l = fuel::newLine(w, v.fuel, fuel::kFill, fill);
      // With a fuel card, half the fills are by card: the card kind and no subdivision. The rest
      // are kind 1 from the vehicle's subdivision.
      const bool byCard = v.card > 0 && chance(rng, 0.5);
      l.typg = byCard ? cardKind_ : 1;
      l.subdiv = byCard ? 0 : v.subdiv;
      m.lines.push_back(l);
    }
    fuel::sync(w, m.lines);
    // Only this waybill's closing lines open the next one.
    v.lastEnd.clear();
    for (const fuel::Line& l : m.lines)
      if (l.typ == fuel::kEnd) v.lastEnd.push_back(l);
    v.busyUntil = m.dateout;
    return m;
  }

  void prepare(db::Transaction& tr) {
    // Each insert is prepared once on the write transaction and rebound per row; columns the
    // generator does not make are written as constants.
    insWaybill_ = std::make_unique<db::Query>(db_, &tr);
    insWaybill_->setSql(QStringLiteral(
        "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, DRIVER2, TRAILER, FUEL, "
        "WORKTYPE, CLIENT, ROUTE, ACCDATE, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, MOUT, KMIN, "
        "KMOUT, KM, DAYS, HOURS, MINUTES, NHOURS, NMIN, HREP, MREP, HSHIP, MSHIP, TNKM, MOTOH, "
        "OSTIN, LIT, OSTOUT, FACT, NORM, PASSNUM, KZ, POMPNUM, WARM, HOLI, WINTER, COUNTRY, "
        "SAIL, POMP, ROLL, PASS, CMD, BUKS, STOP, VINVISIB, REJIM, PRWINTER, TONN, KMCARGO) "
        "values (:ROADLIST, :SNUMBER, :CAR, :DRIVER, :DRIVER2, :TRAILER, :FUEL, :WORKTYPE, "
        ":CLIENT, :ROUTE, :ACCDATE, :DATEIN, :DATEOUT, :HIN, :MINUTIN, :HOUT, :MOUT, :KMIN, "
        ":KMOUT, :KM, :DAYS, :HOURS, :MINUTES, :NHOURS, :NMIN, 0, 0, :HSHIP, :MSHIP, :TNKM, "
        ":MOTOH, :OSTIN, :LIT, :OSTOUT, :FACT, :NORM, 0, :KZ, :POMPNUM, :WARM, :HOLI, :WINTER, "
        "0, 0, :POMP, 0, 0, 0, 0, 0, 0, 0, :PRWINTER, 0, 0)"));
    insLine_ = std::make_unique<db::Query>(db_, &tr);
    insLine_->setSql(QStringLiteral(
        "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, VDATE, LIT, TYP, "
        "TYPG, NORMLIT) values (:GSM, :ROADLIST, :SUBDIV, :ACCDATE, :CAR, :DRIVER, :FUEL, "
        ":VDATE, :LIT, :TYP, :TYPG, :NORMLIT)"));
    insPart_ = std::make_unique<db::Query>(db_, &tr);
    insPart_->setSql(QStringLiteral(
        "insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (:PART, :RL, :KMIN, :KMOUT)"));
    insRide_ = std::make_unique<db::Query>(db_, &tr);
    insRide_->setSql(QStringLiteral(
        "insert into AVRIDES (RIDES, ROADLIST, WORKTYPE, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
        "MOUT, KMIN, KMOUT, DAYS, HOURS, MINUTES, KM, PASSNUM, KMCARGO, TONN, MOTOH, NORM, "
        "NHOURS, NMIN, REPHOURS, REPMIN, SHIPHR, SHIPMIN, HOLI, WINTER, COUNTRY, SAIL, POMP, "
        "ISTRAIL, ROLL, PASS, WINPERSENT, STOP) values (:RIDES, :RL, :WORKTYPE, :DATEIN, "
        ":DATEOUT, :HIN, :MINUTIN, :HOUT, :MOUT, :KMIN, :KMOUT, :DAYS, :HOURS, :MINUTES, :KM, 0, "
        ":KMCARGO, :TONN, 0, :NORM, :NHOURS, :NMIN, 0, 0, :SHIPHR, :SHIPMIN, :HOLI, :WINTER, 0, "
        "0, 0, :ISTRAIL, 0, 0, :WINPERSENT, 0)"));
    insTonneKm_ = std::make_unique<db::Query>(db_, &tr);
    insTonneKm_->setSql(QStringLiteral(
        "insert into AVTONNOKM (TONNOKM, ROADLIST, TONN, KM) values (:KEY, :RL, :TONN, :KM)"));
    insClient_ = std::make_unique<db::Query>(db_, &tr);
    insClient_->setSql(QStringLiteral(
        "insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
        "MOUT, KMIN, KMOUT, DAYS, HOURS, MINUTES, KM, HNIG, MNIG, HSHIP, MSHIP, HNULL, MNULL, "
        "KMNULL, ROUTE, CARGO, OBJECTB) values (:KEY, :RL, :CLIENT, :DATEIN, :DATEOUT, :HIN, "
        ":MINUTIN, :HOUT, :MOUT, :KMIN, :KMOUT, :DAYS, :HOURS, :MINUTES, :KM, :HNIG, :MNIG, 0, 0, "
        "0, 0, 0, :ROUTE, 0, 0)"));
    insObject_ = std::make_unique<db::Query>(db_, &tr);
    insObject_->setSql(QStringLiteral(
        "insert into AVOBJPL (OBJPL, ROADLIST, OBJ, DATEIN, CAR, FUEL, KM, NORM) values (:KEY, "
        ":RL, :OBJ, :DATEIN, :CAR, :FUEL, :KM, :NORM)"));
    insHours_ = std::make_unique<db::Query>(db_, &tr);
    insHours_->setSql(
        QStringLiteral("insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (:RL, "
                       ":DNORM, :HOURS, :MINUTES)"));
    insKind_ = std::make_unique<db::Query>(db_, &tr);
    insKind_->setSql(QStringLiteral("insert into AVPARTSKF (PART, KFN) values (:PART, :KFN)"));
  }

  void write(db::Transaction& tr, std::vector<Made>& made, Summary& summary) {
    // An empty day reserves no keys.
    if (made.empty()) return;
    // Rows are counted first so that each table's keys come as one block; the loop below hands
    // them out in the same order.
    int lines = 0;
    int parts = 0;
    int rideCount = 0;
    int tonneKmCount = 0;
    int clientCount = 0;
    int objectCount = 0;
    for (const Made& m : made) {
      lines += static_cast<int>(m.lines.size());
      parts += static_cast<int>(m.parts.size());
      rideCount += static_cast<int>(m.rides.size());
      tonneKmCount += static_cast<int>(m.tonneKm.size());
      clientCount += m.clientLine ? 1 : 0;
      objectCount += static_cast<int>(m.objects.size());
    }
    int roadlist =
        reserve(db_, tr, QStringLiteral("GEN_AVROADLIST"), static_cast<int>(made.size()));
    // A table with no rows that day reserves nothing, and its counter of 0 is never used.
    int gsm = lines ? reserve(db_, tr, QStringLiteral("GEN_AVGSM"), lines) : 0;
    int part = parts ? reserve(db_, tr, QStringLiteral("GEN_AVRLPARTS"), parts) : 0;
    int ride = rideCount ? reserve(db_, tr, QStringLiteral("GEN_AVRIDES"), rideCount) : 0;
    int tonneKm =
        tonneKmCount ? reserve(db_, tr, QStringLiteral("GEN_AVTONNOKM"), tonneKmCount) : 0;
    int client = clientCount ? reserve(db_, tr, QStringLiteral("GEN_AVRIDESCLI"), clientCount) : 0;
    int object = objectCount ? reserve(db_, tr, QStringLiteral("GEN_AVOBJPL"), objectCount) : 0;
    for (Made& m : made) {
      const int key = roadlist++;
      const auto set = [&](const char* p, const QVariant& v) {
        insWaybill_->param(QString::fromLatin1(p)).setValue(v);
      };
      const auto dec = [&](const char* p, Decimal4 v) {
        insWaybill_->param(QString::fromLatin1(p)).setDecimal(v);
      };
      const norm::HeaderCounters& c = m.counters;
      set("ROADLIST", key);
      set("SNUMBER", QString::number(++number_));
      set("CAR", m.vehicle->car);
      set("DRIVER", m.vehicle->driver);
      set("DRIVER2", m.vehicle->driver2);
      set("TRAILER", m.trailer);
      set("FUEL", m.vehicle->fuel);
      set("WORKTYPE", m.workType);
      set("CLIENT", m.client);
      set("ROUTE", m.route);
      set("ACCDATE", m.datein);
      bindPeriod(*insWaybill_, m.datein, m.dateout, m.times, m.kmin, m.kmout);
      set("KM", c.km);
      set("DAYS", m.days);
      set("HOURS", m.work.hours());
      set("MINUTES", m.work.minutes());
      set("NHOURS", m.work.nightHours());
      set("NMIN", m.work.nightMinutes());
      set("HSHIP", m.hship);
      set("MSHIP", m.mship);
      dec("TNKM", c.tnkm);
      dec("MOTOH", c.motoh.value_or(Decimal4()));
      dec("OSTIN", m.header.ostin);
      dec("LIT", m.header.lit);
      dec("OSTOUT", m.header.ostout);
      dec("FACT", m.header.fact);
      dec("NORM", m.norm);
      set("KZ", c.kz.value_or(0));
      dec("POMPNUM", c.pompnum.value_or(Decimal4()));
      dec("WARM", c.warm.value_or(Decimal4()));
      set("HOLI", m.holiday ? 1 : 0);
      set("WINTER", m.winter ? 1 : 0);
      set("POMP", c.pompnum ? 1 : 0);
      set("PRWINTER", s_.winterCharge);
      insWaybill_->exec();
      // Fuel lines get their keys in place as they are written.
      for (fuel::Line& l : m.lines) {
        l.gsm = gsm++;
        const auto lset = [&](const char* p, const QVariant& v) {
          insLine_->param(QString::fromLatin1(p)).setValue(v);
        };
        lset("GSM", l.gsm);
        lset("ROADLIST", key);
        lset("SUBDIV", l.subdiv);
        lset("ACCDATE", l.accdate);
        lset("CAR", l.car);
        lset("DRIVER", l.driver);
        lset("FUEL", l.fuel);
        lset("VDATE", l.vdate);
        insLine_->param(QStringLiteral("LIT")).setDecimal(l.lit);
        lset("TYP", l.typ);
        lset("TYPG", l.typg);
        insLine_->param(QStringLiteral("NORMLIT")).setDecimal(l.normlit);
        insLine_->exec();
      }
      for (const norm::RoutePart& p : m.parts) {
        const int partKey = part++;
        insPart_->param(QStringLiteral("PART")).setInt(partKey);
        insPart_->param(QStringLiteral("RL")).setInt(key);
        insPart_->param(QStringLiteral("KMIN")).setInt(p.kmin);
        insPart_->param(QStringLiteral("KMOUT")).setInt(p.kmout);
        insPart_->exec();
        // Each kind row refers to its part's key and has no key of its own.
        for (const int kfn : p.kinds) {
          insKind_->param(QStringLiteral("PART")).setInt(partKey);
          insKind_->param(QStringLiteral("KFN")).setInt(kfn);
          insKind_->exec();
        }
      }
      for (const Made::Ride& r : m.rides) {
        const auto rset = [&](const char* p, const QVariant& v) {
          insRide_->param(QString::fromLatin1(p)).setValue(v);
        };
        rset("RIDES", ride++);
        rset("RL", key);
        rset("WORKTYPE", m.workType);
        bindPeriod(*insRide_, r.period.datein, r.period.dateout, r.period.times, r.period.kmin,
                   r.period.kmout);
        rset("DAYS", r.days);
        rset("HOURS", r.row.hours);
        rset("MINUTES", r.row.minutes);
        rset("KM", r.row.km);
        rset("KMCARGO", r.row.kmcargo);
        insRide_->param(QStringLiteral("TONN")).setDecimal(r.row.tonn);
        insRide_->param(QStringLiteral("NORM")).setDecimal(r.row.norm);
        rset("NHOURS", r.row.nhours);
        rset("NMIN", r.row.nmin);
        rset("SHIPHR", r.row.shiphr);
        rset("SHIPMIN", r.row.shipmin);
        rset("HOLI", m.holiday ? 1 : 0);
        rset("WINTER", m.winter ? 1 : 0);
        rset("ISTRAIL", m.trailer ? 1 : 0);
        rset("WINPERSENT", s_.winterCharge);
        insRide_->exec();
      }
      for (const rides::TonneKmFromRide& t : m.tonneKm) {
        insTonneKm_->param(QStringLiteral("KEY")).setInt(tonneKm++);
        insTonneKm_->param(QStringLiteral("RL")).setInt(key);
        // Tonnes and kilometres of tonne-km lines are bound as whole numbers.
        insTonneKm_->param(QStringLiteral("TONN")).setInt(t.tonnes);
        insTonneKm_->param(QStringLiteral("KM")).setInt(t.km);
        insTonneKm_->exec();
      }
      if (m.clientLine) {
        const auto cset = [&](const char* p, const QVariant& v) {
          insClient_->param(QString::fromLatin1(p)).setValue(v);
        };
        cset("KEY", client++);
        cset("RL", key);
        cset("CLIENT", m.client);
        bindPeriod(*insClient_, m.datein, m.dateout, m.times, m.kmin, m.kmout);
        cset("DAYS", m.days);
        cset("HOURS", m.work.hours());
        cset("MINUTES", m.work.minutes());
        cset("KM", c.km);
        cset("HNIG", m.work.nightHours());
        cset("MNIG", m.work.nightMinutes());
        cset("ROUTE", m.route);
        insClient_->exec();
      }
      for (const Made::ObjectLine& o : m.objects) {
        insObject_->param(QStringLiteral("KEY")).setInt(object++);
        insObject_->param(QStringLiteral("RL")).setInt(key);
        insObject_->param(QStringLiteral("OBJ")).setInt(o.obj);
        insObject_->param(QStringLiteral("DATEIN")).setDate(m.datein);
        insObject_->param(QStringLiteral("CAR")).setInt(m.vehicle->car);
        insObject_->param(QStringLiteral("FUEL")).setInt(m.vehicle->fuel);
        insObject_->param(QStringLiteral("KM")).setDecimal(o.km);
        insObject_->param(QStringLiteral("NORM")).setDecimal(o.norm);
        insObject_->exec();
      }
      // Hour rows have no key of their own, only the waybill's.
      for (const Made::Hours& h : m.additional) {
        insHours_->param(QStringLiteral("RL")).setInt(key);
        insHours_->param(QStringLiteral("DNORM")).setInt(h.dnorm);
        insHours_->param(QStringLiteral("HOURS")).setInt(h.hours);
        insHours_->param(QStringLiteral("MINUTES")).setInt(h.minutes);
        insHours_->exec();
      }
      ++summary.waybills;
      // Part kinds and additional-hour rows are not counted as lines.
      summary.lines += static_cast<int>(m.lines.size() + m.parts.size() + m.rides.size() +
                                        m.tonneKm.size() + m.objects.size()) +
                       (m.clientLine ? 1 : 0);
    }
  }

  db::Database& db_;
  Settings s_;
  Options o_;
  std::vector<Vehicle> vehicles_;
  QList<int> clients_;
  QList<int> routes_;
  QList<int> workTypes_;
  QList<int> objects_;
  // Fuel kind of card fills, chosen in readPool.
  int cardKind_ = 1;
  int winterKind_ = 0;
  // Last SNUMBER given; each waybill takes the next.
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

}  // namespace

// Copies the run's constants the generator needs: decimals, night hours, winter season and charge,
// and whether every waybill gets a route part.
Settings Settings::fromBsp(const TBsp& bsp) {
  Settings s;
  s.decPl = bsp.DecPl;
  s.night = {bsp.NightFrom, bsp.NightTo};
  s.winter = {bsp.WinTimeFrom.date(), bsp.WinTimeTo.date()};
  s.winterCharge = bsp.WinExtCharge;
  s.routePartEveryWaybill = bsp.CreateUch;
  return s;
}

// False when any date is invalid. Season years are shifted to fit the date: for a season from
// November to March and a January date, shift -1 moves the season to start the November before the
// date, which holds it.
bool inWinterSeason(const QDate& date, const headerrules::WinterPeriod& winter) {
  if (!date.isValid() || !winter.from.isValid() || !winter.to.isValid()) return false;
  // The season of the constants moved to the year of the date, and to the year before for a
  // season that passes the new year.
  for (int shift : {-1, 0, 1}) {
    const int years = date.year() - winter.from.year() + shift;
    const QDate from = winter.from.addYears(years);
    const QDate to = winter.to.addYears(years);
    if (headerrules::isWinterDate(date, {from, to})) return true;
  }
  return false;
}

Summary generate(db::Database& db, const Settings& settings, const Options& options) {
  // One generator per call; its pool and statements live only for that run.
  return Generator(db, settings, options).run();
}

}  // namespace history

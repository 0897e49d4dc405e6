/*
 * Generates a history of waybills into an existing database. Generator::run first reads the pool
 * in a read-only transaction: vehicles with a crew, their norms and additional norms, trailers,
 * clients, routes, objects, work types and driver licences. It then walks each day from
 * Options::from to Options::to, asks day() for each vehicle's waybill and hands the day's batch to
 * Writer. Each Vehicle carries its own seeded engine, odometer, tank level and last end-of-day
 * fuel lines, so each waybill continues from the previous one. Writing commits in batches and once
 * more at the end.
 */
#include "waybills/history/history.h"

#include "app/bsp.h"
#include "platform/database.h"
#include "platform/query.h"
#include "waybills/fuel/fuellines.h"
#include "waybills/fuel/norm.h"
#include "waybills/fuel/normdata.h"
#include "waybills/history/historychecks.h"
#include "waybills/history/historywriter.h"
#include "waybills/parts/objectlines.h"
#include "waybills/parts/routeparts.h"
#include "waybills/rides/rides.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace history {

namespace {

using headerrules::VehicleCard;

// What a vehicle does all day, told by its norms: a norm per body lift makes a dump truck, per
// 100 tonne-km a truck, per hour with the pump a tanker or a sewage truck, per motor hour a
// crane (with a norm per 100 km) or a machine (without).
enum class Work { Driving, Truck, DumpTruck, Crane, Pump, Machine };

// The checks run in this order. With motoh = 2 and sum100 = 0 the vehicle is a Machine before lift
// or tnkm are looked at. With motoh = 2 and sum100 = 30 it is a Crane, unless lift or tnkm is set.
Work workOf(const norm::BaseNorm& b) {
  if (b.sum100 == 0 && b.motoh > 0) return Work::Machine;
  if (b.lift > 0) return Work::DumpTruck;
  if (b.tnkm > 0) return Work::Truck;
  if (b.motoh > 0) return Work::Crane;
  if (b.pump > 0) return Work::Pump;
  return Work::Driving;
}

// The fields up to additionalNorms are read once from the pool. Those from rng on change from
// waybill to waybill as the history advances.
struct Vehicle {
  int car = 0;
  int fuel = 0;
  int subdiv = 0;
  int client = 0;
  int route = 0;
  int card = 0;  // fuel card
  double tonnage = 0;
  int tank = 0;
  VehicleCard schedule;
  norm::VehicleNorms norms;
  Work work = Work::Driving;
  int driver = 0;
  int driver2 = 0;
  int trailer = 0;
  int commkind = 0;
  int carrkind = 0;
  std::optional<norm::VehicleNorms> trailerNorms;
  std::vector<std::pair<int, Decimal4>> additionalNorms;  // DNORM and litres per hour
  // Where it stands.
  std::mt19937 rng;
  int odometer = 0;
  // Starts at half the tank and takes each waybill's ostout after the fuel balance.
  Decimal4 tank_;  // litres in the tank
  // The previous waybill's end-of-day fuel lines, which fuel::carryOver turns into the next
  // waybill's opening lines.
  fuel::Lines lastEnd;
  // The return date of the last waybill; day() skips the vehicle up to and including it.
  QDate busyUntil;
};

double uniform(std::mt19937& rng, double from, double to) {
  return std::uniform_real_distribution<double>(from, to)(rng);
}
// Both ends are included, so between(rng, 2, 3) yields 2 or 3. uniform() never reaches its upper
// end.
int between(std::mt19937& rng, int from, int to) {
  return std::uniform_int_distribution<int>(from, to)(rng);
}
bool chance(std::mt19937& rng, double p) {
  return uniform(rng, 0, 1) < p;
}
Decimal4 tenths(double v) {
  return Decimal4::fromDouble(v).rounded(1);
}

// Collects the first column of each row as an int; no rows give an empty list.
QList<int> keys(db::Database& db, db::Transaction& tr, const QString& sql) {
  QList<int> out;
  db::Query q(db, &tr);
  q.setSql(sql);
  for (q.open(); !q.eof(); q.next()) out << static_cast<int>(q.field(0).asInt());
  return out;
}

class Generator {
 public:
  Generator(db::Database& db, const Settings& settings, const Options& options)
      : db_(db), s_(settings), o_(options) {}

  Summary run() {
    {
      db::Transaction tr(db_, db::Transaction::Access::ReadOnly);
      readPool(tr);
    }
    Summary summary;
    summary.vehicles = static_cast<int>(vehicles_.size());
    // Both ends count, so a span whose from equals its to is one day.
    const int days = static_cast<int>(o_.from.daysTo(o_.to)) + 1;
    db::Transaction tr(db_);
    Writer writer(db_, tr, s_, number_);
    int sinceCommit = 0;
    for (int d = 0; d < days; ++d) {
      const QDate date = o_.from.addDays(d);
      std::vector<Made> made;
      for (Vehicle& v : vehicles_)
        if (std::optional<Made> m = day(v, date)) made.push_back(std::move(*m));
      writer.write(made, summary);
      sinceCommit += static_cast<int>(made.size());
      // Checked only at the end of a day, so a transaction can hold a little more than 20000
      // waybills before it is committed.
      if (sinceCommit > 20000) {
        tr.commit();
        sinceCommit = 0;
      }
      // A callback returning false stops after that day; the days already written are still
      // committed below.
      if (o_.progress && !o_.progress(d + 1, days)) break;
    }
    tr.commit();
    // Runs after the last commit, when all the rows are in place.
    Writer::refreshIndexStatistics(db_);
    return summary;
  }

 private:
  void readPool(db::Transaction& tr) {
    clients_ = keys(db_, tr, QStringLiteral("select CLIENT from AVCLIENT where CLIENT>0"));
    routes_ = keys(db_, tr, QStringLiteral("select ROUTE from AVROUTE where ROUTE>0"));
    objects_ = keys(db_, tr, QStringLiteral("select AVOBJ from AVOBJ where AVOBJ>0"));
    workTypes_ = keys(db_, tr, QStringLiteral("select WORKTYPE from AVKINDWORK where WORKTYPE>0"));
    // A card fill uses the first fuel-issue kind whose name contains АЗС, or 1 when there is none.
    const QList<int> cardKinds =
        keys(db_, tr,
             QStringLiteral("select AVGSMT from AVGSMT where upper(NAME) like '%АЗС%' order by 1"));
    cardKind_ = cardKinds.isEmpty() ? 1 : cardKinds.first();
    winterKind_ = routeparts::winterKind(db_, tr);
    // The highest all-digit waybill number so far; Writer numbers on from it, and 0 is used when
    // the query gives no row.
    const QList<int> numbers = keys(db_, tr,
                                    QStringLiteral("select max(cast(SNUMBER as integer)) from "
                                                   "AVROADLIST where SNUMBER similar to '[0-9]+'"));
    number_ = numbers.isEmpty() ? 0 : numbers.first();

    {
      db::Query q(db_, &tr);
      q.setSql(
          QStringLiteral("select DRIVER, LICSERIES, LICNUMBER, LICDATE from AVDRIVER where "
                         "DRIVER>0 and LICNUMBER is not null"));
      for (q.open(); !q.eof(); q.next())
        licences_[static_cast<int>(q.field(0).asInt())] = {
            q.field(1).asString().trimmed(), q.field(2).asString().trimmed(), q.field(3).asDate()};
    }
    // Per car, the first driver (FIRSTDR = 1) comes first and dismissed drivers are left out. The
    // front of each list becomes the vehicle's driver, and the next one its second driver.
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
        "HOUT, MOUT, HBREAK, MBREAK, COMMKIND, CARRKIND from AVCAR where CAR>0 and DISMISS=0 "
        "order by CAR"));
    std::vector<int> trailers;
    for (q.open(); !q.eof(); q.next()) {
      const auto i = [&](const char* f) {
        return static_cast<int>(q[QString::fromLatin1(f)].asInt());
      };
      const int car = i("CAR");
      // A car with no fuel is taken as a trailer, not as a vehicle that goes out.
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
      // A tank size of zero or less is treated as 100 litres.
      v.tank = i("TANK") > 0 ? i("TANK") : 100;
      v.commkind = i("COMMKIND");
      v.carrkind = i("CARRKIND");
      v.schedule = {car,         i("HIN"), i("MINUTIN"), i("HOUT"), i("MOUT"), i("HBREAK"),
                    i("MBREAK"), v.fuel,   v.client,     v.route,   0,         i("TWO") == 1};
      const auto& crew = crews[car];
      if (crew.empty()) continue;  // nobody to drive it
      v.driver = crew.front().first;
      // A second driver is set only for a two-driver schedule with at least two drivers in the
      // crew.
      if (v.schedule.two && crew.size() > 1) v.driver2 = crew[1].first;
      vehicles_.push_back(std::move(v));
    }
    // Closed before the loop below, which runs further queries in the same transaction.
    q.close();
    for (Vehicle& v : vehicles_) {
      v.norms = norm::readVehicleNorms(db_, tr, v.car);
      // The engine depends only on the seed and the car, so seed 1 and car 5 give 7919 + 5 = 7924
      // (the product wraps in 32 bits). A vehicle's draws do not shift when other vehicles come or
      // go.
      v.rng.seed(o_.seed * 7919u + static_cast<quint32>(v.car));
      v.work = v.norms.base ? workOf(*v.norms.base) : Work::Driving;
      // The starting odometer falls between 8000 and 160999 km.
      v.odometer = between(v.rng, 8, 160) * 1000 + between(v.rng, 0, 999);
      // Integer half: a 75-litre tank starts with 37 litres.
      v.tank_ = Decimal4::fromInt(v.tank / 2);
      // The start of the history: what the tank held before it.
      fuel::Line before;
      before.fuel = v.fuel;
      // A single end line with the opening litres stands for the waybill before the history, so
      // the first waybill's carryOver has a line to take.
      before.typ = fuel::kEnd;
      before.lit = v.tank_;
      v.lastEnd = {before};
    }
    // Vehicles that burn nothing by their norms are not sent out.
    std::erase_if(vehicles_, [](const Vehicle& v) {
      return !v.norms.base || (v.norms.base->sum100 == 0 && v.norms.base->motoh == 0);
    });
    {
      // operator[] gives a null pointer for a car not in the pool, so additional norms of removed
      // or unknown cars are skipped.
      std::map<int, Vehicle*> byCar;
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
    // Trailers go in CAR order, one to each Truck until they run out; later trucks get none.
    for (Vehicle& v : vehicles_) {
      if (next >= trailers.size()) break;
      if (v.work != Work::Truck) continue;
      v.trailer = trailers[next++];
      v.trailerNorms = norm::readVehicleNorms(db_, tr, v.trailer);
    }
  }

  // Brings the rides' times to the day's: what they have too much is taken from the longest
  // first, what they lack is added to the last one; the same for the night.
  static void fitRideTimes(std::vector<headerrules::WorkTime>& rides,
                           const headerrules::WorkTime& day) {
    // For example, with rides of 100, 200 and 150 minutes and a day of 400, 50 minutes are taken
    // from the 200 one. With a day of 500, the last ride gets 50 more minutes.
    if (rides.empty()) return;
    const auto fit = [&](int headerrules::WorkTime::*minutes, int target) {
      int sum = 0;
      for (const headerrules::WorkTime& r : rides) sum += r.*minutes;
      if (sum < target) rides.back().*minutes += target - sum;
      while (sum > target) {
        auto longest =
            std::max_element(rides.begin(), rides.end(),
                             [&](const auto& a, const auto& b) { return a.*minutes < b.*minutes; });
        const int take = std::min(sum - target, (*longest).*minutes);
        // Once the longest ride has nothing left to give, the loop stops instead of spinning.
        if (take <= 0) break;
        (*longest).*minutes -= take;
        sum -= take;
      }
    };
    fit(&headerrules::WorkTime::work, day.work);
    fit(&headerrules::WorkTime::night, day.night);
  }

  // A truck's day as rides: the run and the time cut into two to four rides, each with a load
  // over part of its kilometres; the header then takes the rides' totals as leaving the rides
  // tab makes it take them, and the tonne-km lines of the loaded rides.
  void makeRides(Vehicle& v, Made& m) {
    std::mt19937& rng = v.rng;
    norm::HeaderCounters& c = m.counters;
    // The count is 2 to 3 rides, or 2 to 4 for a dump truck, and never more than the run in km.
    // Callers pass at least 3 km, so there is room for the distinct cuts below.
    const int count = std::min(c.km, between(rng, 2, v.work == Work::DumpTruck ? 4 : 3));
    std::vector<int> cuts{0, c.km};
    // Draws distinct inner cut points until there are count + 1 of them. With km = 10 and count =
    // 3, cuts {0, 10, 4, 7} sort to {0, 4, 7, 10}, which gives rides of 4, 3 and 3 km.
    while (static_cast<int>(cuts.size()) < count + 1) {
      const int at = between(rng, 1, c.km - 1);
      if (std::find(cuts.begin(), cuts.end(), at) == cuts.end()) cuts.push_back(at);
    }
    std::sort(cuts.begin(), cuts.end());
    // The time from departure to return, in minutes from the departure day's midnight.
    const int start = m.times.departure();
    // Out at 19:00 and back at 05:00 the next day gives start = 1140 and end = 1440 + 300 = 1740.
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
    std::vector<Made::Ride> made(static_cast<std::size_t>(count));
    std::vector<headerrules::WorkTime> works;
    for (int i = 0; i < count; ++i) {
      Made::Ride& ride = made[static_cast<std::size_t>(i)];
      // The time is split evenly. With 1140..1740 and three rides, the bounds are 1140, 1340, 1540
      // and 1740. The second ride runs 22:20 to 01:40 the next day, as from / 1440 and to / 1440
      // pick its dates.
      const int from = start + (end - start) * i / count;
      const int to = start + (end - start) * (i + 1) / count;
      ride.period.datein = m.datein.addDays(from / 1440);
      ride.period.dateout = m.datein.addDays(to / 1440);
      ride.period.times = {from % 1440 / 60, from % 60, to % 1440 / 60, to % 60};
      ride.period.kmin = m.kmin + cuts[i];
      ride.period.kmout = m.kmin + cuts[i + 1];
      ride.days = headerrules::daysCovered(ride.period.datein, ride.period.dateout);
      works.push_back(rides::lineWorkTime(ride.period.times, ride.days, v.schedule, s_.night));
    }
    // The header's time is the editor's for the waybill's own times; the rides of the day share
    // it, so the break the day leaves out is left out of the rides too.
    fitRideTimes(works, m.work);
    std::vector<rides::RideRow> rows;
    for (int i = 0; i < count; ++i) {
      Made::Ride ride = made[static_cast<std::size_t>(i)];
      const headerrules::WorkTime work = works[static_cast<std::size_t>(i)];
      rides::RideRow& r = ride.row;
      r.km = ride.period.kmout - ride.period.kmin;
      r.tonn = tenths(v.tonnage * uniform(rng, 0.5, 0.95));
      r.kmcargo = static_cast<int>(std::lround(r.km * uniform(rng, 0.4, 0.55)));
      r.hours = work.hours();
      r.minutes = work.minutes();
      r.nhours = work.nightHours();
      r.nmin = work.nightMinutes();
      // Only the first ride takes the day's shipping time.
      if (i == 0) {
        r.shiphr = m.hship;
        r.shipmin = m.mship;
      }
      // Cleared before each ride, so no ride's norm sees another ride's tonne-km.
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
    // If the transfer gives nothing, the header keeps its own counters and times, while the rides
    // stay on the waybill.
    const std::optional<rides::Transfer> t = rides::transferToHeader(rows, false, s_.decPl);
    if (!t) return;
    // A value the transfer leaves out keeps the day's own.
    const auto whole = [&](const char* f, int fallback) {
      const QVariant value = t->header.value(QString::fromLatin1(f));
      return value.isValid() ? value.toInt() : fallback;
    };
    c.km = whole("KM", c.km);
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
    // Only one waybill in five of a truck, dump truck, crane or machine with a run and with
    // objects in the pool is charged to objects.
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
    // In 40% of cases a run over 1 km is split at a random km: 50 km may give 18 and 32. Otherwise
    // the whole run goes to one object, and the zero second share is skipped below.
    const int first = m.counters.km > 1 && chance(v.rng, 0.4) ? between(v.rng, 1, m.counters.km - 1)
                                                              : m.counters.km;
    for (const int km : {first, m.counters.km - first}) {
      if (km <= 0) continue;
      Made::ObjectLine line;
      // The two lines draw their objects independently.
      line.obj = objects_[between(v.rng, 0, objects_.size() - 1)];
      line.km = Decimal4::fromInt(km);
      line.norm = objects::objectNorm(rate, line.km).value_or(Decimal4());
      m.objects.push_back(line);
    }
  }

  // The waybill of the vehicle departing that day, if it goes out.
  std::optional<Made> day(Vehicle& v, const QDate& date) {
    if (v.busyUntil.isValid() && date <= v.busyUntil) return std::nullopt;
    std::mt19937& rng = v.rng;
    const bool weekend = headerrules::isHoliday(date);
    // A vehicle goes out with probability 0.07 on a holiday and 0.9 on any other day; the draw
    // comes after the busy check.
    if (!chance(rng, weekend ? 0.07 : 0.9)) return std::nullopt;

    Made m;
    m.car = v.car;
    m.driver = v.driver;
    m.driver2 = v.driver2;
    m.fuel = v.fuel;
    m.datein = date;
    const headerrules::Schedule sched = headerrules::scheduleOf(v.schedule);
    // The schedule's start time, or 08:00 when the schedule has none.
    const int start = v.schedule.hin * 60 + v.schedule.minutin > 0
                          ? v.schedule.hin * 60 + v.schedule.minutin
                          : 8 * 60;
    const double shift = uniform(rng, 0, 1);
    // Only Truck and Driving vehicles take overnight or two-day trips.
    const bool long_ = v.work == Work::Truck || v.work == Work::Driving;
    // Departure varies by up to half an hour either way, in quarter-hour steps.
    int departure = start + between(rng, -2, 2) * 15;
    int arrival = 0;
    double kmFactor = 1;
    // A shift under 0.05 means overnight (5%), and from 0.05 to 0.08 means two days (3%).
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
    // Keeps the arrival within the day, at most 23:45.
    arrival = std::clamp(arrival, 0, 23 * 60 + 45);
    // A same-day return not after departure becomes an hour later, capped at 23:45: leaving at
    // 23:00 gives an arrival at 23:45.
    if (m.dateout == date && arrival <= departure) arrival = std::min(departure + 60, 23 * 60 + 45);
    m.times = {departure / 60, departure % 60, arrival / 60, arrival % 60};
    m.days = headerrules::daysCovered(m.datein, m.dateout);
    m.work = headerrules::workTime(m.times, m.days, v.schedule, s_.night);
    m.winter = inWinterSeason(date, s_.winter);
    m.holiday = weekend;

    // The run and the work of the day.
    const auto km = [&](int from, int to) {
      // The range is scaled by the trip: a Truck's 60..260 km becomes 78..338 km overnight.
      return static_cast<int>(std::lround(between(rng, from, to) * kmFactor));
    };
    norm::HeaderCounters& c = m.counters;
    switch (v.work) {
      case Work::Driving:
        c.km = km(30, 180);
        break;
      case Work::Truck:
        c.km = km(60, 260);
        // Tonnage × load share × km × loaded share: 10 t × 0.6 × 200 km × 0.4 gives 480.0
        // tonne-km.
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
        // between(2, 8) half-scales give 1 to 4 hours in half-hour steps; a draw of 5 gives 2.5.
        c.pompnum = Decimal4::fromRaw(between(rng, 2, 8) * Decimal4::kScale / 2);  // half hours
        break;
      case Work::Machine:
        c.km = between(rng, 0, 6);
        c.motoh = tenths(uniform(rng, 4, 8));
        break;
    }
    if (m.winter && v.norms.base && v.norms.base->warm > 0 && chance(rng, 0.5))
      c.warm = Decimal4::fromRaw(5000);  // half an hour of warm-up
    m.kmin = v.odometer;
    m.kmout = v.odometer + c.km;
    // The next waybill starts at this one's kmout.
    v.odometer = m.kmout;
    if (v.trailer && chance(rng, 0.35)) m.trailer = v.trailer;
    m.workType = workTypes_.isEmpty() ? 0 : workTypes_[between(rng, 0, workTypes_.size() - 1)];
    // The vehicle's own client or route always wins. Otherwise a random one is picked 40% of the
    // time for clients and 30% for routes.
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
    // Runs before the norm, since it replaces the counters and work time with the rides' totals.
    if ((v.work == Work::Truck || v.work == Work::DumpTruck) && c.km >= 3) makeRides(v, m);

    // The norm, and the fuel: consumption a little off the norm, a fill when the tank would run
    // low, never above its capacity.
    norm::WaybillNormInput in;
    // Each additional norm is used half the time, for 0 to 2 hours plus 0 to 45 minutes; a zero
    // draw becomes 30 minutes.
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
    // Comes after the norm, because the object shares are cut from m.norm.
    chargeObjects(v, m);
    m.clientLine = m.client > 0 && c.km > 0 && chance(rng, 0.5);
    // Actual use lies within 4% either way of the norm, rounded to the constants' decimal places.
    Decimal4 spent =
        Decimal4::fromDouble(m.norm.toDouble() * uniform(rng, 0.96, 1.04)).rounded(s_.decPl);
    const Decimal4 capacity = Decimal4::fromInt(v.tank);
    const Decimal4 inTank = v.tank_;
    Decimal4 fill;
    const Decimal4 low = Decimal4::fromInt(v.tank / 4);
    // A fill happens when the tank would fall below a quarter, or 8% of the time anyway. It tops
    // up to capacity less up to 8% of the tank, in whole litres and never negative. For a
    // 200-litre tank with 60 in it and a draw of 0.05: 140 − 10 gives 130 litres.
    if (inTank - spent < low || chance(rng, 0.08)) {
      const double room = (capacity - inTank).toDouble() - uniform(rng, 0, 0.08) * v.tank;
      fill = Decimal4::fromInt(std::max<qint64>(0, static_cast<qint64>(room)));
    }
    // Use can never exceed what the tank held plus the fill.
    if (inTank + fill < spent) spent = inTank + fill;  // the tank ran dry
    norm::FuelBalance b{inTank, fill, inTank + fill - spent, spent};
    // The tank follows the balanced ostout, not the raw figures.
    b = norm::balanceFuel(m.norm, b, false, true, s_.decPl);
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
    // The opening lines come from the previous end lines; the fill line is added and fuel::sync
    // runs after it.
    fuel::carryOver(w, m.lines, v.lastEnd, false);
    if (fill > Decimal4()) {
      fuel::Line l = fuel::newLine(w, v.fuel, fuel::kFill, fill);
      const bool byCard = v.card > 0 && chance(rng, 0.5);
      // A vehicle with a card pays by card half the time, with the card kind and no subdivision;
      // otherwise kind 1 with the vehicle's subdivision.
      l.typg = byCard ? cardKind_ : 1;
      l.subdiv = byCard ? 0 : v.subdiv;
      m.lines.push_back(l);
    }
    fuel::sync(w, m.lines);
    // Only this waybill's end lines carry into the next one.
    v.lastEnd.clear();
    for (const fuel::Line& l : m.lines)
      if (l.typ == fuel::kEnd) v.lastEnd.push_back(l);
    v.busyUntil = m.dateout;
    // A driver without a licence row gets a default DriverLicence from value().
    fillChecks(m, licences_.value(m.driver), v.commkind, v.carrkind);
    return m;
  }

  db::Database& db_;
  Settings s_;
  Options o_;
  std::vector<Vehicle> vehicles_;
  QHash<int, DriverLicence> licences_;
  QList<int> clients_;
  QList<int> routes_;
  QList<int> workTypes_;
  QList<int> objects_;
  int cardKind_ = 1;
  int winterKind_ = 0;
  qint64 number_ = 0;
};

}  // namespace

Settings Settings::fromBsp(const TBsp& bsp) {
  Settings s;
  s.decPl = bsp.DecPl;
  s.night = {bsp.NightFrom, bsp.NightTo};
  // Only the dates of the winter bounds are kept.
  s.winter = {bsp.WinTimeFrom.date(), bsp.WinTimeTo.date()};
  s.winterCharge = bsp.WinExtCharge;
  s.routePartEveryWaybill = bsp.CreateUch;
  return s;
}

bool inWinterSeason(const QDate& date, const headerrules::WinterPeriod& winter) {
  // Any invalid date means no winter.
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
  // A fresh Generator for each call, so no state is kept between runs.
  return Generator(db, settings, options).run();
}

}  // namespace history

/*
 * Answers the header rules' database questions. DbHeaderData runs each HeaderData lookup through
 * its stored database and transaction, so every answer sees the same transaction. Single-key
 * lookups return 0 or an empty optional when no row matches. firstInt serves the three queries on
 * driver and vehicle pairs, and the previous waybill is passed on to FindPrevWaybill.
 */
#include "waybills/editor/headerdata.h"

#include <algorithm>

#include "platform/query.h"

namespace headerrules {

namespace {

// Binds each named integer parameter, opens the query and returns the first column of the first
// row, or 0 when there is no row, which callers read as no such key.
int firstInt(db::Database& db, db::Transaction& tr, const QString& sql,
             std::initializer_list<std::pair<const char*, qint64>> params) {
  db::Query q(db, &tr);
  q.setSql(sql);
  for (const auto& [name, value] : params) q.param(QString::fromLatin1(name)).setInt(value);
  q.open();
  return q.isEmpty() ? 0 : static_cast<int>(q.field(0).asInt());
}

}  // namespace

// Reads the whole card row; TWO counts as true only when it holds 1, and a TANK below zero is
// taken as 0.
std::optional<VehicleCard> DbHeaderData::vehicleCard(int car) {
  db::Query q(db_, &tr_);
  q.setSql(QStringLiteral("select * from AVCAR where CAR=:p_car"));
  q.param(QStringLiteral("p_car")).setInt(car);
  q.open();
  if (q.isEmpty()) return std::nullopt;
  auto i = [&](const char* f) { return static_cast<int>(q[QString::fromLatin1(f)].asInt()); };
  VehicleCard c;
  c.car = car;
  c.hin = i("HIN");
  c.minutin = i("MINUTIN");
  c.hout = i("HOUT");
  c.mout = i("MOUT");
  c.hbreak = i("HBREAK");
  c.mbreak = i("MBREAK");
  c.fuel = i("FUEL");
  c.client = i("CLIENT");
  c.route = i("ROUTE");
  c.trailer = i("TRAILER");
  c.two = i("TWO") == 1;
  c.tank = std::max(0, i("TANK"));
  c.commkind = i("COMMKIND");
  c.carrkind = i("CARRKIND");
  return c;
}

// Several pairs may qualify: the oldest pair (lowest key) is taken, so the choice is stable.
int DbHeaderData::firstVehicleOfDriver(int driver) {
  return firstInt(db_, tr_,
                  QStringLiteral("select first 1 CAR from AVFASTENING where DRIVER=:p_driv and "
                                 "FIRSTDR=1 order by DRIVER, FASTEN"),
                  {{"p_driv", driver}});
}

// Takes the vehicle's first-driver pair with the lowest FASTEN, and returns 0 when there is none.
int DbHeaderData::firstDriverOfVehicle(int car) {
  return firstInt(db_, tr_,
                  QStringLiteral("select first 1 DRIVER from AVFASTENING where CAR=:p_car and "
                                 "FIRSTDR=1 order by CAR, FASTEN"),
                  {{"p_car", car}});
}

// Any pair of the vehicle with another driver qualifies, not only first-driver pairs; the one with
// the lowest FASTEN is returned, and 0 when there is none.
int DbHeaderData::otherDriverOfVehicle(int car, int driver) {
  return firstInt(db_, tr_,
                  QStringLiteral("select first 1 DRIVER from AVFASTENING where CAR=:p_car and "
                                 "not (DRIVER=:p_driv) order by CAR, FASTEN"),
                  {{"p_car", car}, {"p_driv", driver}});
}

PrevWaybill DbHeaderData::previousWaybill(const ChainPosition& of, int fuel) {
  return FindPrevWaybill(db_, tr_, of, fuel);
}

std::optional<Licence> DbHeaderData::driverLicence(int driver) {
  db::Query q(db_, &tr_);
  q.setSql(
      QStringLiteral("select LICSERIES, LICNUMBER, LICDATE from AVDRIVER where DRIVER=:DRIVER"));
  q.param(QStringLiteral("DRIVER")).setInt(driver);
  q.open();
  if (q.isEmpty()) return std::nullopt;
  // Surrounding spaces are dropped from the series and the number before they fill the header.
  return Licence{q[QStringLiteral("LICSERIES")].asString().trimmed(),
                 q[QStringLiteral("LICNUMBER")].asString().trimmed(),
                 q[QStringLiteral("LICDATE")].asDate()};
}

// F_STRTOINTDEF never raises, so a number too long for an integer only drops out of the count.
std::optional<qint64> DbHeaderData::largestNumber() {
  db::Query q(db_, &tr_);
  // -1 marks text that does not parse, and the where clause drops it, so a number written as -1 is
  // left out too. No numeric SNUMBER gives a null max, which is returned as nullopt.
  q.setSql(
      QStringLiteral("select max(F_STRTOINTDEF(F_TRIM(SNUMBER),-1)) as NUM from AVROADLIST "
                     "where F_STRTOINTDEF(F_TRIM(SNUMBER),-1)<>-1"));
  q.open();
  if (q.isEmpty() || q.field(0).isNull()) return std::nullopt;
  return q.field(0).asInt();
}

// Looks for a different waybill (ROADLIST other than roadlist) with the same number departing in
// the same year, so a waybill never clashes with itself when it is saved again.
bool DbHeaderData::numberUsed(const QString& snumber, int roadlist, int year) {
  db::Query q(db_, &tr_);
  q.setSql(
      QStringLiteral("select first 1 ROADLIST from AVROADLIST where SNUMBER=:p_sn and "
                     "ROADLIST<>:pl and extract(year from DATEIN)=:YY"));
  q.param(QStringLiteral("p_sn")).setString(snumber);
  q.param(QStringLiteral("pl")).setInt(roadlist);
  q.param(QStringLiteral("YY")).setInt(year);
  q.open();
  return !q.isEmpty();
}

// Sums one fuel's lines per type. A type without lines keeps its default value, and types outside
// 0 to 3 are ignored.
FuelLineSums DbHeaderData::fuelLineSums(int roadlist, int fuel) {
  db::Query q(db_, &tr_);
  q.setSql(
      QStringLiteral("select TYP, sum(cast(LIT as numeric(18,4))) as LIT from AVGSM where "
                     "ROADLIST=:RL and FUEL=:FUEL group by TYP"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.param(QStringLiteral("FUEL")).setInt(fuel);
  q.open();
  FuelLineSums s;
  for (; !q.eof(); q.next()) {
    const Decimal4 lit = q[QStringLiteral("LIT")].asDecimal();
    switch (q[QStringLiteral("TYP")].asInt()) {
      case 0:
        s.start = lit;
        break;
      case 1:
        s.filled = lit;
        break;
      case 2:
        s.end = lit;
        break;
      case 3:
        s.spent = lit;
        break;
      default:
        break;
    }
  }
  return s;
}

}  // namespace headerrules

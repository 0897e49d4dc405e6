/*
 * Implements the arithmetic of the conversions and two key helpers. roundHalfEven2 feeds
 * normCoefficient, which turns an old waybill's litres into a coefficient over the rates
 * chooseRates picks from its flags. FuelGroup tallies one waybill's fuel rows for
 * usedUpWithoutReturn and missingReturn to judge. KeyBlock and newKeyAbove draw keys from a
 * generator inside the caller's transaction.
 */
#include "db/upgrade/conversionrules.h"

#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"

#include <cmath>

namespace upgrade::conversions::rules {

// Scales by 100 and treats a fraction within a relative tolerance of .5 as a half, rounding it to
// the even hundredth. For example, 2.675 scales to a hair below 267.5, counts as a half, and since
// floor 267 is odd it gives 2.68; 2.665 gives 2.66. Non-finite values are returned unchanged.
// Other values go through nearbyint, which under the default rounding mode also rounds halves to
// even.
double roundHalfEven2(double value) {
  if (!std::isfinite(value)) return value;
  const double scaled = value * 100;
  const double floor = std::floor(scaled);
  const double tolerance = std::fabs(scaled) * 1e-12 + 1e-12;
  if (std::fabs(scaled - floor - 0.5) <= tolerance)
    return (std::fmod(floor, 2.0) == 0 ? floor : floor + 1) / 100;
  return std::nearbyint(scaled) / 100;
}

// Out of town takes precedence over frequent stops, which take precedence over in town. Only out
// of town has winter rates of its own. Elsewhere, winter adds winterShare of the vehicle's rate to
// both rates: with stop 20, trailer stop 5 and winterShare 0.1, the vehicle gets 22 and the
// trailer 5 + 2 = 7.
RateChoice chooseRates(NormFlags flags, const BaseRates& vehicle, const BaseRates& trailer,
                       double winterShare) {
  if (flags.country) {
    if (flags.winter) return {vehicle.cwin100, trailer.cwin100, QStringLiteral("За городом, Зима")};
    return {vehicle.csum100, trailer.csum100, QStringLiteral("За городом, Лето")};
  }
  if (flags.stops) {
    if (flags.winter)
      return {vehicle.stop * (1 + winterShare), trailer.stop + vehicle.stop * winterShare,
              QStringLiteral("Частые остановки, Зима")};
    return {vehicle.stop, trailer.stop, QStringLiteral("Частые остановки, Лето")};
  }
  if (flags.winter)
    return {vehicle.sum100 * (1 + winterShare), trailer.sum100 + vehicle.sum100 * winterShare,
            QStringLiteral("В городе, Зима")};
  return {vehicle.sum100, trailer.sum100, QStringLiteral("В городе, Лето")};
}

// Subtracts the litres the trailer and vehicle rates give over km, each rounded, then divides the
// rest per km by the combined rate per km. For example, 33 litres over 100 km at rates 20 and 10:
// 33 − 10 − 20 = 3, and 0.03 per km over 0.3 gives 0.1. Zero km or zero rates give 0 instead of a
// division.
double normCoefficient(double normLitres, int km, double vehicleRate, double trailerRate) {
  if (km < 1) return 0;
  const double rates = vehicleRate + trailerRate;
  if (rates == 0) return 0;
  const double above = (normLitres - roundHalfEven2(km * trailerRate / 100) -
                        roundHalfEven2(km * vehicleRate / 100)) /
                       km;
  return roundHalfEven2(above / (rates / 100));
}

// Kinds outside 0 to 3 are ignored. A return only adds to the count, since neither rule uses its
// litres.
void FuelGroup::add(int kind, Decimal4 litres) {
  switch (kind) {
    case 0:
      ++departures;
      departed += litres;
      break;
    case 1:
      ++fills;
      filled += litres;
      break;
    case 2:
      ++returns;
      break;
    case 3:
      ++consumptions;
      consumed += litres;
      break;
    default:
      break;
  }
}

bool usedUpWithoutReturn(const FuelGroup& group) {
  return group.departures == 1 && group.fills <= 1 && group.returns == 0 &&
         group.consumptions > 0 && group.departed + group.filled == group.consumed;
}

std::optional<Decimal4> missingReturn(const FuelGroup& group) {
  if (group.returns > 0 || group.departures + group.fills == 0) return std::nullopt;
  return group.departed + group.filled - group.consumed;
}

KeyBlock::KeyBlock(db::Database& database, db::Transaction& tr, QString generator, int size)
    : database_(database), tr_(tr), generator_(std::move(generator)), size_(size) {}

// Because next_ starts above last_, the first call fetches a block. gen_id advances the generator
// by size and returns the top of the block: with size 1000 and the generator at 5000, it returns
// 6000 and keys 5001 to 6000 are handed out.
int KeyBlock::next() {
  if (next_ > last_) {
    db::Query q(database_, &tr_);
    q.setSql(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE").arg(generator_).arg(size_));
    q.open();
    last_ = q.field(0).asInt();
    next_ = last_ - size_ + 1;
  }
  return static_cast<int>(next_++);
}

// Takes one key. If that key is not above the table's highest key, the generator is advanced by
// the gap so that the new value is highest + 1. For example, with highest 40 and the generator
// giving 31, gen_id(g, 10) returns 41. An empty table counts as highest 0.
int newKeyAbove(db::Database& database, db::Transaction& tr, const QString& generator,
                const QString& table, const QString& column) {
  db::Query q(database, &tr);
  q.setSql(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(column, table));
  q.open();
  const qint64 highest = q.field(0).asInt();
  q.close();
  q.setSql(QStringLiteral("select gen_id(%1, 1) from RDB$DATABASE").arg(generator));
  q.open();
  qint64 key = q.field(0).asInt();
  q.close();
  if (key <= highest) {
    q.setSql(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE")
                 .arg(generator)
                 .arg(highest - key + 1));
    q.open();
    key = q.field(0).asInt();
  }
  return static_cast<int>(key);
}

}  // namespace upgrade::conversions::rules

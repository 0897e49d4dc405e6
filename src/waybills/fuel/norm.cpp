#include "waybills/fuel/norm.h"

#include "framework/routines.h"

#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace norm {

namespace {

// Products of two four- and eight-place values outgrow 64 bits.
__extension__ typedef __int128 Wide;

// The stored norms are floating point; they are taken as exact decimals of eight places, far
// finer than anything typed into them, so that the products below stay exact.
constexpr std::int64_t kNormScale = 100000000;

Wide exact(double value) {
  return static_cast<Wide>(std::llround(value * static_cast<double>(kNormScale)));
}

// num / den to the nearest integer, a tie to the even one; den > 0.
std::int64_t divideRounded(Wide num, Wide den) {
  const bool negative = num < 0;
  const Wide a = negative ? -num : num;
  Wide q = a / den;
  const Wide r = a % den;
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return static_cast<std::int64_t>(negative ? -q : q);
}

// A product of a four-decimal header value and a norm, to four places.
Decimal4 termOf(Decimal4 count, double perUnit, Wide divisor = 1) {
  return Decimal4::fromRaw(
      divideRounded(static_cast<Wide>(count.raw()) * exact(perUnit), kNormScale * divisor));
}

int partKm(const RoutePart& p) {
  return p.kmout - p.kmin;
}

// The sum of the vehicle's coefficients for the kinds of a part, in floating point as the
// database sums them; absent when none of the kinds has a coefficient.
std::optional<double> coefficientSum(const VehicleNorms& vehicle, const RoutePart& part) {
  std::optional<double> sum;
  for (int kind : part.kinds) {
    const auto it = vehicle.coefficients.find(kind);
    if (it == vehicle.coefficients.end()) continue;
    sum = sum.value_or(0.0) + it->second;
  }
  return sum;
}

int partsKm(const std::vector<RoutePart>& parts) {
  int km = 0;
  for (const RoutePart& p : parts) km += partKm(p);
  return km;
}

// A part's norm per 100 km before and after the rounding.
std::pair<double, double> partPer100(const VehicleNorms& vehicle, const RoutePart& part,
                                     int decPl) {
  const double sum100 = vehicle.base ? vehicle.base->sum100 : 0.0;
  const std::optional<double> kf = coefficientSum(vehicle, part);
  const double raised = sum100 + (kf ? sum100 * *kf : 0.0);
  return {raised, roundDecimal(raised, decPl)};
}

// The mileage term of one vehicle: its route parts and the mileage outside them.
MileageTerms mileageTerms(const VehicleNorms& vehicle, const std::vector<RoutePart>& parts,
                          int rest, int decPl) {
  MileageTerms t;
  if (!vehicle.base) return t;
  t.sum100 = vehicle.base->sum100;
  Wide litres = 0;  // in 1/kNormScale of a litre, times 100
  for (const RoutePart& p : parts) {
    PartTerm pt;
    pt.km = partKm(p);
    for (int kind : p.kinds)
      if (vehicle.coefficients.count(kind) != 0) pt.kinds.push_back(kind);
    pt.coefficients = coefficientSum(vehicle, p);
    std::tie(pt.per100Unrounded, pt.per100) = partPer100(vehicle, p, decPl);
    const Wide partLitres = static_cast<Wide>(pt.km) * exact(pt.per100);
    pt.litres =
        Decimal4::fromRaw(divideRounded(partLitres, Wide{kNormScale} / Decimal4::kScale * 100));
    litres += partLitres;
    t.parts.push_back(std::move(pt));
  }
  t.partsLitres =
      Decimal4::fromRaw(divideRounded(litres, Wide{kNormScale} / Decimal4::kScale * 100));
  // The mileage outside the parts runs on the plain base norm; parts beyond the mileage are
  // not taken back.
  if (rest > 0) t.restLitres = termOf(Decimal4::fromInt(rest), vehicle.base->sum100, 100);
  return t;
}

}  // namespace

double partNormPer100(const VehicleNorms& vehicle, const RoutePart& part, int decPl) {
  return partPer100(vehicle, part, decPl).second;
}

Decimal4 routePartsTerm(const VehicleNorms& vehicle, const std::vector<RoutePart>& parts,
                        int decPl) {
  return mileageTerms(vehicle, parts, 0, decPl).partsLitres;
}

NormTerms waybillNormTerms(const WaybillNormInput& in) {
  NormTerms t;
  const HeaderCounters& h = in.header;
  if (const auto& n = in.vehicle.base) {
    const auto add = [&t](WorkTerm::Kind kind, Decimal4 count, double perUnit, Wide divisor) {
      t.work.push_back({kind, count, perUnit, termOf(count, perUnit, divisor)});
    };
    if (h.passnum) add(WorkTerm::Passes, Decimal4::fromInt(*h.passnum), n->pass, 1);
    if (h.pompnum) add(WorkTerm::Pump, *h.pompnum, n->pump, 1);
    if (h.warm) add(WorkTerm::Warm, *h.warm, n->warm, 1);
    if (h.kz) add(WorkTerm::Lifts, Decimal4::fromInt(*h.kz), n->lift, 1);
    add(WorkTerm::TonneKm, h.tnkm, n->tnkm, 100);
    if (h.motoh) add(WorkTerm::MotorHours, *h.motoh, n->motoh, 1);
  }
  t.km = h.km;
  t.partsKm = partsKm(in.parts);
  const int rest = h.km - t.partsKm;
  t.vehicle = mileageTerms(in.vehicle, in.parts, rest, in.decPl);
  if (in.trailer) t.trailer = mileageTerms(*in.trailer, in.parts, rest, in.decPl);

  // Hours and minutes are counted exactly: 20 minutes are a third of an hour, not 0.333.
  Wide additional = 0;  // in 1/10000 of a litre, times 60
  for (const AdditionalHours& a : in.additional) {
    AdditionalTerm at{a, {}};
    if (a.litPerHour) {
      const Wide litres = static_cast<Wide>(a.hours * 60 + a.minutes) * a.litPerHour->raw();
      at.litres = Decimal4::fromRaw(divideRounded(litres, 60));
      additional += litres;
    }
    t.additional.push_back(at);
  }
  t.additionalLitres = Decimal4::fromRaw(divideRounded(additional, 60));

  for (const WorkTerm& w : t.work) t.sum += w.litres;
  t.sum += t.vehicle.total();
  if (t.trailer) t.sum += t.trailer->total();
  t.sum += t.additionalLitres;
  t.norm = RoundDecplMoney(t.sum, in.decPl);
  return t;
}

Decimal4 waybillNorm(const WaybillNormInput& in) {
  return waybillNormTerms(in).norm;
}

FuelBalance balanceFuel(Decimal4 norm, FuelBalance current, bool factEqNorm, bool fillFact,
                        int decPl) {
  FuelBalance b = current;
  if (factEqNorm) {
    if (fillFact) b.fact = RoundDecplMoney(norm, decPl);
    b.ostout = RoundDecplMoney(b.ostin + b.lit - b.fact, decPl);
  } else if (fillFact) {
    b.fact = RoundDecplMoney(b.ostin + b.lit - b.ostout, decPl);
  }
  return b;
}

namespace {

double rideParts(const VehicleNorms& vehicle, const std::vector<RoutePart>& parts) {
  if (!vehicle.base) return 0;
  const double sum100 = vehicle.base->sum100;
  double litres = 0;
  for (const RoutePart& p : parts) {
    const std::optional<double> kf = coefficientSum(vehicle, p);
    litres += partKm(p) * ((sum100 + (kf ? sum100 * *kf : 0.0)) / 100);
  }
  return litres;
}

}  // namespace

double rideNorm(const RideNormInput& in) {
  double sum = 0;
  if (const auto& n = in.vehicle.base) {
    if (in.passnum) sum += *in.passnum * n->pass;
    // The pump ran for the ride's time: hours and minutes as hours.
    if (in.pump) sum += (in.hours + in.minutes / 60.0) * n->pump;
    if (in.warmUp) sum += roundDecimal(in.waybillWarm * n->warm, 4);
    if (in.waybillKz != 0) sum += in.waybillKz * n->lift;
    sum += in.waybillTnkm * n->tnkm / 100;
    if (in.motoh) sum += *in.motoh * n->motoh;
  }
  sum += rideParts(in.vehicle, in.parts);
  if (in.trailer) sum += rideParts(*in.trailer, in.parts);
  const int rest = in.km - partsKm(in.parts);
  if (rest > 0) {
    if (in.vehicle.base) sum += in.vehicle.base->sum100 * rest / 100;
    if (in.trailer && in.trailer->base) sum += in.trailer->base->sum100 * rest / 100;
  }
  return sum;
}

}  // namespace norm

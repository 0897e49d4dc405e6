#pragma once

#include "platform/decimal.h"

#include <map>
#include <optional>
#include <vector>

// The normative fuel consumption of a waybill and of a ride, worked out from values already
// read: no database and no window here, so that every caller recomputes through the same rule.
namespace norm {

// The base norms of a vehicle (its AVNORMFUEL row with KFN 0), as stored.
struct BaseNorm {
  double sum100 = 0;  // litres per 100 km
  double pass = 0;    // RES3, litres per mountain pass
  double pump = 0;    // RES1, litres per hour with the pump
  double warm = 0;    // litres per hour of engine warm-up
  double lift = 0;    // RES4, litres per body lift
  double tnkm = 0;    // litres per 100 tonne-km
  double motoh = 0;   // litres per motor hour
};

// What a vehicle brings to the norm: its base row, when it has one, and its coefficient of each
// norm kind (KFN to KF, a fraction: 0.1 adds ten per cent).
struct VehicleNorms {
  std::optional<BaseNorm> base;
  std::map<int, double> coefficients;
};

// A route part of the waybill and the norm kinds applied to it.
struct RoutePart {
  int kmin = 0;
  int kmout = 0;
  std::vector<int> kinds;
};

// Hours worked under one additional norm; the litres per hour are absent when the norm is not
// one of the waybill's vehicle.
struct AdditionalHours {
  int hours = 0;
  int minutes = 0;
  std::optional<Decimal4> litPerHour;
};

// The header's counters; an empty box leaves its term out.
struct HeaderCounters {
  std::optional<int> passnum;
  std::optional<Decimal4> pompnum;
  std::optional<Decimal4> warm;
  std::optional<int> kz;
  Decimal4 tnkm;
  std::optional<Decimal4> motoh;
  int km = 0;
};

struct WaybillNormInput {
  VehicleNorms vehicle;
  std::optional<VehicleNorms> trailer;
  std::vector<RoutePart> parts;
  std::vector<AdditionalHours> additional;
  HeaderCounters header;
  int decPl = 2;
};

// The per-100-km norm of a part for a vehicle: the base norm raised by the vehicle's
// coefficients of the part's kinds, rounded to decPl places as the database's F_PDEROUND does
// (the same floating expression, the same rounding). A kind without a coefficient row adds
// nothing.
double partNormPer100(const VehicleNorms& vehicle, const RoutePart& part, int decPl);

// The litres of the route parts for one vehicle, to four places; 0 without a base row.
Decimal4 routePartsTerm(const VehicleNorms& vehicle, const std::vector<RoutePart>& parts,
                        int decPl);

// How the norm of a waybill is made up, term by term, so that it can be shown and checked by
// hand: the total is the norm itself, not a second reckoning of it.

// A counter of the header times its norm.
struct WorkTerm {
  enum Kind { Passes, Pump, Warm, Lifts, TonneKm, MotorHours };
  Kind kind = Passes;
  Decimal4 count;
  double perUnit = 0;  // per 100 for tonne-km
  Decimal4 litres;
};

// A route part for one vehicle.
struct PartTerm {
  int km = 0;
  std::vector<int> kinds;              // the part's kinds the vehicle has a coefficient for
  std::optional<double> coefficients;  // their sum, absent when there is none
  double per100Unrounded = 0;          // the base norm raised by the coefficients
  double per100 = 0;                   // the same rounded to decPl places, as it counts
  Decimal4 litres;                     // km * per100 / 100 to four places, for the eye
};

// The litres one vehicle (the waybill's or its trailer) brings by its mileage.
struct MileageTerms {
  std::optional<double> sum100;  // absent without a base row
  std::vector<PartTerm> parts;
  Decimal4 partsLitres;  // the parts' term, rounded once over all parts as the norm sums it
  Decimal4 restLitres;   // the mileage outside the parts on the plain base norm
  Decimal4 total() const { return partsLitres + restLitres; }
};

// Hours under one additional norm; litres to four places, for the eye.
struct AdditionalTerm {
  AdditionalHours hours;
  Decimal4 litres;
};

struct NormTerms {
  std::vector<WorkTerm> work;  // the terms the norm adds, in its order
  MileageTerms vehicle;
  std::optional<MileageTerms> trailer;
  int km = 0;       // the waybill's mileage
  int partsKm = 0;  // covered by route parts
  std::vector<AdditionalTerm> additional;
  Decimal4 additionalLitres;  // the hours' term, exact over all of them, then rounded once
  Decimal4 sum;               // of every term, before the cascade
  Decimal4 norm;              // the norm of the waybill
};

NormTerms waybillNormTerms(const WaybillNormInput& in);

// The norm of the waybill, rounded to decPl places by the cascade. Every term is exact fixed
// point rounded to four places (halves to even) as it is formed.
Decimal4 waybillNorm(const WaybillNormInput& in);

// The fuel balance of the header.
struct FuelBalance {
  Decimal4 ostin;
  Decimal4 lit;
  Decimal4 ostout;
  Decimal4 fact;
};

// With factEqNorm the actual consumption follows the norm (when fillFact) and the remainder at
// return follows from it; without, the actual consumption is what the tank lost (when
// fillFact), and nothing changes otherwise.
FuelBalance balanceFuel(Decimal4 norm, FuelBalance current, bool factEqNorm, bool fillFact,
                        int decPl);

// The informative norm of one ride, in floating point without intermediate rounding.
struct RideNormInput {
  VehicleNorms vehicle;
  std::optional<VehicleNorms> trailer;
  std::vector<RoutePart> parts;  // the route parts of the whole waybill
  std::optional<int> passnum;    // the ride's passes
  bool pump = false;             // "С насосом"
  int hours = 0;                 // the ride's time
  int minutes = 0;
  bool warmUp = false;  // "Разогрев двигателя"
  double waybillWarm = 0;
  int waybillKz = 0;
  double waybillTnkm = 0;
  std::optional<double> motoh;  // the ride's motor hours
  int km = 0;                   // the ride's mileage
};
double rideNorm(const RideNormInput& in);

}  // namespace norm

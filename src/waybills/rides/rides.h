#pragma once

// The ride lines of a waybill (AVRIDES, its reverse side) and what the client-service lines
// (AVRIDESCLI) share with them, without widgets. The ride editor (TfmEdAplRides), the client
// editor (TfmEdAplCli) and the waybill editor's rides tab only forward:
//
// - A new ride: newRide(waybill, earlier rides, card, settings) gives every value but NORM, in
//   order; then the ride norm.
// - Leaving a box with a changed value: the rule of the box (onRideStartDate, onLineEndDate,
//   onLineTimes, onLineOdometer) gives a headerrules::RuleResult, stored as the header's are;
//   when recomputeNorm is set the editor works out the ride norm again (rideNorm).
// - Saving a line: lineDatesProblem refuses a line without its dates.
// - Leaving the rides tab after the lines changed: transferToHeader gives the header's new values
//   and the tonne-km lines that stand for the loaded rides (tonnekm.h writes them); then the
//   waybill's norm is recomputed.
//
// Rides and client lines count their worked time as the waybill does, with a break of an hour
// when the vehicle's card has none (lineWorkTime).

#include "platform/decimal.h"
#include "waybills/editor/headerrules.h"
#include "waybills/fuel/norm.h"

#include <QDate>

#include <optional>
#include <vector>

class EditRecord;

namespace rides {

using headerrules::DayTimes;
using headerrules::NightWindow;
using headerrules::RuleResult;
using headerrules::VehicleCard;
using headerrules::WorkTime;

// ---------------------------------------------------------------------------------------------
// Shared by the ride and the client lines.

// The interval a line covers.
struct Period {
  QDate datein;
  QDate dateout;
  DayTimes times;
  int kmin = 0;
  int kmout = 0;
};
// From the record as it stands (nulls read as 0, invalid dates).
Period readPeriod(const EditRecord& line);

// Where the last line of a waybill in odometer order ended: the next line starts there.
struct LastLine {
  QDate dateout;
  int hout = 0;
  int mout = 0;
  int kmout = 0;
};

// The columns a line keeps its night time in.
struct NightColumns {
  const char* hours;
  const char* minutes;
};
inline constexpr NightColumns kRideNight{"NHOURS", "NMIN"};
inline constexpr NightColumns kClientNight{"HNIG", "MNIG"};

// Worked and night minutes of a line: the waybill's calculation, with a break of an hour when
// the card has none. A card whose schedule does not end after it starts gives no worked time,
// as for the waybill, so that the lines never carry into the header a time the header itself
// would not count.
WorkTime lineWorkTime(const DayTimes& times, int days, const std::optional<VehicleCard>& card,
                      NightWindow night);

// Start date left: the end date follows it; days and work time.
RuleResult onLineStartDate(const Period& line, const QDate& date,
                           const std::optional<VehicleCard>& card, NightWindow night,
                           NightColumns columns);
// End date left: days and work time.
RuleResult onLineEndDate(const Period& line, const QDate& date,
                         const std::optional<VehicleCard>& card, NightWindow night,
                         NightColumns columns);
// A time box left (the typed values are in the line): an hour outside 0..23 or a minute outside
// 0..59 gives the box its value back, silently, as in the header; otherwise days from the dates
// and work time.
RuleResult onLineTimes(const Period& line, const std::optional<VehicleCard>& card,
                       NightWindow night, NightColumns columns);
// An odometer box left: the mileage; a ride also recomputes its norm.
RuleResult onLineOdometer(const Period& line, bool recomputeNorm);

// Why a line cannot be saved: a start or end date that is empty or zero (a line would be
// accounted in a year nobody chose). The date's column and the message; nothing when it can.
struct Refusal {
  QString field;
  QString message;
};
std::optional<Refusal> lineDatesProblem(const QDate& datein, const QDate& dateout);

// ---------------------------------------------------------------------------------------------
// Rides.

// The waybill's values a ride starts from and its norm reads.
struct RideWaybill {
  int roadlist = 0;
  int car = 0;
  int trailer = 0;
  Period period;
  int worktype = 0;
  Decimal4 motoh;
  Decimal4 tnkm;
  Decimal4 warm;
  int kz = 0;
  int hrep = 0;
  int mrep = 0;
  int hship = 0;
  int mship = 0;
  bool country = false;
  bool sail = false;
  bool pomp = false;
  bool roll = false;
  bool pass = false;
  int passnum = 0;
};

// What the waybill's rides hold already.
struct EarlierRides {
  std::optional<LastLine> last;  // none: the first ride
  qint64 tonneKm = 0;            // whole part of the sum of TONN * KMCARGO
  Decimal4 motoh;
  int repairMinutes = 0;
  int loadingMinutes = 0;
};

// Every value of a new ride but NORM. The first ride takes the whole waybill, with its flags and
// the trailer; a later one starts where the last ended and takes what the earlier rides have not
// used yet of the tonne-km (as one tonne over that many kilometres), the motor hours (to four
// decimals) and the repair and loading times; a figure the rides have already exceeded stays the
// waybill's.
RuleResult newRide(const RideWaybill& waybill, const EarlierRides& earlier,
                   const std::optional<VehicleCard>& card, const headerrules::HeaderSettings& s);

// Start date of a ride left: as for any line, and the winter and day-off flags of the new date.
RuleResult onRideStartDate(const Period& line, const QDate& date,
                           const std::optional<VehicleCard>& card,
                           const headerrules::HeaderSettings& s);

// The ride's own values its norm reads.
struct RideForNorm {
  std::optional<int> passnum;  // empty box: no term
  bool pump = false;
  int hours = 0;
  int minutes = 0;
  bool warmUp = false;
  std::optional<Decimal4> motoh;
  int kmin = 0;
  int kmout = 0;
  int km = 0;
};
RideForNorm readRideForNorm(const EditRecord& ride);

// The route parts as far as they lie within the ride's odometer interval: each ride counts the
// kilometres of the parts it drove, so the rides together count each part once (counting every
// part in every ride made the tab's total many times the waybill's). No interval, no parts.
std::vector<norm::RoutePart> partsWithin(const std::vector<norm::RoutePart>& parts, int kmin,
                                         int kmout);

// The ride's norm: the one ride norm calculation over the vehicle's and trailer's norms (`base`,
// as read for the waybill), the ride's values and the waybill's warm-up, body lifts and tonne-km;
// rounded to `decimals` places (at most four) as it is stored.
Decimal4 rideNorm(norm::RideNormInput base, const RideForNorm& ride, const RideWaybill& waybill,
                  int decimals);

// One ride as the totals and the transfer read it.
struct RideRow {
  Decimal4 tonn;
  int kmcargo = 0;
  Decimal4 motoh;
  Decimal4 norm;
  int km = 0;
  int hours = 0;
  int minutes = 0;
  int nhours = 0;
  int nmin = 0;
  int rephours = 0;
  int repmin = 0;
  int shiphr = 0;
  int shipmin = 0;
};

// The sums of the rides (shown under the lines, and taken by the header).
struct RideTotals {
  int km = 0;
  int workMinutes = 0;
  int nightMinutes = 0;
  int repairMinutes = 0;
  int loadingMinutes = 0;
  Decimal4 tonneKm;  // sum of TONN * KMCARGO
  Decimal4 motoh;
  Decimal4 norm;
};
RideTotals totalsOf(const std::vector<RideRow>& rows);

// A tonne-km line standing for a loaded ride: its whole tonnes over its kilometres with the load.
struct TonneKmFromRide {
  int tonnes = 0;
  int km = 0;
  bool operator==(const TonneKmFromRide&) const = default;
};

// What leaving the rides tab after a change does to the header and the tonne-km lines.
struct Transfer {
  RuleResult header;                     // stored in order
  std::vector<TonneKmFromRide> tonneKm;  // replace the lines made from rides
};
// Nothing when the waybill has no rides (the header and the tonne-km lines stay as they are).
// Otherwise the header takes the mileage, times, motor hours (four decimals) and the norm
// (rounded to decPl) of the rides, unless takeOnlyTnkm; and in every case TNKM, the sum of
// TONN * KMCARGO over the loaded rides (more than 0.001 t and some kilometres with the load),
// each of which gives a tonne-km line.
std::optional<Transfer> transferToHeader(const std::vector<RideRow>& rows, bool takeOnlyTnkm,
                                         int decPl);

}  // namespace rides

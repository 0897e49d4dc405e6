#pragma once

#include "waybills/norm.h"

#include <optional>
#include <vector>

class EditRecord;
struct FrameworkContext;

namespace db {
class Database;
class Transaction;
}  // namespace db

// Reads what the norm of a waybill is worked out from, and recomputes an edited waybill.
// Database failures throw db::DbError to the caller.
namespace norm {

// The base row and the coefficient rows of a vehicle; no base row when it has none.
VehicleNorms readVehicleNorms(db::Database& db, db::Transaction& tr, int car);
// The route parts of a waybill with their kinds; parts without both odometer values count
// for nothing and are left out.
std::vector<RoutePart> readRouteParts(db::Database& db, db::Transaction& tr, int roadlist);
// The additional-norm hours of a waybill, with the litres per hour of the vehicle's norms.
std::vector<AdditionalHours> readAdditionalHours(db::Database& db, db::Transaction& tr,
                                                 int roadlist, int car);

// The settings the norm reads: the decimals of fuel quantities and whether the actual
// consumption is taken from the norm.
struct NormSettings {
  int decPl = 2;
  bool factEqNorm = false;
};
// Those of the run when the context belongs to a data module; the defaults otherwise.
NormSettings settingsOf(const FrameworkContext& ctx);

// Everything the norm of the waybill in the record needs: its vehicle, trailer, counters, and
// (once saved) its route parts and additional-norm hours.
WaybillNormInput gatherNormInput(db::Database& db, db::Transaction& tr, const EditRecord& record,
                                 int decPl);

// Writes NORM, then FACT or OSTOUT by the balance, into a record being edited or inserted
// whose mileage is filled in; any other record is left as it is. False when nothing was done.
bool recalcNorm(db::Database& db, db::Transaction& tr, EditRecord& record, bool fillFact,
                const NormSettings& settings);
// The same with the settings of the run, reading through the transaction the editor gives (its
// change transaction while one is started: it sees what was written and not yet committed).
bool recalcNorm(FrameworkContext& ctx, db::Transaction& tr, EditRecord& record, bool fillFact);

// What the norm of a stored waybill comes to now, written nowhere (the caller compares and
// writes): the norm, then FACT or OSTOUT by the balance. Nothing when the waybill is not there
// or has no mileage, as the editor leaves such a header alone.
struct StoredNorm {
  Decimal4 norm;
  FuelBalance balance;
};
std::optional<StoredNorm> recomputeStoredWaybill(db::Database& db, db::Transaction& tr,
                                                 int roadlist, const NormSettings& settings,
                                                 bool fillFact = true);

// The part of a ride's norm that comes from the database: the norms of the waybill's vehicle
// and trailer (0: none) and the route parts of the whole waybill. The ride's own values are
// the caller's to fill in.
RideNormInput gatherRideNormInput(db::Database& db, db::Transaction& tr, int roadlist, int car,
                                  int trailer);

}  // namespace norm

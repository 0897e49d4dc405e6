#pragma once

#include "waybills/fuel/norm.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class EditRecord;
struct FrameworkContext;

namespace db {
class Database;
class Query;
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

// Stored waybills whose inputs are read together, by one statement for all of them rather than
// several per waybill: those departing from `from` to `to` (both included), of one vehicle
// (car > 0) or of every vehicle, narrowed by a condition on the vehicle "CR" that the program
// writes (the rights rule of a restricted user; empty for none).
struct WaybillSet {
  QDate from;
  QDate to;
  int car = 0;
  QString vehicleCondition;

  // The waybills as "rl" and their vehicles as "CR", for a statement's from clause; its own
  // joins follow, then where().
  QString source() const;
  // " where " with the conditions of the set and `extra`, or empty when there are none.
  QString where(const QString& extra = {}) const;
  // Sets those parameters of source() and where() that the statement has.
  void bind(db::Query& q) const;
};

// The same readers for a whole set, by waybill key (vehicles by their key); a waybill without
// parts or hours has no entry.
std::map<int, std::vector<RoutePart>> readRouteParts(db::Database& db, db::Transaction& tr,
                                                     const WaybillSet& set);
std::map<int, std::vector<AdditionalHours>> readAdditionalHours(db::Database& db,
                                                                db::Transaction& tr,
                                                                const WaybillSet& set);
std::map<int, VehicleNorms> readVehicleNorms(db::Database& db, db::Transaction& tr,
                                             const std::set<int>& cars);

// What the norms of waybills are worked out from, once read: a vehicle or waybill that is not
// here brings nothing, as one without norm rows, parts or hours.
struct NormSources {
  std::map<int, VehicleNorms> vehicles;                    // by vehicle (trailers too)
  std::map<int, std::vector<RoutePart>> parts;             // by waybill
  std::map<int, std::vector<AdditionalHours>> additional;  // by waybill
};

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
// A waybill's header as the norm reads it: the value of a column by its upper-case name, null
// when empty. The editor reads its record; the recalculation of a period the rows it fetched.
using HeaderColumns = std::function<QVariant(const char* column)>;
HeaderColumns columnsOf(const EditRecord& record);
// The same from what was read already: the one gathering that both the editor and the
// recalculation of a period go through.
WaybillNormInput gatherNormInput(const HeaderColumns& header, const NormSources& sources,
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
// The same for a stored waybill's header (its values as stored, or with OSTIN carried anew)
// from what was read already.
std::optional<StoredNorm> recomputeStored(const HeaderColumns& header, const NormSources& sources,
                                          const NormSettings& settings, bool fillFact = true);

// What the norm of a stored waybill is worked out from, as its header stands, and the norm
// stored in it (0 when empty); nothing when the waybill is not there.
struct StoredNormInput {
  WaybillNormInput input;
  Decimal4 storedNorm;
};
std::optional<StoredNormInput> readStoredNormInput(db::Database& db, db::Transaction& tr,
                                                   int roadlist, int decPl);

// The part of a ride's norm that comes from the database: the norms of the waybill's vehicle
// and trailer (0: none) and the route parts of the whole waybill. The ride's own values are
// the caller's to fill in.
RideNormInput gatherRideNormInput(db::Database& db, db::Transaction& tr, int roadlist, int car,
                                  int trailer);

}  // namespace norm

#pragma once

#include "waybills/fuel/fuellines.h"

#include <functional>
#include <memory>
#include <optional>

class EditRecord;

namespace db {
class Database;
class Transaction;
}  // namespace db

// The fuel lines of waybills read from and written to the database, and the routines of the
// waybill's fuel tab as whole changes. Failures throw db::DbError.
namespace fuel {

// Reads lines and executes plans through one transaction; its statements are prepared once, so
// a long run (the recalculation of a period) pays for them once.
class FuelStore {
 public:
  FuelStore(db::Database& db, db::Transaction& tr);
  ~FuelStore();

  // The lines of a waybill in the order of their keys.
  Lines lines(int roadlist);
  // The header of a stored waybill; none when it is not there.
  std::optional<Waybill> waybill(int roadlist);
  // What the waybill before `w` in its vehicle's chain leaves in the tank (leftInTank); none
  // when it is the first.
  Lines previousEnd(const Waybill& w);
  // Deletes, updates and inserts the lines of the plan on the waybill; inserted lines take new
  // keys, written back into the plan.
  void execute(int roadlist, Plan& plan);
  // The name of a fuel, for messages; its code when it has none.
  QString fuelName(int fuel);

 private:
  struct Statements;
  db::Database& db_;
  db::Transaction& tr_;
  std::unique_ptr<Statements> st_;
};

// The header as a fuel routine reads it, from a waybill's record.
Waybill waybillOf(const EditRecord& record);

// The routines of the fuel tab: each reads the waybill's lines, works out its plan and writes it
// through the transaction given, without committing.
void CarryOverRemainders(db::Database& db, db::Transaction& tr, const Waybill& w, bool reset);
void SyncFuelLines(db::Database& db, db::Transaction& tr, const Waybill& w);
// A refusal (the balance would need a negative line) says why; nothing is written then.
std::optional<QString> BalanceFuelLines(db::Database& db, db::Transaction& tr, const Waybill& w,
                                        int typ, bool autoWriteSubdiv);
// "Списание ГСМ": the written-off line of the waybill's fuel holds FACT, then the end remainders
// are balanced; all or nothing.
std::optional<QString> WriteOffFuel(db::Database& db, db::Transaction& tr, const Waybill& w,
                                    bool autoWriteSubdiv);
// Which kind to balance after a line of this type was written or deleted: the amount written off
// when it was an end remainder, the end remainder otherwise.
inline int balanceAfter(int typ) {
  return typ == kEnd ? kWrittenOff : kEnd;
}

// Runs a change of the lines in a transaction of its own that ends committed, so no later
// rollback of the editor loses a line the person saw written; a refusal (returned) or a failure
// (thrown) rolls it back.
std::optional<QString> committed(
    db::Database& db, const std::function<std::optional<QString>(db::Transaction&)>& work);

// A window writes the lines of a waybill only as it shows them: the lines stored now, read in
// the writer's transaction, against those it shows; db::RowConflictError (changed) when another
// workstation changed, added or deleted one meanwhile.
void checkLinesAsShown(db::Database& db, db::Transaction& tr, int roadlist, const Lines& shown);

// Clears a left-over remainder found by the remainder search: the lines of that type and fuel of
// the waybill become one line of 0 (with the fill kind, subdivision, dates and driver of the
// first of them) and the other of end and written off is balanced (a start remainder cleared
// leaves less at the end; an end remainder cleared was spent). When it is the waybill's own
// fuel, the header's two figures of those types follow the lines. All in one transaction; a
// refusal of the balance says why and changes nothing.
std::optional<QString> ClearRemainder(db::Database& db, int roadlist, int fuelKey, int typ,
                                      bool autoWriteSubdiv);

}  // namespace fuel

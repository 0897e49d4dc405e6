#pragma once

#include "waybills/editor/admission.h"
#include "waybills/editor/headerrules.h"
#include "waybills/editor/prevwaybill.h"

#include <optional>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace headerrules {

// What the header rules read from the database besides the record. Failures throw
// db::DbError.
class HeaderData {
 public:
  virtual ~HeaderData() = default;
  // The vehicle's card; nullopt when there is none.
  virtual std::optional<VehicleCard> vehicleCard(int car) = 0;
  // The vehicle of the driver's first-driver pair; 0 when there is none.
  virtual int firstVehicleOfDriver(int driver) = 0;
  // The first driver of the vehicle; 0 when there is none.
  virtual int firstDriverOfVehicle(int car) = 0;
  // A driver of the vehicle other than `driver` (the second driver of a two-driver vehicle).
  virtual int otherDriverOfVehicle(int car, int driver) = 0;
  virtual PrevWaybill previousWaybill(const ChainPosition& of, int fuel) = 0;
  // The licence on the driver's card; nullopt when there is no such driver.
  virtual std::optional<Licence> driverLicence(int driver) = 0;
  // The largest waybill number that reads as a whole number; nullopt when there is none.
  virtual std::optional<qint64> largestNumber() = 0;
  // Another waybill (not `roadlist`) with this number departs in `year`.
  virtual bool numberUsed(const QString& snumber, int roadlist, int year) = 0;
};

// The same read from the program's database through the given transaction.
class DbHeaderData : public HeaderData {
 public:
  DbHeaderData(db::Database& db, db::Transaction& tr) : db_(db), tr_(tr) {}
  std::optional<VehicleCard> vehicleCard(int car) override;
  int firstVehicleOfDriver(int driver) override;
  int firstDriverOfVehicle(int car) override;
  int otherDriverOfVehicle(int car, int driver) override;
  PrevWaybill previousWaybill(const ChainPosition& of, int fuel) override;
  std::optional<Licence> driverLicence(int driver) override;
  std::optional<qint64> largestNumber() override;
  bool numberUsed(const QString& snumber, int roadlist, int year) override;

  // The sums of the fuel lines of a waybill for one fuel, by type.
  FuelLineSums fuelLineSums(int roadlist, int fuel);

 private:
  db::Database& db_;
  db::Transaction& tr_;
};

}  // namespace headerrules

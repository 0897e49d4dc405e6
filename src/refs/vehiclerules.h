#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class EditRecord;
namespace db {
class Database;
class Transaction;
}  // namespace db

// The rules of the vehicle book that hold whatever window applies them.
namespace vehiclerules {

// Texts of the vehicle windows.
inline const QString kPairRefused = QStringLiteral("Ошибка добавления/корректировки записи.");
inline const QString kOwnTrailer = QStringLiteral("Автомобиль не может быть прицепом самого себя.");

// One driver attached to a vehicle (a row of AVFASTENING).
struct DriverPair {
  int fasten = 0;  // key; 0 for a pair not yet saved
  int driver = 0;
  bool first = false;  // the vehicle's first driver
};

enum class PairRefusal {
  None,
  NoDriver,           // no driver chosen
  SecondFirstDriver,  // another pair of the vehicle is its first driver already
  RepeatedDriver,     // the driver is attached to the vehicle already
};

// Whether a pair may be saved beside the other pairs of the same vehicle (the pair itself may be
// among them: it is recognised by its key and ignored).
PairRefusal checkDriverPair(const DriverPair& pair, const QList<DriverPair>& pairsOfVehicle);

// The pairs of a vehicle as stored.
QList<DriverPair> driverPairs(db::Database& db, db::Transaction& tr, int car);

// A vehicle drawing itself as its trailer.
inline bool isOwnTrailer(int car, int trailer) {
  return car > 0 && trailer == car;
}

// What a vehicle saved with empty boxes stores in their place: 0 for the keys, whole numbers
// and switches, 0.0 for the weights, empty text for the registration texts, "-" for the
// inventory number.
QVariantMap vehicleNullDefaults();

// The hours and minutes of the work schedule and the break: hours 0 to 23, minutes 0 to 59, as
// every time of day the program takes. The first box out of range, with the reason; an empty
// field when every box is right. Empty boxes count as 0.
struct ScheduleProblem {
  QString field;
  QString message;
};
ScheduleProblem checkSchedule(const EditRecord& record);

// Whether another vehicle in service (not taken out of the list) has the same state number,
// without regard to letter case and blanks at the ends.
bool stateNumberInService(db::Database& db, db::Transaction& tr, int car, const QString& stnumber);
// The question asked before such a vehicle is saved.
QString duplicateStateNumberQuestion(const QString& stnumber);

// The first driver and one other driver of a vehicle, full names; empty when there is none.
struct VehicleDrivers {
  QString first;
  QString other;
};
VehicleDrivers vehicleDrivers(db::Database& db, db::Transaction& tr, int car);

// The state number and the mark name of a vehicle, without trailing blanks; empty when the
// vehicle or its mark is missing.
struct VehicleTitle {
  QString stnumber;
  QString mark;
};
VehicleTitle vehicleTitle(db::Database& db, db::Transaction& tr, int car);

}  // namespace vehiclerules

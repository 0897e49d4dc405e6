#pragma once

#include "framework/fieldspec.h"
#include "framework/lookup.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class IniFile;
struct TBsp;
struct TUser;

namespace db {
class Database;
class Transaction;
}  // namespace db

inline const QString kPeriodReversed = QStringLiteral(
    "Дата окончания интервала раньше даты его начала.\nИсправьте интервал обработки документов.");

// The fields of the task-parameters window, in the order of the characters of a ParamMask.
enum class TaskField {
  WorkDate,     // "Дата обработки документов:"
  PeriodFrom,   // "Интервал обработки документов: " "c"
  PeriodTo,     // "по"
  Driver,       // "Водитель : "
  Car,          // "Автомобиль : "
  VehicleType,  // "Тип транспорта : "
  Subdivision,  // "Подразделение : "
  Client,       // "Клиент-заказчик : "
  Tire,         // "Шина : "
  Battery,      // "АКБ : "
  Fuel,         // "Вид топлива : "
  FillKind,     // "Вид заправки : "
  Object,       // "Обьект : "
};
inline constexpr int kTaskFieldCount = 13;

const std::array<TaskField, kTaskFieldCount>& allTaskFields();
bool isDateField(TaskField f);
// The drop-down boxes with a list of names (the lookup-box protocol): all but the dates, the
// tire, the battery and the object.
bool isLookupField(TaskField f);

// What a field is: its caption, the SPCONST row of its choice, its picker and the rights the
// picker is opened with.
struct TaskFieldInfo {
  QString caption;
  QString constant;  // empty for the dates
  PickerId picker;   // empty for the dates
  int pickerRights = 0;
  unsigned key = 0;  // commands::Key of the choice; 0 for the dates
};
const TaskFieldInfo& taskFieldInfo(TaskField f);

// The one map between the parameters and the settings of the run: where each field's value lives
// in TBsp, and the names the command line ("--car") and a report's statement (":CAR") give it.
struct TaskFieldSlot {
  int TBsp::*key = nullptr;     // the keys
  QDate TBsp::*date = nullptr;  // the dates
  QString option;               // without its dashes; empty: the command line does not set it
  QString sqlName;              // without its colon
};
const TaskFieldSlot& taskFieldSlot(TaskField f);

// The key of a field in the settings of the run; nullptr for the dates.
int* taskKey(TBsp& bsp, TaskField f);
const int* taskKey(const TBsp& bsp, TaskField f);
// The date of a date field; nullptr for the others.
QDate* taskDate(TBsp& bsp, TaskField f);
const QDate* taskDate(const TBsp& bsp, TaskField f);
// The field of a commands::Key flag; nullopt for what is no single key.
std::optional<TaskField> taskFieldOfKey(unsigned key);

// Which fields a command offers, and so which parameters a report reads: a set of fields
// (ParamMask{TaskField::PeriodFrom, TaskField::PeriodTo, TaskField::Car}).
class ParamMask {
 public:
  constexpr ParamMask() = default;
  constexpr ParamMask(std::initializer_list<TaskField> fields) {
    for (TaskField f : fields) bits_ |= bit(f);
  }
  // Every field of the window.
  static constexpr ParamMask all() {
    ParamMask m;
    m.bits_ = (1u << kTaskFieldCount) - 1;
    return m;
  }

  constexpr bool enabled(TaskField f) const { return (bits_ & bit(f)) != 0; }
  constexpr bool isEmpty() const { return bits_ == 0; }
  // The keys of the settings (commands::Key flags) the person can choose with this mask.
  unsigned offeredKeys() const;
  // The catalogue's text of the set: "1" for a field in it, "0" for one out, 13 characters;
  // empty for the empty set.
  QString text() const;

  constexpr ParamMask operator|(ParamMask o) const {
    ParamMask m;
    m.bits_ = bits_ | o.bits_;
    return m;
  }
  constexpr bool operator==(const ParamMask&) const = default;

 private:
  static constexpr unsigned bit(TaskField f) { return 1u << static_cast<int>(f); }
  unsigned bits_ = 0;
};

// The list of a drop-down box; for a restricted user the subdivisions, vehicles and drivers are
// narrowed by the rights rule.
QString taskListSql(TaskField f, const TUser& user);
// The extra condition of a box's search, narrowed the same way, so that typing a name never
// finds what the list does not show.
QString taskSearchCondition(TaskField f, const TUser& user);
// The description of a lookup box of the window.
FieldSpec taskLookupSpec(TaskField f, const TUser& user);

// Where a workstation keeps its last choices: its own settings file, section IDCONST, under the
// identifiers the shared constants once had (AVTDRIVER ... AVTOBJ). One workstation's choice
// never reaches another's lists.
inline const QString kChoicesSection = QStringLiteral("IDCONST");
// The last choices into the settings of the run (0, nothing chosen, where none is kept).
void loadTaskChoices(const IniFile& settings, TBsp& bsp);

// The rules of the task-parameters window without the window: which fields may change, what a
// new choice writes (the settings of the run and the workstation's settings file at once), what
// the vehicle brings along, and the lists of the tire, battery and object boxes. It reads
// through a read-only transaction of its own.
class TaskParams {
 public:
  TaskParams(db::Database& db, IniFile& settings, TBsp& bsp, const TUser& user, ParamMask mask);
  ~TaskParams();

  const ParamMask& mask() const { return mask_; }
  bool restricted() const;
  TBsp& bsp() const { return bsp_; }
  const TUser& user() const { return user_; }

  // Whether the person may change the field: the mask has it on. Pickers of a field that is
  // off do nothing, whatever key or button reaches them.
  bool changeable(TaskField f) const { return mask_.enabled(f); }
  // Whether the field's picker button is enabled: a restricted user chooses tires and
  // batteries only from the vehicle's own (the box's key still opens the journal).
  bool pickerButtonEnabled(TaskField f) const;
  // The rights the field's picker opens its list with: the field's own, view only for a
  // restricted user.
  int pickerRights(TaskField f) const;
  // The driver and the vehicle are shown when they are off too; the other fields are blank.
  static bool shownWhenOff(TaskField f);

  int key(TaskField f) const;
  QDate date(TaskField f) const;
  // A new date of a field that is on; false (nothing changed) when it is off.
  bool setDate(TaskField f, const QDate& d);
  // Why the period offered cannot be confirmed (its end lies before its start); empty when it
  // can, or when the command does not ask for a period.
  QString periodProblem() const;

  struct Change {
    bool changed = false;         // the settings of the run hold a new key
    bool vehicleChanged = false;  // the vehicle changed: driver, tire and battery with it
    QString error;                // why the settings file could not be written
  };
  // A new key for a field that is on: the settings of the run take it (also when the settings
  // file cannot be written) and the settings file keeps it. A tire or battery of key 0 is no
  // choice. A new vehicle brings its first driver (both kept), and clears the tire and battery.
  Change choose(TaskField f, int key);

  // The vehicle's first driver, 0 when it has none. Throws db::DbError.
  int firstDriver(int car);
  // The name of the vehicle's mark, shown beside the vehicle. Throws db::DbError.
  QString markName(int car);
  // The items of the tire (battery) box: the vehicle's own, not written off, "name serial"
  // ("name number"); a kept key of another vehicle is added at the end, so that a choice made
  // through the journal is shown. Throws db::DbError.
  QList<LookupItem> vehicleItems(TaskField f, int car, int keep);
  // The lines of the object box: key, two blanks, name. Throws db::DbError.
  QStringList objectLines();

 private:
  void write(const QList<QPair<QString, int>>& rows);

  db::Database& db_;
  IniFile& settings_;
  std::unique_ptr<db::Transaction> read_;
  TBsp& bsp_;
  const TUser& user_;
  ParamMask mask_;
};

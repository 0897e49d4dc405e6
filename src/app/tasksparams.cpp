/*
 * Describes each task parameter field and keeps the user's choices of them. Each field has a row
 * in two tables indexed by the field's value: one with its caption, settings constant, picker,
 * picker rights and menu key, and one with its member in TBsp (a key or a date) and two
 * column-like names. The free functions build each lookup field's list statement and search
 * condition, narrowed by the rights rule for a restricted user. TaskParams reads and changes the
 * choices held in a TBsp, writes each change to the settings at once, and reads vehicle details
 * through a read-only transaction of its own.
 */
#include "app/tasksparams.h"

#include "app/bsp.h"
#include "app/calendar.h"
#include "app/commands.h"
#include "app/rights.h"
#include "app/user.h"
#include "framework/refparams.h"
#include "framework/routines.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/inifile.h"
#include "platform/query.h"

namespace {

// Both tables are indexed by this value, so their rows must stay in the order of the enum's
// values.
int index(TaskField f) {
  return static_cast<int>(f);
}

// Removes trailing spaces only, so "ГАЗ  " gives "ГАЗ" and leading spaces stay.
QString chopped(QString s) {
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

}  // namespace

// The fixed order in which every loop here walks the fields; ParamMask::text gives one character
// per field in this order.
const std::array<TaskField, kTaskFieldCount>& allTaskFields() {
  static const std::array<TaskField, kTaskFieldCount> fields = {
      TaskField::WorkDate, TaskField::PeriodFrom,  TaskField::PeriodTo,    TaskField::Driver,
      TaskField::Car,      TaskField::VehicleType, TaskField::Subdivision, TaskField::Client,
      TaskField::Tire,     TaskField::Battery,     TaskField::Fuel,        TaskField::FillKind,
      TaskField::Object};
  return fields;
}

bool isDateField(TaskField f) {
  return f == TaskField::WorkDate || f == TaskField::PeriodFrom || f == TaskField::PeriodTo;
}

// Lookup fields are driver, car, vehicle type, subdivision, client, fuel and fill kind. Tire and
// battery are chosen from the vehicle's own items (vehicleItems), and the object has no list.
bool isLookupField(TaskField f) {
  return !isDateField(f) && f != TaskField::Tire && f != TaskField::Battery &&
         f != TaskField::Object;
}

// The date rows have no constant, picker, rights or key. Their key of 0 is skipped by
// taskFieldOfKey, and loadTaskChoices never reads a constant for them.
const TaskFieldInfo& taskFieldInfo(TaskField f) {
  using namespace commands;
  static const std::array<TaskFieldInfo, kTaskFieldCount> infos = {{
      {QStringLiteral("Дата обработки документов:"), {}, {}, 0, 0},
      {QStringLiteral("c"), {}, {}, 0, 0},
      {QStringLiteral("по"), {}, {}, 0, 0},
      {QStringLiteral("Водитель : "), QStringLiteral("AVTDRIVER"), pickers::kDriver, 15, kDriver},
      {QStringLiteral("Автомобиль : "), QStringLiteral("AVTCAR"), pickers::kVehicle, 15, kCar},
      {QStringLiteral("Тип транспорта : "), QStringLiteral("AVTAVK"), pickers::kVehicleType, 15,
       kAvk},
      {QStringLiteral("Подразделение : "), QStringLiteral("AVTSUBDIV"), pickers::kSubdivision, 15,
       kSubdiv},
      {QStringLiteral("Клиент-заказчик : "), QStringLiteral("AVTCLIENT"), pickers::kClient, 15,
       kClient},
      {QStringLiteral("Шина : "), QStringLiteral("AVTTIRE"), pickers::kTire, 15, kTire},
      {QStringLiteral("АКБ : "), QStringLiteral("AVTAKB"), pickers::kBattery, 15, kAkb},
      {QStringLiteral("Вид топлива : "), QStringLiteral("AVTFUEL"), pickers::kFuel, 15, kFuel},
      {QStringLiteral("Вид заправки : "), QStringLiteral("AVTGSMT"), pickers::kFillKind, 1, kGsmT},
      {QStringLiteral("Обьект : "), QStringLiteral("AVTOBJ"), pickers::kObject, 1, kObj},
  }};
  return infos[index(f)];
}

// Each row sets exactly one of the key member and the date member; taskKey and taskDate tell the
// two kinds apart by which one is null.
const TaskFieldSlot& taskFieldSlot(TaskField f) {
  static const std::array<TaskFieldSlot, kTaskFieldCount> table = {{
      {nullptr, &TBsp::WorkDate, QStringLiteral("date"), QStringLiteral("WORKDATE")},
      {nullptr, &TBsp::Dt1, QStringLiteral("from"), QStringLiteral("DT1")},
      {nullptr, &TBsp::Dt2, QStringLiteral("to"), QStringLiteral("DT2")},
      {&TBsp::Driver, nullptr, QStringLiteral("driver"), QStringLiteral("DRIVER")},
      {&TBsp::Car, nullptr, QStringLiteral("car"), QStringLiteral("CAR")},
      {&TBsp::Avk, nullptr, QStringLiteral("kind"), QStringLiteral("AVK")},
      {&TBsp::Subdiv, nullptr, QStringLiteral("subdiv"), QStringLiteral("SUBDIV")},
      {&TBsp::Client, nullptr, QStringLiteral("client"), QStringLiteral("CLIENT")},
      {&TBsp::Tire, nullptr, {}, QStringLiteral("TIRE")},
      {&TBsp::Akb, nullptr, {}, QStringLiteral("AKB")},
      {&TBsp::Fuel, nullptr, QStringLiteral("fuel"), QStringLiteral("FUEL")},
      {&TBsp::GsmT, nullptr, {}, QStringLiteral("GSMT")},
      {&TBsp::Obj, nullptr, QStringLiteral("obj"), QStringLiteral("OBJ")},
  }};
  return table[index(f)];
}

// Null for a date field, so callers can walk all fields and skip the dates.
int* taskKey(TBsp& b, TaskField f) {
  const TaskFieldSlot& s = taskFieldSlot(f);
  return s.key ? &(b.*s.key) : nullptr;
}

const int* taskKey(const TBsp& b, TaskField f) {
  const TaskFieldSlot& s = taskFieldSlot(f);
  return s.key ? &(b.*s.key) : nullptr;
}

QDate* taskDate(TBsp& b, TaskField f) {
  const TaskFieldSlot& s = taskFieldSlot(f);
  return s.date ? &(b.*s.date) : nullptr;
}

const QDate* taskDate(const TBsp& b, TaskField f) {
  const TaskFieldSlot& s = taskFieldSlot(f);
  return s.date ? &(b.*s.date) : nullptr;
}

// A key of 0 is refused before the search, since the date rows carry 0. Only a single field's key
// matches, so a combination such as kDriver|kCar gives nullopt.
std::optional<TaskField> taskFieldOfKey(unsigned key) {
  for (TaskField f : allTaskFields())
    if (key != 0 && taskFieldInfo(f).key == key) return f;
  return std::nullopt;
}

// For example, a mask with only Driver and Car enabled gives kDriver|kCar.
unsigned ParamMask::offeredKeys() const {
  unsigned keys = 0;
  for (TaskField f : allTaskFields())
    if (enabled(f)) keys |= taskFieldInfo(f).key;
  return keys;
}

// For example, with only WorkDate and Car enabled this gives "1000100000000". An empty mask gives
// empty text, not thirteen zeros.
QString ParamMask::text() const {
  if (isEmpty()) return {};
  QString s;
  for (TaskField f : allTaskFields()) s += QLatin1Char(enabled(f) ? '1' : '0');
  return s;
}

// Only the driver, car and subdivision lists are narrowed by rights. The dates, tire, battery and
// object get an empty statement.
QString taskListSql(TaskField f, const TUser& user) {
  const bool narrowed = rights::isRestricted(user);
  switch (f) {
    case TaskField::Driver:
      if (narrowed)
        return QStringLiteral("select drv.* from AVDRIVER drv") + rights::driverJoin(user) +
               QStringLiteral(" where DISMISS=0 and ") + rights::driverCondition(user) +
               QStringLiteral(" order by INITIALS");
      return QStringLiteral("select * from AVDRIVER where DISMISS=0 order by INITIALS");
    case TaskField::Car: {
      // Joined to the marks from the vehicle's side: a vehicle whose mark is not set stays in
      // the list.
      QString sql = QStringLiteral(
                        "select CR.CAR,CR.DISMISS,CR.STNUMBER,MRK.NAME from AVCAR CR left join "
                        "AVMARK MRK on MRK.MARK=CR.MARK") +
                    rights::vehicleJoin(user) + QStringLiteral(" where  CR.DISMISS=0");
      // vehicleCondition is empty for an administrator, so " and " is added only when the list is
      // narrowed; otherwise the statement would end in a bare "and".
      if (narrowed) sql += QStringLiteral(" and ") + rights::vehicleCondition(user);
      return sql + QStringLiteral(" order by STNUMBER");
    }
    case TaskField::VehicleType:
      return QStringLiteral("select * from AVKIND order by KIND");
    case TaskField::Subdivision:
      // subdivisionCondition brings its own " where DISMISS=0", so the narrowed statement adds no
      // where of its own.
      if (narrowed)
        return QStringLiteral("select sv.SUBDIV,sv.DISMISS,sv.NAME,sv.FNAME from AVSUBDIV sv") +
               rights::subdivisionJoin(user) + rights::subdivisionCondition(user) +
               QStringLiteral(" order by NAME");
      return QStringLiteral(
          "select SUBDIV,DISMISS,NAME,FNAME from AVSUBDIV where DISMISS=0 order by NAME");
    case TaskField::Client:
      return QStringLiteral(
          "select CLIENT,DISMISS,NAME from AVCLIENT where DISMISS=0 order by "
          "CLIENT");
    case TaskField::Fuel:
      return QStringLiteral("select * from AVFUEL order by FUEL");
    case TaskField::FillKind:
      return QStringLiteral("select * from AVGSMT order by AVGSMT");
    default:
      return {};
  }
}

// The condition uses the row's bare columns, with no alias, because a lookup's search statement
// has no join. Drivers and cars share the rule on their SUBDIV column.
QString taskSearchCondition(TaskField f, const TUser& user) {
  const bool narrowed = rights::isRestricted(user);
  const QString dismiss = QStringLiteral("DISMISS=0");
  switch (f) {
    case TaskField::Driver:
    case TaskField::Car:
      if (narrowed)
        return dismiss + QStringLiteral(" and ") +
               rights::grantedOrNoSubdivision(user, QStringLiteral("SUBDIV"));
      return dismiss;
    case TaskField::Subdivision:
      if (narrowed)
        return dismiss + QStringLiteral(" and ") +
               rights::subdivisionGranted(user, QStringLiteral("SUBDIV"));
      return dismiss;
    case TaskField::Client:
      return dismiss;
    default:
      return {};
  }
}

// Vehicle type, subdivision, client, fuel and fill kind get no name field. Non-lookup fields keep
// an empty table and key field.
FieldSpec taskLookupSpec(TaskField f, const TUser& user) {
  FieldSpec s;
  s.kind = FieldSpec::Lookup;
  s.label = taskFieldInfo(f).caption;
  s.lookupSql = taskListSql(f, user);
  s.lookupCondition = taskSearchCondition(f, user);
  s.picker = taskFieldInfo(f).picker;
  switch (f) {
    case TaskField::Driver:
      s.lookupTable = QStringLiteral("AVDRIVER");
      s.lookupKeyField = QStringLiteral("DRIVER");
      s.lookupNameField = QStringLiteral("FULLINIT");
      break;
    case TaskField::Car:
      s.lookupTable = QStringLiteral("AVCAR");
      s.lookupKeyField = QStringLiteral("CAR");
      s.lookupNameField = QStringLiteral("STNUMBER");
      break;
    case TaskField::VehicleType:
      s.lookupTable = QStringLiteral("AVKIND");
      s.lookupKeyField = QStringLiteral("KIND");
      break;
    case TaskField::Subdivision:
      s.lookupTable = QStringLiteral("AVSUBDIV");
      s.lookupKeyField = QStringLiteral("SUBDIV");
      break;
    case TaskField::Client:
      s.lookupTable = QStringLiteral("AVCLIENT");
      s.lookupKeyField = QStringLiteral("CLIENT");
      break;
    case TaskField::Fuel:
      s.lookupTable = QStringLiteral("AVFUEL");
      s.lookupKeyField = QStringLiteral("FUEL");
      break;
    case TaskField::FillKind:
      s.lookupTable = QStringLiteral("AVGSMT");
      s.lookupKeyField = QStringLiteral("AVGSMT");
      break;
    default:
      break;
  }
  // The edited field is the key column, so it stays empty for a field with no lookup table.
  s.field = s.lookupKeyField;
  return s;
}

// ---------------------------------------------------------------------------------- the rules

void loadTaskChoices(const IniFile& settings, TBsp& bsp) {
  // Only key fields are read, so the dates keep their values in bsp. A missing entry gives 0.
  for (TaskField f : allTaskFields())
    if (int* key = taskKey(bsp, f))
      *key = settings.readInteger(kChoicesSection, taskFieldInfo(f).constant, 0);
}

// The read-only transaction is owned here and serves every query of the class. db, settings, bsp
// and user are kept as references and must outlive the object.
TaskParams::TaskParams(db::Database& db, IniFile& settings, TBsp& bsp, const TUser& user,
                       ParamMask mask)
    : db_(db),
      settings_(settings),
      read_(std::make_unique<db::Transaction>(db, db::Transaction::Access::ReadOnly)),
      bsp_(bsp),
      user_(user),
      mask_(mask) {}

TaskParams::~TaskParams() = default;

bool TaskParams::restricted() const {
  return rights::isRestricted(user_);
}

// A restricted user gets no picker for tire and battery, even when those fields can be changed.
bool TaskParams::pickerButtonEnabled(TaskField f) const {
  if (isDateField(f) || f == TaskField::Object || !changeable(f)) return false;
  if (restricted() && (f == TaskField::Tire || f == TaskField::Battery)) return false;
  return true;
}

// Checked only when part of the period can be changed. An unset date skips the check, and equal
// dates pass.
QString TaskParams::periodProblem() const {
  if (!changeable(TaskField::PeriodFrom) && !changeable(TaskField::PeriodTo)) return {};
  if (bsp_.Dt1.isValid() && bsp_.Dt2.isValid() && bsp_.Dt2 < bsp_.Dt1) return kPeriodReversed;
  return {};
}

int TaskParams::pickerRights(TaskField f) const {
  // A restricted user chooses here but changes no reference book: the lists open for him as
  // they open from his menu.
  const int granted = taskFieldInfo(f).pickerRights;
  // Of the field's picker rights, a restricted user keeps only the kView bit.
  return restricted() ? (granted & rights::kView) : granted;
}

bool TaskParams::shownWhenOff(TaskField f) {
  return f == TaskField::Driver || f == TaskField::Car;
}

// 0 for a date field, just as date() gives a null QDate for a key field.
int TaskParams::key(TaskField f) const {
  const int* k = taskKey(bsp_, f);
  return k ? *k : 0;
}

QDate TaskParams::date(TaskField f) const {
  const QDate* d = taskDate(bsp_, f);
  return d ? *d : QDate();
}

// Any date is stored, even an invalid one; the period's order is checked only by periodProblem.
bool TaskParams::setDate(TaskField f, const QDate& d) {
  QDate* field = taskDate(bsp_, f);
  if (!field || !changeable(f)) return false;
  *field = d;
  return true;
}

// Nothing changes for a date field, a field that cannot be changed, an attempt to clear tire or
// battery to 0, or the key already chosen. Otherwise the key is stored before any reading.
// Choosing car 7, for example, clears the tire and battery and sets the driver from car 7's
// fastening, and all four values are written to the settings.
TaskParams::Change TaskParams::choose(TaskField f, int key) {
  Change c;
  int* current = taskKey(bsp_, f);
  if (!current || !changeable(f)) return c;
  if ((f == TaskField::Tire || f == TaskField::Battery) && key == 0) return c;
  if (*current == key) return c;
  *current = key;
  c.changed = true;
  QList<QPair<QString, int>> rows{{taskFieldInfo(f).constant, key}};
  try {
    if (f == TaskField::Car) {
      c.vehicleChanged = true;
      // The tires and batteries of the old vehicle are no choice for the new one.
      bsp_.Tire = 0;
      bsp_.Akb = 0;
      rows.append({taskFieldInfo(TaskField::Tire).constant, 0});
      rows.append({taskFieldInfo(TaskField::Battery).constant, 0});
      // Tire and Akb are cleared before this read, so a failure here leaves them at 0 with Driver
      // unchanged. The rows then lack the driver.
      bsp_.Driver = firstDriver(key);
      rows.append({taskFieldInfo(TaskField::Driver).constant, bsp_.Driver});
    }
  } catch (const db::DbError& e) {
    c.error = db::userMessage(e);
  }
  // The settings are written even after a failed read. A write error then replaces the read error
  // in c.error.
  try {
    write(rows);
  } catch (const std::exception& e) {
    c.error = db::userMessage(e);
  }
  return c;
}

void TaskParams::write(const QList<QPair<QString, int>>& rows) {
  for (const auto& [id, key] : rows) settings_.writeInteger(kChoicesSection, id, key);
}

// The first driver fastened to the car with FIRSTDR=1, by lowest FASTEN; 0 when there is none.
int TaskParams::firstDriver(int car) {
  db::Query q(db_, read_.get());
  q.setSql(QStringLiteral(
      "select DRIVER from AVFASTENING where CAR=:CAR and FIRSTDR=1 order by FASTEN"));
  q.param(QStringLiteral("CAR")).setInt(car);
  q.open();
  return q.isEmpty() ? 0 : static_cast<int>(q.field(0).asInt());
}

QString TaskParams::markName(int car) {
  db::Query q(db_, read_.get());
  q.setSql(
      QStringLiteral("select MRK.NAME from AVCAR CR left join AVMARK MRK on MRK.MARK=CR.MARK "
                     "where CR.CAR=:CAR"));
  q.param(QStringLiteral("CAR")).setInt(car);
  q.open();
  // Empty when the vehicle is not found; a found name loses its trailing spaces.
  return q.isEmpty() ? QString() : chopped(q.field(0).asString());
}

// The car's tires or batteries that are not dismissed, in key order. keep is the key chosen now;
// it is appended when it is not among them, so the current choice stays in the list. A keep of 0
// or less asks for nothing. For example, with tires 3 and 5 on the car and keep 9, the list is 3,
// 5, 9, and 9 is read by key whatever its DISMISS or CAR.
QList<LookupItem> TaskParams::vehicleItems(TaskField f, int car, int keep) {
  const bool tire = f == TaskField::Tire;
  const QString keyField = tire ? QStringLiteral("TIRE") : QStringLiteral("AKB");
  const QString numberField = tire ? QStringLiteral("SERIAL") : QStringLiteral("NUMBER");
  const QString table = tire ? QStringLiteral("AVTIRE") : QStringLiteral("AVAKB");
  QList<LookupItem> items;
  auto add = [&](db::Query& q) {
    // Trimmed once more so that an empty number leaves no trailing space.
    const QString text = chopped(q[QStringLiteral("NAME")].asString()) + QLatin1Char(' ') +
                         q[numberField].asString();
    items.append({static_cast<int>(q[keyField].asInt()), chopped(text)});
  };
  db::Query q(db_, read_.get());
  q.setSql(QStringLiteral("select %1,CAR,NAME,%2 from %3 where DISMISS=0 and CAR=:CAR order by %1")
               .arg(keyField, numberField, table));
  q.param(QStringLiteral("CAR")).setInt(car);
  bool kept = keep <= 0;
  for (q.open(); !q.eof(); q.next()) {
    add(q);
    kept = kept || items.last().key == keep;
  }
  // Closed so the same query can be given the second statement.
  q.close();
  if (!kept) {
    q.setSql(QStringLiteral("select %1,NAME,%2 from %3 where %1=:KEY")
                 .arg(keyField, numberField, table));
    q.param(QStringLiteral("KEY")).setInt(keep);
    q.open();
    if (!q.isEmpty()) add(q);
  }
  return items;
}

QStringList TaskParams::objectLines() {
  // ObjectLines reads through this query, on the read transaction.
  db::Query q(db_, read_.get());
  QStringList lines;
  ObjectLines(q, lines);
  return lines;
}

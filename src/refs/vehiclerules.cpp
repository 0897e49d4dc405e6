/*
 * Implements the vehicle rules used by the vehicle windows: checks computed from values passed in
 * (driver pairs, the work schedule) and short reads of AVCAR, AVFASTENING, AVDRIVER and AVMARK.
 * Every query runs in the transaction the caller passes and binds the vehicle key as a parameter;
 * none writes.
 */
#include "refs/vehiclerules.h"

#include "framework/editrecord.h"
#include "platform/query.h"

namespace vehiclerules {

// A missing driver is refused before the list is read. For each other pair, the pair itself is
// skipped by its non-zero key, and a second first driver is reported before a repeated driver.
// E.g. pair {5, driver 3, first} against {5,3,first} and {7,4,first}: the first entry is skipped,
// the second gives SecondFirstDriver.
PairRefusal checkDriverPair(const DriverPair& pair, const QList<DriverPair>& pairsOfVehicle) {
  if (pair.driver == 0) return PairRefusal::NoDriver;
  for (const DriverPair& other : pairsOfVehicle) {
    if (pair.fasten != 0 && other.fasten == pair.fasten) continue;  // the pair itself
    if (pair.first && other.first) return PairRefusal::SecondFirstDriver;
    if (other.driver == pair.driver) return PairRefusal::RepeatedDriver;
  }
  return PairRefusal::None;
}

QList<DriverPair> driverPairs(db::Database& db, db::Transaction& tr, int car) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select FASTEN, DRIVER, FIRSTDR from AVFASTENING where CAR = :CAR"));
  q.param(QStringLiteral("CAR")).setInt(car);
  q.open();
  QList<DriverPair> out;
  for (; !q.eof(); q.next()) {
    // Only FIRSTDR equal to 1 marks a first driver; any other value reads as false.
    out.append({int(q.field(0).asInt()), int(q.field(1).asInt()), q.field(2).asInt() == 1});
  }
  return out;
}

QVariantMap vehicleNullDefaults() {
  QVariantMap out;
  for (const char* field :
       {"SUBDIV",  "CLIENT", "ROUTE", "FUEL",    "CODFC",  "TRAILER", "KIND",   "MARK",
        "HBREAK",  "MBREAK", "HIN",   "MINUTIN", "HOUT",   "MOUT",    "KMNORM", "HNORM",
        "KMLIMIT", "HLIMIT", "STKM",  "STHOURS", "ZDNKOD", "POWR",    "TWO",    "TMOTO"})
    out.insert(QString::fromLatin1(field), QVariant::fromValue(qint64(0)));
  for (const char* field : {"WEIGHT", "TONNAGE"}) out.insert(QString::fromLatin1(field), 0.0);
  for (const char* field : {"VIN", "MODELTC", "TYPETC", "CATEGORY"})
    out.insert(QString::fromLatin1(field), QString());
  out.insert(QStringLiteral("INVENT"), QStringLiteral("-"));
  return out;
}

ScheduleProblem checkSchedule(const EditRecord& record) {
  const struct {
    const char* field;
    const char* what;
    int max;
  } parts[] = {
      {"HIN", "График работы: часы начала", 23}, {"MINUTIN", "График работы: минуты начала", 59},
      {"HOUT", "График работы: часы конца", 23}, {"MOUT", "График работы: минуты конца", 59},
      {"HBREAK", "Перерыв: часы", 23},           {"MBREAK", "Перерыв: минуты", 59},
  };
  for (const auto& p : parts) {
    const QString field = QString::fromLatin1(p.field);
    const QVariant v = record.value(field);
    // A missing or null box counts as 0. E.g. MINUTIN 75 returns field MINUTIN with "… допустимы
    // значения от 0 до 59, введено 75."; only the first box out of range is reported.
    const qint64 value = (!v.isValid() || v.isNull()) ? 0 : v.toLongLong();
    if (value < 0 || value > p.max)
      return {field, QStringLiteral("%1 — допустимы значения от 0 до %2, введено %3.")
                         .arg(QString::fromUtf8(p.what))
                         .arg(p.max)
                         .arg(value)};
  }
  return {};
}

bool stateNumberInService(db::Database& db, db::Transaction& tr, int car, const QString& stnumber) {
  const QString number = stnumber.trimmed();
  // A blank number never counts as a duplicate, and no query is run for it.
  if (number.isEmpty()) return false;
  db::Query q(db, &tr);
  // The vehicle itself, keys of 0 or below and dismissed vehicles are excluded; both sides are
  // compared trimmed and upper-cased, and one match is enough.
  q.setSql(
      QStringLiteral("select first 1 CAR from AVCAR where DISMISS=0 and CAR>0 and CAR<>:CAR and "
                     "upper(trim(STNUMBER))=upper(cast(:STNUMBER as varchar(10)))"));
  q.param(QStringLiteral("CAR")).setInt(car);
  q.param(QStringLiteral("STNUMBER")).setString(number);
  q.open();
  return !q.isEmpty();
}

QString duplicateStateNumberQuestion(const QString& stnumber) {
  return QStringLiteral("Автомобиль с гос. номером %1 уже есть в справочнике. Всё равно записать?")
      .arg(stnumber.trimmed());
}

VehicleDrivers vehicleDrivers(db::Database& db, db::Transaction& tr, int car) {
  db::Query q(db, &tr);
  // The first driver first, then one of the others.
  q.setSql(QStringLiteral(
      "select FS.FIRSTDR, DR.FULLINIT from AVFASTENING FS join AVDRIVER DR on DR.DRIVER=FS.DRIVER "
      "where FS.CAR=:CAR order by FS.FIRSTDR desc, FS.FASTEN"));
  q.param(QStringLiteral("CAR")).setInt(car);
  q.open();
  VehicleDrivers out;
  for (; !q.eof(); q.next()) {
    // Rows arrive with first drivers first, then by FASTEN; each slot keeps only the first name it
    // receives, so "other" is the attached non-first driver with the lowest FASTEN.
    QString& slot = q.field(0).asInt() == 1 ? out.first : out.other;
    if (slot.isEmpty()) slot = q.field(1).asString();
  }
  return out;
}

VehicleTitle vehicleTitle(db::Database& db, db::Transaction& tr, int car) {
  db::Query q(db, &tr);
  q.setSql(
      QStringLiteral("select CR.STNUMBER, MR.NAME from AVCAR CR "
                     "left join AVMARK MR on MR.MARK=CR.MARK where CR.CAR=:CAR"));
  q.param(QStringLiteral("CAR")).setInt(car);
  q.open();
  // No such vehicle gives an empty title; the left join keeps the state number when the mark row
  // is missing.
  if (q.isEmpty()) return {};
  return {q.field(0).asString().trimmed(), q.field(1).asString().trimmed()};
}

}  // namespace vehiclerules

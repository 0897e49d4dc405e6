#pragma once

#include "reports/waybillforms/printrules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace waybillforms {

// One row as read, by field name; a field that is missing or null reads as zero, empty or an
// invalid date, as an empty box on paper.
class Record {
 public:
  Record() = default;
  Record(std::initializer_list<std::pair<QString, QVariant>> values) : values_(values) {}
  void set(const QString& field, const QVariant& value) { values_.insert(field, value); }
  QVariant value(const QString& field) const { return values_.value(field); }
  qint64 integer(const QString& field) const;
  Decimal4 decimal(const QString& field) const;
  QString text(const QString& field) const;  // without trailing blanks
  QDate date(const QString& field) const;
  QDateTime stamp(const QString& field) const;

 private:
  QHash<QString, QVariant> values_;
};

// The organisation as its constants name it.
struct Organisation {
  QString division;  // DIVISION
  QString address;   // ADDRESS
  QString okpo;      // OKPO
  QString ogrn;      // OGRN
  QString phone;     // ORGPHONE
};

// Everything a form of one waybill prints.
struct WaybillData {
  // The waybill (every AVROADLIST column) with its vehicle's STNUMBER, INVENT; the mark MARKNAME;
  // the driver's FULLINIT, INITIALS, SERTIFICATE, TN, CLASS; the client CLNAME, CLADDRESS; the
  // route RTNM; the fuel FLNAME, ZDNKOD; the vehicle's subdivision SDNM; the trailer's
  // TRSTNUMBER and mark TRMARKNAME.
  Record waybill;
  // The clients served, in the order they were entered: HIN, MINUTIN, HOUT, MOUT, HOURS,
  // MINUTES, KM of the line; CLNAME, INTERN, ADDRESS, CLKMIN of the client; RTNAME of the route.
  QList<Record> clients;
  std::optional<Prices> prices;  // none: the vehicle has no price row
  bool printDeparture = false;   // the waybill's print options (OPTPRINTRL)
  bool printReturn = false;
  Organisation organisation;
  int clientMode = 0;  // the constant CLIENT as the settings of the run hold it
  QString dispatcher;  // the constant MAINCHIEF: who signs the waybill out
  // How the waybill's norm was reached, line by line, for a side with room to explain it.
  QStringList normLines;
};

// Reads a waybill for its forms. References are joined so that one pointing nowhere leaves its
// boxes empty and the rest of the waybill still prints; a key no waybill has gives an empty
// record. Throws db::DbError.
WaybillData readWaybill(db::Database& db, db::Transaction& tr, int key);

// A line's charge from a row of WaybillData::clients.
ServiceLine serviceLine(const Record& line);

}  // namespace waybillforms

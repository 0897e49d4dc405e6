#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace reports {

// What a waybill carries for the admission of driver and vehicle to the line, and the
// organisation's registration, as stored; an empty value is one not filled in.
struct AdmissionData {
  struct Check {
    QDateTime at;
    QString result;
    QString person;
  };
  Check medicalBefore;  // MEDPRE, MEDPRERES, MEDPRENAME
  Check medicalAfter;   // MEDPOST, MEDPOSTRES, MEDPOSTNAME
  Check release;        // TECHCHECK, TECHNAME: the vehicle let out onto the line
  QString licenceSeries;
  QString licenceNumber;
  QDate licenceDate;
  int communication = 0;  // COMMKIND, 0 for none
  int carriage = 0;       // CARRKIND
  std::optional<int> kmAtChange;
  QString ogrn;  // constants OGRN and ORGPHONE
  QString phone;
};

// Short labelled lines for a form with little room, each only when something of it is filled:
// "Предрейсовый медосмотр: 13.12.2026 07:45, допущен, Соколова Н.А.", "ВУ: 56 10 142542 от
// 04.04.2020", "ОГРН 1025600001239, тел. ..." and the like.
QStringList admissionLines(const AdmissionData& data);

// The data of a stored waybill; nothing when it is not there. Throws db::DbError.
std::optional<AdmissionData> readAdmissionData(db::Database& db, db::Transaction& tr, int roadlist);

}  // namespace reports

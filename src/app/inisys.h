#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/decimal.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace db {
class Database;
class Transaction;
}  // namespace db

// ------------------------------------------------------------------------ system initialisation

// The placeholder row with key 0 of one table: every key column uses 0 for "nothing chosen",
// and the lookup boxes show its name "Hет данных" (with a Latin H).
struct PlaceholderRow {
  QString table;
  QString keyField;
  QString insertSql;
  QString updateSql;
  QString generator;
};
// In the order in which the initialisation writes them.
const QList<PlaceholderRow>& placeholderRows();

// A constant the initialisation gives a value.
struct DefaultConstant {
  QString id;
  QString value;
};
// In the order in which they are written; AVTISINIT is not among them (it comes last).
const QList<DefaultConstant>& defaultConstants();

// Puts the placeholder rows into the reference tables and the waybill table (a row that is there
// is brought back to its placeholder values), gives the constants without a value their
// defaults (a value someone has set is kept) and marks the database initialised (AVTISINIT "1").
// A table whose placeholder row had to be inserted gets its generator set so that new keys come
// after every key in use: to 1 when the table holds no row above 0, else never below the largest
// key. All in one transaction, committed at the end; throws db::DbError after a rollback.
void initialiseDatabase(db::Database& db, db::Transaction& tr);

// True when the database says it has been initialised. Throws db::DbError.
bool databaseInitialised(db::Database& db, db::Transaction& tr);

// Texts of the initialisation window.
namespace initext {
inline const QString kDoneBefore = QStringLiteral("ИНИЦИАЛИЗАЦИЯ БЫЛА ПРОИЗВЕДЕНА РАНЕЕ !");
inline const QString kNotDone = QStringLiteral("ИНИЦИАЛИЗАЦИЯ НЕ ПРОИЗВЕДЕНА.");
inline const QString kRunning = QStringLiteral("ЖДИТЕ , ИДЕТ ИНИЦИАЛИЗАЦИЯ ...");
inline const QString kFinished = QStringLiteral("ИНИЦИАЛИЗАЦИЯ ЗАКОНЧЕНА !");
inline const QString kQuestion = QStringLiteral("Произвести расчет ?");
inline const QString kQuestionCaption = QStringLiteral("Запрос на действие");
inline const QString kSaveFailed = QStringLiteral("Ошибка сохранения данных.");
inline const QString kCalculating = QStringLiteral("ЖДИТЕ , ИДУТ ВЫЧИСЛЕНИЯ ...");
inline const QString kCalculated = QStringLiteral("ВЫЧИСЛЕНИЯ ЗАКОНЧЕНЫ !");
}  // namespace initext

// ------------------------------------------------------------------ automatic filling of fuel

// Modes of the filling (RegMode of the settings of the run).
inline constexpr int kFillAddMissing = 0;   // only rows that are missing are added
inline constexpr int kFillRecalculate = 1;  // every waybill of the period gets its rows anew

// Kinds of the fuel rows of a waybill.
inline constexpr int kFuelRemainderOut = 0;  // remainder at departure, from OSTIN
inline constexpr int kFuelFill = 1;          // fill, from LIT
inline constexpr int kFuelRemainderIn = 2;   // remainder at return, from OSTOUT
inline constexpr int kFuelConsumption = 3;   // actual consumption, from FACT

struct FuelFillSummary {
  int waybills = 0;  // waybills of the period
  int filled = 0;    // waybills whose rows change
  int rows = 0;      // rows added, changed or deleted
};

// The filling works on the rows of the waybill's own fuel only (rows of other fuels, an oil
// pair, stay as they are), on the waybills the user may see (a restricted user: the vehicles of
// his subdivisions and of none), and is worked out first and shown before anything is written.
struct FuelFillOptions {
  QDate from;  // departures within, both ends included
  QDate to;
  int mode = kFillAddMissing;
  int userKey = 0;
  int userKind = 0;  // 0 administrator: every waybill
};

// A fuel row as the filling reads and writes it; a fuel of NULL is kept as NULL.
struct FuelFillRow {
  int gsm = 0;  // 0: a row to add
  int typ = 0;
  QVariant fuel;
  Decimal4 lit;
  bool operator==(const FuelFillRow&) const = default;
};

// One row that changes, as the preview lists it: added (no old litres), changed, or deleted (no
// new litres).
struct FuelFillChange {
  QString snumber;
  QDate datein;
  QString stnumber;
  int typ = 0;
  std::optional<Decimal4> oldLit;
  std::optional<Decimal4> newLit;
};

// What one waybill gets written, with what its header and rows were read as.
struct FuelFillWaybill {
  int roadlist = 0;
  QString snumber;
  QDate datein;
  QVariant recordVersion;
  QVariant car;
  QVariant driver;
  QVariant fuel;
  QList<FuelFillRow> rowsRead;  // every row of the waybill, every fuel
  QList<FuelFillRow> inserts;
  QList<FuelFillRow> updates;
  QList<int> deletes;
};

struct FuelFillPlan {
  FuelFillOptions options;
  FuelFillSummary summary;
  QList<FuelFillWaybill> waybills;  // only those that change
  QList<FuelFillChange> changes;
};

// Works out the rows of the waybills departing in the period from the totals of their header
// (OSTIN, LIT, OSTOUT, FACT for the four kinds), writing nothing. A new row takes a new key at
// the write, the waybill's vehicle, driver and fuel, the departure date, the first day of the
// departure month as accounting date, subdivision 0 and fill kind 1; litres with their decimals.
// A waybill with a consumption row is left as it is when adding (kFillAddMissing): the others get
// the kinds their fuel lacks. Recalculating (kFillRecalculate), each kind of the waybill's fuel
// comes to one row holding the header's figure: the first row of the kind keeps its key and takes
// the litres, the others of the kind go, a missing one is added. Throws db::DbError.
FuelFillPlan planFuelRows(db::Database& db, db::Transaction& tr, const FuelFillOptions& options);

// A waybill or its rows changed by someone else after the plan read them: nothing is written.
class FuelFillOutdated : public std::runtime_error {
 public:
  explicit FuelFillOutdated(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

// Writes the plan in `tr`, all or nothing: committed at the end, rolled back on any failure.
// Throws db::DbError or FuelFillOutdated (after the rollback).
void writeFuelRows(db::Database& db, db::Transaction& tr, const FuelFillPlan& plan);

// The plan as the preview's lines: number, date, vehicle, row, was, becomes (tab-separated).
QStringList fuelFillLines(const FuelFillPlan& plan);

// The plan worked out and written at once; for an administrator unless a user is given.
FuelFillSummary fillFuelRows(db::Database& db, db::Transaction& tr, const QDate& dt1,
                             const QDate& dt2, int mode, int userKey = 0, int userKind = 0);

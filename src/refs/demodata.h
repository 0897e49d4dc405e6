#pragma once

#include <QString>

#include <functional>

namespace db {
class Database;
class Transaction;
}  // namespace db

// A believable motor pool in a new database, to try the program on: subdivisions, some forty
// vehicles of the kinds the waybill forms are printed for, their marks, fuel norms and norm
// coefficients, winter periods, drivers with their vehicles, clients, fuels, routes, fill kinds,
// fuel cards and the smaller dictionaries. Like the initialisation of the program it writes the
// rows "Hет данных" with key 0 in every reference table and marks the initialisation done; new
// keys are taken from the key procedures, so the generators stand past every key used.
//
// poolSize 0 makes the demo's own forty vehicles; a larger pool repeats its models (with their
// drivers, norms and coefficients) until that many vehicles burn fuel, for measurements.
//
// Runs in tr without committing. Expects a database fresh from the schema script.
void fillDemoData(db::Database& database, db::Transaction& tr, int poolSize = 0);

// The name a demonstration database gives itself (the NAME of its SPCONST row BASEID).
inline const QString kDemoBaseName = QStringLiteral("Демонстрационная база");

// Creates a new database at PATH filled with the motor pool (poolSize as for fillDemoData), then
// lets `more` add to it (committing its own work). Prints what it did (or why it did not) and
// returns the exit code: 0 done, 1 nothing created (a failure of `more` removes the database too).
int createDemoDatabaseCommand(const QString& path, int poolSize = 0,
                              const std::function<void(db::Database&)>& more = {});

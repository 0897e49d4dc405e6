#pragma once

#include <QString>
#include <QStringList>

#include <compare>
#include <functional>

namespace db {
class Database;
}

// Brings a database of an older schema version up to the current one, step by step. Every step
// checks what is already there before it changes anything, so a step interrupted half-way (a
// killed process, a lost connection) runs again from its start and completes.
namespace upgrade {

struct Version {
  int main = 0;
  int sub = 0;
  auto operator<=>(const Version&) const = default;
  QString text() const;  // "27" or "27.2"
};

// The version a new database is created at and every database is brought up to.
Version current();

// What a long step reports while it works: the wait window or the console shows it.
struct Progress {
  std::function<void(const QString& text)> message;
  std::function<void(int done, int total)> progress;  // within the current long step
};

enum class Outcome {
  UpToDate,  // nothing to do
  Upgraded,
  Newer,  // the database is newer than the program: refused, nothing touched
};

struct Result {
  Outcome outcome = Outcome::UpToDate;
  Version from;
  Version to;
  // Files a step wrote for the user to read (the list of carried fuel remainders).
  QStringList files;
};

// The message for a database newer than the program.
QString newerDatabaseMessage();

// The schema version recorded in the connected database ({0, 0} when none is).
Version readVersion(db::Database& database);

// Throws db::DbError, saying what to do, unless the connected database is at the program's
// version: the commands that work on a database without first upgrading it.
void requireCurrent(db::Database& database);

// Where a step writes files for the user unless told otherwise: next to a local database, else
// the user's documents.
QString defaultReportFolder(const QString& databasePath);

// Runs every step the connected database lacks, in order, up to stopAt (the current version
// unless a test stops half-way), then measures the index statistics again. Refuses (DbError)
// when other connections use the database. Throws db::DbError naming the failed step; the
// steps completed before it stay recorded. reportFolder is where a step writes files for the
// user (empty: defaultReportFolder).
Result run(db::Database& database, const Progress& progress = {}, const QString& reportFolder = {},
           Version stopAt = current());

}  // namespace upgrade

#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace db {
class Database;
}

namespace schema {

// The version a new database is created at and every database is brought up to.
constexpr int kVersion = 34;
constexpr int kSubVersion = 0;

// The database account every workstation connects with; the script grants it everything.
inline QString accountUser() {
  return QStringLiteral("IUC_CKGQBW");
}
inline QString accountPassword() {
  return QStringLiteral("mirtbox");
}

// Connects `database` to the database at path with the account, as the commands that run without
// a window do. Throws db::DbError.
void connectAsAccount(db::Database& database, const QString& path);

// The same for work that only reads (reports, a trial recalculation). The engine opens a
// database file for writing and refuses a file the user may only read (unless the database is
// marked read-only): such a local file is read through a copy in a temporary folder, removed
// with the returned holder (null when the file itself was opened). Throws db::DbError.
std::unique_ptr<QTemporaryDir> connectForReading(db::Database& database, const QString& path);

// The script that builds a new database of the current version.
QString script();

// Why a new database cannot be created at path (in Russian), or an empty string when it can.
// Only local paths are checked; a server checks its own.
QString newDatabasePathProblem(const QString& path);

// Creates a database of the current version at path with the given account, runs the script
// and leaves nothing behind when it fails. Built as buildNewDatabase builds. Throws db::DbError.
void createDatabase(const QString& path, const QString& user = accountUser(),
                    const QString& password = accountPassword(),
                    const std::function<void(int, int)>& progress = {});

// The same at exactly the path given, with no temporary name (build uses it inside its own).
void createDatabaseAt(const QString& path, const QString& user = accountUser(),
                      const QString& password = accountPassword(),
                      const std::function<void(int, int)>& progress = {});

// Builds a new database that appears under path only when it is complete. A local file is
// built under a hidden temporary name in the same folder, handed to build, and renamed to path
// when build returns; a failure removes it. A build killed half-way leaves only its temporary
// file, which the next build in that folder removes, and never a file under path. A server path
// is built in place: a client cannot rename a file on the server (a failure there still drops
// what was created). Throws db::DbError: the problems of newDatabasePathProblem, build's own.
void buildNewDatabase(const QString& path, const std::function<void(const QString& at)>& build);

// The temporary name buildNewDatabase builds a local path under, for the process pid.
QString temporaryBuildPath(const QString& path, qint64 pid);

}  // namespace schema

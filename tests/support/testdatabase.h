#pragma once

#include "platform/database.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// Where test databases live: in-process by default; on a server when the environment names one
// in VEDOMIR_TEST_SERVER (with VEDOMIR_TEST_USER and VEDOMIR_TEST_PASSWORD).
struct Target {
  QString server;
  QString user;
  QString password;
};
Target target();

// A new database in a temporary folder, connected, with a transaction set as the default.
// Removed with the fixture. Empty and WithSchema are copies of databases built once for all the
// tests of a build (the program's schema from its script); BuiltFromScript builds the schema
// afresh, as the program builds a new database. Version0 is a copy of a database as delivered
// before the first upgrade step (tests/db/upgrade/base0.sql), for the upgrade's tests.
class TestDatabase {
 public:
  enum Kind { Empty, WithSchema, BuiltFromScript, Version0 };
  explicit TestDatabase(Kind kind = WithSchema);
  ~TestDatabase();

  // The connection string (a file path, or host:path on a server).
  const QString& path() const { return path_; }
  const QString& file() const { return file_; }
  db::Database& db() { return *db_; }
  db::Transaction& tr() { return *tr_; }
  // One statement, committed; parameter parsing is off, so PSQL bodies may be run too.
  void exec(const QString& sql);
  // The rows of a query as lines "a|b|c", nulls as "<null>", texts trimmed.
  QStringList rows(const QString& sql);
  // Another connection to the same database, as a second workstation would have.
  std::unique_ptr<db::Database> connectAgain() const;

 private:
  QString file_;
  QString path_;
  std::unique_ptr<db::Database> db_;
  std::unique_ptr<db::Transaction> tr_;
};

// A temporary folder that a database server may also write into.
QString sharedTempDir();

}  // namespace testsupport

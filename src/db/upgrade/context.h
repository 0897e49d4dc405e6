#pragma once

#include "db/upgrade/upgrade.h"

#include <QString>

#include <functional>
#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace upgrade {

class SchemaScript;

// What a step works with: the connection, one transaction, questions about what the database
// already holds, and DDL that does nothing when its work is already done. Names are upper-case
// unless they were created quoted ("CarKindFuel").
class Context {
 public:
  Context(db::Database& database, db::Transaction& tr, const SchemaScript& script,
          const Progress& progress, QString reportFolder);

  db::Database& database() { return database_; }
  db::Transaction& transaction() { return tr_; }
  const SchemaScript& script() const { return script_; }
  const QString& reportFolder() const { return reportFolder_; }

  // One statement with parameter parsing off, committed at once: DDL must be committed before
  // the next statement can use its objects.
  void exec(const QString& sql);
  void commit();

  // The first column of the first row of a query, empty when it returns none.
  QString scalar(const QString& sql);

  bool hasTable(const QString& table);
  bool hasColumn(const QString& table, const QString& column);
  bool hasIndex(const QString& index);
  bool hasTrigger(const QString& trigger);
  bool hasProcedure(const QString& procedure);
  bool hasFunction(const QString& function);
  bool hasGenerator(const QString& generator);
  bool hasDomain(const QString& domain);
  bool hasConstraint(const QString& table, const QString& constraint);
  bool hasConstant(const QString& id);

  // Each does nothing when the object already is (or already is not) there.
  void addColumn(const QString& table, const QString& column, const QString& type);
  // The column as the new database's script declares it.
  void addColumnFromScript(const QString& table, const QString& column);
  void dropColumn(const QString& table, const QString& column);
  void dropConstraint(const QString& table, const QString& constraint);
  void dropIndex(const QString& index);
  void dropTrigger(const QString& trigger);
  void dropTable(const QString& table);
  void dropProcedure(const QString& procedure);
  void dropGenerator(const QString& generator);
  void dropDomain(const QString& domain);
  // Creates the object from the new database's script when it is missing ("TABLE", "GENERATOR",
  // "PROCEDURE", "TRIGGER", "INDEX", "FUNCTION", "DOMAIN").
  void create(const QString& kind, const QString& name);
  // Procedures and triggers: brought to the script's form whether they exist or not.
  void createOrAlter(const QString& kind, const QString& name);
  // Puts the columns of every table in the order the script declares them: columns added by
  // ALTER TABLE come last, and some rows are inserted by position.
  void orderColumnsAsScript();
  // The rights the script gives on an object (a server database created by another account is
  // otherwise closed to the program's account), and its descriptions: of a table and its
  // columns, or of one column ("AVTIRE.GOSTORTU"). Harmless to repeat.
  void grantAsScript(const QString& object);
  void describeAsScript(const QString& object);
  // A function of the script, written in PSQL, with its rights. An external declaration of the
  // same name, from an older release, cannot be called here (the server runs no external
  // modules), so it gives way.
  void createFunction(const QString& function);
  // A row of SPCONST, when there is none with that id yet.
  void insertConstant(const QString& id, const QString& name, const QString& value);

  void message(const QString& text) const;
  void progress(int done, int total) const;

  // The value of SPCONST CLIENT as it was before this run began (empty when there was none).
  QString clientModeAtStart;
  // Files written for the user (the steps append).
  QStringList files;

 private:
  bool exists(const QString& sql, const QStringList& values);

  db::Database& database_;
  db::Transaction& tr_;
  const SchemaScript& script_;
  const Progress& progress_;
  QString reportFolder_;
};

// One step of the upgrade: it runs when the database's version is below its own.
struct Step {
  Version version;
  QString title;  // shown while it runs, "Шаг 19: участки маршрута ..."
  std::function<void(Context&)> run;
};

// The steps in order, from the files that hold them.
void addSteps1To17(std::vector<Step>& steps);
void addSteps18To33(std::vector<Step>& steps);
void addStep34(std::vector<Step>& steps);

}  // namespace upgrade

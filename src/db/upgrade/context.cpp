/*
 * Implements the upgrade Context. Every helper runs its statements through db::Query inside the
 * one transaction the context was given, and exec commits that transaction after each statement so
 * later statements can use the new objects. The has* questions read the server's RDB$ system
 * tables with bound parameters through exists. Each add, drop and create helper asks first and
 * acts only when work is left, so a step can run again over a database it already changed. create,
 * createOrAlter, grantAsScript and describeAsScript take their text from the SchemaScript, so an
 * upgraded database gets the definitions a new one gets.
 */
#include "db/upgrade/context.h"

#include "db/upgrade/schemascript.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"

#include <QRegularExpression>

namespace upgrade {

namespace {

// Wraps a name in double quotes so the server takes it exactly as given: a name stored upper-case
// must be passed upper-case, just as the has* lookups compare names exactly.
QString quoted(const QString& name) {
  return QLatin1Char('"') + name + QLatin1Char('"');
}

}  // namespace

Context::Context(db::Database& database, db::Transaction& tr, const SchemaScript& script,
                 const Progress& progress, QString reportFolder)
    : database_(database),
      tr_(tr),
      script_(script),
      progress_(progress),
      reportFolder_(std::move(reportFolder)) {}

// Parameter checking is off so that colons inside DDL or a PSQL body are not read as parameters.
// unprepare releases the statement before the commit, and the commit lets the next statement use
// whatever this one created.
void Context::exec(const QString& sql) {
  db::Query q(database_, &tr_);
  q.setParamCheck(false);
  q.setSql(sql);
  q.exec();
  q.unprepare();
  tr_.commit();
}

// Commits the shared transaction for work a step did through its own queries, which, unlike exec,
// do not commit.
void Context::commit() {
  tr_.commit();
}

// No rows gives a null QString, which compares equal to an empty string, so callers can test the
// result with isEmpty.
QString Context::scalar(const QString& sql) {
  db::Query q(database_, &tr_);
  q.setSql(sql);
  q.open();
  return q.eof() ? QString() : q.field(0).asString();
}

// Binds values to :P0, :P1 and so on in list order, so the SQL must name its parameters that way.
// The result is true when the query yields at least one row.
bool Context::exists(const QString& sql, const QStringList& values) {
  db::Query q(database_, &tr_);
  q.setSql(sql);
  for (int i = 0; i < values.size(); ++i)
    q.param(QStringLiteral("P%1").arg(i)).setString(values[i]);
  q.open();
  return !q.eof();
}

bool Context::hasTable(const QString& table) {
  return exists(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :P0"),
                {table});
}

bool Context::hasColumn(const QString& table, const QString& column) {
  return exists(QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :P0 "
                               "and RDB$FIELD_NAME = :P1"),
                {table, column});
}

bool Context::hasIndex(const QString& index) {
  return exists(QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = :P0"), {index});
}

bool Context::hasTrigger(const QString& trigger) {
  return exists(QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = :P0"),
                {trigger});
}

bool Context::hasProcedure(const QString& procedure) {
  return exists(QStringLiteral("select 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :P0"),
                {procedure});
}

bool Context::hasFunction(const QString& function) {
  return exists(QStringLiteral("select 1 from RDB$FUNCTIONS where RDB$FUNCTION_NAME = :P0"),
                {function});
}

bool Context::hasGenerator(const QString& generator) {
  return exists(QStringLiteral("select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = :P0"),
                {generator});
}

bool Context::hasDomain(const QString& domain) {
  return exists(QStringLiteral("select 1 from RDB$FIELDS where RDB$FIELD_NAME = :P0"), {domain});
}

bool Context::hasConstraint(const QString& table, const QString& constraint) {
  return exists(QStringLiteral("select 1 from RDB$RELATION_CONSTRAINTS where "
                               "RDB$RELATION_NAME = :P0 and RDB$CONSTRAINT_NAME = :P1"),
                {table, constraint});
}

// Looks in the program's own SPCONST table rather than a system table; insertConstant relies on it
// to keep the first row of an id.
bool Context::hasConstant(const QString& id) {
  return exists(QStringLiteral("select 1 from SPCONST where IDCONST = :P0"), {id});
}

// The type is pasted as text after the quoted names. For example, addColumn("AVCAR", "NORMA",
// "DOM_CAR_WEIGHT") runs ALTER TABLE "AVCAR" ADD "NORMA" DOM_CAR_WEIGHT. A column that already
// exists keeps its type, whatever type it has.
void Context::addColumn(const QString& table, const QString& column, const QString& type) {
  if (hasColumn(table, column)) return;
  exec(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(quoted(table), quoted(column), type));
}

// A column the script does not declare throws, rather than being added with an empty type.
void Context::addColumnFromScript(const QString& table, const QString& column) {
  const QString type = script_.columnType(table, column);
  if (type.isEmpty())
    throw db::DbError(
        QStringLiteral("В сценарии новой базы данных нет столбца %1.%2.").arg(table, column));
  addColumn(table, column, type);
}

// Each drop helper asks first and returns quietly when the object is already gone, so a step rerun
// after a partial failure does not stop on a missing object.
void Context::dropColumn(const QString& table, const QString& column) {
  if (!hasColumn(table, column)) return;
  exec(QStringLiteral("ALTER TABLE %1 DROP %2").arg(quoted(table), quoted(column)));
}

void Context::dropConstraint(const QString& table, const QString& constraint) {
  if (!hasConstraint(table, constraint)) return;
  exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(quoted(table), quoted(constraint)));
}

void Context::dropIndex(const QString& index) {
  if (hasIndex(index)) exec(QStringLiteral("DROP INDEX %1").arg(quoted(index)));
}

void Context::dropTrigger(const QString& trigger) {
  if (hasTrigger(trigger)) exec(QStringLiteral("DROP TRIGGER %1").arg(quoted(trigger)));
}

void Context::dropTable(const QString& table) {
  if (hasTable(table)) exec(QStringLiteral("DROP TABLE %1").arg(quoted(table)));
}

void Context::dropProcedure(const QString& procedure) {
  if (hasProcedure(procedure)) exec(QStringLiteral("DROP PROCEDURE %1").arg(quoted(procedure)));
}

void Context::dropGenerator(const QString& generator) {
  // hasGenerator looks in RDB$GENERATORS while the drop uses the SEQUENCE keyword; the server
  // treats the two as one kind of object.
  if (hasGenerator(generator)) exec(QStringLiteral("DROP SEQUENCE %1").arg(quoted(generator)));
}

void Context::dropDomain(const QString& domain) {
  if (hasDomain(domain)) exec(QStringLiteral("DROP DOMAIN %1").arg(quoted(domain)));
}

// The kind is upper-cased, so "table" and "TABLE" both work. The script is consulted before the
// database, so a name missing from the script throws even when the object exists. An existing
// object is kept as it stands and is not compared with the script.
void Context::create(const QString& kind, const QString& name) {
  const QString k = kind.toUpper();
  const QString statement = script_.statement(k, name);
  if (statement.isEmpty())
    throw db::DbError(
        QStringLiteral("В сценарии новой базы данных нет объекта %1 %2.").arg(k, name));
  // Each accepted kind maps to its has* question. Any other kind throws instead of running the
  // statement unchecked.
  bool present = false;
  if (k == QLatin1String("TABLE"))
    present = hasTable(name);
  else if (k == QLatin1String("GENERATOR"))
    present = hasGenerator(name);
  else if (k == QLatin1String("PROCEDURE"))
    present = hasProcedure(name);
  else if (k == QLatin1String("TRIGGER"))
    present = hasTrigger(name);
  else if (k == QLatin1String("INDEX"))
    present = hasIndex(name);
  else if (k == QLatin1String("FUNCTION"))
    present = hasFunction(name);
  else if (k == QLatin1String("DOMAIN"))
    present = hasDomain(name);
  else
    throw db::DbError(QStringLiteral("Неизвестный вид объекта базы данных: %1.").arg(k));
  if (!present) exec(statement);
}

// Rewrites the head so that CREATE or CREATE OR ALTER, in any case and spacing, becomes CREATE OR
// ALTER. For example, "create   procedure P" becomes "CREATE OR ALTER procedure P". The statement
// runs every time, with no has* check. The pattern is anchored at the very start of the statement.
void Context::createOrAlter(const QString& kind, const QString& name) {
  const QString k = kind.toUpper();
  QString statement = script_.statement(k, name);
  if (statement.isEmpty())
    throw db::DbError(
        QStringLiteral("В сценарии новой базы данных нет объекта %1 %2.").arg(k, name));
  static const QRegularExpression head(QStringLiteral("^CREATE\\s+(OR\\s+ALTER\\s+)?"),
                                       QRegularExpression::CaseInsensitiveOption);
  statement.replace(head, QStringLiteral("CREATE OR ALTER "));
  exec(statement);
}

// Walks the script's columns in order, skips those the table lacks, and keeps position as the
// index the next present column should have. A column found elsewhere is moved with ALTER COLUMN
// POSITION, which counts from 1, and order is changed the same way locally, so later indices match
// the table without rereading it. For example, with the table at A,C,B and the script at A,B,C: A
// stays at 0, B (index 2) moves to position 2, order becomes A,B,C, and C already sits at 2.
// Columns absent from the script end up after the rest.
void Context::orderColumnsAsScript() {
  for (const QString& table : script_.tables()) {
    QStringList order;  // the table's columns as they stand, kept in step with each move
    {
      db::Query q(database_, &tr_);
      q.setSql(
          QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where "
                         "RDB$RELATION_NAME = :T order by RDB$FIELD_POSITION"));
      q.param(QStringLiteral("T")).setString(table);
      // trim is needed because the system table stores names padded to a fixed width; without it,
      // contains would never match a script column.
      for (q.open(); !q.eof(); q.next()) order << q.field(0).asString();
    }
    int position = 0;
    for (const QString& column : script_.columns(table)) {
      if (!order.contains(column)) continue;
      if (order.indexOf(column) != position) {
        exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 POSITION %3")
                 .arg(quoted(table), quoted(column))
                 .arg(position + 1));
        order.removeOne(column);
        order.insert(position, column);
      }
      ++position;
    }
  }
}

namespace {

// The statements of the script of a kind ("GRANT", "COMMENT") whose object, as the pattern's
// first group reads it, is `object` or a column of it ("TABLE.COLUMN" for a table).
QStringList scriptStatementsOn(const SchemaScript& script, const QString& kind,
                               const QRegularExpression& pattern, const QString& object) {
  // A quoted name is compared as written without its quotes, and an unquoted one upper-cased, as
  // the server stores them. A name that starts with object and a dot is a column of it. For
  // example, object AVTIRE matches COMMENT ON COLUMN avtire.GOSTORTU, read as AVTIRE.GOSTORTU, but
  // not AVTIRES.
  QStringList found;
  for (const QString& statement : script.statements(kind)) {
    const auto m = pattern.match(statement);
    if (!m.hasMatch()) continue;
    QString name = m.captured(1);
    name = name.startsWith(QLatin1Char('"')) ? name.mid(1, name.size() - 2) : name.toUpper();
    if (name == object || name.startsWith(object + QLatin1Char('.'))) found << statement;
  }
  return found;
}

}  // namespace

// The optional kind word lets both ON TABLE X and ON X match. The lazy privilege list stops at the
// first ON that is followed by a name and TO.
void Context::grantAsScript(const QString& object) {
  static const QRegularExpression grant(
      QStringLiteral(
          R"(^GRANT\s+.+?\s+ON\s+(?:(?:TABLE|GENERATOR|SEQUENCE|PROCEDURE|FUNCTION)\s+)?)"
          R"(("[^"]+"|[A-Za-z0-9_$]+)\s+TO\s)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  for (const QString& statement :
       scriptStatementsOn(script_, QStringLiteral("GRANT"), grant, object))
    exec(statement);
}

// Only COMMENT ON TABLE and COMMENT ON COLUMN are matched, and a column's dotted name is captured
// whole, so describeAsScript on a table also reruns its columns' descriptions.
void Context::describeAsScript(const QString& object) {
  static const QRegularExpression comment(
      QStringLiteral(R"(^COMMENT\s+ON\s+(?:TABLE|COLUMN)\s+([A-Za-z0-9_$.]+)\s+IS\s)"),
      QRegularExpression::CaseInsensitiveOption);
  for (const QString& statement :
       scriptStatementsOn(script_, QStringLiteral("COMMENT"), comment, object))
    exec(statement);
}

// A function with a nonzero legacy flag is an external declaration. It is dropped first, so that
// createOrAlter then creates the script's PSQL function under that name, and the grants follow.
void Context::createFunction(const QString& function) {
  if (exists(QStringLiteral("select 1 from RDB$FUNCTIONS where RDB$FUNCTION_NAME = :P0 and "
                            "coalesce(RDB$LEGACY_FLAG, 0) <> 0"),
             {function}))
    exec(QStringLiteral("DROP EXTERNAL FUNCTION %1").arg(quoted(function)));
  createOrAlter(QStringLiteral("FUNCTION"), function);
  grantAsScript(function);
}

// A null QString is stored as SQL NULL, while an empty non-null string is stored as an empty
// string. An id already present keeps its row and its values. Unlike exec, nothing is committed
// here.
void Context::insertConstant(const QString& id, const QString& name, const QString& value) {
  if (hasConstant(id)) return;
  db::Query q(database_, &tr_);
  q.setSql(QStringLiteral("insert into SPCONST (IDCONST, NAME, CNST) values (:ID, :N, :V)"));
  q.param(QStringLiteral("ID")).setString(id);
  name.isNull() ? q.param(QStringLiteral("N")).setNull()
                : q.param(QStringLiteral("N")).setString(name);
  value.isNull() ? q.param(QStringLiteral("V")).setNull()
                 : q.param(QStringLiteral("V")).setString(value);
  q.exec();
}

// Both callbacks are optional and an unset one is skipped, so a context built with an empty
// Progress runs silently.
void Context::message(const QString& text) const {
  if (progress_.message) progress_.message(text);
}

void Context::progress(int done, int total) const {
  if (progress_.progress) progress_.progress(done, total);
}

}  // namespace upgrade

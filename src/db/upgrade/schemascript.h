#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace upgrade {

// The script a new database is built from, read as a catalogue: the statement that creates an
// object, and the columns of a table in their order with their declared types. The upgrade takes
// the definitions of the objects it creates from here, so an upgraded database and a new one are
// built by the same text.
class SchemaScript {
 public:
  explicit SchemaScript(const QString& script);

  // "CREATE TABLE AVOBJPL (...)": kind "TABLE", name "AVOBJPL" (quoted names keep their case).
  // Empty when the script has no such object.
  QString statement(const QString& kind, const QString& name) const;
  // The names of the objects of a kind ("TABLE", "INDEX", "FUNCTION"...) in script order.
  QStringList names(const QString& kind) const { return names_.value(kind.toUpper()); }
  QStringList tables() const { return names(QStringLiteral("TABLE")); }
  // The columns of a table in their order, upper-case.
  QStringList columns(const QString& table) const;
  // "VARCHAR(300)", "INTEGER NOT NULL", "DOM_CAR_WEIGHT": the column's declaration after its name.
  QString columnType(const QString& table, const QString& column) const;
  // Every statement of a kind, in script order ("COMMENT" statements, "INSERT" statements).
  QStringList statements(const QString& kind) const;

 private:
  QHash<QString, QStringList> names_;
  QHash<QString, QString> objects_;  // "KIND NAME" -> statement
  QHash<QString, QStringList> columns_;
  QHash<QString, QString> columnTypes_;  // "TABLE.COLUMN" -> type
  QHash<QString, QStringList> byKind_;
};

}  // namespace upgrade

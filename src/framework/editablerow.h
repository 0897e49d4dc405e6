#pragma once

#include "platform/decimal.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace db {
class Query;
}

// Values of grid cells: null is an invalid or null variant; an exact number from whatever the
// cell holds (null gives 0).
bool isNullValue(const QVariant& v);
Decimal4 decimalValue(const QVariant& v);

// A row on its way to the database: every field of the row as edited and as it was read, by
// name without regard to case. A post may change values (a computed column); the grid shows
// what the post left.
class EditableRow {
 public:
  QVariant value(const QString& field) const { return current_.value(field.toUpper()); }
  QVariant oldValue(const QString& field) const { return original_.value(field.toUpper()); }
  bool isNull(const QString& field) const;
  // A value as an exact number; null gives 0.
  Decimal4 decimal(const QString& field) const;
  void setValue(const QString& field, const QVariant& value) {
    current_.insert(field.toUpper(), value);
  }
  bool hasField(const QString& field) const { return current_.contains(field.toUpper()); }
  // Sets every parameter of a statement: NAME from the value as edited, OLD_NAME from the value
  // read. A parameter that names no field is an error (db::DbError).
  void bind(db::Query& statement) const;

 private:
  friend class EditableModel;
  QHash<QString, QVariant> current_;
  QHash<QString, QVariant> original_;
};

// Writes one changed row. Returns false to refuse it (after saying why); throws db::DbError when
// the database refuses it. Either way the row stays changed and can be corrected.
using RowPoster = std::function<bool(EditableRow& row)>;

// How a poster makes sure that nobody changed the row since it was read: the grid's query
// selects the row's RDB$RECORD_VERSION (rowVersionField()) beside its columns, and before the
// write the row of table whose keyFields hold the values read is locked and its version
// compared. A row changed or deleted meanwhile is refused with db::RowConflictError and keeps
// its edits; a row locked by another workstation fails at once (a lock conflict).
struct RowCheck {
  QString table;
  QStringList keyFields;
};
inline QString rowVersionField() {
  return QStringLiteral("RDB$RECORD_VERSION");
}

// A poster that runs one statement (prepared once by its first use) with the row's values as
// its parameters, as EditableRow::bind sets them, in the statement's transaction. The statement
// and the end of its transaction stay the caller's. With a check (see RowCheck) the row is
// compared first, and its new version read back after the write.
RowPoster postWithStatement(db::Query& statement, RowCheck check = {});

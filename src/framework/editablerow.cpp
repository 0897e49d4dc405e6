/*
 * Moves one edited grid row into the database. EditableRow keeps each field as edited and as read,
 * with upper-case keys, and bind() fills a statement's parameters from it. A poster from
 * postWithStatement() may first lock the row by its old key values and the version read, using
 * versionOf(). It then binds and executes the statement, and reads the new version back into the
 * row for the next post.
 */
#include "framework/editablerow.h"

#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"

bool isNullValue(const QVariant& v) {
  return !v.isValid() || v.isNull();
}

Decimal4 decimalValue(const QVariant& v) {
  // Null is checked first, so a null of any type gives the zero Decimal4 instead of being
  // converted.
  if (isNullValue(v)) return {};
  if (v.userType() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>();
  // Text that does not parse gives 0, not an error: "abc" gives 0.
  if (v.typeId() == QMetaType::QString) return Decimal4::parse(v.toString()).value_or(Decimal4{});
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
    return Decimal4::fromDouble(v.toDouble());
  return Decimal4::fromInt(v.toLongLong());
}

bool EditableRow::isNull(const QString& field) const {
  return isNullValue(value(field));
}

Decimal4 EditableRow::decimal(const QString& field) const {
  return decimalValue(value(field));
}

void EditableRow::bind(db::Query& statement) const {
  for (const QString& name : statement.paramNames()) {
    const QString upper = name.toUpper();
    const bool old = upper.startsWith(QLatin1String("OLD_"));
    // Names are compared in upper case, as the hash keys are: old_price becomes OLD_PRICE and
    // reads original_ at PRICE.
    const QString field = old ? upper.mid(4) : upper;
    if (!current_.contains(field)) {
      throw db::DbError(
          QStringLiteral("Параметр %1 не соответствует ни одному полю строки.").arg(name));
    }
    statement.param(name).setValue(old ? original_.value(field) : current_.value(field));
  }
}

namespace {

// The row's version in the table, located by the key values given (the row's old or new ones);
// invalid when the row is not there.
QVariant versionOf(db::Query& statement, const RowCheck& check, const EditableRow& row, bool old,
                   bool lock) {
  // The lookup runs in the statement's own transaction, so the lock it takes lasts until the
  // caller ends that transaction.
  db::Query q(statement.transaction()->database(), statement.transaction());
  QStringList where;
  for (const QString& key : check.keyFields)
    where << key + QStringLiteral(" = :K_") + key.toUpper();
  // Locking writes a new version of the row: only the row exactly as read is locked.
  if (lock) where << rowVersionField() + QStringLiteral(" = :VERSION_READ");
  q.setSql(QStringLiteral("select ") + rowVersionField() + QStringLiteral(" from ") + check.table +
           QStringLiteral(" where ") + where.join(QStringLiteral(" and ")) +
           (lock ? QStringLiteral(" with lock") : QString()));
  for (const QString& key : check.keyFields)
    q.param(QStringLiteral("K_") + key.toUpper())
        .setValue(old ? row.oldValue(key) : row.value(key));
  if (lock) q.param(QStringLiteral("VERSION_READ")).setValue(row.oldValue(rowVersionField()));
  q.open();
  return q.isEmpty() ? QVariant() : q.field(0).asVariant();
}

}  // namespace

RowPoster postWithStatement(db::Query& statement, RowCheck check) {
  // The statement is captured by reference, so it must outlive the poster; the check is copied.
  return [&statement, check](EditableRow& row) {
    // No check is made without a table, without key fields, or when the row has no version read.
    const bool checked = !check.table.isEmpty() && !check.keyFields.isEmpty() &&
                         !isNullValue(row.oldValue(rowVersionField()));
    // A locked lookup by the old keys and the version read comes first. When it finds nothing, an
    // unlocked lookup by the same keys tells a changed row (still there) from a deleted one.
    if (checked && !versionOf(statement, check, row, true, true).isValid()) {
      throw db::RowConflictError(versionOf(statement, check, row, true, false).isValid()
                                     ? db::RowConflictError::Kind::Changed
                                     : db::RowConflictError::Kind::Deleted);
    }
    if (!statement.prepared()) statement.prepare();
    row.bind(statement);
    statement.exec();
    // The version is read back by the edited key values, so a post that changed a key still finds
    // its row.
    if (checked) row.setValue(rowVersionField(), versionOf(statement, check, row, false, false));
    return true;
  };
}

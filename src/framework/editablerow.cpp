#include "framework/editablerow.h"

#include "platform/dberror.h"
#include "platform/query.h"

bool isNullValue(const QVariant& v) {
  return !v.isValid() || v.isNull();
}

Decimal4 decimalValue(const QVariant& v) {
  if (isNullValue(v)) return {};
  if (v.userType() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>();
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
    const QString field = old ? upper.mid(4) : upper;
    if (!current_.contains(field)) {
      throw db::DbError(
          QStringLiteral("Параметр %1 не соответствует ни одному полю строки.").arg(name));
    }
    statement.param(name).setValue(old ? original_.value(field) : current_.value(field));
  }
}

RowPoster postWithStatement(db::Query& statement) {
  return [&statement](EditableRow& row) {
    if (!statement.prepared()) statement.prepare();
    row.bind(statement);
    statement.exec();
    return true;
  };
}

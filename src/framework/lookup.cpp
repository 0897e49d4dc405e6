/*
 * Fills a lookup box's entries from a query and builds the query its search runs. items puts the
 * no-data entry first and then at most kMaxItems entries in all. indexOfKey and indexOfName find
 * an entry in that list. searchSql matches the searched column against two LIKE parameters: the
 * list search parameter and searchAsTypedParam.
 */
#include "framework/lookup.h"

#include "framework/listsql.h"
#include "platform/query.h"

namespace lookup {

QString noDataName() {
  return QStringLiteral("Hет данных");
}
QString emptyName() {
  return QStringLiteral("Поле не заполнено");
}

namespace {
QString trimmedRight(QString s) {
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}
bool isPlaceholder(const QString& name) {
  const QString t = trimmedRight(name);
  return t == QStringLiteral("Нет данных") || t == noDataName();
}
}  // namespace

QList<LookupItem> items(db::Query& query, const QString& keyField, const QString& nameField,
                        int keep) {
  // Key 0 is the no-data entry, which indexOfKey falls back to.
  QList<LookupItem> out{{0, noDataName()}};
  const db::Field key = query.field(keyField);
  const db::Field name = query.field(nameField);
  // keep is the key the box must be able to show; at 0 or below nothing has to be kept.
  bool kept = keep <= 0;
  for (query.first(); !query.eof(); query.next()) {
    const QString n = name.isNull() ? emptyName() : trimmedRight(name.asString());
    // Rows whose name is a placeholder are dropped, so the list shows it once, at key 0. A null
    // name is kept and shown as the empty-field text.
    if (!name.isNull() && isPlaceholder(n)) continue;
    const int k = static_cast<int>(key.asInt());
    // The limit counts the no-data entry. Once the list is full, reading goes on only to find the
    // kept key, which is appended past the limit before the loop stops. If the kept key never
    // turns up, every row is read.
    if (out.size() < kMaxItems) {
      out.append({k, n});
      kept = kept || k == keep;
    } else if (!kept && k == keep) {
      out.append({k, n});
      kept = true;
      break;
    } else if (kept) {
      break;
    }
  }
  return out;
}

int indexOfKey(const QList<LookupItem>& items, int key) {
  for (int i = 0; i < items.size(); ++i)
    if (items[i].key == key) return i;
  // An unknown key selects the no-data entry at index 0.
  return 0;
}

int indexOfName(const QList<LookupItem>& items, const QString& name) {
  const QString t = trimmedRight(name);
  for (int i = 0; i < items.size(); ++i)
    if (items[i].name == t) return i;
  // Unlike indexOfKey, a name that matches nothing gives -1.
  return -1;
}

QString searchSql(const QString& table, const QString& keyField, const QString& nameField,
                  const QString& condition, const QString& searchField) {
  QString sql = QStringLiteral("select ") + keyField + QStringLiteral(", ") + nameField +
                QStringLiteral(" from ") + table + QStringLiteral("\nwhere ");
  // The optional condition comes before the search, joined with "and".
  if (!condition.isEmpty()) sql += condition + QStringLiteral(" and ");
  const QString searched = searchField.isEmpty() ? nameField : searchField;
  const QString upper =
      QStringLiteral("UPPER(") + searched + QStringLiteral(" COLLATE PXW_CYRL) LIKE ");
  // A row is found when either pattern matches it. Both go through searchPattern, so a text longer
  // than the column finds nothing instead of failing.
  sql += QLatin1Char('(') + upper + listsql::searchPattern(listsql::searchParam()) +
         QStringLiteral(" ESCAPE '\\' or ") + upper + listsql::searchPattern(searchAsTypedParam()) +
         QStringLiteral(" ESCAPE '\\')\norder by ") + nameField;
  return sql;
}

}  // namespace lookup

/*
 * Builds and edits the SQL text of list windows as a list of lines, so Find and Filter can append
 * to the third line a LIKE condition whose typed text goes in as a parameter. build makes the
 * four-line shape that hasListShape checks, searchCondition and searchValue make the condition and
 * its value, and withCondition puts it in. The quick-search helpers filter typed characters and
 * compare names as WIN1251 bytes, and deleteStatement gives the delete by key.
 */
#include "framework/listsql.h"

#include "platform/codepage.h"

namespace listsql {

QStringList build(const QString& selectList, const QString& tableName, const QString& wherePrefix,
                  const QString& keyField, const QString& sortField) {
  // Example: build("", "AVSUBDIV", "", "SUBDIV", "NAME") gives "SELECT * ", "FROM AVSUBDIV", "
  // WHERE SUBDIV>0", " ORDER BY NAME,SUBDIV". A non-empty prefix is joined straight to the key
  // test, so it must end with its own joining word. Ordering by the key after the sort field keeps
  // rows with equal names in a fixed order.
  return {QStringLiteral("SELECT ") + (selectList.isEmpty() ? QStringLiteral("*") : selectList) +
              QLatin1Char(' '),
          QStringLiteral("FROM ") + tableName,
          QStringLiteral(" WHERE ") + wherePrefix + keyField + QStringLiteral(">0"),
          QStringLiteral(" ORDER BY ") + sortField + QLatin1Char(',') + keyField};
}

bool hasListShape(const QStringList& lines) {
  // Each line is trimmed and compared without case, so hand-written texts in lower case or with
  // leading spaces also pass.
  return lines.size() == 4 &&
         lines[0].trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive) &&
         lines[1].trimmed().startsWith(QLatin1String("from"), Qt::CaseInsensitive) &&
         lines[2].trimmed().startsWith(QLatin1String("where"), Qt::CaseInsensitive) &&
         lines[3].trimmed().startsWith(QLatin1String("order by"), Qt::CaseInsensitive);
}

QString searchPattern(const QString& param) {
  return QStringLiteral("CAST(:%1 AS VARCHAR(4000))").arg(param);
}

QString searchCondition(const QString& field) {
  return QStringLiteral(" AND UPPER(%1 COLLATE PXW_CYRL) LIKE %2 ESCAPE '\\'")
      .arg(field, searchPattern(searchParam()));
}

QString searchValue(const QString& typed) {
  QString t = typed.toUpper();
  // The backslash is doubled first, because doing it after % and _ would double the backslashes
  // those escapes add. Example: "50%_a" becomes "%50\%\_A%".
  t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  return QLatin1Char('%') + t + QLatin1Char('%');
}

QStringList withCondition(QStringList lines, const QString& condition) {
  if (lines.isEmpty()) return lines;
  // With three or more lines the condition joins the where line. With one or two lines it goes on
  // the last line.
  const int at = lines.size() >= 3 ? 2 : int(lines.size()) - 1;
  lines[at] += condition;
  return lines;
}

bool quickSearchAccepts(QChar c) {
  const char16_t u = c.unicode();
  if (u == ' ' || u == '!' || u == '"' || u == '-' || u == '.') return true;
  if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
  return u >= 0x0410 && u <= 0x044F;  // А..я: the bytes 192..255 of the Windows page; not Ё, ё
}

bool atOrAfter(const QString& name, const QString& typed) {
  const auto& page = CodePage::win1251();
  // A text that WIN1251 cannot encode falls back to the Latin-1 bytes of the whole upper-cased
  // text.
  const QByteArray a = page.tryEncode(name.toUpper()).value_or(name.toUpper().toLatin1());
  const QByteArray b = page.tryEncode(typed.toUpper()).value_or(typed.toUpper().toLatin1());
  const int n = int(std::min(a.size(), b.size()));
  for (int i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // Bytes compare unsigned, so every byte from 128 up sorts after the ASCII ones.
    if (x != y) return x > y;
  }
  // When one text is a prefix of the other, the name counts as at or after only if it is as long
  // or longer. So "ABC" against "AB" is true, "A" against "AB" is false, and an empty typed text
  // accepts any name.
  return a.size() >= b.size();
}

QString deleteStatement(const QString& deleteSql, const QString& tableName,
                        const QString& keyField) {
  // A configured statement is used as it stands.
  if (!deleteSql.isEmpty()) return deleteSql;
  return QStringLiteral("DELETE FROM ") + tableName + QStringLiteral(" WHERE ") + keyField +
         QStringLiteral("=:ID");
}

}  // namespace listsql

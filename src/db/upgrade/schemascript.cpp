/*
 * Reads the database script once into lookups. Each statement is split off and filed under its
 * first word; when it creates an object it is also filed under that object's kind and by kind and
 * name. A table's body is split into column declarations, which give the table's column list and
 * each column's type. All lookups are filled in the constructor, and the const methods only read
 * them.
 */
#include "db/upgrade/schemascript.h"

#include "db/scriptrunner.h"

#include <QRegularExpression>

namespace upgrade {

namespace {

QString key(const QString& kind, const QString& name) {
  return kind + QLatin1Char(' ') + name;
}

// "CREATE [OR ALTER] [UNIQUE|ASCENDING|DESCENDING] KIND NAME": kind and name, or empty.
std::pair<QString, QString> createdObject(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral(R"(^CREATE\s+(?:OR\s+ALTER\s+)?(?:(?:UNIQUE|ASCENDING|DESCENDING)\s+)*)"
                     R"((TABLE|GENERATOR|SEQUENCE|PROCEDURE|TRIGGER|INDEX|FUNCTION|DOMAIN|)"
                     R"(EXCEPTION|VIEW)\s+("[^"]+"|[A-Za-z0-9_$]+))"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(text);
  if (!m.hasMatch()) return {};
  QString kind = m.captured(1).toUpper();
  // SEQUENCE is filed as GENERATOR so either word finds it. Unquoted names are upper-cased, while
  // quoted ones lose their quotes and keep their case: create unique index idx_a gives ("INDEX",
  // "IDX_A").
  if (kind == QLatin1String("SEQUENCE")) kind = QStringLiteral("GENERATOR");
  QString name = m.captured(2);
  name = name.startsWith(QLatin1Char('"')) ? name.mid(1, name.size() - 2) : name.toUpper();
  return {kind, name};
}

// The parts of a table's body between top-level commas, without line comments.
QStringList bodyParts(const QString& statement) {
  const qsizetype open = statement.indexOf(QLatin1Char('('));
  const qsizetype close = statement.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close <= open) return {};
  QString body = statement.mid(open + 1, close - open - 1);
  body.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
  QStringList parts;
  int depth = 0;
  QString current;
  // Brackets raise the depth, so the comma in NUMERIC(15,2) stays inside its part. simplified()
  // then collapses the whitespace, leaving one space between a column's name and its type.
  for (const QChar c : body) {
    if (c == QLatin1Char('(')) ++depth;
    if (c == QLatin1Char(')')) --depth;
    if (c == QLatin1Char(',') && depth == 0) {
      parts << current.simplified();
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.simplified().isEmpty()) parts << current.simplified();
  return parts;
}

}  // namespace

SchemaScript::SchemaScript(const QString& script) {
  for (const schema::ScriptStatement& s : schema::splitScript(script)) {
    const QString first =
        s.text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    // Every statement is filed under its first word, so a CREATE TABLE is found under both CREATE
    // and TABLE.
    byKind_[first] << s.text;
    const auto [kind, name] = createdObject(s.text);
    if (kind.isEmpty()) continue;
    // A second statement for the same kind and name replaces the first here, while names_ lists
    // the name twice.
    objects_.insert(key(kind, name), s.text);
    names_[kind] << name;
    byKind_[kind] << s.text;
    if (kind != QLatin1String("TABLE")) continue;
    static const QRegularExpression notColumn(
        QStringLiteral("^(CONSTRAINT|PRIMARY|FOREIGN|UNIQUE|CHECK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& part : bodyParts(s.text)) {
      if (notColumn.match(part).hasMatch()) continue;
      // From "name VARCHAR(300) NOT NULL" the column is NAME and the type is "VARCHAR(300) NOT
      // NULL".
      const QString column = part.section(QLatin1Char(' '), 0, 0).toUpper();
      columns_[name] << column;
      columnTypes_.insert(name + QLatin1Char('.') + column, part.section(QLatin1Char(' '), 1));
    }
  }
}

// Only the kind is upper-cased here, so an unquoted name must be passed upper-case, as it is
// stored.
QString SchemaScript::statement(const QString& kind, const QString& name) const {
  return objects_.value(key(kind.toUpper(), name));
}

QStringList SchemaScript::columns(const QString& table) const {
  return columns_.value(table);
}

QString SchemaScript::columnType(const QString& table, const QString& column) const {
  return columnTypes_.value(table + QLatin1Char('.') + column);
}

QStringList SchemaScript::statements(const QString& kind) const {
  return byKind_.value(kind.toUpper());
}

}  // namespace upgrade

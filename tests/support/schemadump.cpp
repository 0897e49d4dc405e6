/*
 * Renders a database's system catalogue (the RDB$ tables) and some of its data as plain text, so
 * that tests can compare two databases line by line. schemaDump opens one read-only transaction,
 * loads the character set and collation names once, then lets each dump function add lines to a
 * Sections object. Each line is filed under a key made of a kind digit and the object's name, so
 * the output is sorted by kind and then name, whatever order the queries return. dataDump and
 * tablesDump print table rows and generator values. dumpDifference turns two such texts into a
 * short line diff.
 */
#include "support/schemadump.h"

#include "platform/database.h"
#include "platform/query.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace testsupport {

namespace {

// Every row text marks a null field with this text, and later functions compare fields against it
// to tell null from a value.
const QString kNull = QStringLiteral("<null>");

// Each row of a query as texts, nulls as <null>, CHAR values without trailing blanks; texts of
// the catalogue trimmed, the rows of tables as they are.
std::vector<QStringList> rows(db::Database& database, db::Transaction& tr, const QString& sql,
                              bool trim = true) {
  std::vector<QStringList> out;
  // The query runs in the caller's transaction, so all reads of one dump share it.
  db::Query q(database, &tr);
  q.setSql(sql);
  // An empty result gives an empty vector, and callers then add nothing.
  for (q.open(); !q.eof(); q.next()) {
    QStringList row;
    // Null is checked before trim, so a null field is always kNull. With trim false, values are
    // kept exactly as read.
    for (int i = 0; i < q.fieldCount(); ++i)
      row << (q.field(i).isNull() ? kNull
              : trim              ? q.field(i).asString().trimmed()
                                  : q.field(i).asString());
    out.push_back(row);
  }
  return out;
}

// Source text of a body, line by line, without trailing blanks or a trailing empty line.
QString source(const QString& text) {
  if (text == kNull) return QStringLiteral("\n    | <none>");
  QString s = text;
  // CRLF is turned into LF, so the same text stored with either line ending dumps the same.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Blank lines at both ends are dropped. For example, "\n  begin \nend\n\n" keeps "  begin " and
  // "end", which become "\n    |   begin\n    | end".
  QStringList lines = s.split(QLatin1Char('\n'));
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  while (!lines.isEmpty() && lines.first().trimmed().isEmpty()) lines.removeFirst();
  QString out;
  for (const QString& l : lines) {
    // The static expression is built once and shared by all calls.
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    // Each line starts with a newline and an indented bar, so the body follows its header line in
    // the dump.
    out += QStringLiteral("\n    | ") + QString(l).remove(trailing);
  }
  return out;
}

// Names starting "RDB$", or "INTEG_" followed only by digits, print as "-" for CHECK constraints,
// so differing generated names do not show as a difference.
bool engineNamed(const QString& name) {
  static const QRegularExpression integ(QStringLiteral("^INTEG_\\d+$"));
  return name.startsWith(QLatin1String("RDB$")) || integ.match(name).hasMatch();
}

// The character sets and collations by id, for the type descriptions.
struct Charsets {
  // Character set names by id; a missing id later falls back to the number itself.
  QHash<int, QString> sets;
  // Keyed by the pair, so one collation id under two character sets gives two separate entries.
  QHash<QPair<int, int>, QString> collations;  // (charset, collation)

  // Both catalogue tables are read once per dump, inside the dump's transaction.
  Charsets(db::Database& database, db::Transaction& tr) {
    for (const QStringList& r :
         rows(database, tr,
              QStringLiteral("select RDB$CHARACTER_SET_ID, trim(RDB$CHARACTER_SET_NAME) from "
                             "RDB$CHARACTER_SETS")))
      sets.insert(r[0].toInt(), r[1]);
    for (const QStringList& r :
         rows(database, tr,
              QStringLiteral("select RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, "
                             "trim(RDB$COLLATION_NAME) from RDB$COLLATIONS")))
      collations.insert({r[0].toInt(), r[1].toInt()}, r[2]);
  }
};

// A type from the columns of RDB$FIELDS: type, sub-type, length, scale, precision, character
// length, character set, collation (the collation of a column overrides its domain's).
QString typeText(const Charsets& cs, const QStringList& f, const QString& collationOverride) {
  // f holds the eight kFieldColumns values in that order. Numbers are parsed from text, and a null
  // sub-type, scale, charset or collation reads as 0.
  const int type = f[0].toInt();
  const int sub = f[1] == kNull ? 0 : f[1].toInt();
  const QString length = f[2];
  const int scale = f[3] == kNull ? 0 : f[3].toInt();
  const QString precision = f[4];
  const QString charLength = f[5];
  QString name;
  bool text = false;
  // Known type codes map to SQL names. A text type also sets text, which adds charset and
  // collation below.
  switch (type) {
    case 7:
    case 8:
    case 16:
      // An exact numeric with negative scale or nonzero sub-type prints as NUMERIC, or DECIMAL for
      // sub-type 2, with the scale negated. For example, type 8, sub 2, precision 9, scale -2
      // gives "DECIMAL(9,2)".
      if (scale < 0 || sub != 0)
        name = QStringLiteral("%1(%2,%3)")
                   .arg(sub == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"), precision)
                   .arg(-scale);
      else
        name = type == 7   ? QStringLiteral("SMALLINT")
               : type == 8 ? QStringLiteral("INTEGER")
                           : QStringLiteral("BIGINT");
      break;
    case 10:
      name = QStringLiteral("FLOAT");
      break;
    case 27:
      name = QStringLiteral("DOUBLE PRECISION");
      break;
    case 12:
      name = QStringLiteral("DATE");
      break;
    case 13:
      name = QStringLiteral("TIME");
      break;
    case 35:
      name = QStringLiteral("TIMESTAMP");
      break;
    case 23:
      name = QStringLiteral("BOOLEAN");
      break;
    case 14:
      name = QStringLiteral("CHAR(%1)").arg(charLength);
      text = true;
      break;
    case 37:
      name = QStringLiteral("VARCHAR(%1)").arg(charLength);
      text = true;
      break;
    case 40:
      name = QStringLiteral("CSTRING(%1)").arg(charLength);
      text = true;
      break;
    case 261:
      // Only BLOB sub-type 1 counts as text and gets a charset.
      name = QStringLiteral("BLOB SUB_TYPE %1").arg(sub);
      text = sub == 1;
      break;
    // An unlisted code still prints, as TYPE plus the number, so it appears in comparisons.
    default:
      name = QStringLiteral("TYPE%1").arg(type);
  }
  // Length stays as raw text, so a null length prints "<null>". For example: "INTEGER len=4
  // scale=0".
  QString out = QStringLiteral("%1 len=%2 scale=%3").arg(name, length).arg(scale);
  if (text) {
    const int set = f[6] == kNull ? 0 : f[6].toInt();
    // The override wins when it is neither null nor empty; otherwise the domain's collation is
    // used. Callers pass kNull when there is none.
    const int coll = collationOverride != kNull && !collationOverride.isEmpty()
                         ? collationOverride.toInt()
                         : (f[7] == kNull ? 0 : f[7].toInt());
    // An id missing from Charsets prints as its number instead of a name.
    out += QStringLiteral(" charset=%1 collate=%2")
               .arg(cs.sets.value(set, QString::number(set)),
                    cs.collations.value({set, coll}, QString::number(coll)));
  }
  return out;
}

// The callers' queries splice these columns at %1 and rely on this order when they pass r.mid(k,
// 8) to typeText.
const QString kFieldColumns = QStringLiteral(
    "f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, f.RDB$FIELD_SCALE, "
    "f.RDB$FIELD_PRECISION, f.RDB$CHARACTER_LENGTH, f.RDB$CHARACTER_SET_ID, "
    "f.RDB$COLLATION_ID");

// A field source starting with "RDB$" prints as "-", so only other names show as domains.
QString domainOf(const QString& source) {
  return source.startsWith(QLatin1String("RDB$")) ? QStringLiteral("-") : source;
}

// Null and empty both print "-", so the dump does not tell them apart.
QString orDash(const QString& s) {
  return s == kNull || s.isEmpty() ? QStringLiteral("-") : s;
}

// Lines grouped by the object they describe, written out in the order of the objects' names.
class Sections {
 public:
  // Lines under one key keep the order they were added, while QMap keeps keys sorted.
  void add(const QString& key, const QString& line) { lines_[key] << line; }
  // Keys come out in ascending order, and each key's lines follow in insertion order, one per
  // line.
  QString text() const {
    QString out;
    for (auto it = lines_.cbegin(); it != lines_.cend(); ++it)
      for (const QString& l : it.value()) out += l + QLatin1Char('\n');
    return out;
  }

 private:
  // Sort key to the lines filed under it.
  QMap<QString, QStringList> lines_;
};

// Each non-system relation gets a header under "1 name", with its view source for views. Its
// columns then go under the same key, so they follow the header in position order.
void dumpTables(db::Database& database, db::Transaction& tr, const Charsets& cs, Sections& out) {
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(RDB$RELATION_NAME), RDB$RELATION_TYPE, RDB$DESCRIPTION, "
                           "RDB$VIEW_SOURCE from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, "
                           "0) = 0")))
    out.add(QStringLiteral("1 ") + r[0],
            QStringLiteral("TABLE %1 type=%2 description=%3").arg(r[0], r[1], orDash(r[2])) +
                (r[3] == kNull ? QString() : source(r[3])));
  // NOT NULL is taken from the column or its domain, and the default from the column or else its
  // domain. Result columns: 0 table, 1 column, 2–9 type fields, 10 source, 11 collation, 12
  // nullability, 13 default, 14 computed, 15 description.
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral(
                "select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME), %1, "
                "trim(rf.RDB$FIELD_SOURCE), rf.RDB$COLLATION_ID, "
                "iif(coalesce(rf.RDB$NULL_FLAG, 0) = 1 or coalesce(f.RDB$NULL_FLAG, 0) = 1, "
                "'NOT NULL', 'NULL'), coalesce(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE), "
                "f.RDB$COMPUTED_SOURCE, rf.RDB$DESCRIPTION "
                "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = "
                "rf.RDB$FIELD_SOURCE join RDB$RELATIONS r on r.RDB$RELATION_NAME = "
                "rf.RDB$RELATION_NAME where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 "
                "order by rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION, rf.RDB$FIELD_NAME")
                .arg(kFieldColumns))) {
    // The column's own collation (r[11]) overrides its domain's.
    const QString type = typeText(cs, r.mid(2, 8), r[11]);
    out.add(QStringLiteral("1 ") + r[0],
            QStringLiteral("  COLUMN %1.%2 %3 %4 default=%5 domain=%6 computed=%7 "
                           "description=%8")
                .arg(r[0], r[1], type, r[12], orDash(r[13]), domainOf(r[10]), orDash(r[14]),
                     orDash(r[15])));
  }
}

// Returns the index's columns in position order, joined by commas ("A,B"). An unknown index gives
// an empty string.
QString segments(db::Database& database, db::Transaction& tr, const QString& index) {
  QStringList cols;
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$INDEX_SEGMENTS where "
                           "RDB$INDEX_NAME = '%1' order by RDB$FIELD_POSITION")
                .arg(index)))
    cols << r[0];
  return cols.join(QLatin1Char(','));
}

// NOT NULL constraints are skipped because the column lines already show them. Each constraint is
// keyed "1 TABLE ~line": "1 TABLE" is a prefix of that key, so the constraints sort after the
// table's header and columns, and among themselves by text.
void dumpKeysAndIndexes(db::Database& database, db::Transaction& tr, Sections& out) {
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(rc.RDB$CONSTRAINT_NAME), trim(rc.RDB$RELATION_NAME), "
                           "trim(rc.RDB$CONSTRAINT_TYPE), trim(rc.RDB$INDEX_NAME), "
                           "trim(ref.RDB$UPDATE_RULE), trim(ref.RDB$DELETE_RULE), "
                           "trim(pk.RDB$RELATION_NAME), trim(pk.RDB$INDEX_NAME), i.RDB$INDEX_TYPE, "
                           "i.RDB$INDEX_INACTIVE from RDB$RELATION_CONSTRAINTS rc "
                           "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rc.RDB$RELATION_NAME "
                           "left join RDB$INDICES i on i.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
                           "left join RDB$REF_CONSTRAINTS ref on ref.RDB$CONSTRAINT_NAME = "
                           "rc.RDB$CONSTRAINT_NAME left join RDB$RELATION_CONSTRAINTS pk on "
                           "pk.RDB$CONSTRAINT_NAME = ref.RDB$CONST_NAME_UQ "
                           "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and rc.RDB$CONSTRAINT_TYPE <> "
                           "'NOT NULL'"))) {
    // Result columns: 0 name, 1 table, 2 type, 3 index, 4–5 update and delete rules, 6–7
    // referenced table and index, 8 index type, 9 inactive flag.
    const QString& name = r[0];
    const QString& type = r[2];
    const QString& index = r[3];
    QString line;
    // A CHECK's text comes from its trigger. If no row is found, body stays empty and prints no
    // source lines.
    if (type == QLatin1String("CHECK")) {
      QString body;
      for (const QStringList& t :
           rows(database, tr,
                QStringLiteral("select first 1 t.RDB$TRIGGER_SOURCE from RDB$CHECK_CONSTRAINTS "
                               "c join RDB$TRIGGERS t on t.RDB$TRIGGER_NAME = "
                               "c.RDB$TRIGGER_NAME where c.RDB$CONSTRAINT_NAME = '%1'")
                    .arg(name)))
        body = t[0];
      line = QStringLiteral("  CHECK %1").arg(engineNamed(name) ? QStringLiteral("-") : name) +
             source(body);
    } else {
      // The name of a key made without one is the engine's, and so is its index's.
      const bool unnamed = index.startsWith(QLatin1String("RDB$"));
      // For example, "  PRIMARY KEY - (ID)". " descending" and " inactive" are added only when the
      // field is exactly "1", so null adds neither.
      line = QStringLiteral("  %1 %2 (%3)%4%5")
                 .arg(type, unnamed ? QStringLiteral("-") : name, segments(database, tr, index),
                      r[8] == QLatin1String("1") ? QStringLiteral(" descending") : QString(),
                      r[9] == QLatin1String("1") ? QStringLiteral(" inactive") : QString());
      // The referenced columns come from the index of the unique or primary key the foreign key
      // points at.
      if (type == QLatin1String("FOREIGN KEY"))
        line += QStringLiteral(" REFERENCES %1 (%2) ON UPDATE %3 ON DELETE %4")
                    .arg(r[6], segments(database, tr, r[7]), r[4], r[5]);
    }
    // After the table's columns, in the order of their text.
    out.add(QStringLiteral("1 %1 ~%2").arg(r[1], line), line);
  }
  // Only indexes that back no constraint are listed here; the others appear with their key. An
  // expression index prints "computed" and then its source instead of columns.
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral(
                "select trim(i.RDB$INDEX_NAME), trim(i.RDB$RELATION_NAME), "
                "coalesce(i.RDB$UNIQUE_FLAG, 0), coalesce(i.RDB$INDEX_TYPE, 0), "
                "coalesce(i.RDB$INDEX_INACTIVE, 0), i.RDB$EXPRESSION_SOURCE, i.RDB$DESCRIPTION "
                "from RDB$INDICES i where coalesce(i.RDB$SYSTEM_FLAG, 0) = 0 and not exists "
                "(select 1 from RDB$RELATION_CONSTRAINTS rc where rc.RDB$INDEX_NAME = "
                "i.RDB$INDEX_NAME)")))
    out.add(QStringLiteral("2 ") + r[0],
            QStringLiteral("INDEX %1 ON %2 unique=%3 descending=%4 inactive=%5 (%6) "
                           "description=%7")
                    .arg(r[0], r[1], r[2], r[3], r[4],
                         r[5] == kNull ? segments(database, tr, r[0]) : QStringLiteral("computed"),
                         orDash(r[6])) +
                (r[5] == kNull ? QString() : source(r[5])));
}

// User domains, without the "RDB$" ones. The type slice starts at 1 and has no collation override.
// Result columns: 9 not null, 10 default, 11 check, 12 description.
void dumpDomainsAndGenerators(db::Database& database, db::Transaction& tr, const Charsets& cs,
                              Sections& out) {
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(f.RDB$FIELD_NAME), %1, coalesce(f.RDB$NULL_FLAG, 0), "
                           "f.RDB$DEFAULT_SOURCE, f.RDB$VALIDATION_SOURCE, f.RDB$DESCRIPTION "
                           "from RDB$FIELDS f where coalesce(f.RDB$SYSTEM_FLAG, 0) = 0 and "
                           "f.RDB$FIELD_NAME not starting with 'RDB$'")
                .arg(kFieldColumns)))
    out.add(QStringLiteral("3 ") + r[0],
            QStringLiteral("DOMAIN %1 %2 notnull=%3 default=%4 check=%5 description=%6")
                .arg(r[0], typeText(cs, r.mid(1, 8), kNull), r[9], orDash(r[10]), orDash(r[11]),
                     orDash(r[12])));
  // Only a generator's definition is listed here; dataDump prints current values.
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(RDB$GENERATOR_NAME), RDB$INITIAL_VALUE, "
                           "RDB$GENERATOR_INCREMENT, RDB$DESCRIPTION from RDB$GENERATORS where "
                           "coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
    out.add(QStringLiteral("4 ") + r[0],
            QStringLiteral("GENERATOR %1 initial=%2 increment=%3 description=%4")
                .arg(r[0], r[1], r[2], orDash(r[3])));
}

void dumpRoutines(db::Database& database, db::Transaction& tr, const Charsets& cs, Sections& out) {
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(RDB$PROCEDURE_NAME), RDB$PROCEDURE_TYPE, "
                           "RDB$PROCEDURE_SOURCE, RDB$DESCRIPTION from RDB$PROCEDURES where "
                           "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null")))
    out.add(QStringLiteral("5 ") + r[0],
            QStringLiteral("PROCEDURE %1 type=%2 description=%3").arg(r[0], r[1], orDash(r[3])) +
                source(r[2]));
  // These lines share "5 name" with the procedure header, which was added first, so they follow
  // it. Parameter type "0" prints IN and anything else OUT, ordered by type and then number.
  // Result columns: 12 source, 13 collation, 14 not null, 15 default, 16 mechanism.
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral(
                "select trim(p.RDB$PROCEDURE_NAME), p.RDB$PARAMETER_TYPE, "
                "p.RDB$PARAMETER_NUMBER, trim(p.RDB$PARAMETER_NAME), %1, "
                "trim(p.RDB$FIELD_SOURCE), p.RDB$COLLATION_ID, coalesce(p.RDB$NULL_FLAG, 0), "
                "p.RDB$DEFAULT_SOURCE, p.RDB$PARAMETER_MECHANISM from RDB$PROCEDURE_PARAMETERS "
                "p join RDB$FIELDS f on f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE where "
                "coalesce(p.RDB$SYSTEM_FLAG, 0) = 0 and p.RDB$PACKAGE_NAME is null order by "
                "p.RDB$PROCEDURE_NAME, p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NUMBER")
                .arg(kFieldColumns)))
    out.add(QStringLiteral("5 ") + r[0],
            QStringLiteral("  %1 %2 %3 %4 domain=%5 notnull=%6 default=%7 mechanism=%8")
                .arg(r[1] == QLatin1String("0") ? QStringLiteral("IN") : QStringLiteral("OUT"),
                     r[2], r[3], typeText(cs, r.mid(4, 8), r[13]), domainOf(r[12]), r[14],
                     orDash(r[15]), orDash(r[16])));

  // Functions outside packages. Their arguments, added next under the same "6 name" key, print
  // after this header.
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(RDB$FUNCTION_NAME), RDB$FUNCTION_SOURCE, "
                           "trim(RDB$MODULE_NAME), trim(RDB$ENTRYPOINT), RDB$RETURN_ARGUMENT, "
                           "coalesce(RDB$DETERMINISTIC_FLAG, 0), RDB$DESCRIPTION from "
                           "RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and "
                           "RDB$PACKAGE_NAME is null")))
    out.add(QStringLiteral("6 ") + r[0],
            QStringLiteral("FUNCTION %1 module=%2 entry=%3 returns=%4 deterministic=%5 "
                           "description=%6")
                    .arg(r[0], orDash(r[2]), orDash(r[3]), r[4], r[5], orDash(r[6])) +
                source(r[1]));
  // An external function's argument carries its type itself; a PSQL one's is in its domain.
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral(
                "select trim(a.RDB$FUNCTION_NAME), a.RDB$ARGUMENT_POSITION, "
                "trim(a.RDB$ARGUMENT_NAME), coalesce(f.RDB$FIELD_TYPE, a.RDB$FIELD_TYPE), "
                "coalesce(f.RDB$FIELD_SUB_TYPE, a.RDB$FIELD_SUB_TYPE), "
                "coalesce(f.RDB$FIELD_LENGTH, a.RDB$FIELD_LENGTH), "
                "coalesce(f.RDB$FIELD_SCALE, a.RDB$FIELD_SCALE), "
                "coalesce(f.RDB$FIELD_PRECISION, a.RDB$FIELD_PRECISION), "
                "coalesce(f.RDB$CHARACTER_LENGTH, a.RDB$CHARACTER_LENGTH), "
                "coalesce(f.RDB$CHARACTER_SET_ID, a.RDB$CHARACTER_SET_ID), "
                "coalesce(f.RDB$COLLATION_ID, a.RDB$COLLATION_ID), trim(a.RDB$FIELD_SOURCE), "
                "a.RDB$MECHANISM, coalesce(a.RDB$NULL_FLAG, 0), a.RDB$DEFAULT_SOURCE "
                "from RDB$FUNCTION_ARGUMENTS a left join RDB$FIELDS f on f.RDB$FIELD_NAME = "
                "a.RDB$FIELD_SOURCE join RDB$FUNCTIONS fn on fn.RDB$FUNCTION_NAME = "
                "a.RDB$FUNCTION_NAME and fn.RDB$PACKAGE_NAME is null where "
                "coalesce(fn.RDB$SYSTEM_FLAG, 0) = 0 and a.RDB$PACKAGE_NAME is null "
                "order by a.RDB$FUNCTION_NAME, a.RDB$ARGUMENT_POSITION")))
    out.add(QStringLiteral("6 ") + r[0],
            QStringLiteral("  ARG %1 %2 %3 domain=%4 mechanism=%5 notnull=%6 default=%7")
                .arg(r[1], orDash(r[2]), typeText(cs, r.mid(3, 8), kNull),
                     r[11] == kNull ? QStringLiteral("-") : domainOf(r[11]), orDash(r[12]), r[13],
                     orDash(r[14])));

  // Triggers that implement CHECK constraints are left out because they show under their table. A
  // trigger with no relation prints "FOR -".
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(t.RDB$TRIGGER_NAME), trim(t.RDB$RELATION_NAME), "
                           "t.RDB$TRIGGER_TYPE, t.RDB$TRIGGER_SEQUENCE, "
                           "coalesce(t.RDB$TRIGGER_INACTIVE, 0), t.RDB$TRIGGER_SOURCE, "
                           "t.RDB$DESCRIPTION from RDB$TRIGGERS t where "
                           "coalesce(t.RDB$SYSTEM_FLAG, 0) = 0 and not exists (select 1 from "
                           "RDB$CHECK_CONSTRAINTS c where c.RDB$TRIGGER_NAME = "
                           "t.RDB$TRIGGER_NAME)")))
    out.add(QStringLiteral("7 ") + r[0],
            QStringLiteral("TRIGGER %1 FOR %2 type=%3 position=%4 inactive=%5 description=%6")
                    .arg(r[0], orDash(r[1]), r[2], r[3], r[4], orDash(r[6])) +
                source(r[5]));
}

// What the program does not use, so that one left behind by a step still shows.
void dumpOthers(db::Database& database, db::Transaction& tr, Sections& out) {
  // The SQL builds each line as one text column, which serves both as the line and, after "9 ", as
  // its key.
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select 'EXCEPTION ' || trim(RDB$EXCEPTION_NAME) || ' ' || "
                           "coalesce(RDB$MESSAGE, '') from RDB$EXCEPTIONS where "
                           "coalesce(RDB$SYSTEM_FLAG, 0) = 0 union all select 'ROLE ' || "
                           "trim(RDB$ROLE_NAME) from RDB$ROLES where coalesce(RDB$SYSTEM_FLAG, "
                           "0) = 0 union all select 'PACKAGE ' || trim(RDB$PACKAGE_NAME) from "
                           "RDB$PACKAGES where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
    out.add(QStringLiteral("9 ") + r[0], r[0]);
}

// Grants on names starting RDB$, MON$ or SEC$ are excluded, as are object types 11 and 17.
void dumpGrants(db::Database& database, db::Transaction& tr, Sections& out) {
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(RDB$RELATION_NAME), trim(RDB$FIELD_NAME), "
                           "trim(RDB$USER), RDB$USER_TYPE, trim(RDB$GRANTOR), "
                           "trim(RDB$PRIVILEGE), coalesce(RDB$GRANT_OPTION, 0), "
                           "RDB$OBJECT_TYPE from RDB$USER_PRIVILEGES where RDB$RELATION_NAME "
                           "not starting with 'RDB$' and RDB$RELATION_NAME not starting with "
                           "'MON$' and RDB$RELATION_NAME not starting with 'SEC$' and "
                           "RDB$OBJECT_TYPE not in (11, 17)"))) {
    // The key includes the whole row, so grants sort by object and then all their fields. A null
    // field name prints nothing, and otherwise ".FIELD".
    out.add(QStringLiteral("8 ") + r[0] + QLatin1Char(' ') + r.join(QLatin1Char(' ')),
            QStringLiteral("GRANT %1 ON %2%3 (object type %4) TO %5 (type %6) BY %7 option=%8")
                .arg(r[5], r[0], r[1] == kNull ? QString() : QLatin1Char('.') + r[1], r[7], r[2],
                     r[3], r[4], r[6]));
  }
}

// Fields are not trimmed and are joined by " | ", each row prefixed by title. For example:
// "SPCONST 1 | X | 5".
QString rowsText(db::Database& database, db::Transaction& tr, const QString& title,
                 const QString& sql) {
  QString out;
  for (const QStringList& r : rows(database, tr, sql, false))
    out += title + QLatin1Char(' ') + r.join(QStringLiteral(" | ")) + QLatin1Char('\n');
  return out;
}

// The rows of a table; nothing for a table the database does not have (yet).
QString tableRows(db::Database& database, db::Transaction& tr, const QString& table,
                  const QString& sql) {
  // A table missing from RDB$RELATIONS contributes an empty string and its query is never run.
  if (rows(database, tr,
           QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = '%1'").arg(table))
          .empty())
    return {};
  return rowsText(database, tr, table, sql);
}

}  // namespace

// Charsets must be built before the dump functions that call typeText. Call order does not change
// the output because Sections sorts by key, and each key is filled by only one function.
QString schemaDump(db::Database& database) {
  db::Transaction tr(database, db::Transaction::Access::ReadOnly);
  const Charsets cs(database, tr);
  Sections out;
  dumpTables(database, tr, cs, out);
  dumpKeysAndIndexes(database, tr, out);
  dumpDomainsAndGenerators(database, tr, cs, out);
  dumpRoutines(database, tr, cs, out);
  dumpGrants(database, tr, out);
  dumpOthers(database, tr, out);
  // Commits the read-only transaction before the text is returned.
  tr.commit();
  return out.text();
}

// Prints a fixed list of tables in key order, then every user generator's current value, inside
// one read-only transaction.
QString dataDump(db::Database& database) {
  db::Transaction tr(database, db::Transaction::Access::ReadOnly);
  QString out;
  out += tableRows(database, tr, QStringLiteral("SPCONST"),
                   QStringLiteral("select IDCONST, NAME, CNST from SPCONST order by IDCONST"));
  out += tableRows(database, tr, QStringLiteral("AVGSMT"),
                   QStringLiteral("select AVGSMT, TYP, NAME from AVGSMT order by AVGSMT"));
  out += tableRows(database, tr, QStringLiteral("AVKFNORMS"),
                   QStringLiteral("select KFN, N, ZIMN from AVKFNORMS order by KFN"));
  out += tableRows(database, tr, QStringLiteral("OPTPRINTRL"),
                   QStringLiteral("select ROADLIST, MINUTIN, MINUTOUT from OPTPRINTRL order by "
                                  "ROADLIST"));
  // A hash is salted, so only whether a user's password is kept as one is compared.
  const bool hashes = !rows(database, tr,
                            QStringLiteral("select 1 from RDB$RELATION_FIELDS where "
                                           "RDB$RELATION_NAME = 'USERS' and RDB$FIELD_NAME = "
                                           "'PASSHASH'"))
                           .empty();
  // The hash column is selected only when USERS has PASSHASH, and it prints only "hash" or "no
  // hash".
  out += tableRows(database, tr, QStringLiteral("USERS"),
                   QStringLiteral("select USR, N, TYP, DEF, %1 from USERS order by USR")
                       .arg(hashes ? QStringLiteral("PASS, iif(PASSHASH is null, 'no hash', "
                                                    "'hash')")
                                   : QStringLiteral("PASS")));
  // Names are collected first and sorted, then each value is read with gen_id(name, 0), which
  // reads without incrementing.
  QStringList generators;
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where "
                           "coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1")))
    generators << r[0];
  // The name is double-quoted, so it is used exactly as stored.
  for (const QString& g : generators)
    out += rowsText(database, tr, QStringLiteral("GENERATOR ") + g,
                    QStringLiteral("select gen_id(\"%1\", 0) from RDB$DATABASE").arg(g));
  tr.commit();
  return out;
}

// Dumps every row of every user table that is not a view, tables in name order.
QString tablesDump(db::Database& database) {
  db::Transaction tr(database, db::Transaction::Access::ReadOnly);
  QMap<QString, QStringList> columns;
  // Column names are quoted in position order and grouped per table.
  for (const QStringList& r :
       rows(database, tr,
            QStringLiteral("select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME) from "
                           "RDB$RELATION_FIELDS rf join RDB$RELATIONS r on r.RDB$RELATION_NAME "
                           "= rf.RDB$RELATION_NAME where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 "
                           "and r.RDB$VIEW_SOURCE is null order by rf.RDB$RELATION_NAME, "
                           "rf.RDB$FIELD_POSITION")))
    columns[r[0]] << QLatin1Char('"') + r[1] + QLatin1Char('"');
  QString out;
  for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
    QStringList order;
    // Sorting by every column, e.g. "order by 1, 2, 3" for three columns, makes row order depend
    // only on the values.
    for (qsizetype i = 1; i <= it.value().size(); ++i) order << QString::number(i);
    out += rowsText(database, tr, it.key(),
                    QStringLiteral("select %1 from \"%2\" order by %3")
                        .arg(it.value().join(QStringLiteral(", ")), it.key(),
                             order.join(QStringLiteral(", "))));
  }
  tr.commit();
  return out;
}

// Returns "" for identical texts. Otherwise it prints "+ " lines only in actual, "- " lines only
// in expected, and "@ " lines giving the last shared line before a change.
QString dumpDifference(const QString& expected, const QString& actual) {
  const QStringList a = expected.split(QLatin1Char('\n'));
  const QStringList b = actual.split(QLatin1Char('\n'));
  // The longest common sequence of lines, from the ends.
  const qsizetype n = a.size(), m = b.size();
  // common[i][j] is the longest common subsequence length of a[i..] and b[j..]. The extra row and
  // column stay 0 and end the recursion.
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (qsizetype i = n - 1; i >= 0; --i)
    for (qsizetype j = m - 1; j >= 0; --j)
      common[i][j] =
          a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  QString out;
  QString shared;
  bool shown = true;
  // The context line goes out once, before the first change after a run of equal lines. shown
  // starts true, so a change at the very start has no context.
  const auto note = [&](const QString& line) {
    if (!shown) out += QStringLiteral("@ ") + shared + QLatin1Char('\n');
    shown = true;
    out += line + QLatin1Char('\n');
  };
  qsizetype i = 0, j = 0;
  while (i < n || j < m) {
    // Equal lines are skipped, but the last one is remembered as context.
    if (i < n && j < m && a[i] == b[j]) {
      shared = a[i];
      shown = false;
      ++i;
      ++j;
    } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
      note(QStringLiteral("+ ") + b[j++]);
    } else {
      note(QStringLiteral("- ") + a[i++]);
    }
  }
  return out;
}

}  // namespace testsupport

/*
 * Registers the upgrade steps 18 to 33: each entry pairs a version and sub-version with a
 * description and a function run on the upgrade Context. Small helpers make tables, generators and
 * procedures from the new database's script and grant on them what the script grants. Others read
 * the system tables and bring a column or domain to the script's declared type only when its
 * current type differs, comparing both in one written form. Data moves are left to the conversions
 * functions, and the reshaping of the fuel norms is done here before the later steps convert the
 * waybills.
 */
#include "db/upgrade/context.h"
#include "db/upgrade/conversions.h"
#include "db/upgrade/schemascript.h"
#include "platform/dberror.h"
#include "platform/query.h"

#include <QRegularExpression>

namespace upgrade {

namespace {

// Makes the table from the script's statement, then gives it the script's grants; steps 18, 25 and
// 31 make each of their new tables this way.
void table(Context& ctx, const QString& name) {
  ctx.create(QStringLiteral("TABLE"), name);
  ctx.grantAsScript(name);
}

// A generator starts at 0 when the step makes it; one that is already there may hold keys of
// rows written since, so it keeps its value.
void generator(Context& ctx, const QString& name) {
  if (!ctx.hasGenerator(name)) {
    ctx.create(QStringLiteral("GENERATOR"), name);
    ctx.exec(QStringLiteral("ALTER SEQUENCE %1 RESTART WITH 0").arg(name));
  }
  // The grant runs whether the generator was just made or already there, so a generator made by an
  // earlier run still gets the script's grants.
  ctx.grantAsScript(name);
}

void procedure(Context& ctx, const QString& name) {
  // Procedures go through createOrAlter where tables go through create, and then get the script's
  // grants.
  ctx.createOrAlter(QStringLiteral("PROCEDURE"), name);
  ctx.grantAsScript(name);
}

void constant(Context& ctx, const QString& id, const QString& value) {
  // Always passes a single space as the second argument; step 23.1 calls insertConstant directly
  // with an empty one instead.
  ctx.insertConstant(id, QStringLiteral(" "), value);
}

// A declared type without what follows it ("VARCHAR(100) CHARACTER SET WIN1251 DEFAULT 0" gives
// "VARCHAR(100)"), upper-case, as typeOfField writes one.
QString bareType(const QString& declared) {
  // Cuts from the first NOT NULL, DEFAULT, CHARACTER SET or COLLATE to the end. Example: "varchar
  // (100) not null" loses " not null", becomes "VARCHAR (100)" after simplified and toUpper, and
  // "VARCHAR(100)" once the spaces next to brackets and commas are removed.
  static const QRegularExpression tail(
      QStringLiteral(R"(\s+(NOT\s+NULL|DEFAULT|CHARACTER\s+SET|COLLATE)\b.*$)"),
      QRegularExpression::CaseInsensitiveOption);
  QString type = declared;
  type.remove(tail);
  type = type.simplified().toUpper();
  // Only spaces before "(", ")" or "," and after "(" or "," go, so "DOUBLE PRECISION" keeps its
  // inner space and "NUMERIC(15, 2)" becomes "NUMERIC(15,2)".
  type.remove(QRegularExpression(QStringLiteral(R"(\s+(?=[(),])|(?<=[(,])\s+)")));
  return type;
}

// The type of a field of RDB$FIELDS (a domain or the hidden field of a column) in the words of
// the script: "DOUBLE PRECISION", "VARCHAR(100)". Empty for types the steps never compare.
QString typeOfField(Context& ctx, const QString& field) {
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(
      QStringLiteral("select RDB$FIELD_TYPE, coalesce(RDB$CHARACTER_LENGTH, 0), "
                     "coalesce(RDB$FIELD_SCALE, 0) from RDB$FIELDS where RDB$FIELD_NAME = :F"));
  q.param(QStringLiteral("F")).setString(field);
  q.open();
  // A field not found, or one with a non-zero scale, yields empty, which the callers then treat as
  // a type that differs from the script's.
  if (q.eof() || q.field(2).asInt() != 0) return {};
  // The character length, 0 when absent, is used only by CHAR and VARCHAR: type 37 with length 100
  // gives "VARCHAR(100)".
  const qint64 length = q.field(1).asInt();
  switch (q.field(0).asInt()) {
    case 7:
      return QStringLiteral("SMALLINT");
    case 8:
      return QStringLiteral("INTEGER");
    case 10:
      return QStringLiteral("FLOAT");
    case 12:
      return QStringLiteral("DATE");
    case 14:
      return QStringLiteral("CHAR(%1)").arg(length);
    case 16:
      return QStringLiteral("BIGINT");
    case 27:
      return QStringLiteral("DOUBLE PRECISION");
    case 35:
      return QStringLiteral("TIMESTAMP");
    case 37:
      return QStringLiteral("VARCHAR(%1)").arg(length);
    default:
      return {};
  }
}

// Brings a column to the type the script declares, when it has another.
void columnTypeAsScript(Context& ctx, const QString& table, const QString& column) {
  const QString declared = ctx.script().columnType(table, column);
  // A column missing from the script stops the step with an error rather than altering the column
  // to an empty type.
  if (declared.isEmpty())
    throw db::DbError(
        QStringLiteral("В сценарии новой базы данных нет столбца %1.%2.").arg(table, column));
  // RDB$FIELD_SOURCE holds the domain's name when the column was declared with a domain, so a
  // script declaring that domain matches by name without reading the type.
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(
      QStringLiteral("select trim(RDB$FIELD_SOURCE) from RDB$RELATION_FIELDS where "
                     "RDB$RELATION_NAME = :T and RDB$FIELD_NAME = :C"));
  q.param(QStringLiteral("T")).setString(table);
  q.param(QStringLiteral("C")).setString(column);
  q.open();
  const QString source = q.eof() ? QString() : q.field(0).asString();
  // Closed before typeOfField opens its own query on the same transaction.
  q.close();
  const QString wanted = bareType(declared);
  // The source name is compared first, and only then the type read from RDB$FIELDS.
  if (!source.isEmpty() && (source == wanted || typeOfField(ctx, source) == wanted)) return;
  // Alters to the bare type, so a NOT NULL, DEFAULT or collation in the script's declaration is
  // not applied by this statement.
  ctx.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, column, wanted));
}

// Brings a domain to the type the script declares, when it has another. The system tables are
// read-only, so the domain is changed with its own DDL.
void domainTypeAsScript(Context& ctx, const QString& domain) {
  // Strips "CREATE DOMAIN name AS ", leaving the type and whatever the script declares after it.
  static const QRegularExpression as(QStringLiteral(R"(^CREATE\s+DOMAIN\s+\S+\s+AS\s+)"),
                                     QRegularExpression::CaseInsensitiveOption);
  QString declared = ctx.script().statement(QStringLiteral("DOMAIN"), domain);
  if (declared.isEmpty())
    throw db::DbError(
        QStringLiteral("В сценарии новой базы данных нет объекта DOMAIN %1.").arg(domain));
  declared.remove(as);
  // Only the bare types are compared; the ALTER below passes the whole remainder with its
  // whitespace collapsed.
  if (typeOfField(ctx, domain) == bareType(declared)) return;
  ctx.exec(QStringLiteral("ALTER DOMAIN %1 TYPE %2").arg(domain, declared.simplified()));
}

// The columns of a primary key in their order, empty when the table has no such constraint.
QStringList keyColumns(Context& ctx, const QString& table, const QString& constraint) {
  // Segments come through the constraint's index, ordered by position; a constraint that is not a
  // primary key, or is on another table, gives an empty list.
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(QStringLiteral(
      "select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s "
      "on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$RELATION_NAME = :T and "
      "c.RDB$CONSTRAINT_NAME = :C and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
      "order by s.RDB$FIELD_POSITION"));
  q.param(QStringLiteral("T")).setString(table);
  q.param(QStringLiteral("C")).setString(constraint);
  QStringList columns;
  for (q.open(); !q.eof(); q.next()) columns << q.field(0).asString();
  return columns;
}

// Reads only the column's own flag in RDB$RELATION_FIELDS; true only when the column exists and
// the flag is set.
bool notNull(Context& ctx, const QString& table, const QString& column) {
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(
      QStringLiteral("select coalesce(RDB$NULL_FLAG, 0) from RDB$RELATION_FIELDS where "
                     "RDB$RELATION_NAME = :T and RDB$FIELD_NAME = :C"));
  q.param(QStringLiteral("T")).setString(table);
  q.param(QStringLiteral("C")).setString(column);
  q.open();
  return !q.eof() && q.field(0).asInt() != 0;
}

// A vehicle's norms get a row per norm coefficient: the old rows become the base rows (KFN 0).
// The engine refuses a NOT NULL column without a default on a table with rows, and a default
// would stay behind in the column; so KFN is added open, filled, then closed.
void normRowsPerCoefficient(Context& ctx) {
  const QString norms = QStringLiteral("AVNORMFUEL");
  // bareType drops the script's NOT NULL and DEFAULT from KFN's declaration, which is what leaves
  // it open; KF and NORMA take their full declarations.
  ctx.addColumn(norms, QStringLiteral("KFN"),
                bareType(ctx.script().columnType(norms, QStringLiteral("KFN"))));
  ctx.addColumnFromScript(norms, QStringLiteral("KF"));
  ctx.addColumnFromScript(norms, QStringLiteral("NORMA"));
  // Only rows with no KFN are filled, so a rerun leaves alone the rows already given one. Example:
  // an old row with SUM100 15.5 becomes KFN 0, KF 1, NORMA 15.5.
  ctx.exec(QStringLiteral("update AVNORMFUEL set KFN=0,KF=1,NORMA=SUM100 where KFN is null"));
  // Checked first so that a rerun after the column was closed issues no second SET NOT NULL.
  if (!notNull(ctx, norms, QStringLiteral("KFN")))
    ctx.exec(QStringLiteral("ALTER TABLE AVNORMFUEL ALTER COLUMN KFN SET NOT NULL"));
  const QString key = QStringLiteral("INTEG_18");
  // The key must be exactly CAR then KFN in that order; an old key on CAR alone gives ["CAR"], and
  // a missing key an empty list, and either is dropped and added again under the same name.
  if (keyColumns(ctx, norms, key) != QStringList{QStringLiteral("CAR"), QStringLiteral("KFN")}) {
    ctx.dropConstraint(norms, key);
    ctx.exec(
        QStringLiteral("alter table AVNORMFUEL add constraint INTEG_18 primary key (CAR,KFN)"));
  }
}

}  // namespace

// Entries are appended in ascending version order, sub-versions such as {23, 1} placed between 23
// and 24.
void addSteps18To33(std::vector<Step>& steps) {
  steps.push_back(
      {{18, 0}, QStringLiteral("участки маршрута и коэффициенты норм"), [](Context& ctx) {
         // The three tables come before their generators and procedures, and the norms are
         // reshaped last.
         for (const char* t : {"AVRLPARTS", "AVKFNORMS", "AVPARTSKF"}) table(ctx, QLatin1String(t));
         generator(ctx, QStringLiteral("GEN_AVRLPARTS"));
         generator(ctx, QStringLiteral("GEN_AVKFNORMS"));
         procedure(ctx, QStringLiteral("GET_AVKFNORMS_ID"));
         procedure(ctx, QStringLiteral("GET_AVRLPARTS_ID"));
         normRowsPerCoefficient(ctx);
       }});
  steps.push_back({{19, 0},
                   QStringLiteral("участки маршрута и коэффициенты путевых листов"),
                   [](Context& ctx) { conversions::routeSectionsAndCoefficients(ctx); }});
  steps.push_back({{20, 0}, QStringLiteral("зимний коэффициент"), [](Context& ctx) {
                     conversions::winterCoefficient(ctx);
                   }});
  steps.push_back({{21, 0}, QStringLiteral("нормы новой машины"), [](Context& ctx) {
                     ctx.createOrAlter(QStringLiteral("TRIGGER"), QStringLiteral("TI_AVCAR"));
                   }});
  steps.push_back(
      {{22, 0}, QStringLiteral("тонны и километры с грузом в путевом листе"), [](Context& ctx) {
         ctx.addColumnFromScript(QStringLiteral("AVROADLIST"), QStringLiteral("TONN"));
         ctx.addColumnFromScript(QStringLiteral("AVROADLIST"), QStringLiteral("KMCARGO"));
         conversions::rideTotals(ctx);
       }});
  steps.push_back({{23, 0}, QStringLiteral("исправление остатков топлива"), [](Context& ctx) {
                     conversions::repairRemainders(ctx);
                   }});
  steps.push_back({{23, 1}, QStringLiteral("длина названия марки"), [](Context& ctx) {
                     domainTypeAsScript(ctx, QStringLiteral("DOM_MARK_NAME"));
                     // BASESUBVER starts at "0", with an empty second argument unlike the
                     // constants written through constant().
                     ctx.insertConstant(QStringLiteral("BASESUBVER"), QString(),
                                        QStringLiteral("0"));
                   }});
  steps.push_back({{24, 0}, QStringLiteral("заявка в путевом листе"), [](Context& ctx) {
                     ctx.addColumnFromScript(QStringLiteral("AVROADLIST"), QStringLiteral("DTREQ"));
                     ctx.addColumnFromScript(QStringLiteral("AVROADLIST"),
                                             QStringLiteral("NUMREQ"));
                   }});
  steps.push_back({{25, 0}, QStringLiteral("дополнительные нормы"), [](Context& ctx) {
                     table(ctx, QStringLiteral("AVDOPNORM"));
                     generator(ctx, QStringLiteral("GEN_AVDOPNORM"));
                     procedure(ctx, QStringLiteral("GET_AVDOPNORM_ID"));
                     table(ctx, QStringLiteral("AVRLDOPNORM"));
                   }});
  steps.push_back({{25, 1},
                   QStringLiteral("участок на весь пробег, фактический расход по норме"),
                   [](Context& ctx) {
                     // Two settings written as "1" and "0": CREATEUCH and FACTEQNORM.
                     constant(ctx, QStringLiteral("CREATEUCH"), QStringLiteral("1"));
                     constant(ctx, QStringLiteral("FACTEQNORM"), QStringLiteral("0"));
                   }});
  steps.push_back({{26, 0}, QStringLiteral("ночное время"), [](Context& ctx) {
                     // The night time is stored as four constants, hours and minutes apart: from
                     // 22:00 to 6:00.
                     constant(ctx, QStringLiteral("NIGHTTIMEFROMH"), QStringLiteral("22"));
                     constant(ctx, QStringLiteral("NIGHTTIMEFROMM"), QStringLiteral("0"));
                     constant(ctx, QStringLiteral("NIGHTTIMETOH"), QStringLiteral("6"));
                     constant(ctx, QStringLiteral("NIGHTTIMETOM"), QStringLiteral("0"));
                   }});
  steps.push_back({{27, 0}, QStringLiteral("перенос только тоннокилометров"), [](Context& ctx) {
                     constant(ctx, QStringLiteral("TAKEONLYTNKM"), QStringLiteral("0"));
                   }});
  steps.push_back({{27, 1}, QStringLiteral("заправки по лицевой стороне"), [](Context& ctx) {
                     constant(ctx, QStringLiteral("GSMFROMPL"), QStringLiteral("0"));
                   }});
  steps.push_back({{27, 2}, QStringLiteral("вариант установки и режим работы"), [](Context& ctx) {
                     // OKPO is written with an empty value before installationVariant runs and
                     // REJIM is added.
                     constant(ctx, QStringLiteral("OKPO"), QStringLiteral(""));
                     conversions::installationVariant(ctx);
                     ctx.addColumnFromScript(QStringLiteral("AVROADLIST"), QStringLiteral("REJIM"));
                   }});
  steps.push_back({{27, 3}, QStringLiteral("функция округления"), [](Context& ctx) {
                     ctx.createFunction(QStringLiteral("F_PDEROUND"));
                   }});
  steps.push_back({{27, 4}, QStringLiteral("пункты маршрута"), [](Context& ctx) {
                     for (const char* c : {"POINT1", "POINT2", "POINT3", "POINT4"})
                       ctx.addColumnFromScript(QStringLiteral("AVROUTE"), QLatin1String(c));
                   }});
  steps.push_back({{28, 0}, QStringLiteral("подразделение в заправках"), [](Context& ctx) {
                     constant(ctx, QStringLiteral("AUTOWRITESUBDIV"), QStringLiteral("1"));
                   }});
  steps.push_back({{29, 0}, QStringLiteral("часы прогрева в путевом листе"), [](Context& ctx) {
                     columnTypeAsScript(ctx, QStringLiteral("AVROADLIST"), QStringLiteral("WARM"));
                   }});
  steps.push_back({{30, 0},
                   QStringLiteral("порядок видов машин в отчетах, названия маршрутов"),
                   [](Context& ctx) {
                     ctx.addColumnFromScript(QStringLiteral("AVKIND"), QStringLiteral("SRTREP"));
                     // The route name's type is brought to the script's before the report order is
                     // converted and the names are trimmed.
                     columnTypeAsScript(ctx, QStringLiteral("AVROUTE"), QStringLiteral("NAME"));
                     conversions::reportOrderOfKinds(ctx);
                     // Removes surrounding spaces from every route name, after the column has the
                     // script's type.
                     ctx.exec(QStringLiteral("update AVROUTE set NAME=trim(NAME)"));
                   }});
  steps.push_back({{31, 0}, QStringLiteral("топливные карты"), [](Context& ctx) {
                     table(ctx, QStringLiteral("FUELCARD"));
                     generator(ctx, QStringLiteral("GEN_FUELCARD"));
                     procedure(ctx, QStringLiteral("GET_FUELCARD_ID"));
                     ctx.addColumnFromScript(QStringLiteral("AVCAR"), QStringLiteral("CODFC"));
                   }});
  steps.push_back({{32, 0}, QStringLiteral("расчетные литры остатков"), [](Context& ctx) {
                     ctx.addColumnFromScript(QStringLiteral("AVGSM"), QStringLiteral("NORMLIT"));
                     // Rows of fill kind 0 take their computed litres from LIT.
                     ctx.exec(QStringLiteral("update avgsm set NORMLIT=LIT where TYP=0"));
                     // The rows of other kinds that the program writes carry 0, the column's
                     // default; the rows already there would otherwise stay empty.
                     ctx.exec(QStringLiteral("update avgsm set NORMLIT=0 where NORMLIT is null"));
                   }});
  steps.push_back({{33, 0},
                   QStringLiteral("недостающие остатки при возвращении"),
                   [](Context& ctx) { conversions::completeReturnRemainders(ctx); }});
}

}  // namespace upgrade

#include "db/schema.h"
#include "db/upgrade/context.h"
#include "db/upgrade/conversions.h"
#include "db/upgrade/schemascript.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"

#include <QRegularExpression>

namespace upgrade {

namespace {

// What the catalogue says of a column's type: the engine's type code, its size in bytes, its
// length in characters (text), its character set and collation.
struct ColumnType {
  int type = 0;
  int bytes = 0;
  int length = 0;
  int charset = -1;
  int collation = 0;
};

ColumnType columnType(Context& ctx, const QString& table, const QString& column) {
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(QStringLiteral(
      "select f.RDB$FIELD_TYPE, f.RDB$FIELD_LENGTH, coalesce(f.RDB$CHARACTER_LENGTH, "
      "f.RDB$FIELD_LENGTH), coalesce(f.RDB$CHARACTER_SET_ID, -1), "
      "coalesce(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0) "
      "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
      "where rf.RDB$RELATION_NAME = :T and rf.RDB$FIELD_NAME = :C"));
  q.param(QStringLiteral("T")).setString(table);
  q.param(QStringLiteral("C")).setString(column);
  q.open();
  if (q.eof()) return {};
  return {static_cast<int>(q.field(0).asInt()), static_cast<int>(q.field(1).asInt()),
          static_cast<int>(q.field(2).asInt()), static_cast<int>(q.field(3).asInt()),
          static_cast<int>(q.field(4).asInt())};
}

// The length a text type of the script declares: 255 for "CHAR(255)".
int declaredLength(const QString& type) {
  static const QRegularExpression length(QStringLiteral(R"(\((\d+)\))"));
  return length.match(type).captured(1).toInt();
}

// The number of the character set a column declared without one takes (NONE is 0).
int databaseCharset(Context& ctx) {
  return ctx
      .scalar(QStringLiteral(
          "select coalesce(max(cs.RDB$CHARACTER_SET_ID), 0) from RDB$DATABASE d join "
          "RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_NAME = d.RDB$CHARACTER_SET_NAME"))
      .toInt();
}

// The engine's type codes of CHAR and VARCHAR.
constexpr int kChar = 14;
constexpr int kVarchar = 37;

// ---------------------------------------------------------------- step 1

// The first form of the trigger: the waybill's vehicle and departure date copied into its fuel
// and object lines. Step 7 replaces it with the form a new database has.
const char* const kRoadlistAu0FirstForm = R"(CREATE OR ALTER TRIGGER AVROADLIST_AU0 FOR AVROADLIST
ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  IF (NEW.CAR IS DISTINCT FROM OLD.CAR) THEN
  BEGIN
    UPDATE AVGSM SET CAR = NEW.CAR WHERE ROADLIST = OLD.ROADLIST;
    UPDATE AVOBJPL SET CAR = NEW.CAR WHERE ROADLIST = OLD.ROADLIST;
  END
  IF (NEW.DATEIN IS DISTINCT FROM OLD.DATEIN) THEN
  BEGIN
    UPDATE AVGSM SET ACCDATE = NEW.DATEIN WHERE ROADLIST = OLD.ROADLIST;
    UPDATE AVOBJPL SET DATEIN = NEW.DATEIN WHERE ROADLIST = OLD.ROADLIST;
  END
END)";

// A deleted fuel leaves no key behind in the lines, waybills and vehicles. Step 7 drops it.
const char* const kFuelDeleteTrigger = R"(CREATE OR ALTER TRIGGER TD_AVFUEL FOR AVFUEL
ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
  UPDATE AVGSM SET FUEL = 0 WHERE FUEL = OLD.FUEL;
  UPDATE AVROADLIST SET FUEL = 0 WHERE FUEL = OLD.FUEL;
  UPDATE AVCAR SET FUEL = 0 WHERE FUEL = OLD.FUEL;
END)";

// Databases of the first release carry a constraint on the client-service lines under one of
// two names, depending on how they were built; the first one found (in name order) goes. A
// database with both, which none is known to have, would lose the other one too if the step
// ran a second time.
void dropOldClientLineConstraint(Context& ctx) {
  const QString name = ctx.scalar(QStringLiteral(
      "select trim(RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = "
      "'AVRIDESCLI' and RDB$CONSTRAINT_NAME in ('INTEG_85', 'INTEG_112') order by "
      "RDB$CONSTRAINT_NAME"));
  if (!name.isEmpty()) ctx.dropConstraint(QStringLiteral("AVRIDESCLI"), name);
}

void step1(Context& ctx) {
  dropOldClientLineConstraint(ctx);
  ctx.dropColumn(QStringLiteral("AVOBJ"), QStringLiteral("CODE6"));
  ctx.dropColumn(QStringLiteral("AVTONNOKM"), QStringLiteral("NRIDES"));
  // Older tools made the number generator under either case.
  ctx.dropGenerator(QStringLiteral("GEN_SNUMBER"));
  ctx.dropGenerator(QStringLiteral("gen_snumber"));
  // The old fuel lines' keys to the waybill and the fuel: each goes when it is there, which
  // asking first for a constraint other than the table's own key INTEG_22 would add nothing to.
  ctx.dropConstraint(QStringLiteral("AVROADGSM"), QStringLiteral("INTEG_63"));
  ctx.dropConstraint(QStringLiteral("AVROADGSM"), QStringLiteral("INTEG_64"));
  ctx.dropTrigger(QStringLiteral("TD_AVOBJ"));
  ctx.insertConstant(QStringLiteral("BASEVER"), QStringLiteral(" "), QStringLiteral("1"));
  ctx.commit();

  // The domains of the object lines' columns came with the delivered database.
  for (const char* domain : {"DOM_ROADLIST_ID", "DOM_CAR_ID", "DOM_FUEL_ID"})
    ctx.create(QStringLiteral("DOMAIN"), QLatin1String(domain));
  ctx.create(QStringLiteral("GENERATOR"), QStringLiteral("GEN_AVOBJPL"));
  ctx.create(QStringLiteral("TABLE"), QStringLiteral("AVOBJPL"));
  ctx.create(QStringLiteral("INDEX"), QStringLiteral("AVOBJPL_IDX1"));
  ctx.grantAsScript(QStringLiteral("GEN_AVOBJPL"));
  ctx.grantAsScript(QStringLiteral("AVOBJPL"));

  for (const char* procedure : {"GET_AVOBJPL_ID", "CarKindFuel", "RestsFuel"}) {
    ctx.create(QStringLiteral("PROCEDURE"), QLatin1String(procedure));
    ctx.grantAsScript(QLatin1String(procedure));
  }

  ctx.exec(QLatin1String(kRoadlistAu0FirstForm));
  ctx.createOrAlter(QStringLiteral("TRIGGER"), QStringLiteral("TD_AVROADLIST"));
  ctx.exec(QLatin1String(kFuelDeleteTrigger));
}

// ---------------------------------------------------------------- step 5

// The four dictionaries of defects and conclusions had narrower names in the first releases;
// they are widened together when the battery conclusions' names are below 120 bytes. The table
// that decides is widened last: a step stopped half-way then finds it narrow again and widens
// the rest, where widening it first would leave the others narrow for good. ALTER COLUMN TYPE
// keeps the values and the column's place, which a copy through a temporary column would not.
void step5(Context& ctx) {
  const QString deciding = QStringLiteral("AVACZK");
  const QString name = QStringLiteral("NAME");
  if (columnType(ctx, deciding, name).bytes >= 120) return;
  for (const char* table : {"AVACDEF", "AVDEF", "AVZK", "AVACZK"}) {
    const QString t = QLatin1String(table);
    const QString type = ctx.script().columnType(t, name);
    if (columnType(ctx, t, name).length >= declaredLength(type)) continue;
    ctx.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(t, name, type));
  }
}

// ---------------------------------------------------------------- step 6

void step6(Context& ctx) {
  ctx.dropTable(QStringLiteral("USERS_LIST"));
  for (const char* domain : {"DOM_USERID", "DOM_USER_ID", "DOM_USER_NAME", "DOM_YEAR"})
    ctx.dropDomain(QLatin1String(domain));
  ctx.dropTable(QStringLiteral("AVROADGSM"));
  ctx.dropProcedure(QStringLiteral("GET_AVROADGSM_ID"));
  ctx.dropProcedure(QStringLiteral("GET_AVGSMU_ID"));
  ctx.dropTable(QStringLiteral("AVARMCONST"));
  for (const char* generator : {"GEN_AVROADGSM", "GEN_AVNORMFUEL", "GEN_AVARMCONST"})
    ctx.dropGenerator(QLatin1String(generator));
  ctx.dropTable(QStringLiteral("AVGSMU"));
  ctx.dropGenerator(QStringLiteral("GEN_AVGSMU"));
  for (const char* domain : {"DOM_ARMCONST_ID", "DOM_ROADGSM_FUEL", "DOM_ACCOUNT_CAR",
                             "DOM_ROADGSM_ID", "DOM_ROADGSM_ROADLIST", "DOM_ROADGSM_TYPE"})
    ctx.dropDomain(QLatin1String(domain));
}

// ---------------------------------------------------------------- step 7

void step7(Context& ctx) {
  ctx.createOrAlter(QStringLiteral("TRIGGER"), QStringLiteral("AVROADLIST_AU0"));
  for (const char* trigger : {"TD_AVCAR", "TD_AVFUEL", "TD_AVMARK"})
    ctx.dropTrigger(QLatin1String(trigger));
  ctx.dropTable(QStringLiteral("AVARMRULES"));
  for (const char* index :
       {"XAK1AVCAR_DISMISS", "INDX_AVDRIVER_DISMISS", "XAK1AVFUEL_TIP", "XIE1AVCLIENT_DISMISS"})
    ctx.dropIndex(QLatin1String(index));
}

// ---------------------------------------------------------------- step 8

void step8(Context& ctx) {
  ctx.addColumnFromScript(QStringLiteral("AVAKB"), QStringLiteral("TYPEAKB"));
  ctx.addColumnFromScript(QStringLiteral("AVAKB"), QStringLiteral("PRODUCER"));
  ctx.dropIndex(QStringLiteral("XIE2AVGSM_DATE1"));
  ctx.dropColumn(QStringLiteral("AVGSM"), QStringLiteral("PRICE"));
  ctx.dropColumn(QStringLiteral("AVGSM"), QStringLiteral("SUMM"));
  ctx.dropConstraint(QStringLiteral("AVFORMULA"), QStringLiteral("INTEG_62"));
  for (const char* index : {"XAK1AVKINDWORK_NAME", "XIE1AVOSTF_ADATE_N_CAR", "XAK1AVROUTE_NAME",
                            "INDSTOCK_TYP_N_OWNER"})
    ctx.dropIndex(QLatin1String(index));
  ctx.dropGenerator(QStringLiteral("GEN_AVARMRULES"));
  for (const char* index : {"INDX_AVSUBDIV_DISMISS", "XAK1AVCARGO_NAME",
                            "XIE2AVACCOUNT_ADATE_N_CAR", "XIE1AVACCOUNT_ADATE_N_CL"})
    ctx.dropIndex(QLatin1String(index));
}

// ---------------------------------------------------------------- step 9

void step9(Context& ctx) {
  conversions::retypeVehicleWeights(ctx);
  for (const char* trigger : {"TD_AVKIND", "TD_AVDRIVER", "TD_AVCARGO", "TD_AVROUTE", "TD_AVCLIENT",
                              "TD_AVKINDWORK", "TD_AVSUBDIV"})
    ctx.dropTrigger(QLatin1String(trigger));
}

// ---------------------------------------------------------------- step 11

// The standard fill kinds 0 to 8 as a new database has them; the script's kinds above 8 belong
// to later steps.
void step11(Context& ctx) {
  static const QRegularExpression fillKind(
      QStringLiteral(R"(^INSERT\s+INTO\s+AVGSMT\s*\([^)]*\)\s*VALUES\s*\(\s*(\d+)\s*,)"),
      QRegularExpression::CaseInsensitiveOption);
  QStringList inserts;
  for (const QString& statement : ctx.script().statements(QStringLiteral("INSERT"))) {
    const auto m = fillKind.match(statement);
    if (m.hasMatch() && m.captured(1).toInt() <= 8) inserts << statement;
  }
  if (inserts.size() != 9)
    throw db::DbError(
        QStringLiteral("В сценарии новой базы данных нет девяти стандартных видов заправки."));
  // One transaction: the kinds are never seen half-written.
  db::Query q(ctx.database(), &ctx.transaction());
  q.setParamCheck(false);
  q.setSql(QStringLiteral("delete from AVGSMT where AVGSMT >= 0 and AVGSMT <= 8"));
  q.exec();
  for (const QString& insert : inserts) {
    q.setSql(insert);
    q.exec();
  }
  ctx.commit();
}

// ---------------------------------------------------------------- step 12

void step12(Context& ctx) {
  const struct {
    const char* table;
    const char* column;
  } columns[] = {{"AVTIRE", "GOSTORTU"}, {"AVTIRE", "SERIAL"}, {"AVTIRE", "ZAVOD"},
                 {"AVTIRE", "DTPOST"},   {"AVAKB", "NUMBER"},  {"AVDRIVER", "TN"},
                 {"AVDRIVER", "CLASS"},  {"AVCAR", "TANK"}};
  for (const auto& c : columns) {
    ctx.addColumnFromScript(QLatin1String(c.table), QLatin1String(c.column));
    ctx.describeAsScript(
        QStringLiteral("%1.%2").arg(QLatin1String(c.table), QLatin1String(c.column)));
  }
  for (const char* function : {"F_SUBSTRLEN", "F_STRLEN", "F_STRTOINTDEF", "F_TRIM"})
    ctx.createFunction(QLatin1String(function));
}

// ---------------------------------------------------------------- step 14

void step14(Context& ctx) {
  for (const char* table : {"USERS", "RIGHTS"}) {
    ctx.create(QStringLiteral("TABLE"), QLatin1String(table));
    ctx.grantAsScript(QLatin1String(table));
  }
  if (!ctx.scalar(QStringLiteral("select 1 from USERS where USR = 1")).isEmpty()) return;
  // The built-in administrator, in plain text as the release that brought users kept it: the
  // step that brings hashes turns it into one with every other password.
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(
      QStringLiteral("insert into USERS (USR, N, PASS, TYP, DEF) values (1, :N, :PASS, 0, :DEF)"));
  q.param(QStringLiteral("N")).setString(schema::accountUser());
  q.param(QStringLiteral("PASS")).setString(schema::accountPassword());
  q.param(QStringLiteral("DEF")).setString(QStringLiteral("Администратор комплекса"));
  q.exec();
  ctx.commit();
}

// ---------------------------------------------------------------- step 17

// The release that added the client's address also wrote the system domain RDB$13 as
// VARCHAR(300) in the default collation. Firebird 3 keeps its system tables read-only, and a
// domain named RDB$n belongs to whichever column the engine numbered so in each database: here
// it is usually an unrelated column, so the write is not repeated. The only VARCHAR(300) of
// the schema is the address this step adds, so what the write meant is that column being
// VARCHAR(300) of the database's character set in its default collation, and that is made
// sure of. A column added now already is. A text column found with another length is
// altered; ALTER cannot change a character set or a collation (from a number it even gives
// NONE), so a column found so is re-created through a copy.
const char* const kAddressCopy = "ADDRESS_COPY";

// A re-creation stopped half-way: the copy holds every value once the old column is gone, and
// only then.
void finishAddressCopy(Context& ctx) {
  const QString table = QStringLiteral("AVCLIENT");
  const QString copy = QLatin1String(kAddressCopy);
  if (!ctx.hasColumn(table, copy)) return;
  if (ctx.hasColumn(table, QStringLiteral("ADDRESS")))
    ctx.dropColumn(table, copy);  // made again from the old column
  else
    ctx.exec(QStringLiteral("ALTER TABLE AVCLIENT ALTER COLUMN %1 TO ADDRESS").arg(copy));
}

void ensureClientAddressType(Context& ctx) {
  const QString table = QStringLiteral("AVCLIENT");
  const QString column = QStringLiteral("ADDRESS");
  const QString wanted = ctx.script().columnType(table, column);
  const int length = declaredLength(wanted);
  const int charset = databaseCharset(ctx);
  const ColumnType now = columnType(ctx, table, column);
  const bool text = now.type == kChar || now.type == kVarchar;
  if (text && now.charset == charset && now.collation == 0 && now.length <= length) {
    if (now.type != kVarchar || now.length != length)
      ctx.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, column, wanted));
    return;
  }
  const QString copy = QLatin1String(kAddressCopy);
  ctx.addColumn(table, copy, wanted);
  ctx.exec(QStringLiteral("update AVCLIENT set %1 = ADDRESS").arg(copy));
  ctx.dropColumn(table, column);
  finishAddressCopy(ctx);
}

void step17(Context& ctx) {
  finishAddressCopy(ctx);
  ctx.addColumnFromScript(QStringLiteral("AVCLIENT"), QStringLiteral("ADDRESS"));
  ensureClientAddressType(ctx);
  ctx.insertConstant(QStringLiteral("ADDRESS"), QStringLiteral("Адрес организации"),
                     QStringLiteral(""));
  ctx.commit();
  ctx.create(QStringLiteral("TABLE"), QStringLiteral("OPTPRINTRL"));
  ctx.grantAsScript(QStringLiteral("OPTPRINTRL"));
  ctx.describeAsScript(QStringLiteral("OPTPRINTRL"));
  if (ctx.scalar(QStringLiteral("select 1 from OPTPRINTRL where ROADLIST = 0")).isEmpty())
    ctx.exec(
        QStringLiteral("insert into OPTPRINTRL (ROADLIST, MINUTIN, MINUTOUT) values (0, 1, 1)"));
}

}  // namespace

void addSteps1To17(std::vector<Step>& steps) {
  steps.push_back({{1, 0}, QStringLiteral("объекты путевых листов, отчетные процедуры"), step1});
  steps.push_back({{2, 0}, QStringLiteral("процедура сумм по объектам"), [](Context& ctx) {
                     ctx.create(QStringLiteral("PROCEDURE"), QStringLiteral("SumObjLit"));
                     ctx.grantAsScript(QStringLiteral("SumObjLit"));
                   }});
  steps.push_back(
      {{3, 0}, QStringLiteral("процедура заправок по подразделениям"), [](Context& ctx) {
         ctx.create(QStringLiteral("PROCEDURE"), QStringLiteral("GsmDiv"));
         ctx.grantAsScript(QStringLiteral("GsmDiv"));
       }});
  // FLOAT as the release had it: step 9 re-creates both columns with the weight domain.
  steps.push_back(
      {{4, 0}, QStringLiteral("балансовая стоимость и норма амортизации"), [](Context& ctx) {
         ctx.addColumn(QStringLiteral("AVCAR"), QStringLiteral("BALANS"), QStringLiteral("FLOAT"));
         ctx.addColumn(QStringLiteral("AVCAR"), QStringLiteral("NORMA"), QStringLiteral("FLOAT"));
       }});
  steps.push_back({{5, 0}, QStringLiteral("длина наименований дефектов и заключений"), step5});
  steps.push_back({{6, 0}, QStringLiteral("удаление устаревших таблиц и доменов"), step6});
  steps.push_back({{7, 0}, QStringLiteral("триггер путевого листа, устаревшие объекты"), step7});
  steps.push_back({{8, 0}, QStringLiteral("тип и изготовитель АКБ, устаревшие индексы"), step8});
  steps.push_back({{9, 0}, QStringLiteral("тип балансовой стоимости и нормы амортизации"), step9});
  steps.push_back(
      {{10, 0}, QStringLiteral("форма путевого листа по виду автомобиля"), [](Context& ctx) {
         ctx.addColumnFromScript(QStringLiteral("AVKIND"), QStringLiteral("TPL"));
         ctx.exec(QStringLiteral("update AVKIND set TPL = 0"));
       }});
  steps.push_back({{11, 0}, QStringLiteral("стандартные виды заправки"), step11});
  steps.push_back({{12, 0}, QStringLiteral("реквизиты шин, АКБ, водителей, функции"), step12});
  steps.push_back({{13, 0}, QStringLiteral("учетная дата путевых листов"), [](Context& ctx) {
                     ctx.exec(QStringLiteral(
                         "update AVROADLIST set ACCDATE = DATEIN where ACCDATE = DATE "
                         "'2000-01-01' and DATEIN >= DATE '2010-01-01'"));
                   }});
  steps.push_back({{14, 0}, QStringLiteral("пользователи и права"), step14});
  steps.push_back(
      {{15, 0}, QStringLiteral("число ездок в строках тонно-километров"), [](Context& ctx) {
         ctx.addColumnFromScript(QStringLiteral("AVTONNOKM"), QStringLiteral("NRIDES"));
       }});
  steps.push_back({{16, 0}, QStringLiteral("вид заправки по топливным картам"), [](Context& ctx) {
                     conversions::fuelCardFillKind(ctx);
                   }});
  steps.push_back(
      {{17, 0}, QStringLiteral("адрес клиента, настройки печати путевых листов"), step17});
}

}  // namespace upgrade

/*
 * Prepares a database for use, and fills the fuel rows of waybills automatically.
 * initialiseDatabase works in one transaction: it makes sure each reference table in
 * placeholderRows has a row with key 0, settles a table's generator after inserting that row,
 * gives unset constants their created values, and finally marks AVTISINIT "1", which
 * databaseInitialised reads. The fuel work has two steps. planFuelRows reads the period's waybills
 * and their AVGSM rows and lists the inserts, updates and deletes that would make the rows match
 * each header's totals. writeFuelRows reads the same rows again, throws FuelFillOutdated if a
 * planned waybill changed, and otherwise applies the plan; fillFuelRows runs both steps in turn.
 */
#include "app/inisys.h"

#include "app/bsp.h"
#include "app/constanttable.h"
#include "app/rights.h"
#include "app/toolcnst.h"
#include "app/user.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/decimal.h"
#include "platform/query.h"

#include <QHash>
#include <QSet>

namespace {

// Every placeholder row's name columns take this text.
const QString kNoData = QStringLiteral("Hет данных");  // with a Latin H, as lookups expect

PlaceholderRow row(const char* table, const char* key, const QString& insert,
                   const QString& update) {
  const QString t = QString::fromLatin1(table);
  // The generator name is "GEN_" followed by the table, e.g. AVFUEL gives GEN_AVFUEL.
  return {t, QString::fromLatin1(key), insert, update, QStringLiteral("GEN_") + t};
}

QList<PlaceholderRow> buildPlaceholders() {
  const QString n = kNoData;
  // Each entry holds an insert for a missing key-0 row and an update that puts the same values
  // back into an existing one. Both texts get kNoData through QString::arg.
  return {
      row("AVFUEL", "FUEL",
          QStringLiteral("insert into AVFUEL (FUEL,TYP,NAME,ZDNKOD) values (0,0,'%1',0)").arg(n),
          QStringLiteral("update AVFUEL set TYP=0,NAME='%1',ZDNKOD=0 where FUEL=0").arg(n)),
      row("AVKIND", "KIND", QStringLiteral("insert into AVKIND (KIND,NAME) values (0,'%1')").arg(n),
          QStringLiteral("update AVKIND set NAME='%1' where KIND=0").arg(n)),
      row("AVMARK", "MARK", QStringLiteral("insert into AVMARK (MARK,NAME) values (0,'%1')").arg(n),
          QStringLiteral("update AVMARK set NAME='%1' where MARK=0").arg(n)),
      row("AVSUBDIV", "SUBDIV",
          QStringLiteral("insert into AVSUBDIV (SUBDIV,DISMISS,LEV1,LEV2,LEV3,LEV4,NAME,FNAME) "
                         "values (0,0,0,0,0,0,'%1','%1')")
              .arg(n),
          QStringLiteral("update AVSUBDIV set DISMISS=0,LEV1=0,LEV2=0,LEV3=0,LEV4=0,NAME='%1',"
                         "FNAME='%1' where SUBDIV=0")
              .arg(n)),
      row("AVCLIENT", "CLIENT",
          QStringLiteral("insert into AVCLIENT (CLIENT,DISMISS,HIN,MINUTIN,HOUT,MOUT,KMIN,KMOUT,"
                         "NAME) values (0,0,0,0,0,0,0,0,'%1')")
              .arg(n),
          QStringLiteral("update AVCLIENT set DISMISS=0,HIN=0,MINUTIN=0,HOUT=0,MOUT=0,KMIN=0,"
                         "KMOUT=0,NAME='%1' where CLIENT=0")
              .arg(n)),
      row("AVROUTE", "ROUTE",
          QStringLiteral("insert into AVROUTE (ROUTE,NAME) values (0,'%1')").arg(n),
          QStringLiteral("update AVROUTE set NAME='%1' where ROUTE=0").arg(n)),
      row("AVCAR", "CAR",
          QStringLiteral("insert into AVCAR (CAR,DISMISS,SUBDIV,CLIENT,FUEL,TRAILER,KIND,MARK,"
                         "STNUMBER,HBREAK,MBREAK,HIN,MINUTIN,HOUT,MOUT) values "
                         "(0,0,0,0,0,0,0,0,'%1',0,0,0,0,0,0)")
              .arg(n),
          QStringLiteral("update AVCAR set DISMISS=0,SUBDIV=0,CLIENT=0,FUEL=0,TRAILER=0,KIND=0,"
                         "MARK=0,STNUMBER='%1',HBREAK=0,MBREAK=0,HIN=0,MINUTIN=0,HOUT=0,MOUT=0 "
                         "where CAR=0")
              .arg(n)),
      row("AVAKB", "AKB",
          QStringLiteral("insert into AVAKB (AKB,CAR,NAME,SDATE,NKM,SKM,NHOUR,SHOUR,DATEST,NMHOUR,"
                         "SMHOUR,SVDATE,DISMISS) values (0,0,'%1','01.01.2000',0,0,0,0,"
                         "'01.01.2000',0,0,'01.01.2000',0)")
              .arg(n),
          QStringLiteral("update AVAKB set NAME='%1' where AKB=0").arg(n)),
      row("AVTIRE", "TIRE",
          QStringLiteral("insert into AVTIRE (TIRE,CAR,NAME,SDATE,NKM,SKM,NHOUR,SHOUR,TYP,DATEST,"
                         "SUMMER,SIZE1,SIZE2,SIZE3,NMHOUR,SMHOUR,DISMISS) values (0,0,'%1',"
                         "'01.01.2000',0,0,0,0,0,'01.01.2000',0,0,0,0,0,0,0)")
              .arg(n),
          QStringLiteral("update AVTIRE set NAME='%1' where TIRE=0").arg(n)),
      row("AVCARGO", "CARGO",
          QStringLiteral("insert into AVCARGO (CARGO,NAME) values (0,'%1')").arg(n),
          QStringLiteral("update AVCARGO set NAME='%1' where CARGO=0").arg(n)),
      row("AVDRIVER", "DRIVER",
          QStringLiteral("insert into AVDRIVER (DRIVER,DISMISS,SUBDIV,INITIALS,FULLINIT) values "
                         "(0,0,0,'%1','%1')")
              .arg(n),
          QStringLiteral("update AVDRIVER set DISMISS=0,SUBDIV=0,INITIALS='%1',FULLINIT='%1' "
                         "where DRIVER=0")
              .arg(n)),
      row("AVKINDWORK", "WORKTYPE",
          QStringLiteral("insert into AVKINDWORK (WORKTYPE,NAME) values (0,'%1')").arg(n),
          QStringLiteral("update AVKINDWORK set NAME='%1' where WORKTYPE=0").arg(n)),
      row("AVROADLIST", "ROADLIST",
          QStringLiteral("insert into AVROADLIST (ROADLIST,SNUMBER,CAR,DRIVER,ACCDATE,DRIVER2,"
                         "CLIENT,FUEL,TRAILER,WORKTYPE,DATEIN,DATEOUT,HIN,MINUTIN,HOUT,MOUT,KMIN,"
                         "KMOUT) values (0,'%1',0,0,'01.01.2000',0,0,0,0,0,'01.01.2000',"
                         "'01.01.2000',0,0,0,0,0,0)")
              .arg(n),
          QStringLiteral("update AVROADLIST set SNUMBER='%1',CAR=0,DRIVER=0,ACCDATE='01.01.2000',"
                         "DRIVER2=0,CLIENT=0,FUEL=0,TRAILER=0,WORKTYPE=0,DATEIN='01.01.2000',"
                         "DATEOUT='01.01.2000',HIN=0,MINUTIN=0,HOUT=0,MOUT=0,KMIN=0,KMOUT=0 "
                         "where ROADLIST=0")
              .arg(n)),
  };
}

// The first column of the first row; 0 for no row or null.
qint64 selectNumber(db::Query& q, const QString& sql) {
  // The query is closed first because q may still be open from its previous use. The value is read
  // before the closing close.
  q.close();
  q.setSql(sql);
  q.open();
  const qint64 v = q.isEmpty() ? 0 : q.field(0).asInt();
  q.close();
  return v;
}

// After a placeholder row was inserted into a table: new keys must come after every key in
// use, so the generator goes to 1 only when the table holds no row above 0; otherwise it is
// raised to the largest key when it lags behind (rows brought in from elsewhere), never lowered.
void settleGenerator(db::Query& q, const PlaceholderRow& p) {
  // Worked example: with keys 0, 5 and 12 and the generator at 7, largest is 12 and current is 7,
  // so the generator is set to 12 and the next key will be 13. With only the row 0, largest is 0
  // and the generator goes to 1. With the generator already at 20, nothing changes.
  const qint64 largest =
      selectNumber(q, QStringLiteral("select max(%1) from %2").arg(p.keyField, p.table));
  qint64 target = 1;
  if (largest > 0) {
    const qint64 current =
        selectNumber(q, QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(p.generator));
    if (current >= largest) return;
    target = largest;
  }
  q.setSql(QStringLiteral("SET GENERATOR %1 TO %2").arg(p.generator).arg(target));
  q.exec();
}

}  // namespace

const QList<PlaceholderRow>& placeholderRows() {
  // The list is built on the first call and kept for the run.
  static const QList<PlaceholderRow> rows = buildPlaceholders();
  return rows;
}

const QList<DefaultConstant>& defaultConstants() {
  // These are the constants of constants::initialised() in the initialisation's order, each with
  // its created text. They are computed once by the immediately called lambda.
  static const QList<DefaultConstant> constants = [] {
    QList<DefaultConstant> out;
    for (const constants::Constant* c : constants::initialised()) out.append({c->id, c->created});
    return out;
  }();
  return constants;
}

void initialiseDatabase(db::Database& db, db::Transaction& tr) {
  // commit is reached only after every statement has run. AVTISINIT therefore becomes "1" in the
  // same commit as the placeholder rows and the constants.
  db::TransactionGuard guard(tr);
  db::Query q(db, &tr);
  for (const PlaceholderRow& p : placeholderRows()) {
    q.close();
    // An existing key-0 row is reset by the update. A missing one is inserted, and only in that
    // case is the generator settled.
    q.setSql(QStringLiteral("select %1 from %2 where %1=0").arg(p.keyField, p.table));
    q.open();
    const bool present = !q.isEmpty();
    q.close();
    q.setSql(present ? p.updateSql : p.insertSql);
    q.exec();
    if (!present) settleGenerator(q, p);
  }

  db::Query read(db, &tr);
  // The query text is set once; each constant only rebinds IDCONST and reopens it.
  read.setSql(QStringLiteral("select CNST from SPCONST where IDCONST=:IDCONST"));
  ConstantWriter writer(db, tr);
  for (const DefaultConstant& c : defaultConstants()) {
    read.param(QStringLiteral("IDCONST")).setString(c.id);
    read.open();
    // A value someone has set is kept; only a missing row or an empty value takes the default.
    const bool unset =
        read.isEmpty() || read.field(0).isNull() || read.field(0).asString().trimmed().isEmpty();
    read.close();
    if (unset) writer.write(c.id, c.value);
  }
  // This is written last and unconditionally, after all the other steps have succeeded within the
  // transaction.
  writer.write(QStringLiteral("AVTISINIT"), QStringLiteral("1"));
  guard.commit();
}

bool databaseInitialised(db::Database& db, db::Transaction& tr) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select CNST from SPCONST where IDCONST='AVTISINIT'"));
  q.open();
  // The text is trimmed, so "1 " counts as done. No row, or any other text, means not initialised.
  return !q.isEmpty() && q.field(0).asString().trimmed() == QStringLiteral("1");
}

// ------------------------------------------------------------------ automatic filling of fuel

namespace {

// The header's total of each kind of row.
const std::pair<int, const char*> kFillSources[] = {{kFuelRemainderOut, "OSTIN"},
                                                    {kFuelFill, "LIT"},
                                                    {kFuelRemainderIn, "OSTOUT"},
                                                    {kFuelConsumption, "FACT"}};

const QString kFillDateFormat = QStringLiteral("dd.MM.yyyy");

// The waybills of the period the user may see; their vehicles as "CR" (a waybill whose vehicle
// is missing is seen by an administrator only).
QString fillWaybills(const FuelFillOptions& o) {
  // This builds the from-and-where tail that three queries share, so that they all select the same
  // waybills. It excludes the placeholder waybill 0 and takes DATEIN from DT1 to DT2, both
  // inclusive. For a restricted user, the condition from rights is added.
  TUser user;
  user.usr = o.userKey;
  user.typ = o.userKind;
  QString where = QStringLiteral(
      " from AVROADLIST rl left join AVCAR CR on CR.CAR=rl.CAR"
      " where rl.ROADLIST<>0 and rl.DATEIN>=:DT1 and rl.DATEIN<=:DT2");
  if (rights::isRestricted(user))
    where += QStringLiteral(" and ") + rights::visibleWaybills(user, QStringLiteral("CR"));
  return where;
}

void bindFillPeriod(db::Query& q, const FuelFillOptions& o) {
  // Every query built with fillWaybills must bind both of these.
  q.param(QStringLiteral("DT1")).setDate(o.from);
  q.param(QStringLiteral("DT2")).setDate(o.to);
}

// Every row of the waybills of the period, by waybill, in the order of their keys.
QHash<int, QList<FuelFillRow>> readFillRows(db::Database& db, db::Transaction& tr,
                                            const FuelFillOptions& o) {
  db::Query q(db, &tr);
  // Ordering by ROADLIST and then GSM gives each waybill's list in key order. writeFuelRows
  // depends on this, because it compares these lists with the planned ones as whole lists.
  q.setSql(QStringLiteral("select g.ROADLIST, g.GSM, g.TYP, g.FUEL, g.LIT from AVGSM g where "
                          "g.ROADLIST in (select rl.ROADLIST") +
           fillWaybills(o) + QStringLiteral(") order by g.ROADLIST, g.GSM"));
  bindFillPeriod(q, o);
  QHash<int, QList<FuelFillRow>> rows;
  for (q.open(); !q.eof(); q.next()) {
    FuelFillRow r;
    r.gsm = static_cast<int>(q.field(1).asInt());
    r.typ = static_cast<int>(q.field(2).asInt());
    // A null FUEL stays a null QVariant, so sameFuel can tell it from fuel 0.
    r.fuel = q.field(3).isNull() ? QVariant() : QVariant(static_cast<int>(q.field(3).asInt()));
    r.lit = q.field(4).asDecimal();
    rows[static_cast<int>(q.field(0).asInt())] << r;
  }
  return rows;
}

bool sameFuel(const QVariant& a, const QVariant& b) {
  // Two nulls match, and a null never matches a value, not even 0.
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.toInt() == b.toInt();
}

QString fillLitres(const std::optional<Decimal4>& d) {
  // Litres are shown with four decimals, and an absent value as empty text.
  return d ? d->toString(4) : QString();
}

QString fillRowText(int typ) {
  static const char* const names[] = {"остаток на нач.", "заправка", "остаток на кон.", "списано"};
  // A typ from 0 to 3 picks a name; any other number gives the bare label.
  return typ >= 0 && typ < 4 ? QStringLiteral("строка ГСМ: ") + QString::fromUtf8(names[typ])
                             : QStringLiteral("строка ГСМ");
}

}  // namespace

FuelFillOutdated::FuelFillOutdated(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}

FuelFillPlan planFuelRows(db::Database& db, db::Transaction& tr, const FuelFillOptions& options) {
  FuelFillPlan plan;
  plan.options = options;
  // An invalid or reversed period gives an empty plan that still carries the options.
  if (!options.from.isValid() || !options.to.isValid() || options.from > options.to) return plan;
  const QHash<int, QList<FuelFillRow>> rows = readFillRows(db, tr, options);
  db::Query list(db, &tr);
  list.setSql(QStringLiteral("select rl.ROADLIST, rl.DATEIN, rl.CAR, rl.DRIVER, rl.FUEL, "
                             "rl.SNUMBER, rl.OSTIN, rl.OSTOUT, rl.FACT, rl.LIT, "
                             "rl.RDB$RECORD_VERSION, CR.STNUMBER") +
              fillWaybills(options) + QStringLiteral(" order by rl.CAR, rl.DATEIN, rl.KMIN"));
  bindFillPeriod(list, options);
  for (list.open(); !list.eof(); list.next()) {
    // Every waybill read is counted, including those skipped below.
    ++plan.summary.waybills;
    FuelFillWaybill w;
    w.roadlist = static_cast<int>(list[QStringLiteral("ROADLIST")].asInt());
    w.snumber = list[QStringLiteral("SNUMBER")].asString().trimmed();
    w.datein = list[QStringLiteral("DATEIN")].asDate();
    // The record version is kept so that writeFuelRows can tell whether the waybill changed after
    // planning.
    w.recordVersion = list[QStringLiteral("RDB$RECORD_VERSION")].asVariant();
    w.car = list[QStringLiteral("CAR")].asVariant();
    w.driver = list[QStringLiteral("DRIVER")].asVariant();
    w.fuel = list[QStringLiteral("FUEL")].asVariant();
    w.rowsRead = rows.value(w.roadlist);
    const QString stnumber = list[QStringLiteral("STNUMBER")].asString().trimmed();
    const bool hasConsumption =
        std::any_of(w.rowsRead.begin(), w.rowsRead.end(),
                    [](const FuelFillRow& r) { return r.typ == kFuelConsumption; });
    // Unless the mode is kFillRecalculate, a waybill that already has a consumption row is skipped
    // entirely, and below only the missing kinds are added.
    if (options.mode != kFillRecalculate && hasConsumption) continue;
    const auto listChange = [&](int typ, std::optional<Decimal4> was, std::optional<Decimal4> now) {
      plan.changes << FuelFillChange{w.snumber, w.datein, stnumber, typ, was, now};
    };
    for (const auto& [kind, column] : kFillSources) {
      const Decimal4 header = list[QString::fromLatin1(column)].asDecimal();
      QList<FuelFillRow> own;
      for (const FuelFillRow& r : w.rowsRead)
        if (r.typ == kind && sameFuel(r.fuel, w.fuel)) own << r;
      if (own.isEmpty()) {
        // GSM 0 here only marks the row as new; writeFuelRows takes the real key from
        // GET_AVGSM_ID.
        w.inserts << FuelFillRow{0, kind, w.fuel, header};
        listChange(kind, std::nullopt, header);
        continue;
      }
      if (options.mode != kFillRecalculate) continue;
      // Worked example: the header says 40 and two matching rows hold 35 (GSM 10) and 5 (GSM 11).
      // GSM 10 is updated to 40 and GSM 11 is deleted, which lists two changes.
      FuelFillRow first = own.takeFirst();
      if (first.lit != header) {
        listChange(kind, first.lit, header);
        first.lit = header;
        w.updates << first;
      }
      for (const FuelFillRow& other : own) {
        w.deletes << other.gsm;
        listChange(kind, other.lit, std::nullopt);
      }
    }
    // A waybill enters the plan only when it has at least one change. rows adds up the inserts,
    // updates and deletes, and filled counts the waybills that have changes.
    const int changed = static_cast<int>(w.inserts.size() + w.updates.size() + w.deletes.size());
    if (changed == 0) continue;
    plan.summary.rows += changed;
    ++plan.summary.filled;
    plan.waybills << w;
  }
  return plan;
}

void writeFuelRows(db::Database& db, db::Transaction& tr, const FuelFillPlan& plan) {
  db::TransactionGuard guard(tr);
  // An empty plan only commits the transaction.
  if (plan.waybills.isEmpty()) {
    guard.commit();
    return;
  }
  // Nothing is written over what another workstation changed after the plan was made.
  const QHash<int, QList<FuelFillRow>> rows = readFillRows(db, tr, plan.options);
  QHash<int, QVariant> versions;
  {
    db::Query q(db, &tr);
    q.setSql(QStringLiteral("select rl.ROADLIST, rl.RDB$RECORD_VERSION") +
             fillWaybills(plan.options));
    bindFillPeriod(q, plan.options);
    for (q.open(); !q.eof(); q.next())
      versions.insert(static_cast<int>(q.field(0).asInt()), q.field(1).asVariant());
  }
  for (const FuelFillWaybill& w : plan.waybills) {
    // Every check runs before the first write, so one changed waybill stops the whole plan. A
    // waybill that left the period reads back as a null version and fails the check too. Rows are
    // compared as lists, so their order and every field count.
    if (versions.value(w.roadlist) != w.recordVersion || rows.value(w.roadlist) != w.rowsRead)
      throw FuelFillOutdated(
          QStringLiteral("Путевой лист № %1 от %2 изменен на другой рабочей станции после "
                         "расчета. Ничего не записано: выполните расчет заново.")
              .arg(w.snumber, w.datein.toString(kFillDateFormat)));
  }
  db::Query remove(db, &tr);
  remove.setSql(QStringLiteral("delete from AVGSM where GSM=:GSM"));
  db::Query update(db, &tr);
  update.setSql(QStringLiteral("update AVGSM set LIT=:LIT where GSM=:GSM"));
  db::Query newKey(db, &tr);
  newKey.setSql(QStringLiteral("select OUT_ID from GET_AVGSM_ID"));
  db::Query insert(db, &tr);
  insert.setSql(QStringLiteral(
      "insert into AVGSM (GSM,TYP,ROADLIST,ACCDATE,CAR,DRIVER,FUEL,SUBDIV,VDATE,LIT,TYPG) "
      "values (:VGSM,:VTYP,:VROADLIST,:VACCDATE,:VCAR,:VDRIVER,:VFUEL,0,:VVDATE,:VLIT,1)"));
  // Within each waybill, deletes run first, then updates, then inserts.
  for (const FuelFillWaybill& w : plan.waybills) {
    for (const int gsm : w.deletes) {
      remove.param(QStringLiteral("GSM")).setInt(gsm);
      remove.exec();
    }
    for (const FuelFillRow& r : w.updates) {
      update.param(QStringLiteral("LIT")).setDecimal(r.lit);
      update.param(QStringLiteral("GSM")).setInt(r.gsm);
      update.exec();
    }
    insert.param(QStringLiteral("VROADLIST")).setInt(w.roadlist);
    // These parameters are the same for all of a waybill's new rows: ACCDATE is the first day of
    // the DATEIN month and VDATE is DATEIN itself. SUBDIV is fixed at 0 and TYPG at 1 in the
    // statement text.
    insert.param(QStringLiteral("VACCDATE")).setDate(QDate(w.datein.year(), w.datein.month(), 1));
    insert.param(QStringLiteral("VCAR")).setValue(w.car);
    insert.param(QStringLiteral("VDRIVER")).setValue(w.driver);
    insert.param(QStringLiteral("VFUEL")).setValue(w.fuel);
    insert.param(QStringLiteral("VVDATE")).setDate(w.datein);
    for (const FuelFillRow& r : w.inserts) {
      // A new key is fetched for each row inserted.
      newKey.open();
      const qint64 key = newKey.field(0).asInt();
      newKey.close();
      insert.param(QStringLiteral("VGSM")).setInt(key);
      insert.param(QStringLiteral("VTYP")).setInt(r.typ);
      // Litres as the header holds them, decimals and all.
      insert.param(QStringLiteral("VLIT")).setDecimal(r.lit);
      insert.exec();
    }
  }
  guard.commit();
}

QStringList fuelFillLines(const FuelFillPlan& plan) {
  QStringList out;
  // The output is a tab-separated header line, then one line per planned change, then one line of
  // totals.
  out << QStringLiteral("Номер п/л\tДата выезда\tАвтомобиль\tПоказатель\tБыло\tСтало");
  for (const FuelFillChange& c : plan.changes) {
    QString what = fillRowText(c.typ);
    // A change without an old value is a new row; one without a new value is a deleted row.
    if (!c.oldLit)
      what += QStringLiteral(" — новая строка");
    else if (!c.newLit)
      what += QStringLiteral(" — строка удаляется");
    out << QStringList{c.snumber,
                       c.datein.toString(kFillDateFormat),
                       c.stnumber,
                       what,
                       fillLitres(c.oldLit),
                       fillLitres(c.newLit)}
               .join(QLatin1Char('\t'));
  }
  out << QStringLiteral("Путевых листов: %1, из них с изменениями: %2, строк: %3.")
             .arg(plan.summary.waybills)
             .arg(plan.summary.filled)
             .arg(plan.summary.rows);
  return out;
}

// The plan is made and committed in one transaction; writeFuelRows then works in another on the
// same tr. Its check covers whatever changed in between.
FuelFillSummary fillFuelRows(db::Database& db, db::Transaction& tr, const QDate& dt1,
                             const QDate& dt2, int mode, int userKey, int userKind) {
  FuelFillOptions o;
  o.from = dt1;
  o.to = dt2;
  o.mode = mode;
  o.userKey = userKey;
  o.userKind = userKind;
  FuelFillPlan plan;
  {
    db::TransactionGuard guard(tr);
    plan = planFuelRows(db, tr, o);
    guard.commit();
  }
  writeFuelRows(db, tr, plan);
  return plan.summary;
}

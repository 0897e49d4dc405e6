#include "waybills/journal/journalsql.h"

#include "app/bsp.h"
#include "app/rights.h"
#include "platform/database.h"
#include "platform/query.h"

namespace journal {

Filter filterFrom(const TBsp& bsp, const TUser& user) {
  Filter f;
  f.dt1 = bsp.Dt1;
  f.dt2 = bsp.Dt2;
  f.car = bsp.Car;
  f.driver = bsp.Driver;
  f.subdiv = bsp.Subdiv;
  f.avk = bsp.Avk;
  f.fuel = bsp.Fuel;
  f.gsmT = bsp.GsmT;
  f.client = bsp.Client;
  f.obj = bsp.Obj;
  f.order = bsp.JournalOrder;
  f.user = user;
  return f;
}

int fillKindTyp(db::Database& db, db::Transaction& tr, int gsmT) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select TYP from AVGSMT where AVGSMT=:p_GsmT"));
  q.param(QStringLiteral("p_GsmT")).setInt(gsmT);
  q.open();
  return q.isEmpty() ? -1 : int(q.field(0).asInt());
}

bool hasNumberIndexes(db::Database& db, db::Transaction& tr) {
  db::Query q(db, &tr);
  q.setSql(
      QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME in "
                     "('IDX_AVROADLIST_NUMBER_ORDER', 'IDX_AVROADLIST_DAY_NUMBER') and "
                     "coalesce(RDB$INDEX_INACTIVE, 0)=0"));
  q.open();
  return q.field(0).asInt() == 2;
}

namespace {

QString column(const QString& alias, const char* name) {
  return alias.isEmpty() ? QLatin1String(name) : alias + QLatin1Char('.') + QLatin1String(name);
}

// Numbers are at most ten characters (the width of SNUMBER).
constexpr int kNumberWidth = 10;

}  // namespace

QString numberOrderKey(const QString& alias) {
  const QString number = column(alias, "SNUMBER");
  return QStringLiteral(
             "(case when trim(%1) similar to '[0-9]+' then '0' || lpad(trim(%1), 10, '0') "
             "else '1' || rpad(upper(coalesce(trim(%1), '')), 10) end || lpad(%2, 10, '0'))")
      .arg(number, column(alias, "ROADLIST"));
}

QString numberKey(const QString& number) {
  const QString t = number.trimmed();
  bool digits = !t.isEmpty();
  for (const QChar c : t) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  if (digits) return QLatin1Char('0') + t.rightJustified(kNumberWidth, QLatin1Char('0'));
  return QLatin1Char('1') + t.toUpper().leftJustified(kNumberWidth, QLatin1Char(' '));
}

QString dayNumberKey(const QString& alias) {
  return QStringLiteral("(lpad(datediff(day from date '2000-01-01' to %1), 6, '0') || %2)")
      .arg(column(alias, "DATEIN"), numberOrderKey(alias));
}

QString dateLiteral(const QDate& d) {
  // An unset period bound lists nothing rather than everything.
  if (!d.isValid()) return QStringLiteral("NULL");
  return QStringLiteral("DATE '") + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

namespace {

QString key(int k) {
  return QString::number(k);
}

// A waybill passes when it has at least one fuel line of the fuel and fill kind asked.
QString fuelCondition(const Filter& f) {
  if (f.fuel == 0 && f.gsmT == 0) return {};
  QString lines =
      QStringLiteral(" and exists (select 1 from AVGSM GS where GS.ROADLIST=PL.ROADLIST");
  if (f.fuel != 0) lines += QStringLiteral(" and GS.FUEL=") + key(f.fuel);
  if (f.gsmT != 0) {
    // Fills only; a kind not found means fills issued by another subdivision.
    lines += QStringLiteral(" and GS.TYP=1");
    lines += f.fillKindTyp == -1 ? QStringLiteral(" and GS.SUBDIV<>0 and GS.SUBDIV<>CR.SUBDIV")
                                 : QStringLiteral(" and GS.TYPG=") + key(f.fillKindTyp);
  }
  return lines + QLatin1Char(')');
}

// The days of a period, one row each (DT), made of digits: a recursive query would be read again
// for every row of the list, a list of days written out would run into the engine's limit of
// tables in one statement.
constexpr int kMaxDayDigits = 4;

// How the least key of the period begins in the list query.
const QString kLeastOfPeriod = QStringLiteral("(select min(NK.K) from");

QString digits(int level) {
  QStringList n;
  for (int d = 0; d < 10; ++d) n << QStringLiteral("select %1 N from RDB$DATABASE").arg(d);
  return QStringLiteral("(") + n.join(QStringLiteral(" union all ")) +
         QStringLiteral(") D%1").arg(level);
}

// The number order reads its index from the least key of the period on, instead of from the
// start of the index past every earlier waybill: so its first screen costs what the period
// holds, not what the table holds. The least key is the least of each day's first key, one
// short index probe a day.
QString numberBound(const Filter& f) {
  if (f.order != kByNumber || !f.numberIndexes || !f.dt1.isValid() || !f.dt2.isValid() ||
      f.dt1 > f.dt2)
    return {};
  const qint64 last = f.dt1.daysTo(f.dt2);
  const int levels = int(QString::number(last).size());
  if (levels > kMaxDayDigits) return {};
  QStringList tables;
  QStringList terms;
  for (int level = 1; level <= levels; ++level) {
    tables << digits(level);
    qint64 weight = 1;
    for (int i = level; i < levels; ++i) weight *= 10;
    terms << QStringLiteral("D%1.N*%2").arg(level).arg(weight);
  }
  const QString offset = terms.join(QLatin1Char('+'));
  const QString days = QStringLiteral("select %1+%2 DT from %3 where %2<=%4")
                           .arg(dateLiteral(f.dt1), offset, tables.join(QStringLiteral(",")))
                           .arg(last);
  const QString day = dayNumberKey(QStringLiteral("NB"));
  return QStringLiteral(
             " and %1>=%5 (select (select first 1 %2 from "
             "AVROADLIST NB where %3 starting with lpad(datediff(day from date "
             "'2000-01-01' to ND.DT), 6, '0') order by %3) K from (%4) ND) NK)")
      .arg(numberOrderKey(QStringLiteral("PL")), numberOrderKey(QStringLiteral("NB")), day, days,
           kLeastOfPeriod);
}

QString orderBy(int order) {
  switch (order) {
    case kByNumber:
      return QStringLiteral("order by ") + numberOrderKey(QStringLiteral("PL"));
    case kByDeparture:
      return QStringLiteral("order by PL.DATEIN,PL.HIN,PL.MINUTIN,PL.CAR,PL.ROADLIST");
    default:
      return QStringLiteral("order by PL.ROADLIST");
  }
}

}  // namespace

QStringList listSql(const Filter& f) {
  const bool narrowed = rights::isRestricted(f.user);
  QString from = QStringLiteral(
      "from AVROADLIST PL left join AVCAR CR on CR.CAR=PL.CAR"
      " left join AVDRIVER DR on DR.DRIVER=PL.DRIVER left join AVMARK MR on MR.MARK=CR.MARK");
  if (narrowed) from += rights::vehicleJoin(f.user, QStringLiteral("CR"));

  // The key condition must not make the engine read the whole primary key: +0 keeps it off.
  QString where = QStringLiteral("where PL.ROADLIST+0>0");
  if (narrowed) where += QStringLiteral(" and ") + rights::vehicleCondition(f.user, "CR");
  where += QStringLiteral(" and PL.DATEIN>=") + dateLiteral(f.dt1) +
           QStringLiteral(" and PL.DATEIN<=") + dateLiteral(f.dt2);
  if (f.car != 0) where += QStringLiteral(" and PL.CAR=") + key(f.car);
  if (f.driver != 0) where += QStringLiteral(" and PL.DRIVER=") + key(f.driver);
  if (f.subdiv != 0) where += QStringLiteral(" and CR.SUBDIV=") + key(f.subdiv);
  if (f.avk != 0) where += QStringLiteral(" and CR.KIND=") + key(f.avk);
  where += fuelCondition(f);
  if (f.client != 0) where += QStringLiteral(" and PL.CLIENT=") + key(f.client);
  if (f.obj != 0)
    where +=
        QStringLiteral(" and PL.ROADLIST in (select OP.ROADLIST from AVOBJPL OP where OP.OBJ=") +
        key(f.obj) + QLatin1Char(')');
  // A waybill never computed has neither figure; it is not a discrepancy.
  if (f.order == kNormNotFact)
    where += QStringLiteral(" and coalesce(PL.NORM,0)<>coalesce(PL.FACT,0)");
  where += numberBound(f);

  return {
      QStringLiteral("select PL.NORM,PL.FACT,PL.ROADLIST,PL.CAR,PL.DRIVER,PL.ACCDATE,PL.SNUMBER,"
                     "PL.DATEIN,PL.DATEOUT,PL.VINVISIB,CR.MARK,CR.KIND,CR.STNUMBER,CR.SUBDIV,"
                     "DR.FULLINIT,DR.INITIALS,PL.NUMREQ,PL.DTREQ,MR.NAME as MARKNAME"),
      from, where, orderBy(f.order)};
}

QStringList quickSearchSql(const QStringList& shown) {
  if (shown.size() != 4) return {};
  QString where = shown[2];
  // Where the list starts at the period's least key, the typed key moves that start: as a
  // second condition the engine would start from the lower of the two.
  if (where.contains(kLeastOfPeriod))
    where.replace(kLeastOfPeriod,
                  QStringLiteral("(select maxvalue(min(NK.K), cast(:%1 as varchar(40))) from")
                      .arg(kQuickSearchParam));
  else
    where += QStringLiteral(" and ") + numberOrderKey(QStringLiteral("PL")) +
             QStringLiteral(">=:") + kQuickSearchParam;
  return {QStringLiteral("select first 1 PL.ROADLIST"), shown[1], where, shown[3]};
}

QString deleteQuestion(const QString& number, const QDate& departure) {
  const QString n = number.trimmed();
  QString waybill = n.isEmpty() ? QStringLiteral("путевой лист без номера")
                                : QStringLiteral("путевой лист № ") + n;
  if (departure.isValid())
    waybill += QStringLiteral(" от ") + departure.toString(QStringLiteral("dd.MM.yyyy"));
  return QStringLiteral("Действительно удалить %1 ?").arg(waybill);
}

void deleteDependents(db::Database& db, db::Transaction& tr, int roadlist) {
  const QString statements[] = {
      QStringLiteral("delete from AVPARTSKF pkf where pkf.PART in "
                     "(select prs.PART from AVRLPARTS prs where prs.ROADLIST=:RL)"),
      QStringLiteral("delete from AVRLPARTS where ROADLIST=:RL"),
      // Left behind, they would block deleting the additional norm for ever, and a later
      // waybill given the same key would inherit them.
      QStringLiteral("delete from AVRLDOPNORM where ROADLIST=:RL"),
      QStringLiteral("delete from OPTPRINTRL where ROADLIST=:RL"),
  };
  db::Query q(db, &tr);
  for (const QString& s : statements) {
    q.setSql(s);
    q.param(QStringLiteral("RL")).setInt(roadlist);
    q.exec();
  }
}

void setAccountingDate(db::Database& db, int roadlist, const QDate& date) {
  db::Transaction tr(db);
  db::TransactionGuard guard(tr);
  db::Query q(db, &tr);
  for (const char* table : {"AVROADLIST", "AVGSM"}) {
    q.setSql(QStringLiteral("update %1 set ACCDATE=:VACCDATE where ROADLIST=:VROADLIST")
                 .arg(QLatin1String(table)));
    q.param(QStringLiteral("VACCDATE")).setDate(date);
    q.param(QStringLiteral("VROADLIST")).setInt(roadlist);
    q.exec();
  }
  guard.commit();
}

}  // namespace journal

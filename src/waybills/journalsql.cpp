/*
 * Builds the journal's list query from a Filter and runs the journal's own writes. filterFrom
 * copies the task parameters and the user into a Filter. listSql turns the Filter into four parts
 * (select, from, where, order by), embedding its values as literals, with 0 meaning no condition.
 * When gsmT is set, fillKindTyp must be filled in first, because fuelCondition reads it.
 * deleteDependents writes in the caller's transaction, while setAccountingDate opens and commits
 * its own.
 */
#include "waybills/journalsql.h"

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

// Returns -1 when the fill kind has no row, and fuelCondition reads -1 as fills issued by another
// subdivision.
int fillKindTyp(db::Database& db, db::Transaction& tr, int gsmT) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select TYP from AVGSMT where AVGSMT=:p_GsmT"));
  q.param(QStringLiteral("p_GsmT")).setInt(gsmT);
  q.open();
  return q.isEmpty() ? -1 : int(q.field(0).asInt());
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
  // With neither fuel nor fill kind asked, no exists clause is added at all.
  if (f.fuel == 0 && f.gsmT == 0) return {};
  QString lines =
      QStringLiteral(" and exists (select 1 from AVGSM GS where GS.ROADLIST=PL.ROADLIST");
  if (f.fuel != 0) lines += QStringLiteral(" and GS.FUEL=") + key(f.fuel);
  if (f.gsmT != 0) {
    // Fills only; a kind not found means fills issued by another subdivision.
    lines += QStringLiteral(" and GS.TYP=1");
    // For fuel 3 and a found kind 2, this yields " and exists (select 1 from AVGSM GS where
    // GS.ROADLIST=PL.ROADLIST and GS.FUEL=3 and GS.TYP=1 and GS.TYPG=2)". CR is the outer query's
    // alias, so the clause only works inside listSql.
    lines += f.fillKindTyp == -1 ? QStringLiteral(" and GS.SUBDIV<>0 and GS.SUBDIV<>CR.SUBDIV")
                                 : QStringLiteral(" and GS.TYPG=") + key(f.fillKindTyp);
  }
  return lines + QLatin1Char(')');
}

// Any value other than the two named orders sorts by key. Each order ends with ROADLIST, so equal
// sort values still come out in a fixed order.
QString orderBy(int order) {
  switch (order) {
    case kByNumber:
      return QStringLiteral("order by PL.SNUMBER,PL.ROADLIST");
    case kByDeparture:
      return QStringLiteral("order by PL.DATEIN,PL.HIN,PL.MINUTIN,PL.CAR,PL.ROADLIST");
    default:
      return QStringLiteral("order by PL.ROADLIST");
  }
}

}  // namespace

// The where clause starts with PL.ROADLIST>0, so rows with non-positive keys never appear. The
// select list supplies KIND for printRows and MARKNAME, STNUMBER and INITIALS for the grid
// columns.
QStringList listSql(const Filter& f) {
  const bool narrowed = rights::isRestricted(f.user);
  QString from = QStringLiteral(
      "from AVROADLIST PL left join AVCAR CR on CR.CAR=PL.CAR"
      " left join AVDRIVER DR on DR.DRIVER=PL.DRIVER left join AVMARK MR on MR.MARK=CR.MARK");
  // The rights join adds the tables that the rights condition below refers to, so both depend on
  // narrowed.
  if (narrowed) from += rights::vehicleJoin(f.user, QStringLiteral("CR"));

  QString where = QStringLiteral("where PL.ROADLIST>0");
  if (narrowed) where += QStringLiteral(" and ") + rights::vehicleCondition(f.user, "CR");
  where += QStringLiteral(" and PL.DATEIN>=") + dateLiteral(f.dt1) +
           QStringLiteral(" and PL.DATEIN<=") + dateLiteral(f.dt2);
  if (f.car != 0) where += QStringLiteral(" and PL.CAR=") + key(f.car);
  if (f.driver != 0) where += QStringLiteral(" and PL.DRIVER=") + key(f.driver);
  // CR is left-joined, so a waybill with no matching car has a null SUBDIV and KIND and fails
  // these two conditions.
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

  return {
      QStringLiteral("select PL.NORM,PL.FACT,PL.ROADLIST,PL.CAR,PL.DRIVER,PL.ACCDATE,PL.SNUMBER,"
                     "PL.DATEIN,PL.DATEOUT,PL.VINVISIB,CR.MARK,CR.KIND,CR.STNUMBER,CR.SUBDIV,"
                     "DR.FULLINIT,DR.INITIALS,PL.NUMREQ,PL.DTREQ,MR.NAME as MARKNAME"),
      from, where, orderBy(f.order)};
}

void deleteDependents(db::Database& db, db::Transaction& tr, int roadlist) {
  // AVPARTSKF goes first because its subselect finds rows through AVRLPARTS; deleting the parts
  // first would leave those coefficient rows unmatched.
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
    // One query object serves all four statements, so the parameter is set again after each
    // setSql.
    q.param(QStringLiteral("RL")).setInt(roadlist);
    q.exec();
  }
}

// AVROADLIST and its AVGSM fuel lines get the same ACCDATE, and commit is reached only after both
// updates have run.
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

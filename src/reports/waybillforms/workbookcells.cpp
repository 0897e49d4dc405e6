/*
 * Builds the SQL that the workbook forms read a waybill from, and the cell values they fill from
 * its row. waybillStatement joins the waybill to its references and print options. It adds the
 * organisation constants as subselects and two columns for each client line. It ends with "where "
 * so that the caller appends the condition. A CellValue is a function of that row that returns an
 * invalid QVariant for an empty box. The helpers here follow the figure rules of printrules.h, and
 * currentRulesCells binds the boxes of today's checks, licence and kinds to such functions.
 */
#include "reports/waybillforms/workbookcells.h"

#include "app/waybillkinds.h"
#include "platform/query.h"
#include "reports/waybillforms/printrules.h"

#include <QDateTime>

namespace reports::waybillcells {

namespace {

// IDCONST is matched exactly, with no upper() as readWaybill uses, and a missing constant gives
// null.
QString constantColumn(const char* id, const char* as) {
  return QStringLiteral("(select CNST from SPCONST where IDCONST='%1') as %2")
      .arg(QLatin1String(id), QLatin1String(as));
}

// The n-th client-service line (from 0) of the waybill, in the order of the lines' keys.
QString clientLineColumn(int n, const QString& what, const QString& as) {
  // For n = 1 with CL_NAME this yields "(select first 1 skip 1 c.NAME ...) as CL_NAME2", the
  // second line's name with aliases numbered from 1; a waybill with fewer lines gets null.
  return QStringLiteral(
             "(select first 1 skip %1 %2 from AVRIDESCLI acl left join AVCLIENT c "
             "on c.CLIENT=acl.CLIENT left join AVOBJ ob on ob.AVOBJ=acl.OBJECTB "
             "where acl.ROADLIST=pl.ROADLIST order by acl.RIDESCLI) as %3%4")
      .arg(n)
      .arg(what, as)
      .arg(n + 1);
}

QString trimmedText(const db::Query& row, const QString& field) {
  return row[field].asString().trimmed();
}

QString moment(const QDateTime& when) {
  // An invalid moment gives an empty part, which joined then drops.
  return when.isValid() ? when.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString();
}

// The parts that are there, joined by blanks; not valid when none is.
QVariant joined(const QStringList& parts) {
  QStringList there;
  for (const QString& p : parts)
    if (!p.isEmpty()) there << p;
  return there.isEmpty() ? QVariant() : QVariant(there.join(QLatin1Char(' ')));
}

// A check: when, its result, who made it.
CellValue check(const QString& when, const QString& result, const QString& who) {
  // The field names are captured by value, so the returned function can be kept after check
  // returns.
  return [=](const db::Query& row) {
    return joined(
        {moment(row[when].asDateTime()), trimmedText(row, result), trimmedText(row, who)});
  };
}

}  // namespace

QString waybillStatement(int clientLines) {
  QStringList columns = {
      QStringLiteral("pl.*"),
      QStringLiteral("cr.STNUMBER, cr.INVENT, mr.NAME as MARKA"),
      QStringLiteral("dr.FULLINIT, dr.INITIALS, dr.SERTIFICATE, dr.TN, dr.CLASS"),
      QStringLiteral("dr.LICSERIES as DRLICSERIES, dr.LICNUMBER as DRLICNUMBER, "
                     "dr.LICDATE as DRLICDATE"),
      QStringLiteral("cli.NAME as CLNAME, cli.ADDRESS as CLADDRESS, fl.NAME as FLNAME"),
      QStringLiteral("sd.NAME as NMSUBDIV, rt.NAME as RTNM"),
      QStringLiteral("coalesce(opt.MINUTIN, 0) as OPT_IN, coalesce(opt.MINUTOUT, 0) as OPT_OUT"),
      constantColumn("DIVISION", "C_DIVISION"),
      constantColumn("ADDRESS", "C_ADDRESS"),
      constantColumn("OGRN", "C_OGRN"),
      constantColumn("ORGPHONE", "C_ORGPHONE"),
  };
  // Each line adds two columns, so three lines add CL_NAME1 to CL_NAME3 and CL_OBJ1 to CL_OBJ3.
  for (int n = 0; n < clientLines; ++n) {
    columns << clientLineColumn(n, QStringLiteral("c.NAME"), QStringLiteral("CL_NAME"));
    columns << clientLineColumn(n, QStringLiteral("ob.NAME"), QStringLiteral("CL_OBJ"));
  }
  // The statement ends with "where ", so it is complete only after the caller appends a condition
  // on pl.
  return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
         QStringLiteral(
             " from AVROADLIST pl left join AVCAR cr on cr.CAR=pl.CAR "
             "left join AVMARK mr on mr.MARK=cr.MARK left join AVDRIVER dr on dr.DRIVER=pl.DRIVER "
             "left join AVCLIENT cli on cli.CLIENT=pl.CLIENT left join AVFUEL fl on "
             "fl.FUEL=pl.FUEL "
             "left join AVSUBDIV sd on sd.SUBDIV=cr.SUBDIV left join AVROUTE rt on "
             "rt.ROUTE=pl.ROUTE "
             "left join OPTPRINTRL opt on opt.ROADLIST=pl.ROADLIST where ");
}

CellValue text(const QString& field) {
  return [field](const db::Query& row) {
    const QString t = trimmedText(row, field);
    return t.isEmpty() ? QVariant() : QVariant(t);
  };
}

CellValue nonZero(const QString& field) {
  return [field](const db::Query& row) {
    // A zero figure gives an empty box instead of a printed 0.
    const double v = row[field].asDouble();
    return v != 0 ? QVariant(v) : QVariant();
  };
}

CellValue whenKmIn(CellValue value) {
  return [value = std::move(value)](const db::Query& row) {
    // The wrapped value is evaluated only when KMIN is nonzero; otherwise the box stays empty.
    return row[QStringLiteral("KMIN")].asInt() != 0 ? value(row) : QVariant();
  };
}

// The page forms and the workbook forms print a figure by the same rules (printrules.h).
QVariant orEmpty(const QString& text) {
  return text.isEmpty() ? QVariant() : QVariant(text);
}

CellValue twoDigits(const QString& field, bool zeroToo) {
  return [=](const db::Query& row) {
    const int v = static_cast<int>(row[field].asInt());
    // With zeroToo, a zero prints as "00". Otherwise the value goes through
    // waybillforms::twoDigits, and an empty result leaves the box empty.
    return v == 0 && zeroToo ? QVariant(QStringLiteral("00")) : orEmpty(waybillforms::twoDigits(v));
  };
}

CellValue hoursMinutes(const QString& hours, const QString& minutes) {
  return [=](const db::Query& row) {
    return orEmpty(waybillforms::timeText(static_cast<int>(row[hours].asInt()),
                                          static_cast<int>(row[minutes].asInt())));
  };
}

QVariant period(const db::Query& row) {
  return orEmpty(waybillforms::periodText(row[QStringLiteral("DATEIN")].asDate(),
                                          row[QStringLiteral("DATEOUT")].asDate()));
}

QVariant organisation(const db::Query& row) {
  QStringList parts;
  // Empty parts are skipped, so a division with no address prints the division alone, with no
  // trailing comma.
  for (const QString& field : {QStringLiteral("C_DIVISION"), QStringLiteral("C_ADDRESS")})
    if (const QString t = trimmedText(row, field); !t.isEmpty()) parts << t;
  return parts.isEmpty() ? QVariant() : QVariant(parts.join(QStringLiteral(", ")));
}

CellValue fixed(const QVariant& value) {
  return [value](const db::Query&) { return value; };
}

QList<CellBinding> currentRulesCells() {
  return {
      {QStringLiteral("med_before"),
       check(QStringLiteral("MEDPRE"), QStringLiteral("MEDPRERES"), QStringLiteral("MEDPRENAME"))},
      {QStringLiteral("med_after"), check(QStringLiteral("MEDPOST"), QStringLiteral("MEDPOSTRES"),
                                          QStringLiteral("MEDPOSTNAME"))},
      {QStringLiteral("tech_release"),
       [](const db::Query& row) {
         // The technical release prints the time of the check followed by the name, and either
         // part may be missing.
         return joined({moment(row[QStringLiteral("TECHCHECK")].asDateTime()),
                        trimmedText(row, QStringLiteral("TECHNAME"))});
       }},
      // The licence as the waybill recorded it on the day; the driver's card when it did not.
      {QStringLiteral("licence"),
       [](const db::Query& row) {
         // The waybill's own LICNUMBER decides the source of all three parts. When it is empty,
         // series, number and date come from the DR-prefixed driver columns, even if the waybill
         // holds its own series.
         const bool own = !trimmedText(row, QStringLiteral("LICNUMBER")).isEmpty();
         const QString p = own ? QString() : QStringLiteral("DR");
         const QDate issued = row[p + QStringLiteral("LICDATE")].asDate();
         // A series, a number and a valid date print as "series number от dd.MM.yyyy"; missing
         // parts are dropped along with their blanks.
         return joined({trimmedText(row, p + QStringLiteral("LICSERIES")),
                        trimmedText(row, p + QStringLiteral("LICNUMBER")),
                        issued.isValid()
                            ? QStringLiteral("от ") + issued.toString(QStringLiteral("dd.MM.yyyy"))
                            : QString()});
       }},
      {QStringLiteral("ogrn"), text(QStringLiteral("C_OGRN"))},
      {QStringLiteral("org_phone"), text(QStringLiteral("C_ORGPHONE"))},
      {QStringLiteral("communication"),
       [](const db::Query& row) {
         // An empty name from communicationName, like one from carriageName below, leaves the box
         // empty.
         const QString n =
             waybillkinds::communicationName(int(row[QStringLiteral("COMMKIND")].asInt()));
         return n.isEmpty() ? QVariant() : QVariant(n);
       }},
      {QStringLiteral("carriage"),
       [](const db::Query& row) {
         const QString n = waybillkinds::carriageName(int(row[QStringLiteral("CARRKIND")].asInt()));
         return n.isEmpty() ? QVariant() : QVariant(n);
       }},
  };
}

}  // namespace reports::waybillcells

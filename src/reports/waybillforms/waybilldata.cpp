/*
 * Gathers everything one waybill's forms print, through five queries on the given transaction, and
 * gives typed access to the rows. Each row is kept as a Record: a map from field name to value
 * whose readers return zero, an empty string or an invalid date for a missing or null field.
 * readWaybill fills the waybill row, its client lines, the vehicle's prices, the print options and
 * the organisation constants, then explains the norm with the DECPL places. serviceLine reduces
 * one client line to the figures its charge needs.
 */
#include "reports/waybillforms/waybilldata.h"

#include "platform/query.h"
#include "reports/waybillforms/normexplain.h"

namespace waybillforms {

qint64 Record::integer(const QString& field) const {
  const QVariant v = values_.value(field);
  if (!v.isValid() || v.isNull()) return 0;
  // A Decimal4 is rounded to zero places before its whole part is taken, so the fraction is
  // rounded rather than cut off.
  if (v.typeId() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>().rounded(0).wholePart();
  return v.toLongLong();
}

Decimal4 Record::decimal(const QString& field) const {
  const QVariant v = values_.value(field);
  if (!v.isValid() || v.isNull()) return {};
  if (v.typeId() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>();
  // Text that does not parse as a decimal, such as "abc", reads as zero rather than failing.
  if (v.typeId() == QMetaType::QString)
    return Decimal4::parse(v.toString().trimmed()).value_or(Decimal4());
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
    return Decimal4::fromDouble(v.toDouble());
  // Any other type, integers included, goes through toLongLong.
  return Decimal4::fromInt(v.toLongLong());
}

QString Record::text(const QString& field) const {
  const QVariant v = values_.value(field);
  if (!v.isValid() || v.isNull()) return {};
  return trimmedText(v.toString());
}

QDate Record::date(const QString& field) const {
  const QVariant v = values_.value(field);
  // Only date and datetime values give a date; a date held as a string reads as invalid.
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  return v.typeId() == QMetaType::QDate ? v.toDate() : QDate();
}

QDateTime Record::stamp(const QString& field) const {
  const QVariant v = values_.value(field);
  return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

namespace {

Record rowOf(const db::Query& q) {
  Record r;
  // Fields are keyed by the names the query reports, so aliases such as MARKNAME or CLNAME become
  // the keys.
  for (int i = 0; i < q.fieldCount(); ++i) r.set(q.fieldName(i), q.field(i).asVariant());
  return r;
}

}  // namespace

WaybillData readWaybill(db::Database& db, db::Transaction& tr, int key) {
  WaybillData data;
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select PL.*,CR.STNUMBER,CR.INVENT,MR.NAME as MARKNAME,DR.FULLINIT,DR.INITIALS,"
      "DR.SERTIFICATE,DR.TN,DR.CLASS,CLI.NAME as CLNAME,CLI.ADDRESS as CLADDRESS,"
      "RT.NAME as RTNM,FL.NAME as FLNAME,FL.ZDNKOD,SD.NAME as SDNM,"
      "TC.STNUMBER as TRSTNUMBER,TM.NAME as TRMARKNAME\n"
      "from AVROADLIST PL left join AVCAR CR on CR.CAR=PL.CAR\n"
      "left join AVMARK MR on MR.MARK=CR.MARK left join AVDRIVER DR on DR.DRIVER=PL.DRIVER\n"
      "left join AVCLIENT CLI on CLI.CLIENT=PL.CLIENT left join AVROUTE RT on RT.ROUTE=PL.ROUTE\n"
      "left join AVFUEL FL on FL.FUEL=PL.FUEL left join AVSUBDIV SD on SD.SUBDIV=CR.SUBDIV\n"
      "left join AVCAR TC on TC.CAR=PL.TRAILER left join AVMARK TM on TM.MARK=TC.MARK\n"
      "where PL.ROADLIST=:PL"));
  q.param(QStringLiteral("PL")).setInt(key);
  q.open();
  // Only the first row is kept. A key with no waybill leaves the record empty, and the later
  // queries still run.
  if (!q.eof()) data.waybill = rowOf(q);
  q.close();

  q.setSql(QStringLiteral(
      "select ACL.HIN,ACL.MINUTIN,ACL.HOUT,ACL.MOUT,ACL.HOURS,ACL.MINUTES,ACL.KM,"
      "CLI.NAME as CLNAME,CLI.INTERN,CLI.ADDRESS,CLI.KMIN as CLKMIN,ROU.NAME as RTNAME\n"
      "from AVRIDESCLI ACL left join AVROUTE ROU on ROU.ROUTE=ACL.ROUTE\n"
      "left join AVCLIENT CLI on CLI.CLIENT=ACL.CLIENT\n"
      "where ACL.ROADLIST=:PL order by ACL.RIDESCLI"));
  q.param(QStringLiteral("PL")).setInt(key);
  // Ordering by RIDESCLI keeps the client lines in the order of their keys.
  for (q.open(); !q.eof(); q.next()) data.clients << rowOf(q);
  q.close();

  q.setSql(
      QStringLiteral("select PR.KM,PR.HOURS,PR.COEFF from AVROADLIST RL\n"
                     "join AVPRICE PR on PR.CAR=RL.CAR where RL.ROADLIST=:PL"));
  q.param(QStringLiteral("PL")).setInt(key);
  q.open();
  // With several price rows for the vehicle the first one returned is used; with none, prices
  // stays unset.
  if (!q.eof()) {
    const Record r = rowOf(q);
    data.prices = Prices{r.decimal(QStringLiteral("KM")), r.decimal(QStringLiteral("HOURS")),
                         r.decimal(QStringLiteral("COEFF"))};
  }
  q.close();

  q.setSql(QStringLiteral("select MINUTIN,MINUTOUT from OPTPRINTRL where ROADLIST=:PL"));
  q.param(QStringLiteral("PL")).setInt(key);
  q.open();
  if (!q.eof()) {
    // Only the value 1 turns an option on. Any other value, or no row at all, leaves both options
    // off.
    data.printDeparture = q.field(0).asInt() == 1;
    data.printReturn = q.field(1).asInt() == 1;
  }
  q.close();

  // upper() lets the constant names match whatever case they are stored in.
  q.setSql(
      QStringLiteral("select upper(IDCONST),CNST from SPCONST where upper(IDCONST) in "
                     "('DIVISION','ADDRESS','OKPO','OGRN','ORGPHONE','CLIENT','DECPL',"
                     "'MAINCHIEF')"));
  // Two decimal places are used unless DECPL is set; a DECPL that is not a number gives 0 through
  // toInt.
  int decPl = 2;
  for (q.open(); !q.eof(); q.next()) {
    const QString id = q.field(0).asString().trimmed();
    const QString value = q.field(1).asString().trimmed();
    // The checks are separate ifs, so if a name comes twice, the last row read wins.
    if (id == QLatin1String("DIVISION")) data.organisation.division = value;
    if (id == QLatin1String("ADDRESS")) data.organisation.address = value;
    if (id == QLatin1String("OKPO")) data.organisation.okpo = value;
    if (id == QLatin1String("OGRN")) data.organisation.ogrn = value;
    if (id == QLatin1String("ORGPHONE")) data.organisation.phone = value;
    if (id == QLatin1String("MAINCHIEF")) data.dispatcher = value;
    if (id == QLatin1String("CLIENT")) data.clientMode = value.toInt();
    if (id == QLatin1String("DECPL")) decPl = value.toInt();
  }
  q.close();
  // Norm lines stay empty when readNormExplainInput gives no input for this waybill.
  if (const auto norm = reports::readNormExplainInput(db, tr, key, decPl))
    data.normLines = reports::normExplanation(*norm);
  return data;
}

ServiceLine serviceLine(const Record& line) {
  // Only INTERN equal to 1 marks the line as internal, and hours and minutes are narrowed to int.
  return {int(line.integer(QStringLiteral("HOURS"))), int(line.integer(QStringLiteral("MINUTES"))),
          line.decimal(QStringLiteral("KM")), line.integer(QStringLiteral("INTERN")) == 1};
}

}  // namespace waybillforms

/*
 * Turns a waybill's stored admission data into short labelled text lines for a cramped form, and
 * reads that data from the database. readAdmissionData fills an AdmissionData from the AVROADLIST
 * row of one waybill, then from the OGRN and ORGPHONE constants in SPCONST, running both queries
 * through one Query in that order. admissionLines passes the struct through small helpers that
 * each return an empty string when nothing of their part is filled, then drops those empty
 * strings.
 */
#include "reports/waybillforms/admissionlines.h"

#include "app/waybillkinds.h"
#include "platform/query.h"

namespace reports {

namespace {

// Joins whichever parts are filled, in the order date-time, result, person. For example, with only
// the result "допущен" set it gives "Label: допущен". It returns an empty string when no part is
// filled, so admissionLines drops the check altogether.
QString checkLine(const QString& label, const AdmissionData::Check& check) {
  QStringList parts;
  if (check.at.isValid()) parts << check.at.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
  if (!check.result.trimmed().isEmpty()) parts << check.result.trimmed();
  if (!check.person.trimmed().isEmpty()) parts << check.person.trimmed();
  if (parts.isEmpty()) return {};
  return label + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// Series and number are joined by a space. A date with no series or number still gives a line ("ВУ
// выдано …"), and neither gives an empty string.
QString licenceLine(const AdmissionData& d) {
  QStringList number;
  if (!d.licenceSeries.trimmed().isEmpty()) number << d.licenceSeries.trimmed();
  if (!d.licenceNumber.trimmed().isEmpty()) number << d.licenceNumber.trimmed();
  const QString date =
      d.licenceDate.isValid() ? d.licenceDate.toString(QStringLiteral("dd.MM.yyyy")) : QString();
  if (number.isEmpty()) return date.isEmpty() ? QString() : QStringLiteral("ВУ выдано ") + date;
  QString line = QStringLiteral("ВУ: ") + number.join(QLatin1Char(' '));
  if (!date.isEmpty()) line += QStringLiteral(" от ") + date;
  return line;
}

// Upper-cases only the first character, because the joined parts below begin with lower-case
// labels.
QString capitalised(QString s) {
  if (!s.isEmpty()) s[0] = s[0].toUpper();
  return s;
}

// A kind whose name comes back empty, such as an unknown code, is left out of the line.
QString kindsLine(const AdmissionData& d) {
  QStringList parts;
  const QString communication = waybillkinds::communicationName(d.communication);
  const QString carriage = waybillkinds::carriageName(d.carriage);
  if (!communication.isEmpty()) parts << QStringLiteral("вид сообщения: ") + communication;
  if (!carriage.isEmpty()) parts << QStringLiteral("вид перевозки: ") + carriage;
  return capitalised(parts.join(QStringLiteral("; ")));
}

QString organisationLine(const AdmissionData& d) {
  QStringList parts;
  if (!d.ogrn.trimmed().isEmpty()) parts << QStringLiteral("ОГРН ") + d.ogrn.trimmed();
  if (!d.phone.trimmed().isEmpty()) parts << QStringLiteral("тел. ") + d.phone.trimmed();
  return capitalised(parts.join(QStringLiteral(", ")));
}

}  // namespace

// The order of this list is the order printed. The odometer line goes in only when present, and
// the organisation line always comes last.
QStringList admissionLines(const AdmissionData& data) {
  QStringList lines{
      checkLine(QStringLiteral("Предрейсовый медосмотр"), data.medicalBefore),
      checkLine(QStringLiteral("Послерейсовый медосмотр"), data.medicalAfter),
      checkLine(QStringLiteral("Выпуск на линию"), data.release),
      licenceLine(data),
      kindsLine(data),
  };
  // An odometer of nought is a box left as it was, not a reading.
  if (data.kmAtChange && *data.kmAtChange > 0)
    lines << QStringLiteral("Одометр при смене водителя: %1 км").arg(*data.kmAtChange);
  lines << organisationLine(data);
  // Removes every empty result from the helpers, so only filled lines reach the form.
  lines.removeAll(QString());
  return lines;
}

std::optional<AdmissionData> readAdmissionData(db::Database& db, db::Transaction& tr,
                                               int roadlist) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select MEDPRE, MEDPRERES, MEDPRENAME, MEDPOST, MEDPOSTRES, MEDPOSTNAME, TECHCHECK, "
      "TECHNAME, LICSERIES, LICNUMBER, LICDATE, COMMKIND, CARRKIND, KMCHANGE from AVROADLIST "
      "where ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  // With no row for the key there is nothing to return, and the constants query is not run.
  if (q.isEmpty()) return std::nullopt;
  AdmissionData d;
  // The date stays invalid when its column is null. The result column is read only when one is
  // named.
  const auto check = [&q](const char* at, const char* result, const char* person) {
    AdmissionData::Check c;
    if (!q[QString::fromLatin1(at)].isNull()) c.at = q[QString::fromLatin1(at)].asDateTime();
    if (result) c.result = q[QString::fromLatin1(result)].asString();
    c.person = q[QString::fromLatin1(person)].asString();
    return c;
  };
  d.medicalBefore = check("MEDPRE", "MEDPRERES", "MEDPRENAME");
  d.medicalAfter = check("MEDPOST", "MEDPOSTRES", "MEDPOSTNAME");
  // The release check has no result column, so its result stays empty.
  d.release = check("TECHCHECK", nullptr, "TECHNAME");
  d.licenceSeries = q[QStringLiteral("LICSERIES")].asString();
  d.licenceNumber = q[QStringLiteral("LICNUMBER")].asString();
  d.licenceDate = q[QStringLiteral("LICDATE")].asDate();
  d.communication = static_cast<int>(q[QStringLiteral("COMMKIND")].asInt());
  d.carriage = static_cast<int>(q[QStringLiteral("CARRKIND")].asInt());
  // Left unset when the column is null. admissionLines also skips a stored zero.
  if (!q[QStringLiteral("KMCHANGE")].isNull())
    d.kmAtChange = static_cast<int>(q[QStringLiteral("KMCHANGE")].asInt());
  // Closed so that the same Query can be given the constants SQL.
  q.close();
  q.setSql(
      QStringLiteral("select IDCONST, CNST from SPCONST where IDCONST in ('OGRN', 'ORGPHONE')"));
  // Any identifier other than OGRN is taken as the phone. A constant missing from SPCONST leaves
  // its field empty.
  for (q.open(); !q.eof(); q.next()) {
    const QString value = q.field(1).asString().trimmed();
    if (q.field(0).asString().trimmed() == QLatin1String("OGRN"))
      d.ogrn = value;
    else
      d.phone = value;
  }
  return d;
}

}  // namespace reports

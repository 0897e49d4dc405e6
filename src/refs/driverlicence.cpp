/*
 * Converts a driver's licence between the single SERTIFICATE box and the separate series and
 * number boxes of an edit record. completeCard reads all three values trimmed and fills whichever
 * side is empty from the other.
 */
#include "refs/driverlicence.h"

#include "framework/editrecord.h"

#include <QRegularExpression>

namespace driverlicence {

namespace {

const int kCertificateLength = 10;

QString withoutBlanks(QString s) {
  s.remove(QLatin1Char(' '));
  return s;
}

QString textOf(const EditRecord& record, const char* field) {
  return record.value(QString::fromLatin1(field)).toString().trimmed();
}

}  // namespace

Licence fromCertificate(const QString& certificate) {
  static const QRegularExpression todays(QStringLiteral("^\\d{10}$"));
  const QString t = certificate.trimmed();
  // Ten digits "1234567890" give series "12 34" and number "567890". Any other trimmed text comes
  // back whole as the number, with an empty series.
  if (todays.match(t).hasMatch()) return {t.left(2) + QLatin1Char(' ') + t.mid(2, 2), t.mid(4)};
  return {QString(), t};
}

QString certificateOf(const QString& series, const QString& number) {
  const QString one = withoutBlanks(series.trimmed() + number.trimmed());
  return one.size() <= kCertificateLength ? one : QString();
}

void completeCard(EditRecord& record) {
  const QString certificate = textOf(record, "SERTIFICATE");
  const QString series = textOf(record, "LICSERIES");
  const QString number = textOf(record, "LICNUMBER");
  // Both series and number must be empty here. A box that is not ten digits leaves LICSERIES
  // untouched and copies its whole text into LICNUMBER.
  if (number.isEmpty() && series.isEmpty() && !certificate.isEmpty()) {
    const Licence l = fromCertificate(certificate);
    if (!l.series.isEmpty()) record.setValue(QStringLiteral("LICSERIES"), l.series);
    record.setValue(QStringLiteral("LICNUMBER"), l.number);
  } else if (certificate.isEmpty() && !number.isEmpty()) {
    const QString one = certificateOf(series, number);
    if (!one.isEmpty()) record.setValue(QStringLiteral("SERTIFICATE"), one);
  }
}

}  // namespace driverlicence

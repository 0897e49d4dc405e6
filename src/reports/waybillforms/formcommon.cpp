/*
 * Fills and draws the parts that the waybill forms share. heading places a small, centred,
 * single-line caption over a table column. putCommonValues writes the boxes for vehicle, driver,
 * licence, kinds of communication and carriage, and checks into a form's values, taking them from
 * the waybill record and the organisation. putCheck writes each check under a name prefix. Every
 * form that calls putCommonValues must draw a box for each of these names, because formReport
 * throws on any value whose name no box carries.
 */
#include "reports/waybillforms/formcommon.h"

#include "app/waybillkinds.h"
#include "reports/waybillforms/printrules.h"

#include <QDateTime>

namespace waybillforms {

namespace {

// An invalid date becomes an empty string, so the box prints blank rather than the text of an
// invalid date.
QString dateText(const QDate& d) {
  return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// A check's date, time, result (when the check has one) and person.
void putCheck(FormValues& v, const QString& prefix, const QDateTime& at, const QString& result,
              const QString& person) {
  // The date and time keys are inserted even when the stamp is invalid, only with empty text, so
  // the form's boxes still exist and print blank.
  v.insert(prefix + QStringLiteral("_date"), at.isValid() ? dateText(at.date()) : QString());
  v.insert(prefix + QStringLiteral("_time"),
           at.isValid() ? at.toString(QStringLiteral("HH:mm")) : QString());
  // Only a null result skips the _result box; an empty but non-null string is still inserted. This
  // lets a check whose block has no result box pass QString() without producing an unknown name.
  if (!result.isNull()) v.insert(prefix + QStringLiteral("_result"), result);
  v.insert(prefix + QStringLiteral("_person"), person);
}

}  // namespace

// Font size 5.5 and wrap(false) keep a column heading to one small centred line in its cell.
void heading(FormPage& p, double x, double y, double w, double h, const QString& text) {
  p.caption(x, y, w, h, text, 5.5)
      .align(report::HAlign::Center, report::VAlign::Center)
      .wrap(false);
}

void putCommonValues(FormValues& v, const WaybillData& w) {
  const Record& r = w.waybill;
  // The lambdas turn the Latin-1 field names into QString for the record's lookups, so each field
  // below reads as a short call.
  auto text = [&r](const char* field) { return r.text(QString::fromLatin1(field)); };
  auto number = [&r](const char* field) { return r.integer(QString::fromLatin1(field)); };
  v.insert(QStringLiteral("phone"), w.organisation.phone);
  v.insert(QStringLiteral("ogrn"), w.organisation.ogrn);
  v.insert(QStringLiteral("mark"), text("MARKNAME"));
  v.insert(QStringLiteral("state_number"), text("STNUMBER"));
  v.insert(QStringLiteral("garage_number"), text("INVENT"));
  v.insert(QStringLiteral("driver"), text("FULLINIT"));
  v.insert(QStringLiteral("personal_number"), numberText(number("TN")));
  v.insert(QStringLiteral("licence"), text("SERTIFICATE"));
  v.insert(QStringLiteral("class"), numberText(number("CLASS")));
  v.insert(QStringLiteral("licence_series"), text("LICSERIES"));
  v.insert(QStringLiteral("licence_number"), text("LICNUMBER"));
  v.insert(QStringLiteral("licence_date"), dateText(r.date(QStringLiteral("LICDATE"))));
  // Communication and carriage are stored as integer codes; the int cast narrows the record's
  // integer, and waybillkinds turns it into the printed name.
  v.insert(QStringLiteral("communication"),
           waybillkinds::communicationName(int(number("COMMKIND"))));
  v.insert(QStringLiteral("carriage"), waybillkinds::carriageName(int(number("CARRKIND"))));
  // Both signature boxes print the driver's initials, one where he takes the vehicle and one where
  // he hands it back.
  v.insert(QStringLiteral("driver_signature_1"), text("INITIALS"));
  v.insert(QStringLiteral("driver_signature_2"), text("INITIALS"));
  v.insert(QStringLiteral("odometer_change"), numberText(number("KMCHANGE")));
  putCheck(v, QStringLiteral("medical_before"), r.stamp(QStringLiteral("MEDPRE")),
           text("MEDPRERES"), text("MEDPRENAME"));
  putCheck(v, QStringLiteral("medical_after"), r.stamp(QStringLiteral("MEDPOST")),
           text("MEDPOSTRES"), text("MEDPOSTNAME"));
  // The release check passes a null result, so no release_result value is made and forms need not
  // draw that box.
  putCheck(v, QStringLiteral("release"), r.stamp(QStringLiteral("TECHCHECK")), QString(),
           text("TECHNAME"));
}

}  // namespace waybillforms

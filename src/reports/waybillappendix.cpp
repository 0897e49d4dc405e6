/*
 * Fills the waybill appendix template through the generic form filler. It uses a single query
 * keyed by the job's waybill and maps the template's named cells to fields or computed values.
 */
#include "platform/query.h"
#include "reports/formdoc.h"
#include "reports/templatedoc.h"
#include "reports/waybilldocs.h"

namespace reports {

namespace {

// An invalid or null departure date gives a null value, so the named cell stays empty.
QVariant departureDayAndMonth(const db::Query& row) {
  const QDate date = row[QStringLiteral("DATEIN")].asDate();
  return date.isValid() ? QVariant(dayAndMonth(date)) : QVariant();
}

QVariant departureYear(const db::Query& row) {
  const QDate date = row[QStringLiteral("DATEIN")].asDate();
  // For example, a year of 2024 gives "2024г.".
  return date.isValid() ? QVariant(QString::number(date.year()) + QStringLiteral("г."))
                        : QVariant();
}

// The cells are named in Reports/PrilToPL2.txt.
const FormDescription& appendixForm() {
  // The description is built once, on first use. The left joins keep the waybill row even when it
  // has no vehicle or mark.
  static const FormDescription form{
      kAppendixTemplate,
      QStringLiteral("select pl.SNUMBER,pl.DATEIN,mrk.NAME as MARKA,cr.STNUMBER from AVROADLIST pl "
                     "left join AVCAR cr on cr.CAR=pl.CAR left join AVMARK mrk on mrk.MARK=cr.MARK "
                     "where pl.ROADLIST=:ROADLIST"),
      {jobKey(QStringLiteral("ROADLIST"))},
      {
          {QStringLiteral("waybill_number"), QStringLiteral("SNUMBER")},
          {QStringLiteral("departure_day"), departureDayAndMonth},
          {QStringLiteral("departure_year"), departureYear},
          {QStringLiteral("vehicle_mark"), QStringLiteral("MARKA")},
          {QStringLiteral("state_number"), QStringLiteral("STNUMBER")},
      }};
  return form;
}

}  // namespace

void makeWaybillAppendix(const WorkbookJob& job) {
  // Everything, from the template to the query and the cells, comes from the description above.
  fillForm(job, appendixForm());
}

}  // namespace reports

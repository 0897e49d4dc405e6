/*
 * Describes three single-waybill workbook forms, the truck crane К-1, the truck 4-С and ЭСМ-3,
 * each as a template, the statement that reads one waybill, the job's key for :ROADLIST and a list
 * of boxes, and hands each description to fillForm. A box is a CellValue, a function from the
 * statement's row to a QVariant, where an invalid QVariant stands for an empty box. The helpers
 * here wrap such functions so that one condition can gate another. Each form's own boxes come
 * first and the boxes of the current rules are appended last. The TBsp settings are read once,
 * while a description is built.
 */
#include "reports/waybillforms/workbookforms.h"

#include "app/bsp.h"
#include "framework/routines.h"
#include "platform/query.h"
#include "reports/formdoc.h"
#include "reports/waybillforms/workbookcells.h"

namespace reports {

namespace {

using namespace waybillcells;

// Box and field names are plain ASCII, so a Latin-1 conversion is enough.
QString s(const char* latin) {
  return QString::fromLatin1(latin);
}

// The job's waybill with the clients of its first `clientLines` client-service lines.
QString oneWaybill(int clientLines = 0) {
  // The shared statement ends in "where ", so the condition is appended directly. The number of
  // client lines must cover the highest CL_NAMEn a form reads, because those columns exist only
  // for the lines requested.
  return waybillStatement(clientLines) + QStringLiteral("pl.ROADLIST=:ROADLIST");
}

// A day or month number of a date field with the pattern "00".
CellValue datePart(const QString& field, const QString& format) {
  // Field and format are captured by value because the function outlives this call. A DATEIN of 7
  // May 2024 gives "07" for "dd", "05" for "MM" and "2024" for "yyyy". An invalid date gives an
  // empty box.
  return [=](const db::Query& row) {
    const QDate d = row[field].asDate();
    return d.isValid() ? QVariant(d.toString(format)) : QVariant();
  };
}

// Unlike datePart, this passes the QDate itself, so the cell receives a date rather than text.
CellValue date(const QString& field) {
  return [field](const db::Query& row) {
    const QDate d = row[field].asDate();
    return d.isValid() ? QVariant(d) : QVariant();
  };
}

// Gates any box on a valid DATEIN. The wrapped function is moved into the closure and is called
// only when the date is valid.
CellValue whenDateIn(CellValue value) {
  return [value = std::move(value)](const db::Query& row) {
    return row[QStringLiteral("DATEIN")].asDate().isValid() ? value(row) : QVariant();
  };
}

// The dispatcher's short name from the settings, whatever the row.
CellValue dispatcher(const TBsp& bsp) {
  // The name is computed once, when the form is built, so every row and every dispatcher box gets
  // the same text. An empty short name leaves those boxes empty.
  const QString name = ShortInitials(bsp.MainChief);
  return fixed(name.isEmpty() ? QVariant() : QVariant(name));
}

// Takes the list by value and returns it with the shared boxes appended after the form's own.
QList<CellBinding> withCurrentRules(QList<CellBinding> cells) {
  return cells << currentRulesCells();
}

// ClientMode 1 switches between two layouts. In client mode the form signs with the short
// INITIALS, prints the dispatcher twice and prints a construction object beside each client.
// Otherwise it signs with FULLINIT and prints the departure and return times.
FormDescription truckCraneForm(const TBsp& bsp) {
  const bool clientMode = bsp.ClientMode == 1;
  QList<CellBinding> cells = {
      {s("division"), text(s("C_DIVISION"))},
      {s("address"), text(s("C_ADDRESS"))},
      {s("vehicle_mark"), text(s("MARKA"))},
      {s("state_number"), text(s("STNUMBER"))},
      {s("waybill_number"), text(s("SNUMBER"))},
      {s("client"), text(s("CLNAME"))},
      {s("garage_number"), text(s("INVENT"))},
      {s("personnel_number"), nonZero(s("TN"))},
      {s("driver_class"), nonZero(s("CLASS"))},
      {s("request_number"), text(s("NUMREQ"))},
      {s("period"), period},
      {s("driver"), text(s("FULLINIT"))},
      {s("driver_2"), text(s("FULLINIT"))},
      {s("driver_3"), text(s("FULLINIT"))},
      {s("certificate"), text(s("SERTIFICATE"))},
      {s("odometer_out"), nonZero(s("KMIN"))},
      {s("fuel_out"), nonZero(s("OSTIN"))},
      {s("fuel_back"), nonZero(s("OSTOUT"))},
      {s("driver_signature"), text(clientMode ? s("INITIALS") : s("FULLINIT"))},
      {s("odometer_back"), nonZero(s("KMOUT"))},
  };
  if (clientMode) {
    cells << CellBinding{s("dispatcher"), dispatcher(bsp)}
          << CellBinding{s("dispatcher_2"), dispatcher(bsp)};
  } else {
    // The departure is printed from HIN and MINUTIN whenever they are not both zero, without
    // waiting for DATEOUT.
    cells << CellBinding{s("departure_time"), hoursMinutes(s("HIN"), s("MINUTIN"))};
    // The return is printed once the waybill is closed.
    const auto whenBack = [](CellValue v) -> CellValue {
      return [v = std::move(v)](const db::Query& row) {
        return row[QStringLiteral("DATEOUT")].asDate().isValid() ? v(row) : QVariant();
      };
    };
    // Built once and shared by the return time and its hour and minute boxes, so all three use the
    // same both-zero test.
    const CellValue back = hoursMinutes(s("HOUT"), s("MOUT"));
    cells << CellBinding{s("return_time"), whenBack(back)};
    // The hour and minute boxes print only when the full time would, and then with zeroToo, so a
    // zero part still prints. HOUT 14 and MOUT 0 give "14:00", "14" and "00"; HOUT 0 and MOUT 0
    // leave all three empty.
    const auto partOfBack = [back](const QString& field) -> CellValue {
      return [back, field](const db::Query& row) {
        return back(row).isValid() ? twoDigits(field, true)(row) : QVariant();
      };
    };
    cells << CellBinding{s("return_hour"), whenBack(partOfBack(s("HOUT")))}
          << CellBinding{s("return_minute"), whenBack(partOfBack(s("MOUT")))};
  }
  // Six lines here match oneWaybill(6) below, since CL_NAMEn and CL_OBJn exist only for the lines
  // the statement was asked for.
  for (int n = 1; n <= 6; ++n) {
    cells << CellBinding{s("client_%1").arg(n), text(s("CL_NAME%1").arg(n))};
    if (clientMode) cells << CellBinding{s("object_%1").arg(n), text(s("CL_OBJ%1").arg(n))};
  }
  return {kTruckCraneK1Template, oneWaybill(6), {jobKey(s("ROADLIST"))}, withCurrentRules(cells)};
}

// The boxes of the trip itself (odometer, times, return date, fuel) are all gated on a non-zero
// KMIN. Without a departure reading they stay empty, while the heading, period, clients and
// signatures still print.
FormDescription truck4SForm(const TBsp& bsp) {
  QList<CellBinding> cells = {
      {s("organisation"), organisation},
      {s("vehicle_mark"), text(s("MARKA"))},
      {s("state_number"), text(s("STNUMBER"))},
      {s("waybill_number"), text(s("SNUMBER"))},
      {s("garage_number"), text(s("INVENT"))},
      {s("personnel_number"), nonZero(s("TN"))},
      {s("driver_class"), nonZero(s("CLASS"))},
      {s("period"), period},
      {s("departure_day"), whenDateIn(datePart(s("DATEIN"), s("dd")))},
      {s("departure_month"), whenDateIn(datePart(s("DATEIN"), s("MM")))},
      {s("driver"), text(s("FULLINIT"))},
      {s("certificate"), text(s("SERTIFICATE"))},
      {s("odometer_out"), whenKmIn(nonZero(s("KMIN")))},
      {s("odometer_back"), whenKmIn(nonZero(s("KMOUT")))},
      {s("departure_hour"), whenKmIn(twoDigits(s("HIN")))},
      {s("departure_minute"), whenKmIn(twoDigits(s("MINUTIN")))},
      {s("return_day"), whenKmIn(datePart(s("DATEOUT"), s("dd")))},
      {s("return_month"), whenKmIn(datePart(s("DATEOUT"), s("MM")))},
      {s("return_hour"), whenKmIn(twoDigits(s("HOUT")))},
      {s("return_minute"), whenKmIn(twoDigits(s("MOUT")))},
      {s("fuel_kind"), whenKmIn([](const db::Query& row) -> QVariant {
         // Both fuel boxes derive their text from FLNAME; an empty result leaves the box empty.
         const QString k = FuelKind(row[QStringLiteral("FLNAME")].asString());
         return k.isEmpty() ? QVariant() : QVariant(k);
       })},
      {s("fuel_grade"), whenKmIn([](const db::Query& row) -> QVariant {
         const QString g = FuelGrade(row[QStringLiteral("FLNAME")].asString());
         return g.isEmpty() ? QVariant() : QVariant(g);
       })},
      {s("fuel_out"), whenKmIn(nonZero(s("OSTIN")))},
      {s("fuel_back"), whenKmIn(nonZero(s("OSTOUT")))},
      {s("driver_signature"), text(s("FULLINIT"))},
      {s("driver_signature_2"), text(s("FULLINIT"))},
      {s("dispatcher"), dispatcher(bsp)},
  };
  // Five client boxes, matching oneWaybill(5).
  for (int n = 1; n <= 5; ++n)
    cells << CellBinding{s("client_%1").arg(n), text(s("CL_NAME%1").arg(n))};
  return {kTruck4STemplate, oneWaybill(5), {jobKey(s("ROADLIST"))}, withCurrentRules(cells)};
}

// The column of the fuel's consumption on the ЭСМ-3 form: petrol, diesel or any other.
enum class FuelColumn { Petrol, Diesel, Other };

// Matching uppercased substrings makes the case of FLNAME irrelevant. Petrol is tested first, so a
// name holding both words counts as Petrol. "Дизельное топливо" becomes "ДИЗЕЛЬНОЕ ТОПЛИВО", which
// holds "ДИЗЕЛЬН" and gives Diesel. An empty name gives Other.
FuelColumn fuelColumn(const db::Query& row) {
  const QString name = row[QStringLiteral("FLNAME")].asString().toUpper();
  if (name.contains(QStringLiteral("БЕНЗИН"))) return FuelColumn::Petrol;
  if (name.contains(QStringLiteral("ДИЗЕЛЬН"))) return FuelColumn::Diesel;
  return FuelColumn::Other;
}

// One field is bound to three boxes, and at most one of them prints: the one for the row's fuel
// column. A zero value prints in none.
CellValue inFuelColumn(FuelColumn column, const QString& field) {
  return [column, field](const db::Query& row) {
    return fuelColumn(row) == column ? nonZero(field)(row) : QVariant();
  };
}

// ЭСМ-3 reads no client-service lines, so oneWaybill() is asked for zero.
FormDescription esm3Form(const TBsp& bsp) {
  QList<CellBinding> cells = {
      {s("organisation"), organisation},
      {s("vehicle"),
       [](const db::Query& row) -> QVariant {
         // Each part is trimmed, and then the joined text is trimmed again, so a missing mark or
         // number leaves no stray space. Both missing give an empty box.
         const QString v = (row[QStringLiteral("MARKA")].asString().trimmed() + QLatin1Char(' ') +
                            row[QStringLiteral("STNUMBER")].asString().trimmed())
                               .trimmed();
         return v.isEmpty() ? QVariant() : QVariant(v);
       }},
      {s("waybill_number"), text(s("SNUMBER"))},
      {s("garage_number"), text(s("INVENT"))},
      {s("personnel_number"), nonZero(s("TN"))},
      {s("day"), datePart(s("DATEIN"), s("dd"))},
      {s("month"), datePart(s("DATEIN"), s("MM"))},
      {s("year"), datePart(s("DATEIN"), s("yyyy"))},
      {s("departure_date"), date(s("DATEIN"))},
      {s("return_date"), date(s("DATEOUT"))},
      {s("subdivision"), text(s("NMSUBDIV"))},
      {s("driver"), text(s("FULLINIT"))},
      {s("vehicle_mark"), text(s("MARKA"))},
      {s("client"),
       [](const db::Query& row) {
         // A CLIENT of zero leaves the box empty, whatever CLNAME holds.
         return row[QStringLiteral("CLIENT")].asInt() != 0 ? text(QStringLiteral("CLNAME"))(row)
                                                           : QVariant();
       }},
      {s("fact_petrol"), inFuelColumn(FuelColumn::Petrol, s("FACT"))},
      {s("fact_diesel"), inFuelColumn(FuelColumn::Diesel, s("FACT"))},
      {s("fact_other"), inFuelColumn(FuelColumn::Other, s("FACT"))},
      {s("norm_petrol"), inFuelColumn(FuelColumn::Petrol, s("NORM"))},
      {s("norm_diesel"), inFuelColumn(FuelColumn::Diesel, s("NORM"))},
      {s("norm_other"), inFuelColumn(FuelColumn::Other, s("NORM"))},
      {s("driver_signature"), text(s("FULLINIT"))},
      {s("driver_signature_2"), text(s("FULLINIT"))},
      {s("dispatcher"), dispatcher(bsp)},
      {s("reverse_driver"), text(s("FULLINIT"))},
      {s("reverse_dispatcher"), dispatcher(bsp)},
  };
  return {kEsm3Template, oneWaybill(), {jobKey(s("ROADLIST"))}, withCurrentRules(cells)};
}

}  // namespace

// Each maker builds its description from the job's settings and lets fillForm write the file.
void makeTruckCraneK1(const WorkbookJob& job) {
  fillForm(job, truckCraneForm(job.bsp));
}

void makeTruck4S(const WorkbookJob& job) {
  fillForm(job, truck4SForm(job.bsp));
}

void makeEsm3(const WorkbookJob& job) {
  fillForm(job, esm3Form(job.bsp));
}

}  // namespace reports

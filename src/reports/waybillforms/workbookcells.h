#pragma once

#include "reports/formdoc.h"

#include <QList>
#include <QString>
#include <QVariant>

// What the workbook waybill forms share: the statement that reads a waybill with everything
// its boxes print, and the rules by which a box prints a field.
namespace reports::waybillcells {

// The waybill with left joins to its vehicle, mark (MARKA), driver, client (CLNAME, CLADDRESS),
// fuel (FLNAME), the vehicle's subdivision (NMSUBDIV), route (RTNM) and print options
// (OPT_IN, OPT_OUT: 1 when the time is to be printed); the organisation's constants (C_DIVISION,
// C_ADDRESS, C_OGRN, C_ORGPHONE); and the client and construction object of its first
// `clientLines` client-service lines (CL_NAME1, CL_OBJ1, ...). Ends in "where " for the caller's
// condition.
QString waybillStatement(int clientLines);

// The text of a field without trailing blanks; not valid when empty.
CellValue text(const QString& field);
// A number printed only when it is not zero.
CellValue nonZero(const QString& field);
// A value printed only when the departure odometer KMIN is not zero.
CellValue whenKmIn(CellValue value);
// A number printed with the pattern "00" ("07"); nothing for zero unless `zeroToo`.
CellValue twoDigits(const QString& field, bool zeroToo = false);
// Hours and minutes, "07:05"; nothing when both are zero.
CellValue hoursMinutes(const QString& hours, const QString& minutes);
// "5 мая 2024г." or "30 апреля 2024г. - 2 мая 2024г." from DATEIN to DATEOUT; nothing without
// DATEIN.
QVariant period(const db::Query& row);
// The constant DIVISION, ", " and the constant ADDRESS (those that are set).
QVariant organisation(const db::Query& row);
// A fixed value, whatever the row.
CellValue fixed(const QVariant& value);

// The boxes of today's rules that every form carries where it has room: the medical checks
// before and after the trip, the technical check and release, the driver's licence, the
// organisation's ОГРН and phone, the kinds of communication and carriage. The names are
// med_before, med_after, tech_release, licence, ogrn, org_phone, communication, carriage.
QList<CellBinding> currentRulesCells();

}  // namespace reports::waybillcells

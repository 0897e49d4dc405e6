#pragma once

#include "reports/waybillforms/formpage.h"
#include "reports/waybillforms/waybilldata.h"

#include <QString>

// What every report-page waybill form draws and fills alike.
namespace waybillforms {

// A column heading of a table on a form: small, centred, on one line.
void heading(FormPage& p, double x, double y, double w, double h, const QString& text);

// The boxes every form has for the vehicle, its driver and today's details of the waybill: the
// organisation's phone and ОГРН, mark, state and garage numbers, the driver with his personal
// number, class and licence, the kinds of communication and carriage, the driver's signatures,
// the odometer at the change of drivers, and the medical checks before and after the trip and
// the release onto the line (boxes medical_before_..., medical_after_..., release_...).
void putCommonValues(FormValues& v, const WaybillData& w);

}  // namespace waybillforms

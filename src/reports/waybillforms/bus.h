#pragma once

#include "reports/waybillforms/formpage.h"
#include "reports/waybillforms/waybilldata.h"

// The bus waybill: the front side on the paper of form No. 6 with the checks before and after
// the trip of today's rules, and its reverse side with the order in which the task was done.
namespace waybillforms {

const FormPage& busFront();
const FormPage& busReverse();

// At most two clients fit the front's task: the others are neither printed nor charged there.
FormValues busFrontValues(const WaybillData& w);
FormValues busReverseValues(const WaybillData& w);

inline constexpr int kBusFrontClientLines = 2;
inline constexpr int kBusReverseClientLines = 5;

// Hours and minutes joined by a point, as the bus form counts time in duty: 8.05, 12.40; empty
// when both are zero.
QString hoursPointMinutes(int hours, int minutes);

}  // namespace waybillforms

#pragma once

#include "reports/waybillforms/formpage.h"
#include "reports/waybillforms/waybilldata.h"

// The passenger car waybill: the front side on the paper of form No. 3 (code 0345001) with the
// checks before and after the trip of today's rules, and its reverse side with the clients
// served and the charge for them.
namespace waybillforms {

const FormPage& passengerCarFront();
const FormPage& passengerCarReverse();

FormValues passengerCarFrontValues(const WaybillData& w);
// At most five clients fit the paper: the others are neither printed nor charged.
FormValues passengerCarReverseValues(const WaybillData& w);

inline constexpr int kPassengerCarClientLines = 5;

}  // namespace waybillforms

#pragma once

#include "reports/waybillforms/formpage.h"
#include "reports/waybillforms/waybilldata.h"

// The truck waybill: the front side on the paper of form No. 4-П (code 0345004) with the
// customer's coupons at its right edge and the checks before and after the trip of today's
// rules, and its reverse side with the order the task was done in, the admission details and the
// norm explained.
namespace waybillforms {

const FormPage& truckFront();
const FormPage& truckReverse();

FormValues truckFrontValues(const WaybillData& w);
FormValues truckReverseValues(const WaybillData& w);

}  // namespace waybillforms

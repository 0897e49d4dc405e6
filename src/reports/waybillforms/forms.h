#pragma once

#include "platform/report/report.h"
#include "reports/waybillforms/formpage.h"
#include "reports/waybillforms/waybilldata.h"

#include <QString>

#include <optional>

namespace db {
class Database;
class Transaction;
}  // namespace db

// The waybill forms the program draws as report pages, by the number of the form (the numbers
// of waybillprint::Form) and its side.
namespace waybillforms {

struct DrawnForm {
  const FormPage& (*page)();
  FormValues (*values)(const WaybillData&);
};

// None: this side of this form is not drawn by the program (yet, or it is a workbook).
std::optional<DrawnForm> drawnForm(int form, bool reverse);

// The paper form's name as the person knows it: "Путевой лист автобуса".
QString formName(int form);

// The filled page of one waybill on its form. Throws db::DbError and, for a side not drawn,
// report::ReportError.
report::Report waybillPage(const WaybillData& data, int form, bool reverse);

}  // namespace waybillforms

#pragma once

#include "platform/report/report.h"
#include "reports/waybillforms/formpage.h"
#include "reports/waybillforms/waybilldata.h"

#include <QList>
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

// Every side the program draws, by the name it is known under ("TfmRepR1" the passenger car
// front): what the stored texts of the tests and a new form's first check go by.
struct DrawnSide {
  int form = 0;
  bool reverse = false;
  QString name;
};
QList<DrawnSide> drawnSides();

// None: this side of this form is not drawn by the program (yet, or it is a workbook).
std::optional<DrawnForm> drawnForm(int form, bool reverse);

// The paper form's name as the person knows it: "Путевой лист автобуса".
QString formName(int form);

// The filled page of one waybill on its form. Throws db::DbError and, for a side not drawn,
// report::ReportError.
report::Report waybillPage(const WaybillData& data, int form, bool reverse);

}  // namespace waybillforms

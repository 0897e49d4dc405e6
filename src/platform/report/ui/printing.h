#pragma once

// Printing the pages of a report on a printer chosen in the system's print dialog.

#include "platform/report/pagemodel.h"

class QPrinter;

namespace report {

// Prints every page, or the range chosen in the printer (fromPage/toPage), on A4 in the report's
// orientation. Throws ReportError when the printer cannot start.
void printPages(const PageModel& model, QPrinter& printer);

}  // namespace report

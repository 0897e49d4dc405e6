#pragma once

#include "platform/report/writers.h"

namespace reports {

// A banded report saved as a workbook: the column header's captions in the first row, then one
// row per detail band with the texts of its child bands after its own. Dates and numbers go in
// as dates and numbers, so that the sheet sorts and sums them; everything else as text.
class XlsxReportWriter : public report::Writer {
 public:
  QString suffix() const override { return QStringLiteral(".xlsx"); }
  QString title() const override { return QStringLiteral("Книга Excel"); }
  void write(const report::PageModel& model, const QString& path) const override;
};

// The value a report's text stands for in a cell: a date for dd.mm.yyyy, a number for digits
// with at most a decimal comma, nothing for an empty text, the text itself otherwise. A text
// with a point ("8.30", a time) stays a text.
QVariant cellValue(const QString& text);

}  // namespace reports

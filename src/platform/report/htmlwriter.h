#pragma once

#include "platform/report/pagemodel.h"
#include "platform/report/writers.h"

#include <QString>

namespace report {

// The pages as one self-contained HTML document: each page a block of the paper's size, each
// text, line and frame absolutely placed in millimetres, every text escaped.
QString pagesAsHtml(const PageModel& model);

// ".html", UTF-8.
class HtmlWriter : public Writer {
 public:
  QString suffix() const override { return QStringLiteral(".html"); }
  QString title() const override { return QStringLiteral("Документ HTML"); }
  void write(const PageModel& model, const QString& path) const override;
};

}  // namespace report

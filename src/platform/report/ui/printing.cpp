/*
 * Prints the model's pages in full-page mode on the layout a4Layout gives, clipping the printer's
 * chosen range to the existing pages and drawing each page into paperRect at the printer's
 * resolution.
 */
#include "platform/report/ui/printing.h"

#include "platform/report/render.h"
#include "platform/report/reporterror.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace report {

void printPages(const PageModel& model, QPrinter& printer) {
  printer.setFullPage(true);
  printer.setPageLayout(a4Layout(model));
  if (!model.title.isEmpty()) printer.setDocName(model.title);
  int from = 1;
  int to = model.pageCount();
  // The range is read only when fromPage is set: with five pages, 2..9 prints 2..5, and a toPage
  // of 0 means up to the end.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = std::max(from, printer.fromPage());
    to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
  }
  if (from > to) return;
  QPainter painter;
  if (!painter.begin(&printer))
    throw ReportError(
        QStringLiteral("Не удалось начать печать на принтере «%1».").arg(printer.printerName()));
  const QRectF target = paperRect(model, printer.resolution());
  for (int n = from; n <= to; ++n) {
    if (n > from && !printer.newPage()) {
      painter.end();
      throw ReportError(QStringLiteral("Принтер не принял лист %1.").arg(n));
    }
    drawPage(painter, model, n - 1, target);
  }
  if (!painter.end()) throw ReportError(QStringLiteral("Печать не завершена."));
}

}  // namespace report

#pragma once

// Drawing the pages of a report with QPainter: on the screen, on a printer, into a PDF file. The
// page model is drawn as it is; nothing is laid out again.

#include "platform/report/pagemodel.h"

#include <QRectF>

class QIODevice;
class QPainter;
class QPrinter;

namespace report {

// Draws page `index` of the model into `target` (the painter's coordinates), scaled so that the
// paper fills the rectangle's width; a target of the paper's proportions shows the whole page.
void drawPage(QPainter& painter, const PageModel& model, int index, const QRectF& target);

// Prints every page, or the range chosen in the printer (fromPage/toPage), on A4 in the report's
// orientation. Throws ReportError when the printer cannot start.
void printPages(const PageModel& model, QPrinter& printer);

// Writes the pages as a PDF document into an open device. Throws ReportError when it cannot.
void writePdf(const PageModel& model, QIODevice& device);

}  // namespace report

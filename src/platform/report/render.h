#pragma once

// Drawing the pages of a report with QPainter: on the screen, on a printer, into a PDF file. The
// page model is drawn as it is; nothing is laid out again.

#include "platform/report/pagemodel.h"

#include <QPageLayout>
#include <QRectF>

class QIODevice;
class QPainter;

namespace report {

// Draws page `index` of the model into `target` (the painter's coordinates), scaled so that the
// paper fills the rectangle's width; a target of the paper's proportions shows the whole page.
void drawPage(QPainter& painter, const PageModel& model, int index, const QRectF& target);

// A4 in the report's orientation, without margins: the paper of printers and PDF documents.
QPageLayout a4Layout(const PageModel& model);
// The paper in device pixels of a device of this resolution.
QRectF paperRect(const PageModel& model, int resolution);

// Writes the pages as a PDF document into an open device. Throws ReportError when it cannot.
void writePdf(const PageModel& model, QIODevice& device);

}  // namespace report

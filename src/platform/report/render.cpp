/*
 * Draws a PageModel with QPainter. Millimetres become kUnitsPerMm units, and drawPage scales those
 * so the paper's width fills the target. Boxes, lines and texts are drawn in that order. drawText
 * positions each pre-broken line itself, using font metrics and the shared padding. writePdf sets
 * up an A4 PDF at 600 dpi and calls drawPage once per page, into the whole paper rectangle.
 */
#include "platform/report/render.h"

#include "platform/report/reporterror.h"
#include "platform/report/textmeasure.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include <algorithm>

namespace report {

namespace {

QPointF units(const QPointF& mm) {
  return mm * kUnitsPerMm;
}

QRectF units(const QRectF& mm) {
  return QRectF(units(mm.topLeft()), units(mm.bottomRight()));
}

QPen pen(double widthMm) {
  QPen p(Qt::black);
  // A floor of 0.05 mm keeps zero or negative widths visible. Square caps and miter joins make
  // frame sides meet fully at the corners.
  p.setWidthF(std::max(widthMm, 0.05) * kUnitsPerMm);
  p.setCapStyle(Qt::SquareCap);
  p.setJoinStyle(Qt::MiterJoin);
  return p;
}

void drawText(QPainter& painter, const PageText& t) {
  const QRectF rect = units(t.rect);
  if (!t.lines.isEmpty()) {
    const QFont font = toQFont(t.font);
    const QFontMetricsF fm(font);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double padX = kTextPaddingX * kUnitsPerMm;
    const double padY = kTextPaddingY * kUnitsPerMm;
    const double block = t.lines.size() * fm.lineSpacing();
    double top = rect.top() + padY;
    // Centring uses the whole rectangle and ignores padY, while Top and Bottom keep the padding.
    if (t.vAlign == VAlign::Center)
      top = rect.center().y() - block / 2;
    else if (t.vAlign == VAlign::Bottom)
      top = rect.bottom() - padY - block;
    painter.save();
    // save/restore limits this clip to one text, so it does not cut the texts drawn after it.
    painter.setClipRect(rect, Qt::IntersectClip);
    for (qsizetype i = 0; i < t.lines.size(); ++i) {
      const QString& line = t.lines[i];
      const double w = fm.horizontalAdvance(line);
      double x = rect.left() + padX;
      if (t.hAlign == HAlign::Center)
        x = rect.center().x() - w / 2;
      else if (t.hAlign == HAlign::Right)
        x = rect.right() - padX - w;
      // Baselines are one lineSpacing apart, with the first at the block's top plus the ascent.
      painter.drawText(QPointF(x, top + i * fm.lineSpacing() + fm.ascent()), line);
    }
    painter.restore();
  }
  // Frames are drawn after restore(), on the rectangle's edges, outside the text clip.
  if (t.frame != NoSides) {
    painter.setPen(pen(t.frameWidth));
    if (t.frame & LeftSide) painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (t.frame & TopSide) painter.drawLine(rect.topLeft(), rect.topRight());
    if (t.frame & RightSide) painter.drawLine(rect.topRight(), rect.bottomRight());
    if (t.frame & BottomSide) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  }
}

}  // namespace

QPageLayout a4Layout(const PageModel& model) {
  // Zero margins let the model's coordinates, measured from the paper's corner, land on the paper
  // unchanged.
  return QPageLayout(
      QPageSize(QPageSize::A4),
      model.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QRectF paperRect(const PageModel& model, int resolution) {
  // For example, 297 mm at 600 dpi is 297 × 600 / 25.4 ≈ 7015.7 device pixels.
  const double perMm = resolution / 25.4;
  return QRectF(0, 0, model.pageSize.width() * perMm, model.pageSize.height() * perMm);
}

void drawPage(QPainter& painter, const PageModel& model, int index, const QRectF& target) {
  // An empty page size would make the scale below divide by zero, so it is refused along with an
  // index out of range.
  if (index < 0 || index >= model.pageCount() || model.pageSize.isEmpty()) return;
  const Page& page = model.pages[index];
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(target.topLeft());
  // The same factor is used for both axes, so a target of another shape keeps the page's
  // proportions and may cut its bottom.
  const double scale = target.width() / (model.pageSize.width() * kUnitsPerMm);
  painter.scale(scale, scale);
  // Anything placed beyond the paper's edge is cut.
  painter.setClipRect(QRectF(QPointF(0, 0), model.pageSize * kUnitsPerMm), Qt::IntersectClip);
  // With no brush, boxes stay outlines.
  painter.setBrush(Qt::NoBrush);

  for (const PageBox& b : page.boxes) {
    painter.setPen(pen(b.width));
    painter.drawRect(units(b.rect));
  }
  for (const PageLine& l : page.lines) {
    painter.setPen(pen(l.width));
    painter.drawLine(QLineF(units(l.line.p1()), units(l.line.p2())));
  }
  for (const PageText& t : page.texts) drawText(painter, t);
  painter.restore();
}

void writePdf(const PageModel& model, QIODevice& device) {
  QPdfWriter writer(&device);
  writer.setResolution(600);
  writer.setPageLayout(a4Layout(model));
  writer.setTitle(model.title);
  writer.setCreator(QStringLiteral("Ведомир"));
  QPainter painter;
  // Throws before any page is drawn if the painter cannot start on the writer.
  if (!painter.begin(&writer))
    throw ReportError(QStringLiteral("Не удалось создать документ PDF."));
  const QRectF target = paperRect(model, writer.resolution());
  // An empty model still makes a valid document of one blank page.
  for (int i = 0; i < model.pageCount(); ++i) {
    // The writer starts with one page, so newPage() is called only between pages.
    if (i > 0) writer.newPage();
    drawPage(painter, model, i, target);
  }
  // end() finishes the document; a failure there is reported as a failed write.
  if (!painter.end()) throw ReportError(QStringLiteral("Не удалось записать документ PDF."));
}

}  // namespace report

/*
 * Builds one standalone HTML document from a PageModel. Each page is a relatively positioned div
 * sized in millimetres. Its lines and boxes go into a single SVG, and its texts into absolutely
 * placed flex divs laid over it. One TextMeasure supplies the line heights, so the browser spaces
 * lines as the layout measured them. HtmlWriter::write encodes the document as UTF-8 and hands it
 * to writeFile.
 */
#include "platform/report/htmlwriter.h"

#include "platform/report/textmeasure.h"

#include <QRegularExpression>

namespace report {

namespace {

QString mm(double v) {
  // QString::number always writes a '.' decimal point, which CSS needs. Two decimals with trailing
  // zeros dropped turn 12.50 into "12.5" and 3.00 into "3".
  QString s = QString::number(v, 'f', 2);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return s;
}

QString border(int frame, int side, const char* name, double width) {
  // Gives nothing for sides not in the mask, so the four calls in writeText add only the chosen
  // borders.
  if (!(frame & side)) return {};
  return QStringLiteral("border-%1:%2mm solid #000;").arg(QLatin1String(name), mm(width));
}

// A family name goes into a style attribute between quotes: nothing that could end either.
QString cssFamily(const QString& family) {
  QString f = family;
  f.remove(QRegularExpression(QStringLiteral("[\"'<>;{}\\\\&]")));
  return f;
}

void writeText(QString& html, const PageText& t, TextMeasure& measure) {
  // With box-sizing:border-box from the stylesheet, the padding and borders fall inside the
  // rectangle, so the div's outer size matches the laid-out rect.
  QString style =
      QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
          .arg(mm(t.rect.left()), mm(t.rect.top()), mm(t.rect.width()), mm(t.rect.height()));
  // The CSS font shorthand: style, weight, size/line-height, then the family with sans-serif as
  // fallback.
  style += QStringLiteral("font:%1%2%3pt/%4mm '%5',sans-serif;")
               .arg(t.font.italic ? QStringLiteral("italic ") : QString(),
                    t.font.bold ? QStringLiteral("bold ") : QString(), mm(t.font.size),
                    mm(measure.lineHeight(t.font)), cssFamily(t.font.family));
  style += QStringLiteral("padding:%1mm %2mm;").arg(mm(kTextPaddingY), mm(kTextPaddingX));
  if (t.hAlign == HAlign::Center) style += QStringLiteral("text-align:center;");
  if (t.hAlign == HAlign::Right) style += QStringLiteral("text-align:right;");
  // .t is a column flex container whose only item is the inner div, so justify-content moves the
  // text block vertically.
  if (t.vAlign == VAlign::Center) style += QStringLiteral("justify-content:center;");
  if (t.vAlign == VAlign::Bottom) style += QStringLiteral("justify-content:flex-end;");
  style += border(t.frame, LeftSide, "left", t.frameWidth);
  style += border(t.frame, TopSide, "top", t.frameWidth);
  style += border(t.frame, RightSide, "right", t.frameWidth);
  style += border(t.frame, BottomSide, "bottom", t.frameWidth);
  QStringList lines;
  // Each line is escaped separately and joined with <br>; white-space:pre in the stylesheet keeps
  // its spaces.
  for (const QString& line : t.lines) lines.append(line.toHtmlEscaped());
  html += QStringLiteral("<div class=\"t\" style=\"%1\"><div>%2</div></div>\n")
              .arg(style, lines.join(QStringLiteral("<br>")));
}

void writePage(QString& html, const PageModel& model, const Page& page, TextMeasure& measure) {
  const QString w = mm(model.pageSize.width());
  const QString h = mm(model.pageSize.height());
  html += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2mm;height:%3mm\">\n")
              .arg(page.number)
              .arg(w, h);
  // The SVG is left out of pages with no lines or boxes.
  if (!page.lines.empty() || !page.boxes.empty()) {
    // The viewBox equals the page size as bare numbers, so one SVG unit is one millimetre and the
    // shapes below are written in mm without units.
    html +=
        QStringLiteral("<svg class=\"g\" width=\"%1mm\" height=\"%2mm\" viewBox=\"0 0 %1 %2\">\n")
            .arg(w, h);
    for (const PageBox& b : page.boxes)
      html += QStringLiteral(
                  "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" stroke-width=\"%5\"/>\n")
                  .arg(mm(b.rect.left()), mm(b.rect.top()), mm(b.rect.width()), mm(b.rect.height()),
                       mm(b.width));
    for (const PageLine& l : page.lines)
      html +=
          QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke-width=\"%5\"/>\n")
              .arg(mm(l.line.x1()), mm(l.line.y1()), mm(l.line.x2()), mm(l.line.y2()), mm(l.width));
    html += QStringLiteral("</svg>\n");
  }
  // Texts come after the SVG, so they sit above the lines and frames.
  for (const PageText& t : page.texts) writeText(html, t, measure);
  html += QStringLiteral("</div>\n");
}

}  // namespace

QString pagesAsHtml(const PageModel& model) {
  TextMeasure measure;
  QString html;
  html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n");
  html += QStringLiteral("<title>%1</title>\n").arg(model.title.toHtmlEscaped());
  // @page always names A4; only the orientation follows the model.
  html +=
      QStringLiteral(
          "<style>\n"
          "body{margin:0;padding:8mm 0;background:#8a8a8a}\n"
          ".page{position:relative;margin:0 auto 8mm;background:#fff;overflow:hidden;"
          "page-break-after:always}\n"
          ".g{position:absolute;left:0;top:0;fill:none;stroke:#000}\n"
          ".t{position:absolute;box-sizing:border-box;overflow:hidden;white-space:pre;color:#000;"
          "display:flex;flex-direction:column;justify-content:flex-start}\n"
          "@page{size:A4 %1;margin:0}\n"
          "@media print{body{padding:0;background:none}.page{margin:0}}\n"
          "</style>\n</head>\n<body>\n")
          .arg(model.orientation == Orientation::Portrait ? QStringLiteral("portrait")
                                                          : QStringLiteral("landscape"));
  for (const Page& page : model.pages) writePage(html, model, page, measure);
  html += QStringLiteral("</body>\n</html>\n");
  return html;
}

void HtmlWriter::write(const PageModel& model, const QString& path) const {
  writeFile(path, pagesAsHtml(model).toUtf8());
}

}  // namespace report

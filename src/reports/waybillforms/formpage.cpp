/*
 * Builds single-band paper forms and turns them into reports. A FormPage gathers fixed captions,
 * named boxes, lines and frames into one band sized to the printable page. It uses 8 mm margins on
 * every side. formReport copies that band and rejects any value whose name is not a box. It then
 * fills each box's caption from the values and sets the band as the report's title band, using the
 * same page setup the page measured itself against.
 */
#include "reports/waybillforms/formpage.h"

#include "platform/report/reporterror.h"

namespace waybillforms {

namespace {

const QMarginsF kMargins{8, 8, 8, 8};

report::PageSetup setupOf(report::Orientation orientation) {
  report::PageSetup setup;
  setup.orientation = orientation;
  setup.margins = kMargins;
  setup.printIfEmpty = true;
  return setup;
}

}  // namespace

FormPage::FormPage(QString title, report::Orientation orientation)
    : title_(std::move(title)), orientation_(orientation) {
  band_.name = QStringLiteral("form");
  // The band is 1 mm shorter than the printable height, so the whole form fits inside the page's
  // printable area.
  band_.height = area().height() - 1;
}

QSizeF FormPage::area() const {
  // Uses the same setup that formReport prints with, so drawing coordinates match the printed
  // page. For portrait A4 (210 × 297 mm) this gives 194 × 281 mm.
  const QSizeF paper = setupOf(orientation_).size();
  return {paper.width() - kMargins.left() - kMargins.right(),
          paper.height() - kMargins.top() - kMargins.bottom()};
}

report::Text& FormPage::caption(double x, double y, double w, double h, const QString& text,
                                double size) {
  report::Text t = report::Text::fixed({x, y, w, h}, text);
  t.font.size = size;
  t.vAlign = report::VAlign::Center;
  // A caption has no name and is made with Text::fixed, so boxNames and formReport never treat it
  // as a box.
  t.named(QString());
  return band_.add(std::move(t));
}

report::Text& FormPage::box(const QString& name, double x, double y, double w, double h,
                            int frame) {
  report::Text t = report::Text::label(name, {x, y, w, h});
  t.font.size = 8;
  t.hAlign = report::HAlign::Center;
  t.vAlign = report::VAlign::Center;
  // With NoSides the text gets no frame at all; any other mask is passed to framed as it is.
  if (frame != report::NoSides) t.framed(frame);
  return band_.add(std::move(t));
}

void FormPage::line(double x1, double y1, double x2, double y2, double width) {
  band_.addLine({x1, y1}, {x2, y2}, width);
}

void FormPage::frame(double x, double y, double w, double h, double width) {
  band_.addBox({x, y, w, h}, width);
}

QStringList FormPage::boxNames() const {
  QStringList names;
  // Only label texts, which box() makes, count as boxes; a name drawn twice appears twice in the
  // list.
  for (const report::Text& t : band_.texts)
    if (t.source == report::TextSource::Label) names << t.name;
  return names;
}

report::Report formReport(const FormPage& page, const FormValues& values) {
  report::Report r;
  r.title = page.title();
  r.page = setupOf(page.orientation());
  // The band is copied so the page, kept as a shared static by the forms, stays unfilled and can
  // be reused for the next waybill.
  report::Band band = page.band();
  const QStringList names = page.boxNames();
  // Every value is checked before any box is filled, so one unknown name fails the whole report
  // instead of printing a partial page.
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    if (!names.contains(it.key()))
      throw report::ReportError(
          QStringLiteral("На форме \"%1\" нет поля \"%2\".").arg(page.title(), it.key()));
  for (report::Text& t : band.texts)
    if (t.source == report::TextSource::Label) t.caption = values.value(t.name);
  r.titleBand = std::move(band);
  return r;
}

}  // namespace waybillforms

/*
 * Provides the builders of a report description. Text factories set the source kind and the fields
 * it needs, and modifiers change one property and return the text itself so calls chain. Band adds
 * texts, lines, boxes and child bands, and Total has factories for sums and counts. bandKindName
 * gives each band kind's name, and PageSetup::size gives the A4 paper size in the chosen
 * orientation.
 */
#include "platform/report/report.h"

namespace report {

Text Text::fixed(const QRectF& rect, const QString& caption) {
  Text t;
  t.rect = rect;
  t.source = TextSource::Fixed;
  t.caption = caption;
  return t;
}

Text Text::data(const QString& field, const QRectF& rect, Format format) {
  Text t;
  // A field text is named after its field unless named() changes it.
  t.name = field;
  t.rect = rect;
  t.source = TextSource::Field;
  t.field = field;
  t.format = std::move(format);
  return t;
}

Text Text::computed(const QString& name, const QRectF& rect, RowValue value, Format format) {
  Text t;
  t.name = name;
  t.rect = rect;
  // Uses the Field source with `value` set and `field` left empty, so the function gives the value
  // in place of a field read.
  t.source = TextSource::Field;
  t.value = std::move(value);
  t.format = std::move(format);
  return t;
}

Text Text::label(const QString& name, const QRectF& rect, const QString& initial) {
  Text t;
  t.name = name;
  t.rect = rect;
  // The caption is only the starting words; the band's event can replace them.
  t.source = TextSource::Label;
  t.caption = initial;
  return t;
}

Text Text::pageNumber(const QRectF& rect, const QString& prefix) {
  Text t;
  // Fixed names, so events and tests can find the page-number and print-date texts.
  t.name = QStringLiteral("PageNumber");
  t.rect = rect;
  t.source = TextSource::PageNumber;
  t.caption = prefix;
  return t;
}

Text Text::printDate(const QRectF& rect, const QString& prefix) {
  Text t;
  t.name = QStringLiteral("PrintDate");
  t.rect = rect;
  t.source = TextSource::PrintDate;
  t.caption = prefix;
  return t;
}

Text Text::total(const QString& total, const QRectF& rect, Format format) {
  Text t;
  t.name = total;
  t.rect = rect;
  t.source = TextSource::Total;
  // `field` holds the total's name, which a Total text reads.
  t.field = total;
  t.format = std::move(format);
  return t;
}

Text& Text::named(const QString& n) {
  name = n;
  return *this;
}

Text& Text::family(const QString& f) {
  font.family = f;
  return *this;
}

Text& Text::size(double points) {
  font.size = points;
  return *this;
}

Text& Text::bold(bool on) {
  font.bold = on;
  return *this;
}

Text& Text::italic(bool on) {
  font.italic = on;
  return *this;
}

Text& Text::align(HAlign h) {
  hAlign = h;
  return *this;
}

Text& Text::align(HAlign h, VAlign v) {
  hAlign = h;
  vAlign = v;
  return *this;
}

Text& Text::wrap(bool on) {
  wordWrap = on;
  return *this;
}

Text& Text::framed(int sides, double width) {
  frame = sides;
  frameWidth = width;
  return *this;
}

Text& Band::add(Text text) {
  // push_back may reallocate, so the returned reference lasts only until the next add().
  texts.push_back(std::move(text));
  return texts.back();
}

void Band::addLine(const QPointF& from, const QPointF& to, double width) {
  lines.push_back(Line{from, to, width});
}

void Band::addBox(const QRectF& rect, double width) {
  boxes.push_back(Box{rect, width});
}

Band& Band::addChild(const QString& childName, double childHeight) {
  // The same holds for children: a later addChild() can invalidate the reference.
  children.emplace_back(childName, childHeight);
  return children.back();
}

Total Total::sum(const QString& name, const QString& field, const QString& resetAt) {
  Total t;
  t.name = name;
  t.kind = Kind::Sum;
  t.field = field;
  t.resetAt = resetAt;
  return t;
}

Total Total::count(const QString& name, const QString& field, const QString& resetAt) {
  // A count starts as a sum with the same name, field and reset group, and differs only in kind.
  Total t = sum(name, field, resetAt);
  t.kind = Kind::Count;
  return t;
}

Total& Total::of(RowValue computed) {
  value = std::move(computed);
  return *this;
}

Total& Total::resetAtGroup(const QString& group) {
  resetAt = group;
  return *this;
}

QString bandKindName(BandKind kind) {
  switch (kind) {
    case BandKind::Title:
      return QStringLiteral("Title");
    case BandKind::PageHeader:
      return QStringLiteral("PageHeader");
    case BandKind::ColumnHeader:
      return QStringLiteral("ColumnHeader");
    case BandKind::GroupHeader:
      return QStringLiteral("GroupHeader");
    case BandKind::GroupFooter:
      return QStringLiteral("GroupFooter");
    case BandKind::Detail:
      return QStringLiteral("Detail");
    case BandKind::Child:
      return QStringLiteral("Child");
    case BandKind::SubDetailHeader:
      return QStringLiteral("SubDetailHeader");
    case BandKind::SubDetail:
      return QStringLiteral("SubDetail");
    case BandKind::SubDetailFooter:
      return QStringLiteral("SubDetailFooter");
    case BandKind::Summary:
      return QStringLiteral("Summary");
    case BandKind::PageFooter:
      return QStringLiteral("PageFooter");
  }
  // Reached only for a value outside the enumeration, such as one cast from an integer.
  return {};
}

QSizeF PageSetup::size() const {
  const QSizeF a4(210, 297);
  // Portrait gives 210 × 297 mm; landscape swaps them to 297 × 210.
  return orientation == Orientation::Portrait ? a4 : a4.transposed();
}

}  // namespace report

/*
 * Turns Column descriptions into band texts: addColumns and addTotals walk the columns left to
 * right, each cell starting where the previous column ended. A total cell is named prefix +
 * textName(), the same name totalOf gives the engine's sum, so both calls need the same prefix for
 * the totals row to show the sums.
 */
#include "platform/report/table.h"

namespace report {

Format Column::valueFormat() const {
  // An explicit format wins; with places below zero, whatever format holds is returned unchanged.
  if (format || places < 0) return format;
  return [places = places, blank = blankZero](const QVariant& v) {
    const std::optional<Decimal4> d = decimalValue(v);
    // A value that yields no decimal prints empty, and so does a zero when blankZero is set.
    if (!d || (blank && *d == Decimal4())) return QString();
    return d->toString(places);
  };
}

Format Column::totalFormat() const {
  if (format || places < 0) return format;
  return [places = places](const QVariant& v) { return decimalText(v, places); };
}

Total Column::totalOf(const QString& prefix, const QString& resetAt) const {
  return Total::sum(prefix + textName(), field, resetAt).of(value);
}

void addColumns(Band& header, Band& detail, const std::vector<Column>& columns, double left) {
  double x = left;
  for (const Column& c : columns) {
    header.add(Text::fixed({x, 0, c.width, header.height}, c.caption)
                   .align(HAlign::Center, VAlign::Center)
                   .wrap()
                   .framed());
    const QRectF cell(x, 0, c.width, detail.height);
    const QString name = c.textName();
    Text value = c.value             ? Text::computed(name, cell, c.value, c.valueFormat())
                 : c.field.isEmpty() ? Text::label(name, cell)
                                     : Text::data(c.field, cell, c.valueFormat());
    detail.add(value.named(name).align(c.align, VAlign::Center).wrap(c.wrap).framed());
    // From left 10 with widths 25 and 40, the cells start at 10, 35 and 75.
    x += c.width;
  }
}

void addTotals(Band& band, const std::vector<Column>& columns, const QString& prefix, double left) {
  double x = left;
  for (const Column& c : columns) {
    const QRectF cell(x, 0, c.width, band.height);
    const QString name = prefix + c.textName();
    Text t = c.sum ? Text::total(name, cell, c.totalFormat()) : Text::label(name, cell);
    band.add(t.named(name).align(c.align, VAlign::Center).framed());
    x += c.width;
  }
}

}  // namespace report

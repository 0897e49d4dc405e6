#include "platform/report/table.h"

namespace report {

void addColumns(Band& header, Band& detail, const std::vector<Column>& columns, double left) {
  double x = left;
  for (const Column& c : columns) {
    header.add(Text::fixed({x, 0, c.width, header.height}, c.caption)
                   .align(HAlign::Center, VAlign::Center)
                   .wrap()
                   .framed());
    const QRectF cell(x, 0, c.width, detail.height);
    const QString name = c.name.isEmpty() ? c.field : c.name;
    Text value = c.field.isEmpty() ? Text::label(name, cell) : Text::data(c.field, cell, c.format);
    detail.add(value.named(name).align(c.align, VAlign::Center).wrap(c.wrap).framed());
    x += c.width;
  }
}

}  // namespace report

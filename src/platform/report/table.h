#pragma once

#include "platform/report/report.h"

#include <QString>

#include <vector>

namespace report {

// A column of a framed table: its caption in the column header, its value in the detail band.
// Column("Литры", 25, "LIT", HAlign::Right).formatted(twoDecimals); a column without a field is a
// label that the detail band's event fills: Column("Водитель", 40).named("Driver").
struct Column {
  Column(QString columnCaption, double columnWidth, QString valueField = {},
         HAlign valueAlign = HAlign::Left)
      : caption(std::move(columnCaption)),
        width(columnWidth),
        field(std::move(valueField)),
        align(valueAlign) {}
  Column& named(const QString& n) {
    name = n;
    return *this;
  }
  Column& formatted(Format f) {
    format = std::move(f);
    return *this;
  }
  Column& wrapped(bool on = true) {
    wrap = on;
    return *this;
  }

  QString caption;
  double width;   // mm
  QString field;  // empty for a label
  HAlign align;
  QString name;  // the text's name; the field's name when empty
  Format format;
  bool wrap = false;  // long values take more lines and the row grows
};

// Lays the columns side by side from `left`: the captions into the header band (framed, centred,
// wrapped, the band's height), the values into the detail band (framed, one row's height). Most
// reports are such a table; their own texts go around it.
void addColumns(Band& header, Band& detail, const std::vector<Column>& columns, double left = 0);

}  // namespace report

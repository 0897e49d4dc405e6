#pragma once

#include "platform/report/report.h"

#include <QString>

#include <vector>

namespace report {

// A column of a framed table: its caption in the column header, its value in the detail band.
// Column("Литры", 25, "LIT", HAlign::Right).decimals(2).summed(); a column without a field
// shows what `computed` makes of the row, Column("Время", 16).named("TIMEIN").computed(clock), or
// else is a label that the detail band's event fills: Column("Водитель", 40).named("Driver").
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
  // The value made from the row instead of read from a field; name the column.
  Column& computed(RowValue fn) {
    value = std::move(fn);
    return *this;
  }
  // A number with `places` decimals and the decimal comma; with `blankZero` a zero shows as
  // nothing in the rows (its total still shows).
  Column& decimals(int places, bool zeroBlank = false) {
    this->places = places;
    blankZero = zeroBlank;
    return *this;
  }
  // The column is added up: its total (totalOf) is shown under the table.
  Column& summed(bool on = true) {
    sum = on;
    return *this;
  }

  // The name of its texts (and of its total): the name, else the field.
  QString textName() const { return name.isEmpty() ? field : name; }
  // How a value of the rows is written: the format, else the decimals, else as it comes.
  Format valueFormat() const;
  // How its total is written: as the values, but a zero shows.
  Format totalFormat() const;
  // The engine's sum of the column, named `prefix` + the name of its texts, over the whole
  // report or from each header of the group `resetAt`.
  Total totalOf(const QString& prefix = {}, const QString& resetAt = {}) const;

  QString caption;
  double width;   // mm
  QString field;  // empty for a label
  HAlign align;
  QString name;  // the text's name; the field's name when empty
  Format format;
  bool wrap = false;  // long values take more lines and the row grows
  RowValue value;
  int places = -1;  // decimals of a number; -1: as the value comes
  bool blankZero = false;
  bool sum = false;
};

// Lays the columns side by side from `left`: the captions into the header band (framed, centred,
// wrapped, the band's height), the values into the detail band (framed, one row's height). Most
// reports are such a table; their own texts go around it.
void addColumns(Band& header, Band& detail, const std::vector<Column>& columns, double left = 0);
// A row of the columns' totals, one line each, laid as addColumns lays the values: under a summed
// column its total, under the others a blank label; each text named `prefix` + the column's name,
// the totals read by that name, so the report declares them with Column::totalOf(prefix).
void addTotals(Band& band, const std::vector<Column>& columns, const QString& prefix = {},
               double left = 0);

}  // namespace report

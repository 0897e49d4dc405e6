/*
 * Registers three waybill checks as described reports over a period and a vehicle, all narrowed
 * through PL.CAR. Each check reads chainchecks data for the period, the vehicle and the rights
 * condition, and turns each failing waybill into a list of values. check() then builds an
 * in-memory Description from those lists. Its columns are the vehicle, the number and the date,
 * followed by the check's own columns, and its heading is the period line plus the vehicle when
 * one was chosen.
 */
#include "app/commands.h"
#include "platform/database.h"
#include "reports/description.h"
#include "waybills/checks/chainchecks.h"

#include <QVariantList>

namespace reports {

namespace {

using chainchecks::Waybill;
using report::Column;

// The period and the vehicle the checks read.
constexpr ParamMask kChecked{TaskField::PeriodFrom, TaskField::PeriodTo, TaskField::Car};

// One of the three checks: the waybills that failed it, one line each, under the common header
// and over the signatures. `columns` follow the vehicle, the number and the date; `rows` give
// their values, after the waybill of each line.
Description check(const ReportInput& in, const QString& title, std::vector<Column> columns,
                  const std::vector<std::pair<Waybill, QVariantList>>& rows) {
  // The rows are made in code, so the statement stays empty and Described reads d.rows instead.
  Description d;
  d.title = title;
  d.table.headerHeight = 12;
  d.table.columns = {
      Column(QStringLiteral("Гос. номер, марка автомобиля"), 50, QStringLiteral("CAR")).wrapped(),
      Column(QStringLiteral("N п/л"), 22, QStringLiteral("SNUMBER")),
      Column(QStringLiteral("Дата выезда"), 22, QStringLiteral("DATEIN"), report::HAlign::Center),
  };
  // The field list mirrors the column order: the three fixed fields, then each extra column's
  // field. Each row's value list must follow the same order.
  QStringList fields{QStringLiteral("CAR"), QStringLiteral("SNUMBER"), QStringLiteral("DATEIN")};
  for (Column& c : columns) {
    fields << c.field;
    d.table.columns.push_back(std::move(c));
  }
  d.rows = report::MemorySource(fields);
  // The vehicle is named on its first line only.
  int car = 0;
  for (const auto& [w, values] : rows) {
    const QString vehicle =
        w.car == car ? QString() : (w.stnumber + QLatin1Char(' ') + w.mark).trimmed();
    car = w.car;
    d.rows.addRow(QVariantList{vehicle, w.number, dateText(w.datein)} + values);
  }
  // The vehicle line appears only when a car was chosen (a non-zero key). The rights condition on
  // CR.CAR gives an empty name for a vehicle the user may not see.
  d.heading = {periodLine(in.from(), in.to())};
  if (in.car() != 0)
    d.heading << QStringLiteral("Автомобиль : ") +
                     vehicleName(in.db(), in.tr(), in.car(),
                                 in.rowsCondition(QStringLiteral("CR.CAR")));
  return d;
}

// Each check passes its own needs to choose what chainchecks reads beyond the waybills.
chainchecks::Data readFor(const ReportInput& in, chainchecks::Needs needs) {
  return chainchecks::read(in.db(), in.tr(), {in.from(), in.to(), in.car(), in.rowsCondition()},
                           needs);
}

// Numeric columns are 24 mm wide and right-aligned.
Column number(const QString& caption, const QString& field) {
  return Column(caption, 24, field, report::HAlign::Right);
}

// A figure of the header and the same figure of the lines, the second marked when they differ.
Description headerAgainstLines(const ReportInput& in) {
  // Each figure gives two values, the header's and the lines', with " *" added to the lines' value
  // when they differ. For example, a header of 40 and lines of 38 give "40" and "38 *".
  const chainchecks::Data data = readFor(in, {true, false});
  std::vector<std::pair<Waybill, QVariantList>> rows;
  for (const chainchecks::HeaderLinesRow& r :
       chainchecks::headerAgainstLines(data.waybills, data.sums)) {
    QVariantList values;
    for (int i = 0; i < 4; ++i) {
      values << QString::number(r.header[size_t(i)]);
      values << QString::number(r.lines[size_t(i)]) +
                    (r.differs(i) ? QStringLiteral(" *") : QString());
    }
    rows.emplace_back(r.waybill, values);
  }
  std::vector<Column> columns;
  const char* captions[] = {"Остаток нач", "Заправлено", "Расход ГСМ", "Остаток кон"};
  const char* fields[] = {"OSTIN", "LIT", "FACT", "OSTOUT"};
  // Columns are pushed header-then-lines for each figure (OSTIN, OSTIN_LINES, LIT, LIT_LINES, …),
  // in the same order as the values above.
  for (int i = 0; i < 4; ++i) {
    const QString caption = QString::fromUtf8(captions[i]);
    const QString field = QString::fromUtf8(fields[i]);
    columns.push_back(number(caption + QStringLiteral("\nп/л"), field));
    columns.push_back(
        number(caption + QStringLiteral("\nзапр."), field + QStringLiteral("_LINES")));
  }
  return check(in, QStringLiteral("Ошибки соответствия путевые листы - заправки"), columns, rows);
}

Description headerChain(const ReportInput& in) {
  // Each failing waybill shows its own starting remainder, the previous waybill's closing
  // remainder and that waybill's number.
  const chainchecks::Data data = readFor(in, {false, true});
  std::vector<std::pair<Waybill, QVariantList>> rows;
  for (const chainchecks::HeaderChainRow& r :
       chainchecks::headerChain(data.waybills, data.previousOfFirst))
    rows.emplace_back(
        r.waybill, QVariantList{r.waybill.ostin.toShortString(), r.previous.ostout.toShortString(),
                                r.previous.number});
  return check(in, QStringLiteral("Ошибки монотонности путевых листов"),
               {number(QStringLiteral("Остаток по п/л\nначало"), QStringLiteral("OSTIN")),
                number(QStringLiteral("Ост. по пред п/л\nконец"), QStringLiteral("PREV_OSTOUT")),
                Column(QStringLiteral("его номер"), 24, QStringLiteral("PREV_SNUMBER"))},
               rows);
}

Description linesChain(const ReportInput& in) {
  // The same layout as headerChain, with start and previous end taken from the fill lines.
  const chainchecks::Data data = readFor(in, {});
  std::vector<std::pair<Waybill, QVariantList>> rows;
  for (const chainchecks::LinesChainRow& r :
       chainchecks::linesChain(data.waybills, data.sums, data.previousOfFirst))
    rows.emplace_back(r.waybill, QVariantList{QString::number(r.start), QString::number(r.prevEnd),
                                              r.previous.number});
  return check(in, QStringLiteral("Ошибки монотонности заправок"),
               {number(QStringLiteral("Ост. по запр.\nначало"), QStringLiteral("START")),
                number(QStringLiteral("Ост. по пред запр.\nконец"), QStringLiteral("PREV_END")),
                Column(QStringLiteral("его номер"), 24, QStringLiteral("PREV_SNUMBER"))},
               rows);
}

}  // namespace

// All three checks share one narrowing and declare the same three parameters.
void registerChecks() {
  // The checks read waybills under the alias PL in every statement.
  const Narrowing waybills = Narrowing::byVehicle(QStringLiteral("PL.CAR"));
  registerDescribed(commands::targets::kWaybillsAgainstFills, waybills, kChecked,
                    headerAgainstLines);
  registerDescribed(commands::targets::kWaybillChain, waybills, kChecked, headerChain);
  registerDescribed(commands::targets::kFillChain, waybills, kChecked, linesChain);
}

}  // namespace reports

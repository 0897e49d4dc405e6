#pragma once

#include "platform/report/report.h"
#include "platform/report/table.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

struct TBsp;

namespace db {
class Database;
class Transaction;
}  // namespace db

// What the report windows share: the title with its header lines, the page header with the page
// number, a table declared as columns, and the signatures of the summary.
namespace reports {

// A report's table: the columns (report::Column) with the heights and the letters of its rows.
struct Table {
  std::vector<report::Column> columns;
  double headerHeight = 10;  // mm
  double rowHeight = 5;      // mm; a wrapped cell makes its row taller
  double fontSize = 8;
};

// The column header of the table: the captions framed, centred and wrapped.
report::Band columnHeader(const Table& table);
// The detail band of the table: its cells framed.
report::Band tableRow(const Table& table, const QString& bandName);
// What the texts of the totals row under the table are named with.
inline const QString kTotalsPrefix = QStringLiteral("t_");
// A row of totals under the table, bold: under a summed column its total (the report declares
// it with Column::totalOf(prefix)), under the others a blank label; each named `prefix` + the
// column's name (or field).
report::Band totalsRow(const Table& table, const QString& bandName,
                       const QString& prefix = kTotalsPrefix);
// The left edge of a column, mm.
double columnLeft(const Table& table, int column);
double tableWidth(const Table& table);

// The title band: the title in large bold letters, then each header line centred under it.
report::Band titleBand(const QString& title, const QStringList& lines, double width);
// The page header: the date of printing on the left, "Лист N" on the right.
report::Band pageHeader(double width);
// The summary band with the two signatures of most reports: the dispatcher (`MainRank`,
// `MainChief`) and the head of the motor pool section (`AvtRank`, `AvtChief`).
report::Band signatures(const TBsp& bsp, double width,
                        const QString& name = QStringLiteral("Summary"));

// "с 01.05.2024 по 31.05.2024".
QString periodLine(const QDate& from, const QDate& to);
// The vehicle as the headers name it: its state number and the name of its mark; empty for a
// vehicle that is not there, or that `rights` (a condition on CR.CAR from the report's job)
// hides from the user.
QString vehicleName(db::Database& db, db::Transaction& tr, int car, const QString& rights = {});

// Dates as the reports print them.
QString dateText(const QDate& date);

}  // namespace reports

/*
 * Builds the pieces that banded reports share: table geometry from column widths, the column
 * header, detail and totals bands in the table's letters, and the title, page header and signature
 * bands, plus date and vehicle texts. All positions are in mm, measured from the table's left
 * edge, so every band lines up with the columns.
 */
#include "reports/reportparts.h"

#include "app/bsp.h"
#include "platform/database.h"
#include "platform/query.h"

namespace reports {

using report::Band;
using report::HAlign;
using report::Text;

// Sums the widths of the columns before `column`. With widths 50, 22 and 22, columnLeft(…, 2) is
// 72 and tableWidth is 94.
double columnLeft(const Table& table, int column) {
  double x = 0;
  for (int i = 0; i < column; ++i) x += table.columns[size_t(i)].width;
  return x;
}

double tableWidth(const Table& table) {
  return columnLeft(table, int(table.columns.size()));
}

namespace {
// The column header and a row of the table, in the table's letters; the captions bold.
std::pair<Band, Band> tableBands(const Table& table, const QString& rowName) {
  // addColumns builds the header and the row together. columnHeader and tableRow each build the
  // pair and keep one half.
  Band header(QStringLiteral("ColumnHeader"), table.headerHeight);
  Band row(rowName, table.rowHeight);
  report::addColumns(header, row, table.columns);
  for (Text& t : header.texts) t.size(table.fontSize).bold();
  for (Text& t : row.texts) t.size(table.fontSize);
  return {std::move(header), std::move(row)};
}
}  // namespace

Band columnHeader(const Table& table) {
  // The row's name does not matter here because only the header is kept.
  return tableBands(table, {}).first;
}

Band tableRow(const Table& table, const QString& bandName) {
  return tableBands(table, bandName).second;
}

Band totalsRow(const Table& table, const QString& bandName, const QString& prefix) {
  Band row(bandName, table.rowHeight);
  report::addTotals(row, table.columns, prefix);
  for (Text& t : row.texts) t.size(table.fontSize).bold();
  return row;
}

Band titleBand(const QString& title, const QStringList& lines, double width) {
  // The band is 10 mm for the title plus 6 mm per line. Two lines give 22 mm, placed at y = 10 and
  // 16 and named line1 and line2.
  Band band(QStringLiteral("Title"), 10 + 6 * double(lines.size()));
  band.add(
      Text::fixed({0, 0, width, 9}, title).named(QStringLiteral("title")).size(13).bold().center());
  double y = 10;
  int n = 0;
  for (const QString& line : lines) {
    band.add(Text::fixed({0, y, width, 6}, line)
                 .named(QStringLiteral("line%1").arg(++n))
                 .size(10)
                 .center());
    y += 6;
  }
  return band;
}

Band pageHeader(double width) {
  Band band(QStringLiteral("PageHeader"), 6);
  // The page is split in halves: the print date on the left, the page number right-aligned on the
  // right.
  band.add(Text::printDate({0, 0, width / 2, 5}, QStringLiteral("Дата печати: ")).size(7));
  band.add(Text::pageNumber({width / 2, 0, width / 2, 5}).size(7).right());
  return band;
}

Band signatures(const TBsp& bsp, double width, const QString& name) {
  Band band(name, 20);
  const double half = width / 2;
  // Each signature line puts the rank on the left half and a blank line with the chief's name on
  // the right, with texts named id+"Rank" and id+"Chief".
  const auto line = [&](double y, const QString& rank, const QString& chief, const QString& id) {
    band.add(Text::fixed({0, y, half, 6}, rank).named(id + QStringLiteral("Rank")).size(9));
    band.add(Text::fixed({half, y, half, 6}, QStringLiteral("_______________ ") + chief)
                 .named(id + QStringLiteral("Chief"))
                 .size(9));
  };
  // The two lines sit at 4 and 12 mm inside the 20 mm band.
  line(4, bsp.MainRank, bsp.MainChief, QStringLiteral("Main"));
  line(12, bsp.AvtRank, bsp.AvtChief, QStringLiteral("Avt"));
  return band;
}

QString dateText(const QDate& date) {
  return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString periodLine(const QDate& from, const QDate& to) {
  return QStringLiteral("с %1 по %2").arg(dateText(from), dateText(to));
}

QString vehicleName(db::Database& db, db::Transaction& tr, int car, const QString& rights) {
  db::Query q(db, &tr);
  // The rights condition follows CR.CAR=:CAR, so it can only narrow the result. Trimming drops the
  // trailing space when the vehicle has no mark.
  q.setSql(QStringLiteral("select CR.STNUMBER,MR.NAME from AVCAR CR left join AVMARK MR on "
                          "MR.MARK=CR.MARK where CR.CAR=:CAR") +
           rights);
  q.param(QStringLiteral("CAR")).setInt(car);
  q.open();
  if (q.isEmpty()) return {};
  return (q[QStringLiteral("STNUMBER")].asString() + QLatin1Char(' ') +
          q[QStringLiteral("NAME")].asString())
      .trimmed();
}

}  // namespace reports

#pragma once

// Small reports for the engine's tests: rows in memory, bands of plain sizes.

#include "platform/report/datasource.h"
#include "platform/report/pagemodel.h"
#include "platform/report/report.h"

#include <QStringList>

#include <vector>

namespace reporttest {

// Rows numbered 1..n: NUM (the number), NAME ("Строка n"), QTY (n * 10).
inline report::MemorySource numberedRows(int n) {
  report::MemorySource rows({QStringLiteral("NUM"), QStringLiteral("NAME"), QStringLiteral("QTY")});
  for (int i = 1; i <= n; ++i) rows.addRow({i, QStringLiteral("Строка %1").arg(i), i * 10});
  return rows;
}

// A table of two columns under a page header with the page number, a column header and a page
// footer; the detail band is `detailHeight` high.
inline report::Report tableReport(report::DataSource* data, double detailHeight = 6) {
  using namespace report;
  Report r;
  r.title = QStringLiteral("Проверочный отчет");
  r.data = data;
  r.printDate = QDate(2024, 3, 15);
  r.pageHeader = Band(QStringLiteral("PageHeader"), 10);
  r.pageHeader->add(Text::pageNumber({200, 0, 77, 6}).right());
  r.columnHeader = Band(QStringLiteral("ColumnHeader"), 8);
  r.columnHeader->add(Text::fixed({0, 0, 20, 8}, QStringLiteral("№")).framed());
  r.columnHeader->add(Text::fixed({20, 0, 80, 8}, QStringLiteral("Наименование")).framed());
  r.detail.name = QStringLiteral("Detail");
  r.detail.height = detailHeight;
  r.detail.add(Text::data(QStringLiteral("NUM"), {0, 0, 20, detailHeight}).right().framed());
  r.detail.add(Text::data(QStringLiteral("NAME"), {20, 0, 80, detailHeight}).framed());
  r.pageFooter = Band(QStringLiteral("PageFooter"), 10);
  r.pageFooter->add(Text::printDate({0, 4, 60, 6}, QStringLiteral("Напечатано ")));
  return r;
}

// The bands of the report's body in print order, page headers and footers left out:
// "Kind[level] text|text|...".
inline QStringList flow(const report::PageModel& model) {
  using report::BandKind;
  QStringList out;
  for (const report::Page& page : model.pages)
    for (int i = 0; i < static_cast<int>(page.bands.size()); ++i) {
      const report::PlacedBand& b = page.bands[i];
      if (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter ||
          b.kind == BandKind::ColumnHeader)
        continue;
      QStringList texts;
      for (const report::PageText& t : page.texts)
        if (t.band == i) texts.append(t.text);
      QString kind = report::bandKindName(b.kind);
      if (b.level >= 0) kind += QStringLiteral("[%1]").arg(b.level);
      out.append(kind + QLatin1Char(' ') + texts.join(QLatin1Char('|')));
    }
  return out;
}

}  // namespace reporttest

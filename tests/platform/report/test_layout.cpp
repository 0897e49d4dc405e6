// The layout of banded reports into pages, read from the page model.
#include "platform/report/reporterror.h"
#include "platform/report/runner.h"
#include "platform/report/table.h"
#include "platform/report/textmeasure.h"
#include "reportfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

using namespace report;
using reporttest::flow;
using reporttest::numberedRows;
using reporttest::tableReport;

namespace {

const PlacedBand* firstBand(const Page& page, BandKind kind) {
  for (const PlacedBand& b : page.bands)
    if (b.kind == kind) return &b;
  return nullptr;
}

// A detail band with a second line in a child band: too many for one page, they go on to the
// next pages whole, each page starting with its page header and column header, and a detail row
// never parts from its second line.
TEST(ReportLayout, BandsThatDoNotFitMoveWholeToTheNextPage) {
  auto rows = numberedRows(25);
  Report r = tableReport(&rows, 10);
  r.titleBand = Band(QStringLiteral("Title"), 15);
  r.titleBand->add(Text::fixed({0, 0, 200, 10}, QStringLiteral("Заголовок")).bold());
  Band& second = r.detail.addChild(QStringLiteral("SecondLine"), 5);
  second.add(Text::data(QStringLiteral("QTY"), {20, 0, 40, 5}));
  // Too tall to share a page with any detail row: it goes to a page of its own, whole.
  r.summary = Band(QStringLiteral("Summary"), 150);
  r.summary->add(Text::fixed({0, 140, 60, 6}, QStringLiteral("Подпись")));

  const PageModel m = run(r);
  ASSERT_GT(m.pageCount(), 2);
  const double footerTop = m.pageSize.height() - m.margins.bottom() - r.pageFooter->height;
  int details = 0;
  for (const Page& page : m.pages) {
    SCOPED_TRACE(page.number);
    ASSERT_GE(page.bands.size(), 3u);
    EXPECT_EQ(page.bands[0].kind, BandKind::PageHeader);
    const int column = page.number == 1 ? 2 : 1;
    if (page.number == 1) {
      EXPECT_EQ(page.bands[1].kind, BandKind::Title);
    }
    EXPECT_EQ(page.bands[column].kind, BandKind::ColumnHeader);
    EXPECT_EQ(page.textsOf(BandKind::ColumnHeader), (QStringList{"№", "Наименование"}));
    EXPECT_EQ(page.countOf(BandKind::Title), page.number == 1 ? 1 : 0);

    double lastBottom = 0;
    for (std::size_t i = 0; i < page.bands.size(); ++i) {
      const PlacedBand& b = page.bands[i];
      if (b.kind == BandKind::PageFooter) {
        EXPECT_DOUBLE_EQ(b.rect.top(), footerTop);
        continue;
      }
      EXPECT_FALSE(b.clipped);
      EXPECT_LE(b.rect.bottom(), footerTop + 1e-9);
      lastBottom = b.rect.bottom();
      if (b.kind == BandKind::Detail) {
        EXPECT_EQ(b.instance, details++);
        ASSERT_LT(i + 1, page.bands.size());
        EXPECT_EQ(page.bands[i + 1].kind, BandKind::Child);
        EXPECT_EQ(page.bands[i + 1].parentKind, BandKind::Detail);
      }
    }
    // What opens the next page (a band with its child bands) would not have fitted here.
    if (page.number < m.pageCount()) {
      const Page& next = m.pages[page.number];
      double opening = 0;
      for (const PlacedBand& b : next.bands) {
        if (b.kind == BandKind::PageHeader || b.kind == BandKind::ColumnHeader) continue;
        if (opening > 0 && b.kind != BandKind::Child) break;
        opening += b.rect.height();
      }
      EXPECT_GT(lastBottom + opening, footerTop);
    }
  }
  EXPECT_EQ(details, 25);
  const Page& last = m.pages.back();
  EXPECT_EQ(last.countOf(BandKind::Detail), 0);
  EXPECT_EQ(m.pages[m.pageCount() - 2].textsOf(BandKind::Detail).last(), "Строка 25");
  EXPECT_EQ(last.textsOf(BandKind::Summary), QStringList{"Подпись"});
  EXPECT_EQ(last.countOf(BandKind::ColumnHeader), 1);
  const auto detailRows = m.detailRows();
  ASSERT_EQ(detailRows.size(), 25u);
  EXPECT_EQ(detailRows[24].texts, (QStringList{"25", "Строка 25", "250"}));
}

// "Лист N" on every page, from the page-number text of the page header.
TEST(ReportLayout, EveryPageCarriesItsNumber) {
  auto rows = numberedRows(80);
  const PageModel m = run(tableReport(&rows, 10));
  ASSERT_GT(m.pageCount(), 3);
  for (const Page& page : m.pages) {
    const PageText* number = page.find(QStringLiteral("PageNumber"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text, QStringLiteral("Лист %1").arg(page.number));
    EXPECT_EQ(page.find(QStringLiteral("PrintDate"))->text,
              QStringLiteral("Напечатано 15.03.2024"));
  }
}

// The page header on the first page and the page footer on the last follow their options.
TEST(ReportLayout, FirstPageHeaderAndLastPageFooterOptions) {
  for (bool firstHeader : {false, true})
    for (bool lastFooter : {false, true}) {
      SCOPED_TRACE(testing::Message() << firstHeader << lastFooter);
      auto rows = numberedRows(60);
      Report r = tableReport(&rows, 10);
      r.page.firstPageHeader = firstHeader;
      r.page.lastPageFooter = lastFooter;
      const PageModel m = run(r);
      ASSERT_GT(m.pageCount(), 2);
      for (const Page& page : m.pages) {
        const bool first = page.number == 1;
        const bool last = page.number == m.pageCount();
        EXPECT_EQ(page.countOf(BandKind::PageHeader), first && !firstHeader ? 0 : 1);
        EXPECT_EQ(page.countOf(BandKind::PageFooter), last && !lastFooter ? 0 : 1);
        EXPECT_EQ(page.countOf(BandKind::ColumnHeader), 1);
      }
    }
}

// Two levels of groups with totals kept by the report's events: a header where a key changes (a
// change of the driver starts the day again even when the day is the same), a footer before the
// next header and at the end of the rows.
TEST(ReportLayout, NestedGroupsPrintHeadersAndFootersWithTotals) {
  MemorySource rows({"DRIVER", "DAY", "QTY"});
  rows.addRow({"Иванов", QDate(2024, 3, 1), 10});
  rows.addRow({"Иванов", QDate(2024, 3, 1), 5});
  rows.addRow({"Иванов", QDate(2024, 3, 2), 7});
  rows.addRow({"Петров", QDate(2024, 3, 2), 3});
  rows.addRow({"Петров", QDate(2024, 3, 2), 4});

  int dayTotal = 0, driverTotal = 0, total = 0;
  Report r;
  r.data = &rows;
  r.onStart = [&] { dayTotal = driverTotal = total = 0; };
  Group driver;
  driver.field = "DRIVER";
  driver.header = Band("DriverHeader", 6);
  driver.header->add(Text::data("DRIVER", {0, 0, 60, 6}));
  driver.header->beforePrint = [&](BandContext&) {
    driverTotal = 0;
    return true;
  };
  driver.footer = Band("DriverFooter", 6);
  driver.footer->add(Text::label("Sum", {0, 0, 60, 6}));
  driver.footer->beforePrint = [&](BandContext& c) {
    c.setText("Sum", QStringLiteral("Итого по водителю %1: %2")
                         .arg(c.value("DRIVER").toString())
                         .arg(driverTotal));
    return true;
  };
  Group day;
  day.key = [](const Values& v) { return v.value("DAY").toDate().day(); };
  day.header = Band("DayHeader", 6);
  day.header->add(Text::data("DAY", {0, 0, 60, 6}));
  day.header->beforePrint = [&](BandContext&) {
    dayTotal = 0;
    return true;
  };
  day.footer = Band("DayFooter", 6);
  day.footer->add(Text::label("Sum", {0, 0, 60, 6}));
  day.footer->beforePrint = [&](BandContext& c) {
    c.setText("Sum", QStringLiteral("Итого за день: %1").arg(dayTotal));
    return true;
  };
  r.groups = {driver, day};
  r.detail.height = 6;
  r.detail.add(Text::data("QTY", {0, 0, 30, 6}));
  r.detail.beforePrint = [&](BandContext& c) {
    const int qty = c.value("QTY").toInt();
    dayTotal += qty;
    driverTotal += qty;
    total += qty;
    return true;
  };
  r.summary = Band("Summary", 6);
  r.summary->add(Text::label("Sum", {0, 0, 60, 6}));
  r.summary->beforePrint = [&](BandContext& c) {
    c.setText("Sum", QStringLiteral("Всего: %1").arg(total));
    return true;
  };

  const QStringList expected{
      "GroupHeader[0] Иванов",
      "GroupHeader[1] 01.03.2024",
      "Detail 10",
      "Detail 5",
      "GroupFooter[1] Итого за день: 15",
      "GroupHeader[1] 02.03.2024",
      "Detail 7",
      "GroupFooter[1] Итого за день: 7",
      "GroupFooter[0] Итого по водителю Иванов: 22",
      "GroupHeader[0] Петров",
      "GroupHeader[1] 02.03.2024",
      "Detail 3",
      "Detail 4",
      "GroupFooter[1] Итого за день: 7",
      "GroupFooter[0] Итого по водителю Петров: 7",
      "Summary Всего: 29",
  };
  EXPECT_EQ(flow(run(r)), expected);
}

// A detail row whose event says no leaves nothing: no texts, no band, no child band, no gap, and
// the rows after it number on as if it had never been.
TEST(ReportLayout, ASuppressedDetailLeavesNoTrace) {
  auto rows = numberedRows(9);
  Report r = tableReport(&rows);
  r.detail.addChild("Note", 4).add(Text::fixed({0, 0, 40, 4}, "примечание"));
  r.detail.beforePrint = [](BandContext& c) { return c.value("NUM").toInt() % 3 != 0; };

  const PageModel m = run(r);
  ASSERT_EQ(m.pageCount(), 1);
  const Page& page = m.pages[0];
  EXPECT_EQ(page.textsOf(BandKind::Detail),
            (QStringList{"1", "Строка 1", "2", "Строка 2", "4", "Строка 4", "5", "Строка 5", "7",
                         "Строка 7", "8", "Строка 8"}));
  EXPECT_EQ(page.countOf(BandKind::Child), 6);
  const PlacedBand* previous = nullptr;
  int instance = 0;
  for (const PlacedBand& b : page.bands) {
    if (b.kind != BandKind::Detail && b.kind != BandKind::Child) continue;
    if (previous) {
      EXPECT_DOUBLE_EQ(b.rect.top(), previous->rect.bottom());
    }
    if (b.kind == BandKind::Detail) {
      EXPECT_EQ(b.instance, instance++);
    }
    previous = &b;
  }
}

// No rows: the report still prints, with its title, headers and summary; no group band and no
// detail band appear.
TEST(ReportLayout, AnEmptyReportPrintsTitleHeadersAndSummary) {
  MemorySource rows({"NUM", "NAME", "QTY"});
  Report r = tableReport(&rows);
  r.titleBand = Band("Title", 12);
  r.titleBand->add(Text::fixed({0, 0, 100, 8}, "Журнал"));
  Group g;
  g.field = "NAME";
  g.header = Band("GH", 5);
  g.footer = Band("GF", 5);
  r.groups.push_back(g);
  bool summaryEvent = false;
  r.summary = Band("Summary", 10);
  r.summary->add(Text::data("QTY", {0, 0, 30, 5}).named("Qty"));
  r.summary->add(Text::fixed({0, 5, 60, 5}, "Диспетчер"));
  r.summary->beforePrint = [&](BandContext& c) {
    summaryEvent = true;
    return !c.value("QTY").isValid();  // no row: every field is null
  };

  const PageModel m = run(r);
  ASSERT_EQ(m.pageCount(), 1);
  EXPECT_TRUE(summaryEvent);
  EXPECT_EQ(flow(m), (QStringList{"Title Журнал", "Summary |Диспетчер"}));
  const Page& page = m.pages[0];
  EXPECT_EQ(page.countOf(BandKind::PageHeader), 1);
  EXPECT_EQ(page.countOf(BandKind::ColumnHeader), 1);
  EXPECT_EQ(page.countOf(BandKind::PageFooter), 1);

  r.page.printIfEmpty = false;
  EXPECT_EQ(run(r).pageCount(), 0);
}

// A wrapped text takes the lines its width asks for and the band grows to hold them; the cells
// of the row that reach the band's bottom grow with it, so the row's frames stay one height.
TEST(ReportLayout, WordWrapStretchesTheBand) {
  MemorySource rows({"NUM", "NAME"});
  const QString long_ = "Перевозка строительных материалов на объект капитального ремонта";
  rows.addRow({1, long_});
  rows.addRow({2, "Коротко"});
  Report r;
  r.data = &rows;
  r.detail.height = 5;
  r.detail.add(Text::data("NUM", {0, 0, 10, 5}).framed());
  r.detail.add(Text::data("NAME", {10, 0, 35, 5}).wrap().framed());
  r.detail.add(Text::fixed({45, 0, 20, 3}, "верх"));  // does not reach the bottom: stays

  const PageModel m = run(r);
  const Page& page = m.pages.at(0);
  ASSERT_EQ(page.countOf(BandKind::Detail), 2);
  TextMeasure measure;
  const double lineHeight = measure.lineHeight(Font{});
  const PageText* name = page.find("NAME");
  ASSERT_GT(name->lines.size(), 2);
  EXPECT_EQ(name->lines.join(' '), long_);
  for (const QString& line : name->lines)
    EXPECT_LE(measure.width(Font{}, line), 35 - 2 * kTextPaddingX);

  const PlacedBand& first = page.bands[0];
  EXPECT_NEAR(first.rect.height(), name->lines.size() * lineHeight + 2 * kTextPaddingY, 1e-9);
  EXPECT_DOUBLE_EQ(page.find("NUM")->rect.height(), first.rect.height());
  EXPECT_DOUBLE_EQ(name->rect.height(), first.rect.height());
  EXPECT_DOUBLE_EQ(page.texts[2].rect.height(), 3);
  // The short row keeps the band's own height and follows right under the tall one.
  EXPECT_DOUBLE_EQ(page.bands[1].rect.height(), 5);
  EXPECT_DOUBLE_EQ(page.bands[1].rect.top(), first.rect.bottom());
}

// A band taller than the room of a page is cut at the page's bottom, once: the layout goes on.
TEST(ReportLayout, ABandTallerThanAPageIsCutNotMovedForEver) {
  auto rows = numberedRows(3);
  Report r = tableReport(&rows, 400);
  const PageModel m = run(r);
  ASSERT_EQ(m.pageCount(), 3);
  for (const Page& page : m.pages) {
    const PlacedBand* d = firstBand(page, BandKind::Detail);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->clipped);
    EXPECT_LE(d->rect.bottom(), firstBand(page, BandKind::PageFooter)->rect.top() + 1e-9);
  }
}

// The start event runs at the start of every run: a running total kept by the caller comes out
// the same in a preview and in the print made from it.
TEST(ReportLayout, TotalsAreEqualInTwoRunsOfOneReport) {
  auto rows = numberedRows(30);
  Report r = tableReport(&rows);
  int total = 0;
  int starts = 0;
  r.onStart = [&] {
    total = 0;
    ++starts;
  };
  r.detail.beforePrint = [&](BandContext& c) {
    total += c.value("QTY").toInt();
    return true;
  };
  r.summary = Band("Summary", 6);
  r.summary->add(Text::label("Total", {0, 0, 50, 6}));
  r.summary->beforePrint = [&](BandContext& c) {
    c.setText("Total", QString::number(total));
    return true;
  };
  const PageModel preview = run(r);
  const PageModel print = run(r);
  EXPECT_EQ(starts, 2);
  const QString expected = QString::number(10 * 30 * 31 / 2);
  EXPECT_EQ(preview.pages.back().find("Total")->text, expected);
  EXPECT_EQ(print.pages.back().find("Total")->text, expected);
}

QStringList pageDump(const Page& page) {
  QStringList out;
  for (const PageText& t : page.texts)
    out.append(QStringLiteral("%1/%2/%3 %4 %5,%6,%7,%8")
                   .arg(bandKindName(t.bandKind))
                   .arg(t.bandInstance)
                   .arg(t.name, t.lines.join('/'))
                   .arg(t.rect.left())
                   .arg(t.rect.top())
                   .arg(t.rect.width())
                   .arg(t.rect.height()));
  return out;
}

// Laid out a few rows at a time, the report comes out as from run(); a page counted complete
// never changes afterwards.
TEST(ReportLayout, IncrementalRunnerGivesTheSamePagesAsRun) {
  auto rows = numberedRows(70);
  Report r = tableReport(&rows);
  Group tens;
  tens.key = [](const Values& v) { return (v.value("NUM").toInt() - 1) / 10; };
  tens.footer = Band("Tens", 6);
  tens.footer->add(Text::data("NUM", {0, 0, 30, 6}));
  r.groups.push_back(tens);
  r.summary = Band("Summary", 20);
  r.summary->add(Text::fixed({0, 0, 30, 6}, "Итого"));

  std::vector<QStringList> whole;
  for (const Page& p : run(r).pages) whole.push_back(pageDump(p));
  ASSERT_GT(whole.size(), 2u);

  for (int step : {1, 3, 7, 1000}) {
    SCOPED_TRACE(step);
    Runner runner(r);
    std::vector<QStringList> seen;  // pages as they were when first complete
    qint64 done = 0;
    while (!runner.step(step)) {
      EXPECT_GT(runner.rowsDone(), done);
      done = runner.rowsDone();
      EXPECT_EQ(runner.rowsTotal(), 70);
      for (int i = static_cast<int>(seen.size()); i < runner.completePages(); ++i)
        seen.push_back(pageDump(runner.model().pages[i]));
    }
    EXPECT_EQ(runner.rowsDone(), 70);
    ASSERT_EQ(runner.completePages(), static_cast<int>(whole.size()));
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(pageDump(runner.model().pages[i]), whole[i]);
      if (i < seen.size()) {
        EXPECT_EQ(seen[i], whole[i]);
      }
    }
  }
}

// Sub-detail rows of their own under each master row, with header and footer only where there
// are rows.
TEST(ReportLayout, SubDetailPrintsTheRowsOfEachMasterRow) {
  MemorySource masters({"CAR"});
  masters.addRow({"А001"});
  masters.addRow({"В002"});
  masters.addRow({"С003"});
  const std::map<QString, std::vector<QVariantList>> lines{{"А001", {{"бензин", 10}, {"масло", 1}}},
                                                           {"С003", {{"дизель", 40}}}};
  MemorySource fuel({"FUEL", "LIT"});
  Report r;
  r.data = &masters;
  r.detail.height = 6;
  r.detail.add(Text::data("CAR", {0, 0, 30, 6}));
  SubDetail sd;
  sd.data = &fuel;
  sd.open = [&](const Values& master) {
    fuel.clear();
    const auto it = lines.find(master.value("CAR").toString());
    if (it != lines.end())
      for (const auto& row : it->second) fuel.addRow(row);
  };
  sd.header = Band("FuelHeader", 5);
  sd.header->add(Text::fixed({10, 0, 30, 5}, "Топливо"));
  sd.detail.height = 5;
  sd.detail.add(Text::data("FUEL", {10, 0, 30, 5}));
  sd.detail.add(Text::data("LIT", {40, 0, 20, 5}));
  sd.footer = Band("FuelFooter", 5);
  sd.footer->add(Text::data("FUEL", {10, 0, 30, 5}).named("Last"));
  r.subDetails.push_back(sd);

  EXPECT_EQ(
      flow(run(r)),
      (QStringList{"Detail А001", "SubDetailHeader Топливо", "SubDetail бензин|10",
                   "SubDetail масло|1", "SubDetailFooter масло", "Detail В002", "Detail С003",
                   "SubDetailHeader Топливо", "SubDetail дизель|40", "SubDetailFooter дизель"}));
}

// Mistakes in a description are told at the first run, in Russian, naming what is missing.
TEST(ReportLayout, AMisspeltNameIsAnError) {
  auto rows = numberedRows(2);
  struct Case {
    const char* what;
    std::function<void(Report&)> spoil;
    QString name;
  };
  const std::vector<Case> cases{
      {"text",
       [](Report& r) {
         r.detail.beforePrint = [](BandContext& c) {
           c.setText("Nmae", "x");
           return true;
         };
       },
       "Nmae"},
      {"field",
       [](Report& r) {
         r.detail.add(Text::data("QTYY", {0, 0, 10, 5}));
       },
       "QTYY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Report r = tableReport(&rows);
    c.spoil(r);
    try {
      run(r);
      ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
      EXPECT_TRUE(e.message().contains(c.name)) << e.message().toStdString();
    }
  }
}

// Columns of a table: captions over values, side by side, every cell framed; a column without a
// field is a label for the detail event; a long caption makes the header taller.
TEST(ReportLayout, ColumnsMakeAFramedTable) {
  auto rows = numberedRows(2);
  Report r;
  r.data = &rows;
  r.columnHeader = Band("Header", 6);
  r.detail = Band("Detail", 5);
  addColumns(*r.columnHeader, r.detail,
             {Column("№", 10, "NUM", HAlign::Right), Column("Наименование", 50, "NAME"),
              Column("Количество израсходованного топлива, л", 25).named("Lit")},
             5);
  r.detail.beforePrint = [](BandContext& c) {
    c.setText("Lit", QString::number(c.value("QTY").toInt() / 10.0, 'f', 1));
    return true;
  };
  const PageModel m = run(r);
  EXPECT_EQ(m.columnHeaderTexts(),
            (QStringList{"№", "Наименование", "Количество израсходованного топлива, л"}));
  const auto detail = m.detailRows();
  ASSERT_EQ(detail.size(), 2u);
  EXPECT_EQ(detail[1].names, (QStringList{"NUM", "NAME", "Lit"}));
  EXPECT_EQ(detail[1].texts, (QStringList{"2", "Строка 2", "2.0"}));

  const Page& page = m.pages[0];
  double x = m.margins.left() + 5;
  const double headerHeight = page.bands[0].rect.height();
  EXPECT_GT(headerHeight, 6);  // the long caption wraps
  for (const PageText& t : page.texts) {
    if (t.bandInstance != 0) continue;
    if (t.bandKind == BandKind::ColumnHeader) {
      EXPECT_DOUBLE_EQ(t.rect.height(), headerHeight);
    }
    EXPECT_EQ(t.frame, AllSides);
    if (t.bandKind == BandKind::Detail) {
      EXPECT_DOUBLE_EQ(t.rect.left(), x);
      x = t.rect.right();
    }
  }
  EXPECT_DOUBLE_EQ(x, m.margins.left() + 5 + 85);
}

}  // namespace

// Sums and counts kept by the engine: started again at a group's header, read by footers, the
// summary and events.
#include "platform/report/reporterror.h"
#include "platform/report/runner.h"
#include "platform/report/table.h"
#include "reportfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace report;
using reporttest::flow;

namespace {

// Two drivers, their days and quantities; a note on some rows only.
MemorySource driverDays() {
  MemorySource rows({"DRIVER", "DAY", "QTY", "NOTE"});
  rows.addRow({"Иванов", QDate(2024, 3, 1), 10, "ремонт"});
  rows.addRow({"Иванов", QDate(2024, 3, 1), 5, QVariant()});
  rows.addRow({"Иванов", QDate(2024, 3, 2), 7, QVariant()});
  rows.addRow({"Петров", QDate(2024, 3, 2), 3, "простой"});
  rows.addRow({"Петров", QDate(2024, 3, 2), 4, QVariant()});
  return rows;
}

Group group(const QString& name, const QString& field, std::function<void(Band&)> footer) {
  Group g;
  g.name = name;
  g.field = field;
  g.footer = Band(name + "Footer", 6);
  footer(*g.footer);
  return g;
}

// The same figures as a report that adds up in its events (ReportLayout's nested groups), with
// no event at all: a group's sum starts again at its header whether or not the group has a
// header band, counts take every row or the rows where a field is set, and the detail band sees
// the running sum with its own row in it.
TEST(ReportTotals, SumsAndCountsStartAgainAtTheirGroup) {
  MemorySource rows = driverDays();
  Report r;
  r.data = &rows;
  r.totals = {Total::sum("dayQty", "QTY", "day"), Total::sum("driverQty", "QTY", "driver"),
              Total::sum("allQty", "QTY"), Total::count("driverRows", {}, "driver"),
              Total::count("notes", "NOTE")};
  r.groups = {group("driver", "DRIVER",
                    [](Band& b) {
                      b.add(Text::data("DRIVER", {0, 0, 40, 6}));
                      b.add(Text::total("driverQty", {40, 0, 20, 6}));
                      b.add(Text::total("driverRows", {60, 0, 20, 6}));
                    }),
              group("day", "DAY", [](Band& b) {
                b.add(Text::total("dayQty", {0, 0, 20, 6}));
              })};
  r.groups[0].header = Band("DriverHeader", 6);
  r.groups[0].header->add(Text::data("DRIVER", {0, 0, 40, 6}));
  r.groups[0].header->add(Text::total("driverQty", {40, 0, 20, 6}));
  r.detail = Band("Detail", 6);
  r.detail.add(Text::data("QTY", {0, 0, 20, 6}));
  r.detail.add(Text::total("driverQty", {20, 0, 20, 6}).named("running"));
  r.summary = Band("Summary", 6);
  r.summary->add(Text::total("allQty", {0, 0, 20, 6}));
  r.summary->add(Text::total("notes", {20, 0, 20, 6}));

  const QStringList expected{
      "GroupHeader[0] Иванов|0",
      "Detail 10|10",
      "Detail 5|15",
      "GroupFooter[1] 15",
      "Detail 7|22",
      "GroupFooter[1] 7",
      "GroupFooter[0] Иванов|22|3",
      "GroupHeader[0] Петров|0",
      "Detail 3|3",
      "Detail 4|7",
      "GroupFooter[1] 7",
      "GroupFooter[0] Петров|7|2",
      "Summary 29|2",
  };
  EXPECT_EQ(flow(run(r)), expected);
  // A second run (the print after the preview) starts from zero again.
  EXPECT_EQ(flow(run(r)), expected);
}

// Values of any numeric type add up exactly to four decimals, each taken as it comes: binary
// fractions do not drift, texts are read with a comma or a point, nulls and words add nothing. A
// computed figure adds up like a field, and a row the detail event leaves out counts nowhere.
TEST(ReportTotals, SumsAreExactAndFollowWhatPrints) {
  MemorySource rows({"NUM", "V", "H", "M"});
  const QVariantList values{0.1,   0.2,     QVariant::fromValue(Decimal4::fromRaw(12345)),
                            "2,5", 100,     QVariant(),
                            "нет", 1.00006, qint64(3)};
  for (int i = 0; i < values.size(); ++i) rows.addRow({i + 1, values[i], 7, (i + 1) * 10});
  Report r;
  r.data = &rows;
  r.totals = {Total::sum("v", "V"), Total::count("n"),
              Total::sum("hours", {}).of([](const Values& row) {
                return row.value("H").toInt() + row.value("M").toInt() / 60.0;
              })};
  r.detail = Band("Detail", 6);
  r.detail.add(Text::data("NUM", {0, 0, 20, 6}));
  // The fifth row (100) does not print.
  r.detail.beforePrint = [](BandContext& c) { return c.value("NUM").toInt() != 5; };
  r.summary = Band("Summary", 6);
  r.summary->add(Text::total("v", {0, 0, 30, 6}));
  r.summary->add(Text::total("n", {30, 0, 30, 6}));
  r.summary->add(
      Text::total("hours", {60, 0, 30, 6}, [](const QVariant& v) { return decimalText(v, 2); }));
  QVariant seenByEvent;
  r.summary->beforePrint = [&](BandContext& c) {
    seenByEvent = c.total("v");
    return true;
  };

  // 0,1 + 0,2 + 1,2345 + 2,5 + 1,0001 + 3. Hours: 7 a row and 10..90 minutes but the fifth's,
  // each row's figure to four decimals: 56 + 6,6667.
  EXPECT_EQ(flow(run(r)).last(), "Summary 8,0346|8|62,67");
  ASSERT_EQ(seenByEvent.userType(), qMetaTypeId<Decimal4>());
  EXPECT_EQ(seenByEvent.value<Decimal4>(), Decimal4::fromRaw(80346));
}

// A table's columns declare their decimals and sums: the rows show the values so (a zero left
// blank where the column says so), a computed column shows and sums what it makes of the row,
// and the totals row under the table shows each summed column's total, a zero included.
TEST(ReportTotals, ColumnsWithDecimalsAndSumsMakeTheirTotalsRow) {
  MemorySource rows({"NAME", "LIT", "H", "M"});
  rows.addRow({"А", 12.345, 7, 40});
  rows.addRow({"Б", 0.0, 0, 0});
  rows.addRow({"В", QVariant(), 1, 5});
  const std::vector<Column> columns{
      Column("Автомобиль", 30, "NAME").named("Car"),
      Column("Литры", 20, "LIT", HAlign::Right).decimals(2, true).summed(),
      Column("Часы", 20, {}, HAlign::Right)
          .named("HOURS")
          .computed([](const Values& r) {
            return QVariant::fromValue(Decimal4::fromRaw(
                (r.value("H").toInt() * 60 + r.value("M").toInt()) * Decimal4::kScale / 60));
          })
          .decimals(1)
          .summed(),
      Column("Примечание", 20).named("Note"),
  };
  Report r;
  r.data = &rows;
  r.columnHeader = Band("Header", 8);
  r.detail = Band("Detail", 5);
  addColumns(*r.columnHeader, r.detail, columns);
  r.summary = Band("Summary", 5);
  addTotals(*r.summary, columns, "t_");
  r.summary->texts.front().caption = "Итого";
  for (const Column& c : columns)
    if (c.sum) r.totals.push_back(c.totalOf("t_"));

  const PageModel m = run(r);
  QStringList detail;
  for (const BandRow& row : m.detailRows()) detail << row.texts.join('|');
  EXPECT_EQ(detail, (QStringList{"А|12,35|7,7|", "Б||0,0|", "В||1,1|"}));
  const std::vector<BandRow> totals = m.bandRows(BandKind::Summary);
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].texts, (QStringList{"Итого", "12,35", "8,7", ""}));
  EXPECT_EQ(totals[0].names, (QStringList{"t_Car", "t_LIT", "t_HOURS", "t_Note"}));
  const PageText* lit = m.pages[0].find("t_LIT");
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(lit->hAlign, HAlign::Right);
  EXPECT_EQ(lit->frame, AllSides);
}

// Mistakes in the totals of a description are told at the first run, naming what is wrong.
TEST(ReportTotals, MistakesInTheDescriptionAreErrors) {
  struct Case {
    const char* what;
    std::function<void(Report&)> spoil;
    QString named;
  };
  const std::vector<Case> cases{
      {"text of an unknown total",
       [](Report& r) {
         r.summary->add(Text::total("totl", {0, 0, 10, 5}));
       },
       "totl"},
      {"event reading an unknown total",
       [](Report& r) {
         r.summary->beforePrint = [](BandContext& c) { return c.total("summa").isValid(); };
       },
       "summa"},
      {"reset in an unknown group",
       [](Report& r) { r.totals.push_back(Total::sum("qty", "NUM", "nogroup")); }, "nogroup"},
      {"a name twice",
       [](Report& r) {
         r.totals.push_back(Total::sum("twice", "NUM"));
         r.totals.push_back(Total::count("twice"));
       },
       "twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rows = reporttest::numberedRows(2);
    Report r = reporttest::tableReport(&rows);
    r.summary = Band("Summary", 6);
    c.spoil(r);
    try {
      run(r);
      ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
      EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
    }
  }
}

}  // namespace

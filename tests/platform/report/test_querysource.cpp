// A report run straight on one of the program's queries.
#include "platform/decimal.h"
#include "platform/query.h"
#include "platform/report/runner.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

using namespace report;
using testsupport::TestDatabase;

namespace {

// Fields by name in any case, numeric values printed without trailing zeros, dates as
// dd.mm.yyyy, a null as nothing; a second run (the print after the preview) reads the same rows
// again from the start, and once every row is fetched the source knows their number.
TEST(ReportQuerySource, AReportRunsOnAQuery) {
  TestDatabase base(TestDatabase::Empty);
  db::Query q(base.db());
  q.sql() << "select 1 as N, cast('Иванов' as varchar(20)) as NAME,"
          << " cast(12.5 as numeric(15,4)) as LIT, date '2024-03-01' as D from RDB$DATABASE"
          << " union all"
          << " select 2, 'Петров', 3, null from RDB$DATABASE";
  QuerySource source(q);
  EXPECT_EQ(source.count(), -1);

  Report r;
  r.data = &source;
  r.detail.height = 5;
  r.detail.add(Text::data("n", {0, 0, 10, 5}));
  r.detail.add(Text::data("Name", {10, 0, 40, 5}));
  r.detail.add(Text::data("LIT", {50, 0, 20, 5}));
  r.detail.add(Text::data("D", {70, 0, 30, 5}));
  Decimal4 total;
  r.onStart = [&] { total = Decimal4(); };
  r.detail.beforePrint = [&](BandContext& c) {
    total += c.value("LIT").value<Decimal4>();
    return true;
  };

  const QStringList expected{"1", "Иванов", "12,5", "01.03.2024", "2", "Петров", "3", ""};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const PageModel m = report::run(r);
    ASSERT_EQ(m.pageCount(), 1);
    EXPECT_EQ(m.pages[0].textsOf(BandKind::Detail), expected);
    EXPECT_EQ(total.toString(1), "15,5");
  }
  EXPECT_EQ(source.count(), 2);
  EXPECT_EQ(source.fields(), (QStringList{"N", "NAME", "LIT", "D"}));

  // A query that reads forward only is executed again for every run.
  q.close();
  q.setUnidirectional(true);
  source.setReopenEachRun(true);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(report::run(r).pages.at(0).textsOf(BandKind::Detail), expected);
  }
}

}  // namespace

// The chain check of the waybill headers over a year of a 1,000-vehicle pool, made and laid out
// as the menu makes it, against one statement that finds the same breaks with a window function;
// and the first page of the vehicle journal for a vehicle with a year of waybills, as the preview
// shows it before the rest is laid out.
//
// Usage: bench_reports [DATABASE]
//   Without a database it generates a pool of 1,000 vehicles and 12 months in a temporary folder
//   (a few minutes); `vedomir --generate PATH --vehicles 1000 --months 12` makes one to keep.

#include "app/bsp.h"
#include "app/commands.h"
#include "app/constants.h"
#include "benchpool.h"
#include "db/schema.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "platform/report/runner.h"
#include "reports/catalogue.h"
#include "reports/ui/registration.h"
#include "waybills/history/demohistory.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  db::ensureLockFolder();
  registerReports();
  QTemporaryDir dir;
  try {
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::generatedPool(dir, 12);
    db::Database database;
    schema::connectAsAccount(database, path);
    db::Transaction tr(database, db::Transaction::Access::ReadOnly);
    TBsp bsp;
    loadConstants(readConstantRows(database, tr), bsp);
    {
      db::Query q(database, &tr);
      q.setSql(QStringLiteral("select max(DATEIN) from AVROADLIST"));
      q.open();
      bsp.Dt2 = q.field(0).asDate();
      bsp.Dt1 = bsp.Dt2.addYears(-1).addDays(1);
    }
    bsp.Car = 0;

    // The check as the menu makes it: read, compared, laid out in pages.
    int breaks = 0;
    int pages = 0;
    const double check = bench::seconds([&] {
      const auto made =
          reports::bandedMaker(commands::targets::kWaybillChain)({database, tr, bsp, 0});
      const report::PageModel model = report::run(made->report());
      breaks = int(model.detailRows().size());
      pages = model.pageCount();
    });
    // The same breaks found by the server in one statement.
    int found = 0;
    const double window = bench::seconds([&] {
      db::Query q(database, &tr);
      q.setSql(QStringLiteral(
          "select x.ROADLIST, x.OSTIN, x.PREV from (select PL.ROADLIST, PL.DATEIN, PL.OSTIN,"
          " lag(PL.OSTOUT) over (partition by PL.CAR order by PL.DATEIN, coalesce(PL.HIN,0),"
          " coalesce(PL.MINUTIN,0), PL.ROADLIST) as PREV from AVROADLIST PL) x"
          " where x.DATEIN>=:DT1 and x.DATEIN<=:DT2 and x.PREV is not null and"
          " cast(x.PREV as numeric(18,4))<>cast(x.OSTIN as numeric(18,4))"));
      q.param(QStringLiteral("DT1")).setDate(bsp.Dt1);
      q.param(QStringLiteral("DT2")).setDate(bsp.Dt2);
      for (q.open(); !q.eof(); q.next()) ++found;
    });
    std::printf(
        "chain check of the headers, %s..%s: %.2f s (%d breaks, %d pages); one window "
        "statement %.2f s (%d breaks); ratio %.1f (target within 3)\n",
        qPrintable(bsp.Dt1.toString(QStringLiteral("dd.MM.yyyy"))),
        qPrintable(bsp.Dt2.toString(QStringLiteral("dd.MM.yyyy"))), check, breaks, pages, window,
        found, check / window);

    // The vehicle journal's first page for the vehicle with the most waybills.
    {
      db::Query q(database, &tr);
      q.setSql(QStringLiteral(
          "select first 1 CAR, count(*) from AVROADLIST group by CAR order by 2 desc"));
      q.open();
      bsp.Car = int(q.field(0).asInt());
    }
    int rows = 0;
    const double firstPage = bench::seconds([&] {
      const auto made =
          reports::bandedMaker(commands::targets::kVehicleJournal)({database, tr, bsp, 0});
      report::Runner runner(made->report());
      while (runner.completePages() < 1 && !runner.step(50)) {
      }
      rows = int(runner.rowsDone());
    });
    std::printf(
        "vehicle journal of vehicle %d, first page: %.0f ms after %d rows (target under "
        "300 ms)\n",
        bsp.Car, firstPage * 1000, rows);
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    return 1;
  }
  return 0;
}

// The recalculation of one month of a 1,000-vehicle pool (norms, balances, the fuel threaded
// from waybill to waybill), worked out without writing, against one plain pass that reads the
// same waybills with their fuel lines and route parts. The ratio says what the rules and the
// bookkeeping of the changes cost over reading the data once.
//
// Usage: bench_recalc [DATABASE]
//   Without a database it generates a pool of 1,000 vehicles and two months in a temporary
//   folder; `vedomir --generate PATH --vehicles 1000 --months 2` makes one to keep.

#include "app/bsp.h"
#include "app/constants.h"
#include "benchpool.h"
#include "db/schema.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "waybills/history/demohistory.h"
#include "waybills/recalc/recalc.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  db::ensureLockFolder();
  QTemporaryDir dir;
  try {
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::generatedPool(dir, 2);
    db::Database database;
    database.setDatabaseName(path);
    database.setLogin(schema::accountUser(), schema::accountPassword());
    database.connect();
    db::Transaction tr(database, db::Transaction::Access::ReadOnly);
    TBsp bsp;
    loadConstants(readConstantRows(database, tr), bsp);
    QDate last;
    {
      db::Query q(database, &tr);
      q.setSql(QStringLiteral("select max(DATEIN) from AVROADLIST"));
      q.open();
      last = q.field(0).asDate();
    }
    recalc::Options options;
    options.from = QDate(last.year(), last.month(), 1).addMonths(-1);
    options.to = options.from.addMonths(1).addDays(-1);
    options.fuelChain = true;

    qint64 rows = 0;
    const double plain = bench::seconds([&] {
      db::Query q(database, &tr);
      q.setSql(QStringLiteral(
          "select r.*, g.GSM, g.FUEL as GFUEL, g.TYP, g.LIT as GLIT, g.NORMLIT, p.PART, p.KMIN "
          "as PKMIN, p.KMOUT as PKMOUT from AVROADLIST r left join AVGSM g on g.ROADLIST = "
          "r.ROADLIST left join AVRLPARTS p on p.ROADLIST = r.ROADLIST where r.DATEIN between "
          ":D1 and :D2 order by r.CAR, r.DATEIN, r.HIN, r.MINUTIN, r.ROADLIST"));
      q.param(QStringLiteral("D1")).setDate(options.from);
      q.param(QStringLiteral("D2")).setDate(options.to);
      q.setUnidirectional(true);
      for (q.open(); !q.eof(); q.next()) {
        for (int i = 0; i < q.fieldCount(); ++i) (void)q.field(i).asVariant();
        ++rows;
      }
    });
    recalc::Result result;
    const double work = bench::seconds(
        [&] { result = recalc::compute(database, tr, options, recalc::Settings::fromBsp(bsp)); });
    std::printf("Месяц %s: %d путевых листов, %lld строк при чтении одним запросом\n",
                qPrintable(options.from.toString(QStringLiteral("MM.yyyy"))), result.waybills,
                static_cast<long long>(rows));
    std::printf("Пересчет (без записи): %.2f с; один проход чтения: %.2f с; отношение %.1f\n", work,
                plain, work / plain);
    std::printf("%s\n", qPrintable(recalc::summary(result)));
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    return 1;
  }
  return 0;
}

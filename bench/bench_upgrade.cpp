// The data conversions of the upgrade that read whole tables (the norm coefficients of old
// waybills, the ride totals, the repair and the completion of the fuel remainders) over a year
// of a 1,000-vehicle pool, against one plain pass that reads the same rows: the waybills with
// their base norms, the rides and the fuel rows in the order of the groups. Each conversion runs
// in its own transaction and commits, as the upgrade commits it with the step's version.
//
// The remainders at return of every tenth waybill are deleted from the copy first, so that the
// repairs have gaps to fill.
//
// Usage: bench_upgrade [DATABASE]
//   The database is copied and the copy converted; the original is not changed. Without one,
//   a pool of 1,000 vehicles and 12 months is generated once into the cache folder
//   (VEDOMIR_BENCH_CACHE, else the user's cache folder) and reused by later runs.

#include "db/schema.h"
#include "db/upgrade/context.h"
#include "db/upgrade/conversions.h"
#include "db/upgrade/schemascript.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "waybills/history/demohistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

QString cachedPool() {
  QString folder = qEnvironmentVariable("VEDOMIR_BENCH_CACHE");
  if (folder.isEmpty())
    folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
             QStringLiteral("/vedomir-bench");
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(QStringLiteral("pool1000x12.fdb"));
  if (!QFile::exists(path)) {
    std::printf("Создается пул 1000 машин за 12 месяцев: %s\n", qPrintable(path));
    if (generateDatabaseCommand(path, 1000, 12, 1) != 0)
      throw db::DbError(QStringLiteral("Базу создать не удалось."));
  }
  return path;
}

qint64 readAll(db::Database& database, db::Transaction& tr, const QString& sql) {
  db::Query q(database, &tr);
  q.setSql(sql);
  q.setUnidirectional(true);
  qint64 rows = 0;
  for (q.open(); !q.eof(); q.next()) {
    for (int i = 0; i < q.fieldCount(); ++i) (void)q.field(i).asVariant();
    ++rows;
  }
  return rows;
}

// The rows of the tables the conversions write, and the litres of the fuel rows.
QString tally(db::Database& database) {
  db::Transaction tr(database, db::Transaction::Access::ReadOnly);
  db::Query q(database, &tr);
  q.setSql(QStringLiteral(
      "select (select count(*) from AVRLPARTS), (select count(*) from AVPARTSKF), (select "
      "count(*) from AVKFNORMS), (select count(*) from AVGSM), (select cast(sum(LIT) as "
      "numeric(18, 4)) from AVGSM) from RDB$DATABASE"));
  q.open();
  return QStringLiteral(
             "участков %1, связей с коэффициентами %2, коэффициентов %3, строк "
             "топлива %4 (%5 л)")
      .arg(q.field(0).asString(), q.field(1).asString(), q.field(2).asString(),
           q.field(3).asString(), q.field(4).asString());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a file
  db::ensureLockFolder();
  try {
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : cachedPool();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upgrade.fdb"));
    if (!QFile::copy(source, path))
      throw db::DbError(QStringLiteral("Не удалось скопировать базу %1.").arg(source));
    db::Database database;
    database.setDatabaseName(path);
    database.setLogin(schema::accountUser(), schema::accountPassword());
    database.connect();

    qint64 waybills = 0, rides = 0, fuel = 0;
    const double plain = seconds([&] {
      db::Transaction tr(database, db::Transaction::Access::ReadOnly);
      waybills = readAll(database, tr,
                         QStringLiteral("select pl.*, nf.*, nf1.* from AVROADLIST pl left join "
                                        "AVNORMFUEL nf on nf.CAR = pl.CAR and nf.KFN = 0 left "
                                        "join AVNORMFUEL nf1 on nf1.CAR = pl.TRAILER and "
                                        "nf1.KFN = 0 order by pl.DATEIN, pl.HIN, pl.MINUTIN, "
                                        "pl.ROADLIST"));
      rides = readAll(database, tr, QStringLiteral("select * from AVRIDES"));
      fuel = readAll(database, tr,
                     QStringLiteral("select * from AVGSM order by ROADLIST, FUEL, TYP, GSM"));
      tr.commit();
    });
    std::printf(
        "Чтение одним проходом: %lld путевых листов, %lld строк поездок, %lld строк "
        "топлива: %.1f с\n",
        static_cast<long long>(waybills), static_cast<long long>(rides),
        static_cast<long long>(fuel), plain);

    const upgrade::SchemaScript script(schema::script());
    upgrade::Progress progress;
    int reports = 0;
    progress.progress = [&](int, int) { ++reports; };
    const struct {
      const char* name;
      void (*run)(upgrade::Context&);
    } conversions[] = {
        {"участки и коэффициенты норм (шаг 19)",
         upgrade::conversions::routeSectionsAndCoefficients},
        {"итоги поездок (шаг 22)", upgrade::conversions::rideTotals},
        {"исправление остатков (шаг 23)", upgrade::conversions::repairRemainders},
        {"дополнение остатков при возвращении (шаг 33)",
         upgrade::conversions::completeReturnRemainders},
    };
    // A generated history is consistent: without gaps the repairs would only read. The remainders
    // at return of every tenth waybill are taken away, so that both repairs write and some
    // vehicles' newest waybills lose theirs.
    {
      db::Transaction tr(database);
      db::Query q(database, &tr);
      q.setSql(QStringLiteral("delete from AVGSM where TYP = 2 and mod(ROADLIST, 10) = 0"));
      q.exec();
      std::printf("Удалено остатков при возвращении: %lld\n",
                  static_cast<long long>(q.rowsAffected()));
      tr.commit();
    }
    double total = 0;
    std::printf("До преобразований: %s\n", qPrintable(tally(database)));
    for (const auto& c : conversions) {
      reports = 0;
      QStringList files;
      const double t = seconds([&] {
        db::Transaction tr(database);
        upgrade::Context ctx(database, tr, script, progress, dir.path());
        c.run(ctx);
        tr.commit();
        files = ctx.files;
      });
      total += t;
      std::printf(
          "%s: %.1f с (%.1f × чтения), отчетов о ходе работы: %d%s\n", c.name, t, t / plain,
          reports,
          files.isEmpty() ? "" : qPrintable(QStringLiteral(", список: ") + files.join(", ")));
      std::printf("  после: %s\n", qPrintable(tally(database)));
    }
    std::printf("Четыре преобразования: %.1f с, %.1f × одного прохода чтения\n", total,
                total / plain);
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    return 1;
  }
  return 0;
}

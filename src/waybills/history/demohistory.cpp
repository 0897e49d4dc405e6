/*
 * Builds a new demo database and then fills it with generated waybills. Both commands hand
 * createDemoDatabaseCommand a callback that runs once the pool is written. The callback reads the
 * constants, runs history::generate over the chosen months ending today, and prints the progress
 * and a final count.
 */
#include "waybills/history/demohistory.h"

#include "app/bsp.h"
#include "app/constants.h"
#include "platform/database.h"
#include "refs/demodata.h"
#include "waybills/history/history.h"

#include <QDate>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// The waybills of `months` months up to today for the pool just written, with the settings of
// its constants; progress by tens of per cent.
void addHistory(db::Database& database, int months, quint32 seed) {
  TBsp bsp;
  {
    db::Transaction tr(database, db::Transaction::Access::ReadOnly);
    loadConstants(readConstantRows(database, tr), bsp);
  }
  history::Options options;
  options.to = QDate::currentDate();
  // The span starts the day after the same date months back, so it covers whole months ending
  // today: with months = 1 on day 15 it runs from day 16 of the previous month.
  options.from = options.to.addMonths(-months).addDays(1);
  options.seed = seed;
  int shown = -1;
  QElapsedTimer clock;
  clock.start();
  options.progress = [&](int done, int total) {
    // Integer division turns the progress into tenths: day 37 of 365 gives 1, printed as 10 %. A
    // line is printed only when the tenth changes, so there are at most eleven lines.
    const int tenth = done * 10 / total;
    if (tenth != shown) {
      shown = tenth;
      std::printf("%s\n", qPrintable(QStringLiteral("Путевые листы: %1 % (%2 с)")
                                         .arg(tenth * 10)
                                         .arg(clock.elapsed() / 1000)));
      std::fflush(stdout);
    }
    // Returning true lets the generation run to the last day.
    return true;
  };
  const history::Summary s = history::generate(database, history::Settings::fromBsp(bsp), options);
  std::printf("%s\n",
              qPrintable(QStringLiteral("Автомобилей: %1, путевых листов: %2, строк: %3 (%4 с)")
                             .arg(s.vehicles)
                             .arg(s.waybills)
                             .arg(s.lines)
                             .arg(clock.elapsed() / 1000)));
}

}  // namespace

int createDemoWithHistoryCommand(const QString& path) {
  // Passes 0 as the vehicle count and a fixed seed, so only the months up to today vary between
  // runs.
  return createDemoDatabaseCommand(
      path, 0, [](db::Database& database) { addHistory(database, 12, 20261213u); });
}

int generateDatabaseCommand(const QString& path, int vehicles, int months, quint32 seed) {
  return createDemoDatabaseCommand(path, vehicles, [months, seed](db::Database& database) {
    addHistory(database, months, seed);
  });
}

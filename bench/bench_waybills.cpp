// The waybills of a large pool, on embedded databases made by the generator (1,000 vehicles):
//
// 1. The journal's first screen: the first 50 rows of one month of the whole pool through the
//    journal's own query and model, against the bare client library fetching the first 50 rows
//    of the same statement; in the number order and in the departure order, and in the number
//    order with the fuel filter and the fill-kind filter on. Measured on
//    every database given, so that a pool of 12 months and one of 36 show whether the first
//    screen depends on the size of the table.
// 2. Opening the waybill editor on an existing waybill, every lookup box filled.
// 3. The previous waybill of the chain for a waybill, on the largest database.
//
// Usage: bench_waybills [DATABASE...]
//   Without databases it generates a pool of 12 months and one of 36 in a temporary folder
//   (some minutes); `vedomir --generate PATH --vehicles 1000 --months 36` makes one to keep.

#include "benchpool.h"
#include "db/schema.h"
#include "framework/context.h"
#include "framework/querymodel.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/inifile.h"
#include "platform/query.h"
#include "waybills/editor/prevwaybill.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/history/demohistory.h"
#include "waybills/journal/journalsql.h"
#include "waybills/journal/ui/journal.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr double kJournalTargetMs = 100;
constexpr double kEditorTargetMs = 150;
constexpr double kPreviousTargetMs = 2;

template <typename F>
double milliseconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The least a reader of the first screen can do: prepare, open, fetch 50 rows into one buffer.
void bareFirstRows(db::Database& database, db::Transaction& tr, const QByteArray& sql) {
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  Firebird::ThrowStatusWrapper status(master->getStatus());
  Firebird::IStatement* stmt = database.attachment()->prepare(
      &status, tr.handle(), 0, sql.constData(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(&status);
  std::vector<unsigned char> row(meta->getMessageLength(&status));
  Firebird::IResultSet* rs = stmt->openCursor(&status, tr.handle(), nullptr, nullptr, meta, 0);
  for (int i = 0; i < 50 && rs->fetchNext(&status, row.data()) == Firebird::IStatus::RESULT_OK;
       ++i) {
  }
  rs->close(&status);
  meta->release();
  stmt->free(&status);
  status.dispose();
}

QDate lastMonthStart(db::Database& database, db::Transaction& tr) {
  db::Query q(database, &tr);
  q.setSql(QStringLiteral("select max(DATEIN) from AVROADLIST"));
  q.open();
  const QDate last = q.field(0).asDate();
  return QDate(last.year(), last.month(), 1).addMonths(-1);
}

int waybillCount(db::Database& database, db::Transaction& tr) {
  db::Query q(database, &tr);
  q.setSql(QStringLiteral("select count(*) from AVROADLIST"));
  q.open();
  return static_cast<int>(q.field(0).asInt());
}

bool journalScreen(db::Database& database, const QString& path) {
  db::Transaction tr(database, db::Transaction::Access::ReadOnly);
  const QDate from = lastMonthStart(database, tr);
  std::printf("%s: %d путевых листов\n", qPrintable(path), waybillCount(database, tr));
  bool ok = true;
  const bool indexes = journal::hasNumberIndexes(database, tr);
  if (!indexes) std::printf("  (в базе нет индексов порядка по номеру)\n");
  const struct {
    const char* what;
    int order;
    int fuel;
    int gsmT;
  } cases[] = {{"по номеру, без фильтров", journal::kByNumber, 0, 0},
               {"по выезду, без фильтров", journal::kByDeparture, 0, 0},
               {"по номеру, фильтр по топливу", journal::kByNumber, 3, 0},
               {"по номеру, фильтр по виду заправки", journal::kByNumber, 3, 1}};
  for (const auto& c : cases) {
    journal::Filter f;
    f.dt1 = from;
    f.dt2 = from.addMonths(1).addDays(-1);
    f.order = c.order;
    f.numberIndexes = indexes;
    f.fuel = c.fuel;
    f.gsmT = c.gsmT;
    if (c.gsmT) f.fillKindTyp = journal::fillKindTyp(database, tr, c.gsmT);
    const QStringList lines = journal::listSql(f);
    std::vector<double> layer;
    std::vector<double> bare;
    for (int run = 0; run < 7; ++run) {
      layer.push_back(milliseconds([&] {
        db::Query q(database, &tr);
        q.sql() = lines;
        QueryModel model(q, TfmLsApl::describe().columns);
        model.setFetchSize(50);
        model.refresh();
        for (int r = 0; r < std::min(50, model.rowCount()); ++r)
          for (int col = 0; col < model.columnCount(); ++col)
            (void)model.data(model.index(r, col), Qt::DisplayRole);
      }));
      bare.push_back(milliseconds([&] { bareFirstRows(database, tr, lines.join('\n').toUtf8()); }));
    }
    const double l = median(layer);
    const double b = median(bare);
    std::printf(
        "  журнал, первые 50 строк месяца (%s): %.1f мс, клиентская библиотека %.1f мс, "
        "отношение %.2f %s\n",
        c.what, l, b, l / b, l < kJournalTargetMs ? "(цель < 100 мс: да)" : "(цель < 100 мс: НЕТ)");
    ok = ok && l < kJournalTargetMs;
  }
  return ok;
}

bool editor(db::Database& database, const QTemporaryDir& dir) {
  db::Transaction trList(database);
  db::Transaction shared(database);
  db::Transaction read(database, db::Transaction::Access::ReadOnly);
  db::Query scratch(database);
  IniFile ini(dir.filePath(QStringLiteral("Ini.ini")));
  FrameworkContext ctx{database, trList, shared, scratch, ini};
  ctx.trRead = &read;
  int key = 0;
  {
    db::Query q(database, &read);
    q.setSql(QStringLiteral("select max(ROADLIST) from AVROADLIST"));
    q.open();
    key = static_cast<int>(q.field(0).asInt());
  }
  TEdRefParams params = TfmLsApl::describe();
  params.Rights = rights::kAll;
  std::vector<double> times;
  for (int run = 0; run < 7; ++run) {
    double shownAfter = 0;
    const auto t0 = std::chrono::steady_clock::now();
    TfmEdApl ed(ctx);
    ed.setOwnerList(true);
    QTimer::singleShot(0, &ed, [&] {
      shownAfter =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      ed.reject();
    });
    ed.Execute(params, key - run);
    times.push_back(shownAfter);
  }
  const double m = median(times);
  std::printf("Открытие редактора путевого листа со всеми списками: %.1f мс %s\n", m,
              m < kEditorTargetMs ? "(цель < 150 мс: да)" : "(цель < 150 мс: НЕТ)");
  return m < kEditorTargetMs;
}

bool previous(db::Database& database) {
  db::Transaction tr(database, db::Transaction::Access::ReadOnly);
  std::vector<headerrules::ChainPosition> sample;
  {
    db::Query q(database, &tr);
    q.setSql(QStringLiteral(
        "select ROADLIST, CAR, DATEIN, HIN, MINUTIN, FUEL from AVROADLIST where ROADLIST>0"));
    std::mt19937 rng(5);
    for (q.open(); !q.eof(); q.next())
      if (rng() % 200 == 0)
        sample.push_back({static_cast<int>(q.field(1).asInt()),
                          static_cast<int>(q.field(0).asInt()), q.field(2).asDate(),
                          static_cast<int>(q.field(3).asInt()),
                          static_cast<int>(q.field(4).asInt())});
  }
  std::vector<double> times;
  for (const auto& p : sample)
    times.push_back(milliseconds([&] { headerrules::FindPrevWaybill(database, tr, p, 3); }));
  const double m = median(times);
  std::printf("Поиск предыдущего путевого листа (%zu листов): медиана %.3f мс %s\n", sample.size(),
              m, m < kPreviousTargetMs ? "(цель < 2 мс: да)" : "(цель < 2 мс: НЕТ)");
  return m < kPreviousTargetMs;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  db::ensureLockFolder();
  QTemporaryDir dir;
  QStringList paths;
  for (int i = 1; i < argc; ++i) paths << QString::fromLocal8Bit(argv[i]);
  bool ok = true;
  try {
    if (paths.isEmpty()) paths = {bench::generatedPool(dir, 12), bench::generatedPool(dir, 36)};
    for (const QString& path : paths) {
      db::Database database;
      database.setDatabaseName(path);
      database.setLogin(schema::accountUser(), schema::accountPassword());
      database.connect();
      ok = journalScreen(database, path) && ok;
      if (path == paths.last()) {
        ok = editor(database, dir) && ok;
        ok = previous(database) && ok;
      }
    }
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    return 1;
  }
  return ok ? 0 : 1;
}

/*
 * Runs the period recalculation from the command line. recalcCommand opens the database, with a
 * reading connection for a dry run and the program's account otherwise, checks that its schema is
 * current, then hands over to runRecalc. runRecalc reads the constants, checks the vehicle and
 * computes the list inside one read-only transaction, and commits that read. It then prints every
 * change, every note and the summary, and only after that, when it is not a dry run and something
 * changes, writes the list through apply's own transaction. Every failure puts its reason on err
 * and gives exit code 1.
 */
#include "waybills/recalc/recalccommand.h"

#include "app/bsp.h"
#include "app/constants.h"
#include "db/schema.h"
#include "db/upgrade/upgrade.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"

#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

// The settings of the database's constants. A constant the calculation depends on that is
// stored wrongly stops the run: a default in its place would write wrong figures everywhere.
std::optional<recalc::Settings> readSettings(db::Database& database, db::Transaction& tr,
                                             QTextStream& err) {
  TBsp bsp;
  for (const ConstantProblem& p : loadConstants(readConstantRows(database, tr), bsp)) {
    // Only the two constants the calculation depends on count here; problems with any other
    // constant are ignored, and the first of these two found ends the run.
    if (p.id != QLatin1String("DECPL") && p.id != QLatin1String("FACTEQNORM")) continue;
    err << QStringLiteral(
               "Константа %1 («%2») записана неверно: «%3», ожидается %4. Исправьте "
               "ее в окне \"Настройка Констант приложения\". Пересчет не выполнен.")
               .arg(p.id, p.caption, p.found, p.expected)
        << '\n';
    return std::nullopt;
  }
  return recalc::Settings::fromBsp(bsp);
}

// True when AVCAR has a row with that key, so a mistyped code ends with a message instead of being
// computed.
bool vehicleExists(db::Database& database, db::Transaction& tr, int car) {
  db::Query q(database, &tr);
  q.setSql(QStringLiteral("select CAR from AVCAR where CAR=:CAR"));
  q.param(QStringLiteral("CAR")).setInt(car);
  q.open();
  return !q.isEmpty();
}

}  // namespace

int runRecalc(db::Database& database, const recalc::Options& options, bool dryRun, QTextStream& out,
              QTextStream& err) {
  recalc::Result result;
  try {
    // The settings, the vehicle check and compute share this read-only transaction and so see one
    // state of the data; it is committed before apply opens its own.
    db::Transaction tr(database, db::Transaction::Access::ReadOnly);
    const std::optional<recalc::Settings> settings = readSettings(database, tr, err);
    if (!settings) return 1;
    if (options.car > 0 && !vehicleExists(database, tr, options.car)) {
      err << QStringLiteral("Автомобиль с кодом %1 не найден. Пересчет не выполнен.")
                 .arg(options.car)
          << '\n';
      return 1;
    }
    // No progress is passed, so the command prints nothing until the whole list is ready.
    result = recalc::compute(database, tr, options, *settings);
    tr.commit();
  } catch (const db::DbError& e) {
    err << QStringLiteral("Ошибка обработки данных: %1").arg(db::userMessage(e)) << '\n';
    return 1;
  }
  // The list is printed before anything is written, so it is on out even when apply fails
  // afterwards.
  for (const recalc::Change& c : result.changes) out << recalc::changeLine(c) << '\n';
  for (const recalc::Note& n : result.notes) out << recalc::noteLine(n) << '\n';
  out << recalc::summary(result) << '\n';
  // updates holds only waybills that change, so a run with notes but no changes writes nothing and
  // still exits 0.
  if (result.updates.empty()) {
    out << QStringLiteral("Изменений нет.") << '\n';
    return 0;
  }
  if (dryRun) {
    out << QStringLiteral("Пробный расчет: ничего не записано.") << '\n';
    return 0;
  }
  try {
    recalc::apply(database, result);
  } catch (const recalc::OutdatedError& e) {
    err << e.message() << '\n';
    return 1;
  } catch (const db::DbError& e) {
    err << QStringLiteral("Ошибка сохранения данных: %1 Ничего не изменено.")
               .arg(msg::sentence(db::userMessage(e)))
        << '\n';
    return 1;
  }
  // The count is of waybills, not of changes.
  out << QStringLiteral("Записано: изменено путевых листов %1.").arg(result.updates.size()) << '\n';
  return 0;
}

int recalcCommand(const QString& path, const recalc::Options& options, bool dryRun) {
  QTextStream out(stdout);
  QTextStream err(stderr);
  out.setEncoding(QStringConverter::Utf8);
  err.setEncoding(QStringConverter::Utf8);
  db::Database database;
  // A trial only reads: a database file the user may only read serves it too.
  std::unique_ptr<QTemporaryDir> copy;
  // The temporary directory returned for a dry run is kept in copy until the function returns; a
  // failure to connect or an outdated schema ends with 1 before anything is read.
  try {
    if (dryRun)
      copy = schema::connectForReading(database, path);
    else
      schema::connectAsAccount(database, path);
    upgrade::requireCurrent(database);
  } catch (const db::DbError& e) {
    err << QStringLiteral("Не удалось открыть базу данных %1: %2").arg(path, db::userMessage(e))
        << '\n';
    return 1;
  }
  const int code = runRecalc(database, options, dryRun, out, err);
  // Both streams are flushed before the database is let go, so the whole output is out first.
  out.flush();
  err.flush();
  database.disconnect();
  return code;
}

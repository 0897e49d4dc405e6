/*
 * Reads the schema version kept as the BASEVER and BASESUBVER constants in SPCONST and brings the
 * database up to a target version by running, in the order allSteps gives them, the steps above
 * the recorded version. A database newer than the program is refused before anything is written,
 * and so is one that other connections are using. All steps share one Context built on a single
 * transaction, and recordVersion commits each step together with its version, so a failed step
 * leaves the earlier ones recorded. Index statistics are recomputed once the target is reached.
 * requireCurrent only compares versions and never upgrades.
 */
#include "db/upgrade/upgrade.h"

#include "db/schema.h"
#include "db/upgrade/context.h"
#include "db/upgrade/schemascript.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace upgrade {

QString Version::text() const {
  // A zero sub-version is left out, so {27, 0} reads "27" and {27, 2} reads "27.2"; recordVersion
  // sets BASESUBVER back to 0 whenever a main version is recorded.
  return sub == 0 ? QString::number(main) : QStringLiteral("%1.%2").arg(main).arg(sub);
}

Version current() {
  return {schema::kVersion, schema::kSubVersion};
}

QString newerDatabaseMessage() {
  return QStringLiteral("Версия базы больше версии программы");
}

namespace {

QString readConstant(db::Database& database, db::Transaction& tr, const QString& id) {
  db::Query q(database, &tr);
  q.setSql(QStringLiteral("select CNST from SPCONST where IDCONST = :IdConst"));
  q.param(QStringLiteral("IdConst")).setString(id);
  q.open();
  // A missing row or a null CNST gives an empty string, which readVersion's toInt turns into 0.
  return q.eof() || q.field(0).isNull() ? QString() : q.field(0).asString().trimmed();
}

// The three groups only append their steps; run skips by version, so a group may hold steps the
// database already has.
std::vector<Step> allSteps() {
  std::vector<Step> steps;
  addSteps1To17(steps);
  addSteps18To33(steps);
  addStep34(steps);
  return steps;
}

// The upgrade changes tables that every workstation reads; it runs only when no other
// connection uses the database. All workstations connect with the same account, so they see
// one another's attachments.
void requireSoleConnection(db::Database& database, db::Transaction& tr) {
  // Attachments with a nonzero system flag are not counted, and neither is this connection.
  db::Query q(database, &tr);
  q.setSql(
      QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                     "CURRENT_CONNECTION and coalesce(MON$SYSTEM_FLAG, 0) = 0"));
  q.open();
  const qint64 others = q.field(0).asInt();
  q.close();
  // The transaction ends before the check, so a refusal leaves no transaction started.
  tr.commit();
  if (others > 0)
    throw db::DbError(
        QStringLiteral("Базу данных сейчас используют другие подключения (%1). Обновление базы "
                       "данных выполняется, когда с ней никто больше не работает: попросите "
                       "всех выйти из программы и повторите вход.")
            .arg(others));
}

void recordVersion(Context& ctx, Version v) {
  // A main version writes BASEVER and resets BASESUBVER to '0'. A sub-version writes only
  // BASESUBVER. For example, step {28, 0} stores 28 and 0, and step {28, 1} then stores 1 in
  // BASESUBVER and leaves BASEVER at 28.
  const QString id = v.sub == 0 ? QStringLiteral("BASEVER") : QStringLiteral("BASESUBVER");
  const QString value = QString::number(v.sub == 0 ? v.main : v.sub);
  // The update below changes no row when the constant is absent, so BASEVER is inserted first.
  // BASESUBVER is never inserted here.
  if (v.sub == 0 && !ctx.hasConstant(id)) ctx.insertConstant(id, QStringLiteral(" "), value);
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(QStringLiteral("update SPCONST set CNST = :V where IDCONST = :ID"));
  q.param(QStringLiteral("V")).setString(value);
  q.param(QStringLiteral("ID")).setString(id);
  q.exec();
  if (v.sub == 0) {
    q.setSql(QStringLiteral("update SPCONST set CNST = '0' where IDCONST = 'BASESUBVER'"));
    q.exec();
  }
  // Each step's changes and its recorded version are committed together.
  ctx.commit();
}

// A database that grew under an older program keeps the selectivity its indexes had when they
// were made; the optimiser then picks plans that read whole tables.
void measureIndexStatistics(Context& ctx) {
  // The names are collected in their own scope, so the query is closed before any statement runs
  // through ctx.
  QStringList indexes;
  {
    db::Query q(ctx.database(), &ctx.transaction());
    q.setSql(
        QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where "
                       "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and coalesce(RDB$INDEX_INACTIVE, 0) "
                       "= 0 order by 1"));
    // Only user-defined, active indexes are listed.
    for (q.open(); !q.eof(); q.next()) indexes << q.field(0).asString();
  }
  ctx.message(QStringLiteral("Пересчет статистики индексов..."));
  for (int i = 0; i < indexes.size(); ++i) {
    ctx.exec(QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(indexes[i]));
    ctx.progress(i + 1, static_cast<int>(indexes.size()));
  }
}

}  // namespace

// A database with neither constant reads as {0, 0}.
Version readVersion(db::Database& database) {
  db::Transaction tr(database, db::Transaction::Access::ReadOnly);
  const Version v{readConstant(database, tr, QStringLiteral("BASEVER")).toInt(),
                  readConstant(database, tr, QStringLiteral("BASESUBVER")).toInt()};
  tr.commit();
  return v;
}

QString defaultReportFolder(const QString& databasePath) {
  if (!db::isServerPath(databasePath)) return QFileInfo(databasePath).absolutePath();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? QDir::homePath() : documents;
}

void requireCurrent(db::Database& database) {
  const Version v = readVersion(database);
  // The defaulted <=> compares main first and then sub, so {27, 2} is newer than {27, 0} and older
  // than {28, 0}.
  if (v == current()) return;
  if (v > current())
    throw db::DbError(QStringLiteral("%1 (версия базы %2, версия программы %3).")
                          .arg(newerDatabaseMessage(), v.text(), current().text()));
  throw db::DbError(QStringLiteral("База данных имеет версию %1, а программа работает с версией "
                                   "%2. Обновите ее: vedomir --upgrade %3")
                        .arg(v.text(), current().text(), database.databaseName()));
}

Result run(db::Database& database, const Progress& progress, const QString& reportFolder,
           Version stopAt) {
  Result result;
  result.from = result.to = readVersion(database);
  // This check comes before the connection check and before any write.
  if (result.from > current()) {
    result.outcome = Outcome::Newer;
    return result;
  }
  // With from at or beyond stopAt, the result stays UpToDate with from equal to to.
  if (result.from >= stopAt) return result;

  db::Transaction tr(database);
  requireSoleConnection(database, tr);
  const SchemaScript script(schema::script());
  Context ctx(database, tr, script, progress,
              reportFolder.isEmpty() ? defaultReportFolder(database.databaseName()) : reportFolder);
  ctx.clientModeAtStart = readConstant(database, tr, QStringLiteral("CLIENT"));
  // The connection check, the context setup and the read of the CLIENT constant all finish in one
  // transaction, committed before the first step.
  tr.commit();

  for (const Step& step : allSteps()) {
    // result.to moves forward with each step, so the steps at or below it are skipped, and so are
    // those past stopAt.
    if (step.version <= result.to || stopAt < step.version) continue;
    ctx.message(QStringLiteral("Шаг %1: %2").arg(step.version.text(), step.title));
    try {
      step.run(ctx);
      recordVersion(ctx, step.version);
    } catch (const db::DbError& e) {
      try {
        // A failing rollback is ignored, so the error reported is the step's own, with its version
        // and title added.
        tr.rollback();
      } catch (const db::DbError&) {
      }
      throw db::DbError(QStringLiteral("Обновление базы данных остановлено на шаге %1 (%2): %3")
                            .arg(step.version.text(), step.title, e.message()),
                        e.sqlCode(), e.engineCode(), e.isLockConflict());
    }
    result.to = step.version;
  }
  // This is reached when no listed step lands exactly on stopAt. For example, starting at 20 with
  // stopAt {25, 1} and steps only up to 25, to stays 25 and the upgrade throws.
  if (result.to < stopAt)
    throw db::DbError(QStringLiteral("Обновление базы данных с версии %1 до версии %2 не "
                                     "предусмотрено этой программой.")
                          .arg(result.to.text(), stopAt.text()));
  measureIndexStatistics(ctx);
  result.files = ctx.files;
  result.outcome = Outcome::Upgraded;
  return result;
}

}  // namespace upgrade

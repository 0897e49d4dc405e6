/*
 * Creates a new database from the script bundled as a resource. buildNewDatabase checks the path.
 * For a local file it builds into a hidden temporary file beside the target and renames that file
 * into place only on success. createDatabaseAt runs the whole script in one transaction and drops
 * the database if anything fails. connectForReading falls back to a private copy when a local file
 * is read-only.
 */
#include "db/schema.h"

#include "db/scriptrunner.h"
#include "platform/database.h"
#include "platform/dberror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <signal.h>

namespace schema {

QString script() {
  QFile f(QStringLiteral(":/db/schema.sql"));
  // A missing resource gives an empty script, which createDatabaseAt reports as not found.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QString newDatabasePathProblem(const QString& path) {
  if (path.trimmed().isEmpty()) return QStringLiteral("Не указан путь к новой базе данных.");
  // A server path is not on the local disk, so no file checks apply to it.
  if (db::isServerPath(path)) return {};
  const QFileInfo info(path);
  if (info.exists())
    return QStringLiteral(
               "Файл %1 уже существует. Новая база данных не создана, существующий файл "
               "не изменен.")
        .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
  const QFileInfo dir(info.absolutePath());
  if (!dir.exists())
    return QStringLiteral("Папка %1 не существует.")
        .arg(QDir::toNativeSeparators(info.absolutePath()));
  if (!dir.isWritable())
    return QStringLiteral("Нет права записи в папку %1.")
        .arg(QDir::toNativeSeparators(info.absolutePath()));
  return {};
}

void createDatabase(const QString& path, const QString& user, const QString& password,
                    const std::function<void(int, int)>& progress) {
  buildNewDatabase(path,
                   [&](const QString& at) { createDatabaseAt(at, user, password, progress); });
}

void createDatabaseAt(const QString& path, const QString& user, const QString& password,
                      const std::function<void(int, int)>& progress) {
  const QString text = script();
  if (text.isEmpty()) throw db::DbError(QStringLiteral("Сценарий создания базы данных не найден."));
  db::Database database;
  database.setDatabaseName(path);
  database.setLogin(user, password);
  // Hundreds of DDL commits: let the engine skip the disk flush until the end.
  database.create(8192, false);
  try {
    db::Transaction tr(database);
    runScript(database, tr, text, progress);
  } catch (...) {
    // The database is dropped first. If the drop fails too, it is disconnected, and for a local
    // file the file is removed.
    try {
      database.drop();
    } catch (const db::DbError&) {
      database.disconnect();
      if (!db::isServerPath(path)) QFile::remove(path);
    }
    // The script's original error is passed on, not any error from the cleanup.
    throw;
  }
  database.turnForcedWritesOn();
  database.disconnect();
}

QString temporaryBuildPath(const QString& path, qint64 pid) {
  const QFileInfo info(path);
  // A path of /data/new.fdb with pid 4242 gives /data/.new.fdb.building-4242. The leading dot
  // hides the file, and the pid ties it to its process.
  return QDir(info.absolutePath())
      .filePath(QStringLiteral(".%1.building-%2").arg(info.fileName()).arg(pid));
}

namespace {

// Temporary files of builds in that folder whose process is gone (killed half-way).
void removeAbandonedBuilds(const QString& path) {
  const QFileInfo info(path);
  const QString prefix = QStringLiteral(".%1.building-").arg(info.fileName());
  const QDir dir(info.absolutePath());
  const QStringList found =
      dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : found) {
    bool ok = false;
    const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
    // A file name with no positive number after the prefix is left alone.
    if (!ok || pid <= 0) continue;
    // Signal 0 only tests whether the process exists. Only ESRCH (no such process) lets the file
    // be removed; any other error counts as the process still running.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still building
    QFile::remove(dir.filePath(name));
  }
}

}  // namespace

void buildNewDatabase(const QString& path, const std::function<void(const QString&)>& build) {
  if (const QString problem = newDatabasePathProblem(path); !problem.isEmpty())
    throw db::DbError(problem);
  if (db::isServerPath(path)) {
    build(path);
    return;
  }
  removeAbandonedBuilds(path);
  const QString temporary = temporaryBuildPath(path, QCoreApplication::applicationPid());
  // Clears any file a former process with the same pid left behind.
  QFile::remove(temporary);
  try {
    build(temporary);
  } catch (...) {
    QFile::remove(temporary);
    throw;
  }
  // A file that appeared under the name meanwhile is not replaced (rename refuses to).
  if (!QFile::rename(temporary, path)) {
    QFile::remove(temporary);
    // The path is checked again so that the message tells why the rename failed, for example
    // because the file now exists.
    const QString problem = newDatabasePathProblem(path);
    throw db::DbError(problem.isEmpty()
                          ? QStringLiteral("Не удалось переименовать новую базу данных в %1.")
                                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
                          : problem);
  }
}

void connectAsAccount(db::Database& database, const QString& path) {
  database.setDatabaseName(path);
  database.setLogin(accountUser(), accountPassword());
  database.connect();
}

std::unique_ptr<QTemporaryDir> connectForReading(db::Database& database, const QString& path) {
  try {
    connectAsAccount(database, path);
    // A null pointer means the original file is connected and no copy was made.
    return nullptr;
  } catch (const db::DbError& e) {
    // Only a read-only error on a readable local file leads to the copy. Every other error is
    // passed on.
    if (db::classify(e) != db::ErrorKind::FileReadOnly || db::isServerPath(path) ||
        !QFileInfo(path).isReadable())
      throw;
  }
  auto copy = std::make_unique<QTemporaryDir>();
  const QString file = copy->filePath(QStringLiteral("copy.fdb"));
  if (!copy->isValid() || !QFile::copy(path, file))
    throw db::DbError(
        QStringLiteral("Файл базы данных %1 доступен только для чтения, и прочитать его копию "
                       "не удалось.")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
  // The copy is made owner-writable so the engine can open it. It lasts as long as the returned
  // directory, which the caller keeps while connected.
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  connectAsAccount(database, file);
  return copy;
}

}  // namespace schema

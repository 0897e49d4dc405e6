/*
 * Runs the print command for a period. It checks the output folder, opens the database for reading
 * and requires the current schema. It then reads the constants and the period's waybills, hands
 * them to writeBatch and reports skipped waybills, written files and the PDF page count. A missing
 * folder returns kBadOption, any other failure returns 1, and success returns 0.
 */
#include "app/bsp.h"
#include "app/commandline.h"
#include "app/constants.h"
#include "db/schema.h"
#include "db/upgrade/upgrade.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "reports/reportfolders.h"
#include "reports/reportrun.h"
#include "reports/waybillforms/batchprint.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <exception>
#include <memory>

namespace waybillforms {

int printCommand(const cmdline::Command& c) {
  QTextStream out(stdout);
  QTextStream err(stderr);
  out.setEncoding(QStringConverter::Utf8);
  err.setEncoding(QStringConverter::Utf8);

  const QFileInfo folder(c.out);
  if (!folder.isDir()) {
    err << QStringLiteral("Папка «%1» не существует.").arg(QDir::toNativeSeparators(c.out)) << '\n';
    return cmdline::kBadOption;
  }
  // Found out before anything is read, so that a long batch does not end in nothing.
  if (!folder.isWritable()) {
    err << QStringLiteral("Нет права записи в папку «%1».").arg(QDir::toNativeSeparators(c.out))
        << '\n';
    return 1;
  }

  db::Database database;
  // Printing only reads: a database file the user may only read serves it too.
  std::unique_ptr<QTemporaryDir> copy;
  try {
    copy = schema::connectForReading(database, c.path);
    upgrade::requireCurrent(database);
  } catch (const db::DbError& e) {
    err << QStringLiteral("Не удалось открыть базу данных %1: %2").arg(c.path, db::userMessage(e))
        << '\n';
    return 1;
  }
  BatchResult result;
  QList<BatchWaybill> waybills;
  try {
    TBsp bsp;
    {
      // Constants and waybills come from one read-only transaction, which is committed before
      // writeBatch runs.
      db::Transaction tr(database, db::Transaction::Access::ReadOnly);
      loadConstants(readConstantRows(database, tr), bsp);
      waybills = periodWaybills(database, tr, c.from, c.to, c.car);
      tr.commit();
    }
    result = writeBatch(database, bsp, reports::reportTemplatesFolder(), waybills, c.from, c.to,
                        folder.absoluteFilePath());
  } catch (const std::exception& e) {
    // Newlines in the failure text become spaces, so each error stays on one stderr line.
    err << QString(reports::failureText(e)).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
    return 1;
  }
  // Skipped waybills are reported on stderr, yet the exit code stays 0.
  for (const QString& line : result.skipped) err << line << '\n';
  if (waybills.isEmpty()) out << QStringLiteral("В периоде нет путевых листов.") << '\n';
  for (const QString& file : result.files)
    out << QStringLiteral("Записан файл %1").arg(QDir::toNativeSeparators(file)) << '\n';
  if (result.pages > 0) out << QStringLiteral("Листов в PDF: %1.").arg(result.pages) << '\n';
  return 0;
}

}  // namespace waybillforms

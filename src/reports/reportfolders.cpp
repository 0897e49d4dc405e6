/*
 * Holds the chosen templates and working folders in one function-local static pair. Each getter
 * returns its chosen folder when one is set, otherwise the default: Reports beside the program for
 * templates, or reports under the user's writable application data for working copies.
 */
#include "reports/reportfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <utility>

namespace reports {

namespace {
std::pair<QString, QString>& folders() {
  static std::pair<QString, QString> chosen;
  return chosen;
}
}  // namespace

QString reportTemplatesFolder() {
  if (!folders().first.isEmpty()) return folders().first;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Reports"));
}

QString reportWorkFolder() {
  if (!folders().second.isEmpty()) return folders().second;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QStringLiteral("reports"));
}

void setReportFolders(const QString& templates, const QString& work) {
  // Empty texts make the next calls return the defaults again.
  folders() = {templates, work};
}

}  // namespace reports

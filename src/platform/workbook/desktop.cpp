#include "platform/workbook/desktop.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace xlsx {

QString desktopHandler(const QString& path) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  const QString mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (tool.isEmpty() || mime.isEmpty()) return {};
  QProcess query;
  query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mime});
  if (!query.waitForFinished(5000)) {
    query.kill();
    query.waitForFinished(1000);
    return {};
  }
  if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return {};
  const QString entry = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
  // An association left behind by a program since removed opens nothing either.
  if (entry.isEmpty() ||
      QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry).isEmpty())
    return {};
  return entry;
#else
  // Elsewhere the system's own association opens the file, or refuses to and says so.
  Q_UNUSED(path);
  return QStringLiteral("system");
#endif
}

bool openInDesktop(const QString& path) {
  // Without a graphical session there is nobody to show it to.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
      QGuiApplication::platformName() == QLatin1String("minimal"))
    return false;
  if (desktopHandler(path).isEmpty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace xlsx

#include "platform/workbook/desktop.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace xlsx {

bool openInDesktop(const QString& path) {
  // Without a graphical session there is nobody to show it to.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
      QGuiApplication::platformName() == QLatin1String("minimal"))
    return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace xlsx

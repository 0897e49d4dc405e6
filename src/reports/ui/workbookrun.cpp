#include "reports/workbookrun.h"

#include "framework/fmwait.h"
#include "framework/routines.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/workbook/desktop.h"
#include "reports/reportrun.h"
#include "reports/workbookjob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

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
  folders() = {templates, work};
}

bool runWorkbookDocument(const QString& target, db::Database& db, const TBsp& bsp,
                         const TUser& user, int key, QWidget* parent) {
  const WorkbookDocument* document = workbookDocument(target);
  if (!document) return false;
  QString path;
  QString failure;
  bool failed = false;
  try {
    path = document->templateName.isEmpty()
               ? NewReportFile(QStringLiteral(".xlsx"), reportWorkFolder())
               : NewReportWorkbook(document->templateName, reportTemplatesFolder(),
                                   reportWorkFolder());
    ScopedWait wait(parent);
    document->run({db, bsp, reportTemplatesFolder(), path, wait.window(), key, user, {}});
  } catch (const WaitCancelled&) {
    if (!path.isEmpty()) QFile::remove(path);
    return false;
  } catch (const std::exception& e) {
    if (!path.isEmpty()) QFile::remove(path);
    failure = failureText(e);
    failed = true;
  }
  if (failed) {
    msg::error(failure);
    return false;
  }
  if (!xlsx::openInDesktop(path))
    msg::info(QStringLiteral("Документ сохранен в файле %1.").arg(QDir::toNativeSeparators(path)));
  return true;
}

}  // namespace reports

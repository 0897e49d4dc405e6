/*
 * Makes workbook documents for windows. A working file is created, as a copy of the template or a
 * new empty workbook. The document is run under a wait window, and the result is opened on the
 * desktop. runWaybillWorkbook and PrintWaybillAppendix are thin entries that take the settings and
 * the user from a framework context.
 */
#include "reports/ui/workbookrun.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/user.h"
#include "framework/context.h"
#include "framework/routines.h"
#include "framework/ui/fmwait.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/workbook/desktop.h"
#include "reports/reportfolders.h"
#include "reports/reportrun.h"
#include "reports/waybilldocs.h"
#include "reports/workbookjob.h"

#include <QDir>
#include <QFile>

namespace reports {

bool runWorkbookDocument(const DocumentId& id, db::Database& db, const TBsp& bsp, const TUser& user,
                         int key, QWidget* parent, const QList<int>& keys) {
  const WorkbookDocument* document = workbookDocument(id);
  if (!document) return false;
  QString path;
  QString failure;
  bool failed = false;
  try {
    // A document with no template starts from a new empty .xlsx file; otherwise from a copy of its
    // template.
    path = document->templateName.isEmpty()
               ? NewReportFile(QStringLiteral(".xlsx"), reportWorkFolder())
               : NewReportWorkbook(document->templateName, reportTemplatesFolder(),
                                   reportWorkFolder());
    ScopedWait wait(parent);
    document->run({db, bsp, reportTemplatesFolder(), path, wait.window(), key, user, {}, keys});
  } catch (const WaitCancelled&) {
    if (!path.isEmpty()) QFile::remove(path);
    return false;
  } catch (const std::exception& e) {
    if (!path.isEmpty()) QFile::remove(path);
    failure = failureText(e);
    failed = true;
  }
  // The message is shown only here, after ScopedWait has gone at the end of the try block, so the
  // wait window does not cover it.
  if (failed) {
    msg::error(failure);
    return false;
  }
  // When no program opens the file, the path is shown in native form so the person can find it.
  if (!xlsx::openInDesktop(path))
    msg::info(QStringLiteral("Документ сохранен в файле %1.").arg(QDir::toNativeSeparators(path)));
  return true;
}

bool runWaybillWorkbook(FrameworkContext& ctx, const DocumentId& document, int key, QWidget* parent,
                        const QList<int>& keys) {
  TDM* dm = TDM::of(ctx);
  // Without a data module the document runs with default settings.
  const TBsp bsp = dm ? dm->bsp() : TBsp{};
  return runWorkbookDocument(document, ctx.db, bsp, userOf(ctx), key, parent, keys);
}

void PrintWaybillAppendix(FrameworkContext& ctx, int key, QWidget* parent) {
  runWaybillWorkbook(ctx, kAppendixTarget, key, parent);
}

}  // namespace reports

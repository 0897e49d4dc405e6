#pragma once

#include "app/targetid.h"

#include <QList>

class QWidget;
struct FrameworkContext;
struct TBsp;
struct TUser;

namespace db {
class Database;
}

namespace reports {

// A workbook document of the catalogue made for a window: the wait window while it is made
// (its "Прервать" stops the document at the next record), a working copy in the user's folder
// of reports, and the spreadsheet program of the desktop opened on it; when nothing can open
// it, the person is told where it was saved. A failure is told as "Ошибка обработки данных."
// with its cause. A failed or stopped document leaves no working copy behind and changes
// nothing in the database. It holds what the user's rights let him see. True when the document
// was made.
// keys: for a document of a list of waybills.
bool runWorkbookDocument(const commands::DocumentId& document, db::Database& db, const TBsp& bsp,
                         const TUser& user, int key, QWidget* parent, const QList<int>& keys = {});

// A document of waybills (one by its key, or a list) for a waybill window, with the settings
// and the user of the window's run.
bool runWaybillWorkbook(FrameworkContext& ctx, const commands::DocumentId& document, int key,
                        QWidget* parent, const QList<int>& keys = {});

// The waybill appendix (waybilldocs.h) for a waybill window: made, shown in the spreadsheet
// program, failures told.
void PrintWaybillAppendix(FrameworkContext& ctx, int key, QWidget* parent);

// The documents of this program, registered in the catalogue (workbookjob.h); the menu's
// targets and the waybill windows' printing of the appendix plugged in. Called once at start.
void registerWorkbookDocuments();

}  // namespace reports

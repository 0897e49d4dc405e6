#pragma once

#include <QString>

class QWidget;
struct TBsp;
struct TUser;

namespace db {
class Database;
}

namespace reports {

// The templates: the folder Reports beside the program.
QString reportTemplatesFolder();
// The working copies ("rep00.xlsx" ... "rep99.xlsx"): a folder of the user's own, since the
// program's folder is seldom writable.
QString reportWorkFolder();
// Other folders for both (tests); empty texts give back the usual ones.
void setReportFolders(const QString& templates, const QString& work);

// A workbook document of the catalogue made for a window: the wait window while it is made
// (its "Прервать" stops the document at the next record), a working copy in the user's folder
// of reports, and the spreadsheet program of the desktop opened on it; when nothing can open
// it, the person is told where it was saved. A failure is told as "Ошибка обработки данных."
// with its cause. A failed or stopped document leaves no working copy behind and changes
// nothing in the database. It holds what the user's rights let him see. True when the document
// was made.
bool runWorkbookDocument(const QString& target, db::Database& db, const TBsp& bsp,
                         const TUser& user, int key, QWidget* parent);

}  // namespace reports

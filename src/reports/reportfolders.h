#pragma once

#include <QString>

namespace reports {

// The templates: the folder Reports beside the program.
QString reportTemplatesFolder();
// The working copies ("rep00.xlsx" ... "rep99.xlsx"): a folder of the user's own, since the
// program's folder is seldom writable.
QString reportWorkFolder();
// Other folders for both (tests); empty texts give back the usual ones.
void setReportFolders(const QString& templates, const QString& work);

}  // namespace reports

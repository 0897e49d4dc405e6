#pragma once

#include <QString>

namespace xlsx {

// Opens the file in the desktop's program for its kind (the spreadsheet program for .xlsx).
// False when nothing could open it: the caller then tells where the file was saved.
bool openInDesktop(const QString& path);

}  // namespace xlsx

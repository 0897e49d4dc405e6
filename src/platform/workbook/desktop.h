#pragma once

#include <QString>

namespace xlsx {

// Opens the file in the desktop's program for its kind (the spreadsheet program for .xlsx).
// False when nothing could open it: the caller then tells where the file was saved.
bool openInDesktop(const QString& path);

// The desktop entry ("….desktop") of the program the desktop opens files of this kind with, as
// the desktop's own tool (xdg-mime) names it; empty when the tool is missing, fails, names
// none, or names an entry that is not installed. The launcher that openInDesktop goes through
// starts whether or not such a program exists, so its start alone says nothing.
QString desktopHandler(const QString& path);

}  // namespace xlsx

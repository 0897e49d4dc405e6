#pragma once

#include <QString>
#include <QStringList>

namespace xlsx {

// What a spreadsheet program would find wrong with the package at the path, one line per
// problem; empty when it is sound: every part has a content type and no override names a part
// that is missing; every relationship leads to a part that exists; every XML part is well
// formed; the sheets of the workbook, the counts of the shared strings and of the formats, the
// format and string indexes of the cells, the order of a sheet's elements, rows and cells, and
// the merged ranges (no two overlap) are consistent. Written apart from the reader and writer,
// so that it does not share their mistakes.
QStringList packageProblems(const QString& path);

}  // namespace xlsx

// Builds a workbook template from its description in text (see templatetext.h):
//   vedomir_xlsxtemplate TEMPLATE.txt OUT.xlsx
// Prints what is wrong and ends with 1 when the description or the result is faulty.

#include "platform/workbook/templatetext.h"
#include "platform/workbook/validate.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: vedomir_xlsxtemplate TEMPLATE.txt OUT.xlsx\n");
    return 2;
  }
  QFile in(args[1]);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(in.errorString()));
    return 1;
  }
  try {
    xlsx::Workbook book = xlsx::workbookFromText(QString::fromUtf8(in.readAll()));
    book.saveAs(args[2]);
  } catch (const xlsx::Error& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), e.what());
    return 1;
  }
  const QStringList problems = xlsx::packageProblems(args[2]);
  for (const QString& p : problems)
    std::fprintf(stderr, "%s: %s\n", qPrintable(args[2]), qPrintable(p));
  if (!problems.isEmpty()) {
    QFile::remove(args[2]);
    return 1;
  }
  return 0;
}

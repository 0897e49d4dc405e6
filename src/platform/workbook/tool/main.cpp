// Builds a workbook template from its description in text (see templatetext.h), or tells a
// workbook drawn in a spreadsheet program as such a description:
//   vedomir_xlsxtemplate TEMPLATE.txt OUT.xlsx
//   vedomir_xlsxtemplate --import DRAWN.xlsx > TEMPLATE.txt
// Prints what is wrong and ends with 1 when the description or the result is faulty. An import
// names on the error output what the description cannot hold.

#include "platform/workbook/templatetext.h"
#include "platform/workbook/validate.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

int importDrawing(const QString& path) {
  try {
    const xlsx::Workbook book = xlsx::Workbook::open(path);
    QStringList lost;
    const QByteArray text = xlsx::textFromWorkbook(book, &lost).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    for (const QString& l : lost)
      std::fprintf(stderr, "%s: не перенесено: %s\n", qPrintable(path), qPrintable(l));
  } catch (const xlsx::Error& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int build(const QString& textPath, const QString& out) {
  QFile in(textPath);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(textPath), qPrintable(in.errorString()));
    return 1;
  }
  try {
    xlsx::Workbook book = xlsx::workbookFromText(QString::fromUtf8(in.readAll()));
    book.saveAs(out);
  } catch (const xlsx::Error& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(textPath), e.what());
    return 1;
  }
  const QStringList problems = xlsx::packageProblems(out);
  for (const QString& p : problems)
    std::fprintf(stderr, "%s: %s\n", qPrintable(out), qPrintable(p));
  if (!problems.isEmpty()) {
    QFile::remove(out);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 3 && args[1] == u"--import") return importDrawing(args[2]);
  if (args.size() == 3 && !args[1].startsWith(u'-')) return build(args[1], args[2]);
  std::fprintf(stderr,
               "usage: vedomir_xlsxtemplate TEMPLATE.txt OUT.xlsx\n"
               "       vedomir_xlsxtemplate --import DRAWN.xlsx > TEMPLATE.txt\n");
  return 2;
}

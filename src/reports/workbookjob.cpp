#include "reports/workbookjob.h"

#include <QMap>

namespace reports {

namespace {
QMap<QString, WorkbookDocument>& catalogue() {
  static QMap<QString, WorkbookDocument> documents;
  return documents;
}
}  // namespace

void registerWorkbook(const WorkbookDocument& document) {
  catalogue().insert(document.target, document);
}

const WorkbookDocument* workbookDocument(const QString& target) {
  const auto it = catalogue().constFind(target);
  return it == catalogue().constEnd() ? nullptr : &it.value();
}

QStringList workbookTargets() {
  return catalogue().keys();
}

}  // namespace reports

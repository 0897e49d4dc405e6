/*
 * Keeps the catalogue of workbook documents in a function-local static QMap keyed by DocumentId.
 * registerWorkbook writes it, the lookups read it, and the map's key order is the listing order.
 */
#include "reports/workbookjob.h"

#include <QMap>

namespace reports {

namespace {
QMap<DocumentId, WorkbookDocument>& catalogue() {
  static QMap<DocumentId, WorkbookDocument> documents;
  return documents;
}
}  // namespace

void registerWorkbook(const WorkbookDocument& document) {
  catalogue().insert(document.target, document);
}

const WorkbookDocument* workbookDocument(const DocumentId& document) {
  const auto it = catalogue().constFind(document);
  return it == catalogue().constEnd() ? nullptr : &it.value();
}

QList<DocumentId> workbookTargets() {
  return catalogue().keys();
}

// Compares names only and returns the first match in key order.
std::optional<DocumentId> workbookOf(const commands::TargetId& target) {
  for (const DocumentId& d : catalogue().keys())
    if (d.name() == target.name()) return d;
  return std::nullopt;
}

}  // namespace reports

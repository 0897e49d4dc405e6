#pragma once

#include "app/targetid.h"
#include "app/user.h"
#include "reports/narrowing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct TBsp;
class WaitSink;

namespace db {
class Database;
}

// The documents the program writes as workbooks (.xlsx), by the name the menu runs them under.
// The menu, the waybill windows and the command line find a document here, so that each is
// reachable from all of them and made by the same code.
namespace reports {

using commands::DocumentId;

// What a workbook document is made for: the database (read in a read-only transaction of the
// document's own), the parameters and constants of the run, the folder of the templates, the
// file to write (a failure leaves no half-written file under its name), who watches the
// progress, for the documents of one waybill its key, the user it is made for, and what the
// document declared the user's rights narrow (the catalogue fills that in).
struct WorkbookJob {
  db::Database& db;
  const TBsp& bsp;
  QString templates;
  QString out;
  WaitSink& wait;
  int key = 0;
  TUser user = {};
  Narrowing narrowing = {};
  // For the documents of a list of waybills (two to a sheet): the keys, in print order.
  QList<int> keys = {};

  // The condition of the rights for a statement of the document (see rowsCondition).
  QString rowsCondition(const QString& column = {}) const {
    return reports::rowsCondition(narrowing, user, column);
  }
};

// Writes the document; throws db::DbError, xlsx::Error or WaitCancelled (the person stopped it).
using WorkbookMaker = std::function<void(const WorkbookJob& job)>;

struct WorkbookDocument {
  DocumentId target;     // "XlsWaybills", or the routine's name for those the menu does not run
  QString templateName;  // "PrilToPL2.xlsx"; empty for a document built without a template
  Narrowing narrowing;   // what the rights of a restricted user narrow in it
  WorkbookMaker make;

  // Makes the document with its declaration handed on.
  void run(WorkbookJob job) const {
    job.narrowing = narrowing;
    make(job);
  }
};

// A second registration of a target replaces the first.
void registerWorkbook(const WorkbookDocument& document);
// The document, or nullptr.
const WorkbookDocument* workbookDocument(const DocumentId& document);
// The documents registered, in the order of their names.
QList<DocumentId> workbookTargets();
// The document a menu item's target runs; none when no document is registered under its name.
std::optional<DocumentId> workbookOf(const commands::TargetId& target);

}  // namespace reports

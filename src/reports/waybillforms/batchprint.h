#pragma once

#include "waybills/journal/printplan.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct TBsp;

namespace cmdline {
struct Command;
}

namespace db {
class Database;
class Transaction;
}  // namespace db

// A batch of waybill forms written into files instead of sent to a printer: the journal's batch
// of a period, for printing elsewhere or keeping.
namespace waybillforms {

// One waybill of the batch: its key, its form and its number as printed.
struct BatchWaybill {
  int key = 0;
  int form = waybillprint::kPassengerCar;
  QString number;
};

// The waybills that departed in the period (of the vehicle `car` only, unless 0), in the order
// of the journal by departure. Throws db::DbError.
QList<BatchWaybill> periodWaybills(db::Database& db, db::Transaction& tr, const QDate& from,
                                   const QDate& to, int car);

// The files of a batch, by the period: "Путевые листы 01.05.2024-31.05.2024.pdf".
QString batchPdfName(const QDate& from, const QDate& to);
QString twoPerPageName(const QDate& from, const QDate& to);
// The workbook of one waybill, by its number; characters no file name may hold are replaced.
QString workbookName(const BatchWaybill& waybill);

// What a batch wrote: the files (full paths, in the order they were written), the sides drawn
// into the PDF, and a line for each waybill whose form is not drawn yet.
struct BatchResult {
  QStringList files;
  int pages = 0;
  QStringList skipped;
};

// Writes the batch plan of the waybills into `folder`: every drawn side in the plan's order into
// one PDF (none when no side is drawn), each workbook form into its own workbook, the waybills
// two to a sheet into one workbook. The files are made aside and moved into the folder only when
// all of them are made, so that a failure leaves nothing under their names. `bsp` holds the
// constants of the database. Throws db::DbError, report::ReportError, xlsx::Error.
BatchResult writeBatch(db::Database& db, const TBsp& bsp, const QString& templates,
                       const QList<BatchWaybill>& waybills, const QDate& from, const QDate& to,
                       const QString& folder);

// `vedomir --print PATH --from D --to D [--car K] --out FOLDER`: the batch of the period written
// into FOLDER, what was written on the standard output, the waybills skipped on the error
// output. Exit codes: 0 written (skipped ones too), 1 the database or the writing failed, 2 the
// folder does not exist.
int printCommand(const cmdline::Command& command);

}  // namespace waybillforms

#pragma once

#include "waybills/recalc/recalc.h"

#include <QString>

class QTextStream;

namespace db {
class Database;
}  // namespace db

// vedomir --recalc: the recalculation of a period without a window, on the same code as the
// menu's window. Prints every change on a line of its own (tab-separated: number, date,
// vehicle, what, old value, new value), the notes, and a summary; then writes everything in one
// transaction unless it is a dry run.

// On a connected database, with the settings of its constants. Returns the exit code: 0 done
// (or nothing to do), 1 failed with the reason on `err` and nothing changed.
int runRecalc(db::Database& database, const recalc::Options& options, bool dryRun, QTextStream& out,
              QTextStream& err);

// Connects to the database at path with the program's account and runs the above, printing to
// the standard output and error in UTF-8.
int recalcCommand(const QString& path, const recalc::Options& options, bool dryRun);

#pragma once

#include "db/upgrade/upgrade.h"

#include <QString>
#include <QStringList>

class WaitSink;

namespace db {
class Database;
}

// The upgrade of an older database as the program runs it: at the start, before anyone works
// with the database, and from the command line.
namespace schemaupgrade {

// The upgrade's progress told to a wait window or the console.
upgrade::Progress progressTo(WaitSink& wait);

// True when the connected database is not at the program's version (older or newer).
bool needed(db::Database& database);

struct StartOutcome {
  bool ready = true;  // false: the program ends after showing the message
  QString caption;
  QString text;
  QStringList files;  // written for the user by the steps
};

// At the start: refuses a newer database untouched, brings an older one up to date, and says
// what to show. The connection's other transactions are ended first.
StartOutcome atStart(db::Database& database, WaitSink& wait);

// vedomir --upgrade PATH: the steps and their progress on the standard output. 0 done or
// nothing to do, 1 refused or failed (the database stays at the last completed step).
int command(const QString& path);

}  // namespace schemaupgrade

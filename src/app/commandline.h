#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// The program's command line: one parser for every entry, so that a mistyped option is never
// taken for a database path and never opens the login window.
namespace cmdline {

struct Command {
  enum Kind {
    Start,           // the windows, on the database path given (or the one the settings name)
    CreateDatabase,  // --create-database PATH
    Demo,            // --demo PATH
    Upgrade,         // --upgrade PATH
    Recalc,          // --recalc PATH --from DATE --to DATE [--car KEY] [--fuel-chain] [--dry-run]
    Generate,        // --generate PATH --vehicles N --months M [--seed S]
    Report,          // --report NAME PATH [--date D] [--from D --to D] [--car K]... --out FILE
    Print,           // --print PATH --from DATE --to DATE [--car KEY] --out FOLDER
    Help,            // --help: the usage on the standard output, exit code 0
    Bad,             // what the program does not accept: the usage, exit code 2
  };
  Kind kind = Start;
  QString path;
  QString problem;  // for Bad: what is wrong, in Russian
  // --recalc and --print: the period, the vehicle (0: every one); the switches of --recalc.
  QDate from;
  QDate to;
  int car = 0;
  bool fuelChain = false;
  bool dryRun = false;
  // --generate: the size of the pool, the months of waybills and the seed of the chance.
  int vehicles = 0;
  int months = 0;
  quint32 seed = 1;
  // --report: the menu item's name, the working date, the keys by option name without its
  // dashes ("car", "driver", "subdiv", "kind", "client", "fuel", "obj") and the file to write.
  QString report;
  QDate date;
  QHash<QString, int> keys;
  QString out;  // --report: the file; --print: the folder
};

// arguments as the process got them, the program itself first. Options of the window toolkit
// (-platform NAME, -style NAME, -reverse...) are let through to it.
Command parse(const QStringList& arguments);

// What the program accepts.
QString usage();

constexpr int kBadOption = 2;

}  // namespace cmdline

#pragma once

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
    Help,            // --help: the usage on the standard output, exit code 0
    Bad,             // what the program does not accept: the usage, exit code 2
  };
  Kind kind = Start;
  QString path;
  QString problem;  // for Bad: what is wrong, in Russian
};

// arguments as the process got them, the program itself first. Options of the window toolkit
// (-platform NAME, -style NAME, -reverse...) are let through to it.
Command parse(const QStringList& arguments);

// What the program accepts.
QString usage();

constexpr int kBadOption = 2;

}  // namespace cmdline

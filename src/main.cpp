#include "app/commandline.h"
#include "app/startup.h"
#include "platform/database.h"
#include "refs/registration.h"
#include "waybills/demohistory.h"
#include "waybills/recalccommand.h"
#include "waybills/registration.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

namespace {
void setNames() {
  QCoreApplication::setApplicationName(QStringLiteral("vedomir"));
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}
}  // namespace

int main(int argc, char** argv) {
  db::ensureLockFolder();
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const cmdline::Command command = cmdline::parse(arguments);
  switch (command.kind) {
    case cmdline::Command::Bad:
      std::fprintf(stderr, "%s\n\n%s\n", qPrintable(command.problem), qPrintable(cmdline::usage()));
      return cmdline::kBadOption;
    case cmdline::Command::Help:
      std::printf("%s\n", qPrintable(cmdline::usage()));
      return 0;
    case cmdline::Command::CreateDatabase:
    case cmdline::Command::Demo: {
      QCoreApplication app(argc, argv);
      setNames();
      return command.kind == cmdline::Command::Demo ? createDemoWithHistoryCommand(command.path)
                                                    : createDatabaseCommand(command.path);
    }
    case cmdline::Command::Generate: {
      QCoreApplication app(argc, argv);
      setNames();
      return generateDatabaseCommand(command.path, command.vehicles, command.months, command.seed);
    }
    case cmdline::Command::Recalc: {
      QCoreApplication app(argc, argv);
      setNames();
      recalc::Options options;
      options.from = command.from;
      options.to = command.to;
      options.car = command.car;
      options.fuelChain = command.fuelChain;
      return recalcCommand(command.path, options, command.dryRun);
    }
    case cmdline::Command::Start:
      break;
  }
  QApplication app(argc, argv);
  setNames();
  registerDictionaries();
  registerVehicleBooks();
  registerWaybills();
  return runProgram(QCoreApplication::arguments());
}

#include "app/commandline.h"
#include "app/schemaupgrade.h"
#include "platform/database.h"
#include "reports/reportrun.h"
#include "reports/waybillforms/batchprint.h"
#include "shell/registration.h"
#include "shell/startup.h"
#include "waybills/history/demohistory.h"
#include "waybills/recalc/recalccommand.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>

#include <cstdio>

#include <signal.h>
#include <unistd.h>

namespace {
// A scheduled run has no desktop session: the window system's runtime folder is given one of
// the user's own, so that nothing is said about it on the console.
void ensureRuntimeFolder() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const QString dir = QDir::temp().filePath(QStringLiteral("vedomir-runtime-%1").arg(getuid()));
  if (!QDir().mkpath(dir)) return;
  QFile::setPermissions(dir,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}

// A command without windows that is told to stop (SIGTERM at a logout or shutdown, Ctrl+C) stops
// at once, as a killed one does: its work is built to be run again after that (a new database
// under a temporary name, an upgrade step by step). Installed before the database engine loads,
// which otherwise takes these signals for a shutdown of its own and may let the command finish.
void stopOnTermination() {
  struct sigaction sa {};
  sa.sa_handler = [](int sig) { ::_exit(128 + sig); };
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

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
  if (command.kind != cmdline::Command::Start) stopOnTermination();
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
    case cmdline::Command::Upgrade: {
      QCoreApplication app(argc, argv);
      setNames();
      return schemaupgrade::command(command.path);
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
    case cmdline::Command::Report: {
      // Reports are laid out with the fonts of the window system, but no window is shown.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      ensureRuntimeFolder();
      QGuiApplication app(argc, argv);
      setNames();
      registerProgram();
      return reports::reportCommand(command);
    }
    case cmdline::Command::Print: {
      // The forms are laid out with the fonts of the window system, as reports are.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      ensureRuntimeFolder();
      QGuiApplication app(argc, argv);
      setNames();
      registerProgram();
      return waybillforms::printCommand(command);
    }
    case cmdline::Command::Start:
      break;
  }
  QApplication app(argc, argv);
  setNames();
  registerProgram();
  return runProgram(QCoreApplication::arguments());
}

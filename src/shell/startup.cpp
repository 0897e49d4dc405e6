/*
 * Starts the program: it settles which database to open, runs the login and then the main window,
 * and it also provides a windowless command that only creates a database. runProgram installs the
 * Russian Qt texts and a message-box sink for msg, then builds the data module from the located
 * settings file. Only when the command line names no database does settleDatabase pick the
 * configured, default or newly created database and write it back to the settings.
 * chooseStartDatabase decides without any window, so the choice can be exercised on its own. The
 * sink is unset when login fails and again at the end of the run.
 */
#include "shell/startup.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/login.h"
#include "app/termination.h"
#include "app/ui/messagebox.h"
#include "app/user.h"
#include "db/schema.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/inifile.h"
#include "platform/messages.h"
#include "shell/fmavtmain.h"
#include "shell/fmlogin.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdio>

// The file sits in the platform's writable application data folder, and that folder may not exist
// yet, so whoever creates the file there must make the folder first, as settleDatabase does.
QString defaultDatabasePath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QStringLiteral("vedomir.fdb"));
}

// A server path is taken as given because it cannot be checked on disk, while a local configured
// path must exist. Example: an empty configured path with no file at defaultPath gives
// CreateDefault; a configured local file that is missing, with defaultPath present, gives
// UseDefault.
StartDatabase chooseStartDatabase(const QString& configured, const QString& defaultPath) {
  if (!configured.isEmpty() && (db::isServerPath(configured) || QFileInfo::exists(configured)))
    return {StartDatabase::UseConfigured, configured};
  if (QFileInfo::exists(defaultPath)) return {StartDatabase::UseDefault, defaultPath};
  return {StartDatabase::CreateDefault, defaultPath};
}

// A db::DbError is printed to stderr as its user message and gives exit code 1; success prints the
// shown path and schema::kVersion to stdout and gives 0.
int createDatabaseCommand(const QString& path) {
  try {
    schema::createDatabase(path);
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(db::userMessage(e)));
    return 1;
  }
  // A server path is shown as given; a local one is made absolute with the platform's separators,
  // so the user sees where the file went.
  const QString shown =
      db::isServerPath(path) ? path : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
  std::printf(
      "%s\n",
      qPrintable(
          QStringLiteral("База данных создана: %1 (версия %2)").arg(shown).arg(schema::kVersion)));
  return 0;
}

namespace {

// Offers the default database when the settings name none that exists. Returns the path to use.
void settleDatabase(IniFile& ini, TBsp& bsp) {
  QString configured;
  QString ignored;
  // readLoginSettings fills bsp.DbPath from the settings; its third output is not used here.
  readLoginSettings(ini, bsp, ignored);
  configured = bsp.DbPath;
  const StartDatabase choice = chooseStartDatabase(configured, defaultDatabasePath());
  // An existing or server database needs no question, and nothing is written back to the settings.
  if (choice.action == StartDatabase::UseConfigured) return;
  const QString where = QDir::toNativeSeparators(choice.path);
  const QString missing =
      configured.isEmpty()
          ? QStringLiteral("База данных еще не выбрана.")
          : QStringLiteral("База данных %1 не найдена.").arg(QDir::toNativeSeparators(configured));
  if (choice.action == StartDatabase::UseDefault) {
    // With nothing configured, an existing default is taken without asking; only replacing a
    // configured path that is missing asks first. A refusal leaves bsp and the settings as they
    // were.
    if (!configured.isEmpty() &&
        !msg::confirm(missing + QStringLiteral("\n\nОткрыть базу данных из папки пользователя?\n") +
                      where))
      return;
  } else {
    if (!msg::confirm(missing +
                      QStringLiteral("\n\nСоздать новую базу данных? Она будет создана в "
                                     "папке пользователя:\n") +
                      where))
      return;
    // The user's data folder may not exist yet, so it is made before the database file is created
    // in it.
    QDir().mkpath(QFileInfo(choice.path).absolutePath());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      schema::createDatabase(choice.path);
    } catch (const db::DbError& e) {
      // The wait cursor is restored on both the failure and the success path, because an
      // unbalanced override would stay on for the rest of the session.
      QApplication::restoreOverrideCursor();
      msg::error(
          QStringLiteral("Не удалось создать базу данных %1:\n%2").arg(where, db::userMessage(e)));
      return;
    }
    QApplication::restoreOverrideCursor();
    msg::info(
        QStringLiteral("Создана новая база данных:\n%1\n\nВход администратора: пользователь %2, "
                       "пароль %3.")
            .arg(where, schema::accountUser(), schema::accountPassword()));
    // The saved user name is set to the new database's administrator account only when it is
    // empty, so a name already in the settings is kept.
    if (ini.readString(inikeys::kMain, inikeys::kUser).isEmpty())
      ini.writeString(inikeys::kMain, inikeys::kUser, schema::accountUser());
  }
  // Both the running bsp and the settings file get the chosen path, so the login window and the
  // next start use it.
  bsp.DbPath = choice.path;
  ini.writeString(inikeys::kMain, inikeys::kDbPath, choice.path);
}

}  // namespace

// The static pointer makes repeated calls install the translator only once. A failed load is not
// remembered, so a later call tries again. The translator is a child of the application object,
// which frees it.
bool loadQtTranslations() {
  static QTranslator* loaded = nullptr;
  if (loaded) return true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  loaded = translator;
  return true;
}

// Order matters here: the sink is set before anything can show a message, and dm is built before
// the termination watch and the login that use it. Example: a user who cancels the login makes
// flow.run() return something other than kSucceeded, so the function returns 0 without a main
// window.
int runProgram(const QStringList& arguments) {
  loadQtTranslations();
  MessageBoxSink sink;
  msg::setSink(&sink);
  TUser user;
  TBsp bsp;
  const QString iniPath =
      IniFile::locate(QCoreApplication::applicationDirPath(),
                      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
  int code = 0;
  try {
    TDM dm(iniPath, bsp);
    // SIGTERM: open edits rolled back, the database closed, out at once.
    TerminationWatch watch([&dm] { terminateProgram(dm); });
    const QString fromCommandLine = commandLineDatabase(arguments);
    // A database given on the command line skips the settings questions and is handed to the login
    // window instead.
    if (fromCommandLine.isEmpty()) settleDatabase(dm.ini(), bsp);

    LoginFlow flow(dm, user, bsp, [&]() -> std::optional<LoginEntry> {
      TfmLogin window(dm.ini(), bsp, fromCommandLine);
      if (window.exec() != QDialog::Accepted) return std::nullopt;
      return window.entry();
    });
    if (flow.run() != LoginFlow::kSucceeded) {
      msg::setSink(nullptr);
      return 0;
    }
    // The user's rights reach bsp and dm only after a successful login, and before the main window
    // that reads them is built.
    InitBspFromUser(user, bsp);
    dm.setUser(user);
    TfmAvtMain mainWindow(dm, bsp, user);
    mainWindow.show();
    code = QApplication::exec();
  } catch (const std::exception& e) {
    msg::error(db::userMessage(e));
    code = 1;
  }
  msg::setSink(nullptr);
  return code;
}

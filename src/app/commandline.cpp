#include "app/commandline.h"

#include <QSet>

namespace cmdline {

namespace {

// The window toolkit's own options: those that take a value, and those that do not.
const QSet<QString>& toolkitOptionsWithValue() {
  static const QSet<QString> names = {
      QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
      QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
      QStringLiteral("style"),           QStringLiteral("stylesheet"),
      QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
      QStringLiteral("qwindowicon"),     QStringLiteral("display"),
      QStringLiteral("geometry"),        QStringLiteral("session"),
  };
  return names;
}
const QSet<QString>& toolkitFlags() {
  static const QSet<QString> names = {QStringLiteral("reverse"), QStringLiteral("nograb"),
                                      QStringLiteral("dograb"), QStringLiteral("sync"),
                                      QStringLiteral("widgetcount")};
  return names;
}

Command bad(const QString& problem) {
  return {Command::Bad, {}, problem};
}

}  // namespace

QString usage() {
  return QStringLiteral(
      "Использование:\n"
      "  vedomir [ПУТЬ]                  открыть программу на базе данных ПУТЬ\n"
      "                                  (файл или сервер:/путь/файл.fdb)\n"
      "  vedomir --create-database ПУТЬ  создать новую пустую базу данных\n"
      "  vedomir --demo ПУТЬ             создать базу данных с демонстрационными данными\n"
      "  vedomir --help                  показать эту справку\n"
      "Коды завершения: 0 - выполнено, 1 - ошибка (ничего не изменено), 2 - неверные "
      "параметры.");
}

Command parse(const QStringList& arguments) {
  const QStringList args = arguments.mid(1);
  if (args.isEmpty()) return {};
  const QString& first = args.first();
  if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
    if (args.size() > 1) return bad(QStringLiteral("После --help параметры не нужны."));
    return {Command::Help, {}, {}};
  }
  if (first == QLatin1String("--create-database") || first == QLatin1String("--demo")) {
    const Command::Kind kind =
        first == QLatin1String("--demo") ? Command::Demo : Command::CreateDatabase;
    if (args.size() < 2 || args[1].trimmed().isEmpty() || args[1].startsWith(QLatin1Char('-')))
      return bad(QStringLiteral("Для %1 нужен путь к базе данных.").arg(first));
    if (args.size() > 2)
      return bad(QStringLiteral("Лишние параметры после %1 %2: %3")
                     .arg(first, args[1], args.mid(2).join(QLatin1Char(' '))));
    return {kind, args[1], {}};
  }
  // The windows: the toolkit's options, and the words of a database path (a path with blanks
  // may come unquoted, as several words).
  QStringList words;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
      words << a;
      continue;
    }
    const QString name = a.mid(1);
    if (toolkitFlags().contains(name)) continue;
    if (toolkitOptionsWithValue().contains(name)) {
      if (i + 1 >= args.size()) return bad(QStringLiteral("Для %1 нужно значение.").arg(a));
      ++i;
      continue;
    }
    return bad(QStringLiteral("Неизвестный параметр: %1").arg(a));
  }
  return {Command::Start, words.join(QLatin1Char(' ')), {}};
}

}  // namespace cmdline

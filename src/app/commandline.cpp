/*
 * Turns the process arguments into one Command. parse drops the program name and looks at the
 * first argument. Each command word has its own sub-parser, which either fills the Command or
 * returns one made by bad, whose problem text goes to the user. After the path, options may come
 * in any order but each only once; a per-parser "seen" list of the literal option strings enforces
 * this. Anything that is not a command word starts the windows: the toolkit's single-dash options
 * are skipped, and the remaining words are joined back into the database path.
 */
#include "app/commandline.h"

#include "app/tasksparams.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace cmdline {

namespace {

// The window toolkit's own options: those that take a value, and those that do not.
const QSet<QString>& toolkitOptionsWithValue() {
  // Names are stored without their leading dash because parse compares a.mid(1). An option from
  // this set also swallows the next argument, which is left to the toolkit.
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

// Only kind and problem are set; every other field keeps its default.
Command bad(const QString& problem) {
  Command c;
  c.kind = Command::Bad;
  c.problem = problem;
  return c;
}

// --recalc PATH or --print PATH and its options in any order, each at most once: the period and
// the vehicle for both, the switches for --recalc, the folder for --print.
Command parsePeriodCommand(const QStringList& args) {
  // The command word itself ("--recalc" or "--print"), used both to pick the kind and in the
  // messages.
  const QString& first = args.first();
  const bool print = first == QLatin1String("--print");
  // The path must be present, non-blank and must not look like an option. For example, "--recalc
  // --from 01.01.2024" fails here instead of taking "--from" as the path.
  if (args.size() < 2 || args[1].trimmed().isEmpty() || args[1].startsWith(QLatin1Char('-')))
    return bad(QStringLiteral("Для %1 нужен путь к базе данных.").arg(first));
  Command c;
  c.kind = print ? Command::Print : Command::Recalc;
  c.path = args[1];
  // Only option names are added, because each value is consumed with ++i. Repeating "--car" is
  // therefore caught, while two equal values are not.
  QStringList seen;
  const auto date = [](const QString& text) {
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
  };
  for (int i = 2; i < args.size(); ++i) {
    const QString& a = args[i];
    if (seen.contains(a)) return bad(QStringLiteral("Параметр %1 указан дважды.").arg(a));
    seen << a;
    // --fuel-chain and --dry-run are plain switches for --recalc only. Under --print they fall
    // through to the unknown-parameter error.
    if (!print && a == QLatin1String("--fuel-chain")) {
      c.fuelChain = true;
      continue;
    }
    if (!print && a == QLatin1String("--dry-run")) {
      c.dryRun = true;
      continue;
    }
    // --out is recognised only under --print; under --recalc it is reported as unknown.
    const bool out = print && a == QLatin1String("--out");
    if (!out && a != QLatin1String("--from") && a != QLatin1String("--to") &&
        a != QLatin1String("--car"))
      return bad(QStringLiteral("Неизвестный параметр: %1").arg(a));
    // Every remaining option takes the next argument as its value, whatever it looks like. In
    // "--car --from", the value "--from" then fails the number check.
    if (i + 1 >= args.size()) return bad(QStringLiteral("Для %1 нужно значение.").arg(a));
    const QString value = args[++i];
    if (out) {
      c.out = value;
      continue;
    }
    if (a == QLatin1String("--car")) {
      bool ok = false;
      // toInt gives 0 on failure, and 0 is also rejected by the bound, so "--car 0", "--car abc"
      // and "--car -3" all end here.
      c.car = value.toInt(&ok);
      if (!ok || c.car <= 0)
        return bad(QStringLiteral("Для --car нужен код автомобиля (целое число больше 0), "
                                  "указано: %1")
                       .arg(value));
      continue;
    }
    // The date must match dd.MM.yyyy; a value such as "2024-01-31" yields an invalid QDate and is
    // rejected.
    const QDate d = date(value);
    if (!d.isValid())
      return bad(QStringLiteral("Для %1 нужна дата в виде ДД.ММ.ГГГГ, указано: %2").arg(a, value));
    (a == QLatin1String("--from") ? c.from : c.to) = d;
  }
  // Both ends of the period are mandatory for --recalc and --print, unlike --report, where the
  // period is optional.
  if (!c.from.isValid() || !c.to.isValid())
    return bad(
        QStringLiteral("Для %1 нужен период: --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ.").arg(first));
  // Equal dates pass, giving a one-day period; only a start after the end is refused.
  if (c.from > c.to)
    return bad(QStringLiteral("Начало периода (--from %1) позже его конца (--to %2).")
                   .arg(c.from.toString(QStringLiteral("dd.MM.yyyy")),
                        c.to.toString(QStringLiteral("dd.MM.yyyy"))));
  // A folder made of blanks counts as missing.
  if (print && c.out.trimmed().isEmpty())
    return bad(QStringLiteral("Для --print нужна папка для файлов: --out ПАПКА."));
  return c;
}

// --report NAME PATH and its options in any order, each at most once. Whether the report exists
// and which keys it needs is the report's to say, not the parser's.
Command parseReport(const QStringList& args) {
  // Needs the report name and a non-blank path, neither of them starting with '-'. The report name
  // is not checked against the menu here.
  if (args.size() < 3 || args[1].startsWith(QLatin1Char('-')) || args[2].trimmed().isEmpty() ||
      args[2].startsWith(QLatin1Char('-')))
    return bad(
        QStringLiteral("Для --report нужны имя пункта меню отчета и путь к базе данных: "
                       "--report ИМЯ ПУТЬ."));
  Command c;
  c.kind = Command::Report;
  c.report = args[1];
  c.path = args[2];
  // The keys the command line sets, named as the task parameters name them.
  QStringList keyNames;
  for (TaskField f : allTaskFields())
    if (!isDateField(f) && !taskFieldSlot(f).option.isEmpty()) keyNames << taskFieldSlot(f).option;
  QStringList seen;
  for (int i = 3; i < args.size(); ++i) {
    const QString& a = args[i];
    if (seen.contains(a)) return bad(QStringLiteral("Параметр %1 указан дважды.").arg(a));
    seen << a;
    // The option name without its two dashes. An argument that lacks them gets an empty name,
    // which is not in keyNames.
    const QString name = a.startsWith(QLatin1String("--")) ? a.mid(2) : QString();
    // The three date options are recognised by the option names of their task fields, not by fixed
    // text.
    const bool isDate = name == taskFieldSlot(TaskField::WorkDate).option ||
                        name == taskFieldSlot(TaskField::PeriodFrom).option ||
                        name == taskFieldSlot(TaskField::PeriodTo).option;
    if (!isDate && !keyNames.contains(name) && name != QLatin1String("out"))
      return bad(QStringLiteral("Неизвестный параметр: %1").arg(a));
    if (i + 1 >= args.size()) return bad(QStringLiteral("Для %1 нужно значение.").arg(a));
    const QString value = args[++i];
    if (name == QLatin1String("out")) {
      c.out = value;
    } else if (isDate) {
      const QDate d = QDate::fromString(value, QStringLiteral("dd.MM.yyyy"));
      if (!d.isValid())
        return bad(
            QStringLiteral("Для %1 нужна дата в виде ДД.ММ.ГГГГ, указано: %2").arg(a, value));
      (name == taskFieldSlot(TaskField::WorkDate).option     ? c.date
       : name == taskFieldSlot(TaskField::PeriodFrom).option ? c.from
                                                             : c.to) = d;
    } else {
      bool ok = false;
      const int key = value.toInt(&ok);
      // Keys must be positive integers and are stored under the bare option name. For example,
      // "--driver 12" gives keys["driver"] == 12.
      if (!ok || key <= 0)
        return bad(
            QStringLiteral("Для %1 нужен код (целое число больше 0), указано: %2").arg(a, value));
      c.keys.insert(name, key);
    }
  }
  // Unlike --print, the report's --out names a file, not a folder.
  if (c.out.trimmed().isEmpty())
    return bad(
        QStringLiteral("Для --report нужен файл результата: --out ФАЙЛ (.pdf, .html, "
                       ".txt или .xlsx)."));
  // The period is optional but comes whole: --from without --to, or the reverse, is refused.
  // --date is independent of both.
  if (c.from.isValid() != c.to.isValid())
    return bad(QStringLiteral("Период задается двумя датами: --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ."));
  // This is checked only when both ends are given, since the line above has already ruled out a
  // half period.
  if (c.from.isValid() && c.from > c.to)
    return bad(QStringLiteral("Начало периода (--from %1) позже его конца (--to %2).")
                   .arg(c.from.toString(QStringLiteral("dd.MM.yyyy")),
                        c.to.toString(QStringLiteral("dd.MM.yyyy"))));
  return c;
}

// --generate PATH with the size of the pool and the months, in any order, each once.
Command parseGenerate(const QStringList& args) {
  // Same path rule as the other commands: present, non-blank and not starting with '-'.
  if (args.size() < 2 || args[1].trimmed().isEmpty() || args[1].startsWith(QLatin1Char('-')))
    return bad(QStringLiteral("Для --generate нужен путь к базе данных."));
  Command c;
  c.kind = Command::Generate;
  c.path = args[1];
  QStringList seen;
  for (int i = 2; i < args.size(); ++i) {
    const QString& a = args[i];
    if (seen.contains(a)) return bad(QStringLiteral("Параметр %1 указан дважды.").arg(a));
    seen << a;
    // Each option with its accepted range. Values are read as 64-bit, so the seed's full unsigned
    // 32-bit range fits, and an out-of-range value such as "--seed 4294967296" is refused before
    // any narrowing.
    const struct {
      const char* name;
      qint64 min;
      qint64 max;
    } limits[] = {{"--vehicles", 1, 20000}, {"--months", 1, 120}, {"--seed", 0, 4294967295LL}};
    // Matches the whole argument text; an option not in the table is unknown.
    const auto limit = std::find_if(std::begin(limits), std::end(limits),
                                    [&](const auto& l) { return a == QLatin1String(l.name); });
    if (limit == std::end(limits)) return bad(QStringLiteral("Неизвестный параметр: %1").arg(a));
    if (i + 1 >= args.size()) return bad(QStringLiteral("Для %1 нужно значение.").arg(a));
    const QString value = args[++i];
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || n < limit->min || n > limit->max)
      return bad(QStringLiteral("Для %1 нужно целое число от %2 до %3, указано: %4")
                     .arg(a)
                     .arg(limit->min)
                     .arg(limit->max)
                     .arg(value));
    // The range check above keeps these casts within int and quint32.
    if (a == QLatin1String("--vehicles")) c.vehicles = static_cast<int>(n);
    if (a == QLatin1String("--months")) c.months = static_cast<int>(n);
    if (a == QLatin1String("--seed")) c.seed = static_cast<quint32>(n);
  }
  // Both fields start at 0 and the accepted minimum is 1, so 0 here means the option was never
  // given. The seed keeps its default of 1 when omitted.
  if (c.vehicles == 0 || c.months == 0)
    return bad(QStringLiteral("Для --generate нужны --vehicles N и --months M."));
  return c;
}

}  // namespace

// The exit codes in the text are 0 for done, 1 for error and 2 for bad parameters; the last equals
// kBadOption.
QString usage() {
  return QStringLiteral(
      "Использование:\n"
      "  vedomir [ПУТЬ]                  открыть программу на базе данных ПУТЬ\n"
      "                                  (файл или сервер:/путь/файл.fdb)\n"
      "  vedomir --create-database ПУТЬ  создать новую пустую базу данных\n"
      "  vedomir --demo ПУТЬ             создать базу данных с демонстрационными данными\n"
      "                                  и путевыми листами за последние 12 месяцев\n"
      "  vedomir --upgrade ПУТЬ          обновить базу данных прежней версии до версии\n"
      "                                  программы (когда с ней никто не работает)\n"
      "  vedomir --generate ПУТЬ --vehicles N --months M [--seed S]\n"
      "                                  создать базу данных с парком из N автомобилей и\n"
      "                                  путевыми листами за M месяцев (для замеров)\n"
      "  vedomir --recalc ПУТЬ --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--car КОД] [--fuel-chain]\n"
      "          [--dry-run]\n"
      "                                  пересчитать норму, расход и остатки путевых листов,\n"
      "                                  выехавших в периоде (всех автомобилей или автомобиля\n"
      "                                  КОД); --fuel-chain: остаток при выезде - из\n"
      "                                  предыдущего п/л; --dry-run: только показать изменения\n"
      "  vedomir --report ИМЯ ПУТЬ [--date ДД.ММ.ГГГГ] [--from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ]\n"
      "          [--car КОД] [--driver КОД] [--subdiv КОД] [--kind КОД] [--client КОД]\n"
      "          [--fuel КОД] [--obj КОД] --out ФАЙЛ\n"
      "                                  сформировать отчет пункта меню ИМЯ (например mmT1)\n"
      "                                  в файл .pdf, .html, .txt или .xlsx без окон\n"
      "  vedomir --print ПУТЬ --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--car КОД] --out ПАПКА\n"
      "                                  напечатать в файлы папки ПАПКА путевые листы,\n"
      "                                  выехавшие в периоде (всех автомобилей или\n"
      "                                  автомобиля КОД), как пакетная печать из журнала\n"
      "  vedomir --help                  показать эту справку\n"
      "Коды завершения: 0 - выполнено, 1 - ошибка (ничего не изменено), 2 - неверные "
      "параметры.");
}

Command parse(const QStringList& arguments) {
  // mid(1) drops the program name. With nothing after it, the default Command means Start with an
  // empty path.
  const QStringList args = arguments.mid(1);
  if (args.isEmpty()) return {};
  const QString& first = args.first();
  // "-h" is accepted too, and --help must stand alone.
  if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
    if (args.size() > 1) return bad(QStringLiteral("После --help параметры не нужны."));
    Command c;
    c.kind = Command::Help;
    return c;
  }
  if (first == QLatin1String("--create-database") || first == QLatin1String("--demo") ||
      first == QLatin1String("--upgrade")) {
    // The three path-only commands share one check, and the kind follows from the word. Anything
    // other than --demo or --upgrade that reached here is --create-database.
    const Command::Kind kind = first == QLatin1String("--demo")      ? Command::Demo
                               : first == QLatin1String("--upgrade") ? Command::Upgrade
                                                                     : Command::CreateDatabase;
    if (args.size() < 2 || args[1].trimmed().isEmpty() || args[1].startsWith(QLatin1Char('-')))
      return bad(QStringLiteral("Для %1 нужен путь к базе данных.").arg(first));
    // Extra words are refused and quoted back, joined with spaces.
    if (args.size() > 2)
      return bad(QStringLiteral("Лишние параметры после %1 %2: %3")
                     .arg(first, args[1], args.mid(2).join(QLatin1Char(' '))));
    Command c;
    c.kind = kind;
    c.path = args[1];
    return c;
  }
  if (first == QLatin1String("--recalc") || first == QLatin1String("--print"))
    return parsePeriodCommand(args);
  if (first == QLatin1String("--generate")) return parseGenerate(args);
  if (first == QLatin1String("--report")) return parseReport(args);
  // The windows: the toolkit's options, and the words of a database path (a path with blanks
  // may come unquoted, as several words).
  QStringList words;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Any argument not starting with '-', and a lone "-", is part of the path.
    if (!a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
      words << a;
      continue;
    }
    // Toolkit options use one dash, so "--style" gives the name "-style", which matches neither
    // set and is reported as unknown.
    const QString name = a.mid(1);
    if (toolkitFlags().contains(name)) continue;
    if (toolkitOptionsWithValue().contains(name)) {
      // The toolkit option's value is skipped, not checked; only its presence is required.
      if (i + 1 >= args.size()) return bad(QStringLiteral("Для %1 нужно значение.").arg(a));
      ++i;
      continue;
    }
    return bad(QStringLiteral("Неизвестный параметр: %1").arg(a));
  }
  Command c;
  // Words are rejoined with single spaces to rebuild a path with blanks. The path stays empty when
  // only toolkit options were given.
  c.path = words.join(QLatin1Char(' '));
  return c;
}

}  // namespace cmdline

/*
 * Runs one report from the command line and reports the outcome through the exit code and a line
 * on stdout or stderr. The menu command is looked up first, and the output suffix is checked
 * against the known writers, or against .xlsx for a workbook document. The options are then turned
 * into run settings before any database work, so bad options fail fast with kBadOption. The
 * database is opened for reading and must be at the current version. The settings are applied a
 * second time over the loaded constants, so the options win over them. The result is either a
 * workbook document run or a banded report built, paged and saved.
 */
#include "reports/reportrun.h"

#include "app/bsp.h"
#include "app/commandline.h"
#include "app/commands.h"
#include "app/constants.h"
#include "app/tasksparams.h"
#include "app/user.h"
#include "db/schema.h"
#include "db/upgrade/upgrade.h"
#include "framework/waitsink.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/report/reporterror.h"
#include "platform/report/runner.h"
#include "platform/report/writers.h"
#include "reports/catalogue.h"
#include "reports/reportfolders.h"
#include "reports/workbookjob.h"

#include <QTextStream>

#include <exception>

namespace reports {

// The database layer's message is the default cause; a ReportError carries its own message, which
// replaces it.
QString failureText(const std::exception& e) {
  QString cause = db::userMessage(e);
  if (const auto* r = dynamic_cast<const report::ReportError*>(&e)) cause = r->message();
  return QStringLiteral("Ошибка обработки данных.\n") + cause;
}

namespace {

// The settings of the run from the options, as the parameters window would leave them; an empty
// text, or what is wrong with the options.
QString settingsFrom(const cmdline::Command& c, const commands::CommandDef& def, TBsp& bsp) {
  const QString name = commands::plainCaption(def.caption).trimmed();
  const ParamMask mask = def.mask();
  // The report takes a period when either of its bounds is enabled in the mask.
  const bool period = mask.enabled(TaskField::PeriodFrom) || mask.enabled(TaskField::PeriodTo);
  // A --date given to a report that has no work date is an error, not silently ignored.
  if (c.date.isValid() && !mask.enabled(TaskField::WorkDate))
    return QStringLiteral("Отчет \"%1\" не использует рабочую дату (--date).").arg(name);
  if (c.from.isValid() && !period)
    return QStringLiteral("Отчет \"%1\" не использует период (--from, --to).").arg(name);
  // Only --from is checked here; Dt2 takes c.to as it was parsed.
  if (period && !c.from.isValid())
    return QStringLiteral("Для отчета \"%1\" нужен период: --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ.")
        .arg(name);
  // Without --date the work date is today, as in the window.
  bsp.WorkDate = c.date.isValid() ? c.date : QDate::currentDate();
  bsp.Dt1 = c.from;
  bsp.Dt2 = c.to;
  // The keys the command line names, in the order of the parameters window.
  for (TaskField f : allTaskFields()) {
    const QString& option = taskFieldSlot(f).option;
    // Dates were set above, and fields with no option name cannot come from the command line.
    if (isDateField(f) || option.isEmpty() || !c.keys.contains(option)) continue;
    if (!mask.enabled(f))
      return QStringLiteral("Отчет \"%1\" не использует параметр --%2.").arg(name, option);
    *taskKey(bsp, f) = c.keys.value(option);
  }
  // The hint lists every field with an option that is in requiredAll or requiredAny. With
  // requiredAny set, the names are joined by " или "; otherwise by " и ", e.g. "--car и --driver".
  if (!commands::requiredKeysChosen(def, bsp)) {
    QStringList needed;
    for (TaskField f : allTaskFields())
      if (((def.requiredAll | def.requiredAny) & taskFieldInfo(f).key) &&
          !taskFieldSlot(f).option.isEmpty())
        needed << QStringLiteral("--") + taskFieldSlot(f).option;
    return QStringLiteral("%1: для отчета \"%2\" нужно указать %3.")
        .arg(commands::kNotChosen, name,
             needed.join(def.requiredAny ? QStringLiteral(" или ") : QStringLiteral(" и ")));
  }
  return {};
}

}  // namespace

int reportCommand(const cmdline::Command& c) {
  QTextStream out(stdout);
  QTextStream err(stderr);
  out.setEncoding(QStringConverter::Utf8);
  err.setEncoding(QStringConverter::Utf8);

  const commands::CommandDef* def = commands::findCommand(c.report);
  // An unknown name leaves def null, so report, workbook and maker are all empty and the branch
  // below reports it.
  const std::optional<ReportId> report = def ? bandedReport(def->target) : std::nullopt;
  const std::optional<DocumentId> workbook = def ? workbookOf(def->target) : std::nullopt;
  const BandedMaker maker = report ? bandedMaker(*report) : BandedMaker();
  const WorkbookDocument* document = workbook ? workbookDocument(*workbook) : nullptr;
  // Only commands whose target is a banded report or a workbook are listed as runnable from here.
  if (!maker && !document) {
    QStringList names;
    for (const commands::CommandDef& d : commands::commandTable())
      if (!d.target.isEmpty() && (bandedReport(d.target) || workbookOf(d.target))) names << d.name;
    err << QStringLiteral(
               "Нет отчета с именем пункта меню \"%1\". Из командной строки "
               "формируются: %2.")
               .arg(c.report, names.join(QStringLiteral(", ")))
        << '\n';
    return cmdline::kBadOption;
  }
  // A banded report is written in any format the writers know; a workbook document is a
  // workbook.
  const bool known = document ? c.out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
                              : report::writers().forPath(c.out) != nullptr;
  if (!known) {
    // A workbook document takes only .xlsx; a banded report lists the suffixes of all registered
    // writers instead.
    QStringList suffixes{QStringLiteral(".xlsx")};
    if (!document) {
      suffixes.clear();
      for (const report::Writer* w : report::writers().all()) suffixes << w->suffix();
    }
    err << QStringLiteral("Файл %1: такой формат не поддерживается, нужен один из: %2.")
               .arg(c.out, suffixes.join(QStringLiteral(", ")))
        << '\n';
    return cmdline::kBadOption;
  }
  TBsp bsp;
  // Checked before the database is opened; applied again over the constants read from it.
  const QString problem = settingsFrom(c, *def, bsp);
  if (!problem.isEmpty()) {
    err << problem << '\n';
    return cmdline::kBadOption;
  }

  db::Database database;
  // Reports only read: a database file the user may only read serves them too.
  std::unique_ptr<QTemporaryDir> copy;
  try {
    // copy is declared outside the try, so whatever it holds stays in place until the function
    // returns.
    copy = schema::connectForReading(database, c.path);
    // A DbError from either the connection or the version check ends the run with exit 1 before
    // any report is made.
    upgrade::requireCurrent(database);
  } catch (const db::DbError& e) {
    err << QStringLiteral("Не удалось открыть базу данных %1: %2").arg(c.path, db::userMessage(e))
        << '\n';
    return 1;
  }
  int pages = 0;
  // The database account, with no person logged in: the administrator, as at a login with
  // that account.
  const TUser administrator;
  try {
    db::Transaction tr(database, db::Transaction::Access::ReadOnly);
    loadConstants(readConstantRows(database, tr), bsp);
    // The result is ignored: the same options already passed the check above, and this only
    // reapplies them over the constants.
    settingsFrom(c, *def, bsp);
    if (document) {
      // The document is given only the database, not tr, so this transaction is ended before it
      // runs.
      tr.commit();
      ConsoleWait wait;
      document->run({database, bsp, reportTemplatesFolder(), c.out, wait, 0, administrator, {}});
    } else {
      const std::unique_ptr<BandedReport> made =
          maker({database, tr, bsp, def->variant, administrator, {}});
      // The engine lays the report out into pages; save picks the writer by the suffix of c.out.
      const report::PageModel model = report::run(made->report());
      report::save(model, c.out);
      pages = model.pageCount();
    }
  } catch (const std::exception& e) {
    // Newlines become spaces so that the failure stays on one stderr line.
    err << QString(failureText(e)).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
    return 1;
  }
  const QString caption = commands::plainCaption(def->caption).trimmed();
  if (document)
    out << QStringLiteral("Документ \"%1\" записан в файл %2.").arg(caption, c.out) << '\n';
  else
    out << QStringLiteral("Отчет \"%1\" записан в файл %2, листов: %3.")
               .arg(caption, c.out)
               .arg(pages)
        << '\n';
  return 0;
}

}  // namespace reports

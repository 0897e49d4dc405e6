/*
 * The journal window of waybills. describe() builds the list's statements over AVROADLIST, its
 * grid columns and its editor factory, and the TfmAbstrLsRef base is built from them. The
 * constructor then adds a period strip, an accounting-date action and three print actions to the
 * tool bar and to a menu. Configure looks up the values the filter needs, rebuilds the list query
 * from it and refreshes the strip. The four actions are enabled only while the grid has a current
 * row. Database and print errors are shown in message boxes rather than passed on.
 */
#include "waybills/journal/ui/journal.h"

#include "app/commands.h"
#include "app/ui/accdate.h"
#include "framework/ui/listpanel.h"
#include "framework/ui/querygrid.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "waybills/editor/ui/fmedapl.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Журнал путевых листов.");

// The columns of AVROADLIST that the editor writes, in the order of the insert.
const QStringList& waybillColumns() {
  // Both the insert and the update iterate over this list, and their named parameters carry the
  // column names, so a column added here is written by both statements.
  static const QStringList columns = {
      "ROADLIST", "CAR",    "DRIVER",  "ACCDATE",  "DRIVER2", "MOTOH",   "TRAILER", "FUEL",
      "WORKTYPE", "CLIENT", "SNUMBER", "DATEIN",   "DATEOUT", "HIN",     "MINUTIN", "HOUT",
      "MOUT",     "KMIN",   "KMOUT",   "TNKM",     "OSTIN",   "OSTOUT",  "LIT",     "NORM",
      "FACT",     "DAYS",   "HOURS",   "MINUTES",  "KM",      "PASSNUM", "NHOURS",  "NMIN",
      "HREP",     "MREP",   "HSHIP",   "MSHIP",    "HOLI",    "WINTER",  "COUNTRY", "SAIL",
      "POMP",     "ROLL",   "PASS",    "CMD",      "KZ",      "BUKS",    "POMPNUM", "WARM",
      "VINVISIB", "ROUTE",  "STOP",    "PRWINTER", "TONN",    "KMCARGO", "DTREQ",   "NUMREQ",
      "REJIM"};
  // The admission of the driver and the vehicle to the line.
  static const QStringList admission = {
      "MEDPRE",   "MEDPRERES", "MEDPRENAME", "MEDPOST", "MEDPOSTRES", "MEDPOSTNAME", "TECHCHECK",
      "TECHNAME", "LICSERIES", "LICNUMBER",  "LICDATE", "COMMKIND",   "CARRKIND",    "KMCHANGE"};
  // A static local, so the joined list is built once, on the first call.
  static const QStringList all = columns + admission;
  return all;
}

// For the columns ROADLIST and CAR alone, this would yield "insert into AVROADLIST (ROADLIST,CAR)
// values (:ROADLIST,:CAR)".
QString waybillInsert() {
  QStringList values;
  for (const QString& c : waybillColumns()) values << QLatin1Char(':') + c;
  return QStringLiteral("insert into AVROADLIST (") + waybillColumns().join(QLatin1Char(',')) +
         QStringLiteral(") values (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
}

// ROADLIST is left out of the set list and the row is found by :OLD_ROADLIST, giving for example
// "update AVROADLIST set CAR=:CAR,... where ROADLIST=:OLD_ROADLIST".
QString waybillUpdate() {
  QStringList sets;
  for (const QString& c : waybillColumns())
    if (c != QLatin1String("ROADLIST")) sets << c + QStringLiteral("=:") + c;
  return QStringLiteral("update AVROADLIST set ") + sets.join(QLatin1Char(',')) +
         QStringLiteral(" where ROADLIST=:OLD_ROADLIST");
}

// Shown when the installed printer lacks the function that the action needs; the action's own text
// names the function.
QString notAvailable(const QAction* action) {
  return QStringLiteral("Функция \"%1\" пока недоступна в этой версии программы.")
      .arg(action->text());
}

// An unset bound is shown as a placeholder mask rather than as an empty string.
QString dateText(const QDate& d) {
  return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("__.__.____");
}

}  // namespace

// Static and called in the constructor's initializer list before the base exists, so it may use no
// members.
ListSpec TfmLsApl::describe() {
  ListSpec s;
  s.windowName = QStringLiteral("fmLsApl");
  s.caption = kCaption;
  s.TableName = QStringLiteral("AVROADLIST");
  s.KeyField = QStringLiteral("ROADLIST");
  s.NameField = QStringLiteral("SNUMBER");
  s.EditorCaption = kCaption;
  s.NameLabel = QStringLiteral("Номер : ");
  s.InsertSql = waybillInsert();
  s.ModifySql = waybillUpdate();
  s.DeleteSql = QStringLiteral("delete from AVROADLIST where ROADLIST = :ROADLIST");
  // Repeats the list query's ROADLIST>0 condition, so a row with a non-positive key is never
  // refreshed back into the grid.
  s.RefreshSql = QStringLiteral("select * from AVROADLIST where ROADLIST>0 and ROADLIST=:ROADLIST");
  s.KeyProcName = QStringLiteral("GET_ROADLIST_ID");
  // The base creates the editor through this factory, so a TfmEdApl edits every record of the
  // journal.
  s.editor = [](FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdApl>(ctx, parent);
  };
  const DisplayFormat date = DisplayFormat::date();
  // STNUMBER, MARKNAME and INITIALS are not columns of AVROADLIST; they come from the joins and
  // the select list in journal::listSql, which must keep them.
  s.columns = {{QStringLiteral("SNUMBER"), QStringLiteral("Номер п/л"), 10, {}},
               {QStringLiteral("STNUMBER"), QStringLiteral("Гос. номер"), 11, {}},
               {QStringLiteral("MARKNAME"), QStringLiteral("Марка"), 18, {}},
               {QStringLiteral("INITIALS"), QStringLiteral("Водитель"), 18, {}},
               {QStringLiteral("DATEIN"), QStringLiteral("Дт. выезда"), 10, date},
               {QStringLiteral("DATEOUT"), QStringLiteral("Дт. возвр"), 10, date},
               {QStringLiteral("ACCDATE"), QStringLiteral("Дт. отчета"), 10, date}};
  return s;
}

// The label gets its text from the filter at construction; Configure sets it again once the filter
// is complete.
TfmLsApl::TfmLsApl(FrameworkContext& ctx, journal::Filter filter, QWidget* parent)
    : TfmAbstrLsRef(ctx, describe(), parent), filter_(std::move(filter)) {
  // The period strip above the grid.
  period_ = new QLabel(periodText());
  period_->setObjectName(QStringLiteral("lbPeriod"));
  period_->setTextFormat(Qt::RichText);
  auto* strip = new QHBoxLayout;
  strip->addWidget(period_);
  strip->addStretch();
  // Index 0 puts the strip above everything already in the body, grid included.
  body()->insertLayout(0, strip);

  // Each action is added to the window itself with a widget-and-children context, so a shortcut
  // such as F2 works only while focus is inside this window.
  auto make = [this](const QString& text, void (TfmLsApl::*slot)()) {
    auto* a = new QAction(text, this);
    a->setToolTip(text);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, slot);
    QWidget::addAction(a);
    return a;
  };
  aCalc = make(QStringLiteral("Дата отчета"), &TfmLsApl::aCalcExecute);
  aCalc->setShortcut(Qt::Key_F2);
  aPrint = make(QStringLiteral("Печать п/л"), &TfmLsApl::aPrintExecute);
  aPrnPrilPL =
      make(QStringLiteral("Печать приложения к путевым листам"), &TfmLsApl::aPrnPrilPLExecute);
  aPrintSel = make(QStringLiteral("Печатать по 2 на А4"), &TfmLsApl::aPrintSelExecute);

  // On the tool bar before Help, as text: icons alone would not tell the three prints apart.
  QToolBar* bar = toolBar();
  // With no Help action, before stays null and the separator is appended at the end; if several
  // match, the last one wins.
  QAction* before = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == QStringLiteral("Помощь")) before = a;
  // Each action is inserted before the separator, so the tool bar reads the four actions in order,
  // then the separator, then Help.
  QAction* separator = bar->insertSeparator(before);
  for (QAction* a : {aCalc, aPrint, aPrnPrilPL, aPrintSel}) {
    bar->insertAction(separator, a);
    // The button exists only after insertion, so its style is set per action here.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }

  QMenu* waybill = new QMenu(QStringLiteral("Путевой лист"), this);
  waybill->addAction(aCalc);
  waybill->addSeparator();
  waybill->addAction(aPrint);
  waybill->addAction(aPrnPrilPL);
  waybill->addAction(aPrintSel);
  // value(2) gives null when the menu bar has fewer than three entries, and the menu is then
  // appended; otherwise it goes before the third existing menu.
  menuBar()->insertMenu(menuBar()->actions().value(2), waybill);

  // The question is built from the current row at the moment the user deletes, not when the window
  // opens.
  panel()->deleteQuestion = [this] {
    return journal::deleteQuestion(currentValue(QStringLiteral("SNUMBER")).toString(),
                                   currentValue(QStringLiteral("DATEIN")).toDate());
  };
  // Row changes and reopening both re-evaluate whether the four actions have a waybill to act on.
  connect(grid(), &QueryGrid::currentRowChanged, this, [this] { updateOwnActions(); });
  connect(panel(), &ListPanel::reopened, this, [this] { updateOwnActions(); });
  resize(820, 520);
}

QString TfmLsApl::periodText() const {
  return QStringLiteral("Период с <b>%1</b> по <b>%2</b>")
      .arg(dateText(filter_.dt1), dateText(filter_.dt2));
}

// fillKindTyp and numberIndexes must be set before listSql reads the filter. A failed fill-kind
// lookup is reported and leaves the previous value in place; a failed index check counts as no
// indexes.
void TfmLsApl::Configure() {
  if (filter_.gsmT != 0) {
    try {
      filter_.fillKindTyp = journal::fillKindTyp(ctx_.db, ctx_.readTransaction(), filter_.gsmT);
    } catch (const db::DbError& e) {
      msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    }
  }
  try {
    filter_.numberIndexes = journal::hasNumberIndexes(ctx_.db, ctx_.readTransaction());
  } catch (const db::DbError&) {
    filter_.numberIndexes = false;  // the list is the same, only its first screen slower
  }
  spec_.listSql = journal::listSql(filter_);
  period_->setText(periodText());
  updateOwnActions();
}

// The dependents are deleted in the same transaction as the waybill, so both commit or roll back
// together.
void TfmLsApl::AfterDelete(db::Transaction& tr, int key) {
  TfmAbstrLsRef::AfterDelete(tr, key);
  journal::deleteDependents(ctx_.db, tr, key);
}

// The search statement is derived from the text of the query shown. The filter's parameters are
// copied across so the search covers only the rows listed, and the typed number is normalised by
// numberKey.
std::optional<QVariant> TfmLsApl::QuickSearchKey(const QString& typed) {
  db::Query& shown = currentQuery();
  const QStringList lines = journal::quickSearchSql(shown.sql());
  // nullopt means no search can be made for this query, while an invalid QVariant (returned below)
  // means the search ran and found nothing.
  if (lines.isEmpty()) return std::nullopt;
  db::Query q(ctx_.db, &ctx_.readTransaction());
  q.sql() = lines;
  // The filter's text, when one is on.
  for (const QString& name : shown.paramNames()) q.param(name).setValue(shown.param(name).value());
  q.param(journal::kQuickSearchParam).setString(journal::numberKey(typed));
  q.open();
  return q.isEmpty() ? QVariant() : q.field(0).asVariant();
}

void TfmLsApl::updateOwnActions() {
  // A current row exists exactly when its key field reads as a valid value; all four actions share
  // this test.
  const bool hasRow = currentValue(spec_.KeyField).isValid();
  aCalc->setEnabled(hasRow);
  aPrnPrilPL->setEnabled(hasRow);
  aPrint->setEnabled(hasRow);
  aPrintSel->setEnabled(hasRow);
}

// fetchAll makes the keys cover every row the query yields, not only those fetched for display so
// far; the result is empty when no model is open.
QList<int> TfmLsApl::shownKeys() {
  QList<int> keys;
  QueryModel* m = grid()->queryModel();
  if (!m || !m->isOpen()) return keys;
  m->fetchAll();
  for (int r = 0; r < m->rowCount(); ++r) keys << m->value(r, spec_.KeyField).toInt();
  return keys;
}

// The vehicle kinds are read once for all rows. A row whose KIND is null or unknown passes nullopt
// to PrintFormNo. An empty grid returns before the kinds query runs.
QList<waybillprint::Row> TfmLsApl::printRows() {
  QList<waybillprint::Row> rows;
  QueryModel* m = grid()->queryModel();
  if (!m || !m->isOpen()) return rows;
  m->fetchAll();
  if (m->rowCount() == 0) return rows;
  const QHash<int, waybillprint::VehicleKind> kinds =
      waybillprint::readKinds(ctx_.db, ctx_.readTransaction());
  for (int r = 0; r < m->rowCount(); ++r) {
    const QVariant kind = m->value(r, QStringLiteral("KIND"));
    std::optional<waybillprint::VehicleKind> k;
    if (kind.isValid() && kinds.contains(kind.toInt())) k = kinds.value(kind.toInt());
    rows << waybillprint::Row{m->value(r, spec_.KeyField).toInt(), waybillprint::PrintFormNo(k)};
  }
  return rows;
}

// The dialog opens on ACCDATE, or on the departure date when ACCDATE is unset. Cancelling or
// choosing no valid date shows the "not chosen" message and changes nothing.
void TfmLsApl::aCalcExecute() {
  const QVariant key = currentValue(spec_.KeyField);
  if (!key.isValid()) return;
  QDate date = currentValue(QStringLiteral("ACCDATE")).toDate();
  // A waybill not yet accounted starts from its departure.
  if (!date.isValid()) date = currentValue(QStringLiteral("DATEIN")).toDate();
  if (!AskAccountingDate(date, this) || !date.isValid()) {
    msg::show(msg::Kind::Plain, commands::kNotChosen, commands::kAppTitle);
    return;
  }
  try {
    // Runs in its own transaction and commits before the grid is reopened.
    journal::setAccountingDate(ctx_.db, key.toInt(), date);
  } catch (const db::DbError& e) {
    const QString why = db::knownReason(e);
    // The known reason, when there is one, is appended on its own line below the general message.
    msg::error(QStringLiteral("Ошибка сохранения данных.") +
                   (why.isEmpty() ? QString() : QLatin1Char('\n') + why),
               QStringLiteral("Ошибка"));
    return;
  }
  try {
    // The new date is already committed here; reopening on the key shows it and keeps the cursor
    // on the same waybill, and a failure here is reported separately.
    panel()->reopenOn(key);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

// An empty plan returns silently. A printer without a run function gets the not-available message
// with the action's text.
void TfmLsApl::runPlan(const waybillprint::Plan& plan, const QAction* action, bool askPreview) {
  if (plan.isEmpty()) return;
  const waybillprint::Printer& printer = waybillprint::printer();
  if (!printer.run) {
    msg::info(notAvailable(action), commands::kAppTitle);
    return;
  }
  bool preview = false;
  if (askPreview) {
    const msg::Button answer = msg::show(msg::Kind::Confirmation, waybillprint::kPreviewQuestion,
                                         {}, msg::Yes | msg::No | msg::Cancel, msg::Yes);
    if (answer == msg::Cancel) return;
    // Yes prints directly and No previews: Yes gives preview=false, No gives preview=true, and
    // Cancel returns before printing.
    preview = answer == msg::No;
  }
  try {
    printer.run(ctx_, plan, preview, this);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  } catch (const std::exception& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

void TfmLsApl::aPrintExecute() {
  waybillprint::Plan plan;
  try {
    // printRows is called here, outside runPlan, so its DbError from reading the kinds is caught
    // and nothing is printed.
    plan = waybillprint::batchPlan(printRows());
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return;
  }
  runPlan(plan, aPrint, true);
}

void TfmLsApl::aPrintSelExecute() {
  // Prints every shown key two to a page without asking about a preview.
  runPlan(waybillprint::twoPerPagePlan(shownKeys()), aPrintSel, false);
}

// Prints the appendix for the current waybill only, so it needs a current row and the printer's
// appendix function.
void TfmLsApl::aPrnPrilPLExecute() {
  const QVariant key = currentValue(spec_.KeyField);
  if (!key.isValid()) return;
  const waybillprint::Printer& printer = waybillprint::printer();
  if (!printer.appendix) {
    msg::info(notAvailable(aPrnPrilPL), commands::kAppTitle);
    return;
  }
  try {
    printer.appendix(ctx_, key.toInt(), this);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  } catch (const std::exception& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

/*
 * Builds the list windows of reference books and journals. TfmAbstrLsRef0 wraps a ListPanel, whose
 * Add and Edit hooks run a record editor made on first use, and adds Find, Find next, Filter and a
 * quick search typed straight into the grid. Execute copies the ListSpec into the panel, opens the
 * list query, stands on the given key and then runs the window modally. An event filter on the
 * grid turns Enter, Shift+Enter, Backspace and typed characters into these operations. Find keeps
 * its own query, whose rows Find next walks one at a time, while Filter hands a filtered query to
 * the panel. TfmAbstrLsRef adds the tool bar, and runPicker, pickFromList and registerList turn a
 * described list into a picker that returns the chosen key or -1.
 */
#include "framework/ui/listwindow.h"

#include "framework/listsql.h"
#include "framework/pickers.h"
#include "framework/ui/editwindow.h"
#include "framework/ui/listpanel.h"
#include "framework/ui/querygrid.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/inifile.h"
#include "platform/messages.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Titles of the message boxes shown by the handlers below.
const QString kWarning = QStringLiteral("Внимание");
const QString kError = QStringLiteral("Ошибка");

}  // namespace

TfmAbstrFndRef::TfmAbstrFndRef(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Поиск"));
  edit_ = new QLineEdit;
  // Wide enough for about forty average characters of the edit's font.
  edit_->setMinimumWidth(edit_->fontMetrics().averageCharWidth() * 40);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Текст для поиска :")));
  row->addWidget(edit_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
}

// The same dialog is reused by Find and Filter, so the last text is offered again, selected so
// that typing replaces it.
std::optional<QString> TfmAbstrFndRef::ask() {
  edit_->selectAll();
  edit_->setFocus();
  // Closing without OK gives nullopt; OK with an empty edit still gives an empty string.
  if (exec() != QDialog::Accepted) return std::nullopt;
  return edit_->text();
}

// ---------------------------------------------------------------------------------------------

TfmAbstrLsRef0::TfmAbstrLsRef0(FrameworkContext& ctx, ListSpec spec, QWidget* parent)
    : TfmAbstrForm(ctx.ini, spec.windowName.isEmpty() ? QStringLiteral("fmLsRef") : spec.windowName,
                   parent),
      ctx_(ctx),
      spec_(std::move(spec)),
      qryQuerySet_(ctx.db, &ctx.readTransaction()) {
  setWindowTitle(spec_.caption);
  panel_ = new ListPanel(ctx, this);
  QueryGrid* grid = panel_->grid();
  // The grid gets the key presses and its viewport gets the mouse presses, so both are filtered.
  grid->installEventFilter(this);
  grid->viewport()->installEventFilter(this);
  // One static timer shared by every window, started on the first call; the result is milliseconds
  // since then. setQuickSearchClock can replace it.
  clock_ = [] {
    static QElapsedTimer started;
    if (!started.isValid()) started.start();
    return started.elapsed();
  };
  connect(grid, &QueryGrid::currentRowChanged, this, [this] { updateStatus(); });
  connect(grid, &QAbstractItemView::doubleClicked, this, [this] { ChoiceActionExecute(); });
  connect(panel_, &ListPanel::reopened, this, [this] { updateStatus(); });
  // Key 0 asks the editor for a new record; the key it saved is where the panel reopens.
  panel_->addRow = [this] {
    RecordEditor& ed = editor();
    ed.Execute(params_, 0);
    return ed.savedKey();
  };
  // Edit returns the same key, so the panel reopens on the edited row.
  panel_->editRow = [this](const QVariant& key) {
    editor().Execute(params_, key.toInt());
    return key;
  };
  // Goes through the virtual AfterDelete, so a list with its own class can add work inside the
  // delete transaction.
  panel_->afterDelete = [this](db::Transaction& tr, int key) { AfterDelete(tr, key); };

  auto* searchPanel = new QHBoxLayout;
  searchCaption_ = new QLabel(QStringLiteral("Быстрый  поиск :"));
  searchText_ = new QLabel;
  searchText_->setObjectName(QStringLiteral("SrchEd"));
  searchText_->setAutoFillBackground(true);
  searchText_->setBackgroundRole(QPalette::ToolTipBase);
  searchText_->setForegroundRole(QPalette::ToolTipText);
  searchPanel->addWidget(searchCaption_);
  searchPanel->addWidget(searchText_, 1);
  body()->addWidget(panel_, 1);
  body()->addLayout(searchPanel);

  // WidgetWithChildrenShortcut keeps each shortcut live only while the focus is inside this
  // window; adding the action to the widget makes the shortcut work even with the tool bar hidden.
  auto make = [this](const QString& text, const QKeySequence& key, QStyle::StandardPixmap icon,
                     void (TfmAbstrLsRef0::*slot)()) {
    auto* a = new QAction(style()->standardIcon(icon), text, this);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, slot);  // virtual: a list's own handler runs
    QWidget::addAction(a);
    return a;
  };
  addAction_ = make(QStringLiteral("Добавить"), Qt::Key_Insert, QStyle::SP_FileIcon,
                    &TfmAbstrLsRef0::AddActionExecute);
  editAction_ = make(QStringLiteral("Изменить"), QKeySequence(Qt::SHIFT | Qt::Key_Return),
                     QStyle::SP_FileDialogDetailedView, &TfmAbstrLsRef0::EditActionExecute);
  delAction_ = make(QStringLiteral("Удалить"), Qt::Key_Delete, QStyle::SP_TrashIcon,
                    &TfmAbstrLsRef0::DelActionExecute);
  // Choose has no shortcut of its own: Enter in the grid and a double click reach it through the
  // filter and the connection above.
  choiceAction_ = make(QStringLiteral("Выбрать"), QKeySequence(), QStyle::SP_DialogApplyButton,
                       &TfmAbstrLsRef0::ChoiceActionExecute);
  findAction_ = make(QStringLiteral("Найти"), QKeySequence(Qt::CTRL | Qt::Key_F),
                     QStyle::SP_FileDialogContentsView, &TfmAbstrLsRef0::FindActionExecute);
  findNextAction_ = make(QStringLiteral("Найти далее..."), Qt::Key_F3, QStyle::SP_ArrowForward,
                         &TfmAbstrLsRef0::FindNextActionExecute);
  filterAction_ = make(QStringLiteral("Фильтр"), QKeySequence(Qt::ALT | Qt::Key_F),
                       QStyle::SP_FileDialogListView, &TfmAbstrLsRef0::FilterActionExecute);
  // The check state mirrors filterOn_; Find next stays disabled until a Find leaves rows to walk.
  filterAction_->setCheckable(true);
  findNextAction_->setEnabled(false);
  // From here on the panel sets the enabled state of these three actions from the rights and the
  // current row.
  panel_->setActions(addAction_, editAction_, delAction_);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("Правка"));
  edit->addAction(printAction());
  edit->addAction(addAction_);
  edit->addAction(editAction_);
  edit->addAction(delAction_);
  QMenu* search = menuBar()->addMenu(QStringLiteral("Поиск"));
  search->addAction(findAction_);
  search->addAction(findNextAction_);
  search->addSeparator();
  search->addAction(filterAction_);
  addExitToMenuBar();

  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu popup;
    popup.addAction(addAction_);
    popup.addAction(editAction_);
    popup.addAction(delAction_);
    // The grid emits the position in viewport coordinates, so it is mapped from the viewport.
    popup.exec(panel_->grid()->viewport()->mapToGlobal(at));
  });
  // The plain window has no tool bar; TfmAbstrLsRef shows it again and fills it.
  toolBar()->hide();
  resize(460, 420);
}

TfmAbstrLsRef0::~TfmAbstrLsRef0() = default;

QueryGrid* TfmAbstrLsRef0::grid() const {
  return panel_->grid();
}

db::Query& TfmAbstrLsRef0::currentQuery() {
  return panel_->currentQuery();
}

// Made once and kept: the spec's factory wins, otherwise a plain editor gets the spec's editor
// fields. Either way it is marked as owned by a list.
RecordEditor& TfmAbstrLsRef0::editor() {
  if (!editor_) {
    if (spec_.editor) {
      editor_ = spec_.editor(ctx_, this);
    } else {
      auto plain = std::make_unique<TfmAbstrEdRef>(ctx_, QStringLiteral("fmEdRef"), this);
      for (const FieldSpec& f : spec_.editorFields) plain->addField(f);
      editor_ = std::move(plain);
    }
    editor_->setOwnerList(true);
  }
  return *editor_;
}

// The spec's own SQL is used only when listsql accepts its shape; otherwise the four parts are
// built with the current sort field.
QStringList TfmAbstrLsRef0::searchBase() const {
  if (!spec_.listSql.isEmpty() && listsql::hasListShape(spec_.listSql)) return spec_.listSql;
  return listsql::build(spec_.SelectList, spec_.TableName, spec_.WherePrefix, spec_.KeyField,
                        sortField_);
}

// SQL code -551 gets the no-access message; every other code gets the general SQL message.
void TfmAbstrLsRef0::showOpenError(const db::DbError& e) {
  msg::error(
      e.sqlCode() == -551
          ? QStringLiteral("Нет доступа для просмотра данных. Обратитесь к администратору БД")
          : QStringLiteral("Ошибка в SQL - запросе"),
      kError);
}

void TfmAbstrLsRef0::showSearchError(const db::DbError& e) {
  // What a person can act on (a character the code page cannot hold, a lock) is said so.
  if (db::classify(e) != db::ErrorKind::Other) {
    msg::warning(db::userMessage(e), kWarning);
    return;
  }
  showOpenError(e);
}

// Each call resets the filter, so a window used again starts with the whole list. Configure runs
// before spec_ is read, so a subclass can change the spec first.
int TfmAbstrLsRef0::Execute(int key, int rights, bool selectMode) {
  selectMode_ = selectMode;
  rights_ = rights;
  filterOn_ = false;
  filterAction_->setChecked(false);
  Configure();
  sortField_ = spec_.NameField;
  QList<QueryColumn> columns = spec_.columns;
  // Without described columns, one column shows the name field with width 60.
  if (columns.isEmpty()) columns = {{spec_.NameField, QStringLiteral("Наименование"), 60, {}}};
  panel_->setColumns(columns);
  panel_->keyField = spec_.KeyField;
  panel_->tableName = spec_.TableName;
  panel_->deleteSql = spec_.DeleteSql;
  panel_->rights = rights_;
  // Unlike searchBase, any non-empty listSql is taken here as it stands.
  panel_->listQuery().sql() = spec_.listSql.isEmpty()
                                  ? listsql::build(spec_.SelectList, spec_.TableName,
                                                   spec_.WherePrefix, spec_.KeyField, sortField_)
                                  : spec_.listSql;
  try {
    panel_->open();
  } catch (const db::DbError& e) {
    showOpenError(e);
    // The window is never shown and the caller gets 0.
    return 0;
  }
  // Key 0 means nothing to look for: the panel stays on its first row.
  if (key != 0) grid()->locate(spec_.KeyField, key);
  params_ = spec_;  // FillParams: the list's fields of the same names
  params_.Rights = rights_;
  clearQuickSearch();
  SetWithRights();
  updateStatus();
  grid()->setFocus();
  // The dialog's result: Accepted only when Choose called accept in select mode.
  return exec();
}

int TfmAbstrLsRef0::currentKey() const {
  return panel_->currentKey();
}

QVariant TfmAbstrLsRef0::currentValue(const QString& field) const {
  return panel_->currentValue(field);
}

QString TfmAbstrLsRef0::statusText() const {
  return panel_->statusText();
}

void TfmAbstrLsRef0::updateStatus() {
  statusBar()->showMessage(statusText());
}

void TfmAbstrLsRef0::SetWithRights() {
  panel_->rights = rights_;
  panel_->SetWithRights();
}

void TfmAbstrLsRef0::AddActionExecute() {
  panel_->add();
  // The quick search is cleared only when the panel stands on a row with a valid key after the
  // add.
  if (panel_->currentKey() >= 0 && panel_->currentValue(spec_.KeyField).isValid())
    clearQuickSearch();
  updateStatus();
}

void TfmAbstrLsRef0::EditActionExecute() {
  panel_->edit();
  updateStatus();
}

void TfmAbstrLsRef0::AfterDelete(db::Transaction& tr, int key) {
  if (spec_.afterDelete) spec_.afterDelete(tr, key);
}

void TfmAbstrLsRef0::DelActionExecute() {
  panel_->remove();
  updateStatus();
}

// In select mode Choose closes with OK, but only on a real row; otherwise it means Edit.
void TfmAbstrLsRef0::ChoiceActionExecute() {
  if (selectMode_) {
    if (currentValue(spec_.KeyField).isValid()) accept();
    return;
  }
  if (currentValue(spec_.KeyField).isValid()) EditActionExecute();
}

TfmAbstrFndRef* TfmAbstrLsRef0::findDialog() {
  if (!findDialog_) findDialog_ = new TfmAbstrFndRef(this);
  return findDialog_;
}

void TfmAbstrLsRef0::FindActionExecute() {
  const auto text = findDialog()->ask();
  if (!text) return;
  // Closed first, because the query may still be active from an earlier Find.
  qryQuerySet_.close();
  // The condition is on sortField_, the field the list is ordered by.
  qryQuerySet_.sql() = listsql::withCondition(searchBase(), listsql::searchCondition(sortField_));
  try {
    qryQuerySet_.param(listsql::searchParam()).setString(listsql::searchValue(*text));
    qryQuerySet_.open();
  } catch (const db::DbError& e) {
    showSearchError(e);
    return;
  }
  if (qryQuerySet_.isEmpty()) {
    qryQuerySet_.close();
    findNextAction_->setEnabled(false);
    msg::warning(QStringLiteral("Не найдена ни одна запись, удовлетворяющая заданным условиям."),
                 kWarning);
    return;
  }
  // Stands on the first match and advances the cursor, so the next Find next goes to the second
  // match.
  FindNextActionExecute();
}

// Each call locates the row at the cursor, then moves on. At the end the query is closed and Find
// next disabled, so further presses do nothing until another Find.
void TfmAbstrLsRef0::FindNextActionExecute() {
  if (!qryQuerySet_.active() || qryQuerySet_.eof()) return;
  grid()->locate(spec_.KeyField, qryQuerySet_.field(spec_.KeyField).asVariant());
  qryQuerySet_.next();
  if (qryQuerySet_.eof()) {
    qryQuerySet_.close();
    findNextAction_->setEnabled(false);
  } else {
    findNextAction_->setEnabled(true);
  }
  updateStatus();
  // The enabled actions follow the new current row.
  SetWithRights();
}

void TfmAbstrLsRef0::FilterActionExecute() {
  filterOn_ = !filterOn_;
  filterAction_->setChecked(filterOn_);
  if (filterOn_) {
    const auto text = findDialog()->ask();
    if (!text) return;  // the button stays pressed and the whole list stays shown
    db::Query& flt = panel_->filterQuery();
    flt.close();
    flt.sql() = listsql::withCondition(searchBase(), listsql::searchCondition(sortField_));
    try {
      flt.param(listsql::searchParam()).setString(listsql::searchValue(*text));
      // showFiltered opens the filter query itself, so an open error lands in the catch below.
      panel_->showFiltered();
    } catch (const db::DbError& e) {
      // The whole list stays shown, so the button must not say a filter is on.
      filterOn_ = false;
      filterAction_->setChecked(false);
      showSearchError(e);
      return;
    }
  } else {
    panel_->showUnfiltered();
  }
  updateStatus();
  SetWithRights();
}

void TfmAbstrLsRef0::clearQuickSearch() {
  quickSearch_.clear();
  searchText_->clear();
  // With no time kept, the next character never counts as coming after a pause.
  lastTyped_.reset();
}

void TfmAbstrLsRef0::typeQuickSearch(QChar c) {
  if (!listsql::quickSearchAccepts(c)) return;
  // A number typed a while later is a new search, not the end of the old one.
  const qint64 now = clock_();
  // For example, "1" then "2" 400 ms later gives "12", while a "3" 1600 ms after that replaces the
  // text with "3".
  if (lastTyped_ && now - *lastTyped_ >= kQuickSearchPauseMs) quickSearch_.clear();
  lastTyped_ = now;
  quickSearch_ += c;
  searchText_->setText(quickSearch_);
  incrementalSearch();
}

// Removing the last character searches again; once the text is empty the grid goes to the first
// row.
void TfmAbstrLsRef0::eraseQuickSearch() {
  if (quickSearch_.isEmpty()) return;
  quickSearch_.chop(1);
  searchText_->setText(quickSearch_);
  incrementalSearch();
}

// No value: the base asks nothing, and incrementalSearch compares the rows as they are read.
std::optional<QVariant> TfmAbstrLsRef0::QuickSearchKey(const QString&) {
  return std::nullopt;
}

void TfmAbstrLsRef0::incrementalSearch() {
  QueryGrid* g = grid();
  QueryModel* model = g->queryModel();
  if (!model || !model->isOpen()) return;
  FreezeGrid freeze(g);
  // Empty text goes back to the first row.
  if (quickSearch_.isEmpty()) {
    g->first();
    return;
  }
  std::optional<QVariant> key;
  try {
    key = QuickSearchKey(quickSearch_);
  } catch (const db::DbError& e) {
    showSearchError(e);
    return;
  }
  if (key) {
    // A valid key that the grid finds ends the search; an invalid key, or one the grid cannot
    // locate, falls through to the last row.
    if (key->isValid() && g->locate(spec_.KeyField, *key)) return;
    // Nothing at or after the text: the last row of the whole list.
    model->fetchAll();
    if (model->rowCount() > 0) g->setCurrentRow(model->rowCount() - 1);
    return;
  }
  // Rows are compared in order, and more are fetched only when those read so far run out. The
  // first row whose sort field is at or after the typed text becomes current.
  int row = 0;
  for (;; ++row) {
    if (row >= model->rowCount()) {
      if (!model->canFetchMore({})) break;
      model->fetchMore({});
      // fetchMore added nothing, so the loop stops instead of spinning.
      if (row >= model->rowCount()) break;
    }
    if (listsql::atOrAfter(model->value(row, sortField_).toString(), quickSearch_)) {
      g->setCurrentRow(row);
      return;
    }
  }
  if (model->rowCount() > 0) g->setCurrentRow(model->rowCount() - 1);
}

bool TfmAbstrLsRef0::eventFilter(QObject* watched, QEvent* e) {
  // A click ends the quick search: what is typed next starts a new one.
  if (watched == grid()->viewport() && e->type() == QEvent::MouseButtonPress) clearQuickSearch();
  // Shift+Enter, Enter and Backspace are consumed here, so the grid never acts on them itself.
  if (watched == grid() && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter && (k->modifiers() & Qt::ShiftModifier)) {
      EditActionExecute();
      return true;
    }
    if (enter) {
      ChoiceActionExecute();
      return true;
    }
    if (k->key() == Qt::Key_Backspace) {
      eraseQuickSearch();
      return true;
    }
    // Ctrl+End goes to the last row of the whole list, not of the rows read so far.
    if (k->key() == Qt::Key_End && (k->modifiers() & Qt::ControlModifier)) {
      if (QueryModel* m = grid()->queryModel()) m->fetchAll();
      // Not consumed: once every row is read, the grid moves to the real last row itself.
      return false;
    }
    if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
      clearQuickSearch();
      // Arrow keys end the quick search and still move the row.
      return false;
    }
    const QString text = k->text();
    // Every single-character key without Ctrl or Alt is consumed, even one the quick search
    // rejects, so the grid's own keyboard search never runs.
    if (text.size() == 1 && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      if (listsql::quickSearchAccepts(text.at(0))) typeQuickSearch(text.at(0));
      return true;  // other characters do nothing, as in the original list
    }
  }
  return TfmAbstrForm::eventFilter(watched, e);
}

// Restores the first column's width and the search caption's width from the window's ini section;
// 0 or a missing value keeps the layout's own.
void TfmAbstrLsRef0::restoreState() {
  const int w = ini().readInteger(section(), QStringLiteral("_wndHeadS0"), 0);
  if (w > 0) grid()->horizontalHeader()->resizeSection(0, w);
  const int s = ini().readInteger(section(), QStringLiteral("_wndSplV"), 0);
  if (s > 0) searchCaption_->setFixedWidth(s);
}

// Writes the same two values that restoreState reads.
void TfmAbstrLsRef0::saveState() {
  ini().writeInteger(section(), QStringLiteral("_wndHeadS0"),
                     grid()->horizontalHeader()->sectionSize(0));
  ini().writeInteger(section(), QStringLiteral("_wndSplV"), searchCaption_->width());
}

// ---------------------------------------------------------------------------------------------

TfmAbstrLsRef::TfmAbstrLsRef(FrameworkContext& ctx, ListSpec spec, QWidget* parent)
    : TfmAbstrLsRef0(ctx, std::move(spec), parent) {
  QToolBar* bar = toolBar();
  bar->show();
  bar->addAction(addAction_);
  bar->addAction(editAction_);
  bar->addAction(delAction_);
  bar->addSeparator();
  bar->addAction(findAction_);
  bar->addAction(findNextAction_);
  bar->addSeparator();
  bar->addAction(filterAction_);
  bar->addSeparator();
  QAction* help =
      bar->addAction(style()->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("Помощь"));
  // Help stays disabled: no handler is connected to it.
  help->setEnabled(false);
  bar->addAction(exitAction());
}

// Only accept gives Accepted. A list that failed to open (0) or a window closed without OK gives
// -1.
int runPicker(TfmAbstrLsRef0& window, int key, int rights, bool selectMode) {
  const int result = window.Execute(key, rights, selectMode);
  return result == QDialog::Accepted ? window.currentKey() : -1;
}

int pickFromList(FrameworkContext& ctx, const ListSpec& spec, int key, int rights, bool selectMode,
                 QWidget* parent) {
  // The window lives only for this call and owns its copy of the spec.
  TfmAbstrLsRef window(ctx, spec, parent);
  return runPicker(window, key, rights, selectMode);
}

void registerList(const PickerId& picker, ListSpec spec) {
  // The spec is moved into the registered function, and each pick builds a new window from it.
  registerPicker(picker, [spec = std::move(spec)](FrameworkContext& ctx, int key, int rights,
                                                  bool selectMode, QWidget* parent) {
    return pickFromList(ctx, spec, key, rights, selectMode, parent);
  });
}

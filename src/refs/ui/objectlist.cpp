/*
 * Runs the list of construction objects, with a filter by code and an import that replaces the
 * whole dictionary. The filter action toggles codeFilter_. Turning it on asks for a code through a
 * find dialog made on first use. reopen then rebuilds the list query from the spec's lines plus a
 * condition on AVOBJ, refreshes the grid and returns to the row that was current. loadFromFile
 * requires add and delete rights and takes a path from chooseFile. It runs
 * objectimport::importFile in ctx_.trList under a wait cursor, reports any refusal, and reopens
 * the list in the same way.
 */
#include "refs/ui/objectlist.h"

#include "framework/querymodel.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "refs/objectimport.h"
#include "refs/ui/dictionaryspecs.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {
// One name serves both in the SQL text and in the binding.
const QString kCodeParam = QStringLiteral("CODE");

// The hourglass while the file is loaded, whatever way the loading ends.
class WaitCursor {
 public:
  // The destructor restores the cursor even when the import throws.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

TfmLsObj::TfmLsObj(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrLsRef(ctx, dictionaries::objects(), parent) {
  // The default chooser opens a file dialog; an empty result means nothing was chosen.
  chooseFile = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QStringLiteral("Загрузка из ГРЗ"), QString(),
                                        QStringLiteral("двоичн. файл (*.bin)"));
  };
  importAction_ = new QAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                              QStringLiteral("Загрузка из ГРЗ"), this);
  importAction_->setShortcut(Qt::Key_F2);
  // The action is added to the window, so F2 fires only while focus is in this window or its
  // children.
  importAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(importAction_, &QAction::triggered, this, &TfmLsObj::loadFromFile);
  addAction(importAction_);
  // In the tool bar where the base keeps its spare buttons: before "Помощь".
  QAction* before = nullptr;
  // With no "Помощь" button, before stays null and insertAction appends the import at the end.
  for (QAction* a : toolBar()->actions())
    if (a->text() == QStringLiteral("Помощь")) before = a;
  toolBar()->insertAction(before, importAction_);
  // The first menu of the menu bar gets the action; an empty menu bar or a plain action there is
  // skipped.
  if (QAction* edit = menuBar()->actions().value(0); edit && edit->menu())
    edit->menu()->addAction(importAction_);
}

std::optional<int> TfmLsObj::codeOf(const QString& typed) {
  bool ok = false;
  // " 12 " gives 12, and "-5" gives -5; "", "12a" and "1.5" give nullopt.
  const int code = typed.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return code;
}

void TfmLsObj::reopen(const QVariant& key) {
  QStringList lines = spec().listSql;
  // The condition is added to a copy of the spec's query, at its third line. That line must be the
  // where clause and the spec needs at least three lines; turning the filter off restores the
  // plain text.
  if (codeFilter_) lines[2] += QStringLiteral("and AVOBJ=:") + kCodeParam;
  db::Query& q = currentQuery();
  q.close();
  q.sql() = lines;
  if (codeFilter_) q.param(kCodeParam).setInt(code_);
  grid()->queryModel()->refresh();
  // If the old key is not in the new list, for example because it is filtered out, the grid goes
  // to the first row.
  if (!key.isValid() || !grid()->locate(spec().KeyField, key)) grid()->first();
  SetWithRights();
}

// The filter takes a code, not a part of the name.
void TfmLsObj::FilterActionExecute() {
  // Taken before the query changes, so reopen can return to this row.
  const QVariant key = currentValue(spec().KeyField);
  // A second press turns the filter off without asking.
  if (codeFilter_) {
    codeFilter_ = false;
  } else {
    if (!codeDialog_) codeDialog_ = new TfmAbstrFndRef(this);
    const auto typed = codeDialog_->ask();
    // Cancelling the dialog gives no warning; it only leaves the filter off.
    const std::optional<int> code = typed ? codeOf(*typed) : std::nullopt;
    if (typed && !code) {
      msg::warning(QStringLiteral("Код объекта должен быть целым числом."),
                   QStringLiteral("Внимание"));
    }
    if (!code) {
      filterAction_->setChecked(false);
      return;
    }
    code_ = *code;
    codeFilter_ = true;
  }
  filterAction_->setChecked(codeFilter_);
  try {
    reopen(key);
  } catch (const db::DbError&) {
    // codeFilter_ and the action keep their new state even when reopening fails.
    msg::error(QStringLiteral("Ошибка в SQL - запросе"), QStringLiteral("Ошибка"));
  }
}

void TfmLsObj::loadFromFile() {
  // The whole dictionary is replaced: only for those who may add and delete its rows.
  const int needed = rights::kAdd | rights::kDelete;
  // Both rights are required; holding only one of them refuses.
  if ((Params().Rights & needed) != needed) {
    msg::warning(QStringLiteral("Нет доступа к выполнению операции."), QStringLiteral("Внимание"));
    return;
  }
  const QString path = chooseFile ? chooseFile(this) : QString();
  if (path.isEmpty()) return;
  objectimport::Result result;
  {
    WaitCursor wait;
    try {
      result = objectimport::importFile(ctx_.db, ctx_.trList, path);
    } catch (const db::DbError& e) {
      // The refusal is cleared so that a database error is reported once, here, and not again
      // below.
      result.refusal.clear();
      msg::error(
          QStringLiteral("Ошибка обработки данных.") + QLatin1Char('\n') + db::userMessage(e),
          QStringLiteral("Ошибка"));
    }
  }
  // A refusal is shown only when nothing was imported.
  if (!result.imported && !result.refusal.isEmpty())
    msg::error(result.refusal, objectimport::refusalCaption());
  try {
    // The list is reopened after every attempt, failed or not, and keeps the current row if it
    // still exists.
    reopen(currentValue(spec().KeyField));
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

/*
 * Shows rows of one table in a QueryGrid, from either the full list model or a filtered one,
 * chosen by filtered_. Both queries read through the context's read transaction, while the delete
 * writes through ctx_.trList. add, edit and remove check the rights and call the hooks the owner
 * sets. They then reopen the current model standing on the affected key. SetWithRights runs after
 * every move of the current row.
 */
#include "framework/ui/listpanel.h"

#include "framework/listsql.h"
#include "framework/refparams.h"
#include "framework/ui/querygrid.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"

#include <QAction>
#include <QVBoxLayout>

namespace {
const QString kNoRights = QStringLiteral("Нет доступа к выполнению операции.");
const QString kWarning = QStringLiteral("Внимание");
const QString kError = QStringLiteral("Ошибка");

}  // namespace

ListPanel::ListPanel(FrameworkContext& ctx, QWidget* parent)
    : QWidget(parent),
      ctx_(ctx),
      qryList_(ctx.db, &ctx.readTransaction()),
      qryFlt_(ctx.db, &ctx.readTransaction()) {
  listModel_ = new QueryModel(qryList_, {}, this);
  fltModel_ = new QueryModel(qryFlt_, {}, this);
  grid_ = new QueryGrid(this);
  grid_->setSortingEnabled(false);  // the list keeps its own order: quick search relies on it
  grid_->setObjectName(QStringLiteral("dbgGrid"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid_);
  // Focusing the panel focuses the grid.
  setFocusProxy(grid_);
  // The actions follow the row: edit and delete go off when no row is current.
  connect(grid_, &QueryGrid::currentRowChanged, this, [this] { SetWithRights(); });
  for (QueryModel* m : {listModel_, fltModel_})
    connect(m, &QueryModel::failed, this, [](const QString& text) { msg::error(text); });
}

ListPanel::~ListPanel() = default;

QueryModel* ListPanel::currentModel() const {
  return filtered_ ? fltModel_ : listModel_;
}

void ListPanel::setColumns(const QList<QueryColumn>& columns) {
  listModel_->setColumns(columns);
  fltModel_->setColumns(columns);
}

void ListPanel::setActions(QAction* add, QAction* edit, QAction* del) {
  add_ = add;
  edit_ = edit;
  del_ = del;
}

void ListPanel::open() {
  filtered_ = false;
  fltModel_->close();
  grid_->setQueryModel(listModel_);
  listModel_->refresh();
  grid_->first();
  SetWithRights();
}

void ListPanel::showFiltered() {
  FreezeGrid freeze(grid_);
  fltModel_->refresh();
  filtered_ = true;
  grid_->setQueryModel(fltModel_);
  grid_->first();
  SetWithRights();
  emit reopened();
}

void ListPanel::showUnfiltered() {
  // The current key is read before the switch, so the same row is found again in the full list, or
  // the first row is used when it is missing.
  const QVariant key = grid_->currentValue(keyField);
  filtered_ = false;
  fltModel_->close();
  grid_->setQueryModel(listModel_);
  if (!key.isValid() || !grid_->locate(keyField, key)) grid_->first();
  SetWithRights();
}

// Closes and refreshes whichever model is current and stands on key; an invalid or missing key
// leaves the first row current, and the result says which case happened.
bool ListPanel::reopenOn(const QVariant& key) {
  bool found = false;
  {
    // Browsing reads committed data through the read-only transaction: reopening sees every
    // change committed meanwhile, and nothing is held open while the list waits.
    FreezeGrid freeze(grid_);
    currentQuery().close();
    currentModel()->refresh();
    found = key.isValid() && grid_->locate(keyField, key);
    if (!found) grid_->first();
  }
  SetWithRights();
  emit reopened();
  return found;
}

int ListPanel::currentKey() const {
  const QVariant v = grid_->currentValue(keyField);
  // -1 means there is no current row.
  return v.isValid() ? v.toInt() : -1;
}

QVariant ListPanel::currentValue(const QString& field) const {
  return grid_->currentValue(field);
}

QString ListPanel::statusText() const {
  const QVariant v = grid_->currentValue(keyField);
  return v.isValid() ? QStringLiteral("Код= ") + v.toString() : QStringLiteral("Нет записей");
}

void ListPanel::SetWithRights() {
  const bool hasRow = grid_->currentValue(keyField).isValid();
  // With rights kAdd|kEdit and an empty list, add is on while edit and delete are off, since they
  // need a row.
  if (add_) add_->setEnabled(rights & rights::kAdd);
  if (edit_) edit_->setEnabled((rights & rights::kEdit) && hasRow);
  if (del_) del_->setEnabled((rights & rights::kDelete) && hasRow);
}

void ListPanel::add() {
  if (!(rights & rights::kAdd)) {
    msg::warning(kNoRights, kWarning);
    return;
  }
  // addRow gives the new record's key, or an invalid value, in which case the reopened list stands
  // on its first row.
  const QVariant key = addRow ? addRow() : QVariant();
  try {
    reopenOn(key);
  } catch (const db::DbError&) {
    msg::error(QStringLiteral("Ошибка добавления/корректировки записи."), kError);
  }
}

void ListPanel::edit() {
  if (!(rights & rights::kEdit)) {
    msg::warning(kNoRights, kWarning);
    return;
  }
  const QVariant key = grid_->currentValue(keyField);
  if (!key.isValid()) return;
  // editRow may name another row to stand on; an invalid answer falls back to the edited key.
  QVariant standOn = editRow ? editRow(key) : key;
  if (!standOn.isValid()) standOn = key;
  try {
    reopenOn(standOn);
  } catch (const db::DbError&) {
    msg::error(QStringLiteral("Ошибка добавления/корректировки записи."), kError);
  }
}

void ListPanel::remove() {
  if (!(rights & rights::kDelete)) {
    msg::warning(kNoRights, kWarning);
    return;
  }
  const QVariant key = grid_->currentValue(keyField);
  if (!key.isValid()) return;
  const QString question =
      deleteQuestion ? deleteQuestion() : QStringLiteral("Действительно удалить запись ?");
  const QString caption = QStringLiteral("Запрос на удаление");
  // askOkCancel chooses an Ok/Cancel confirmation instead of msg::confirm.
  const bool yes = askOkCancel ? msg::show(msg::Kind::Confirmation, question, caption,
                                           msg::Ok | msg::Cancel, msg::Ok) == msg::Ok
                               : msg::confirm(question, caption);
  if (!yes) {
    if (tellDeclined)
      msg::info(QStringLiteral("Удаление данных отменено."), QStringLiteral("Сообщение"));
    return;
  }
  // Where to stand afterwards: the next row, or the one before when the last goes.
  const int row = grid_->currentRow();
  QueryModel* model = grid_->queryModel();
  // Fetching more loads the row after the current one when the model loads in parts.
  if (model->canFetchMore({})) model->fetchMore({});
  // From row 4 of 10 the list stands on row 5, and from the last row 9 on row 8. With only row 0,
  // -1 gives an invalid key, and the reopened list stands on its first row.
  const int neighbour = row + 1 < model->rowCount() ? row + 1 : row - 1;
  const QVariant next = neighbour >= 0 ? model->value(neighbour, keyField) : QVariant();
  db::Transaction& tr = ctx_.trList;
  try {
    // The delete and afterDelete share one transaction, so they are committed or rolled back
    // together.
    tr.start();
    db::Query del(ctx_.db, &tr);
    del.setSql(listsql::deleteStatement(deleteSql, tableName, keyField));
    del.param(deleteSql.isEmpty() ? QStringLiteral("ID") : keyField).setValue(key);
    del.exec();
    if (afterDelete) afterDelete(tr, key.toInt());
    tr.commit();
  } catch (const db::DbError& e) {
    try {
      // A failing rollback is swallowed, so the message shows the first error.
      tr.rollback();
    } catch (const db::DbError&) {
    }
    // Without a known reason only the general message is shown.
    const QString why = db::knownReason(e);
    msg::error(QStringLiteral("Ошибка удаления записи. Удаление данных отменено.") +
                   (why.isEmpty() ? QString() : QStringLiteral("\n") + why),
               kError);
    return;
  }
  try {
    // The delete is already committed here; a failure while reopening is reported on its own.
    reopenOn(next);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), kError);
  }
  // deleted is called even when the reopen failed.
  if (deleted) deleted(key.toInt());
}

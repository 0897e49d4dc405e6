/*
 * Edits an EditableModel in place and writes each changed row back through the model's post.
 * Several paths lead to a write: leaving a row, Enter with or without an open editor, the focus
 * leaving the grid, and calls to postCurrentRow or postAll. All of them go through postRow, whose
 * posting_ flag turns a nested call into a no-op while a post or removal runs. Database errors
 * from post and removal are caught and shown, and the row then stays changed. For Choice columns a
 * combo-box delegate stores the key of the entry picked, not its name.
 */
#include "framework/ui/editablegrid.h"

#include "platform/dberror.h"
#include "platform/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

// The drop-down of a Choice column: the entries of the column, the key kept with each name.
class ChoiceDelegate : public QStyledItemDelegate {
 public:
  ChoiceDelegate(const EditableModel* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    const EditableColumn* c = column(index);
    // Columns that are not Choice keep the default editor.
    if (!c) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    // Each item shows the name and carries the key as its data, so the model receives the key.
    for (const auto& [key, name] : c->choices) box->addItem(name, key);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box || !column(index)) return QStyledItemDelegate::setEditorData(editor, index);
    // A key missing from the choices gives -1 from findData, and the box then shows nothing
    // selected.
    box->setCurrentIndex(box->findData(index.data(Qt::EditRole).toLongLong()));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box || !column(index)) return QStyledItemDelegate::setModelData(editor, model, index);
    // With nothing selected the cell keeps its old value rather than being cleared.
    if (box->currentIndex() >= 0) model->setData(index, box->currentData(), Qt::EditRole);
  }

 private:
  const EditableColumn* column(const QModelIndex& index) const {
    const int i = index.column();
    // A column index outside the model's column list gets the default behaviour.
    if (i < 0 || i >= model_->columns().size()) return nullptr;
    const EditableColumn& c = model_->columns()[i];
    return c.kind == EditableColumn::Choice ? &c : nullptr;
  }
  const EditableModel* model_;
};

}  // namespace

// ----------------------------------------------------------------------------- EditableGrid

EditableGrid::EditableGrid(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  // Row height is the font height plus 6 pixels; the row header is one '*' character plus 8 pixels
  // wide.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('*')) + 8);
}

void EditableGrid::setEditableModel(EditableModel* model) {
  // Cuts every connection from the old model to this grid, so its signals stop reaching it.
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  setModel(model);
  if (model_) setItemDelegate(new ChoiceDelegate(model_, this));
  if (model_) {
    connect(model_, &EditableModel::inputRejected, this,
            [](const QString& problem) { msg::warning(problem, QStringLiteral("Внимание")); });
    // A reset can bring a different set of columns, so the widths are applied again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyColumnWidths(); });
  }
  applyColumnWidths();
}

void EditableGrid::applyColumnWidths() {
  if (!model_) return;
  const int ch = fontMetrics().averageCharWidth();
  for (int i = 0; i < model_->columns().size(); ++i) {
    const int w = model_->columns()[i].width;
    // The width is counted in average characters: a width of 10 with 7-pixel characters gives
    // 10*7+12 = 82 pixels. Zero or less leaves the section as it is.
    if (w > 0) horizontalHeader()->resizeSection(i, w * ch + 12);
  }
}

void EditableGrid::commitOpenEditor() {
  // Only an open editor holds text that is not yet in the model.
  if (state() != QAbstractItemView::EditingState) return;
  QWidget* editor = QApplication::focusWidget();
  // The focused widget has to sit inside the viewport to be this grid's editor; otherwise nothing
  // is committed.
  if (!editor || !viewport()->isAncestorOf(editor)) return;
  commitData(editor);
  // Calls the base class directly with NoHint, so closing here never reaches the post in this
  // class's closeEditor; callers post afterwards.
  QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool EditableGrid::postRow(int row) {
  // A nested call while a post runs returns true without posting (for example a focus change
  // caused by the error box). So do an unchanged row and a grid with no model.
  if (!model_ || posting_ || !model_->isChanged(row)) return true;
  posting_ = true;
  bool ok = false;
  try {
    ok = model_->post(row);
  } catch (const db::DbError& e) {
    msg::error(QStringLiteral("Ошибка сохранения данных.\n") + db::userMessage(e),
               QStringLiteral("Ошибка"));
  }
  posting_ = false;
  return ok;
}

bool EditableGrid::postCurrentRow() {
  commitOpenEditor();
  return postRow(currentIndex().row());
}

bool EditableGrid::postAll() {
  commitOpenEditor();
  if (!model_) return true;
  bool ok = true;
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->isChanged(r) && !postRow(r)) ok = false;
  return ok;
}

void EditableGrid::insertRowBelow() {
  if (!model_ || !newRowValues) return;
  // The row being left is written first, as moving to another row does.
  if (!postCurrentRow()) return;
  const int current = currentIndex().row();
  // With no current row, or the cursor past the data rows, the new row goes at the end; otherwise
  // it goes just below. Current row 2 of 5 gives 3; current row -1 gives 5.
  const int at =
      current < 0 || current >= model_->dataRowCount() ? model_->dataRowCount() : current + 1;
  const int row = model_->insertNewRow(at, newRowValues());
  int column = 0;
  while (column < model_->columns().size() && !model_->columns()[column].editable) ++column;
  setCurrentIndex(model_->index(row, column < model_->columns().size() ? column : 0));
}

bool EditableGrid::removeCurrentRow() {
  if (!model_) return false;
  commitOpenEditor();
  const int row = currentIndex().row();
  // Only data rows can be removed; a row at or past dataRowCount is refused.
  if (row < 0 || row >= model_->dataRowCount()) return false;
  if (!removeQuestion.isEmpty() &&
      !msg::confirm(removeQuestion, QStringLiteral("Запрос на удаление")))
    return false;
  posting_ = true;  // the row goes: moving off it must not write it
  bool removed = false;
  try {
    removed = model_->removeRowAt(row);
  } catch (const db::DbError& e) {
    msg::error(
        QStringLiteral("Ошибка удаления записи. Удаление данных отменено.\n") + db::userMessage(e),
        QStringLiteral("Ошибка"));
  }
  posting_ = false;
  return removed;
}

void EditableGrid::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  QWidget* now = QApplication::focusWidget();
  // A cell editor is part of the grid; a message box of the post itself is not a way out.
  if (now && (now == this || isAncestorOf(now))) return;
  if (state() == QAbstractItemView::EditingState) return;
  // The focus moving into another modal window, such as a message box, is not a way out of the
  // grid, so nothing is posted.
  if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != window()) return;
  postCurrentRow();
}

void EditableGrid::keyPressEvent(QKeyEvent* event) {
  // Insert is taken only when newRowValues is set; otherwise the key goes on to the base view.
  if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier && newRowValues) {
    insertRowBelow();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
    removeCurrentRow();
    event->accept();
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter with an editor open goes to the delegate instead; the post then comes through
  // closeEditor.
  if (enter && state() != QAbstractItemView::EditingState) {
    postCurrentRow();
    event->accept();
    return;
  }
  // Esc with no editor open reverts a changed row only; for an unchanged row the key goes on to
  // the base view.
  if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState && model_ &&
      model_->isChanged(currentIndex().row())) {
    model_->revert(currentIndex().row());
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void EditableGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // Leaving a row for another one writes it.
  if (previous.isValid() && current.row() != previous.row()) postRow(previous.row());
}

void EditableGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableView::closeEditor(editor, hint);
  // Enter in a cell: the delegate has committed the text and asks for it to be submitted.
  if (hint == QAbstractItemDelegate::SubmitModelCache) postRow(currentIndex().row());
}

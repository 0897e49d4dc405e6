#pragma once

#include "framework/editablemodel.h"

#include <QTableView>

#include <functional>

// A grid with in-place editing over an EditableModel. A row is posted when Enter is pressed
// (in a cell being edited or not) and when the cursor leaves it for another row; Esc outside a
// cell gives a changed row back its values. A failed post shows "Ошибка сохранения данных."
// with the database's message and leaves the row changed.
class EditableGrid : public QTableView {
  Q_OBJECT
 public:
  explicit EditableGrid(QWidget* parent = nullptr);

  // The model stays the caller's.
  void setEditableModel(EditableModel* model);
  EditableModel* editableModel() const { return model_; }

  // Takes the text of an open cell editor into the model.
  void commitOpenEditor();
  // Posts the row under the cursor; true when it is unchanged afterwards.
  bool postCurrentRow();
  // Posts every changed row (before the window that holds the grid saves or closes); true when
  // none is left changed.
  bool postAll();
  void applyColumnWidths();
  // Insert adds a row below the current one with these values (no Insert without them);
  // Ctrl+Delete removes the current row after this question (none: without asking).
  std::function<QVariantMap()> newRowValues;
  QString removeQuestion;
  void insertRowBelow();
  bool removeCurrentRow();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  // The row is written when the focus leaves the grid (not for one of its cell editors).
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool postRow(int row);

  EditableModel* model_ = nullptr;
  bool posting_ = false;
};

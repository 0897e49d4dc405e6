#pragma once

#include "framework/querymodel.h"

#include <QMetaObject>
#include <QTableView>

// Grid updates stay off while a list is reopened and repositioned.
class FreezeGrid {
 public:
  explicit FreezeGrid(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
  ~FreezeGrid() { w_->setUpdatesEnabled(true); }
  FreezeGrid(const FreezeGrid&) = delete;
  FreezeGrid& operator=(const FreezeGrid&) = delete;

 private:
  QWidget* w_;
};

// A read-only grid over a QueryModel: whole rows are selected, a click on a column title sorts,
// typing searches the current column, widths given in characters are applied. Rows are named
// by the model's row numbers, whatever the sort shows.
class QueryGrid : public QTableView {
  Q_OBJECT
 public:
  explicit QueryGrid(QWidget* parent = nullptr);

  // The model stays the caller's; the grid owns the sorting proxy.
  void setQueryModel(QueryModel* model);
  QueryModel* queryModel() const { return proxy_ ? proxy_->queryModel() : nullptr; }
  QuerySortModel* sortModel() const { return proxy_; }

  // The model's row under the cursor, -1 when none.
  int currentRow() const;
  // Puts the cursor on a model row (nothing when it is outside).
  void setCurrentRow(int row);
  // Puts the cursor on the first row shown, when there is one.
  void first();
  // Moves to the row whose field equals value, or to the first row when none does; true when
  // found. Throws db::DbError as QueryModel::rowOf does.
  bool locate(const QString& field, const QVariant& value);
  // A field of the current row; invalid when there is no row.
  QVariant currentValue(const QString& field) const;
  void applyColumnWidths();

  void keyboardSearch(const QString& search) override;

 signals:
  // The model's row under the cursor changed (-1: none).
  void currentRowChanged(int row);

 private:
  QuerySortModel* proxy_ = nullptr;
  QMetaObject::Connection resetConnection_;
};

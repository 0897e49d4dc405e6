/*
 * Shows a caller-owned QueryModel, read-only, through a QuerySortModel that the grid creates and
 * owns. Every row number passed in or out is a model row: currentRow maps the view's index back
 * through the proxy and setCurrentRow maps forward, so sorting never changes them. Until
 * setQueryModel is given a model, the row methods do nothing or return -1.
 */
#include "framework/ui/querygrid.h"

#include "platform/dberror.h"

#include <QHeaderView>

// --------------------------------------------------------------------------------- QueryGrid

QueryGrid::QueryGrid(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  setWordWrap(false);
  verticalHeader()->setVisible(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setHighlightSections(false);
  // The query's own order until a title is clicked.
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  horizontalHeader()->setSortIndicatorShown(true);
}

void QueryGrid::setQueryModel(QueryModel* model) {
  // Drops the reset hook of the previous model, so a model no longer shown cannot emit for this
  // grid.
  disconnect(resetConnection_);
  auto* old = proxy_;
  proxy_ = model ? new QuerySortModel(model, this) : nullptr;
  setModel(proxy_);
  // The old proxy is deleted only after setModel has moved the view to the new one, so the view
  // never points at a freed model.
  delete old;
  if (!proxy_) return;
  setSortingEnabled(true);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex&, const QModelIndex&) { emit currentRowChanged(currentRow()); });
  // A reset leaves no current row, and the selection model says nothing of it.
  resetConnection_ = connect(model, &QAbstractItemModel::modelReset, this, [this] {
    if (currentRow() < 0) emit currentRowChanged(-1);
  });
  applyColumnWidths();
}

void QueryGrid::applyColumnWidths() {
  const QueryModel* m = queryModel();
  if (!m) return;
  // A character of the lists is mostly a Cyrillic letter, wider than the font's average.
  static const QString letters = QStringLiteral("абвгдежзийклмнопрстуфхцчшщъыьэюя");
  // The font's advance for all 32 letters, divided by 32. Example: at 256 px, ch is 8, so a column
  // of width 10 gets 92 px unless its title needs more. A width of 0 keeps the current width.
  const double ch = double(fontMetrics().horizontalAdvance(letters)) / letters.size();
  // Never narrower than the column's title.
  for (int i = 0; i < m->columns().size(); ++i)
    setColumnWidth(i, std::max(m->columns()[i].width > 0 ? int(m->columns()[i].width * ch) + 12
                                                         : columnWidth(i),
                               horizontalHeader()->sectionSizeHint(i)));
}

int QueryGrid::currentRow() const {
  if (!proxy_) return -1;
  // An invalid current index maps to an invalid source index, which gives -1.
  const QModelIndex i = proxy_->mapToSource(currentIndex());
  return i.isValid() ? i.row() : -1;
}

void QueryGrid::setCurrentRow(int row) {
  if (!queryModel() || row < 0 || row >= queryModel()->rowCount()) return;
  // Keeps the cursor's column, or uses column 0 when there is no current index (column -1).
  const int column = std::max(currentIndex().column(), 0);
  const QModelIndex i = proxy_->mapFromSource(proxy_->queryModel()->index(row, column));
  if (!i.isValid()) return;
  setCurrentIndex(i);
  scrollTo(i);
}

bool QueryGrid::locate(const QString& field, const QVariant& value) {
  QueryModel* m = queryModel();
  if (!m) return false;
  const int row = m->rowOf(field, value);
  if (row >= 0) {
    setCurrentRow(row);
    return true;
  }
  // When nothing matches, the cursor still moves: to the first row in the sorted order, which need
  // not be model row 0.
  first();
  return false;
}

void QueryGrid::first() {
  if (!proxy_ || proxy_->rowCount() == 0) return;
  const QModelIndex i = proxy_->index(0, std::max(currentIndex().column(), 0));
  setCurrentIndex(i);
  scrollTo(i);
}

QVariant QueryGrid::currentValue(const QString& field) const {
  const int row = currentRow();
  return row < 0 || !queryModel() ? QVariant() : queryModel()->value(row, field);
}

void QueryGrid::keyboardSearch(const QString& search) {
  // A search that skipped the rows not yet fetched would miss what the person looks for.
  if (QueryModel* m = queryModel()) m->fetchAll();
  QTableView::keyboardSearch(search);
}

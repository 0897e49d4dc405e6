#pragma once

#include "framework/context.h"
#include "framework/ui/querygrid.h"
#include "platform/query.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QueryModel;
class QAction;
struct QueryColumn;

// The rows of one list with Add, Edit and Delete under a rights mask: the body of every list
// window, and on its own the line lists an editor keeps in its tabs. The grid reads the list
// query (or the filtered one while a filter is on); every change ends with a full commit of the
// list transaction and the list reopened on the row changed.
class ListPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ListPanel(FrameworkContext& ctx, QWidget* parent = nullptr);
  ~ListPanel() override;

  // What the panel works on.
  QString keyField;
  QString deleteSql;  // empty: "DELETE FROM table WHERE key=:ID"
  QString tableName;
  int rights = 0;
  // Add and Edit open the caller's editor; each returns the key to stand on afterwards (invalid:
  // the first row).
  std::function<QVariant()> addRow;
  std::function<QVariant(const QVariant& key)> editRow;
  // Runs after the row is deleted, before the commit, in the same transaction.
  std::function<void(db::Transaction&, int key)> afterDelete;
  // Runs once the deletion is committed and the rows are read again.
  std::function<void(int key)> deleted;
  // The question asked before a row is deleted, made from the current row; unset: the general
  // "Действительно удалить запись ?".
  std::function<QString()> deleteQuestion;

  // How Delete asks and answers: a list window asks Yes/No and says "Удаление данных отменено."
  // when declined; the line tabs of an editor ask OK/Cancel, and some say nothing when declined.
  bool askOkCancel = false;
  bool tellDeclined = true;

  QueryGrid* grid() const { return grid_; }
  db::Query& listQuery() { return qryList_; }
  db::Query& filterQuery() { return qryFlt_; }
  // The query shown: the list's, or the filtered one while the filter is on.
  db::Query& currentQuery() { return filtered_ ? qryFlt_ : qryList_; }
  QueryModel* currentModel() const;
  void setColumns(const QList<QueryColumn>& columns);
  // The actions whose state follows the rights and the current row.
  void setActions(QAction* add, QAction* edit, QAction* del);

  // Opens the list query (its text set by the caller) on the first row; throws db::DbError.
  void open();
  // Shows the filtered query (opened here; throws db::DbError, the list stays shown), or the
  // list again standing on the same row.
  void showFiltered();
  void showUnfiltered();
  bool filtered() const { return filtered_; }
  // Closes the shown query, commits the list transaction and reopens on the key (or the first
  // row); true when the key was found.
  bool reopenOn(const QVariant& key);

  int currentKey() const;  // -1 when there is none
  QVariant currentValue(const QString& field) const;
  QString statusText() const;

  void add();
  void edit();
  void remove();
  void SetWithRights();

 signals:
  // The rows were read again (after a change or a filter).
  void reopened();

 private:
  FrameworkContext& ctx_;
  db::Query qryList_;
  db::Query qryFlt_;
  QueryModel* listModel_;
  QueryModel* fltModel_;
  QueryGrid* grid_;
  bool filtered_ = false;
  QAction* add_ = nullptr;
  QAction* edit_ = nullptr;
  QAction* del_ = nullptr;
};

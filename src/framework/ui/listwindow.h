#pragma once

#include "framework/context.h"
#include "framework/listspec.h"
#include "framework/ui/abstrform.h"
#include "framework/ui/querygrid.h"
#include "platform/query.h"

namespace db {
class DbError;
}

#include <QDialog>

#include <functional>
#include <optional>

class ListPanel;
class QLabel;
class QLineEdit;
class QMenu;

// "Поиск": the text that Find and Filter look for.
class TfmAbstrFndRef : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAbstrFndRef(QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  // Shows the dialog; the typed text, or nullopt when it was closed without OK.
  std::optional<QString> ask();

 private:
  QLineEdit* edit_;
};

// The list window of every reference book and journal: a read-only grid over one query, quick
// search as you type, Find / Find next / Filter, Add / Edit / Delete under a rights mask, and
// Choose, which in select mode returns the current row.
class TfmAbstrLsRef0 : public TfmAbstrForm {
  Q_OBJECT
 public:
  TfmAbstrLsRef0(FrameworkContext& ctx, ListSpec spec, QWidget* parent = nullptr);
  ~TfmAbstrLsRef0() override;

  // Opens the list on the row of key and shows it modally: 1 chosen (OK), 2 closed, 0 when the
  // list could not be opened (the reason has been shown).
  int Execute(int key, int rights, bool selectMode);
  // The key of the current row; -1 when there is none.
  int currentKey() const;
  QVariant currentValue(const QString& field) const;

  const ListSpec& spec() const { return spec_; }
  TEdRefParams& Params() { return params_; }
  bool filterOn() const { return filterOn_; }
  const QString& quickSearchText() const { return quickSearch_; }
  ListPanel* panel() const { return panel_; }
  QueryGrid* grid() const;
  db::Query& currentQuery();
  QString statusText() const;
  RecordEditor& editor();

  QAction* addAction_ = nullptr;
  QAction* editAction_ = nullptr;
  QAction* delAction_ = nullptr;
  QAction* choiceAction_ = nullptr;
  QAction* findAction_ = nullptr;
  QAction* findNextAction_ = nullptr;
  QAction* filterAction_ = nullptr;

  // The operations; a list with behaviour of its own replaces them and calls the base's.
  virtual void AddActionExecute();
  virtual void EditActionExecute();
  virtual void DelActionExecute();
  virtual void ChoiceActionExecute();
  virtual void FindActionExecute();
  virtual void FindNextActionExecute();
  virtual void FilterActionExecute();
  void typeQuickSearch(QChar c);
  void eraseQuickSearch();
  void SetWithRights();

  // Typing after a pause this long starts the quick search afresh, as does a click in the grid.
  static constexpr qint64 kQuickSearchPauseMs = 1500;
  // The clock of that pause, in milliseconds (a steady one unless a test gives its own).
  void setQuickSearchClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

 protected:
  // Sets the configuration; the base takes it from the description.
  virtual void Configure() {}
  // The message of a list, filter or find query that could not be opened.
  static void showOpenError(const db::DbError& e);
  // The same for Find and Filter, which also meet text the database's code page cannot hold.
  static void showSearchError(const db::DbError& e);
  virtual void AfterDelete(db::Transaction& tr, int key);
  // The four lines Find and Filter start from.
  QStringList searchBase() const;
  // The key of the first row at or after the typed text in the list's order, asked of the
  // database so that rows not yet read are found as well; an invalid key when no row is. No
  // value: the list asks nothing, and its rows are compared as they are read.
  virtual std::optional<QVariant> QuickSearchKey(const QString& typed);
  bool eventFilter(QObject* watched, QEvent* e) override;
  void restoreState() override;
  void saveState() override;

  FrameworkContext& ctx_;
  ListSpec spec_;

 private:
  void incrementalSearch();
  void clearQuickSearch();
  void updateStatus();
  TfmAbstrFndRef* findDialog();

  int rights_ = 0;
  bool selectMode_ = false;
  bool filterOn_ = false;
  QString sortField_;
  QString quickSearch_;
  std::function<qint64()> clock_;
  std::optional<qint64> lastTyped_;
  TEdRefParams params_;
  ListPanel* panel_;
  db::Query qryQuerySet_;
  QLabel* searchCaption_;
  QLabel* searchText_;
  TfmAbstrFndRef* findDialog_ = nullptr;
  std::unique_ptr<RecordEditor> editor_;
};

// The list window with a tool bar; the filter button stays pressed while the filter is on.
class TfmAbstrLsRef : public TfmAbstrLsRef0 {
  Q_OBJECT
 public:
  TfmAbstrLsRef(FrameworkContext& ctx, ListSpec spec, QWidget* parent = nullptr);
};

// Runs a list window made for one use: the key of the row chosen when it ended with OK, else -1.
// Every picker ends here, whatever list window it makes.
int runPicker(TfmAbstrLsRef0& window, int key, int rights, bool selectMode);
// Opens a described list: the chosen key when it ended with OK, else -1.
int pickFromList(FrameworkContext& ctx, const ListSpec& spec, int key, int rights, bool selectMode,
                 QWidget* parent = nullptr);
// Registers a described list as the picker of that name.
void registerList(const PickerId& picker, ListSpec spec);

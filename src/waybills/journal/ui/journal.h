#pragma once

#include "framework/ui/listwindow.h"
#include "waybills/journal/journalsql.h"
#include "waybills/journal/printplan.h"

class QLabel;

// "Журнал путевых листов.": the waybills that departed in the working period and pass the
// choices of the task parameters, narrowed to the subdivisions of a restricted user. Find and
// Filter search the numbers of the waybills shown. F2 moves a waybill to another accounting
// date; the print actions print the waybills shown on their forms.
class TfmLsApl : public TfmAbstrLsRef {
  Q_OBJECT
 public:
  TfmLsApl(FrameworkContext& ctx, journal::Filter filter, QWidget* parent = nullptr);

  // The description of the journal: statements, columns and editor (without its query, which
  // depends on the choices and is written when the journal opens).
  static ListSpec describe();

  const journal::Filter& filter() const { return filter_; }
  QString periodText() const;

  // The waybills shown, first to last, with the form each is printed on. Throws db::DbError.
  QList<waybillprint::Row> printRows();
  // The keys of the waybills shown, first to last.
  QList<int> shownKeys();

  void aCalcExecute();
  void aPrintExecute();
  void aPrnPrilPLExecute();
  void aPrintSelExecute();

  QAction* aCalc = nullptr;
  QAction* aPrint = nullptr;
  QAction* aPrnPrilPL = nullptr;
  QAction* aPrintSel = nullptr;

 protected:
  void Configure() override;
  void AfterDelete(db::Transaction& tr, int key) override;
  // Quick search goes by the number order, asking the database for the first waybill shown
  // whose number is at or after the typed one.
  std::optional<QVariant> QuickSearchKey(const QString& typed) override;

 private:
  void updateOwnActions();
  // Runs a plan on the installed printer, or says that the forms are not there yet.
  void runPlan(const waybillprint::Plan& plan, const QAction* action, bool askPreview);

  journal::Filter filter_;
  QLabel* period_;
};

#pragma once

#include "app/user.h"
#include "framework/ui/abstrform.h"
#include "waybills/recalc/recalc.h"

class DateField;
class LookupBox;
class QAbstractTableModel;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
struct FrameworkContext;

// "Пересчет путевых листов": the norm, the actual consumption and the remainders of the
// waybills of a period worked out again from what is stored on them, optionally with the fuel
// carried anew from each waybill to the next; every change is shown before anything is written,
// and written all together or not at all.
class TfmRecalc : public TfmAbstrForm {
  Q_OBJECT
 public:
  TfmRecalc(FrameworkContext& ctx, const TUser& user, const recalc::Settings& settings,
            const QDate& from, const QDate& to, int car = 0, QWidget* parent = nullptr);
  ~TfmRecalc() override;

  // "Рассчитать": the changes of the period and vehicles chosen, behind a progress window that
  // can stop the work. False when nothing was calculated (the person was told why, or stopped
  // it).
  bool calculate();
  // "Записать": after the person agrees, every change in one transaction. False when nothing
  // was written.
  bool write();
  // "Сохранить список": the changes and notes as tab-separated text in UTF-8. False (and a
  // message) when the file cannot be written.
  bool saveList(const QString& path);

  // The progress window's own answer in place of a person's, for tests: called with the
  // progress, false stops the work.
  void setProgressObserver(recalc::Progress observer) { observer_ = std::move(observer); }

  DateField* fromField() const { return from_; }
  DateField* toField() const { return to_; }
  QCheckBox* allVehiclesBox() const { return allVehicles_; }
  LookupBox* vehicleBox() const { return vehicle_; }
  QCheckBox* fuelChainBox() const { return fuelChain_; }
  QPushButton* calculateButton() const { return calculate_; }
  QPushButton* writeButton() const { return write_; }
  QPushButton* saveButton() const { return save_; }
  QTableView* changesView() const { return changesView_; }
  QTableView* notesView() const { return notesView_; }
  QLabel* summaryLabel() const { return summary_; }
  const recalc::Result& result() const { return result_; }
  bool written() const { return written_; }

 private:
  // The list shown belongs to the choices it was calculated for: a new choice takes it away, so
  // that nothing is written for a period or vehicle other than the one shown.
  void clearResult(const QString& status = {});
  void showResult();
  void updateButtons();
  void askAndSave();

  FrameworkContext& ctx_;
  TUser user_;
  recalc::Settings settings_;
  DateField* from_;
  DateField* to_;
  QCheckBox* allVehicles_;
  LookupBox* vehicle_;
  QCheckBox* fuelChain_;
  QPushButton* calculate_;
  QPushButton* write_;
  QPushButton* save_;
  QTableView* changesView_;
  QTableView* notesView_;
  QLabel* changesCaption_;
  QLabel* notesCaption_;
  QLabel* summary_;
  QAbstractTableModel* changesModel_;
  QAbstractTableModel* notesModel_;
  recalc::Result result_;
  bool calculated_ = false;
  bool written_ = false;
  recalc::Progress observer_;
};

// Registers the window as the work of the menu item "Пересчет путевых листов" (TfmRecalc).
void registerRecalc();

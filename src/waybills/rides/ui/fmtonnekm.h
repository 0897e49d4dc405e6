#pragma once

#include "framework/ui/editwindow.h"
#include "framework/ui/listwindow.h"

class QLabel;

// "Тоннокилометры.": the tonne-km lines of one waybill, with the tonnes and tonne-km they add up
// to. Lines made from the rides show with empty tonnes and add nothing (tonnekm.h).
class TfmLsATnkm : public TfmAbstrLsRef {
  Q_OBJECT
 public:
  TfmLsATnkm(FrameworkContext& ctx, int roadlist, QWidget* parent = nullptr);

  static ListSpec describe(int roadlist);

  QLabel* tonnesLabel() const { return tonnes_; }
  QLabel* tonneKmLabel() const { return tonneKm_; }

 private:
  void showTotals();

  int roadlist_;
  QLabel* tonnes_;
  QLabel* tonneKm_;
};

// One load: tonnes carried, kilometres, trips. Empty tonnes and kilometres are saved as 0 and
// no trips as one.
class TfmEdATnkm : public TfmAbstrEdRef {
  Q_OBJECT
 public:
  TfmEdATnkm(FrameworkContext& ctx, int roadlist, QWidget* parent = nullptr);

 protected:
  void BindNameField(const TEdRefParams& params) override;
  bool BeforeSave() override;
  void showEvent(QShowEvent* e) override;

 private:
  int roadlist_;
  QWidget* tonnes_;
};

// Registers the list as the picker PickTonneKm, opened on the waybill of the run's TnkmWaybill.
void registerTonneKmList();

#pragma once

#include "waybills/editor/ui/lineeditor.h"
#include "waybills/fuel/norm.h"
#include "waybills/rides/rides.h"

#include <optional>

class QLabel;

// "Обратная сторона.": the editor of one ride of a waybill, opened by the rides tab. A new ride
// starts where the waybill's rides have got to (rides.h); leaving a box applies its rule and
// works out the ride's norm again. The repair and loading times, the passes, the norm and the
// norm switches are kept in the record but not shown: a ride takes them from the waybill.
class TfmEdAplRides : public TfmEdWaybillLine {
  Q_OBJECT
 public:
  explicit TfmEdAplRides(FrameworkContext& ctx, QWidget* parent = nullptr);

  // The ride of key (0: a new one) of the waybill driven by car; the key of the ride the window
  // holds when it closes, -1 when it holds none.
  int ExecuteLine(int roadlist, int car, int key);

  static TEdRefParams params(int roadlist);

 protected:
  void RecordOpened() override;
  bool BeforeSave() override;

 private:
  void installRules();
  LeaveResult apply(const rides::RuleResult& result);
  void recomputeNorm();
  void showNormLabels();

  rides::RideWaybill waybill_;
  std::optional<headerrules::VehicleCard> card_;
  norm::RideNormInput normBase_;
  QLabel* waybillNorm_ = nullptr;
  QLabel* ridesNorm_ = nullptr;
};

// Registers the ride and client-line editors as the openers EditRideLine and EditClientLine,
// and the tonne-km list as the picker PickTonneKm.
void registerRideWindows();

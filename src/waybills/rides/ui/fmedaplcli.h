#pragma once

#include "waybills/editor/headerrules.h"
#include "waybills/editor/ui/lineeditor.h"

#include <optional>

class QLabel;

// "Ездки(клиенты).": the editor of one client-service line of a waybill, opened by the client
// tab. A new line starts where the waybill's client lines have got to (clientlines.h); the
// dates, times and odometer follow the rules of every line of a waybill (rides.h). Beside the
// line: what the waybill and its client lines add up to.
class TfmEdAplCli : public TfmEdWaybillLine {
  Q_OBJECT
 public:
  explicit TfmEdAplCli(FrameworkContext& ctx, QWidget* parent = nullptr);

  // The line of key (0: a new one) of the waybill driven by car; the key of the line the window
  // holds when it closes, -1 when it holds none.
  int ExecuteLine(int roadlist, int car, int key);

  static TEdRefParams params(int roadlist);

 protected:
  void RecordOpened() override;
  bool BeforeSave() override;
  void showEvent(QShowEvent* e) override;

 private:
  void installRules();
  LeaveResult apply(const headerrules::RuleResult& result);
  void showFigures();

  std::optional<headerrules::VehicleCard> card_;
  QLabel* waybillKm_ = nullptr;
  QLabel* waybillTime_ = nullptr;
  QLabel* linesKm_ = nullptr;
  QLabel* linesTime_ = nullptr;
};

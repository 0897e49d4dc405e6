#pragma once

#include "framework/ui/editwindow.h"

// The editor of one line of a waybill (a fill, a ride, a client service): no name box, its
// statements in the list transaction as the lines' own list would run them, every save committed,
// and the key of the line it holds when it closes.
class TfmEdWaybillLine : public TfmAbstrEdRef {
  Q_OBJECT
 public:
  TfmEdWaybillLine(FrameworkContext& ctx, const QString& name, QWidget* parent = nullptr);

 protected:
  // Shows the line of key (0: a new one) of the waybill driven by car (0: not needed) modally;
  // the key of the line the window holds when it closes, -1 when it holds none (a new line not
  // saved).
  int runLine(const TEdRefParams& params, int roadlist, int car, int key);
  void BindNameField(const TEdRefParams& params) override;

  int roadlist_ = 0;
  int car_ = 0;
};

#pragma once

#include "waybills/editor/ui/lineeditor.h"

class QLabel;

// The editor of one fuel line of a waybill ("Заправки."): its type, fill kind, fuel, the
// subdivision that issued it, litres and dates, beside what the waybill's header and its other
// lines hold. Save stores the line and closes the window.
class TfmEdAplGsm : public TfmEdWaybillLine {
  Q_OBJECT
 public:
  explicit TfmEdAplGsm(FrameworkContext& ctx, QWidget* parent = nullptr);

  // The line of key (0: a new line of the default type) on the waybill; the key of the line
  // the window holds when it closes, -1 when it holds none (a new line not saved).
  int ExecuteLine(int roadlist, int key, int defaultType);

  // The description handed to the base editor for the waybill's lines.
  static TEdRefParams params(int roadlist);

 protected:
  void RecordOpened() override;
  bool BeforeSave() override;
  void AfterSave() override;

 private:
  void showTypeFields();
  void showWaybillFigures();

  int defaultType_ = 1;
  QLabel* litLabel_ = nullptr;
  QWidget* normLit_ = nullptr;
  QLabel* header_[3] = {};
  QLabel* lines_[3] = {};
};

// Registers the fuel-line editor as the opener the waybill editor's fuel tab calls.
void registerFuelLineEditor();

#pragma once

#include "framework/ui/abstrform.h"
#include "waybills/parts/additionalhours.h"

struct FrameworkContext;
class EditableGrid;
class EditableModel;
class QLabel;

// "Ввод часов по доп. отработкам": the hours and minutes a waybill's vehicle worked under each
// of its additional norms, with the litres they come to. Closing the window stores them.
class TfmRLDopNorm : public TfmAbstrForm {
  Q_OBJECT
 public:
  TfmRLDopNorm(FrameworkContext& ctx, QWidget* parent = nullptr);

  // Shows the norms of the vehicle with the waybill's hours; 0 when the hours were stored on
  // closing, -1 when they could not be read or stored.
  int ExecuteHours(int roadlist, int car);

  EditableGrid* grid() const { return grid_; }
  QLabel* totalLabel() const { return total_; }
  // The rows as the grid holds them.
  std::vector<additional::Row> rows() const;

  void done(int result) override;

 private:
  void showTotal();

  FrameworkContext& ctx_;
  EditableModel* model_ = nullptr;
  EditableGrid* grid_ = nullptr;
  QLabel* total_ = nullptr;
  int roadlist_ = 0;
  int decPl_ = 2;
  int result_ = -1;
};

#pragma once

#include "framework/ui/abstrform.h"
#include "waybills/parts/routeparts.h"

struct FrameworkContext;
class QLineEdit;
class QPushButton;

// "Ввод участка пути": the bounds of one route part of a waybill, a new one or one stored. The
// boxes are linked: the end follows the start and the kilometres, the kilometres follow the
// end. "Добавить участок" stores a new part and prepares the next; "Сохранить и выйти" stores
// and closes.
class TfmAddPart : public TfmAbstrForm {
  Q_OBJECT
 public:
  TfmAddPart(FrameworkContext& ctx, QWidget* parent = nullptr);

  // The part (-1: a new one) of the waybill; the key of the part saved last, -1 when none was.
  int ExecutePart(int roadlist, int part, const headerrules::WinterPeriod& winter,
                  std::optional<routeparts::Odometer> odometer = std::nullopt);

  QLineEdit* startBox() const { return start_; }
  QLineEdit* endBox() const { return end_; }
  QLineEdit* kmBox() const { return km_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* saveButton() const { return save_; }

 private:
  void showBoxes();
  void readBoxes();
  void addPart();
  void saveAndExit();

  FrameworkContext& ctx_;
  std::optional<routeparts::PartDialog> dialog_;
  QLineEdit* start_ = nullptr;
  QLineEdit* end_ = nullptr;
  QLineEdit* km_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* exit_ = nullptr;
};

// The winter period of the run (none for a context without a data module).
headerrules::WinterPeriod winterPeriodOf(const FrameworkContext& ctx);

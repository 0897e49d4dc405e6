#pragma once

#include "framework/ui/abstrform.h"
#include "waybills/parts/routeparts.h"

struct FrameworkContext;
class EditableGrid;
class EditableModel;
class QComboBox;
class QLabel;
class QTableView;
class QToolButton;

// "Разбиение на участки": the route parts of a waybill with their litres, the norm kinds of the
// current part (ticked; at most one winter kind), and how the parts and the mileage outside
// them come to the norm. Every change is committed at once; the waybill editor recomputes the
// norm when the window closes.
class TfmRLParts : public TfmAbstrForm {
  Q_OBJECT
 public:
  TfmRLParts(FrameworkContext& ctx, QWidget* parent = nullptr);

  // The parts of the waybill; 0 when the window was shown, -1 when it could not be opened.
  // The bounds of the parts are the waybill's odometer readings as given (its editor's), else as
  // stored.
  int ExecuteParts(int roadlist, std::optional<routeparts::Odometer> odometer = std::nullopt);

  QTableView* partsGrid() const { return parts_; }
  EditableModel* partsModel() const { return partsModel_; }
  EditableGrid* kindsGrid() const { return kinds_; }
  EditableModel* kindsModel() const { return kindsModel_; }
  QComboBox* winterBox() const { return winter_; }
  QToolButton* button(const QString& name) const;
  // The figure of the panels by its object name ("lblKm", "lblKmParts", "lblRestKm", "lblTotal",
  // ...).
  QLabel* figure(const QString& name) const;
  // The key of the current part, -1 when there is none.
  int currentPart() const;

  void addPart();
  void editPart();
  void deletePart();

  void done(int result) override;

 private:
  QWidget* buildPanels();
  // Reads the parts again and stands on the part (the first when it is gone).
  void reload(int part);
  void showPanel(const routeparts::Panel& panel);
  void showKinds();
  void showWinterMultipliers();
  void currentPartChanged();
  // Stores what the kinds grid and the winter box say for the part they show.
  void saveKinds();
  void setButtons();

  FrameworkContext& ctx_;
  int decPl_ = 2;
  routeparts::Waybill waybill_;
  norm::VehicleNorms carNorms_;
  std::optional<norm::VehicleNorms> trailerNorms_;
  std::vector<routeparts::Kind> allKinds_;
  std::vector<routeparts::Part> partList_;
  int kindsPart_ = -1;  // the part whose kinds are shown
  bool showing_ = false;

  EditableModel* partsModel_ = nullptr;
  QTableView* parts_ = nullptr;
  EditableModel* kindsModel_ = nullptr;
  EditableGrid* kinds_ = nullptr;
  QComboBox* winter_ = nullptr;
  QLabel* winterCar_ = nullptr;
  QLabel* winterTrailer_ = nullptr;
  QToolButton* add_ = nullptr;
  QToolButton* edit_ = nullptr;
  QToolButton* del_ = nullptr;
};

// Registers the route parts window, the part dialog and the additional-norm hours as the
// openers the waybill editor calls ("EditRouteParts", "EditRoutePart",
// "EditAdditionalNormHours").
void registerRoutePartWindows();

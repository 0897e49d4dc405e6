#pragma once

#include "waybills/fuel/remaindersearch.h"

#include <QDialog>

#include <vector>

class DateField;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
struct FrameworkContext;

// "Поиск остатков ГСМ": the fuel a vehicle's waybills carry into a period, per fuel, and the
// clearing of a remainder that nobody accounts for any more.
class TfmFindOstGSM : public QDialog {
  Q_OBJECT
 public:
  explicit TfmFindOstGSM(FrameworkContext& ctx, QWidget* parent = nullptr);

  // Fills the vehicles and the period; false (the person told why) when they cannot be read.
  bool load();
  // Loads and shows the window modally: 0 when it was closed with its button, -1 otherwise.
  int Execute();

  // "Поиск": the remainders of the chosen vehicle and period.
  void search();
  // "Списать": clears the remainder of the current row after the person agrees, then searches
  // again.
  void writeOff();

  QComboBox* vehicleBox() const { return vehicle_; }
  DateField* fromField() const { return from_; }
  DateField* toField() const { return to_; }
  QPushButton* searchButton() const { return search_; }
  QPushButton* writeOffButton() const { return writeOff_; }
  QPushButton* closeButton() const { return close_; }
  QTableWidget* grid() const { return grid_; }
  const std::vector<remainders::Remainder>& rows() const { return rows_; }

 private:
  // The rows shown belong to the vehicle and period they were found for: a change of either
  // takes them away, so that nothing is cleared on a vehicle other than the one shown.
  void clearResult();
  void showRows();
  void updateButtons();
  bool autoWriteSubdiv() const;

  FrameworkContext& ctx_;
  QComboBox* vehicle_;
  DateField* from_;
  DateField* to_;
  QPushButton* search_;
  QTableWidget* grid_;
  QLabel* found_;
  QPushButton* writeOff_;
  QPushButton* close_;
  std::vector<remainders::Remainder> rows_;
};

// Registers the window as the opener "SearchFuelRemainders" and as the work of the menu item
// that opens it (TfmFindOstGSM).
void registerRemainderSearch();

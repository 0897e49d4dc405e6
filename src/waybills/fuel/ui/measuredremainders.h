#pragma once

#include "framework/ui/editwindow.h"
#include "framework/ui/listwindow.h"

#include <QDate>

class LookupBox;
class QLabel;
struct TUser;

namespace db {
class Database;
class Transaction;
}  // namespace db

// The fuel found in the tanks by a check (AVOSTF): at most one row per vehicle and control date.
namespace measuredremainders {

// True when another row than `except` (0 for a new row) holds a remainder of the vehicle on the
// date.
bool taken(db::Database& database, db::Transaction& tr, int car, const QDate& date, int except);

}  // namespace measuredremainders

// "Фактические остатки в баках.": the remainders measured on the control date, the working
// date of the run. A restricted user sees those of the vehicles of his subdivisions (or of none).
class TfmLsAostf : public TfmAbstrLsRef {
  Q_OBJECT
 public:
  TfmLsAostf(FrameworkContext& ctx, const QDate& controlDate, const TUser* user = nullptr,
             QWidget* parent = nullptr);

  // The description of the list of that date, editor included; the litres are shown with decPl
  // decimals.
  static ListSpec describe(const QDate& controlDate, const TUser* user, int decPl);

  const QDate& controlDate() const { return date_; }
  QLabel* dateLabel() const { return dateLabel_; }

 private:
  QDate date_;
  QLabel* dateLabel_;
};

// One measured remainder: control date, vehicle, litres. A new row starts on the control date
// with 0 litres. A row without a vehicle, or for a vehicle that has a remainder on that date
// already, is refused.
class TfmEdAostf : public TfmAbstrEdRef {
  Q_OBJECT
 public:
  TfmEdAostf(FrameworkContext& ctx, const QDate& controlDate, const TUser* user = nullptr,
             QWidget* parent = nullptr);

  LookupBox* vehicleBox() const { return vehicle_; }
  QWidget* dateBox() const { return date_; }
  QWidget* litresBox() const { return litres_; }

 protected:
  // The list's name (the state number) is not a column of the row: no name box.
  void BindNameField(const TEdRefParams& params) override;
  void RecordOpened() override;
  bool BeforeSave() override;
  void showEvent(QShowEvent* e) override;

 private:
  QDate controlDate_;
  QWidget* date_;
  LookupBox* vehicle_;
  QWidget* litres_;
};

// Registers the list as the picker PickFuelRemainder, opened on the working date of the run.
void registerMeasuredRemainders();

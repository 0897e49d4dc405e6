#pragma once

#include "framework/ui/editwindow.h"

class QCheckBox;
class QFormLayout;
class QLabel;

// Takes a box out of its row of the form, without the row's caption; the box stays its owner's,
// to be laid out elsewhere. The one way the editors of the reference books rearrange their
// described fields.
void takeOutOfForm(QFormLayout* form, QWidget* box);

// The record editor of the vehicle books with what several of them need beyond the described
// fields: check boxes on 0/1 columns, fields laid out by the editor itself, and one place to
// refresh what the editor shows besides its boxes whenever the record is shown anew (on showing
// and after a cancel).
class TfmEdVehicleBook : public TfmAbstrEdRef {
  Q_OBJECT
 public:
  TfmEdVehicleBook(FrameworkContext& ctx, const QString& name, QWidget* parent = nullptr);

 public:
  // The state number and mark shown by addVehicleHeader.
  QString vehicleText() const;

 protected:
  // Labels with the state number and mark of the record's vehicle (column CAR), for the editors
  // of a vehicle's own rows (prices, norms); showVehicleHeader fills them.
  void addVehicleHeader();
  void showVehicleHeader();
  // A check box on a 0/1 column (the framework's check field: only a change by the person is
  // written), added to the form (or to the given layout when not null).
  QCheckBox* addFlag(const QString& field, const QString& label, QFormLayout* into = nullptr);
  // A described field taken out of the form, for the editor to lay out; still bound.
  QWidget* takeField(const FieldSpec& field);
  // A described field in a form of the editor's own.
  QWidget* addFieldTo(QFormLayout* form, const FieldSpec& field);
  // Whatever the editor shows besides its bound boxes.
  virtual void recordShown() {}
  void showEvent(QShowEvent* e) override;

  // A record value as a whole number; null is 0.
  int intValue(const QString& field);
  bool isNull(const QString& field);

 private:
  QLabel* stnumber_ = nullptr;
  QLabel* mark_ = nullptr;
};

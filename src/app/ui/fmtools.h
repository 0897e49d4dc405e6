#pragma once

#include "app/tasksparams.h"

#include <QDialog>

#include <array>
#include <functional>

class LookupBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TDM;

// "Настройка параметров задач": the working date, the period and the current choices of the
// settings of the run. Every choice is written through at once; "Продолжить" confirms, "Нет"
// does not undo what was chosen.
class TfmTools : public QDialog {
  Q_OBJECT
 public:
  TfmTools(TDM& dm, TBsp& bsp, const TUser& user, ParamMask mask, QWidget* parent = nullptr);
  ~TfmTools() override;

  TaskParams& params() { return params_; }

  // Opens a field's list with rights in select mode and returns the key chosen, -1 when none
  // (the registered pickers by default; tests put stand-ins here).
  using Picker = std::function<int(const PickerId& picker, int rights)>;
  void setPicker(Picker picker) { picker_ = std::move(picker); }

  // The box of a field: a QDateEdit, a LookupBox or a QComboBox.
  QWidget* fieldWidget(TaskField f) const;
  LookupBox* lookupBox(TaskField f) const;
  QComboBox* comboBox(TaskField f) const;  // the combo of any box but a date
  QLabel* captionLabel(TaskField f) const;
  QToolButton* pickerButton(TaskField f) const;  // nullptr for the dates and the object
  // The blank field that covers a date field that is off.
  QLineEdit* dateCover(TaskField f) const;
  QLabel* markLabel() const { return lbMark_; }
  QPushButton* continueButton() const { return btContinue_; }
  QPushButton* noButton() const { return btNo_; }

  // The field's picker, as its button or Alt+Space runs it; nothing when the field is off.
  void pickField(TaskField f);
  // "Продолжить": a tire or battery shown in its box is the choice; the window closes with 1.
  void confirm();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Slot;
  Slot& slot(TaskField f) const;
  void buildField(TaskField f, QWidget* parent);
  void applyMask();
  void fillFields();
  void fillVehicleItems(TaskField f);
  void fillObjects();
  void showMark();
  void applyChoice(TaskField f, int key);
  void report(const QString& error);

  TDM& dm_;
  TaskParams params_;
  Picker picker_;
  std::array<Slot*, kTaskFieldCount> slots_{};
  QLabel* lbPeriod_ = nullptr;
  QLabel* lbMark_ = nullptr;
  QPushButton* btContinue_ = nullptr;
  QPushButton* btNo_ = nullptr;
  bool filled_ = false;
};

// Shows the task-parameters window modally with the fields of the mask. True when the person
// confirmed with "Продолжить"; the choices are in bsp afterwards whatever the answer (the
// dispatcher tells "Выбор не произведен" when it was not confirmed).
bool AskTaskParams(TDM& dm, TBsp& bsp, const TUser& user, ParamMask mask,
                   QWidget* parent = nullptr);

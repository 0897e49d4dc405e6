#pragma once

#include "app/inisys.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDM;
struct TBsp;
struct TUser;

// "Инициализация системы": one line telling what happened. The work, when there is any, runs
// once the window is shown; the window is closed by its title bar's button.
class TfmIni : public QDialog {
  Q_OBJECT
 public:
  // work: what runs when the window is shown; returns the final line. Empty: nothing to run.
  TfmIni(const QString& message, std::function<QString()> work, QWidget* parent = nullptr);

  QString message() const;
  QPushButton* closeButton() const { return btClose_; }
  // Runs the work if it has not run yet (the window does this itself once it is shown).
  void runPendingWork();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QLabel* lbMessage_;
  QPushButton* btClose_;
  std::function<QString()> work_;
};

// The menu command "Инициализация системы": refuses a database initialised before, asks
// "Произвести расчет ?" and initialises. Errors are shown with "Ошибка сохранения данных.".
void InitialiseSystem(TDM& dm, TBsp& bsp, QWidget* parent = nullptr);

// "Выбор режима": the mode of the filling, one check box "x - перерассчитать, _  - добавить".
class TfrmReg : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmReg(int mode, QWidget* parent = nullptr);

  int mode() const;
  QCheckBox* modeBox() const { return chMode_; }
  QPushButton* continueButton() const { return btContinue_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QCheckBox* chMode_;
  QPushButton* btContinue_;
};

// Shows "Выбор режима" with RegMode; "Продолжить" stores the mode there (for this run only),
// Esc leaves it as it was. True when stored.
bool ChooseFillMode(TBsp& bsp, QWidget* parent = nullptr);

// "Автоматическое заполнение заправок": shown while the filling runs.
class TfmIniGsm : public QDialog {
  Q_OBJECT
 public:
  explicit TfmIniGsm(QWidget* parent = nullptr);
  QString message() const;

 private:
  QLabel* lbMessage_;
};

// "Заполнение заправок: изменения": the rows that would change, before anything is written;
// "Записать" accepts, "Отмена" or Esc writes nothing.
class TfmFuelFillPreview : public QDialog {
  Q_OBJECT
 public:
  explicit TfmFuelFillPreview(const FuelFillPlan& plan, QWidget* parent = nullptr);
  QPlainTextEdit* listView() const { return list_; }
  QPushButton* writeButton() const { return btWrite_; }
  QPushButton* cancelButton() const { return btCancel_; }

 private:
  QPlainTextEdit* list_;
  QPushButton* btWrite_;
  QPushButton* btCancel_;
};

// The filling for the period and the mode of the settings of the run, for the user logged in,
// after the question "Произвести расчет ?": the changes are worked out, shown, and written all
// together when the person agrees. True when rows were written.
bool FillFuelRows(TDM& dm, TBsp& bsp, const TUser& user, QWidget* parent = nullptr);

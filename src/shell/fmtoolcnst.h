#pragma once

#include "app/toolcnst.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDM;
struct TBsp;

// "Настройка констант ": the organisation's names and posts, the seasons, the night time and
// the switches of the waybill editor. The checks and the save are saveConstants'.
class TfmToolCnst : public QDialog {
  Q_OBJECT
 public:
  TfmToolCnst(TDM& dm, TBsp& bsp, QWidget* parent = nullptr);

  // The box of a constant (QLineEdit or QCheckBox).
  QWidget* field(const QString& id) const { return fields_.value(id); }
  QPushButton* saveButton() const { return btSave_; }
  QPushButton* exitButton() const { return btExit_; }
  QPushButton* helpButton() const { return btHelp_; }

  ConstantValues values() const;
  // Fills the boxes from the settings of the run and the organisation's rows; nothing to save
  // afterwards. Throws db::DbError.
  void load();
  // "Сохранить": a refusal or a failure is shown and the window stays as it is.
  bool save();

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QLineEdit* addLine(const QString& id, int maxLength = 0);
  QCheckBox* addCheck(const QString& id);
  void updateSaveButton();

  TDM& dm_;
  TBsp& bsp_;
  QHash<QString, QWidget*> fields_;
  ConstantValues loaded_;
  bool loadedOnce_ = false;
  QPushButton* btSave_;
  QPushButton* btExit_;
  QPushButton* btHelp_;
};

// The menu command: the constants window, modally. An error while reading is shown with its
// own text.
void ShowConstantsWindow(TDM& dm, TBsp& bsp, QWidget* parent = nullptr);

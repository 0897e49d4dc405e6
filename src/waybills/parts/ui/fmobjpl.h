#pragma once

#include "framework/ui/editwindow.h"
#include "waybills/parts/objectlines.h"

#include <QComboBox>

// A drop-down of names that moves to the name beginning with what is typed, letter by letter;
// Backspace takes the last letter back, Delete starts again from the first name.
class FuelPrefixBox : public QComboBox {
  Q_OBJECT
 public:
  explicit FuelPrefixBox(QWidget* parent = nullptr);
  const QString& prefix() const { return search_.prefix; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  objects::PrefixSearch search_;
};

// The object dialog of the waybill editor's objects tab: the construction object a share of
// the waybill's fuel is charged to, its fuel, kilometres and norm. The norm follows the
// kilometres at the waybill's rate. Save stores the line, committed at once, and closes;
// leaving otherwise drops it.
class TfmObjPl : public TfmAbstrEdRef {
  Q_OBJECT
 public:
  enum class Mode { Add, Edit };
  explicit TfmObjPl(FrameworkContext& ctx, QWidget* parent = nullptr);

  // The line of key in edit mode, a new one in add mode; the key of the line saved, the key
  // given when an edit was not saved, -1 when a new line was not.
  int ExecuteLine(const objects::Waybill& waybill, Mode mode, int key = 0);

  QComboBox* objectBox() const { return object_; }
  FuelPrefixBox* fuelBox() const { return fuel_; }
  static TEdRefParams params();

  void done(int result) override;

 protected:
  void RecordOpened() override;
  bool BeforeSave() override;
  void BindNameField(const TEdRefParams& params) override;

 private:
  void kmTyped(const QString& text);

  objects::Waybill waybill_;
  std::optional<objects::Rate> rate_;
  Mode mode_ = Mode::Add;
  QComboBox* object_ = nullptr;
  FuelPrefixBox* fuel_ = nullptr;
};

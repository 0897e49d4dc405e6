#pragma once

#include "framework/fieldspec.h"
#include "framework/lookupbox.h"

#include <QObject>

struct FrameworkContext;
class EditRecord;

// One box of an editor bound to one column of the record.
class FieldBinding : public QObject {
  Q_OBJECT
 public:
  FieldBinding(FrameworkContext& ctx, const FieldSpec& spec, EditRecord& record, QWidget* parent);

  const FieldSpec& spec() const { return spec_; }
  QWidget* widget() const { return widget_; }
  // Shows the record's value.
  void show();
  // Writes the box's value into the record when it differs. False when the text does not fit
  // the column: the reason has been shown and the box keeps the focus.
  bool apply();

 signals:
  void changed();
  // The person typed into the box; the value reaches the record when the box is left.
  void edited();

 private:
  FrameworkContext& ctx_;
  FieldSpec spec_;
  EditRecord& record_;
  QWidget* widget_ = nullptr;
  bool showing_ = false;
  // What a check box or a choice showed for the record: only a change by the person is written,
  // so an untouched box never turns a null into 0.
  QVariant shown_;
};

#pragma once

#include "framework/editcontroller.h"
#include "framework/fieldspec.h"
#include "framework/leaverules.h"
#include "framework/ui/abstrform.h"

#include <QList>

class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;
class EditorPages;
class FieldBinding;

// What a list requires of its editor: show a record modally, then tell the key saved.
class RecordEditor {
 public:
  virtual ~RecordEditor() = default;
  // The record of key (0: a new one); returns the modal result (1 saved, 2 otherwise).
  virtual int Execute(const TEdRefParams& params, int key) = 0;
  // The key of the record saved during the last Execute; invalid when nothing was saved.
  virtual QVariant savedKey() const = 0;
  // An editor opened from a list works in the list's transaction.
  virtual void setOwnerList(bool owned) = 0;
};

// The plain base of edit windows: the status bar and the client panel of TfmAbstrForm.
class TfmAbstrEdForm : public TfmAbstrForm {
  Q_OBJECT
 public:
  TfmAbstrEdForm(FrameworkContext& ctx, const QString& name, QWidget* parent = nullptr);

 protected:
  FrameworkContext& ctx_;
};

// The record editor: a name box and the described fields bound to one record, Save (Ctrl+S),
// Cancel (Ctrl+Z), the question on closing with changes, Enter to the next field.
class TfmAbstrEdRef : public TfmAbstrEdForm, public RecordEditor {
  Q_OBJECT
 public:
  TfmAbstrEdRef(FrameworkContext& ctx, const QString& name = QStringLiteral("fmEdRef"),
                QWidget* parent = nullptr);
  ~TfmAbstrEdRef() override;

  // Adds a described field below the name (or wherever the layout has room).
  QWidget* addField(const FieldSpec& spec);
  // Binds a widget of a window laid out by hand to a column, as a described field is bound.
  FieldBinding* bindWidget(const FieldSpec& spec, QWidget* widget);
  FieldBinding* binding(const QString& field) const;
  // Gives a field a rule run when the field is left.
  void setLeaveRule(const QString& field, LeaveRule rule);
  // Shows again the values that rules changed in the record, and the computed fields.
  void refreshFields();
  // Runs the leave rule of the field that has the focus, then its enter step again, so that a
  // value typed but not yet left is applied (before a save). False when the rule kept the focus.
  bool runFocusedLeaveRule();
  const LeaveTracker& leaveTracker() const { return tracker_; }

  int Execute(const TEdRefParams& params, int key) override;
  QVariant savedKey() const override { return controller_.savedKey(); }
  void setOwnerList(bool owned) override { controller_.setUseListTransaction(owned); }

  EditController& controller() { return controller_; }
  QLineEdit* nameEdit() const { return dbeName_; }
  QLabel* nameLabel() const { return lblName_; }
  QAction* postAction() const { return postAction_; }
  QAction* cancelAction() const { return cancelAction_; }
  QWidget* fieldWidget(const QString& field) const;

  // Save: what was typed into the boxes first, then the checks, then the write. True when
  // saved (or nothing to save).
  bool Save();
  void Cancel();
  void done(int result) override;
  // Changes are pending: Save and Cancel are on.
  bool pending() const;

 signals:
  // The record went from saved to changed or back; windows hide their line tabs meanwhile.
  void editStateChanged(bool pending);

 protected:
  virtual void BindNameField(const TEdRefParams& params);
  // Checks before writing; false stops the save (after saying why). The base needs a name.
  virtual bool BeforeSave();
  // After the row is written, before the commit, in the same transaction.
  virtual void AfterSave() {}
  // The record has just been read (or found missing: a new one), before it is shown: editors
  // put their defaults in here.
  virtual void RecordOpened() {}
  virtual void SetWithRights();
  // Shows the record's values in every box.
  void showRecord();
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  QFormLayout* form() const { return form_; }
  // An editor with line tabs can always be left with Esc; the question on closing guards the
  // changes.
  void setExitAlwaysAvailable(bool on) { exitAlways_ = on; }
  // An editor of one line closes when Save has stored it.
  void setCloseOnSave(bool on) { closeOnSave_ = on; }
  // Tabs of lines: shown only while the record is saved and unchanged; Esc and Cancel on a
  // line tab first go back to the face.
  void setPages(EditorPages* pages);
  EditorPages* pages() const { return pages_; }

 private:
  bool applyAll();
  FieldBinding* bindingOf(const QWidget* w) const;
  void focusChanged(QWidget* old, QWidget* now);
  void registerBinding(FieldBinding* binding);

  EditController controller_;
  QFormLayout* form_;
  QLabel* lblName_;
  QLineEdit* dbeName_;
  QAction* postAction_;
  QAction* cancelAction_;
  QList<FieldBinding*> bindings_;
  FieldBinding* nameBinding_ = nullptr;
  FieldBinding* entered_ = nullptr;  // the field the focus is in
  LeaveTracker tracker_;
  bool typing_ = false;  // text typed into a box and not yet taken into the record
  bool exitAlways_ = false;
  bool closeOnSave_ = false;
  bool lastPending_ = false;
  EditorPages* pages_ = nullptr;
};

// The editor of vehicle types: the name and the print form of their waybills.
class TfmAbstrEdRefTypAvt : public TfmAbstrEdRef {
  Q_OBJECT
 public:
  explicit TfmAbstrEdRefTypAvt(FrameworkContext& ctx, QWidget* parent = nullptr);
  // The print forms by code (TPL), in order.
  static const QList<QPair<int, QString>>& printForms();
};

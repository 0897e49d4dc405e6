/*
 * Builds the editing windows. TfmAbstrEdForm passes the context's settings file to the base
 * window. TfmAbstrEdRef edits one record through an EditController, with a name box and
 * FieldBindings that tie widgets to the record's fields. Execute binds the name box, opens the
 * record, shows it and runs the dialog; each edit or change calls SetWithRights, which enables
 * Save and Cancel only while something is pending and hides the line tabs. Moving the focus
 * between bound widgets calls leave on the old binding and enter on the new one, and a refused
 * leave puts the focus back. TfmAbstrEdRefTypAvt adds a single choice field of print forms.
 */
#include "framework/ui/editwindow.h"

#include "framework/ui/datefield.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/momentfield.h"
#include "platform/dberror.h"
#include "platform/messages.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

TfmAbstrEdForm::TfmAbstrEdForm(FrameworkContext& ctx, const QString& name, QWidget* parent)
    : TfmAbstrForm(ctx.ini, name, parent), ctx_(ctx) {}

TfmAbstrEdRef::TfmAbstrEdRef(FrameworkContext& ctx, const QString& name, QWidget* parent)
    : TfmAbstrEdForm(ctx, name, parent), controller_(ctx) {
  form_ = new QFormLayout;
  body()->addLayout(form_);
  body()->addStretch(1);
  lblName_ = new QLabel(QStringLiteral("Наименование :"));
  dbeName_ = new QLineEdit;
  dbeName_->setObjectName(QStringLiteral("dbeName"));
  // Wide enough for about 50 average characters.
  dbeName_->setMinimumWidth(dbeName_->fontMetrics().averageCharWidth() * 50);
  form_->addRow(lblName_, dbeName_);
  dbeName_->installEventFilter(this);
  // Typing is a change already: Save and Cancel come on, Esc goes off, as soon as a key is hit.
  connect(dbeName_, &QLineEdit::textEdited, this, [this] {
    typing_ = true;
    SetWithRights();
  });
  // Hears focus changes in the whole application; focusChanged ignores them while the window is
  // hidden.
  connect(qApp, &QApplication::focusChanged, this, &TfmAbstrEdRef::focusChanged);

  postAction_ = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                            QStringLiteral("Сохранить"), this);
  postAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  cancelAction_ = new QAction(style()->standardIcon(QStyle::SP_DialogResetButton),
                              QStringLiteral("Отменить изменения"), this);
  cancelAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  connect(postAction_, &QAction::triggered, this, [this] {
    // closeOnSave_ decides whether a successful save also closes the window; a failed save never
    // does.
    if (Save() && closeOnSave_) accept();
  });
  connect(cancelAction_, &QAction::triggered, this, [this] { Cancel(); });
  addAction(postAction_);
  addAction(cancelAction_);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("Правка"));
  edit->addAction(printAction());
  edit->addAction(postAction_);
  edit->addAction(cancelAction_);
  addExitToMenuBar();
  toolBar()->addAction(postAction_);
  toolBar()->addAction(cancelAction_);
  QAction* help = toolBar()->addAction(style()->standardIcon(QStyle::SP_DialogHelpButton),
                                       QStringLiteral("Помощь"));
  // Help is shown but disabled.
  help->setEnabled(false);
  toolBar()->addAction(exitAction());
}

TfmAbstrEdRef::~TfmAbstrEdRef() = default;

void TfmAbstrEdRef::registerBinding(FieldBinding* binding) {
  // A changed field value may alter other fields shown, so every binding is refreshed.
  connect(binding, &FieldBinding::changed, this, [this] {
    refreshFields();
    SetWithRights();
  });
  connect(binding, &FieldBinding::edited, this, [this] {
    typing_ = true;
    SetWithRights();
  });
  // Key presses reach the inner line edits, not the composite widget, so the filter also goes on
  // those for the Enter handling in eventFilter.
  binding->widget()->installEventFilter(this);
  if (auto* date = qobject_cast<DateField*>(binding->widget()))
    date->lineEdit()->installEventFilter(this);
  if (auto* moment = qobject_cast<MomentField*>(binding->widget())) {
    moment->dateField()->lineEdit()->installEventFilter(this);
    moment->timeEdit()->installEventFilter(this);
  }
  if (auto* combo = qobject_cast<QComboBox*>(binding->widget()); combo && combo->lineEdit())
    combo->lineEdit()->installEventFilter(this);
}

QWidget* TfmAbstrEdRef::addField(const FieldSpec& spec) {
  // Each binding gets the controller's record, so what it applies goes to the record that is
  // saved.
  auto* binding = new FieldBinding(ctx_, spec, controller_.record(), this);
  bindings_.append(binding);
  registerBinding(binding);
  QWidget* w = binding->widget();
  if (spec.kind == FieldSpec::Check) {
    form_->addRow(QString(), w);
    // A check box carries its own caption, so the form's label is hidden and the text is set on
    // the box.
    if (auto* label = form_->labelForField(w)) label->hide();
    w->setProperty("text", spec.label);
  } else {
    form_->addRow(spec.label, w);
  }
  return w;
}

FieldBinding* TfmAbstrEdRef::bindWidget(const FieldSpec& spec, QWidget* widget) {
  auto* binding = new FieldBinding(ctx_, spec, controller_.record(), this, widget);
  bindings_.append(binding);
  registerBinding(binding);
  return binding;
}

FieldBinding* TfmAbstrEdRef::binding(const QString& field) const {
  for (FieldBinding* b : bindings_)
    if (b->spec().field.compare(field, Qt::CaseInsensitive) == 0) return b;
  return nullptr;
}

QWidget* TfmAbstrEdRef::fieldWidget(const QString& field) const {
  FieldBinding* b = binding(field);
  return b ? b->widget() : nullptr;
}

void TfmAbstrEdRef::setLeaveRule(const QString& field, LeaveRule rule) {
  if (FieldBinding* b = binding(field)) b->setLeaveRule(std::move(rule));
}

void TfmAbstrEdRef::refreshFields() {
  for (FieldBinding* b : bindings_) b->refresh();
}

FieldBinding* TfmAbstrEdRef::bindingOf(const QWidget* w) const {
  if (!w) return nullptr;
  // The name binding is tried first; a widget held by no binding gives null, which focusChanged
  // treats as outside every field.
  if (nameBinding_ && nameBinding_->holds(w)) return nameBinding_;
  for (FieldBinding* b : bindings_)
    if (b->holds(w)) return b;
  return nullptr;
}

void TfmAbstrEdRef::focusChanged(QWidget* old, QWidget* now) {
  if (!isVisible()) return;
  FieldBinding* from = bindingOf(old);
  FieldBinding* to = bindingOf(now);
  // Moving inside one binding, such as between the parts of a composite field, is not a leave.
  if (from == to) return;
  if (from && from == entered_) {
    // Cleared before leave, so the setFocus below, which runs this function again, finds nothing
    // entered and takes the enter path for the field it returns to.
    entered_ = nullptr;
    const LeaveResult result = from->leave(tracker_, now);
    refreshFields();
    SetWithRights();
    if (result != LeaveResult::Accept) {
      from->widget()->setFocus();  // enters it again through the nested change
      return;
    }
  }
  // Entered only if the focus is still on now, since a nested change during leave may have moved
  // it.
  if (to && QApplication::focusWidget() == now) {
    entered_ = to;
    to->enter();
  }
}

bool TfmAbstrEdRef::runFocusedLeaveRule() {
  // Falls back to the binding that holds the focus when none is recorded as entered.
  FieldBinding* b = entered_ ? entered_ : bindingOf(QApplication::focusWidget());
  if (!b) return true;
  // The rule runs with no widget to go to; the same binding is then entered again, so the focus
  // stays in it.
  const LeaveResult result = b->leave(tracker_, nullptr);
  refreshFields();
  SetWithRights();
  b->enter();
  if (result != LeaveResult::Accept) {
    b->widget()->setFocus();
    return false;
  }
  return true;
}

void TfmAbstrEdRef::BindNameField(const TEdRefParams& params) {
  if (params.NameField.isEmpty()) {
    lblName_->hide();
    dbeName_->hide();
    delete nameBinding_;
    nameBinding_ = nullptr;
    return;
  }
  lblName_->show();
  dbeName_->show();
  // An editor serves every Add and Edit of its list: the box is bound once per column.
  if (nameBinding_ && nameBinding_->spec().field == params.NameField) return;
  // A different field: the old binding is deleted and a new one is made on the same box.
  delete nameBinding_;
  nameBinding_ = new FieldBinding(ctx_, FieldSpec::text(params.NameField, QString()),
                                  controller_.record(), this, dbeName_);
  connect(nameBinding_, &FieldBinding::changed, this, [this] { SetWithRights(); });
}

int TfmAbstrEdRef::Execute(const TEdRefParams& params, int key) {
  BindNameField(params);
  try {
    // On an error the window is never shown, and Rejected is returned.
    controller_.open(params, key);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
    return QDialog::Rejected;
  }
  lblName_->setText(params.NameLabel.isEmpty() ? QStringLiteral("Наименование :")
                                               : params.NameLabel);
  setWindowTitle(controller_.caption());
  RecordOpened();
  // showRecord clears typing_ before SetWithRights, so pending reflects only the controller.
  showRecord();
  SetWithRights();
  return exec();
}

void TfmAbstrEdRef::showRecord() {
  typing_ = false;
  if (nameBinding_) nameBinding_->show();
  for (FieldBinding* b : bindings_) b->show();
  // The field that holds the focus is entered again with the values just shown.
  if (entered_) entered_->enter();
}

bool TfmAbstrEdRef::BeforeSave() {
  if (!controller_.requireName()) {
    dbeName_->setFocus();
    return false;
  }
  return true;
}

bool TfmAbstrEdRef::pending() const {
  // typing_ covers keys typed but not yet applied, so Save is offered before the box is left.
  return controller_.canSave() || typing_;
}

void TfmAbstrEdRef::setPages(EditorPages* pages) {
  pages_ = pages;
  // With tabs the Exit action is kept available even while changes are pending.
  setExitAlwaysAvailable(true);
  SetWithRights();
}

void TfmAbstrEdRef::SetWithRights() {
  const bool now = pending();
  // A record deleted on another workstation can only be closed: nothing is saved into it.
  const bool gone = controller_.rowGone();
  // The line tabs hide while anything is pending, while the row is gone, or while the record is
  // new.
  if (pages_) pages_->setLinesHidden(now || gone || controller_.record().isNew());
  postAction_->setEnabled(now && !gone);
  cancelAction_->setEnabled(now && !gone);
  // Exit is off while changes are pending, unless it is always available or the row is gone and
  // can only be closed.
  exitAction()->setEnabled(exitAlways_ || !now || gone);
  if (gone) {
    for (FieldBinding* b : bindings_) b->widget()->setEnabled(false);
    if (nameBinding_) nameBinding_->widget()->setEnabled(false);
  }
  // editStateChanged fires only when pending changes, not on every call.
  if (now != lastPending_) {
    lastPending_ = now;
    emit editStateChanged(now);
  }
}

bool TfmAbstrEdRef::applyAll() {
  // Every box, not only the focused one: what was typed is saved however the save was asked for
  // (a key pressed inside a box, the tool bar, the question on closing). A name typed in full
  // into a lookup box is a choice, as it is when the box is left.
  QList<FieldBinding*> all = bindings_;
  // The name box goes first, and only while it is shown.
  if (nameBinding_ && !dbeName_->isHidden()) all.prepend(nameBinding_);
  for (FieldBinding* b : all) {
    if (auto* box = qobject_cast<LookupBox*>(b->widget())) box->settle();
    // The first binding that refuses its value stops the loop; typing_ stays set, so Save stays
    // offered.
    if (!b->apply()) return false;
  }
  typing_ = false;
  return true;
}

bool TfmAbstrEdRef::Save() {
  if (controller_.rowGone()) return false;  // said when it was found gone
  if (!applyAll()) return false;
  // The hooks are set on each save, so the controller calls this window's BeforeSave and
  // AfterSave.
  controller_.beforeSave = [this] { return BeforeSave(); };
  controller_.afterSave = [this](EditController&) { AfterSave(); };
  const auto result = controller_.save();
  // The row changed elsewhere and was read again: the boxes show what is stored now.
  if (result == EditController::SaveResult::Reloaded) showRecord();
  if (result == EditController::SaveResult::Saved) {
    showRecord();  // what the database keeps, as read back
    setWindowTitle(controller_.caption());
    statusBar()->showMessage(QStringLiteral("Запись сохранена."), 3000);
  }
  SetWithRights();
  // NothingToSave counts as success, so Save or closing with no changes goes ahead.
  return result == EditController::SaveResult::Saved ||
         result == EditController::SaveResult::NothingToSave;
}

void TfmAbstrEdRef::Cancel() {
  if (pages_) pages_->backToFace();
  // Taken before cancel, so that dropping a record not yet saved also closes the window.
  const bool wasNew = controller_.record().isNew();
  controller_.cancel();
  showRecord();
  SetWithRights();
  if (wasNew) done(QDialog::Rejected);
}

void TfmAbstrEdRef::done(int result) {
  // Rejected on a line tab only goes back to the face, and the window stays open.
  if (result == QDialog::Rejected && pages_ && pages_->backToFace()) return;
  const bool gone = controller_.rowGone();
  // A box that refuses its value keeps the window open; for a gone row nothing is applied.
  if (!gone && !applyAll()) return;
  if (!gone && controller_.canSave()) {
    const bool save =
        msg::show(msg::Kind::Confirmation, QStringLiteral("Сохранить изменения ?"),
                  QStringLiteral("Внимание"), msg::Yes | msg::No, msg::Yes) == msg::Yes;
    if (save) {
      // A refused or failed save keeps the window open with what was typed.
      if (!Save()) return;
      result = QDialog::Accepted;
    } else {
      controller_.cancel();
    }
  }
  // When the controller reports a save, the result is Accepted even if the question above was
  // answered No.
  if (controller_.saved()) result = QDialog::Accepted;
  // Cleared so that a focus change during closing runs no leave rule.
  entered_ = nullptr;
  controller_.close();
  TfmAbstrEdForm::done(result);
}

void TfmAbstrEdRef::showEvent(QShowEvent* e) {
  // The last key pressed anywhere in the window (shortcuts included) and mouse clicks.
  qApp->installEventFilter(this);
  TfmAbstrEdForm::showEvent(e);
  // The widget already focused at show is entered directly, since no focus change need come for
  // it.
  entered_ = bindingOf(QApplication::focusWidget());
  if (entered_) entered_->enter();
}

void TfmAbstrEdRef::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  entered_ = nullptr;
  TfmAbstrEdForm::hideEvent(e);
}

bool TfmAbstrEdRef::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Only events for this window or its children are recorded; the event passes on either way.
    if (w && (w == this || isAncestorOf(w))) {
      if (e->type() == QEvent::MouseButtonPress)
        tracker_.mouseClicked();
      else
        tracker_.keyPressed(static_cast<QKeyEvent*>(e)->key());
    }
    return false;
  }
  // The application-wide filter sees key presses too; only those sent to a bound widget are
  // handled here.
  if (e->type() == QEvent::KeyPress && watched != qApp &&
      bindingOf(qobject_cast<QWidget*>(watched))) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Enter moves on; a lookup box handles its own Enter, a memo takes it as a new line.
    if (enter && k->modifiers() == Qt::NoModifier && !qobject_cast<LookupBox*>(watched) &&
        !qobject_cast<QPlainTextEdit*>(watched)) {
      // Enter on a bound box moves to the next field as Tab does, and is eaten.
      focusNextChild();
      return true;
    }
  }
  return TfmAbstrEdForm::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------

const QList<QPair<int, QString>>& TfmAbstrEdRefTypAvt::printForms() {
  // Built once; each number is the key kept with the name beside it.
  static const QList<QPair<int, QString>> forms = {
      {0, QStringLiteral("Путевой лист (стандарт)")},
      {1, QStringLiteral("Путевой лист строительной машины (ЭСМ-2)")},
      {2, QStringLiteral("Путевой лист специального автомобиля (Форма №3)")},
      {3, QStringLiteral("Путевой лист автобуса необщего пользования(Форма №6 (спец))")},
      {4,
       QStringLiteral("Путевой лист автомобильного (стрелкового самоходного) крана (Форма К-1)")},
      {5, QStringLiteral("Путевой лист легкового автомобиля (по 2 п/л на А4)")},
      {6, QStringLiteral("Путевой лист грузового автомобиля 4-С")},
      {7, QStringLiteral("Путевой лист ЭСМ-3")}};
  return forms;
}

TfmAbstrEdRefTypAvt::TfmAbstrEdRefTypAvt(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrEdRef(ctx, QStringLiteral("fmEdRefTypAvt"), parent) {
  // The TPL field is a choice among the print forms listed above.
  FieldSpec tpl = FieldSpec::of(FieldSpec::Choice, QStringLiteral("TPL"),
                                QStringLiteral("Тип печатной формы путевого листа"));
  tpl.choices = printForms();
  addField(tpl);
}

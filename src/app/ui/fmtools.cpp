/*
 * A modal settings window with one Slot of widgets per TaskField, laid out in a grid. The mask,
 * through params_, decides which fields can be changed. Fields are filled from TaskParams on the
 * first show. Each choice goes through applyChoice to params_.choose. A change of vehicle refills
 * the driver, tire and battery boxes and the mark. Pickers run through pickField, from a field's
 * button or from Alt+Space or F2 in eventFilter. confirm checks the period, pushes what the boxes
 * show into params_, then accepts.
 */
#include "app/ui/fmtools.h"

#include "app/bsp.h"
#include "app/calendar.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "framework/refparams.h"
#include "framework/routines.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/lookupbox.h"
#include "platform/dberror.h"
#include "platform/inifile.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The field's enum value is used as it stands as the field's position in slots_.
int index(TaskField f) {
  return static_cast<int>(f);
}

}  // namespace

// The widgets of one field. Which ones are set depends on the kind of field: a date has caption,
// dateStack, date and cover; a lookup field has caption and lookup; any other field has caption
// and combo, and every such field except Object also has a button. items and lines run parallel to
// the combo's rows, so a row index picks the key.
struct TfmTools::Slot {
  TaskField field;
  QLabel* caption = nullptr;
  QStackedWidget* dateStack = nullptr;
  QDateEdit* date = nullptr;
  QLineEdit* cover = nullptr;
  LookupBox* lookup = nullptr;
  QComboBox* combo = nullptr;
  QToolButton* button = nullptr;
  QList<LookupItem> items;  // of the tire and battery boxes
  QStringList lines;        // of the object box
};

TfmTools::TfmTools(TDM& dm, TBsp& bsp, const TUser& user, ParamMask mask, QWidget* parent)
    : QDialog(parent), dm_(dm), params_(dm.DB, dm.ini(), bsp, user, mask) {
  setObjectName(QStringLiteral("fmTools"));
  const QDate today = QDate::currentDate();
  // dayOfWeek gives 1 for Monday up to 7 for Sunday. The % 7 turns Sunday's 7 into 0, and 1 to 6
  // stay as they are. value() gives an empty name for an index the list lacks.
  setWindowTitle(QStringLiteral("Настройка параметров задач") + QStringLiteral("   ") +
                 today.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("   ") +
                 weekdayNames().value(today.dayOfWeek() % 7));
  // The lists opened from here are narrowed for the user the window is shown to.
  dm_.setUser(user);
  // The default picker opens the field's registered list in the data module's context. setPicker
  // can replace it before any pick.
  picker_ = [this](const PickerId& picker, int rights) {
    return Pick(picker, dm_.context(), 0, rights, true, this);
  };

  // Every slot must exist before the layout below, because slot() dereferences its pointer without
  // a check.
  for (TaskField f : allTaskFields()) {
    slots_[index(f)] = new Slot;
    slots_[index(f)]->field = f;
    buildField(f, this);
  }

  // Row 0 holds the working date and row 1 the period. After those comes one row per other field,
  // in allTaskFields order.
  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(slot(TaskField::WorkDate).caption, row, 0);
  grid->addWidget(slot(TaskField::WorkDate).dateStack, row, 1, Qt::AlignLeft);
  ++row;
  lbPeriod_ = new QLabel(QStringLiteral("Интервал обработки документов: "));
  auto* period = new QHBoxLayout;
  for (TaskField f : {TaskField::PeriodFrom, TaskField::PeriodTo}) {
    period->addWidget(slot(f).caption);
    period->addWidget(slot(f).dateStack);
  }
  period->addStretch();
  grid->addWidget(lbPeriod_, row, 0);
  grid->addLayout(period, row, 1);
  ++row;
  for (TaskField f : allTaskFields()) {
    if (isDateField(f)) continue;
    Slot& s = slot(f);
    grid->addWidget(s.caption, row, 0);
    auto* line = new QHBoxLayout;
    if (s.lookup) {
      line->addWidget(s.lookup, 1);
    } else {
      line->addWidget(s.combo, 1);
      if (s.button) line->addWidget(s.button);
    }
    // The vehicle's mark is shown beside the vehicle box, on the same row.
    if (f == TaskField::Car) {
      lbMark_ = new QLabel;
      lbMark_->setMinimumWidth(160);
      line->addWidget(lbMark_, 1);
    }
    grid->addLayout(line, row, 1);
    ++row;
  }

  btContinue_ = new QPushButton(QStringLiteral("Продолжить"));
  btNo_ = new QPushButton(QStringLiteral("Нет"));
  // As the default button, Continue is pressed by Enter when a widget passes the key on to the
  // dialog. eventFilter instead sends Enter on dates and plain combos to the next field.
  btContinue_->setDefault(true);
  btNo_->setAutoDefault(false);
  connect(btContinue_, &QPushButton::clicked, this, &TfmTools::confirm);
  connect(btNo_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btContinue_);
  buttons->addWidget(btNo_);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(8);
  layout->addLayout(buttons);

  // The mask is applied before the window is shown. Values are read only in showEvent.
  applyMask();
}

// The slots are plain structs owned here. Their widgets belong to the dialog and are deleted with
// it.
TfmTools::~TfmTools() {
  for (Slot* s : slots_) delete s;
}

// Returns a non-const reference even from const members, since slots_ holds pointers.
TfmTools::Slot& TfmTools::slot(TaskField f) const {
  return *slots_[index(f)];
}

void TfmTools::buildField(TaskField f, QWidget* parent) {
  Slot& s = slot(f);
  s.caption = new QLabel(taskFieldInfo(f).caption, parent);
  if (isDateField(f)) {
    s.date = new QDateEdit(parent);
    // The three date fields get fixed object names; any date field other than the working date and
    // the period start gets the end-of-period name.
    s.date->setObjectName(f == TaskField::WorkDate     ? QStringLiteral("dtWorkDate")
                          : f == TaskField::PeriodFrom ? QStringLiteral("dtDt1")
                                                       : QStringLiteral("dtDt2"));
    s.date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    s.date->setCalendarPopup(true);
    // The filter lets Enter move on from a date and keeps dates out of the pick keys.
    s.date->installEventFilter(this);
    // Each date change is written into params_ at once. fillFields blocks this signal while it
    // loads the dates.
    connect(s.date, &QDateEdit::dateChanged, this, [this, f](QDate d) { params_.setDate(f, d); });
    // A disabled blank line that the stack shows instead of the date when the field is off.
    s.cover = new QLineEdit(parent);
    s.cover->setEnabled(false);
    s.dateStack = new QStackedWidget(parent);
    s.dateStack->addWidget(s.date);
    s.dateStack->addWidget(s.cover);
    s.dateStack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return;
  }
  if (isLookupField(f)) {
    s.lookup = new LookupBox(dm_.context(), taskLookupSpec(f, params_.user()), parent);
    s.lookup->setObjectName(QStringLiteral("cb") + taskFieldInfo(f).constant);
    // Every picker of the window goes through pickField, which knows the mask and the rights
    // of the field's picker: the box's own button and keys are taken over.
    QToolButton* button = s.lookup->button();
    disconnect(button, &QToolButton::clicked, s.lookup, nullptr);
    connect(button, &QToolButton::clicked, this, [this, f] { pickField(f); });
    // Keys may reach either the combo or its line edit, so both are watched.
    s.lookup->combo()->installEventFilter(this);
    s.lookup->combo()->lineEdit()->installEventFilter(this);
    // A key chosen in the box by typing or from its list goes straight into params_.
    connect(s.lookup, &LookupBox::keyChosen, this, [this, f](int key) { applyChoice(f, key); });
    return;
  }
  s.combo = new QComboBox(parent);
  s.combo->setObjectName(QStringLiteral("cb") + taskFieldInfo(f).constant);
  s.combo->setMinimumContentsLength(24);
  s.combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  s.combo->installEventFilter(this);
  // The object box gets no button. Its picker is still reachable by F2 or Alt+Space through
  // eventFilter.
  if (f != TaskField::Object) {
    s.button = new QToolButton(parent);
    s.button->setText(QStringLiteral("..."));
    s.button->setFocusPolicy(Qt::NoFocus);
    connect(s.button, &QToolButton::clicked, this, [this, f] { pickField(f); });
    connect(s.combo, &QComboBox::activated, this, [this, f](int i) {
      // A row index maps into items. Any index outside items, such as -1, is ignored.
      if (i >= 0 && i < slot(f).items.size()) applyChoice(f, slot(f).items[i].key);
    });
  } else {
    connect(s.combo, &QComboBox::activated, this, [this](int i) {
      const Slot& o = slot(TaskField::Object);
      // Each object line starts with its key as a number, and LeadingNumber reads that number back
      // out.
      if (i >= 0 && i < o.lines.size()) applyChoice(TaskField::Object, LeadingNumber(o.lines[i]));
    });
  }
}

// Checked in the order date, lookup, combo, because each slot sets just one of them.
QWidget* TfmTools::fieldWidget(TaskField f) const {
  const Slot& s = slot(f);
  if (s.date) return s.date;
  if (s.lookup) return s.lookup;
  return s.combo;
}

LookupBox* TfmTools::lookupBox(TaskField f) const {
  return slot(f).lookup;
}

QComboBox* TfmTools::comboBox(TaskField f) const {
  const Slot& s = slot(f);
  return s.lookup ? s.lookup->combo() : s.combo;
}

QLabel* TfmTools::captionLabel(TaskField f) const {
  return slot(f).caption;
}

QToolButton* TfmTools::pickerButton(TaskField f) const {
  const Slot& s = slot(f);
  return s.lookup ? s.lookup->button() : s.button;
}

QLineEdit* TfmTools::dateCover(TaskField f) const {
  return slot(f).cover;
}

void TfmTools::applyMask() {
  for (TaskField f : allTaskFields()) {
    Slot& s = slot(f);
    // Whether a field is changeable comes from the mask through params_.
    const bool on = params_.changeable(f);
    s.caption->setEnabled(on);
    if (s.date) {
      // A date that is off is covered by a blank field rather than showing a date that the
      // command does not use.
      s.date->setEnabled(on);
      s.dateStack->setCurrentWidget(on ? static_cast<QWidget*>(s.date) : s.cover);
      continue;
    }
    fieldWidget(f)->setEnabled(on);
    // The picker button has its own rule in params_, separate from whether the box is enabled.
    if (QToolButton* b = pickerButton(f)) b->setEnabled(params_.pickerButtonEnabled(f));
    // A field that is off and not meant to show its value has its box emptied.
    if (!on && !TaskParams::shownWhenOff(f)) comboBox(f)->clear();
  }
  // The period caption is enabled when either end of the period can be changed.
  lbPeriod_->setEnabled(params_.changeable(TaskField::PeriodFrom) ||
                        params_.changeable(TaskField::PeriodTo));
  lbMark_->setEnabled(params_.changeable(TaskField::Car));
}

void TfmTools::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The fields are filled once, on the first show, so later shows keep what was chosen.
  if (filled_) return;
  filled_ = true;
  fillFields();
  btContinue_->setFocus();
}

void TfmTools::fillFields() {
  for (TaskField f : {TaskField::WorkDate, TaskField::PeriodFrom, TaskField::PeriodTo}) {
    QDateEdit* d = slot(f).date;
    // Blocking the signal keeps the loading from writing the same dates back into params_.
    const QSignalBlocker block(d);
    d->setDate(params_.date(f));
  }
  // A database error stops the rest of the filling and is shown as a message. The dates have
  // already been set by then.
  try {
    for (TaskField f : allTaskFields()) {
      if (!isLookupField(f)) continue;
      // A lookup box is filled when its field is changeable, or when its field shows its value
      // even while off.
      if (params_.changeable(f) || TaskParams::shownWhenOff(f)) lookupBox(f)->fill(params_.key(f));
    }
    for (TaskField f : {TaskField::Tire, TaskField::Battery})
      if (params_.changeable(f)) fillVehicleItems(f);
    if (params_.changeable(TaskField::Object)) fillObjects();
    showMark();
  } catch (const db::DbError& e) {
    report(db::userMessage(e));
  }
}

void TfmTools::fillVehicleItems(TaskField f) {
  Slot& s = slot(f);
  const int key = params_.key(f);
  // The rows depend on the current vehicle and on the key kept for this field.
  s.items = params_.vehicleItems(f, params_.key(TaskField::Car), key);
  const QSignalBlocker block(s.combo);
  s.combo->clear();
  // The first row is chosen by default, and the kept key wins when it is found. For example, with
  // row keys 5, 7 and 9, a kept key of 7 selects row 1, a kept key of 4 or 0 selects row 0, and an
  // empty list selects -1.
  int select = s.items.isEmpty() ? -1 : 0;
  for (int i = 0; i < s.items.size(); ++i) {
    s.combo->addItem(s.items[i].name, s.items[i].key);
    if (key != 0 && s.items[i].key == key) select = i;
  }
  s.combo->setCurrentIndex(select);
}

void TfmTools::fillObjects() {
  Slot& s = slot(TaskField::Object);
  s.lines = params_.objectLines();
  const QSignalBlocker block(s.combo);
  s.combo->clear();
  s.combo->addItems(s.lines);
  // By the whole leading number: object 1 is not the line of object 11.
  s.combo->setCurrentIndex(FindObjectLine(s.lines, params_.key(TaskField::Object)));
}

void TfmTools::showMark() {
  // The mark of the vehicle the box shows: none beside "Hет данных", also when the vehicle
  // kept in the settings is not in the list (taken out of it, or not granted to the user).
  const int car = lookupBox(TaskField::Car)->key();
  // Only a positive key has a mark. Any other key leaves the label blank.
  lbMark_->setText(car > 0 ? params_.markName(car) : QString());
}

void TfmTools::report(const QString& error) {
  msg::show(msg::Kind::Plain, error);
}

void TfmTools::applyChoice(TaskField f, int key) {
  // choose writes the key and returns any error text along with whether the vehicle changed.
  const TaskParams::Change c = params_.choose(f, key);
  // The error is shown, but the code below still runs when the vehicle changed.
  if (!c.error.isEmpty()) report(c.error);
  // Only a change of vehicle affects the other boxes.
  if (!c.vehicleChanged) return;
  try {
    // choose may have reset the driver along with the vehicle, so the driver box is refilled from
    // params_.
    lookupBox(TaskField::Driver)->fill(params_.key(TaskField::Driver));
    for (TaskField t : {TaskField::Tire, TaskField::Battery})
      if (params_.changeable(t)) fillVehicleItems(t);
    showMark();
  } catch (const db::DbError& e) {
    report(db::userMessage(e));
  }
}

void TfmTools::pickField(TaskField f) {
  // Dates have no picker, and a field that is off ignores the request.
  if (isDateField(f) || !params_.changeable(f)) return;
  const TaskFieldInfo& info = taskFieldInfo(f);
  try {
    const int chosen = picker_(info.picker, params_.pickerRights(f));
    // A negative result means nothing was chosen, and the box is left as it was.
    if (chosen < 0) return;
    Slot& s = slot(f);
    if (s.lookup) {
      // The box is filled first, so it already shows the chosen key when applyChoice runs.
      s.lookup->fill(chosen);
      applyChoice(f, chosen);
      s.lookup->setFocus();
      return;
    }
    // A combo field is refilled after the choice, because the chosen key may not be among its
    // present rows.
    applyChoice(f, chosen);
    if (f == TaskField::Object)
      fillObjects();
    else
      fillVehicleItems(f);
    s.combo->setFocus();
  } catch (const db::DbError& e) {
    report(db::userMessage(e));
  }
}

void TfmTools::confirm() {
  // A non-empty text describes what is wrong with the period. The window then stays open with
  // focus on the end date.
  const QString period = params_.periodProblem();
  if (!period.isEmpty()) {
    msg::warning(period, QStringLiteral("Внимание"));
    slot(TaskField::PeriodTo).date->setFocus();
    return;
  }
  // What the tire and battery boxes show is what the command gets, also when the person never
  // opened them (they show the vehicle's first item when nothing was chosen yet).
  for (TaskField f : {TaskField::Tire, TaskField::Battery}) {
    const Slot& s = slot(f);
    const int i = s.combo->currentIndex();
    if (params_.changeable(f) && i >= 0 && i < s.items.size()) applyChoice(f, s.items[i].key);
  }
  // A key kept from before that the lists no longer offer (a vehicle, driver or subdivision
  // outside the user's rights) shows as "Hет данных", and is no choice for the command either.
  for (TaskField f : allTaskFields()) {
    // A box left empty by a failed reading shows nothing and changes nothing.
    if (!isLookupField(f) || !params_.changeable(f) || lookupBox(f)->combo()->count() == 0)
      continue;
    // The key the box shows at the moment it is read.
    const int shown = lookupBox(f)->key();
    if (shown != params_.key(f)) applyChoice(f, shown);
  }
  // Reached only once the period is accepted and every shown choice has been written.
  accept();
}

bool TfmTools::eventFilter(QObject* watched, QEvent* e) {
  // Only key presses are handled here. Every other event goes to the base class.
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
  auto* k = static_cast<QKeyEvent*>(e);
  // Alt+Space and plain F2 run the picker. Any other modifier leaves the key alone.
  const bool pickKey = (k->key() == Qt::Key_Space && k->modifiers() == Qt::AltModifier) ||
                       (k->key() == Qt::Key_F2 && k->modifiers() == Qt::NoModifier);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  // Finds the field whose widget received the key. Keys on widgets of no field fall through to the
  // base class.
  for (TaskField f : allTaskFields()) {
    const Slot& s = slot(f);
    const bool own =
        watched == s.date || watched == s.combo ||
        (s.lookup && (watched == s.lookup->combo() || watched == s.lookup->combo()->lineEdit()));
    if (!own) continue;
    // A date has no picker, so a pick key on a date goes on to the widget.
    if (pickKey && !s.date) {
      pickField(f);
      return true;
    }
    // The lookup boxes handle Enter themselves (a typed name is searched for).
    if (enter && !s.lookup) {
      focusNextChild();
      return true;
    }
    // Only one field can own the widget, so the search stops here.
    break;
  }
  return QDialog::eventFilter(watched, e);
}

// The choices are already written into params_ while the window is open, so this only reports
// whether it was confirmed.
bool AskTaskParams(TDM& dm, TBsp& bsp, const TUser& user, ParamMask mask, QWidget* parent) {
  TfmTools w(dm, bsp, user, mask, parent);
  return w.exec() == QDialog::Accepted;
}

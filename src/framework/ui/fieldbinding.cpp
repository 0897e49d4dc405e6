/*
 * Binds one editor box to one column of an EditRecord. The constructor makes or adopts the widget
 * and wires its signals by kind. show puts the record's value into the box, and apply reads the
 * box back, converts it and writes it only when the value really differs. leave runs apply and
 * then the field's leave rule. The showing_ flag keeps the signals that show itself fires from
 * being taken as edits. shownValue_ and everShown_ let refresh skip boxes that already show the
 * record's value, and roundedText_ and shown_ keep a box the person has not touched from rewriting
 * the record.
 */
#include "framework/ui/fieldbinding.h"

#include "framework/context.h"
#include "framework/editrecord.h"
#include "framework/listsql.h"
#include "framework/pickers.h"
#include "framework/refparams.h"
#include "framework/routines.h"
#include "framework/ui/datefield.h"
#include "framework/ui/momentfield.h"
#include "platform/dberror.h"
#include "platform/decimal.h"
#include "platform/messages.h"
#include "platform/query.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// Both null or invalid means equal, and exactly one null means a change. Decimal4, double, int and
// long long values are compared as Decimal4: int 2 and double 2.0 both become
// Decimal4::fromDouble(2.0) and match. Any other pair falls back to QVariant equality.
bool sameValue(const QVariant& a, const QVariant& b) {
  const bool nullA = !a.isValid() || a.isNull();
  const bool nullB = !b.isValid() || b.isNull();
  if (nullA || nullB) return nullA == nullB;
  auto asDecimal = [](const QVariant& v) -> std::optional<Decimal4> {
    if (v.userType() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>();
    switch (v.typeId()) {
      case QMetaType::Double:
      case QMetaType::Int:
      case QMetaType::LongLong:
        return Decimal4::fromDouble(v.toDouble());
      default:
        return std::nullopt;
    }
  };
  const auto da = asDecimal(a);
  const auto db = asDecimal(b);
  if (da && db) return *da == *db;
  return a == b;
}
}  // namespace

FieldBinding::FieldBinding(FrameworkContext& ctx, const FieldSpec& spec, EditRecord& record,
                           QWidget* parent, QWidget* widget)
    : QObject(parent), ctx_(ctx), spec_(spec), record_(record) {
  if (spec_.fixedPoint) record_.setFixedPoint(spec_.field);
  // A widget handed in (a window laid out by hand) is adopted as it is; otherwise one is made for
  // the kind, parented to parent.
  widget_ = widget ? widget : makeWidget(parent);
  // A name the window already gave the widget is kept; a made box gets "dbe" plus the column, so
  // column NAME gives dbeNAME.
  if (widget_->objectName().isEmpty()) widget_->setObjectName(QStringLiteral("dbe") + spec_.field);
  adoptWidget(widget_);
  // Computed boxes are left enabled: makeWidget already makes them read-only, and adoptWidget
  // never reads them back.
  if (spec_.readOnly && spec_.kind != FieldSpec::Computed) widget_->setEnabled(false);
  if (spec_.width > 0) {
    // The width counts characters: a width of 10 at an average character width of 7 gives 7*10+16
    // = 86 pixels at least.
    widget_->setMinimumWidth(widget_->fontMetrics().averageCharWidth() * spec_.width + 16);
  }
}

QWidget* FieldBinding::makeWidget(QWidget* parent) {
  switch (spec_.kind) {
    case FieldSpec::Memo: {
      auto* w = new QPlainTextEdit(parent);
      // Tab moves to the next box instead of typing a tab character; the box is four lines tall
      // plus 12 pixels.
      w->setTabChangesFocus(true);
      w->setFixedHeight(w->fontMetrics().lineSpacing() * 4 + 12);
      return w;
    }
    case FieldSpec::Check:
      return new QCheckBox(parent);
    case FieldSpec::Choice:
      return new QComboBox(parent);
    case FieldSpec::Lookup:
      return new LookupBox(ctx_, spec_, parent);
    case FieldSpec::Date:
      return new DateField(parent);
    case FieldSpec::Moment:
      return new MomentField(parent);
    case FieldSpec::Computed: {
      auto* w = new QLineEdit(parent);
      w->setReadOnly(true);
      // A computed box never takes the focus, so it is never entered or left.
      w->setFocusPolicy(Qt::NoFocus);
      return w;
    }
    default:
      return new QLineEdit(parent);
  }
}

// The kind decides when the record is written. A check box or fixed choice writes at once on a
// change, and a lookup writes on a chosen key. Text, date and moment boxes only emit edited while
// typing and write on editingFinished or when left. Signals raised while showing_ is set come from
// show and are ignored.
void FieldBinding::adoptWidget(QWidget* widget) {
  if (spec_.kind == FieldSpec::Computed) return;  // shown, never read back
  // A memo only announces typing; its text reaches the record when apply runs as the box is left.
  if (auto* w = qobject_cast<QPlainTextEdit*>(widget)) {
    connect(w, &QPlainTextEdit::textChanged, this, [this] {
      if (!showing_) emit edited();
    });
  } else if (auto* w = qobject_cast<QCheckBox*>(widget)) {
    connect(w, &QCheckBox::toggled, this, [this] {
      if (!showing_) apply();
    });
  } else if (auto* w = qobject_cast<LookupBox*>(widget)) {
    connect(w, &LookupBox::keyChosen, this, [this](int key) {
      // A null reads as 0 through toInt, so the null check lets key 0 still be written over a
      // null.
      if (record_.value(spec_.field).toInt() != key || record_.value(spec_.field).isNull()) {
        record_.setValue(spec_.field, key);
        emit changed();
      }
    });
  } else if (auto* w = qobject_cast<QComboBox*>(widget); w && isTextCombo()) {
    // A text the person types or picks from the usual ones the list offers.
    connect(w->lineEdit(), &QLineEdit::editingFinished, this, [this] { apply(); });
    connect(w->lineEdit(), &QLineEdit::textEdited, this, &FieldBinding::edited);
    connect(w, &QComboBox::activated, this, [this] {
      if (!showing_) apply();
    });
    // The filter clears refusedText_ on a key or click, so a refused text typed again is warned
    // about again.
    w->lineEdit()->installEventFilter(this);
  } else if (auto* w = qobject_cast<QComboBox*>(widget)) {
    // A combo laid out by hand that already has items keeps them; an empty one is filled from the
    // described choices, with each value as item data.
    if (w->count() == 0)
      for (const auto& [value, name] : spec_.choices) w->addItem(name, value);
    connect(w, &QComboBox::currentIndexChanged, this, [this] {
      if (!showing_) apply();
    });
  } else if (auto* w = qobject_cast<MomentField*>(widget)) {
    connect(w, &MomentField::editingFinished, this, [this] { apply(); });
    connect(w, &MomentField::edited, this, &FieldBinding::edited);
    // Both parts of a moment field are watched, so a key in either one starts a new attempt.
    w->dateField()->lineEdit()->installEventFilter(this);
    w->timeEdit()->installEventFilter(this);
  } else if (auto* w = qobject_cast<DateField*>(widget)) {
    connect(w, &DateField::editingFinished, this, [this] { apply(); });
    connect(w, &DateField::edited, this, &FieldBinding::edited);
    w->lineEdit()->installEventFilter(this);
  } else if (auto* w = qobject_cast<QLineEdit*>(widget)) {
    connect(w, &QLineEdit::editingFinished, this, [this] { apply(); });
    connect(w, &QLineEdit::textEdited, this, &FieldBinding::edited);
    w->installEventFilter(this);
  }
}

bool FieldBinding::eventFilter(QObject* watched, QEvent* e) {
  // A key or a click in the box is a new attempt of the person's: a mistake still there is
  // said again when it is next refused.
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
      refusedText_.clear();
      break;
    default:
      break;
  }
  // Events are only observed, never swallowed.
  return QObject::eventFilter(watched, e);
}

bool FieldBinding::isTextCombo() const {
  auto* b = qobject_cast<QComboBox*>(widget_);
  // Only an editable combo on a Text column holds free text; a LookupBox is excluded even when
  // editable.
  return b && b->isEditable() && spec_.kind == FieldSpec::Text && !qobject_cast<LookupBox*>(b);
}

bool FieldBinding::holds(const QWidget* w) const {
  // Walks up the parents, so focus in an inner part, such as a combo's line edit or a moment
  // field's time edit, counts as being in the box.
  for (; w; w = w->parentWidget())
    if (w == widget_) return true;
  return false;
}

void FieldBinding::show() {
  // The setters below fire the widgets' change signals; with showing_ set the handlers ignore
  // them.
  showing_ = true;
  const QVariant v = record_.value(spec_.field);
  if (spec_.kind == FieldSpec::Computed) {
    // The compute function, when given, can read any column of the record; otherwise the record's
    // text is shown.
    const QString text = spec_.compute ? spec_.compute(record_) : record_.text(spec_.field);
    if (auto* l = qobject_cast<QLabel*>(widget_))
      l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(widget_))
      e->setText(text);
  } else if (auto* d = qobject_cast<DateField*>(widget_)) {
    d->setText(record_.text(spec_.field));
  } else if (auto* m = qobject_cast<MomentField*>(widget_)) {
    m->setText(record_.text(spec_.field));
  } else if (auto* b = qobject_cast<QComboBox*>(widget_); b && isTextCombo()) {
    const QString text = record_.text(spec_.field);
    // A text that is not among the offered items gives index -1, and setEditText still shows it.
    b->setCurrentIndex(b->findText(text));
    b->setEditText(text);
  } else if (auto* e = qobject_cast<QLineEdit*>(widget_)) {
    roundedText_.clear();
    // For a number with its decimals set, e.g. 1.2345 shown with 2 decimals as "1.23", parsing
    // "1.23" back differs from 1.2345, so the text is kept in roundedText_. A value of 1.5 shown
    // as "1.50" parses back equal, and roundedText_ stays empty.
    if (spec_.kind == FieldSpec::Number && spec_.decimals >= 0 && !v.isNull()) {
      const Decimal4 d = v.userType() == qMetaTypeId<Decimal4>()
                             ? v.value<Decimal4>()
                             : Decimal4::fromDouble(v.toDouble());
      e->setText(d.toString(spec_.decimals));
      roundedText_ = Decimal4::parse(e->text()) == d ? QString() : e->text();
    } else {
      e->setText(record_.text(spec_.field));
    }
    // No limit on the box: a text pasted longer than the column is not cut without a word, the
    // leave says how long it may be.
    e->setMaxLength(32767);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(widget_)) {
    m->setPlainText(record_.text(spec_.field));
  } else if (auto* c = qobject_cast<QCheckBox*>(widget_)) {
    c->setChecked(v.toInt() != 0);
    // A null shows unchecked with shown_ 0, so apply writes nothing until the person actually
    // toggles the box.
    shown_ = c->isChecked() ? 1 : 0;
  } else if (auto* l = qobject_cast<LookupBox*>(widget_)) {
    l->fill(v.toInt());
  } else if (auto* b = qobject_cast<QComboBox*>(widget_)) {
    // A null, or a value that is not among the items, leaves no current item. shown_ is then
    // invalid, and apply skips invalid data until a choice is made.
    b->setCurrentIndex(v.isNull() ? -1 : b->findData(v.toInt()));
    shown_ = b->currentData();
  }
  // shownValue_ is what refresh compares against to decide whether the box must be shown again.
  shownValue_ = v;
  everShown_ = true;
  showing_ = false;
}

void FieldBinding::refresh() {
  // Computed boxes are always shown again, since their text may depend on other columns. Other
  // boxes are shown again only when never shown or when the record's value changed under them.
  if (spec_.kind == FieldSpec::Computed || !everShown_ ||
      !sameValue(shownValue_, record_.value(spec_.field)))
    show();
}

bool FieldBinding::apply() {
  // A read-only box is never read back, and counts as applied.
  if (spec_.readOnly) return true;
  QString text;
  if (auto* d = qobject_cast<DateField*>(widget_)) {
    text = d->text();
  } else if (auto* m = qobject_cast<MomentField*>(widget_)) {
    text = m->text();
  } else if (auto* b = qobject_cast<QComboBox*>(widget_); b && isTextCombo()) {
    text = b->currentText();
  } else if (auto* e = qobject_cast<QLineEdit*>(widget_)) {
    text = e->text();
    // A quantity shown rounded to fewer decimals than stored and left as shown keeps its
    // value: only what the person types replaces it.
    if (!roundedText_.isEmpty() && text == roundedText_) return true;
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(widget_)) {
    text = m->toPlainText();
  } else if (qobject_cast<QCheckBox*>(widget_) ||
             (qobject_cast<QComboBox*>(widget_) && !qobject_cast<LookupBox*>(widget_))) {
    // Check boxes write 1 or 0 and choices write their item data as int, but only when this
    // differs from shown_. shownValue_ follows, so refresh does not show the box again.
    const auto* check = qobject_cast<QCheckBox*>(widget_);
    const QVariant v = check ? QVariant(check->isChecked() ? 1 : 0)
                             : static_cast<QComboBox*>(widget_)->currentData();
    if (v.isValid() && v != shown_) {
      shown_ = v;
      record_.setValue(spec_.field, v.toInt());
      shownValue_ = record_.value(spec_.field);
      emit changed();
    }
    return true;
  } else {
    return true;  // a lookup box writes when a choice is made
  }
  // Text equal to the record's own text needs no conversion and is no change.
  if (record_.text(spec_.field) == text) return true;
  const QString problem = record_.conversionProblem(spec_.field, text);
  if (!problem.isEmpty()) {
    // The box is applied both when its editing finishes and when it is left: one mistake is
    // said once, until the text is changed or the box is entered again.
    if (text != refusedText_) {
      refusedText_ = text;
      const QString caption = spec_.label.trimmed();
      msg::warning(caption.isEmpty()
                       ? problem
                       : QStringLiteral("«") + caption + QStringLiteral("»: ") + problem,
                   QStringLiteral("Внимание"));
    }
    // The focus goes back to the box, and false makes leave return Stay.
    widget_->setFocus();
    return false;
  }
  refusedText_.clear();
  // A number shown with fewer or more decimals than stored is the same value: not a change.
  const QVariant typed = *record_.convert(spec_.field, text);
  if (sameValue(typed, record_.value(spec_.field))) return true;
  record_.setValue(spec_.field, typed);
  // shownValue_ follows the write, so refresh leaves this box alone.
  shownValue_ = typed;
  emit changed();
  return true;
}

void FieldBinding::enter() {
  // The value on entering is what leave compares against and what Restore puts back.
  entered_ = record_.value(spec_.field);
}

LeaveResult FieldBinding::leave(const LeaveTracker& tracker, QWidget* to) {
  // apply comes first, so the value compared below is the one just typed.
  if (!apply()) return LeaveResult::Stay;  // what was typed does not fit: said already
  LeaveEvent event;
  event.field = spec_.field;
  event.entered = entered_;
  event.left = record_.value(spec_.field);
  event.changed = !sameValue(entered_, event.left);
  event.to = to;
  LeaveResult result = LeaveResult::Accept;
  // The tracker decides, from the rule and whether the value changed, whether the rule runs; when
  // it does not, the result is Accept.
  if (tracker.shouldRun(rule_, event.changed)) result = rule_.run(event);
  // Restore writes the entered value back, shows it and announces the change; the caller then puts
  // the focus back.
  if (result == LeaveResult::Restore) {
    record_.setValue(spec_.field, entered_);
    record_.settleIfUnchanged();
    show();
    emit changed();
  }
  return result;
}

#include "framework/ui/lookupbox.h"

#include "framework/context.h"
#include "framework/listsql.h"
#include "framework/pickers.h"
#include "framework/refparams.h"
#include "framework/routines.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

LookupBox::LookupBox(FrameworkContext& ctx, const FieldSpec& spec, QWidget* parent)
    : QWidget(parent), ctx_(ctx), spec_(spec) {
  combo_ = new QComboBox(this);
  combo_->setEditable(true);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMaxVisibleItems(20);
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Room for a full name (surname, first name, patronymic) and whatever the window can spare.
  combo_->setMinimumContentsLength(30);
  button_ = new QToolButton(this);
  button_->setText(QStringLiteral("..."));
  button_->setToolTip(QStringLiteral("Выбрать из справочника (Alt+Пробел или F2)"));
  button_->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(combo_, 1);
  layout->addWidget(button_);
  setFocusProxy(combo_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  combo_->installEventFilter(this);
  combo_->lineEdit()->installEventFilter(this);
  connect(button_, &QToolButton::clicked, this, [this] { pick(); });
  // A choice from the drop-down list is taken at once, whatever text led to the list.
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < items_.size()) take(index);
  });
}

void LookupBox::setItems(QList<LookupItem> items, int select) {
  const QSignalBlocker block(combo_);
  items_ = std::move(items);
  combo_->clear();
  for (const LookupItem& it : items_) combo_->addItem(it.name, it.key);
  combo_->setCurrentIndex(select);
  showStart();
}

void LookupBox::showStart() {
  // A name longer than the box shows its beginning (the surname), not its end, wherever the
  // text was put in; while the person types, the cursor stays where the typing is.
  if (!combo_->lineEdit()->hasFocus()) combo_->lineEdit()->setCursorPosition(0);
}

void LookupBox::fill(int key) {
  db::Query q(ctx_.db, &ctx_.readTransaction());
  q.setSql(spec_.lookupSql);
  q.open();
  auto list = lookup::items(q, spec_.lookupKeyField, spec_.lookupNameField, key);
  const int index = lookup::indexOfKey(list, key);
  setItems(std::move(list), index);
  entered_ = this->key();
}

int LookupBox::key() const {
  const int i = combo_->currentIndex();
  if (i < 0 || i >= items_.size() || combo_->currentText() != items_[i].name) return entered_;
  return items_[i].key;
}

int pickerRightsFor(const FrameworkContext& ctx, int rights) {
  return ctx.userKind == 0 ? rights : (rights & rights::kView);
}

void LookupBox::take(int index) {
  if (items_[index].key == entered_) return;
  entered_ = items_[index].key;
  emit keyChosen(entered_);
}

bool LookupBox::search(const QString& typed) {
  const QString text = toCyrillicLayout(typed, kLayoutUpper);
  db::Query q(ctx_.db, &ctx_.readTransaction());
  q.setSql(lookup::searchSql(spec_.lookupTable, spec_.lookupKeyField, spec_.lookupNameField,
                             spec_.lookupCondition, spec_.lookupSearchField));
  q.param(listsql::searchParam()).setString(listsql::searchValue(text));
  q.param(lookup::searchAsTypedParam()).setString(listsql::searchValue(typed));
  q.open();
  auto found = lookup::items(q, spec_.lookupKeyField, spec_.lookupNameField);
  if (found.size() <= 1) {
    // Nothing found: the entries and the choice stay, the typed text stays selected for
    // another try, and leaving the box gives the choice back.
    QApplication::beep();
    combo_->lineEdit()->selectAll();
    return false;
  }
  setItems(std::move(found), 1);
  combo_->showPopup();
  return true;
}

bool LookupBox::pick() {
  if (spec_.picker.isEmpty() || !isEnabled()) return false;
  const int chosen =
      Pick(spec_.picker, ctx_, 0, pickerRightsFor(ctx_, spec_.pickerRights), true, window());
  if (chosen < 0) return false;
  fill(chosen);
  emit keyChosen(chosen);
  combo_->setFocus();
  return true;
}

void LookupBox::restore() {
  const int at = lookup::indexOfKey(items_, entered_);
  if (items_.value(at).key != entered_) {
    fill(entered_);
    return;
  }
  const QSignalBlocker block(combo_);
  combo_->setCurrentIndex(at);
  combo_->hidePopup();
  showStart();
}

void LookupBox::settle() {
  // A name typed in full chooses its entry; typed text that names no entry gives the previous
  // choice back.
  int i = combo_->currentIndex();
  if (i < 0 || i >= items_.size() || combo_->currentText() != items_[i].name) {
    i = lookup::indexOfName(items_, combo_->currentText());
    if (i < 0) {
      restore();
      return;
    }
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(i);
  }
  take(i);
}

bool LookupBox::eventFilter(QObject* watched, QEvent* e) {
  // The drop-down list takes the focus and gives it back: the person has not left the box, and
  // what he entered it with stays the choice to give back.
  const bool focus = e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut;
  if (focus && static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason)
    return QWidget::eventFilter(watched, e);
  if (e->type() == QEvent::FocusIn) {
    entered_ = key();
  } else if (e->type() == QEvent::FocusOut) {
    if (!combo_->view()->isVisible()) {
      settle();
      combo_->lineEdit()->setCursorPosition(0);
    }
  } else if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Space && k->modifiers() == Qt::AltModifier) ||
        k->key() == Qt::Key_F2) {
      pick();
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      restore();
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      const int i = lookup::indexOfName(items_, combo_->currentText());
      if (i >= 0) {
        {
          const QSignalBlocker block(combo_);
          combo_->setCurrentIndex(i);
        }
        settle();
        focusNextChild();
      } else {
        try {
          search(combo_->currentText());
        } catch (const db::DbError& err) {
          msg::error(db::userMessage(err));
        }
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

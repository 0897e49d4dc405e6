/*
 * Shows the part dialog's window: three integer boxes (start, end and kilometres) and three
 * buttons over routeparts::PartDialog. Typing in a box reads all three into the dialog's
 * PartBoxes, lets them derive the linked value and shows the result. The add and save buttons call
 * the dialog, show its warning or the database error, and leave the window open except after a
 * successful save. ExecutePart must create the dialog before the window runs, since every slot
 * goes through dialog_.
 */
#include "waybills/parts/ui/fmaddpart.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "framework/context.h"
#include "platform/dberror.h"
#include "platform/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

headerrules::WinterPeriod winterPeriodOf(const FrameworkContext& ctx) {
  // Without a data module the winter period is the default one.
  if (TDM* dm = TDM::of(ctx)) return headerrules::HeaderSettings::fromBsp(dm->bsp()).winter;
  return {};
}

TfmAddPart::TfmAddPart(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrForm(ctx.ini, QStringLiteral("fmAddPart"), parent), ctx_(ctx) {
  setWindowTitle(QStringLiteral("Ввод участка пути"));
  menuBar()->hide();
  toolBar()->hide();
  statusBar()->hide();
  auto* form = new QFormLayout;
  const auto box = [this, form](const QString& name, const QString& caption) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    // Only digits from 0 to 99999999 are accepted, and the width fits nine digits plus a margin.
    e->setValidator(new QIntValidator(0, 99999999, e));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 14);
    form->addRow(caption, e);
    return e;
  };
  start_ = box(QStringLiteral("edStart"), QStringLiteral("Начало"));
  end_ = box(QStringLiteral("edEnd"), QStringLiteral("Окончание"));
  km_ = box(QStringLiteral("edKm"), QStringLiteral("Километраж"));
  body()->addLayout(form);

  const auto button = [this](const QString& name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Not auto-default, so pressing Enter in a box does not press one of these buttons.
    b->setAutoDefault(false);
    return b;
  };
  add_ = button(QStringLiteral("btnAdd"), QStringLiteral("Добавить участок"));
  save_ = button(QStringLiteral("btnSave"), QStringLiteral("Сохранить и выйти"));
  exit_ = button(QStringLiteral("btnExit"), QStringLiteral("Выход"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_);
  buttons->addWidget(save_);
  buttons->addStretch(1);
  buttons->addWidget(exit_);
  body()->addSpacing(6);
  body()->addLayout(buttons);

  // Only what the person types moves the other boxes, never what the window shows.
  connect(start_, &QLineEdit::textEdited, this, [this] {
    // All three boxes are read first, because the value derived from a change depends on the other
    // two.
    readBoxes();
    dialog_->boxes.startOrKmChanged();
    showBoxes();
  });
  connect(km_, &QLineEdit::textEdited, this, [this] {
    readBoxes();
    dialog_->boxes.startOrKmChanged();
    showBoxes();
  });
  connect(end_, &QLineEdit::textEdited, this, [this] {
    readBoxes();
    dialog_->boxes.endChanged();
    showBoxes();
  });
  connect(add_, &QPushButton::clicked, this, [this] { addPart(); });
  connect(save_, &QPushButton::clicked, this, [this] { saveAndExit(); });
  // Closing with Exit still returns the key of the part saved last through ExecutePart.
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 150);
}

int TfmAddPart::ExecutePart(int roadlist, int part, const headerrules::WinterPeriod& winter,
                            std::optional<routeparts::Odometer> odometer) {
  // Each call builds a fresh dialog, so nothing carries over from an earlier run; reads use the
  // context's read transaction.
  dialog_.emplace(ctx_.db, ctx_.readTransaction(), roadlist, part, winter);
  try {
    dialog_->open(odometer);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    // When the waybill or part cannot be read, the window never opens and the result is -1.
    return -1;
  }
  showBoxes();
  start_->setFocus();
  exec();
  // The key of the part saved last, or -1 when nothing was saved on a new part.
  return dialog_->result();
}

void TfmAddPart::readBoxes() {
  routeparts::PartBoxes& b = dialog_->boxes;
  b.start = routeparts::boxNumber(start_->text());
  b.end = routeparts::boxNumber(end_->text());
  b.km = routeparts::boxNumber(km_->text());
}

void TfmAddPart::showBoxes() {
  const routeparts::PartBoxes& b = dialog_->boxes;
  const auto show = [](QLineEdit* e, const std::optional<int>& v) {
    const QString text = v ? QString::number(*v) : QString();
    // The text is set only when it differs, so the cursor in the box being typed in is not moved.
    // setText does not emit textEdited, so showing the values triggers no further derivation.
    if (e->text() != text) e->setText(text);
  };
  show(start_, b.start);
  show(end_, b.end);
  show(km_, b.km);
  // Add stays disabled for an existing part and once the parts reach the return odometer.
  add_->setEnabled(dialog_->addEnabled());
}

void TfmAddPart::addPart() {
  readBoxes();
  try {
    if (const std::optional<QString> warning = dialog_->add()) {
      msg::warning(*warning, QStringLiteral("Внимание"));
      return;
    }
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return;
  }
  showBoxes();
  // Focus goes to the selected kilometres, so the next part's length can be typed over at once.
  km_->setFocus();
  km_->selectAll();
}

void TfmAddPart::saveAndExit() {
  readBoxes();
  try {
    if (const std::optional<QString> warning = dialog_->save()) {
      msg::warning(*warning, QStringLiteral("Внимание"));
      return;
    }
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return;
  }
  // The window closes only after a save that returned no warning and threw nothing.
  accept();
}

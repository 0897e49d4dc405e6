/*
 * Builds the constants window from the constant fields of constants::window(), split into
 * signatories, season and night rules, organisation and switches, and keeps each box in fields_
 * under its constant's id. On the first show, load() fills the boxes from the run's settings and
 * the organisation's rows and takes a snapshot of them. The Save button is enabled only while
 * values() differs from that snapshot, and a successful save() becomes the new snapshot. Enter
 * moves to the next box instead of pressing a button.
 */
#include "shell/fmtoolcnst.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "shell/helpwindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

using constants::Group;
using constants::Type;

// The fields of one part of the window, in the order of saving.
std::vector<const ConstantField*> inGroup(Group group) {
  // Keeps the order of constants::window(), so every box of a group is laid out in that order.
  std::vector<const ConstantField*> out;
  for (const ConstantField* f : constants::window())
    if (f->group == group) out.push_back(f);
  return out;
}

}  // namespace

TfmToolCnst::TfmToolCnst(TDM& dm, TBsp& bsp, QWidget* parent)
    : QDialog(parent), dm_(dm), bsp_(bsp) {
  setObjectName(QStringLiteral("fmToolCnst"));
  setWindowTitle(QStringLiteral("Настройка констант "));

  auto* people = new QGroupBox;
  auto* pg = new QGridLayout(people);
  pg->addWidget(new QLabel(constants::kNameHeader), 0, 1);
  pg->addWidget(new QLabel(constants::kPostHeader), 0, 2);
  const auto signatories = inGroup(Group::People);
  // Signatories come in pairs, a name and then a post; an odd last field gets no row. For example,
  // four fields give rows 1 and 2 (i = 0 and i = 2), below the headers on row 0.
  for (size_t i = 0; i + 1 < signatories.size(); i += 2) {
    const int row = static_cast<int>(i / 2) + 1;
    pg->addWidget(new QLabel(constants::personLabel(*signatories[i])), row, 0);
    pg->addWidget(addLine(signatories[i]->id), row, 1);
    QLineEdit* post = addLine(signatories[i + 1]->id);
    // A post is written out in full ("Начальник автотранспортного участка"): shown whole.
    post->setMinimumWidth(post->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('a'))));
    pg->addWidget(post, row, 2);
  }

  auto* rules = new QGroupBox;
  auto* rg = new QGridLayout(rules);
  int row = 0;
  // A season a row: its start's caption, the start, "по" and the end.
  const auto seasons = inGroup(Group::Seasons);
  // A start and an end per season, one row per pair; an odd last field is left out.
  for (size_t i = 0; i + 1 < seasons.size(); i += 2, ++row) {
    rg->addWidget(new QLabel(seasons[i]->caption), row, 0);
    rg->addWidget(addLine(seasons[i]->id, seasons[i]->width), row, 1);
    rg->addWidget(new QLabel(QStringLiteral("по")), row, 2);
    rg->addWidget(addLine(seasons[i + 1]->id, seasons[i + 1]->width), row, 3);
  }
  // The night on one row: hours and minutes from, "по", hours and minutes to.
  const auto nightFields = inGroup(Group::Night);
  if (!nightFields.empty()) {
    auto night = new QHBoxLayout;
    for (size_t i = 0; i < nightFields.size(); ++i) {
      const ConstantField* f = nightFields[i];
      // Puts "по" before the third field, so the first two are the start and the rest the end.
      if (i == 2) night->addWidget(new QLabel(QStringLiteral("по")));
      night->addWidget(addLine(f->id, f->width));
      night->addWidget(
          new QLabel(f->type == Type::Hours ? QStringLiteral("ч") : QStringLiteral("мин")));
    }
    night->addStretch();
    // The row's caption is the first field's caption up to its first comma, or the whole caption
    // if it has no comma.
    rg->addWidget(new QLabel(nightFields.front()->caption.section(QLatin1Char(','), 0, 0)), row, 0);
    // Spans columns 1 to 3, under the season boxes and "по".
    rg->addLayout(night, row, 1, 1, 3);
    ++row;
  }
  // Continues the same grid after the seasons and the night, on the next free row.
  for (const ConstantField* f : inGroup(Group::Rules)) {
    rg->addWidget(new QLabel(f->caption), row, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(addLine(f->id, f->width));
    if (!f->unit.isEmpty()) line->addWidget(new QLabel(f->unit));
    line->addStretch();
    rg->addLayout(line, row, 1, 1, 3);
    ++row;
  }

  auto* organisationBox = new QGroupBox;
  auto* og = new QGridLayout(organisationBox);
  row = 0;
  for (const ConstantField* f : inGroup(Group::Organisation)) {
    og->addWidget(new QLabel(f->caption), row, 0);
    // A field with a width stays narrow at the left of its cell; one without a width fills the
    // cell.
    if (f->width > 0)
      og->addWidget(addLine(f->id, f->width), row, 1, Qt::AlignLeft);
    else
      og->addWidget(addLine(f->id), row, 1);
    ++row;
  }

  auto* switches = new QGroupBox;
  auto* sl = new QVBoxLayout(switches);
  for (const ConstantField* f : inGroup(Group::Switches)) sl->addWidget(addCheck(f->id));

  btSave_ = new QPushButton(QStringLiteral("Сохранить"));
  btExit_ = new QPushButton(QStringLiteral("Выход"));
  btHelp_ = new QPushButton(QStringLiteral("Помощь"));
  // Enter must not press a button; keyPressEvent turns it into a move to the next box.
  for (QPushButton* b : {btSave_, btExit_, btHelp_}) b->setAutoDefault(false);
  // Stays disabled until a box differs from what load() read.
  btSave_->setEnabled(false);
  connect(btSave_, &QPushButton::clicked, this, [this] { save(); });
  connect(btExit_, &QPushButton::clicked, this, &QDialog::reject);
  connect(btHelp_, &QPushButton::clicked, this, [this] {
    HelpWindow help(this);
    help.exec();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btSave_);
  buttons->addWidget(btExit_);
  buttons->addWidget(btHelp_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(people);
  layout->addWidget(rules);
  layout->addWidget(organisationBox);
  layout->addWidget(switches);
  layout->addLayout(buttons);
}

// Gives the box the object name "dbe" plus the id and, when the id is a known constant, its
// caption as a tooltip. The width is counted in characters: 10 characters with an average width of
// 7 pixels give a maximum of 86 pixels.
QLineEdit* TfmToolCnst::addLine(const QString& name, int width) {
  auto* e = new QLineEdit;
  e->setObjectName(QStringLiteral("dbe") + name);
  if (const ConstantField* f = findConstantField(name)) e->setToolTip(f->caption);
  if (width > 0) e->setMaximumWidth(e->fontMetrics().averageCharWidth() * width + 16);
  // Whatever is typed can be saved: the check at saving says what does not fit.
  connect(e, &QLineEdit::textChanged, this, &TfmToolCnst::updateSaveButton);
  // A second box with the same id replaces the first in fields_, and values() then reads only the
  // second.
  fields_.insert(name, e);
  return e;
}

QCheckBox* TfmToolCnst::addCheck(const QString& name) {
  const ConstantField* f = findConstantField(name);
  // Uses the id as the caption when it is not a known constant.
  auto* c = new QCheckBox(f ? f->caption : name);
  c->setObjectName(QStringLiteral("ch") + name);
  connect(c, &QCheckBox::toggled, this, &TfmToolCnst::updateSaveButton);
  fields_.insert(name, c);
  return c;
}

ConstantValues TfmToolCnst::values() const {
  ConstantValues v;
  for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it) {
    // A line edit gives its text, a check box kCheckedText or kUncheckedText.
    if (auto* e = qobject_cast<QLineEdit*>(it.value()))
      v[it.key()] = e->text();
    else if (auto* c = qobject_cast<QCheckBox*>(it.value()))
      v[it.key()] = c->isChecked() ? kCheckedText : kUncheckedText;
  }
  return v;
}

void TfmToolCnst::load() {
  ConstantValues v = constantsFromBsp(bsp_);
  // The organisation's rows are added to the values taken from the run's settings.
  readOrganisation(dm_.qryTemp, v);
  for (auto it = v.constBegin(); it != v.constEnd(); ++it) {
    // An id with no box gives null, and both casts below then skip it.
    QWidget* w = fields_.value(it.key());
    // Without this block, each filled box would call updateSaveButton before the snapshot is
    // taken.
    const QSignalBlocker block(w);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setText(it.value());
      // Shows the start of a long text rather than its end.
      e->setCursorPosition(0);
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      // Only kCheckedText checks the box; any other text leaves it unchecked.
      c->setChecked(it.value() == kCheckedText);
    }
  }
  // This snapshot is what later edits are compared with, so Save is disabled right after loading.
  loaded_ = values();
  updateSaveButton();
}

void TfmToolCnst::updateSaveButton() {
  // Anything that differs from what was loaded or saved last can be saved, check boxes too.
  btSave_->setEnabled(values() != loaded_);
}

bool TfmToolCnst::save() {
  const ConstantValues v = values();
  const ConstantsSaveResult r = saveConstants(dm_.DB, dm_.IBTransaction, v, bsp_);
  if (!r.saved) {
    // A refusal without a field is shown as a plain message; one with a field is a warning, and
    // focus goes to that field's box.
    if (r.field.isEmpty()) {
      msg::show(msg::Kind::Plain, r.message);
    } else {
      msg::warning(r.message, QStringLiteral("Внимание"));
      if (QWidget* w = fields_.value(r.field)) w->setFocus();
    }
    return false;
  }
  // The saved values become the new snapshot, which disables Save again.
  loaded_ = v;
  updateSaveButton();
  return true;
}

void TfmToolCnst::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Loads only on the first show, so hiding and showing the window again keeps what was typed.
  if (loadedOnce_) return;
  loadedOnce_ = true;
  try {
    load();
  } catch (const db::DbError& err) {
    // A read failure is shown, and the window stays open with whatever boxes were filled.
    msg::error(db::userMessage(err));
  }
}

void TfmToolCnst::keyPressEvent(QKeyEvent* e) {
  // Enter on a button is left to QDialog; anywhere else it moves to the next box.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      !qobject_cast<QPushButton*>(focusWidget())) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}

void ShowConstantsWindow(TDM& dm, TBsp& bsp, QWidget* parent) {
  // Lives only for the modal run and is destroyed when exec() returns.
  TfmToolCnst w(dm, bsp, parent);
  w.exec();
}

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

namespace {

QString id(const char* latin) {
  return QString::fromLatin1(latin);
}

}  // namespace

TfmToolCnst::TfmToolCnst(TDM& dm, TBsp& bsp, QWidget* parent)
    : QDialog(parent), dm_(dm), bsp_(bsp) {
  setObjectName(QStringLiteral("fmToolCnst"));
  setWindowTitle(QStringLiteral("Настройка констант "));

  auto* people = new QGroupBox;
  auto* pg = new QGridLayout(people);
  pg->addWidget(new QLabel(kNameHeader), 0, 1);
  pg->addWidget(new QLabel(kPostHeader), 0, 2);
  int row = 1;
  for (const Signatory& s : kSignatories) {
    pg->addWidget(new QLabel(QString::fromUtf8(s.caption)), row, 0);
    pg->addWidget(addLine(id(s.name)), row, 1);
    QLineEdit* post = addLine(id(s.post));
    // A post is written out in full ("Начальник автотранспортного участка"): shown whole.
    post->setMinimumWidth(post->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('a'))));
    pg->addWidget(post, row, 2);
    ++row;
  }

  auto* rules = new QGroupBox;
  auto* rg = new QGridLayout(rules);
  auto period = [&](int r, const QString& caption, const char* from, const char* to) {
    rg->addWidget(new QLabel(caption), r, 0);
    rg->addWidget(addLine(id(from), 19), r, 1);
    rg->addWidget(new QLabel(QStringLiteral("по")), r, 2);
    rg->addWidget(addLine(id(to), 19), r, 3);
  };
  period(0, QStringLiteral("Летнее время : c"), "AVTSUMTIMEFROM", "AVTSUMTIMETO");
  period(1, QStringLiteral("Зимнее время : c"), "AVTWINTIMEFROM", "AVTWINTIMETO");
  auto night = new QHBoxLayout;
  auto hoursAndMinutes = [&](const char* h, const char* m) {
    night->addWidget(addLine(id(h), 2));
    night->addWidget(new QLabel(QStringLiteral("ч")));
    night->addWidget(addLine(id(m), 2));
    night->addWidget(new QLabel(QStringLiteral("мин")));
  };
  hoursAndMinutes("NIGHTTIMEFROMH", "NIGHTTIMEFROMM");
  night->addWidget(new QLabel(QStringLiteral("по")));
  hoursAndMinutes("NIGHTTIMETOH", "NIGHTTIMETOM");
  night->addStretch();
  rg->addWidget(new QLabel(QStringLiteral("Ночное время : c")), 2, 0);
  rg->addLayout(night, 2, 1, 1, 3);
  auto single = [&](int r, const QString& caption, const char* name, int width,
                    const QString& unit = {}) {
    rg->addWidget(new QLabel(caption), r, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(addLine(id(name), width));
    if (!unit.isEmpty()) line->addWidget(new QLabel(unit));
    line->addStretch();
    rg->addLayout(line, r, 1, 1, 3);
  };
  single(3, QStringLiteral("Надбавка к летней норме списания ГСМ зимой :"), "AVTWINEXTCHARGE", 6,
         QStringLiteral("%"));
  single(4, QStringLiteral("Надбавка линейной нормы при буксировке :"), "AVTWINEXTBUKS", 6,
         QStringLiteral("%"));
  single(5, QStringLiteral("Символ-разделитель для конвертации данных  :"), "AVTDVD", 2);
  single(6, QStringLiteral("Количество знаков после запятой"), "DECPL", 2);

  auto* organisation = new QGroupBox;
  auto* og = new QGridLayout(organisation);
  og->addWidget(new QLabel(QStringLiteral("Наименование подразделения")), 0, 0);
  og->addWidget(addLine(QStringLiteral("DIVISION")), 0, 1);
  og->addWidget(new QLabel(QStringLiteral("Адрес подразделения")), 1, 0);
  og->addWidget(addLine(QStringLiteral("ADDRESS")), 1, 1);
  og->addWidget(new QLabel(QStringLiteral("ОКПО")), 2, 0);
  og->addWidget(addLine(QStringLiteral("OKPO"), 20), 2, 1, Qt::AlignLeft);

  auto* switches = new QGroupBox;
  auto* sl = new QVBoxLayout(switches);
  for (const char* name :
       {"CREATEUCH", "FACTEQNORM", "TAKEONLYTNKM", "GSMFROMPL", "AUTOWRITESUBDIV"})
    sl->addWidget(addCheck(id(name)));

  btSave_ = new QPushButton(QStringLiteral("Сохранить"));
  btExit_ = new QPushButton(QStringLiteral("Выход"));
  btHelp_ = new QPushButton(QStringLiteral("Помощь"));
  for (QPushButton* b : {btSave_, btExit_, btHelp_}) b->setAutoDefault(false);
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
  layout->addWidget(organisation);
  layout->addWidget(switches);
  layout->addLayout(buttons);
}

QLineEdit* TfmToolCnst::addLine(const QString& name, int width) {
  auto* e = new QLineEdit;
  e->setObjectName(QStringLiteral("dbe") + name);
  if (const ConstantField* f = findConstantField(name)) e->setToolTip(f->caption);
  if (width > 0) e->setMaximumWidth(e->fontMetrics().averageCharWidth() * width + 16);
  // Whatever is typed can be saved: the check at saving says what does not fit.
  connect(e, &QLineEdit::textChanged, this, &TfmToolCnst::updateSaveButton);
  fields_.insert(name, e);
  return e;
}

QCheckBox* TfmToolCnst::addCheck(const QString& name) {
  const ConstantField* f = findConstantField(name);
  auto* c = new QCheckBox(f ? f->caption : name);
  c->setObjectName(QStringLiteral("ch") + name);
  connect(c, &QCheckBox::toggled, this, &TfmToolCnst::updateSaveButton);
  fields_.insert(name, c);
  return c;
}

ConstantValues TfmToolCnst::values() const {
  ConstantValues v;
  for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it) {
    if (auto* e = qobject_cast<QLineEdit*>(it.value()))
      v[it.key()] = e->text();
    else if (auto* c = qobject_cast<QCheckBox*>(it.value()))
      v[it.key()] = c->isChecked() ? kCheckedText : kUncheckedText;
  }
  return v;
}

void TfmToolCnst::load() {
  ConstantValues v = constantsFromBsp(bsp_);
  readOrganisation(dm_.qryTemp, v);
  for (auto it = v.constBegin(); it != v.constEnd(); ++it) {
    QWidget* w = fields_.value(it.key());
    const QSignalBlocker block(w);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setText(it.value());
      e->setCursorPosition(0);
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      c->setChecked(it.value() == kCheckedText);
    }
  }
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
    if (r.field.isEmpty()) {
      msg::show(msg::Kind::Plain, r.message);
    } else {
      msg::warning(r.message, QStringLiteral("Внимание"));
      if (QWidget* w = fields_.value(r.field)) w->setFocus();
    }
    return false;
  }
  loaded_ = v;
  updateSaveButton();
  return true;
}

void TfmToolCnst::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (loadedOnce_) return;
  loadedOnce_ = true;
  try {
    load();
  } catch (const db::DbError& err) {
    msg::error(db::userMessage(err));
  }
}

void TfmToolCnst::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      !qobject_cast<QPushButton*>(focusWidget())) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}

void ShowConstantsWindow(TDM& dm, TBsp& bsp, QWidget* parent) {
  TfmToolCnst w(dm, bsp, parent);
  w.exec();
}

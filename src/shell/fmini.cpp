/*
 * Runs the two menu commands that change the database in bulk, system initialisation and automatic
 * filling of fuel rows, together with their small windows. InitialiseSystem decides from the
 * settings and the database whether initialisation already happened, asks for confirmation and
 * hands the work to a TfmIni, which runs it once shown and replaces its line with the work's
 * result. FillFuelRows confirms, shows TfmIniGsm while a read-only transaction plans the changes,
 * lists them in TfmFuelFillPreview and writes them in a second transaction only when the person
 * accepts. TfrmReg and ChooseFillMode set the fill mode beforehand.
 */
#include "shell/fmini.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/user.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The two work windows of this file: one line in bold telling what is going on.
void layOutMessageWindow(QDialog* window, QLabel* message, const QString& name,
                         const QString& title) {
  window->setObjectName(name);
  window->setWindowTitle(title);
  QFont f = message->font();
  f.setBold(true);
  message->setFont(f);
  message->setAlignment(Qt::AlignCenter);
  message->setMinimumSize(380, 60);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(message);
}
}  // namespace

TfmIni::TfmIni(const QString& message, std::function<QString()> work, QWidget* parent)
    : QDialog(parent), lbMessage_(new QLabel(message, this)), work_(std::move(work)) {
  layOutMessageWindow(this, lbMessage_, QStringLiteral("fmIni"),
                      QStringLiteral("Инициализация системы"));
  // The window says how things ended and stays until the person has read it; while the work
  // runs it cannot be closed.
  btClose_ = new QPushButton(QStringLiteral("Закрыть"), this);
  // With work pending, Close starts disabled and runPendingWork enables it; with an empty function
  // it can be used at once.
  btClose_->setEnabled(!work_);
  btClose_->setDefault(true);
  connect(btClose_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btClose_);
  buttons->addStretch();
  // layOutMessageWindow has just given this window its QVBoxLayout, so the cast holds.
  static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
}

QString TfmIni::message() const {
  return lbMessage_->text();
}

void TfmIni::runPendingWork() {
  if (!work_) return;
  // work_ is emptied before the call, so the work runs at most once, even if this is reached again
  // while it is running.
  const auto work = std::move(work_);
  work_ = nullptr;
  lbMessage_->setText(work());
  btClose_->setEnabled(true);
  btClose_->setFocus();
}

void TfmIni::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // After the window has painted its waiting line.
  if (work_) QTimer::singleShot(0, this, &TfmIni::runPendingWork);
}

void InitialiseSystem(TDM& dm, TBsp& bsp, QWidget* parent) {
  // IsInit equal to "1", with surrounding spaces ignored, counts as initialised; anything else
  // defers to the database.
  bool done = bsp.IsInit.trimmed() == QStringLiteral("1");
  try {
    // Another workstation may have initialised the database since this one started.
    done = done || databaseInitialised(dm.DB, dm.IBTransaction);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
    return;
  }
  if (done) {
    // Recorded in the settings, so the next call finds it there without asking the database.
    bsp.IsInit = QStringLiteral("1");
    TfmIni w(initext::kDoneBefore, {}, parent);
    w.exec();
    return;
  }
  if (msg::show(msg::Kind::Confirmation, initext::kQuestion, initext::kQuestionCaption,
                msg::Ok | msg::Cancel, msg::Cancel) != msg::Ok) {
    TfmIni w(initext::kNotDone, {}, parent);
    w.exec();
    return;
  }
  TfmIni w(
      initext::kRunning,
      [&dm, &bsp]() {
        try {
          initialiseDatabase(dm.DB, dm.IBTransaction);
        } catch (const db::DbError& e) {
          msg::show(msg::Kind::Plain,
                    initext::kSaveFailed + QStringLiteral("\n\n") + db::userMessage(e));
          // The error box opens over the waiting window, and the window then shows kNotDone.
          return initext::kNotDone;
        }
        // Only once the work is committed.
        bsp.IsInit = QStringLiteral("1");
        return initext::kFinished;
      },
      parent);
  w.exec();
}

// ------------------------------------------------------------------ automatic filling of fuel

TfrmReg::TfrmReg(int mode, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmReg"));
  setWindowTitle(QStringLiteral("Выбор режима"));
  chMode_ = new QCheckBox(QStringLiteral("x - перерассчитать, _  - добавить"), this);
  chMode_->setChecked(mode == kFillRecalculate);
  btContinue_ = new QPushButton(QStringLiteral("Продолжить"), this);
  // Enter is handled in keyPressEvent instead, so it does not always mean Продолжить.
  btContinue_->setAutoDefault(false);
  connect(btContinue_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btContinue_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chMode_);
  layout->addLayout(buttons);
  chMode_->setFocus();
}

int TfrmReg::mode() const {
  // Checked means recalculate, unchecked means add what is missing.
  return chMode_->isChecked() ? kFillRecalculate : kFillAddMissing;
}

void TfrmReg::keyPressEvent(QKeyEvent* e) {
  // Enter on a button clicks it; anywhere else it moves focus on. Starting from the check box, the
  // first Enter reaches Продолжить and the second accepts.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (auto* b = qobject_cast<QPushButton*>(focusWidget()))
      b->click();
    else
      focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool ChooseFillMode(TBsp& bsp, QWidget* parent) {
  TfrmReg w(bsp.RegMode, parent);
  // A rejected dialog, for example by Esc, leaves RegMode as it was.
  if (w.exec() != QDialog::Accepted) return false;
  bsp.RegMode = w.mode();
  return true;
}

TfmIniGsm::TfmIniGsm(QWidget* parent)
    : QDialog(parent), lbMessage_(new QLabel(initext::kCalculating, this)) {
  layOutMessageWindow(this, lbMessage_, QStringLiteral("fmIniGsm"),
                      QStringLiteral("Автоматическое заполнение заправок"));
}

QString TfmIniGsm::message() const {
  return lbMessage_->text();
}

TfmFuelFillPreview::TfmFuelFillPreview(const FuelFillPlan& plan, QWidget* parent)
    : QDialog(parent),
      list_(new QPlainTextEdit(this)),
      btWrite_(new QPushButton(QStringLiteral("Записать"), this)),
      btCancel_(new QPushButton(QStringLiteral("Отмена"), this)) {
  setObjectName(QStringLiteral("fmFuelFillPreview"));
  setWindowTitle(QStringLiteral("Заполнение заправок: изменения"));
  list_->setReadOnly(true);
  list_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // One line per change as produced by fuelFillLines; with no wrapping each change stays on a
  // single line.
  list_->setPlainText(fuelFillLines(plan).join(QLatin1Char('\n')));
  list_->setMinimumSize(640, 320);
  // Cancel is the default, so Enter writes nothing.
  btCancel_->setDefault(true);
  connect(btWrite_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btWrite_);
  buttons->addWidget(btCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Будут записаны изменения строк заправок:"), this));
  layout->addWidget(list_);
  layout->addLayout(buttons);
}

bool FillFuelRows(TDM& dm, TBsp& bsp, const TUser& user, QWidget* parent) {
  // Created before the question but shown only after Ok.
  TfmIniGsm w(parent);
  if (msg::show(msg::Kind::Confirmation, initext::kQuestion, initext::kQuestionCaption,
                msg::Ok | msg::Cancel, msg::Cancel) != msg::Ok)
    return false;
  w.show();
  // Lets the waiting window paint before planning blocks the thread, without taking the person's
  // clicks or keys meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FuelFillOptions options;
  options.from = bsp.Dt1;
  options.to = bsp.Dt2;
  options.mode = bsp.RegMode;
  options.userKey = user.usr;
  options.userKind = user.typ;
  try {
    FuelFillPlan plan;
    {
      // Planning reads in its own read-only transaction, whose scope ends before the preview is
      // shown.
      db::Transaction tr(dm.DB, db::Transaction::Access::ReadOnly);
      db::TransactionGuard guard(tr);
      plan = planFuelRows(dm.DB, tr, options);
      guard.commit();
    }
    w.hide();
    // No waybills in the period: it returns without any message.
    if (plan.summary.waybills == 0) return false;
    if (plan.waybills.isEmpty()) {
      // Every row is as the headers say: nothing to show or write.
      msg::show(msg::Kind::Information, initext::kCalculated, initext::kCalculated);
      return false;
    }
    TfmFuelFillPreview preview(plan, parent);
    if (preview.exec() != QDialog::Accepted) return false;
    // Writing uses a separate transaction with the default access.
    db::Transaction tr(dm.DB);
    writeFuelRows(dm.DB, tr, plan);
  } catch (const FuelFillOutdated& e) {
    // Each failure hides the waiting window first, so the waiting window does not stand over the
    // message.
    w.hide();
    msg::show(msg::Kind::Warning, e.message());
    return false;
  } catch (const db::DbError& e) {
    w.hide();
    msg::show(msg::Kind::Plain, initext::kSaveFailed + QStringLiteral("\n\n") + db::userMessage(e));
    return false;
  }
  msg::show(msg::Kind::Information, initext::kCalculated, initext::kCalculated);
  return true;
}

/*
 * Provides a modal wait dialog that work running on the GUI thread reports into through WaitSink.
 * message sets the text, start sets the count, advance moves the bar, and the work polls
 * cancelled. Every report pumps events, at most every 40 ms for advance, so the Stop button and
 * the bar stay live. Stop, Esc and closing only set cancelled_; the window goes only when deleted.
 * The free functions keep one shared window in a QPointer: ShowWait creates it once or reuses it,
 * and HideWait deletes it.
 */
#include "framework/ui/fmwait.h"

#include <QApplication>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Counts above this are drawn on a bar of 1000 steps.
constexpr qint64 kSteps = 10000;
}  // namespace

TfmWait::TfmWait(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmWait"));
  setWindowTitle(QStringLiteral("Пожалуйста, подождите..."));
  setWindowModality(Qt::ApplicationModal);
  lbMess_ = new QLabel(this);
  lbMess_->setObjectName(QStringLiteral("lbMess"));
  lbMess_->setMinimumWidth(360);
  pb_ = new QProgressBar(this);
  pb_->setObjectName(QStringLiteral("pb"));
  // A range of 0 to 0 shows a busy indicator until start gives a count.
  pb_->setRange(0, 0);
  stop_ = new QPushButton(QStringLiteral("Прервать"), this);
  stop_->setObjectName(QStringLiteral("btStop"));
  // The button does not become the dialog's default, so Enter does not press it by default.
  stop_->setAutoDefault(false);
  connect(stop_, &QPushButton::clicked, this, [this] { requestStop(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbMess_);
  layout->addWidget(pb_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(stop_);
  layout->addLayout(buttons);
  lastPump_.start();
}

void TfmWait::message(const QString& text) {
  lbMess_->setText(text);
  pump(true);
}

void TfmWait::start(qint64 total) {
  // A long count is shown in thousandths: the bar need not move for every record.
  pb_->setRange(0, int(total > kSteps ? 1000 : total));
  pb_->setValue(0);
  total_ = total;
  done_ = 0;
  pump(true);
}

void TfmWait::advance() {
  ++done_;
  if (total_ > 0) {
    // With a total of 50,000 and done at 12,345, the bar shows 12,345*1000/50,000 = 246; min caps
    // done past the total at the maximum.
    const qint64 shown = total_ > pb_->maximum() ? done_ * pb_->maximum() / total_ : done_;
    const int value = int(std::min<qint64>(shown, pb_->maximum()));
    if (value != pb_->value()) pb_->setValue(value);
  }
  pump(false);
}

void TfmWait::reject() {
  requestStop();
}

void TfmWait::closeEvent(QCloseEvent* e) {
  requestStop();
  // Ignoring the close keeps the window up; it goes only through HideWait.
  e->ignore();
}

void TfmWait::requestStop() {
  cancelled_ = true;
  stop_->setEnabled(false);
  lbMess_->setText(QStringLiteral("Прерывание..."));
}

void TfmWait::pump(bool now) {
  // Often enough for the button and the bar, seldom enough not to slow the work down.
  if (!now && lastPump_.elapsed() < 40) return;
  lastPump_.restart();
  repaint();
  // Handling events for up to 10 ms lets a click on the Stop button reach requestStop.
  QApplication::processEvents(QEventLoop::AllEvents, 10);
}

namespace {
QPointer<TfmWait>& current() {
  // The QPointer turns null when the window is destroyed elsewhere, and ShowWait then makes a new
  // one.
  static QPointer<TfmWait> wait;
  return wait;
}
}  // namespace

TfmWait* ShowWait(QWidget* parent) {
  // A window that already exists is shown again and returned as it is.
  if (!current()) current() = new TfmWait(parent);
  current()->show();
  // Events are processed so the window appears before the work holds the event loop.
  QApplication::processEvents();
  return current();
}

void SetWaitMessage(const QString& text) {
  if (current()) current()->message(text);
}

void HideWait() {
  // Deleting a null pointer does nothing, so HideWait without a window is harmless.
  delete current().data();
  current() = nullptr;
}

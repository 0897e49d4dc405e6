#pragma once

#include "framework/waitsink.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The wait window "Пожалуйста, подождите...": what is being done (lbMess), how far it has got
// (pb), and "Прервать", which asks the work to stop at its next record. The work runs on the
// window's own thread: the window takes its clicks and repaints whenever the work reports.
class TfmWait : public QDialog, public WaitSink {
  Q_OBJECT
 public:
  explicit TfmWait(QWidget* parent = nullptr);

  void message(const QString& text) override;
  void start(qint64 total) override;
  void advance() override;
  bool cancelled() const override { return cancelled_; }

  QLabel* lbMess() const { return lbMess_; }
  QProgressBar* pb() const { return pb_; }
  QPushButton* stopButton() const { return stop_; }

 protected:
  // Closing the window or pressing Esc asks the work to stop, as the button does.
  void reject() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void requestStop();
  void pump(bool now);

  QLabel* lbMess_;
  QProgressBar* pb_;
  QPushButton* stop_;
  bool cancelled_ = false;
  qint64 total_ = 0;
  qint64 done_ = 0;
  QElapsedTimer lastPump_;
};

// The one wait window of the program: ShowWait creates and shows it (and returns it, to be handed
// to the work as its WaitSink), SetWaitMessage puts a text into it, HideWait frees it.
TfmWait* ShowWait(QWidget* parent = nullptr);
void SetWaitMessage(const QString& text);
void HideWait();

// ShowWait for the life of a scope: the window goes however the scope is left.
class ScopedWait {
 public:
  explicit ScopedWait(QWidget* parent = nullptr) : wait_(ShowWait(parent)) {}
  ~ScopedWait() { HideWait(); }
  ScopedWait(const ScopedWait&) = delete;
  ScopedWait& operator=(const ScopedWait&) = delete;
  TfmWait& window() const { return *wait_; }

 private:
  TfmWait* wait_;
};

#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;
class TDM;

// SIGTERM (the desktop logging out, the system shutting down) ends the program in order. The
// signal handler only writes a byte into a pipe; the event loop reads it and runs the ending,
// where anything may be done safely.
class TerminationWatch : public QObject {
  Q_OBJECT
 public:
  explicit TerminationWatch(std::function<void()> onTerminate, QObject* parent = nullptr);
  ~TerminationWatch() override;
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

 private:
  void readSignal();

  std::function<void()> onTerminate_;
  QSocketNotifier* notifier_ = nullptr;
};

// The ending: no more message boxes (nobody is there to answer them), open edits rolled back,
// the database closed, every event loop left with code 143 (128 + SIGTERM).
void endOnTerminate(TDM& dm);

constexpr int kTerminatedExitCode = 143;

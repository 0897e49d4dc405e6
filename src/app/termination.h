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
// the working period written to the settings file, the database closed. The windows are left
// as they stand: the code waiting behind each of their modal loops would go on against a closed
// database (and report its failures) if the loops were left one by one.
void endOnTerminate(TDM& dm);

constexpr int kTerminatedExitCode = 143;  // 128 + SIGTERM

// endOnTerminate, then the database client shut down and the process ended at once with 143,
// without unwinding the windows.
[[noreturn]] void terminateProgram(TDM& dm);

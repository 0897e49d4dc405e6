#include "app/termination.h"

#include "app/datamodule.h"
#include "platform/database.h"
#include "platform/messages.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};

extern "C" void onSigterm(int) {
  const char byte = 1;
  // Only async-signal-safe calls here; a full pipe means an ending is already on its way.
  [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
}

// Messages that would wait for a person: written to the error stream instead.
class UnattendedSink : public msg::Sink {
 public:
  msg::Button show(msg::Kind, const QString& caption, const QString& text, int,
                   msg::Button defaultButton) override {
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    return defaultButton;
  }
};

}  // namespace

TerminationWatch::TerminationWatch(std::function<void()> onTerminate, QObject* parent)
    : QObject(parent), onTerminate_(std::move(onTerminate)) {
  if (pipeEnds[0] < 0) {
    if (::pipe(pipeEnds) != 0) return;
    for (int fd : pipeEnds) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationWatch::readSignal);
  struct sigaction sa = {};
  sa.sa_handler = onSigterm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
}

TerminationWatch::~TerminationWatch() {
  ::signal(SIGTERM, SIG_DFL);
}

void TerminationWatch::readSignal() {
  char buffer[16];
  while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) {
  }
  if (onTerminate_) onTerminate_();
}

void endOnTerminate(TDM& dm) {
  static UnattendedSink unattended;
  msg::setSink(&unattended);
  dm.savePeriod();
  // Disconnecting rolls back every transaction still open: an edit not saved is not half-saved.
  dm.DB.disconnect();
}

void terminateProgram(TDM& dm) {
  endOnTerminate(dm);
  db::shutdownClient();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(kTerminatedExitCode);
}

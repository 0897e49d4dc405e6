/*
 * Holds the shared step and checkpoint logic for progress sinks, plus the console sink, which
 * prints a line each time a new tenth of the total is reached.
 */
#include "framework/waitsink.h"

void WaitSink::step() {
  advance();
  checkpoint();
}

void WaitSink::checkpoint() const {
  if (cancelled()) throw WaitCancelled();
}

WaitCancelled::WaitCancelled() : std::runtime_error("Формирование прервано.") {}

void ConsoleWait::message(const QString& text) {
  std::fprintf(stream_, "%s\n", qPrintable(text));
  std::fflush(stream_);
}

void ConsoleWait::start(qint64 total) {
  total_ = total;
  done_ = 0;
  shown_ = 0;
}

void ConsoleWait::advance() {
  ++done_;
  if (total_ <= 0) return;
  const int percent = int(done_ * 100 / total_);
  // A line for every tenth of the way, and for the last record.
  if (percent / 10 == shown_ && done_ != total_) return;
  shown_ = percent / 10;
  std::fprintf(stream_, "  %lld из %lld (%d%%)\n", static_cast<long long>(done_),
               static_cast<long long>(total_), percent);
  std::fflush(stream_);
}

#pragma once

#include <QString>

#include <cstdio>
#include <stdexcept>

// The progress of long work, told to whoever watches it: the wait window in the program, the
// console on the command line, nobody in tests. The work reports its stage, the number of
// records it will go through and each record done; between records it learns whether the person
// has asked to stop.
class WaitSink {
 public:
  virtual ~WaitSink() = default;
  // A text on what is being done ("Формирование документа...").
  virtual void message(const QString& text) = 0;
  // The count of records to come; the progress starts again from none.
  virtual void start(qint64 total) = 0;
  // One more record done.
  virtual void advance() = 0;
  // True once the person has asked to stop the work.
  virtual bool cancelled() const = 0;

  // One record done; throws WaitCancelled when the person has asked to stop.
  void step();
  // Throws WaitCancelled when the person has asked to stop.
  void checkpoint() const;
};

// The work was stopped by the person: nothing is wrong, and nothing of it is kept.
class WaitCancelled : public std::runtime_error {
 public:
  WaitCancelled();
};

// Nobody watches: tests and work too short to show.
class NullWait : public WaitSink {
 public:
  void message(const QString&) override {}
  void start(qint64) override {}
  void advance() override {}
  bool cancelled() const override { return false; }
};

// The command line: the stages and the share of records done, on a stream (standard error by
// default): a line for every tenth of the records.
class ConsoleWait : public WaitSink {
 public:
  explicit ConsoleWait(std::FILE* stream = stderr) : stream_(stream) {}
  void message(const QString& text) override;
  void start(qint64 total) override;
  void advance() override;
  bool cancelled() const override { return false; }

 private:
  std::FILE* stream_;
  qint64 total_ = 0;
  qint64 done_ = 0;
  int shown_ = 0;
};

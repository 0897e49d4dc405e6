#pragma once

// Laying a report out into pages. A runner goes through the master rows a given number at a time,
// so that a window can show the first page of a long report while the rest is being laid out;
// run() does it all in one call. Needs a QGuiApplication (text is measured with Qt's fonts).

#include "platform/report/pagemodel.h"
#include "platform/report/report.h"

#include <memory>

namespace report {

class Runner {
 public:
  // The report, its data sources and whatever its events use must live as long as the runner.
  explicit Runner(const Report& report);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Lays out up to `rows` more master rows (the first call also starts the report: its start
  // event, the title, the headers; the call that meets the end of the rows also prints the last
  // group footers, the summary and the last page footer). Returns true once the report is
  // finished. Whatever the events or the data sources throw goes to the caller; the runner is
  // then finished with what it had.
  bool step(int rows);
  bool finished() const;
  void runToEnd();

  qint64 rowsDone() const;
  qint64 rowsTotal() const;  // -1 when the data source does not know
  // Pages that will not change any more: all of them once finished, all but the last before.
  int completePages() const;
  const PageModel& model() const;
  PageModel takeModel();

 private:
  class Impl;
  std::unique_ptr<Impl> d_;
};

// The whole report in one call.
PageModel run(const Report& report);

}  // namespace report

#pragma once

#include "platform/database.h"
#include "platform/workbook/workbook.h"
#include "reports/workbookjob.h"

#include <QDate>
#include <QString>

namespace reports {

// Date parts as the documents spell them: the month in the genitive after a day number
// ("5 мая"), in the nominative after "за " ("за Май 2024г.").
QString monthGenitive(const QDate& date);
QString monthNominative(const QDate& date);
QString dayAndMonth(const QDate& date);

// The common procedure of a document filled from a template: the template opened (a missing or
// damaged template throws xlsx::Error), a read-only transaction for the document's queries, the
// constants of the enterprise, the wait texts and the progress per record, rows copied from the
// pattern rows above the current row, and the workbook written to the job's file.
class TemplateDocument {
 public:
  TemplateDocument(const WorkbookJob& job, const QString& templateName);

  const WorkbookJob& job() const { return job_; }
  xlsx::Workbook& book() { return book_; }
  xlsx::Sheet& sheet(int index = 1) { return book_.sheet(index); }
  db::Database& database() const { return job_.db; }
  db::Transaction& read() { return read_; }

  // CNST of the constant in SPCONST, without trailing blanks; empty when there is none.
  QString constant(const QString& id);
  // The name of the enterprise or subdivision for the headers (DIVISION).
  QString division() { return constant(QStringLiteral("DIVISION")); }

  void message(const QString& text);
  // The number of records the body will have; the progress starts from none.
  void startRecords(qint64 count);
  // One record written. A stop asked for ends the document here (WaitCancelled).
  void recordDone();

  // The body: copies of pattern rows go above the current row, which begins at firstRow and
  // moves down past each copy; everything below (totals, signatures) moves down with it.
  void startBody(int firstRow, int sheet = 1) {
    current_ = firstRow;
    bodySheet_ = sheet;
  }
  int current() const { return current_; }
  // A copy of the pattern row; its row number.
  int addRow(int pattern) { return addRows(pattern, pattern); }
  // Copies of the pattern rows first..last; the row of the first copy.
  int addRows(int first, int last);

  void save();

 private:
  WorkbookJob job_;
  xlsx::Workbook book_;
  db::Transaction read_;
  int current_ = 1;
  int bodySheet_ = 1;
};

}  // namespace reports

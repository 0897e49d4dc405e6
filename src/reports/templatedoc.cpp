/*
 * Shared machinery for documents filled from a template workbook. The constructor opens the
 * template and starts a read-only transaction that lasts as long as the object. The document's
 * queries, constants and row copies all go through it, and the job's wait sink gets the messages
 * and progress. save writes the workbook to the job's output file.
 */
#include "reports/templatedoc.h"

#include "app/calendar.h"
#include "framework/waitsink.h"
#include "platform/query.h"

#include <QDir>

namespace reports {

QString monthGenitive(const QDate& date) {
  // month() is 1..12, hence the minus one; value() gives an empty string for an index out of
  // range.
  return date.isValid() ? monthNamesGenitive().value(date.month() - 1) : QString();
}

QString monthNominative(const QDate& date) {
  return date.isValid() ? monthNames().value(date.month() - 1) : QString();
}

QString dayAndMonth(const QDate& date) {
  return date.isValid() ? QString::number(date.day()) + u' ' + monthGenitive(date) : QString();
}

TemplateDocument::TemplateDocument(const WorkbookJob& job, const QString& templateName)
    : job_(job),
      book_(xlsx::Workbook::open(QDir(job.templates).filePath(templateName))),
      read_(job.db, db::Transaction::Access::ReadOnly) {}

QString TemplateDocument::constant(const QString& id) {
  db::Query q(job_.db, &read_);
  q.setSql(QStringLiteral("select CNST from SPCONST where IDCONST=:ID"));
  q.param(QStringLiteral("ID")).setString(id);
  q.open();
  return q.eof() ? QString() : q.field(0).asString();
}

void TemplateDocument::message(const QString& text) {
  job_.wait.message(text);
}

void TemplateDocument::startRecords(qint64 count) {
  job_.wait.start(count);
}

void TemplateDocument::recordDone() {
  job_.wait.step();
}

int TemplateDocument::addRows(int first, int last) {
  const int row = current_;
  // For example, with current_ at 10, addRows(5, 6) puts copies of rows 5 and 6 at 10 and 11,
  // moves current_ to 12 and returns 10.
  book_.sheet(bodySheet_).copyRows(first, last, current_);
  current_ += last - first + 1;
  return row;
}

void TemplateDocument::save() {
  // The wait is checked once more before the file is written, so a stop asked for late leaves no
  // file.
  job_.wait.checkpoint();
  book_.saveAs(job_.out);
}

}  // namespace reports

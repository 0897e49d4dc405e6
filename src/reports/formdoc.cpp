/*
 * Fills a one-record document from a FormDescription. It opens a copy of the template and checks
 * every named cell first. It then reads the record with the rights condition appended and
 * parameters taken from the job, writes each valid value into its cell, and saves the copy.
 */
#include "reports/formdoc.h"

#include "platform/query.h"
#include "reports/templatedoc.h"

namespace reports {

CellBinding::CellBinding(QString cell, const QString& field)
    : name(std::move(cell)),
      value([field](const db::Query& row) -> QVariant { return row[field].asString().trimmed(); }) {
}

FormParameter jobKey(const QString& name) {
  return {name, [](const WorkbookJob& job) { return QVariant::fromValue(qint64(job.key)); }};
}

void fillForm(const WorkbookJob& job, const FormDescription& form) {
  TemplateDocument doc(job, form.templateName);
  // Looking up every name first makes a name the template lacks stop the run before the statement
  // is opened.
  for (const CellBinding& b : form.cells) doc.book().namedArea(b.name);
  doc.message(QStringLiteral("Формирование документа..."));
  db::Query q(job.db, &doc.read());
  q.setSql(form.statement + job.rowsCondition());
  for (const FormParameter& p : form.parameters) q.param(p.name).setValue(p.value(job));
  q.open();
  // Only the first row is used. With no row, the saved copy keeps the template's cells.
  if (!q.eof()) {
    for (const CellBinding& b : form.cells) {
      const QVariant v = b.value(q);
      if (v.isValid()) doc.book().setValue(b.name, v);
    }
  }
  doc.save();
}

}  // namespace reports

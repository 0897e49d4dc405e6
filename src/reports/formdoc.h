#pragma once

#include "reports/workbookjob.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

namespace db {
class Query;
}

namespace reports {

// What a named cell of a form gets from the form's record.
using CellValue = std::function<QVariant(const db::Query& row)>;

// A named cell of the template and its value: a field's text as the form prints it (without
// trailing blanks), or a function of the row that formats it. A value that is not valid leaves
// the cell as the template has it.
struct CellBinding {
  CellBinding(QString cell, const QString& field);
  CellBinding(QString cell, CellValue value) : name(std::move(cell)), value(std::move(value)) {}
  QString name;
  CellValue value;
};

// A parameter of the statement and where its value comes from in the job.
struct FormParameter {
  QString name;
  std::function<QVariant(const WorkbookJob& job)> value;
};

// The waybill (or other record) a document of one record is made for.
FormParameter jobKey(const QString& name);

// A document of one record: the template, the statement that reads the record (the condition
// of the user's rights appended), its parameters, and the named cells it fills. Declared, not
// coded: the form's own code is its description, and one filler makes every such document.
struct FormDescription {
  QString templateName;
  QString statement;
  QList<FormParameter> parameters;
  QList<CellBinding> cells;
};

// The record's values written into the named cells of a copy of the template, saved to the
// job's file. No record: the form with its cells as the template has them, for filling by
// hand. A name the template lacks throws xlsx::Error before the database is read.
void fillForm(const WorkbookJob& job, const FormDescription& form);

}  // namespace reports

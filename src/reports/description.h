#pragma once

// An ordinary report as a description: its statement (or rows made in code), its columns with
// their decimals and sums, its groups, the lines under its title and its signatures. One adapter
// turns it into the engine's report, with the page header, the column header, the totals row and
// the signatures every such report has; the report itself only says what is particular to it.

#include "app/tasksparams.h"
#include "platform/report/datasource.h"
#include "reports/catalogue.h"
#include "reports/reportparts.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace db {
class Query;
}

namespace reports {

// What a described report reads of its run: the database through the report's read-only
// transaction, the task parameters it declared, the rights condition and the variant of its menu
// item. A parameter it did not declare is not there to read: asking for one is an error of the
// description (report::ReportError), found at the first run.
class ReportInput {
 public:
  ReportInput(const ReportJob& job, ParamMask declared) : job_(job), declared_(declared) {}

  db::Database& db() const { return job_.db; }
  db::Transaction& tr() const { return job_.tr; }
  int variant() const { return job_.variant; }
  const ParamMask& declared() const { return declared_; }

  QDate date(TaskField f) const;  // a date it declared
  int key(TaskField f) const;     // a key it declared; 0 when nothing is chosen
  QDate from() const { return date(TaskField::PeriodFrom); }
  QDate to() const { return date(TaskField::PeriodTo); }
  int car() const { return key(TaskField::Car); }

  // The rights condition for a statement (ReportJob::rowsCondition).
  QString rowsCondition(const QString& column = {}) const { return job_.rowsCondition(column); }
  // Gives every parameter of the statement that is named after a declared task parameter
  // (:DT1, :DT2, :CAR, ... as taskFieldSlot names them) its value.
  void bind(db::Query& q) const;

 private:
  void check(TaskField f) const;

  const ReportJob& job_;
  ParamMask declared_;
};

// A group of the rows: a header with the key's text and a footer with the sums of the summed
// columns since the header.
struct DescribedGroup {
  QString name;  // also the name of its bands' texts
  QString field;
  report::RowValue key;     // instead of the field, when set
  report::RowValue header;  // the header's text; no header band when not set
  QString footerCaption;    // the first cell of its totals row; no footer when empty
};

struct Description {
  QString title;
  report::Orientation orientation = report::Orientation::Landscape;
  // The rows: a statement, its parameters bound from the declared task parameters...
  QStringList statement;
  // ...or rows made in code, when there is no statement.
  report::MemorySource rows;
  QStringList heading;  // the lines under the title
  Table table;
  std::vector<DescribedGroup> groups;
  // The first cell of the totals row under the table, beside the sums of the summed columns; no
  // totals row when empty.
  QString totalsCaption;
  bool signatures = true;  // the two signatures close the report
};

using Describe = std::function<Description(const ReportInput&)>;

// The engine's report made of a description, kept alive with its data.
std::unique_ptr<BandedReport> makeDescribed(Description description, const ReportInput& input,
                                            const TBsp& bsp);

// Registers a described report under its target (registerBanded) and declares the task parameters
// it reads to the menu and the command line (CommandRegistry::declareParams): its items ask
// these and no others.
void registerDescribed(const ReportId& report, const Narrowing& narrowing, ParamMask params,
                       Describe describe);
// Whether the target is a described report, and what it declared (nothing for any other target).
bool isDescribed(const commands::TargetId& target);
ParamMask describedParams(const commands::TargetId& target);

}  // namespace reports

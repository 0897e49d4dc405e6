/*
 * Turns a report's Description into the engine's banded report and registers such reports.
 * ReportInput is what a description sees of a run: it allows reads only of the task parameters the
 * report declared, and it binds those parameters into a statement. Described builds its bands in a
 * fixed order: title, page header, column header, detail, groups, then totals and signatures.
 * registerDescribed records the declared parameters with the command registry and registers a
 * factory that, for each job, builds a ReportInput, calls the report's describe function and wraps
 * the result. isDescribed and describedParams answer only from those recorded declarations.
 */
#include "reports/description.h"

#include "app/bsp.h"
#include "app/commands.h"
#include "platform/query.h"
#include "platform/report/reporterror.h"

namespace reports {

namespace {

// A described report ready to run: the description's data with the engine's report of it.
class Described : public BandedReport {
 public:
  // report_.data points into source_ (wrapping query_) or into d_.rows. All three are members, so
  // the Described object must stay alive for as long as the engine reads rows from it.
  Described(Description d, const ReportInput& input, const TBsp& bsp) : d_(std::move(d)) {
    if (!d_.statement.isEmpty()) {
      query_.emplace(input.db(), &input.tr());
      query_->sql() = d_.statement;
      input.bind(*query_);
      // The source wraps the query, so the query must be emplaced, given its SQL and bound before
      // the source is made.
      source_.emplace(*query_);
      report_.data = &*source_;
    } else {
      report_.data = &d_.rows;
    }
    const Table& table = d_.table;
    // The width is the sum of the column widths, so the title, the page header and the signatures
    // line up with the table's right edge.
    const double width = tableWidth(table);
    report_.title = d_.title;
    report_.page.orientation = d_.orientation;
    report_.titleBand = titleBand(d_.title, d_.heading, width);
    report_.pageHeader = pageHeader(width);
    report_.columnHeader = columnHeader(table);
    report_.detail = tableRow(table, QStringLiteral("Detail"));

    // Groups come first: a group with a footer pushes its own prefixed totals into report_.totals
    // before the report-wide ones are added.
    for (const DescribedGroup& g : d_.groups) addGroup(g);
    // Each summed column adds a total named with kTotalsPrefix, and totalsRow names its texts with
    // the same prefix so they can find those totals. The signatures then ride as a child band
    // named "Signatures" under the totals.
    if (!d_.totalsCaption.isEmpty()) {
      for (const report::Column& c : table.columns)
        if (c.sum) report_.totals.push_back(c.totalOf(kTotalsPrefix));
      report::Band totals = totalsRow(table, QStringLiteral("Summary"));
      totals.texts.front().caption = d_.totalsCaption;
      if (d_.signatures)
        totals.children.push_back(signatures(bsp, width, QStringLiteral("Signatures")));
      report_.summary = std::move(totals);
    } else if (d_.signatures) {
      report_.summary = signatures(bsp, width);
    }
  }

 private:
  void addGroup(const DescribedGroup& g) {
    report::Group group;
    group.name = g.name;
    group.field = g.field;
    group.key = g.key;
    const double width = tableWidth(d_.table);
    if (g.header) {
      report::Band header(g.name + QStringLiteral("Header"), d_.table.rowHeight);
      header.add(report::Text::computed(g.name, {0, 0, width, d_.table.rowHeight}, g.header)
                     .size(d_.table.fontSize)
                     .bold()
                     .framed());
      group.header = std::move(header);
    }
    if (!g.footerCaption.isEmpty()) {
      // The group's own sums, started again at each of its headers.
      const QString prefix = g.name + QLatin1Char('_');
      for (const report::Column& c : d_.table.columns)
        if (c.sum) report_.totals.push_back(c.totalOf(prefix, g.name));
      report::Band footer = totalsRow(d_.table, g.name + QStringLiteral("Footer"), prefix);
      footer.texts.front().caption = g.footerCaption;
      group.footer = std::move(footer);
    }
    report_.groups.push_back(std::move(group));
  }

  Description d_;
  std::optional<db::Query> query_;
  std::optional<report::QuerySource> source_;
};

}  // namespace

// Fails on the first undeclared read, naming the parameter by its SQL name, so a faulty
// description shows up on its first run.
void ReportInput::check(TaskField f) const {
  if (!declared_.enabled(f))
    throw report::ReportError(QStringLiteral("Отчет читает параметр «%1», которого не объявил.")
                                  .arg(taskFieldSlot(f).sqlName));
}

QDate ReportInput::date(TaskField f) const {
  check(f);
  // No stored date for the field gives a null QDate rather than a failure.
  const QDate* d = taskDate(job_.bsp, f);
  return d ? *d : QDate();
}

int ReportInput::key(TaskField f) const {
  check(f);
  // A missing key reads as 0, the same value as "nothing chosen".
  const int* k = taskKey(job_.bsp, f);
  return k ? *k : 0;
}

// Skips undeclared fields and any field the statement has no parameter for. Only declared fields
// reach date() and key(), so check() never throws from here.
void ReportInput::bind(db::Query& q) const {
  for (TaskField f : allTaskFields()) {
    if (!declared_.enabled(f)) continue;
    db::Param* p = q.findParam(taskFieldSlot(f).sqlName);
    if (!p) continue;
    if (isDateField(f))
      p->setDate(date(f));
    else
      p->setInt(key(f));
  }
}

std::unique_ptr<BandedReport> makeDescribed(Description description, const ReportInput& input,
                                            const TBsp& bsp) {
  return std::make_unique<Described>(std::move(description), input, bsp);
}

void registerDescribed(const ReportId& report, const Narrowing& narrowing, ParamMask params,
                       Describe describe) {
  // The menu and the command line ask what the report declares, and nothing of their own.
  commands::CommandRegistry::declareParams(report, params);
  // The lambda keeps params and describe by value. Each run builds a fresh ReportInput and
  // Description; the input holds a reference to the job and is used only while Described is
  // constructed.
  registerBanded(report, narrowing, [params, describe](const ReportJob& job) {
    const ReportInput input(job, params);
    return makeDescribed(describe(input), input, job.bsp);
  });
}

// A target counts as described exactly when registerDescribed declared parameters for it.
bool isDescribed(const commands::TargetId& target) {
  return commands::CommandRegistry::declaredParams(target).has_value();
}

ParamMask describedParams(const commands::TargetId& target) {
  // Any other target gets an empty mask.
  return commands::CommandRegistry::declaredParams(target).value_or(ParamMask());
}

}  // namespace reports

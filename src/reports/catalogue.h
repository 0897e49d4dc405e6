#pragma once

#include "app/targetid.h"
#include "app/user.h"
#include "platform/report/report.h"
#include "reports/narrowing.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct TBsp;

namespace db {
class Database;
class Transaction;
}  // namespace db

// The banded reports of the program by the name their menu items run them under. The menu and
// the command line find a report here and nowhere else, so a report registered once is reachable
// from both.
namespace reports {

using commands::ReportId;

// What a report is made for: the database read through `tr` (read-only, open as long as the
// report lives), the parameters and constants of the run, the variant of the menu item (the
// mode of a window that serves several items), the user it is made for, and what the report
// declared the user's rights narrow (the catalogue fills that in).
struct ReportJob {
  db::Database& db;
  db::Transaction& tr;
  const TBsp& bsp;
  int variant = 0;
  TUser user = {};
  Narrowing narrowing = {};

  // The condition of the rights for a statement of the report (see rowsCondition).
  QString rowsCondition(const QString& column = {}) const {
    return reports::rowsCondition(narrowing, user, column);
  }
};

// A report ready to run: its description and whatever its data and events need, kept alive
// together. The description's data sources point into the object itself.
class BandedReport {
 public:
  virtual ~BandedReport() = default;
  const report::Report& report() const { return report_; }

 protected:
  report::Report report_;
};

using BandedMaker = std::function<std::unique_ptr<BandedReport>(const ReportJob&)>;

// Registers the report made by `maker` under the name its menu items run it by (the window's
// class name, "TfmRepJour"), with what the rights of a restricted user narrow in it. A second
// registration of a name replaces the first.
void registerBanded(const ReportId& report, const Narrowing& narrowing, BandedMaker maker);
// The maker of a report, which hands the report its declaration; an empty function when none is
// registered.
BandedMaker bandedMaker(const ReportId& report);
// What a report declared.
Narrowing bandedNarrowing(const ReportId& report);
// The reports registered, in the order of their names.
QList<ReportId> bandedTargets();
// The report a menu item's target runs; none when no report is registered under its name.
std::optional<ReportId> bandedReport(const commands::TargetId& target);

// The groups of reports, each registering its makers in the catalogue.
void registerChecks();
void registerVehicleJournal();
void registerUsageStatistics();

}  // namespace reports

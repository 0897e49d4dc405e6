/*
 * Builds a banded report in its own read-only transaction and shows it modally in the preview,
 * turning any failure into an error message and a false result.
 */
#include "reports/ui/previewreport.h"

#include "app/user.h"
#include "platform/database.h"
#include "platform/messages.h"
#include "platform/report/ui/reportpreview.h"
#include "reports/catalogue.h"
#include "reports/reportrun.h"

#include <exception>

namespace reports {

bool previewReport(const ReportId& report, db::Database& db, const TBsp& bsp, const TUser& user,
                   int variant, QWidget* parent) {
  const BandedMaker maker = bandedMaker(report);
  // A target with no maker returns false without any message.
  if (!maker) return false;
  try {
    // Read-only and read-committed: the preview may stay open for hours without holding back
    // anybody's work.
    db::Transaction tr(db, db::Transaction::Access::ReadOnly);
    const std::unique_ptr<BandedReport> made = maker({db, tr, bsp, variant, user, {}});
    report::ReportPreview preview(made->report(), parent);
    preview.exec();
    // The preview can fail while paging after the report was built; that counts as not produced.
    return !preview.failed();
  } catch (const std::exception& e) {
    msg::error(failureText(e));
    return false;
  }
}

}  // namespace reports

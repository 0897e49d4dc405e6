#include "reports/ui/registration.h"

#include "app/commands.h"
#include "app/datamodule.h"
#include "reports/catalogue.h"
#include "reports/reportxlsx.h"
#include "reports/ui/previewreport.h"
#include "reports/ui/workbookrun.h"
#include "reports/waybillforms/ui/formprinter.h"

void registerReports() {
  reports::registerChecks();
  reports::registerVehicleJournal();
  reports::registerUsageStatistics();
  reports::registerWorkbookDocuments();
  // After the workbooks: the drawn forms hand them the sides they do not draw.
  waybillforms::registerWaybillForms();
  // The preview and the command line save a report as a workbook too.
  report::writers().add(std::make_unique<reports::XlsxReportWriter>());
  // Every banded report opens from its menu items in the preview.
  for (const reports::ReportId& report : reports::bandedTargets())
    commands::CommandRegistry::registerTarget(report, [report](const commands::CommandContext& c) {
      return reports::previewReport(report, c.dm.DB, c.bsp, c.user, c.command.variant, c.parent);
    });
}

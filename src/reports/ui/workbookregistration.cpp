#include "app/commands.h"
#include "app/datamodule.h"
#include "reports/ui/workbookrun.h"
#include "reports/waybilldocs.h"
#include "reports/waybillforms/workbookforms.h"
#include "reports/workbookjob.h"
#include "waybills/journal/printplan.h"

namespace reports {

void registerWorkbookDocuments() {
  registerWorkbook({kAppendixTarget, kAppendixTemplate,
                    Narrowing::byVehicle(QStringLiteral("pl.CAR")), makeWaybillAppendix});
  registerWorkbook({kWaybillExportTarget,
                    {},
                    Narrowing::byVehicle(QStringLiteral("avcar.car")),
                    makeWaybillExport});
  // The waybill forms kept as workbooks; the printer runs them by these names.
  const Narrowing byWaybillVehicle = Narrowing::byVehicle(QStringLiteral("pl.CAR"));
  registerWorkbook(
      {kTruckCraneK1Target, kTruckCraneK1Template, byWaybillVehicle, makeTruckCraneK1});
  registerWorkbook({kTruck4STarget, kTruck4STemplate, byWaybillVehicle, makeTruck4S});
  registerWorkbook({kEsm3Target, kEsm3Template, byWaybillVehicle, makeEsm3});
  registerWorkbook({kTwoPerPageTarget, kTwoPerPageTemplate, byWaybillVehicle,
                    [](const WorkbookJob& job) { makeTwoPerPage(job, {job.key}); }});

  commands::CommandRegistry::registerTarget(
      kWaybillExportTarget, [](const commands::CommandContext& c) {
        return runWorkbookDocument(kWaybillExportTarget, c.dm.DB, c.bsp, c.user, 0, c.parent);
      });
  // The journal and the editor print the appendix through their hook; the print forms plug in
  // the rest of it themselves.
  waybillprint::Printer printer = waybillprint::printer();
  printer.appendix = [](FrameworkContext& ctx, int key, QWidget* parent) {
    PrintWaybillAppendix(ctx, key, parent);
  };
  waybillprint::setPrinter(printer);
}

}  // namespace reports

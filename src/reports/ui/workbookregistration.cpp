#include "app/commands.h"
#include "app/datamodule.h"
#include "reports/ui/workbookrun.h"
#include "reports/waybilldocs.h"
#include "reports/waybillforms/workbookforms.h"
#include "reports/workbookjob.h"
#include "waybills/journal/printplan.h"

#include <optional>

namespace reports {

namespace {

// The workbook a form number prints on; none for the forms drawn as report pages.
std::optional<DocumentId> workbookForm(int form) {
  switch (form) {
    case waybillprint::kTruckCraneK1:
      return kTruckCraneK1Target;
    case waybillprint::kTruck4S:
      return kTruck4STarget;
    case waybillprint::kEsm3:
      return kEsm3Target;
    default:
      return std::nullopt;
  }
}

}  // namespace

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
  registerWorkbook(
      {kTwoPerPageTarget, kTwoPerPageTemplate, byWaybillVehicle, [](const WorkbookJob& job) {
         makeTwoPerPage(job, job.keys.isEmpty() ? QList<int>{job.key} : job.keys);
       }});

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
  // The forms kept as workbooks: each opens in the spreadsheet program, whatever the preview
  // choice, as a workbook is looked at and printed there.
  printer.run = [](FrameworkContext& ctx, const waybillprint::Plan& plan, bool, QWidget* parent) {
    for (const waybillprint::Step& step : plan) {
      if (step.kind == waybillprint::Step::TwoPerPage) {
        if (!step.keys.isEmpty()) runWaybillWorkbook(ctx, kTwoPerPageTarget, 0, parent, step.keys);
        continue;
      }
      if (step.kind != waybillprint::Step::Front) continue;
      if (const std::optional<DocumentId> form = workbookForm(step.form))
        runWaybillWorkbook(ctx, *form, step.key, parent);
    }
  };
  waybillprint::setPrinter(printer);
}

}  // namespace reports

/*
 * Turns a print plan into prompts and printed or previewed sides. runPlan walks the steps in
 * order: it shows the turn-over messages, prints each side whose form is drawn here through
 * printSide, and hands the other sides to the runner that was registered before.
 * registerWaybillForms wraps that earlier runner, so two-per-page steps and workbook fronts still
 * reach it.
 */
#include "reports/waybillforms/ui/formprinter.h"

#include "app/commands.h"
#include "framework/context.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/report/reporterror.h"
#include "platform/report/runner.h"
#include "platform/report/ui/printing.h"
#include "platform/report/ui/reportpreview.h"
#include "reports/waybillforms/forms.h"

#include <QPrinter>

namespace waybillforms {

namespace {

// True only for a front side whose form prints as a workbook, so this test never sends a reverse
// side to the workbook printer.
bool printedAsWorkbookStep(const waybillprint::Step& step) {
  return step.kind == waybillprint::Step::Front && waybillprint::printedAsWorkbook(step.form);
}

void printSide(FrameworkContext& ctx, const waybillprint::Step& step, bool preview,
               QWidget* parent) {
  // Each side reads its waybill anew by key, and nothing is kept between steps, so a front and its
  // reverse are read twice.
  const WaybillData data = readWaybill(ctx.db, ctx.readTransaction(), step.key);
  const report::Report page =
      waybillPage(data, step.form, step.kind == waybillprint::Step::Reverse);
  // In preview the window is run with exec and no printer is made; the step ends when the window
  // returns.
  if (preview) {
    report::ReportPreview window(page, parent);
    window.setWindowTitle(page.title);
    window.exec();
    return;
  }
  // The printer keeps its default settings, and no print dialog is shown, so the page goes to the
  // default printer.
  QPrinter printer(QPrinter::HighResolution);
  report::printPages(report::run(page), printer);
}

}  // namespace

void runPlan(FrameworkContext& ctx, const waybillprint::Plan& plan, bool preview, QWidget* parent,
             const decltype(waybillprint::Printer::run)& others) {
  using waybillprint::Step;
  for (const Step& step : plan) {
    switch (step.kind) {
      case Step::TurnOver:
        msg::info(waybillprint::kTurnOverText, commands::kAppTitle);
        continue;
      case Step::TurnSheet:
        msg::info(waybillprint::kTurnSheetText, commands::kAppTitle);
        continue;
      case Step::Front:
      case Step::Reverse:
        // A drawn front or reverse leaves the switch and is printed below; an undrawn one is
        // handled like a TwoPerPage step.
        if (drawnForm(step.form, step.kind == Step::Reverse)) break;
        [[fallthrough]];
      case Step::TwoPerPage:
        // TwoPerPage steps always go to others when it is set, but an undrawn side goes there only
        // if it is a workbook front, so an undrawn reverse is always reported as unavailable.
        if (others && (step.kind == Step::TwoPerPage || printedAsWorkbookStep(step))) {
          others(ctx, {step}, preview, parent);
        } else {
          msg::info(QStringLiteral("Печать на форме \"%1\" пока недоступна в этой версии "
                                   "программы.")
                        .arg(formName(step.form)),
                    commands::kAppTitle);
        }
        continue;
    }
    // The first side that throws ends the whole run; later steps, including turn-over prompts, are
    // skipped.
    try {
      printSide(ctx, step, preview, parent);
    } catch (const std::exception& e) {
      // Told once, with its cause; the rest of the batch is not printed.
      msg::error(QStringLiteral("Ошибка обработки данных.\n") + db::userMessage(e),
                 commands::kAppTitle);
      return;
    }
  }
}

void registerWaybillForms() {
  waybillprint::Printer printer = waybillprint::printer();
  // Whatever prints the workbook forms was plugged in before: it keeps the sides not drawn here.
  printer.run = [others = printer.run](FrameworkContext& ctx, const waybillprint::Plan& plan,
                                       bool preview, QWidget* parent) {
    runPlan(ctx, plan, preview, parent, others);
  };
  waybillprint::setPrinter(printer);
}

}  // namespace waybillforms

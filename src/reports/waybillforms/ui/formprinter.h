#pragma once

#include "waybills/journal/printplan.h"

struct FrameworkContext;
class QWidget;

namespace waybillforms {

// Runs a plan of printing: each side on its form, in the preview window or straight on the
// default printer; the turn-over messages between. A side whose form the program does not draw
// is handed to `others` (the workbook forms) when given, else the person is told that the form
// is not available yet; the rest of the plan goes on either way. A failure while a side is read,
// filled or printed is told as "Ошибка обработки данных." with its cause and ends the plan.
void runPlan(FrameworkContext& ctx, const waybillprint::Plan& plan, bool preview, QWidget* parent,
             const decltype(waybillprint::Printer::run)& others = {});

// Plugs the forms into the journal's and the editor's printing.
void registerWaybillForms();

}  // namespace waybillforms

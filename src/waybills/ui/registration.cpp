#include "waybills/ui/registration.h"

#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/fuel/normdata.h"
#include "waybills/fuel/ui/fmedaplgsm.h"
#include "waybills/fuel/ui/fmfindostgsm.h"
#include "waybills/fuel/ui/measuredremainders.h"
#include "waybills/journal/ui/journal.h"
#include "waybills/parts/ui/fmrlparts.h"
#include "waybills/recalc/ui/fmrecalc.h"
#include "waybills/rides/ui/fmedaplrideline.h"

void registerWaybills() {
  registerFuelLineEditor();
  registerMeasuredRemainders();
  registerRemainderSearch();
  registerRecalc();
  registerRoutePartWindows();
  registerRideWindows();
  TfmEdApl::setNormCalculator([](FrameworkContext& ctx, db::Transaction& tr, EditRecord& record,
                                 bool fillFact) { norm::recalcNorm(ctx, tr, record, fillFact); });
  // Chosen from, the journal lists the period and order of the run's settings for the user the
  // list is opened for.
  registerPicker(pickers::kWaybill, [](FrameworkContext& ctx, int key, int rights, bool selectMode,
                                       QWidget* parent) {
    TDM* dm = TDM::of(ctx);
    const TBsp none;
    TfmLsApl window(ctx, journal::filterFrom(dm ? dm->bsp() : none, userOf(ctx)), parent);
    return runPicker(window, key, rights, selectMode);
  });
  // The journal lists what the task parameters chose, so it is opened with the settings of the
  // run that the menu item has just asked for.
  commands::CommandRegistry::registerTarget(
      commands::targets::kWaybillJournal, [](const commands::CommandContext& c) {
        c.dm.setUser(c.user);
        TfmLsApl window(c.dm.context(), journal::filterFrom(c.bsp, c.user), c.parent);
        // A list that could not be opened has told the person why.
        window.Execute(0, c.rights, false);
        return true;
      });
}

#include "reports/registration.h"

#include "app/commands.h"
#include "app/datamodule.h"
#include "reports/catalogue.h"
#include "reports/reportrun.h"

void registerReports() {
  reports::registerChecks();
  reports::registerVehicleJournal();
  reports::registerUsageStatistics();
  // Every banded report opens from its menu items in the preview.
  for (const QString& target : reports::bandedTargets())
    commands::CommandRegistry::registerTarget(target, [target](const commands::CommandContext& c) {
      return reports::previewReport(target, c.dm.DB, c.bsp, c.command.variant, c.parent);
    });
}

/*
 * Calls the dictionary, vehicle book, waybill, report and shell target registrations in that
 * order.
 */
#include "shell/registration.h"

#include "refs/ui/registration.h"
#include "reports/ui/registration.h"
#include "shell/shelltargets.h"
#include "waybills/ui/registration.h"

void registerProgram() {
  registerDictionaries();
  registerVehicleBooks();
  registerWaybills();
  registerReports();
  registerShellTargets();
}

ProgramRegistration::ProgramRegistration() {
  registerProgram();
}

#include "app/commands.h"
#include "framework/pickers.h"
#include "shell/registration.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using commands::CommandDef;
using commands::CommandRegistry;
using commands::Pattern;

bool listRegistered(const QString& name) {
  const std::optional<PickerId> id = declaredPicker(name);
  return id && hasPicker(*id);
}

// What the menu, the editors and the windows name has something of its kind behind it once the
// program is registered: a menu list a registered list, a report its work, a special item its
// work (or, for the journals, a list), each list and window any code can name a registration
// taking the arguments it is handed. What this version does not have yet is named here, and only
// that: the menu tells the person so. A report or list that comes takes its name off.
TEST(ProgramRegistration, EveryNameTheMenuAndTheEditorsUseResolvesToItsKind) {
  const ProgramRegistration registered;
  QStringList unresolved;
  for (const CommandDef& c : commands::commandTable()) {
    if (c.target.isEmpty()) continue;
    bool resolves = false;
    switch (c.pattern) {
      case Pattern::A:
      case Pattern::APlus:
        resolves = listRegistered(c.target.name());
        break;
      case Pattern::B:
        resolves = CommandRegistry::isRegistered(c.target);
        break;
      case Pattern::C:
        resolves = CommandRegistry::isRegistered(c.target) || listRegistered(c.target.name());
        break;
      case Pattern::None:
      case Pattern::Submenu:
        break;
    }
    if (!resolves) unresolved << c.target.name();
  }
  for (const PickerId& id : declaredPickers())
    if (!hasPicker(id)) unresolved << id.name();
  for (const DeclaredOpener& o : declaredOpeners())
    if (!hasOpener(o.name, o.args)) unresolved << o.name;
  unresolved.removeDuplicates();
  unresolved.sort();

  QStringList notYet = {
      // Tires and batteries.
      "PickTire", "PickBattery", "ConvertTires", "ConvertBatteries", "TfmRepAKBna", "TfmRepAin",
      "TfmRepAipr", "TfmRepAisn", "TfmRepAisnn", "TfmRepAout", "TfmRepTin", "TfmRepTisn",
      "TfmRepTisna", "TfmRepTisnn", "TfmRepTout", "TqrAktAkb2", "XlsAktOsmShini", "XlsAktSpisAKB",
      "XlsAktSpisShini", "XlsKartAKB", "XlsKartShini",
      // Exports and the clean-up.
      "TfmClsDatap", "TfmMovFond", "TfmMovZdn",
      // Reports.
      "PrintFuelBySubdiv", "TFmRepFObj", "TfmRepAmtr", "TfmRepAost", "TfmRepAvcard1", "TfmRepAviz",
      "TfmRepCli", "TfmRepCliSm", "TfmRepCls", "TfmRepDgsm1", "TfmRepDrcard1", "TfmRepMas",
      "TfmRepRas", "TfmRepRasD", "TfmRepRass", "TfmRepRast", "TfmRepRastb", "TfmRepRgsm",
      "TfmRepRgsmf", "TfmRepSprt", "TfmRepSprv", "TqrGsmFuel", "TqrObjGsm", "XlsAktSnOstGSM",
      "XlsAllListAuto", "XlsDailyJournalRL", "XlsKartMeh", "XlsObjects", "XlsOtchRabAuto",
      "XlsPol2", "XlsRaznar", "XlsRaznar2", "XlsSprPerGSM", "XlsTabel", "XlsVedGSMTKart",
      "XlsVedGSMTKartStat", "XlsVedGSMTRazd", "XlsVedGSMTRazdSv", "XlsVedZatrat", "XlsZapNumPL"};
  notYet.sort();
  EXPECT_EQ(unresolved.join(' ').toStdString(), notYet.join(' ').toStdString());
}

}  // namespace

/*
 * Registers the pickers of the vehicle books with the framework: the vehicle list, the price and
 * fuel-norm lists over AVCAR with Add and Delete removed from the caller's rights, two lists
 * registered straight from their descriptions, and three windows that each work on one vehicle.
 * Each picker reads the user from the context when it is opened, so the rights narrowing follows
 * whoever opens the list.
 */
#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "refs/ui/registration.h"
#include "refs/ui/vehicledrivers.h"
#include "refs/ui/vehiclelists.h"
#include "refs/ui/vehicleperiods.h"
#include "refs/ui/vehicles.h"

namespace {

// A list that only edits rows made with the vehicle: no Add, no Delete, whatever it is given.
PickerFunction editOnly(std::function<ListSpec(const FrameworkContext&)> describe) {
  // describe is called on every opening, so the list text is built for the user current at that
  // moment. Only the rights are reduced; key and selectMode pass through unchanged.
  return [describe = std::move(describe)](FrameworkContext& ctx, int key, int rights,
                                          bool selectMode, QWidget* parent) {
    return pickFromList(ctx, describe(ctx), key, vehiclebooks::editOnlyRights(rights), selectMode,
                        parent);
  };
}

// The lists of one vehicle open on the vehicle chosen in the task parameters, which the menu
// asks for before it runs them.
template <typename List>
void registerVehicleList(const PickerId& picker) {
  registerPicker(picker,
                 [](FrameworkContext& ctx, int key, int rights, bool selectMode, QWidget* parent) {
                   TDM* dm = TDM::of(ctx);
                   // Without a data module the window opens on vehicle 0.
                   List window(ctx, dm ? dm->bsp().Car : 0, parent);
                   return runPicker(window, key, rights, selectMode);
                 });
}

}  // namespace

void registerVehicleBooks() {
  registerPicker(pickers::kVehicle,
                 [](FrameworkContext& ctx, int key, int rights, bool selectMode, QWidget* parent) {
                   // The user is copied into a local so that the pointer handed on stays valid for
                   // the whole call.
                   const TUser user = userOf(ctx);
                   return pickVehicleFor(ctx, &user, key, rights, selectMode, parent);
                 });
  registerPicker(pickers::kPrice, editOnly([](const FrameworkContext& ctx) {
                   const TUser user = userOf(ctx);
                   return vehiclebooks::prices(&user);
                 }));
  registerPicker(pickers::kFuelNorm, editOnly([](const FrameworkContext& ctx) {
                   const TUser user = userOf(ctx);
                   return vehiclebooks::fuelNorms(ctx.decPl, &user);
                 }));
  registerList(pickers::kNormCoefficient, vehiclebooks::normCoefficients());
  registerList(pickers::kFuelCard, vehiclebooks::fuelCards());

  registerVehicleList<TfmLsAcarf>(pickers::kVehicleDriver);
  registerVehicleList<TfmLsDopNorm>(pickers::kAdditionalNorm);
  registerVehicleList<TfmLsAWint>(pickers::kWinterPeriod);
}

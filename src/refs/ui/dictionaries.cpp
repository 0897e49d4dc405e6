/*
 * Registers a picker for each dictionary. Guarded lists get a TfmLsRefInUse built from a spec and
 * its key uses, plain lists go to registerList, and clients, objects and drivers get windows of
 * their own classes.
 */
#include "app/datamodule.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "refs/ui/dictionarylists.h"
#include "refs/ui/dictionaryspecs.h"
#include "refs/ui/drivers.h"
#include "refs/ui/objectlist.h"
#include "refs/ui/registration.h"

#include <functional>

namespace {

// A picker whose window is a class of its own.
template <class Window>
void registerWindow(const PickerId& picker,
                    std::function<std::unique_ptr<Window>(FrameworkContext&, QWidget*)> make) {
  // The window is made anew at each opening and destroyed when runPicker returns. Key, rights and
  // select mode come from the call.
  registerPicker(picker, [make = std::move(make)](FrameworkContext& ctx, int key, int rights,
                                                  bool selectMode, QWidget* parent) {
    const std::unique_ptr<Window> window = make(ctx, parent);
    return runPicker(*window, key, rights, selectMode);
  });
}

// A dictionary whose rows stay while vehicles or drivers use them.
void registerGuarded(const PickerId& picker, ListSpec (*book)(), QList<KeyUse> (*uses)()) {
  registerWindow<TfmLsRefInUse>(picker, [book, uses](FrameworkContext& ctx, QWidget* parent) {
    // book and uses are called at each opening, so the spec and its uses are built fresh every
    // time.
    return std::make_unique<TfmLsRefInUse>(ctx, book(), uses(), parent);
  });
}

}  // namespace

void registerDictionaries() {
  registerGuarded(pickers::kMark, dictionaries::marks, dictionaryuse::marks);
  registerGuarded(pickers::kVehicleType, dictionaries::vehicleTypes, dictionaryuse::vehicleTypes);
  // Narrowed to the subdivisions granted to the user the list is opened for.
  registerWindow<TfmLsRefInUse>(pickers::kSubdivision, [](FrameworkContext& ctx, QWidget* parent) {
    // The user is read from the context at each opening. Its address is used only while
    // subdivisions() builds the spec.
    const TUser user = userOf(ctx);
    return std::make_unique<TfmLsRefInUse>(ctx, dictionaries::subdivisions(&user),
                                           dictionaryuse::subdivisions(), parent);
  });
  registerGuarded(pickers::kFuel, dictionaries::fuels, dictionaryuse::fuels);

  // Here the spec is built once, when the dictionaries are registered, not at each opening.
  registerList(pickers::kWorkKind, dictionaries::workKinds());
  registerList(pickers::kCargo, dictionaries::cargo());
  registerList(pickers::kRoute, dictionaries::routes());
  registerList(pickers::kTireDefect, dictionaries::tireDefects());
  registerList(pickers::kTireConclusion, dictionaries::tireConclusions());
  registerList(pickers::kBatteryDefect, dictionaries::batteryDefects());
  registerList(pickers::kBatteryConclusion, dictionaries::batteryConclusions());
  registerList(pickers::kFillKind, dictionaries::fillKinds());

  registerWindow<TfmLsAclient>(pickers::kClient, [](FrameworkContext& ctx, QWidget* parent) {
    return std::make_unique<TfmLsAclient>(ctx, parent);
  });
  registerWindow<TfmLsObj>(pickers::kObject, [](FrameworkContext& ctx, QWidget* parent) {
    return std::make_unique<TfmLsObj>(ctx, parent);
  });
  registerWindow<TfmLsAdriver>(pickers::kDriver, [](FrameworkContext& ctx, QWidget* parent) {
    // The user is read from the context at each opening and passed by address to the window's
    // constructor.
    const TUser user = userOf(ctx);
    return std::make_unique<TfmLsAdriver>(ctx, &user, parent);
  });
}

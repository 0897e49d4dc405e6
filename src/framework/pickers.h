#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

struct FrameworkContext;
class QWidget;

// The windows other code opens by name — lists (pickers) and the windows that are not lists
// (openers) — each kind with a name type of its own, so that a list's name cannot be handed
// where a window's is expected, and an opener gets the arguments of its own kind and no other.
// The names are made once, as the constants below; each name made is recorded, so that a test can
// check that every name the program can hand over has something registered behind it.

// A list window, opened for browsing (from the main menu) or for choosing a row (from an edit
// window). An empty name stands for "no list".
class PickerId {
 public:
  PickerId() = default;
  explicit PickerId(const char* name);

  const QString& name() const { return name_; }
  bool isEmpty() const { return name_.isEmpty(); }
  friend bool operator==(const PickerId& a, const PickerId& b) { return a.name_ == b.name_; }

 private:
  QString name_;
};

// Every picker name made, in the order made (each once).
QList<PickerId> declaredPickers();
// The name made with this text; none when no list of that name exists. The menu's table keeps
// its targets as text and finds its lists here.
std::optional<PickerId> declaredPicker(const QString& name);

// Returns the chosen key, or -1 when the window ended otherwise.
using PickerFunction = std::function<int(FrameworkContext& ctx, int key, int rights,
                                         bool selectMode, QWidget* parent)>;

void registerPicker(const PickerId& id, PickerFunction picker);
bool hasPicker(const PickerId& id);
// A list not registered says so and returns -1.
int Pick(const PickerId& id, FrameworkContext& ctx, int key, int rights, bool selectMode,
         QWidget* parent = nullptr);

// The lists of the program.
namespace pickers {
inline const PickerId kMark{"PickMark"};
inline const PickerId kVehicleType{"PickVehicleType"};
inline const PickerId kWorkKind{"PickWorkKind"};
inline const PickerId kSubdivision{"PickSubdivision"};
inline const PickerId kClient{"PickClient"};
inline const PickerId kFuel{"PickFuel"};
inline const PickerId kDriver{"PickDriver"};
inline const PickerId kVehicle{"PickVehicle"};
inline const PickerId kVehicleDriver{"PickVehicleDriver"};
inline const PickerId kPrice{"PickPrice"};
inline const PickerId kCargo{"PickCargo"};
inline const PickerId kRoute{"PickRoute"};
inline const PickerId kWaybill{"PickWaybill"};
inline const PickerId kTonneKm{"PickTonneKm"};
inline const PickerId kTire{"PickTire"};
inline const PickerId kTireDefect{"PickTireDefect"};
inline const PickerId kTireConclusion{"PickTireConclusion"};
inline const PickerId kBatteryDefect{"PickBatteryDefect"};
inline const PickerId kBatteryConclusion{"PickBatteryConclusion"};
inline const PickerId kWinterPeriod{"PickWinterPeriod"};
inline const PickerId kFillKind{"PickFillKind"};
inline const PickerId kObject{"PickObject"};
inline const PickerId kBattery{"PickBattery"};
inline const PickerId kFuelRemainder{"PickFuelRemainder"};
inline const PickerId kNormCoefficient{"PickNormCoefficient"};
inline const PickerId kFuelNorm{"PickFuelNorm"};
inline const PickerId kAdditionalNorm{"PickAdditionalNorm"};
inline const PickerId kFuelCard{"PickFuelCard"};
}  // namespace pickers

// One function per list, by the names the rest of the program uses.
#define VEDOMIR_PICKER(NAME, ID)                                               \
  inline int NAME(FrameworkContext& ctx, int key, int rights, bool selectMode, \
                  QWidget* parent = nullptr) {                                 \
    return Pick(pickers::ID, ctx, key, rights, selectMode, parent);            \
  }
VEDOMIR_PICKER(PickFuelNorm, kFuelNorm)
VEDOMIR_PICKER(PickPrice, kPrice)
VEDOMIR_PICKER(PickTonneKm, kTonneKm)
#undef VEDOMIR_PICKER

// ------------------------------------------------------------------------------------ openers

// What an opener's name was made with, for the check that what is registered under it takes the
// same arguments.
struct DeclaredOpener {
  QString name;
  std::type_index args;
};
QList<DeclaredOpener> declaredOpeners();

namespace detail {
void declareOpener(const QString& name, std::type_index args);
using ErasedOpener = std::function<int(FrameworkContext& ctx, const void* args, QWidget* parent)>;
void registerErasedOpener(const QString& name, std::type_index args, ErasedOpener opener);
int openErased(const QString& name, std::type_index argsType, FrameworkContext& ctx,
               const void* args, QWidget* parent);
}  // namespace detail

// A window that is not a list, opened with arguments of type Args; it returns a key, 0 for OK,
// or -1 when there is none.
template <class Args>
class OpenerId {
 public:
  explicit OpenerId(const char* name) : name_(QString::fromLatin1(name)) {
    detail::declareOpener(name_, typeid(Args));
  }
  const QString& name() const { return name_; }

 private:
  QString name_;
};

template <class Args>
using OpenerFunction = std::function<int(FrameworkContext& ctx, const Args& args, QWidget* parent)>;

template <class Args>
void registerOpener(const OpenerId<Args>& id, std::type_identity_t<OpenerFunction<Args>> opener) {
  detail::registerErasedOpener(
      id.name(), typeid(Args),
      [opener = std::move(opener)](FrameworkContext& ctx, const void* args, QWidget* parent) {
        return opener(ctx, *static_cast<const Args*>(args), parent);
      });
}
// Whether something taking these arguments is registered under the name.
bool hasOpener(const QString& name, std::type_index args);
template <class Args>
bool hasOpener(const OpenerId<Args>& id) {
  return hasOpener(id.name(), typeid(Args));
}
// A window not registered says so and returns -1.
template <class Args>
int Open(const OpenerId<Args>& id, FrameworkContext& ctx, const Args& args,
         QWidget* parent = nullptr) {
  return detail::openErased(id.name(), typeid(Args), ctx, &args, parent);
}

// The arguments of the openers of the program. A line key of 0 asks for a new line.
namespace openers {
struct ClientLine {
  int roadlist = 0;
  int car = 0;
  int line = 0;  // RIDESCLI
};
struct RideLine {
  int roadlist = 0;
  int car = 0;
  int line = 0;  // RIDES
};
struct FuelLine {
  int roadlist = 0;
  int line = 0;  // GSM
  int typ = 1;   // the kind of a new line
};
struct AdditionalNormHours {
  int roadlist = 0;
  std::optional<int> car;  // read from the waybill when not given
};
struct RemainderSearch {};
// The waybill's odometer readings as its editor holds them: the bounds the parts are offered in.
struct RouteParts {
  int roadlist = 0;
  int kmin = 0;
  int kmout = 0;
};
struct RoutePart {
  int roadlist = 0;
  int part = -1;  // -1: a new part
  int kmin = 0;
  int kmout = 0;
};

inline const OpenerId<ClientLine> kEditClientLine{"EditClientLine"};
inline const OpenerId<RideLine> kEditRideLine{"EditRideLine"};
inline const OpenerId<FuelLine> kEditFuelLine{"EditFuelLine"};
inline const OpenerId<AdditionalNormHours> kEditAdditionalNormHours{"EditAdditionalNormHours"};
inline const OpenerId<RemainderSearch> kSearchFuelRemainders{"SearchFuelRemainders"};
inline const OpenerId<RouteParts> kEditRouteParts{"EditRouteParts"};
inline const OpenerId<RoutePart> kEditRoutePart{"EditRoutePart"};
}  // namespace openers

#define VEDOMIR_OPENER(NAME, ARGS)                                                               \
  inline int NAME(FrameworkContext& ctx, const openers::ARGS& args, QWidget* parent = nullptr) { \
    return Open(openers::k##NAME, ctx, args, parent);                                            \
  }
VEDOMIR_OPENER(EditClientLine, ClientLine)
VEDOMIR_OPENER(EditRideLine, RideLine)
VEDOMIR_OPENER(EditFuelLine, FuelLine)
VEDOMIR_OPENER(EditAdditionalNormHours, AdditionalNormHours)
VEDOMIR_OPENER(SearchFuelRemainders, RemainderSearch)
VEDOMIR_OPENER(EditRouteParts, RouteParts)
VEDOMIR_OPENER(EditRoutePart, RoutePart)
#undef VEDOMIR_OPENER

// What is registered now, to be put back later: a test that registers the whole program leaves
// the registries as it found them.
class ScopedPickersAndOpeners {
 public:
  ScopedPickersAndOpeners();
  ~ScopedPickersAndOpeners();
  ScopedPickersAndOpeners(const ScopedPickersAndOpeners&) = delete;
  ScopedPickersAndOpeners& operator=(const ScopedPickersAndOpeners&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

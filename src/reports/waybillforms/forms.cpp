/*
 * Maps a form number and a side to the functions that draw and fill that page, and names the forms
 * for people. drawnForm picks the page builder and value maker for the passenger car, truck and
 * bus fronts and reverses. drawnSides lists the same six sides under the names they are known by.
 * waybillPage joins a drawn form to formReport and throws with formName's text for any form or
 * side not drawn.
 */
#include "reports/waybillforms/forms.h"

#include "platform/report/reporterror.h"
#include "reports/waybillforms/bus.h"
#include "reports/waybillforms/passengercar.h"
#include "reports/waybillforms/truck.h"
#include "waybills/journal/printplan.h"

namespace waybillforms {

// Only the passenger car, truck and bus have drawn sides. Every other number, including the crane,
// special vehicle and other forms that formName knows, gives nullopt.
std::optional<DrawnForm> drawnForm(int form, bool reverse) {
  if (form == waybillprint::kPassengerCar)
    return reverse ? DrawnForm{passengerCarReverse, passengerCarReverseValues}
                   : DrawnForm{passengerCarFront, passengerCarFrontValues};
  if (form == waybillprint::kTruck)
    return reverse ? DrawnForm{truckReverse, truckReverseValues}
                   : DrawnForm{truckFront, truckFrontValues};
  if (form == waybillprint::kBus)
    return reverse ? DrawnForm{busReverse, busReverseValues} : DrawnForm{busFront, busFrontValues};
  return std::nullopt;
}

QList<DrawnSide> drawnSides() {
  // Lists exactly the six form and side pairs for which drawnForm returns a form, each paired with
  // its known name.
  return {{waybillprint::kPassengerCar, false, QStringLiteral("TfmRepR1")},
          {waybillprint::kPassengerCar, true, QStringLiteral("TfmRepRr1")},
          {waybillprint::kTruck, false, QStringLiteral("TfmRepR4")},
          {waybillprint::kTruck, true, QStringLiteral("TfmRepRr4")},
          {waybillprint::kBus, false, QStringLiteral("TfmRepR3")},
          {waybillprint::kBus, true, QStringLiteral("TfmRepRr3")}};
}

QString formName(int form) {
  switch (form) {
    case waybillprint::kPassengerCar:
      return QStringLiteral("Путевой лист легкового автомобиля");
    // Both crane numbers share one paper name.
    case waybillprint::kTruckCrane:
    case waybillprint::kTruckCraneK1:
      return QStringLiteral("Путевой лист автомобильного крана");
    case waybillprint::kTruck:
      return QStringLiteral("Путевой лист грузового автомобиля");
    case waybillprint::kBus:
      return QStringLiteral("Путевой лист автобуса");
    case waybillprint::kSpecialVehicle:
      return QStringLiteral("Путевой лист специального автомобиля");
    case waybillprint::kConstructionMachine:
      return QStringLiteral("Путевой лист строительной машины");
    case waybillprint::kServiceBus:
      return QStringLiteral("Путевой лист автобуса не общего пользования");
    case waybillprint::kTwoPerPage:
      return QStringLiteral("Путевой лист легкового автомобиля по 2 на А4");
    case waybillprint::kTruck4S:
      return QStringLiteral("Путевой лист грузового автомобиля 4-С");
    case waybillprint::kEsm3:
      return QStringLiteral("Путевой лист ЭСМ-3");
    // A number not listed falls back to the generic title, so formName never returns an empty
    // string.
    default:
      return QStringLiteral("Путевой лист");
  }
}

report::Report waybillPage(const WaybillData& data, int form, bool reverse) {
  const std::optional<DrawnForm> drawn = drawnForm(form, reverse);
  // The message begins with the form's paper name, for example "Путевой лист специального
  // автомобиля: форма не нарисована."
  if (!drawn) throw report::ReportError(formName(form) + QStringLiteral(": форма не нарисована."));
  // page() returns the shared page built once, while values() builds fresh values from this
  // waybill's data. formReport may still throw if a value names a box the page lacks.
  return formReport(drawn->page(), drawn->values(data));
}

}  // namespace waybillforms

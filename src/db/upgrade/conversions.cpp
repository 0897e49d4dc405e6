#include "db/upgrade/conversions.h"

#include "db/upgrade/context.h"
#include "platform/dberror.h"

// Placeholders until each conversion is written; a step that reaches one fails loudly.
namespace upgrade::conversions {

namespace {
[[noreturn]] void missing(const char* name) {
  throw db::DbError(QStringLiteral("Преобразование %1 еще не написано.").arg(QLatin1String(name)));
}
}  // namespace

void retypeVehicleWeights(Context&) {
  missing("retypeVehicleWeights");
}
void fuelCardFillKind(Context&) {
  missing("fuelCardFillKind");
}
void routeSectionsAndCoefficients(Context&) {
  missing("routeSectionsAndCoefficients");
}
void winterCoefficient(Context&) {
  missing("winterCoefficient");
}
void rideTotals(Context&) {
  missing("rideTotals");
}
void repairRemainders(Context&) {
  missing("repairRemainders");
}
void installationVariant(Context&) {
  missing("installationVariant");
}
void reportOrderOfKinds(Context&) {
  missing("reportOrderOfKinds");
}
void completeReturnRemainders(Context&) {
  missing("completeReturnRemainders");
}

}  // namespace upgrade::conversions

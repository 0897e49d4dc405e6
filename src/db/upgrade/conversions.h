#pragma once

namespace upgrade {

class Context;

// The steps that change data, not only the schema. Each runs inside its step and completes
// when run again after an interruption.
namespace conversions {

void retypeVehicleWeights(Context& ctx);          // step 9
void fuelCardFillKind(Context& ctx);              // step 16
void routeSectionsAndCoefficients(Context& ctx);  // step 19
void winterCoefficient(Context& ctx);             // step 20
void rideTotals(Context& ctx);                    // step 22
void repairRemainders(Context& ctx);              // step 23, writes the list of carried remainders
void installationVariant(Context& ctx);           // step 27.2
void reportOrderOfKinds(Context& ctx);            // step 30
void completeReturnRemainders(Context& ctx);      // step 33
// Step 34: the passwords kept as text become salted hashes, in the context's transaction without
// committing.
void hashStoredPasswords(Context& ctx);

}  // namespace conversions
}  // namespace upgrade

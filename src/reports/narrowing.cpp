/*
 * Builds the rights condition that statements append: empty when no vehicle column is declared or
 * no rule applies, otherwise " and " plus the rule.
 */
#include "reports/narrowing.h"

#include "app/rights.h"

namespace reports {

QString rowsCondition(const Narrowing& narrowing, const TUser& user, const QString& column) {
  if (!narrowing.narrowsVehicles()) return {};
  const QString rule =
      rights::vehicleKeyVisible(user, column.isEmpty() ? narrowing.vehicleKey : column);
  return rule.isEmpty() ? QString() : QStringLiteral(" and ") + rule;
}

}  // namespace reports

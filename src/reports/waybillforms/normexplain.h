#pragma once

#include "waybills/fuel/norm.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace reports {

// What the explanation of a waybill's norm is made from: the norm's own input and the names
// that make it readable.
struct NormExplainInput {
  norm::WaybillNormInput norm;
  std::map<int, QString> kindNames;      // norm kind (KFN) to its name
  std::vector<QString> additionalNames;  // beside norm.additional, in its order
  std::optional<Decimal4> storedNorm;    // NORM as the waybill holds it
};

// How the norm of a waybill was reached, in lines an auditor can check by hand: the base norm,
// each route part with its kilometres, coefficients and norm per 100 km (and its rounding), the
// mileage outside the parts, the work terms, the additional norms' hours, the trailer's share
// and the total. The figures come from the norm's own reckoning, so the total is the norm the
// rules give; a last line says when the waybill holds another.
QStringList normExplanation(const NormExplainInput& in);

// The input of a stored waybill with fuel quantities of decPl places; nothing when it is not
// there. Throws db::DbError.
std::optional<NormExplainInput> readNormExplainInput(db::Database& db, db::Transaction& tr,
                                                     int roadlist, int decPl);

}  // namespace reports

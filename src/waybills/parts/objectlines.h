#pragma once

#include "platform/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class EditRecord;

namespace db {
class Database;
class Transaction;
}  // namespace db

// The object lines of a waybill: how its fuel is charged to the construction objects of the
// enterprise. An object's norm is its share of the waybill's norm by kilometres.
namespace objects {

// What an object line takes from its waybill.
struct Waybill {
  int roadlist = 0;
  int car = 0;
  QDate datein;
  int fuel = 0;
  int km = 0;
  Decimal4 norm;
};
Waybill waybillOf(const EditRecord& record);

// The waybill's norm per kilometre, kept as the fraction it is (30 l over 100 km), so that an
// object's share is worked out exactly. A waybill without mileage has none: its norm cannot be
// shared out by kilometres.
struct Rate {
  Decimal4 norm;
  int km = 0;
};
std::optional<Rate> rateOf(const Waybill& w);

// The norm of an object driven `km` kilometres: km times the rate, cut (not rounded) to two
// decimals. None without a rate or for 0.01 km and less: the norm box keeps what it holds.
std::optional<Decimal4> objectNorm(const std::optional<Rate>& rate, Decimal4 km);
// The same for the text of the kilometres box as it is typed.
std::optional<Decimal4> objectNorm(const std::optional<Rate>& rate, const QString& kmText);

// A new line: the first line of a waybill takes the waybill's fuel, mileage and norm; later
// lines start empty.
struct LineDefaults {
  std::optional<int> fuel;
  std::optional<Decimal4> km;
  std::optional<Decimal4> norm;
};
LineDefaults newLineDefaults(const Waybill& w, bool waybillHasLines);

// The fuel box searches by a typed prefix over the names in the box's order.
struct PrefixSearch {
  QString prefix;
  int row = -1;  // -1: no row current
};
// A typed character (code 48 and above): added upper case; the walk goes forward from the
// current row (the first when none) to the first name that begins with the prefix, or stops a
// row before the first name beyond it, or on the last row.
PrefixSearch typed(const QStringList& names, PrefixSearch s, QChar c);
// Backspace: the last character goes; the walk goes backward to the row after the last name
// before the prefix, or to the first row.
PrefixSearch backspace(const QStringList& names, PrefixSearch s);
// Delete: no prefix, the first row.
PrefixSearch cleared(const QStringList& names);

// The lines of the objects tab, their statements and the count the dialog asks for.
QStringList listSql();
QString insertSql();
QString modifySql();
QString deleteSql();
int lineCount(db::Database& db, db::Transaction& tr, int roadlist);

}  // namespace objects

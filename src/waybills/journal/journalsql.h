#pragma once

#include "app/user.h"

#include <QDate>
#include <QString>
#include <QStringList>

struct TBsp;

namespace db {
class Database;
class Transaction;
}  // namespace db

// The statements of the waybill journal, without the window.
namespace journal {

// Orders of the journal (the menu item that opened it chooses one).
inline constexpr int kByNumber = 0;
inline constexpr int kByDeparture = 1;
// The journal of the waybills whose normative consumption differs from the actual one; it asks
// for no order of its own. Any other value: no order of its own either.
inline constexpr int kNormNotFact = -1;

// What the journal shows: the waybills that departed in the period and pass the choices of the
// task parameters (0: no choice), narrowed by the rights of the user. Read once, when the
// journal opens.
struct Filter {
  QDate dt1;
  QDate dt2;
  int car = 0;
  int driver = 0;
  int subdiv = 0;
  int avk = 0;
  int fuel = 0;
  int gsmT = 0;
  int client = 0;
  int obj = 0;
  // The TYP of the chosen fill kind; -1 when the kind was not found (then the journal asks for
  // fills issued by a subdivision other than the vehicle's own).
  int fillKindTyp = -1;
  int order = kByNumber;
  TUser user;
  // The database has the two indexes of the number order (a database created before them has
  // not): then the number order starts reading at the least number of the period.
  bool numberIndexes = false;
};

// The choices of the run and the user, as the journal takes them (fillKindTyp still unknown).
Filter filterFrom(const TBsp& bsp, const TUser& user);

// The TYP of the fill kind gsmT (a null TYP counts as 0); -1 when there is no such kind.
// Throws db::DbError.
int fillKindTyp(db::Database& db, db::Transaction& tr, int gsmT);

// Whether the database has the indexes of the number order. Throws db::DbError.
bool hasNumberIndexes(db::Database& db, db::Transaction& tr);

// The number order: a waybill number of digits only (blanks around it ignored) by its value,
// "796" before "7913"; any other number after all of them, by its upper-cased text; equal numbers
// by key. The expression over the waybill table aliased `alias`, as the index that keeps the
// order writes it.
QString numberOrderKey(const QString& alias);
// The same key for a typed number, without the key part: a row's key is at or after it when
// its number is at or after the typed one in the number order.
QString numberKey(const QString& number);
// The number order within each departure day (the index from which the least number of a
// period is read day by day).
QString dayNumberKey(const QString& alias);

// The list query, four lines: select, from (with the joins), where, order by. Keys and dates are
// the program's own and are written as literals, so that Find and Filter, which append their
// condition to the third line, stay within the period, the choices and the rights of the list.
// Without an order of its own the list is given the order of the keys, so that it still has
// the four lines and comes out the same every time.
QStringList listSql(const Filter& f);

// The departure date as the list query writes it.
QString dateLiteral(const QDate& d);

// The first waybill of a shown list (its four lines) whose number is at or after the typed one in
// the number order, whatever the list's own order: one row, the key only. The typed key is the
// parameter kQuickSearchParam (numberKey of the typed text).
QStringList quickSearchSql(const QStringList& shown);
inline const QString kQuickSearchParam = QStringLiteral("QUICK_NUMBER");

// The question asked before a waybill is deleted: its number and departure date.
QString deleteQuestion(const QString& number, const QDate& departure);

// Deletes what hangs on a deleted waybill and the database does not remove by itself: its route
// parts with their coefficients, its additional-norm hours and its print options. Runs in the
// transaction of the delete, before its commit. Throws db::DbError.
void deleteDependents(db::Database& db, db::Transaction& tr, int roadlist);

// Moves a waybill and its fuel lines to another accounting date, in a transaction of its own
// that is committed when both are changed and rolled back otherwise, so that no lock stays
// behind. Throws db::DbError (nothing changed then).
void setAccountingDate(db::Database& db, int roadlist, const QDate& date);

}  // namespace journal

#pragma once

class IniFile;

namespace db {
class Database;
class Transaction;
class Query;
}  // namespace db

// What the windows of the framework need of the data module: the connection, the transaction
// of the lists' changes, the shared transaction of the editors, a scratch query and the
// settings file; and the read-only transaction that lists and lookup boxes browse through.
//
// The two read-write transactions live only as long as a change: whoever starts one ends it
// with the change. Browsing never needs either.
struct FrameworkContext {
  db::Database& db;
  db::Transaction& trList;
  db::Transaction& shared;
  db::Query& qryTemp;
  IniFile& ini;
  int decPl = 2;  // decimals of fuel quantities, for the rounding of editors
  // The logged-in user, for lists that narrow what a restricted user sees (kind 0: everything).
  int userKey = 0;
  int userKind = 0;
  // Read-only read committed: it may stay started while the program waits for the user, the
  // server does not count it as active. Without one, reads go through trList.
  db::Transaction* trRead = nullptr;
  db::Transaction& readTransaction() const { return trRead ? *trRead : trList; }
};

#pragma once

#include "framework/context.h"
#include "platform/database.h"
#include "platform/inifile.h"
#include "platform/query.h"

#include <QString>

#include <memory>

struct TBsp;
struct TUser;

// The data module: the one connection of the program, its two transactions and the scratch
// statements any code may close, re-text and reopen; the settings file, open for the whole run.
class TDM {
 public:
  // Opens the settings file at iniPath and reads the working period into bsp.
  TDM(const QString& iniPath, TBsp& bsp);
  // Writes the working period back to the settings file.
  ~TDM();
  // The same writing, for an ending that does not wait for the destructor. Never throws.
  void savePeriod() noexcept;
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  IniFile& ini() { return ini_; }
  // What the list and edit windows need of the data module.
  FrameworkContext& context();
  // The data module whose context() this is; null for a context made without one (tests).
  // Windows that need the settings of the run reach them this way.
  static TDM* of(const FrameworkContext& ctx);
  // The logged-in user, whom the windows opened through context() narrow their lists for.
  void setUser(const TUser& user);
  TBsp& bsp() { return bsp_; }

  // Minutes as hours with two decimals.
  static double MinutesToHours(int minutes);

  // At the main window's first showing, after the schema was brought up to date: the constants
  // into the settings of the run (a constant stored wrongly is reported and takes its default for
  // this run).
  void ReadData();
  // Ends the connection's transactions and releases the scratch statements, so that work which
  // changes the schema finds no object of the database in use by this connection.
  void EndTransactions();
  // One constant on demand (identifier without regard to case); empty when there is no row.
  QString ReadConst(const QString& id);
  // Counts one more use of a report command of the main menu, in a transaction of its own.
  // Throws db::DbError when the counter holds no number; nothing is written then.
  void CountReportUse(const QString& id, const QString& caption);

  db::Database DB;
  db::Transaction IBTransaction{DB};
  db::Transaction trList{DB};
  // Browsing: lists, lookup boxes and reports read through it (see FrameworkContext).
  db::Transaction trRead{DB, db::Transaction::Access::ReadOnly};
  // The scratch queries read, at any time and often between the person's changes: through the
  // read-only transaction, which holds nothing back while it stays started.
  db::Query qryTemp{DB, &trRead};
  db::Query qryTmp{DB, &trRead};
  db::Query qryTmp1{DB, &trRead};
  db::Query qryTmp2{DB, &trRead};
  db::Query sqlTemp{DB};
  db::StoredProc sp{DB};

 private:
  IniFile ini_;
  TBsp& bsp_;
  FrameworkContext context_{DB, trList, IBTransaction, qryTemp, ini_, 2, 0, 0, &trRead};
};

// Settings file sections and keys.
namespace inikeys {
inline const QString kMain = QStringLiteral("MorvelAvt");
inline const QString kPeriod = QStringLiteral("IDCONST");
inline const QString kDbPath = QStringLiteral("ib_pathUMN");
inline const QString kGrzPath = QStringLiteral("grz_path");
inline const QString kLnvjPath = QStringLiteral("lnvj_path");
inline const QString kVrjPath = QStringLiteral("vrj_path");
inline const QString kFontSize = QStringLiteral("FontSize");
inline const QString kCountNumber = QStringLiteral("CountNubber");  // spelled so in every file
inline const QString kUser = QStringLiteral("User");
inline const QString kDt1 = QStringLiteral("dt1");
inline const QString kDt2 = QStringLiteral("dt2");
}  // namespace inikeys

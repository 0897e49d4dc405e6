/*
 * Holds the program's one database connection with its transactions and scratch queries, and ties
 * them to the run's settings in TBsp and to the settings file. The constructor registers the
 * module in a file-local list, so that of() can map a FrameworkContext back to its TDM, and reads
 * the working period. The destructor unregisters the module, writes the period back and
 * disconnects. ReadData fills TBsp from all of SPCONST, while ReadConst and CountReportUse read or
 * change single rows through the scratch query or a transaction of their own.
 */
#include "app/datamodule.h"

#include "app/bsp.h"
#include "app/constants.h"
#include "app/tasksparams.h"
#include "app/user.h"
#include "db/schema.h"
#include "platform/dberror.h"
#include "platform/messages.h"

#include <QList>

#include <cstdio>
#include <stdexcept>

namespace {
// This lists every TDM between its constructor and its destructor; of() searches it.
QList<TDM*>& liveDataModules() {
  static QList<TDM*> modules;
  return modules;
}
}  // namespace

TDM* TDM::of(const FrameworkContext& ctx) {
  // Addresses are compared, so only the very context_ object of a live module matches. A copy of
  // that context gives nullptr.
  for (TDM* dm : liveDataModules())
    if (&dm->context_ == &ctx) return dm;
  return nullptr;
}

TDM::TDM(const QString& iniPath, TBsp& bsp) : ini_(iniPath), bsp_(bsp) {
  liveDataModules().append(this);
  DB.setDefaultTransaction(&IBTransaction);
  // A settings file without a period starts on the current month.
  const QDate today = QDate::currentDate();
  const QDate first(today.year(), today.month(), 1);
  bsp_.Dt1 = ini_.readDate(inikeys::kPeriod, inikeys::kDt1, first);
  // first.addMonths(1).addDays(-1) is the last day of the current month, e.g. the 28th or the 29th
  // in February.
  bsp_.Dt2 = ini_.readDate(inikeys::kPeriod, inikeys::kDt2, first.addMonths(1).addDays(-1));
}

TDM::~TDM() {
  liveDataModules().removeAll(this);
  // The period is written before disconnecting. savePeriod catches std::exception itself, so the
  // destructor does not throw from it.
  savePeriod();
  DB.disconnect();
}

void TDM::savePeriod() noexcept {
  try {
    ini_.writeDate(inikeys::kPeriod, inikeys::kDt1, bsp_.Dt1);
    ini_.writeDate(inikeys::kPeriod, inikeys::kDt2, bsp_.Dt2);
  } catch (const std::exception& e) {
    // The program is ending; the period simply is not remembered.
    std::fprintf(stderr, "%s\n", e.what());
  }
}

void TDM::setUser(const TUser& user) {
  context_.userKey = user.usr;
  context_.userKind = user.typ;
}

FrameworkContext& TDM::context() {
  // decPl is refreshed from bsp_ on every call, so a caller sees the DecPl that ReadData loaded
  // last.
  context_.decPl = bsp_.DecPl;
  return context_;
}

double TDM::MinutesToHours(int minutes) {
  // The value is rounded through its two-decimal text. For example, 50 minutes gives 0.8333…, then
  // "0.83", then 0.83.
  return QString::number(minutes / 60.0, 'f', 2).toDouble();
}

void TDM::ReadData() {
  ConstantRows rows;
  qryTemp.close();
  qryTemp.setSql(QStringLiteral("SELECT * FROM SPCONST"));
  qryTemp.open();
  for (; !qryTemp.eof(); qryTemp.next()) {
    const db::Field cnst = qryTemp[QStringLiteral("CNST")];
    // A null CNST becomes nullopt, so loadConstants can tell it from an empty text. For a repeated
    // identifier, QHash::insert keeps the last row read.
    rows.insert(qryTemp[QStringLiteral("IDCONST")].asString(),
                cnst.isNull() ? std::nullopt : std::optional<QString>(cnst.asString()));
  }
  qryTemp.close();
  const QList<ConstantProblem> problems = loadConstants(rows, bsp_);
  if (!problems.isEmpty()) msg::warning(describeProblems(problems));
  // The last choices are the workstation's own, kept in its settings file; the shared rows
  // AVTDRIVER ... AVTOBJ hold whatever some workstation chose last and are not taken.
  loadTaskChoices(ini_, bsp_);
}

void TDM::EndTransactions() {
  // The statements are closed and unprepared before any transaction is committed. Only
  // transactions that are started are committed, the read-only one included.
  for (db::Query* q : {&qryTemp, &qryTmp, &qryTmp1, &qryTmp2, &sqlTemp}) {
    q->close();
    q->unprepare();
  }
  for (db::Transaction* tr : {&IBTransaction, &trList, &trRead})
    if (tr->inTransaction()) tr->commit();
}

QString TDM::ReadConst(const QString& id) {
  qryTemp.close();
  qryTemp.setSql(QStringLiteral("select CNST from SPCONST where IdConst=:IdConst"));
  qryTemp.param(QStringLiteral("IdConst")).setString(id.toUpper());
  qryTemp.open();
  QString value = qryTemp.field(0).asString();
  qryTemp.close();
  while (value.endsWith(QLatin1Char(' '))) value.chop(1);
  return value;
}

void TDM::CountReportUse(const QString& id, const QString& caption) {
  // Another workstation may be counting the same report at this moment: its row lock makes a
  // nowait statement fail at once, so try again a few times.
  constexpr int kAttempts = 5;
  // Each attempt gets a fresh transaction. A lock conflict before the fifth attempt goes round the
  // loop again. Any other DbError, or a conflict on the fifth attempt, is thrown on.
  for (int attempt = 1;; ++attempt) {
    db::Transaction tr(DB);
    try {
      db::TransactionGuard guard(tr);
      db::Query q(DB, &tr);
      q.setSql(QStringLiteral("select * from spconst where idconst = :IdConst"));
      q.param(QStringLiteral("IdConst")).setString(id);
      q.open();
      int count = 1;
      const bool found = !q.isEmpty();
      if (found) {
        QString text = q[QStringLiteral("CNST")].asString();
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
        bool ok = false;
        // A missing row counts as 1. A stored "7" becomes 8. Empty or non-numeric text leaves ok
        // false and throws before anything is written.
        count = text.toInt(&ok) + 1;
        if (!ok)
          throw db::DbError(
              QStringLiteral("Счетчик использования \"%1\" содержит \"%2\" вместо числа.")
                  .arg(id, text));
      }
      q.close();
      // The insert names no columns, so its three values follow the column order of SPCONST.
      q.setSql(found ? QStringLiteral(
                           "update spconst set  Name=:Name, CNST=:CNST where IdConst=:IdConst")
                     : QStringLiteral("insert into spconst values(:IdConst, :Name, :CNST)"));
      q.param(QStringLiteral("IdConst")).setString(id);
      q.param(QStringLiteral("Name")).setString(caption);
      q.param(QStringLiteral("CNST")).setString(QString::number(count));
      q.exec();
      guard.commit();
      return;
    } catch (const db::DbError& e) {
      if (!e.isLockConflict() || attempt == kAttempts) throw;
    }
  }
}

/*
 * Carries out the short data conversions of the upgrade steps, each a free function over a
 * Context. They read program settings from SPCONST through constant, write with parameterized
 * statements through run in the context's transaction, and draw new keys with rules::newKeyAbove.
 * Only the schema changes in retypeVehicleWeights go through the context's committing exec. Each
 * inserting conversion checks first what is already there, so a rerun adds no second row.
 */
#include "db/upgrade/conversions.h"

#include "db/upgrade/context.h"
#include "db/upgrade/conversionrules.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"

#include <utility>

// The short conversions; the norm coefficients and the fuel remainders have files of their own.
namespace upgrade::conversions {

namespace {

// A missing row and a NULL value both give a null string. Values are trimmed, so a padded value
// compares as typed.
QString constant(Context& ctx, const QString& id) {
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(QStringLiteral("select CNST from SPCONST where IDCONST = :ID"));
  q.param(QStringLiteral("ID")).setString(id);
  q.open();
  return q.eof() || q.field(0).isNull() ? QString() : q.field(0).asString().trimmed();
}

// Values are bound by name with setValue, which leaves the type to the QVariant. Nothing is
// committed here.
void run(Context& ctx, const QString& sql, const QList<std::pair<QString, QVariant>>& values = {}) {
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(sql);
  for (const auto& [name, value] : values) q.param(name).setValue(value);
  q.exec();
}

}  // namespace

// One ALTER COLUMN ... TYPE per column does what the temporary columns did, atomically. A
// database left half-way by a program that still went through the temporary columns is
// finished from whatever stage it reached.
void retypeVehicleWeights(Context& ctx) {
  const QString table = QStringLiteral("AVCAR");
  const QString domain = QStringLiteral("DOM_CAR_WEIGHT");
  // The domain must exist before any column is added with it or retyped to it.
  ctx.create(QStringLiteral("DOMAIN"), domain);
  for (const QString& column : {QStringLiteral("BALANS"), QStringLiteral("NORMA")}) {
    const QString temporary = QLatin1Char('T') + column;
    // A missing column is added straight from the script. An existing column is retyped only when
    // its field source is not yet the domain, so a database that is already converted runs no DDL.
    if (!ctx.hasColumn(table, column)) {
      ctx.addColumnFromScript(table, column);
    } else if (ctx.scalar(QStringLiteral("select trim(RDB$FIELD_SOURCE) from "
                                         "RDB$RELATION_FIELDS where RDB$RELATION_NAME = '%1' "
                                         "and RDB$FIELD_NAME = '%2'")
                              .arg(table, column)) != domain) {
      ctx.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, column, domain));
    }
    // A temporary column TBALANS or TNORMA, when present, still holds values. These fill the real
    // column only where it is null, and then the temporary column is dropped.
    if (ctx.hasColumn(table, temporary)) {
      ctx.exec(QStringLiteral("update %1 set %2 = coalesce(%2, %3)").arg(table, column, temporary));
      ctx.dropColumn(table, temporary);
    }
  }
}

void fuelCardFillKind(Context& ctx) {
  db::Database& database = ctx.database();
  db::Transaction& tr = ctx.transaction();
  // The lowest AVGSMT whose name matches the pattern is reused. A kind of 0 means none matched,
  // and a new kind is created with a key above every existing one.
  int kind = 0;
  {
    db::Query q(database, &tr);
    q.setSql(QStringLiteral(
        "select AVGSMT from AVGSMT where NAME like '%топлив%карт%' order by AVGSMT"));
    q.open();
    if (!q.eof()) kind = static_cast<int>(q.field(0).asInt());
  }
  if (kind == 0) {
    kind = rules::newKeyAbove(database, tr, QStringLiteral("GEN_AVGSMT"), QStringLiteral("AVGSMT"),
                              QStringLiteral("AVGSMT"));
    run(ctx,
        QStringLiteral("insert into AVGSMT (AVGSMT, TYP, NAME) values (:AVGSMT, NULL, "
                       "'топливные карты')"),
        {{QStringLiteral("AVGSMT"), kind}});
  }
  // At this installation the fills of kind 3 were the fuel-card fills.
  if (constant(ctx, QStringLiteral("DIVISION"))
          .contains(QStringLiteral("Rado davaradozizuzidez uzevazevarez")))
    run(ctx, QStringLiteral("update AVGSM set TYPG = :TYPG where TYPG = 3"),
        {{QStringLiteral("TYPG"), kind}});
}

// Every vehicle gets its row of the coefficient, from its base norm row, unless it has one.
void addCoefficientRows(Context& ctx, int kfn, double kf) {
  // Copies each vehicle's row with KFN 0 as its base row. The not-exists guard makes a repeated
  // call add nothing. The casts give the parameters a type inside the select list and the NORMA
  // expression.
  run(ctx,
      QStringLiteral(
          "insert into AVNORMFUEL (CAR, SUM100, WIN100, CSUM100, CWIN100, TNKM, MOTOH, RES1, RES2, "
          "RES3, RES4, MOTOIL, TROIL, SPOIL, PLAOIL, BUKS, WARM, STOP, KFN, KF, NORMA) select "
          "nf1.CAR, nf1.SUM100, nf1.WIN100, nf1.CSUM100, nf1.CWIN100, nf1.TNKM, nf1.MOTOH, "
          "nf1.RES1, nf1.RES2, nf1.RES3, nf1.RES4, nf1.MOTOIL, nf1.TROIL, nf1.SPOIL, nf1.PLAOIL, "
          "nf1.BUKS, nf1.WARM, nf1.STOP, cast(:KFN as integer), cast(:KF as double precision), "
          "nf1.SUM100 * (cast(:KF as double precision) + 1) from AVNORMFUEL nf1 where nf1.KFN = 0 "
          "and not exists (select 1 from AVNORMFUEL nf where nf.CAR = nf1.CAR and nf.KFN = "
          "cast(:KFN as integer))"),
      {{QStringLiteral("KFN"), kfn}, {QStringLiteral("KF"), kf}});
}

// An AVTWINEXTCHARGE that is missing or that parse returns no value for counts as 0. A charge of
// 10 gives kf 0.1, so the new rows get NORMA = SUM100 × 1.1. An existing Зима row of AVKFNORMS is
// reused, the lowest KFN first.
void winterCoefficient(Context& ctx) {
  const std::optional<Decimal4> charge =
      Decimal4::parse(constant(ctx, QStringLiteral("AVTWINEXTCHARGE")));
  const double kf = (charge ? charge->toDouble() : 0.0) / 100;
  const QString name = QStringLiteral("Зима");
  int kfn = 0;
  {
    db::Query q(ctx.database(), &ctx.transaction());
    q.setSql(QStringLiteral("select KFN from AVKFNORMS where N = :N order by KFN"));
    q.param(QStringLiteral("N")).setString(name);
    q.open();
    if (!q.eof()) kfn = static_cast<int>(q.field(0).asInt());
  }
  if (kfn == 0) {
    kfn = rules::newKeyAbove(ctx.database(), ctx.transaction(), QStringLiteral("GEN_AVKFNORMS"),
                             QStringLiteral("AVKFNORMS"), QStringLiteral("KFN"));
    run(ctx, QStringLiteral("insert into AVKFNORMS (KFN, N, ZIMN) values (:KFN, :N, 1)"),
        {{QStringLiteral("KFN"), kfn}, {QStringLiteral("N"), name}});
  }
  addCoefficientRows(ctx, kfn, kf);
}

// Only waybills with at least one ride of nonzero tonnage or cargo km are updated; the others keep
// their totals. The sums replace the stored values rather than add to them, so running it again
// gives the same result.
void rideTotals(Context& ctx) {
  run(ctx,
      QStringLiteral("merge into AVROADLIST rl using (select rds.ROADLIST, sum(rds.TONN) as TONN, "
                     "sum(rds.KMCARGO) as KMCARGO from AVRIDES rds where rds.TONN <> 0 or "
                     "rds.KMCARGO <> 0 group by rds.ROADLIST) s on rl.ROADLIST = s.ROADLIST when "
                     "matched then update set TONN = s.TONN, KMCARGO = s.KMCARGO"));
}

// A DIVISION containing the name, in any letter case, gives CLIENT 1 and DECPL 1; otherwise CLIENT
// is 0 and DECPL is 2. insertConstant leaves existing rows alone, so a variant already chosen
// stays.
void installationVariant(Context& ctx) {
  const bool zarechye =
      constant(ctx, QStringLiteral("DIVISION")).toLower().contains(QStringLiteral("заречье"));
  ctx.insertConstant(QStringLiteral("CLIENT"), QStringLiteral(" "),
                     zarechye ? QStringLiteral("1") : QStringLiteral("0"));
  ctx.insertConstant(QStringLiteral("DECPL"), QStringLiteral(" "),
                     zarechye ? QStringLiteral("1") : QStringLiteral("2"));
}

// The installation variant is read as stored now, not as it was when the run began: a database
// that passes the choice of the variant and this step in one run is ordered as one that passes
// them in two.
void reportOrderOfKinds(Context& ctx) {
  // Only CLIENT 1 reorders. Kinds named in the list, matched upper-cased, get SRTREP 1 to 5 by
  // their place in it.
  if (constant(ctx, QStringLiteral("CLIENT")).toInt() == 1) {
    static const QStringList order = {QStringLiteral("ЛЕГКОВЫЕ"), QStringLiteral("АВТОБУСЫ"),
                                      QStringLiteral("ГРУЗОВЫЕ"), QStringLiteral("СПЕЦИАЛЬНЫЕ"),
                                      QStringLiteral("ДОРОЖНО-СТРОИТЕЛЬНАЯ ТЕХНИКА")};
    // The places are collected first, so the reading query is finished before any row of AVKIND is
    // updated.
    QList<std::pair<qint64, int>> places;
    {
      db::Query q(ctx.database(), &ctx.transaction());
      q.setSql(QStringLiteral("select KIND, NAME from AVKIND order by KIND"));
      for (q.open(); !q.eof(); q.next()) {
        const int place = static_cast<int>(order.indexOf(q.field(1).asString().toUpper()));
        if (place >= 0) places.append({q.field(0).asInt(), place + 1});
      }
    }
    db::Query update(ctx.database(), &ctx.transaction());
    update.setSql(QStringLiteral("update AVKIND set SRTREP = :SRTREP where KIND = :KIND"));
    for (const auto& [kind, place] : places) {
      update.param(QStringLiteral("SRTREP")).setInt(place);
      update.param(QStringLiteral("KIND")).setInt(kind);
      update.exec();
    }
  }
  // Every kind still without SRTREP gets 100, placing it after the listed kinds; for other
  // variants this covers every unset kind.
  run(ctx, QStringLiteral("update AVKIND set SRTREP = 100 where SRTREP is null"));
}

}  // namespace upgrade::conversions

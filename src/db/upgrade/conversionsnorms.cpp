/*
 * Walks every waybill accounted or returned since 1 December 2010 in the order of their return.
 * For each one it reuses or creates the section that covers its whole run, links that section to
 * the coefficient the rate choice names, and remembers the last computed value for each vehicle
 * and coefficient. After the walk, those remembered values are written into the vehicles' norm
 * rows. The queries here all run in the context's transaction, and existing sections and links are
 * matched rather than added again, so a second run creates no duplicates.
 */
#include "db/upgrade/context.h"
#include "db/upgrade/conversionrules.h"
#include "db/upgrade/conversions.h"
#include "platform/database.h"
#include "platform/query.h"

#include <QDate>
#include <QHash>

#include <map>
#include <utility>

// The old norm flags of the waybills since December 2010 become route sections with norm
// coefficients: each waybill's whole run is one section, linked to the coefficient its flags
// stand for, and each vehicle's coefficient is the one its newest waybill of those flags gives.
namespace upgrade::conversions {

namespace {

// Shared by the count and the walk, so the progress total equals the rows walked. Each waybill is
// joined to the base norm rows (KFN 0) of its vehicle (nf) and of its trailer (nf1), whose rates
// the select reads under the N and T prefixes.
constexpr auto kWaybills =
    "from AVROADLIST pl left join AVNORMFUEL nf on nf.CAR = pl.CAR and nf.KFN = 0 left join "
    "AVNORMFUEL nf1 on nf1.CAR = pl.TRAILER and nf1.KFN = 0 where pl.ACCDATE >= :SINCE or "
    "pl.DATEIN >= :SINCE";

// The coefficients by name, created with a neutral row for every vehicle when first needed.
class Coefficients {
 public:
  // Loads every existing coefficient. Rows come by descending key and a later insert replaces an
  // earlier one, so of two coefficients with the same name the lower key is used: KFN 5 and 2 both
  // named X give 2.
  explicit Coefficients(Context& ctx) : ctx_(ctx) {
    db::Query q(ctx.database(), &ctx.transaction());
    q.setSql(QStringLiteral("select KFN, N from AVKFNORMS order by KFN desc"));
    for (q.open(); !q.eof(); q.next())
      keys_.insert(q.field(1).asString(), static_cast<int>(q.field(0).asInt()));
  }

  // Returns the cached key of a name, or else creates the coefficient once and caches it. A second
  // run loads the coefficients made before in the constructor, so a name never gets a second row.
  int key(const QString& name) {
    const auto it = keys_.constFind(name);
    if (it != keys_.constEnd()) return *it;
    const int kfn =
        rules::newKeyAbove(ctx_.database(), ctx_.transaction(), QStringLiteral("GEN_AVKFNORMS"),
                           QStringLiteral("AVKFNORMS"), QStringLiteral("KFN"));
    db::Query q(ctx_.database(), &ctx_.transaction());
    q.setSql(QStringLiteral("insert into AVKFNORMS (KFN, N, ZIMN) values (:KFN, :N, 0)"));
    q.param(QStringLiteral("KFN")).setInt(kfn);
    q.param(QStringLiteral("N")).setString(name);
    q.exec();
    // Neutral: a vehicle that never drove under the coefficient keeps its base norm with it.
    addCoefficientRows(ctx_, kfn, 0);
    keys_.insert(name, kfn);
    return kfn;
  }

 private:
  Context& ctx_;
  QHash<QString, int> keys_;
};

// The four base rates of a norm row: prefix "N" reads the vehicle's columns (NSUM100...) and "T"
// the trailer's, as the select aliases them.
rules::BaseRates rates(const db::Query& q, const QString& prefix) {
  return {q.field(prefix + QStringLiteral("SUM100")).asDouble(),
          q.field(prefix + QStringLiteral("CSUM100")).asDouble(),
          q.field(prefix + QStringLiteral("CWIN100")).asDouble(),
          q.field(prefix + QStringLiteral("STOP")).asDouble()};
}

}  // namespace

void routeSectionsAndCoefficients(Context& ctx) {
  db::Database& database = ctx.database();
  db::Transaction& tr = ctx.transaction();
  const QDate since(2010, 12, 1);
  int total = 0;
  {
    db::Query q(database, &tr);
    q.setSql(QStringLiteral("select count(*) ") + QLatin1String(kWaybills));
    q.param(QStringLiteral("SINCE")).setDate(since);
    q.open();
    total = static_cast<int>(q.field(0).asInt());
  }
  const rules::ProgressPace pace(total);
  ctx.progress(0, total);

  Coefficients coefficients(ctx);
  rules::KeyBlock partKeys(database, tr, QStringLiteral("GEN_AVRLPARTS"));
  db::Query insertPart(database, &tr);
  insertPart.setSql(
      QStringLiteral("insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (:PART, "
                     ":ROADLIST, :KMIN, :KMOUT)"));
  // Matching on (PART, KFN) means a section already linked to the coefficient by an earlier run is
  // updated in place, not linked twice.
  db::Query link(database, &tr);
  link.setSql(QStringLiteral(
      "update or insert into AVPARTSKF (PART, KFN) values (:PART, :KFN) matching (PART, KFN)"));
  // (vehicle, coefficient) -> the coefficient of the newest waybill; later rows overwrite.
  std::map<std::pair<qint64, int>, double> newest;

  db::Query q(database, &tr);
  // NORMAPL is the norm left for the run after the fixed additions: NORM 50 with PASSNUM 2 at RES3
  // 3 and TNKM 200 at 1 per 100 gives 50 - (6 + 2) = 42. PART is the lowest existing section with
  // the waybill's exact KMIN and KMOUT, nulls matching nulls, so a second run reuses the section
  // made before. Ordering by return date and time puts newer waybills later.
  q.setSql(
      // PART + 0: a bare min(PART) walks the key's index of the whole table in order instead
      // of looking the waybill's sections up by their waybill.
      QStringLiteral(
          "select pl.ROADLIST, pl.CAR, pl.KMIN, pl.KMOUT, coalesce(pl.NORM, 0) - "
          "(coalesce(pl.PASSNUM * nf.RES3, 0) + coalesce(pl.POMPNUM * nf.RES1, 0) + "
          "coalesce(pl.WARM * nf.WARM, 0) + coalesce(pl.KZ * nf.RES4, 0) + coalesce(pl.TNKM * "
          "nf.TNKM / 100, 0) + coalesce(pl.MOTOH * nf.MOTOH, 0)) as NORMAPL, pl.COUNTRY, pl.STOP, "
          "pl.WINTER, pl.PRWINTER, nf.SUM100 as NSUM100, nf.CSUM100 as NCSUM100, nf.CWIN100 as "
          "NCWIN100, nf.STOP as NSTOP, nf1.SUM100 as TSUM100, nf1.CSUM100 as TCSUM100, "
          "nf1.CWIN100 as TCWIN100, nf1.STOP as TSTOP, (select min(p.PART + 0) from AVRLPARTS p "
          "where p.ROADLIST = pl.ROADLIST and p.KMIN is not distinct from pl.KMIN and p.KMOUT is "
          "not distinct from pl.KMOUT) as PART ") +
      QLatin1String(kWaybills) +
      QStringLiteral(" order by pl.DATEIN, pl.HIN, pl.MINUTIN, pl.ROADLIST"));
  q.param(QStringLiteral("SINCE")).setDate(since);
  q.setUnidirectional(true);
  int done = 0;
  for (q.open(); !q.eof(); q.next()) {
    const rules::NormFlags flags{q.field(QStringLiteral("COUNTRY")).asInt() == 1,
                                 q.field(QStringLiteral("STOP")).asInt() == 1,
                                 q.field(QStringLiteral("WINTER")).asInt() == 1};
    // PRWINTER is a percentage, and dividing by 100 turns 10 into the fraction 0.1 for the rate
    // choice.
    const rules::RateChoice rate =
        rules::chooseRates(flags, rates(q, QStringLiteral("N")), rates(q, QStringLiteral("T")),
                           q.field(QStringLiteral("PRWINTER")).asDouble() / 100);
    const db::Field kmIn = q.field(QStringLiteral("KMIN"));
    const db::Field kmOut = q.field(QStringLiteral("KMOUT"));
    // The whole run in km: KMIN 12000 and KMOUT 12150 give 150.
    const int km = static_cast<int>(kmOut.asInt() - kmIn.asInt());
    const double kf = rules::normCoefficient(q.field(QStringLiteral("NORMAPL")).asDouble(), km,
                                             rate.vehicle, rate.trailer);
    const qint64 roadlist = q.field(QStringLiteral("ROADLIST")).asInt();

    qint64 part = q.field(QStringLiteral("PART")).asInt();
    // No section covers the run yet, so one is made with the waybill's own KMIN and KMOUT. They
    // are passed as variants so a null stays null and the next run's is-not-distinct-from lookup
    // still matches it.
    if (q.field(QStringLiteral("PART")).isNull()) {
      part = partKeys.next();
      insertPart.param(QStringLiteral("PART")).setInt(part);
      insertPart.param(QStringLiteral("ROADLIST")).setInt(roadlist);
      insertPart.param(QStringLiteral("KMIN")).setValue(kmIn.asVariant());
      insertPart.param(QStringLiteral("KMOUT")).setValue(kmOut.asVariant());
      insertPart.exec();
    }
    const int kfn = coefficients.key(rate.name);
    link.param(QStringLiteral("PART")).setInt(part);
    link.param(QStringLiteral("KFN")).setInt(kfn);
    link.exec();
    // A waybill without a vehicle is still linked, but it feeds no vehicle's coefficient.
    if (!q.field(QStringLiteral("CAR")).isNull())
      newest[{q.field(QStringLiteral("CAR")).asInt(), kfn}] = kf;
    if (pace.due(++done)) ctx.progress(done, total);
  }
  q.close();

  db::Query update(database, &tr);
  // NORMA is the base rate raised by the coefficient: KF 0.1 on SUM100 20 gives 22. Only existing
  // (CAR, KFN) rows change; a pair with no norm row updates nothing.
  update.setSql(QStringLiteral(
      "update AVNORMFUEL set KF = cast(:KF as double precision), NORMA = (cast(:KF as double "
      "precision) + 1) * SUM100 where CAR = :CAR and KFN = :KFN"));
  for (const auto& [key, kf] : newest) {
    update.param(QStringLiteral("KF")).setDouble(kf);
    update.param(QStringLiteral("CAR")).setInt(key.first);
    update.param(QStringLiteral("KFN")).setInt(key.second);
    update.exec();
  }
}

}  // namespace upgrade::conversions

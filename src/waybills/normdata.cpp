/*
 * Gathers from the database and from a waybill record everything waybillNorm needs, then writes or
 * returns the norm and the fuel balance. gatherNormInput reads the vehicle and trailer norms, the
 * route parts, the additional hours and the header counters. waybillNorm computes the norm, and
 * balanceFuel derives FACT or OSTOUT from it. recalcNorm writes the results into an edited record;
 * recomputeStoredWaybill loads a stored row into a fresh record and only returns them. Every query
 * runs on the transaction the caller passes.
 */
#include "waybills/normdata.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "framework/context.h"
#include "framework/editrecord.h"
#include "platform/query.h"

namespace norm {

namespace {

// Both an invalid QVariant and a valid but null one count as null.
bool isNull(const QVariant& v) {
  return !v.isValid() || v.isNull();
}

// A quantity of the record: exact when the column is kept in fixed point, the nearest
// four-decimal value of a floating one otherwise.
Decimal4 quantity(const QVariant& v) {
  // A null value gives a default-constructed Decimal4.
  if (isNull(v)) return {};
  if (v.metaType() == QMetaType::fromType<Decimal4>()) return v.value<Decimal4>();
  return Decimal4::fromDouble(v.toDouble());
}

std::optional<Decimal4> optionalQuantity(const EditRecord& record, const char* field) {
  const QVariant v = record.value(QString::fromLatin1(field));
  if (isNull(v)) return std::nullopt;
  return quantity(v);
}

std::optional<int> optionalInt(const EditRecord& record, const char* field) {
  const QVariant v = record.value(QString::fromLatin1(field));
  if (isNull(v)) return std::nullopt;
  return v.toInt();
}

// A null field gives 0; for example, a waybill with no TRAILER yields 0, and no trailer norms are
// read.
int intOf(const EditRecord& record, const char* field) {
  return optionalInt(record, field).value_or(0);
}

FuelBalance balanceOf(const EditRecord& record) {
  FuelBalance b;
  b.ostin = quantity(record.value(QStringLiteral("OSTIN")));
  b.lit = quantity(record.value(QStringLiteral("LIT")));
  b.ostout = quantity(record.value(QStringLiteral("OSTOUT")));
  b.fact = quantity(record.value(QStringLiteral("FACT")));
  return b;
}

}  // namespace

// The base row has KFN=0 and is read from the first row returned; the rows with KFN>0 map KFN to
// KF. Null KF rows are skipped, and a later row with the same KFN overwrites an earlier one.
VehicleNorms readVehicleNorms(db::Database& db, db::Transaction& tr, int car) {
  VehicleNorms v;
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select * from AVNORMFUEL where CAR=:pcar and KFN=0"));
  q.param(QStringLiteral("pcar")).setInt(car);
  q.open();
  if (!q.isEmpty()) {
    const auto d = [&](const char* f) { return q[QString::fromLatin1(f)].asDouble(); };
    BaseNorm b;
    b.sum100 = d("SUM100");
    b.pass = d("RES3");
    b.pump = d("RES1");
    b.warm = d("WARM");
    b.lift = d("RES4");
    b.tnkm = d("TNKM");
    b.motoh = d("MOTOH");
    v.base = b;
  }
  // Closed before the same query object is reused for the coefficient rows.
  q.close();

  q.setSql(QStringLiteral("select KFN, KF from AVNORMFUEL where CAR=:pcar and KFN>0 order by KFN"));
  q.param(QStringLiteral("pcar")).setInt(car);
  q.open();
  for (; !q.eof(); q.next())
    if (!q.field(1).isNull())
      v.coefficients[static_cast<int>(q.field(0).asInt())] = q.field(1).asDouble();
  return v;
}

// The left join yields one row per part and kind, or a single row with a null KFN for a part
// without kinds. Rows (7,100,150,2), (7,100,150,5) and (9,150,180,null) become two parts: 100–150
// with kinds 2 and 5, and 150–180 with none.
std::vector<RoutePart> readRouteParts(db::Database& db, db::Transaction& tr, int roadlist) {
  std::vector<RoutePart> parts;
  db::Query q(db, &tr);
  q.setSql(
      QStringLiteral("select prs.PART, prs.KMIN, prs.KMOUT, pkf.KFN from AVRLPARTS prs "
                     "left join AVPARTSKF pkf on pkf.PART=prs.PART "
                     "where prs.ROADLIST=:RL and prs.KMIN is not null and prs.KMOUT is not null "
                     "order by prs.PART, pkf.KFN"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  qint64 current = 0;
  for (; !q.eof(); q.next()) {
    const qint64 part = q.field(0).asInt();
    // The empty check opens the first part even when its key equals the initial 0; without it,
    // back() would run on an empty vector.
    if (parts.empty() || part != current) {
      current = part;
      RoutePart p;
      p.kmin = static_cast<int>(q.field(1).asInt());
      p.kmout = static_cast<int>(q.field(2).asInt());
      parts.push_back(p);
    }
    if (!q.field(3).isNull()) parts.back().kinds.push_back(static_cast<int>(q.field(3).asInt()));
  }
  return parts;
}

// The norms table is joined on this car as well, so an additional norm with no row for the vehicle
// gives a null LIT and leaves litPerHour unset.
std::vector<AdditionalHours> readAdditionalHours(db::Database& db, db::Transaction& tr,
                                                 int roadlist, int car) {
  std::vector<AdditionalHours> hours;
  db::Query q(db, &tr);
  q.setSql(
      QStringLiteral("select rn.HOURS, rn.MINUTES, dn.LIT from AVRLDOPNORM rn "
                     "left join AVDOPNORM dn on dn.DNORM=rn.DNORM and dn.CAR=:CAR "
                     "where rn.ROADLIST=:RL order by rn.DNORM"));
  q.param(QStringLiteral("CAR")).setInt(car);
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  for (; !q.eof(); q.next()) {
    AdditionalHours a;
    a.hours = static_cast<int>(q.field(0).asInt());
    a.minutes = static_cast<int>(q.field(1).asInt());
    if (!q.field(2).isNull()) a.litPerHour = q.field(2).asDecimal();
    hours.push_back(a);
  }
  return hours;
}

// Without a data module, decPl comes from the context and factEqNorm stays false.
NormSettings settingsOf(const FrameworkContext& ctx) {
  NormSettings s;
  if (TDM* dm = TDM::of(ctx)) {
    s.decPl = dm->bsp().DecPl;
    s.factEqNorm = dm->bsp().FactEqNorm;
  } else {
    s.decPl = ctx.decPl;
  }
  return s;
}

WaybillNormInput gatherNormInput(db::Database& db, db::Transaction& tr, const EditRecord& record,
                                 int decPl) {
  WaybillNormInput in;
  in.decPl = decPl;
  const int car = intOf(record, "CAR");
  const int trailer = intOf(record, "TRAILER");
  const int roadlist = intOf(record, "ROADLIST");
  in.vehicle = readVehicleNorms(db, tr, car);
  if (trailer != 0) in.trailer = readVehicleNorms(db, tr, trailer);
  // A waybill not yet saved has neither route parts nor additional-norm hours.
  if (roadlist > 0) {
    in.parts = readRouteParts(db, tr, roadlist);
    in.additional = readAdditionalHours(db, tr, roadlist, car);
  }
  HeaderCounters& h = in.header;
  h.passnum = optionalInt(record, "PASSNUM");
  h.pompnum = optionalQuantity(record, "POMPNUM");
  h.warm = optionalQuantity(record, "WARM");
  h.kz = optionalInt(record, "KZ");
  // A null TNKM becomes zero, while the other counters stay optional and KM becomes 0.
  h.tnkm = optionalQuantity(record, "TNKM").value_or(Decimal4());
  h.motoh = optionalQuantity(record, "MOTOH");
  h.km = intOf(record, "KM");
  return in;
}

bool recalcNorm(db::Database& db, db::Transaction& tr, EditRecord& record, bool fillFact,
                const NormSettings& settings) {
  // Only a modified record with a mileage is recomputed. NORM is always written, FACT only when
  // fillFact is set, and OSTOUT only under factEqNorm.
  if (!record.modified() || isNull(record.value(QStringLiteral("KM")))) return false;
  const Decimal4 value = waybillNorm(gatherNormInput(db, tr, record, settings.decPl));
  const FuelBalance current = balanceOf(record);
  const FuelBalance b = balanceFuel(value, current, settings.factEqNorm, fillFact, settings.decPl);
  record.setValue(QStringLiteral("NORM"), QVariant::fromValue(value));
  if (fillFact) record.setValue(QStringLiteral("FACT"), QVariant::fromValue(b.fact));
  if (settings.factEqNorm) record.setValue(QStringLiteral("OSTOUT"), QVariant::fromValue(b.ostout));
  return true;
}

std::optional<StoredNorm> recomputeStoredWaybill(db::Database& db, db::Transaction& tr,
                                                 int roadlist, const NormSettings& settings,
                                                 bool fillFact) {
  EditRecord record;
  for (const char* f :
       {"OSTIN", "OSTOUT", "LIT", "NORM", "FACT", "TNKM", "MOTOH", "POMPNUM", "WARM"})
    record.setFixedPoint(QString::fromLatin1(f));
  {
    db::Query q(db, &tr);
    q.setSql(QStringLiteral("select * from AVROADLIST where ROADLIST=:RL"));
    q.param(QStringLiteral("RL")).setInt(roadlist);
    q.open();
    if (q.isEmpty()) return std::nullopt;
    record.load(q);
  }
  // Applies the same mileage test as recalcNorm but not the modified test, since a freshly loaded
  // record is not being edited.
  if (isNull(record.value(QStringLiteral("KM")))) return std::nullopt;
  StoredNorm result;
  result.norm = waybillNorm(gatherNormInput(db, tr, record, settings.decPl));
  const FuelBalance current = balanceOf(record);
  result.balance = balanceFuel(result.norm, current, settings.factEqNorm, fillFact, settings.decPl);
  return result;
}

// Only the route parts are read here; the additional hours and the header counters are left to the
// caller.
RideNormInput gatherRideNormInput(db::Database& db, db::Transaction& tr, int roadlist, int car,
                                  int trailer) {
  RideNormInput in;
  in.vehicle = readVehicleNorms(db, tr, car);
  if (trailer != 0) in.trailer = readVehicleNorms(db, tr, trailer);
  if (roadlist > 0) in.parts = readRouteParts(db, tr, roadlist);
  return in;
}

// Forwards to the overload above, with the settings taken from the context.
bool recalcNorm(FrameworkContext& ctx, db::Transaction& tr, EditRecord& record, bool fillFact) {
  return recalcNorm(ctx.db, tr, record, fillFact, settingsOf(ctx));
}

}  // namespace norm

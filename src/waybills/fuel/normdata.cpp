/*
 * Reads from the database and a waybill's header what the norm reckoning of norm.h needs, and
 * hands it over. The readers fill NormSources either for one waybill or in batch for a WaybillSet,
 * whose source, where and bind supply the shared from-clause, filter and parameters.
 * gatherNormInput then takes one waybill's share of the sources and its header counters into a
 * WaybillNormInput. recalcNorm writes the result into an open record, while recomputeStoredWaybill
 * and recomputeStored reckon a stored waybill without writing it. Header values come through
 * HeaderColumns, a callable from column name to value that columnsOf makes from an EditRecord.
 */
#include "waybills/fuel/normdata.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "framework/context.h"
#include "framework/editrecord.h"
#include "platform/query.h"

#include <QStringList>

namespace norm {

namespace {

// Invalid and null variants both count as empty, so a missing column reads like a NULL one.
bool isNull(const QVariant& v) {
  return !v.isValid() || v.isNull();
}

// A quantity of the header: exact when it comes as a fixed-point value, the nearest
// four-decimal value of a floating one otherwise.
Decimal4 quantity(const QVariant& v) {
  if (isNull(v)) return {};
  // Anything that is not a Decimal4 goes through double, so a floating value becomes its nearest
  // four-place decimal.
  if (v.metaType() == QMetaType::fromType<Decimal4>()) return v.value<Decimal4>();
  return Decimal4::fromDouble(v.toDouble());
}

std::optional<Decimal4> optionalQuantity(const HeaderColumns& header, const char* field) {
  const QVariant v = header(field);
  if (isNull(v)) return std::nullopt;
  return quantity(v);
}

std::optional<int> optionalInt(const HeaderColumns& header, const char* field) {
  const QVariant v = header(field);
  if (isNull(v)) return std::nullopt;
  return v.toInt();
}

// An empty column reads 0, which means no trailer for TRAILER and a waybill not yet saved for
// ROADLIST.
int intOf(const HeaderColumns& header, const char* field) {
  return optionalInt(header, field).value_or(0);
}

FuelBalance balanceOf(const HeaderColumns& header) {
  FuelBalance b;
  b.ostin = quantity(header("OSTIN"));
  b.lit = quantity(header("LIT"));
  b.ostout = quantity(header("OSTOUT"));
  b.fact = quantity(header("FACT"));
  return b;
}

}  // namespace

namespace {

// A row of AVNORMFUEL (CAR, KFN, SUM100, RES3, RES1, WARM, RES4, TNKM, MOTOH, KF) into the
// norms of its vehicle.
void takeNormRow(const db::Query& q, std::map<int, VehicleNorms>& vehicles) {
  // operator[] makes the vehicle's entry on its first row of any kind, so a vehicle with
  // coefficient rows only ends up with no base.
  VehicleNorms& v = vehicles[static_cast<int>(q.field(0).asInt())];
  const qint64 kfn = q.field(1).asInt();
  // KFN 0 is the base row, and a positive KFN with a non-null KF gives a coefficient; any other
  // row is skipped.
  if (kfn == 0) {
    BaseNorm b;
    b.sum100 = q.field(2).asDouble();
    b.pass = q.field(3).asDouble();
    b.pump = q.field(4).asDouble();
    b.warm = q.field(5).asDouble();
    b.lift = q.field(6).asDouble();
    b.tnkm = q.field(7).asDouble();
    b.motoh = q.field(8).asDouble();
    v.base = b;
  } else if (kfn > 0 && !q.field(9).isNull()) {
    v.coefficients[static_cast<int>(kfn)] = q.field(9).asDouble();
  }
}

// Rows (ROADLIST, PART, KMIN, KMOUT, KFN) ordered by waybill, part and kind into the parts of
// each waybill.
std::map<int, std::vector<RoutePart>> partsOf(db::Query& q) {
  // Relies on the statement's order. A new ROADLIST switches current to that waybill's list, a new
  // PART starts a RoutePart, and the part's kind rows follow in one run. Through the left join, a
  // part without kinds comes as one row with a null KFN and keeps empty kinds. current stays valid
  // because map entries do not move.
  std::map<int, std::vector<RoutePart>> parts;
  std::vector<RoutePart>* current = nullptr;
  qint64 roadlist = -1;
  qint64 part = -1;
  for (; !q.eof(); q.next()) {
    const qint64 rl = q.field(0).asInt();
    const qint64 p = q.field(1).asInt();
    // part is reset with each waybill, so the waybill's first part starts a RoutePart even when
    // its key equals the previous waybill's last part.
    if (!current || rl != roadlist) {
      current = &parts[static_cast<int>(rl)];
      roadlist = rl;
      part = -1;
    }
    if (p != part) {
      part = p;
      RoutePart rp;
      rp.kmin = static_cast<int>(q.field(2).asInt());
      rp.kmout = static_cast<int>(q.field(3).asInt());
      current->push_back(rp);
    }
    if (!q.field(4).isNull()) current->back().kinds.push_back(static_cast<int>(q.field(4).asInt()));
  }
  return parts;
}

// Rows (ROADLIST, HOURS, MINUTES, LIT) into the additional-norm hours of each waybill.
std::map<int, std::vector<AdditionalHours>> additionalOf(db::Query& q) {
  std::map<int, std::vector<AdditionalHours>> hours;
  for (; !q.eof(); q.next()) {
    AdditionalHours a;
    a.hours = static_cast<int>(q.field(1).asInt());
    a.minutes = static_cast<int>(q.field(2).asInt());
    // A null LIT, meaning no rate of that norm for the vehicle, leaves litPerHour empty.
    if (!q.field(3).isNull()) a.litPerHour = q.field(3).asDecimal();
    hours[static_cast<int>(q.field(0).asInt())].push_back(a);
  }
  return hours;
}

// These fragments are shared by the single and batch part readers. kWholeParts drops parts with an
// open start or end, and kPartOrder gives partsOf the order it relies on.
const QString kPartColumns =
    QStringLiteral("select prs.ROADLIST, prs.PART, prs.KMIN, prs.KMOUT, pkf.KFN");
const QString kPartKinds = QStringLiteral(" left join AVPARTSKF pkf on pkf.PART=prs.PART");
const QString kWholeParts = QStringLiteral("prs.KMIN is not null and prs.KMOUT is not null");
const QString kPartOrder = QStringLiteral(" order by prs.ROADLIST, prs.PART, pkf.KFN");

// Literal key lists stay well below the engine's limit on the items of an IN list.
constexpr int kKeysPerStatement = 500;

}  // namespace

// A car without rows comes back as empty norms, with no base and no coefficients, since operator[]
// makes the entry.
VehicleNorms readVehicleNorms(db::Database& db, db::Transaction& tr, int car) {
  std::map<int, VehicleNorms> vehicles = readVehicleNorms(db, tr, std::set<int>{car});
  return vehicles[car];
}

std::map<int, VehicleNorms> readVehicleNorms(db::Database& db, db::Transaction& tr,
                                             const std::set<int>& cars) {
  std::map<int, VehicleNorms> vehicles;
  db::Query q(db, &tr);
  q.setUnidirectional(true);
  // The inner loop advances the shared iterator, so each pass puts the next up to 500 cars into
  // one statement on the same query. An empty set runs no statement and returns an empty map.
  for (auto it = cars.begin(); it != cars.end();) {
    QStringList keys;
    for (; it != cars.end() && keys.size() < kKeysPerStatement; ++it) keys << QString::number(*it);
    q.close();
    q.setSql(QStringLiteral("select CAR, KFN, SUM100, RES3, RES1, WARM, RES4, TNKM, MOTOH, KF "
                            "from AVNORMFUEL where CAR in (%1)")
                 .arg(keys.join(QLatin1Char(','))));
    q.open();
    for (; !q.eof(); q.next()) takeNormRow(q, vehicles);
  }
  return vehicles;
}

std::vector<RoutePart> readRouteParts(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  q.setSql(kPartColumns + QStringLiteral(" from AVRLPARTS prs") + kPartKinds +
           QStringLiteral(" where prs.ROADLIST=:RL and ") + kWholeParts + kPartOrder);
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  std::map<int, std::vector<RoutePart>> parts = partsOf(q);
  // parts[roadlist] makes an empty list for a waybill without whole parts.
  return std::move(parts[roadlist]);
}

std::map<int, std::vector<RoutePart>> readRouteParts(db::Database& db, db::Transaction& tr,
                                                     const WaybillSet& set) {
  db::Query q(db, &tr);
  q.setUnidirectional(true);
  q.setSql(kPartColumns + QStringLiteral(" from ") + set.source() +
           QStringLiteral(" join AVRLPARTS prs on prs.ROADLIST=rl.ROADLIST") + kPartKinds +
           set.where(kWholeParts) + kPartOrder);
  set.bind(q);
  q.open();
  return partsOf(q);
}

std::vector<AdditionalHours> readAdditionalHours(db::Database& db, db::Transaction& tr,
                                                 int roadlist, int car) {
  db::Query q(db, &tr);
  // The vehicle sits in the join, not the where, so every hours row of the waybill comes back and
  // only LIT goes null when the norm has no rate for the car.
  q.setSql(
      QStringLiteral("select rn.ROADLIST, rn.HOURS, rn.MINUTES, dn.LIT from AVRLDOPNORM rn "
                     "left join AVDOPNORM dn on dn.DNORM=rn.DNORM and dn.CAR=:CAR "
                     "where rn.ROADLIST=:RL order by rn.DNORM"));
  q.param(QStringLiteral("CAR")).setInt(car);
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  std::map<int, std::vector<AdditionalHours>> hours = additionalOf(q);
  return std::move(hours[roadlist]);
}

std::map<int, std::vector<AdditionalHours>> readAdditionalHours(db::Database& db,
                                                                db::Transaction& tr,
                                                                const WaybillSet& set) {
  db::Query q(db, &tr);
  q.setUnidirectional(true);
  // A stored waybill's norms are those of its own vehicle.
  q.setSql(QStringLiteral("select rn.ROADLIST, rn.HOURS, rn.MINUTES, dn.LIT from ") + set.source() +
           QStringLiteral(" join AVRLDOPNORM rn on rn.ROADLIST=rl.ROADLIST"
                          " left join AVDOPNORM dn on dn.DNORM=rn.DNORM and dn.CAR=rl.CAR") +
           set.where() + QStringLiteral(" order by rn.ROADLIST, rn.DNORM"));
  set.bind(q);
  q.open();
  return additionalOf(q);
}

// The from-clause every batch statement builds on: waybills whose DATEIN lies between DT1 and DT2
// inclusive, each joined to its vehicle as CR.
QString WaybillSet::source() const {
  return QStringLiteral(
      "AVCAR CR join AVROADLIST rl on rl.CAR=CR.CAR and rl.DATEIN>=:DT1 and rl.DATEIN<=:DT2");
}

// Conditions are joined by "and" behind one where, with no where at all when there are none. A car
// of 0 or below adds no vehicle key, so the set spans every vehicle.
QString WaybillSet::where(const QString& extra) const {
  QStringList conditions;
  if (car > 0) conditions << QStringLiteral("CR.CAR=:CAR");
  if (!vehicleCondition.isEmpty()) conditions << vehicleCondition;
  if (!extra.isEmpty()) conditions << extra;
  if (conditions.isEmpty()) return {};
  return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

// Only parameters the statement contains are set, so one bind serves statements with or without
// :CAR.
void WaybillSet::bind(db::Query& q) const {
  if (db::Param* p = q.findParam(QStringLiteral("DT1"))) p->setDate(from);
  if (db::Param* p = q.findParam(QStringLiteral("DT2"))) p->setDate(to);
  if (db::Param* p = q.findParam(QStringLiteral("CAR"))) p->setInt(car);
}

// Without a data module only the context's places are taken, and factEqNorm keeps the default of
// NormSettings.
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

// The lambda holds record by reference, so the HeaderColumns must not outlive it.
HeaderColumns columnsOf(const EditRecord& record) {
  return [&record](const char* column) { return record.value(QString::fromLatin1(column)); };
}

WaybillNormInput gatherNormInput(const HeaderColumns& header, const NormSources& sources,
                                 int decPl) {
  WaybillNormInput in;
  in.decPl = decPl;
  const int car = intOf(header, "CAR");
  const int trailer = intOf(header, "TRAILER");
  const int roadlist = intOf(header, "ROADLIST");
  // A vehicle missing from sources gets empty norms, which add no work terms and no mileage
  // litres.
  const auto norms = [&](int key) {
    const auto it = sources.vehicles.find(key);
    return it == sources.vehicles.end() ? VehicleNorms() : it->second;
  };
  in.vehicle = norms(car);
  if (trailer != 0) in.trailer = norms(trailer);
  // A waybill not yet saved has neither route parts nor additional-norm hours.
  if (roadlist > 0) {
    if (const auto it = sources.parts.find(roadlist); it != sources.parts.end())
      in.parts = it->second;
    if (const auto it = sources.additional.find(roadlist); it != sources.additional.end())
      in.additional = it->second;
  }
  HeaderCounters& h = in.header;
  h.passnum = optionalInt(header, "PASSNUM");
  h.pompnum = optionalQuantity(header, "POMPNUM");
  h.warm = optionalQuantity(header, "WARM");
  h.kz = optionalInt(header, "KZ");
  // Always present and 0 when empty, because the tonne-km term is always added.
  h.tnkm = optionalQuantity(header, "TNKM").value_or(Decimal4());
  h.motoh = optionalQuantity(header, "MOTOH");
  h.km = intOf(header, "KM");
  return in;
}

namespace {

// The sources of one waybill: its vehicle's and trailer's norms and, once saved, its parts and
// hours.
NormSources readSources(db::Database& db, db::Transaction& tr, const HeaderColumns& header) {
  NormSources sources;
  const int car = intOf(header, "CAR");
  const int trailer = intOf(header, "TRAILER");
  const int roadlist = intOf(header, "ROADLIST");
  std::set<int> cars{car};
  if (trailer != 0) cars.insert(trailer);
  sources.vehicles = readVehicleNorms(db, tr, cars);
  if (roadlist > 0) {
    sources.parts[roadlist] = readRouteParts(db, tr, roadlist);
    sources.additional[roadlist] = readAdditionalHours(db, tr, roadlist, car);
  }
  return sources;
}

// The record of a stored waybill from the query's current row, its fuel quantities and counters
// read as exact four-decimal values.
EditRecord storedRecord(const db::Query& q) {
  EditRecord record;
  // These columns are marked before the row is loaded, so quantity() takes them exact rather than
  // through double.
  for (const char* f :
       {"OSTIN", "OSTOUT", "LIT", "NORM", "FACT", "TNKM", "MOTOH", "POMPNUM", "WARM"})
    record.setFixedPoint(QString::fromLatin1(f));
  record.load(q);
  return record;
}

}  // namespace

WaybillNormInput gatherNormInput(db::Database& db, db::Transaction& tr, const EditRecord& record,
                                 int decPl) {
  const HeaderColumns header = columnsOf(record);
  return gatherNormInput(header, readSources(db, tr, header), decPl);
}

// Returns false and changes nothing for an unmodified record or one without KM. Otherwise NORM is
// always written, FACT only with fillFact and OSTOUT only with factEqNorm. With both flags, a norm
// of 25.3, OSTIN 40 and LIT 20 give FACT 25.3 and OSTOUT 34.7.
bool recalcNorm(db::Database& db, db::Transaction& tr, EditRecord& record, bool fillFact,
                const NormSettings& settings) {
  if (!record.modified() || isNull(record.value(QStringLiteral("KM")))) return false;
  const Decimal4 value = waybillNorm(gatherNormInput(db, tr, record, settings.decPl));
  const FuelBalance current = balanceOf(columnsOf(record));
  const FuelBalance b = balanceFuel(value, current, settings.factEqNorm, fillFact, settings.decPl);
  record.setValue(QStringLiteral("NORM"), QVariant::fromValue(value));
  if (fillFact) record.setValue(QStringLiteral("FACT"), QVariant::fromValue(b.fact));
  if (settings.factEqNorm) record.setValue(QStringLiteral("OSTOUT"), QVariant::fromValue(b.ostout));
  return true;
}

std::optional<StoredNorm> recomputeStoredWaybill(db::Database& db, db::Transaction& tr,
                                                 int roadlist, const NormSettings& settings,
                                                 bool fillFact) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select * from AVROADLIST where ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  if (q.isEmpty()) return std::nullopt;
  const EditRecord record = storedRecord(q);
  q.close();
  const HeaderColumns header = columnsOf(record);
  if (isNull(header("KM"))) return std::nullopt;
  return recomputeStored(header, readSources(db, tr, header), settings, fillFact);
}

std::optional<StoredNormInput> readStoredNormInput(db::Database& db, db::Transaction& tr,
                                                   int roadlist, int decPl) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select * from AVROADLIST where ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  if (q.isEmpty()) return std::nullopt;
  const EditRecord record = storedRecord(q);
  q.close();
  const HeaderColumns header = columnsOf(record);
  // Pairs the input that recomputes the norm with the NORM as stored, read exact.
  return StoredNormInput{gatherNormInput(header, readSources(db, tr, header), decPl),
                         quantity(header("NORM"))};
}

std::optional<StoredNorm> recomputeStored(const HeaderColumns& header, const NormSources& sources,
                                          const NormSettings& settings, bool fillFact) {
  if (isNull(header("KM"))) return std::nullopt;
  StoredNorm result;
  result.norm = waybillNorm(gatherNormInput(header, sources, settings.decPl));
  result.balance =
      balanceFuel(result.norm, balanceOf(header), settings.factEqNorm, fillFact, settings.decPl);
  return result;
}

// Reads only the norms and the waybill's whole route parts; the ride's own counters and mileage
// are left for the caller to set.
RideNormInput gatherRideNormInput(db::Database& db, db::Transaction& tr, int roadlist, int car,
                                  int trailer) {
  RideNormInput in;
  in.vehicle = readVehicleNorms(db, tr, car);
  if (trailer != 0) in.trailer = readVehicleNorms(db, tr, trailer);
  if (roadlist > 0) in.parts = readRouteParts(db, tr, roadlist);
  return in;
}

bool recalcNorm(FrameworkContext& ctx, db::Transaction& tr, EditRecord& record, bool fillFact) {
  return recalcNorm(ctx.db, tr, record, fillFact, settingsOf(ctx));
}

}  // namespace norm

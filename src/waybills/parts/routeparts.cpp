/*
 * Works out the figures of a waybill's route parts and carries out the part dialog without a
 * window. The pure helpers work on values that the database functions read in a transaction the
 * caller gives. PartDialog ties them together: open reads the waybill and the part's bounds into
 * the boxes, and add and save each write in a transaction of their own that is committed at once.
 * After each add, prepareNew starts the next part at the largest stored end and keeps the last
 * length, so parts can be entered one after another.
 */
#include "waybills/parts/routeparts.h"

#include "framework/routines.h"
#include "platform/database.h"
#include "platform/query.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace routeparts {

namespace {

__extension__ typedef __int128 Wide;

// km * per100 / 100 to four places, the norm taken as an exact decimal of eight places as the
// waybill's norm takes it.
Decimal4 litresOf(int km, double per100) {
  // The per-100-km norm is taken to eight decimals by rounding per100 * 1e8 to an integer. den is
  // then 1e8 / 1e4 * 100 = 1e6, which lands on counts of 1/10000 litre. Example: 250 km at 30.5
  // gives num = 250 * 3050000000 = 762500000000, and dividing by 1e6 gives 762500, which is
  // 76.2500 l.
  constexpr std::int64_t kNormScale = 100000000;
  const Wide num = static_cast<Wide>(km) * std::llround(per100 * static_cast<double>(kNormScale));
  const Wide den = static_cast<Wide>(kNormScale) / Decimal4::kScale * 100;
  const bool negative = num < 0;
  const Wide a = negative ? -num : num;
  Wide q = a / den;
  const Wide r = a % den;
  // Half-to-even on the magnitude, as in the additional hours, so a negative remainder of
  // kilometres rounds like a positive one.
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return Decimal4::fromRaw(static_cast<std::int64_t>(negative ? -q : q));
}

// Only the bounds and the kinds matter to the norm's term; the part's key is not passed on.
norm::RoutePart normPart(const Part& p) {
  norm::RoutePart r;
  r.kmin = p.kmin;
  r.kmout = p.kmout;
  r.kinds = p.kinds;
  return r;
}

bool contains(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

Decimal4 multiplier(const norm::VehicleNorms& vehicle, int kfn) {
  const auto it = vehicle.coefficients.find(kfn);
  // A kind the vehicle lacks counts as coefficient 0, which gives multiplier 1. A coefficient of
  // 0.1 gives 1.1.
  const double kf = it == vehicle.coefficients.end() ? 0.0 : it->second;
  return Decimal4::fromDouble(1.0 + kf);
}

Panel panelOf(const Waybill& w, const std::vector<Part>& parts, const norm::VehicleNorms& car,
              const std::optional<norm::VehicleNorms>& trailer, int decPl) {
  Panel p;
  p.km = w.km;
  for (const Part& part : parts) {
    PartFigures f;
    f.part = part.part;
    f.kmin = part.kmin;
    f.kmout = part.kmout;
    const std::vector<norm::RoutePart> one{normPart(part)};
    // Each part goes to the norm on its own, so the grid shows each part's term, and the column
    // sums add those terms.
    f.car = norm::routePartsTerm(car, one, decPl);
    if (trailer) f.trailer = norm::routePartsTerm(*trailer, one, decPl);
    p.partsCar += f.car;
    p.partsTrailer += f.trailer;
    p.kmParts += part.kmout - part.kmin;
    p.parts.push_back(f);
  }
  // Without a base norm the remainder's litres and the per-km figure stay zero.
  if (car.base) {
    p.perKmCar = car.base->sum100 / 100;
    // restKm can be negative here, and the remainder's litres are then negative too.
    p.restCar = litresOf(p.restKm(), car.base->sum100);
  }
  if (trailer && trailer->base) {
    p.perKmTrailer = trailer->base->sum100 / 100;
    p.restTrailer = litresOf(p.restKm(), trailer->base->sum100);
  }
  // Only the total is rounded; the parts, sums and remainders stay at four places.
  p.total = RoundDecplMoney(p.partsCar + p.partsTrailer + p.restCar + p.restTrailer, decPl);
  return p;
}

NextPart nextPart(int maxKmout, const Waybill& w) {
  NextPart n;
  // A largest end of 0 is read as no parts, and the next part then starts at the departure
  // odometer. canAdd is false once the parts reach the return odometer, for example when the
  // largest end is 1500 and the return odometer is 1500.
  n.start = maxKmout != 0 ? maxKmout : w.kmin;
  n.canAdd = maxKmout < w.kmout;
  return n;
}

void PartBoxes::startOrKmChanged() {
  // The end is derived only when both start and kilometres are present; otherwise it stays as
  // typed.
  if (start && km) end = *start + *km;
}

void PartBoxes::endChanged() {
  if (start && end) km = *end - *start;
}

std::optional<int> PartBoxes::addedEnd() const {
  if (!start) return std::nullopt;
  // The kilometres take precedence over the end: start 100, km 20 and end 150 give 120.
  if (km) return *start + *km;
  return end;
}

std::optional<int> boxNumber(const QString& text) {
  bool ok = false;
  // Spaces around the number are ignored, and empty or non-numeric text gives an absent box.
  const int v = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

KindsChange kindsChange(const std::vector<Kind>& kinds, const std::vector<int>& has,
                        const std::set<int>& ticked, std::optional<int> winter) {
  KindsChange c;
  for (const Kind& k : kinds) {
    const bool had = contains(has, k.kfn);
    // A winter kind is wanted only when it is the chosen winter kind; any other kind is wanted
    // when ticked. Kinds missing from the list are never touched.
    const bool wanted = k.winter ? winter == k.kfn : ticked.count(k.kfn) > 0;
    if (wanted && !had) c.insert.push_back(k.kfn);
    if (!wanted && had) c.remove.push_back(k.kfn);
  }
  return c;
}

// ---------------------------------------------------------------------------------------------

std::optional<Waybill> readWaybill(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  q.setSql(
      QStringLiteral("select CAR,TRAILER,KM,KMIN,KMOUT,DATEIN from AVROADLIST where ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  if (q.isEmpty()) return std::nullopt;
  Waybill w;
  w.roadlist = roadlist;
  w.car = static_cast<int>(q.field(0).asInt());
  w.trailer = static_cast<int>(q.field(1).asInt());
  w.km = static_cast<int>(q.field(2).asInt());
  w.kmin = static_cast<int>(q.field(3).asInt());
  w.kmout = static_cast<int>(q.field(4).asInt());
  w.datein = q.field(5).asDate();
  return w;
}

std::vector<Part> readParts(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  q.setSql(
      QStringLiteral("select prs.PART,prs.KMIN,prs.KMOUT,pkf.KFN from AVRLPARTS prs "
                     "left join AVPARTSKF pkf on pkf.PART=prs.PART "
                     "where prs.ROADLIST=:RL order by prs.KMIN, prs.PART, pkf.KFN"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  std::vector<Part> parts;
  for (; !q.eof(); q.next()) {
    const int key = static_cast<int>(q.field(0).asInt());
    // A new Part starts whenever the key changes from the previous row's.
    if (parts.empty() || parts.back().part != key) {
      Part p;
      p.part = key;
      p.kmin = static_cast<int>(q.field(1).asInt());
      p.kmout = static_cast<int>(q.field(2).asInt());
      parts.push_back(p);
    }
    // The null kind from a part without kinds adds nothing.
    if (!q.field(3).isNull()) parts.back().kinds.push_back(static_cast<int>(q.field(3).asInt()));
  }
  return parts;
}

std::vector<Kind> readKinds(db::Database& db, db::Transaction& tr) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "select KFN,N,(case when(ZIMN <> 0 and ZIMN is not NULL) then 1 else 0 end) as ZIMN "
      "from AVKFNORMS where KFN>0 order by KFN"));
  q.open();
  std::vector<Kind> kinds;
  for (; !q.eof(); q.next())
    kinds.push_back({static_cast<int>(q.field(0).asInt()), q.field(1).asString().trimmed(),
                     q.field(2).asInt() == 1});
  return kinds;
}

int maxKmout(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select max(KMOUT) as KMOUT from AVRLPARTS where ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  return static_cast<int>(q.field(0).asInt());  // null: no parts, 0
}

std::optional<std::pair<int, int>> readPartBounds(db::Database& db, db::Transaction& tr,
                                                  int roadlist, int part) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select KMIN,KMOUT from AVRLPARTS where PART=:PART and ROADLIST=:RL"));
  q.param(QStringLiteral("PART")).setInt(part);
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  if (q.isEmpty()) return std::nullopt;
  return std::pair{static_cast<int>(q.field(0).asInt()), static_cast<int>(q.field(1).asInt())};
}

int winterKind(db::Database& db, db::Transaction& tr) {
  db::Query q(db, &tr);
  q.setSql(
      QStringLiteral("select coalesce((select max(KFN) from AVKFNORMS where ZIMN = 1), "
                     "(select max(nrm.KFN) from AVKFNORMS nrm where Upper(F_TRIM(nrm.N))='ЗИМА'), "
                     "0) from RDB$DATABASE"));
  q.open();
  return static_cast<int>(q.field(0).asInt());
}

int insertPart(db::Database& db, db::Transaction& tr, int roadlist, int kmin, int kmout,
               bool winter) {
  db::Query q(db, &tr);
  // The key comes from the procedure before the insert, and the query is closed before it is
  // reused for the insert.
  q.setSql(QStringLiteral("select OUT_ID from GET_AVRLPARTS_ID"));
  q.open();
  const int part = static_cast<int>(q.field(0).asInt());
  q.close();
  q.setSql(QStringLiteral(
      "insert into AVRLPARTS (PART,ROADLIST,KMIN,KMOUT) values (:PART,:RL,:KMIN,:KMOUT)"));
  q.param(QStringLiteral("PART")).setInt(part);
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.param(QStringLiteral("KMIN")).setInt(kmin);
  q.param(QStringLiteral("KMOUT")).setInt(kmout);
  q.exec();
  if (winter) {
    // The winter kind goes in within the same transaction as the part; a winterKind of 0 adds no
    // kind.
    if (const int kfn = winterKind(db, tr); kfn != 0) changeKinds(db, tr, part, {{kfn}, {}});
  }
  return part;
}

void updatePart(db::Database& db, db::Transaction& tr, int roadlist, int part, int kmin,
                int kmout) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral(
      "update AVRLPARTS set KMIN=:KMIN,KMOUT=:KMOUT where PART=:PART and ROADLIST=:RL"));
  q.param(QStringLiteral("KMIN")).setInt(kmin);
  q.param(QStringLiteral("KMOUT")).setInt(kmout);
  q.param(QStringLiteral("PART")).setInt(part);
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.exec();
}

void deletePart(db::Database& db, db::Transaction& tr, int part) {
  db::Query q(db, &tr);
  // The part's kind rows are deleted before the part itself.
  for (const QString& sql : {QStringLiteral("delete from AVPARTSKF where PART=:PART"),
                             QStringLiteral("delete from AVRLPARTS where PART=:PART")}) {
    q.close();
    q.setSql(sql);
    q.param(QStringLiteral("PART")).setInt(part);
    q.exec();
  }
}

// Inserts run before removals, and both run within the caller's transaction.
void changeKinds(db::Database& db, db::Transaction& tr, int part, const KindsChange& change) {
  db::Query ins(db, &tr);
  ins.setSql(QStringLiteral("insert into AVPARTSKF (PART,KFN) values(:PART,:KFN)"));
  for (int kfn : change.insert) {
    ins.param(QStringLiteral("PART")).setInt(part);
    ins.param(QStringLiteral("KFN")).setInt(kfn);
    ins.exec();
  }
  db::Query del(db, &tr);
  del.setSql(QStringLiteral("delete from AVPARTSKF where PART=:PART and KFN=:KFN"));
  for (int kfn : change.remove) {
    del.param(QStringLiteral("PART")).setInt(part);
    del.param(QStringLiteral("KFN")).setInt(kfn);
    del.exec();
  }
}

// ---------------------------------------------------------------------------------------------

PartDialog::PartDialog(db::Database& db, db::Transaction& read, int roadlist, int part,
                       headerrules::WinterPeriod winter)
    : db_(db), read_(read), roadlist_(roadlist), part_(part), winter_(winter) {}

void PartDialog::open(std::optional<Odometer> odometer) {
  // A missing waybill leaves all zeros. The editor's odometer readings, when given, replace what
  // was read, so unsaved readings count.
  waybill_ = readWaybill(db_, read_, roadlist_).value_or(Waybill{});
  if (odometer) odometer->applyTo(waybill_);
  if (isNew()) {
    prepareNew();
    return;
  }
  // An existing part cannot be added to, and its key is the result even if the dialog closes
  // without saving.
  addEnabled_ = false;
  saved_ = part_;
  // When the part's row is not found, the boxes stay empty.
  if (const auto bounds = readPartBounds(db_, read_, roadlist_, part_)) {
    boxes.start = bounds->first;
    boxes.end = bounds->second;
    boxes.km = bounds->second - bounds->first;
  }
}

void PartDialog::prepareNew() {
  const NextPart next = nextPart(maxKmout(db_, read_, roadlist_), waybill_);
  addEnabled_ = next.canAdd;
  boxes.start = next.start;
  // The start comes from the largest stored end. The end follows only when a length is still in
  // the km box, so the next part repeats the last length.
  boxes.startOrKmChanged();
}

int PartDialog::insertCommitted(int kmin, int kmout) {
  db::Transaction tr(db_);
  db::TransactionGuard guard(tr);
  const int part = insertPart(db_, tr, roadlist_, kmin, kmout,
                              headerrules::isWinterDate(waybill_.datein, winter_));
  guard.commit();
  return part;
}

std::optional<QString> PartDialog::add() {
  const std::optional<int> end = boxes.addedEnd();
  // Without a start and an end to add, the warning comes back and nothing is stored.
  if (!boxes.start || !end) return kAddIncomplete;
  saved_ = insertCommitted(*boxes.start, *end);
  // When only the end was given, the length is kept from it. Example: start 100 and end 130 give
  // km 30, and if 130 is now the largest end, the next part offers 130 to 160.
  if (!boxes.km) boxes.km = *end - *boxes.start;
  prepareNew();
  return std::nullopt;
}

std::optional<QString> PartDialog::save() {
  // Save needs the start and the end themselves; the km box is not used.
  if (!boxes.start || !boxes.end) return kSaveIncomplete;
  if (isNew()) {
    saved_ = insertCommitted(*boxes.start, *boxes.end);
    return std::nullopt;
  }
  db::Transaction tr(db_);
  db::TransactionGuard guard(tr);
  updatePart(db_, tr, roadlist_, part_, *boxes.start, *boxes.end);
  guard.commit();
  saved_ = part_;
  return std::nullopt;
}

}  // namespace routeparts

/*
 * Holds the logic of a waybill's object lines without any window. It reads the waybill's fields
 * from an edit record and gives a per-kilometre rate only when there is mileage. From that rate it
 * works out an object's proportional norm in exact integer arithmetic, truncated to hundredths. It
 * also supplies the defaults of a new line, a prefix search over the fuel names and the SQL text
 * of the lines. No function keeps state: the waybill or the search state goes in and a new value
 * comes out.
 */
#include "waybills/parts/objectlines.h"

#include "framework/editrecord.h"
#include "platform/query.h"

#include <cstdint>

namespace objects {

namespace {

// An invalid variant and a null one both count as absent.
bool isNull(const QVariant& v) {
  return !v.isValid() || v.isNull();
}

// An absent value gives the default Decimal4. A Decimal4 variant is taken as it is, and any other
// type goes through double.
Decimal4 quantity(const QVariant& v) {
  if (isNull(v)) return {};
  if (v.userType() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>();
  return Decimal4::fromDouble(v.toDouble());
}

// The beginning of a name as long as the prefix, upper case, against the prefix.
int compareBeginning(const QString& name, const QString& prefix) {
  // typed has already put the prefix in upper case, so both sides compare in upper case. A name
  // shorter than the prefix compares whole, so a matching but shorter name sorts below the prefix.
  return name.left(prefix.size()).toUpper().compare(prefix);
}

}  // namespace

Waybill waybillOf(const EditRecord& record) {
  Waybill w;
  w.roadlist = record.value(QStringLiteral("ROADLIST")).toInt();
  w.car = record.value(QStringLiteral("CAR")).toInt();
  w.datein = record.value(QStringLiteral("DATEIN")).toDate();
  w.fuel = record.value(QStringLiteral("FUEL")).toInt();
  w.km = record.value(QStringLiteral("KM")).toInt();
  w.norm = quantity(record.value(QStringLiteral("NORM")));
  return w;
}

std::optional<Rate> rateOf(const Waybill& w) {
  // Mileage of zero or less gives no rate, which keeps the division in objectNorm away from zero.
  if (w.km <= 0) return std::nullopt;
  return Rate{w.norm, w.km};
}

std::optional<Decimal4> objectNorm(const std::optional<Rate>& rate, Decimal4 km) {
  // Raw 100 is 0.01 km.
  if (!rate || km <= Decimal4::fromRaw(100)) return std::nullopt;
  // km * norm / waybill km in hundredths, cut toward zero; both quantities are counts of
  // 1/10000, so the product is in 1/10^8.
  __extension__ typedef __int128 Wide;
  // Example, with 10000 as the scale the comment above implies: an object drives 50 km (raw
  // 500000), the norm is 30 l (raw 300000) and the waybill drove 100 km. Then num = 500000 *
  // 300000 * 100 = 1.5e13 and den = 10000 * 10000 * 100 = 1e10. Integer division cuts toward zero
  // and gives 1500 hundredths, which is 15.00 l.
  const Wide num = static_cast<Wide>(km.raw()) * rate->norm.raw() * 100;
  const Wide den = static_cast<Wide>(Decimal4::kScale) * Decimal4::kScale * rate->km;
  const auto hundredths = static_cast<std::int64_t>(num / den);
  // Turns the hundredths back into counts of 1/10000.
  return Decimal4::fromRaw(hundredths * (Decimal4::kScale / 100));
}

std::optional<Decimal4> objectNorm(const std::optional<Rate>& rate, const QString& kmText) {
  const std::optional<Decimal4> km = Decimal4::parse(kmText);
  // Text that does not parse gives no norm, the same as a missing rate.
  if (!km) return std::nullopt;
  return objectNorm(rate, *km);
}

LineDefaults newLineDefaults(const Waybill& w, bool waybillHasLines) {
  LineDefaults d;
  // When the waybill already has lines, all three defaults stay absent.
  if (waybillHasLines) return d;
  d.fuel = w.fuel;
  d.km = Decimal4::fromInt(w.km);
  d.norm = w.norm;
  return d;
}

PrefixSearch typed(const QStringList& names, PrefixSearch s, QChar c) {
  s.prefix += c.toUpper();
  if (names.isEmpty()) return s;
  // A row out of range, including -1, starts the walk at the first name. With an empty list only
  // the prefix changes and the row is left as it was.
  int row = s.row < 0 || s.row >= names.size() ? 0 : s.row;
  // Example over ANT, BEN, BIS, CAR: prefix "BI" passes ANT and BEN and stops on BIS. Prefix "BZ"
  // passes BIS, finds CAR beyond it and steps back to BIS.
  for (;;) {
    const int cmp = compareBeginning(names[row], s.prefix);
    if (cmp == 0) break;
    if (cmp > 0) {
      if (row > 0) --row;
      break;
    }
    if (row + 1 >= names.size()) break;
    ++row;
  }
  s.row = row;
  return s;
}

PrefixSearch backspace(const QStringList& names, PrefixSearch s) {
  // Backspace on an empty prefix leaves it empty. Every name then compares at or above it, so the
  // walk runs back to row 0.
  if (!s.prefix.isEmpty()) s.prefix.chop(1);
  if (names.isEmpty()) return s;
  int row = s.row < 0 || s.row >= names.size() ? 0 : s.row;
  for (;;) {
    // The first name that sorts below the prefix ends the walk, and the row moves forward one past
    // it unless that name is the last row.
    if (compareBeginning(names[row], s.prefix) < 0) {
      if (row + 1 < names.size()) ++row;
      break;
    }
    if (row == 0) break;
    --row;
  }
  s.row = row;
  return s;
}

PrefixSearch cleared(const QStringList& names) {
  // With no names there is no current row.
  return {QString(), names.isEmpty() ? -1 : 0};
}

QStringList listSql() {
  // The left joins keep lines whose object or fuel is missing from the lists.
  return {QStringLiteral("select avobjpl.*, avobj.name as ObjN, avobj.avobj as ObjKod, "),
          QStringLiteral("           avfuel.name as FuelN"),
          QStringLiteral("from avobjpl"),
          QStringLiteral("left join avobj on avobj.avobj = avobjpl.obj"),
          QStringLiteral("left join avfuel on avfuel.fuel = avobjpl.fuel"),
          QStringLiteral("where avobjpl.roadlist =:RoadList"),
          QStringLiteral("order by avobjpl.objpl")};
}

QString insertSql() {
  // There is no column list, so the placeholders must follow the column order of avobjpl.
  return QStringLiteral(
      "insert into avobjpl values(:ObjPl, :RoadList, :Obj, :DateIn, :Car, :Fuel, :Km, :Norm)");
}

QString modifySql() {
  return QStringLiteral(
      "update avobjpl set\nObj=:Obj, DateIn=:DateIn, Car=:Car, Fuel=:Fuel, Km=:Km, "
      "Norm=:Norm\nwhere ObjPl =:ObjPl");
}

QString deleteSql() {
  return QStringLiteral("delete from avobjpl where ObjPl =:ObjPl");
}

int lineCount(db::Database& db, db::Transaction& tr, int roadlist) {
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select count(*) from AVOBJPL where ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  // count(*) always returns exactly one row, so the first field can be read without checking for
  // an empty result.
  return static_cast<int>(q.field(0).asInt());
}

}  // namespace objects

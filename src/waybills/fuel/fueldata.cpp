/*
 * Moves a waybill's fuel lines between the database and the line rules of fuellines.h: FuelStore
 * reads the lines and the header and executes plans through one transaction it is given. Each
 * routine reads the stored lines, lets a rule change a copy, turns before and after into a plan
 * with planOf, and executes it; a refusal from balance stops it before anything is written.
 * waybillOf builds the same header from the editor's record, and committed wraps a change in a
 * transaction of its own. ClearRemainder is the one routine that opens its own transaction and
 * also writes header figures.
 */
#include "waybills/fuel/fueldata.h"

#include "framework/editrecord.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "waybills/editor/prevwaybill.h"

#include <algorithm>

namespace fuel {

namespace {

Decimal4 quantity(const QVariant& v) {
  // An absent or null value counts as a zero quantity.
  if (!v.isValid() || v.isNull()) return {};
  if (v.metaType() == QMetaType::fromType<Decimal4>()) return v.value<Decimal4>();
  // A Decimal4 stored in the record is taken as it is; any other value goes through double and
  // fromDouble.
  return Decimal4::fromDouble(v.toDouble());
}

Line lineOf(const db::Query& q) {
  Line l;
  l.gsm = static_cast<int>(q[QStringLiteral("GSM")].asInt());
  l.fuel = static_cast<int>(q[QStringLiteral("FUEL")].asInt());
  l.typ = static_cast<int>(q[QStringLiteral("TYP")].asInt());
  l.typg = static_cast<int>(q[QStringLiteral("TYPG")].asInt());
  l.subdiv = static_cast<int>(q[QStringLiteral("SUBDIV")].asInt());
  l.driver = static_cast<int>(q[QStringLiteral("DRIVER")].asInt());
  l.car = static_cast<int>(q[QStringLiteral("CAR")].asInt());
  l.vdate = q[QStringLiteral("VDATE")].asDate();
  l.accdate = q[QStringLiteral("ACCDATE")].asDate();
  l.lit = q[QStringLiteral("LIT")].asDecimal();
  l.normlit = q[QStringLiteral("NORMLIT")].asDecimal();
  return l;
}

// Binds every column but GSM and ROADLIST, which the insert and update set themselves.
void bindLine(db::Query& q, const Line& l) {
  q.param(QStringLiteral("SUBDIV")).setInt(l.subdiv);
  q.param(QStringLiteral("ACCDATE")).setDate(l.accdate);
  q.param(QStringLiteral("CAR")).setInt(l.car);
  q.param(QStringLiteral("DRIVER")).setInt(l.driver);
  q.param(QStringLiteral("FUEL")).setInt(l.fuel);
  q.param(QStringLiteral("VDATE")).setDate(l.vdate);
  q.param(QStringLiteral("LIT")).setDecimal(l.lit);
  q.param(QStringLiteral("TYP")).setInt(l.typ);
  q.param(QStringLiteral("TYPG")).setInt(l.typg);
  q.param(QStringLiteral("NORMLIT")).setDecimal(l.normlit);
}

std::optional<QString> refusalText(FuelStore& store, const std::optional<BalanceRefusal>& r) {
  if (!r) return std::nullopt;
  // A refusal names its fuel, falling back to the fuel's code when it has no name.
  return r->text(store.fuelName(r->fuel));
}

}  // namespace

// All statements are bound to the store's transaction and prepared once; the store must not
// outlive that transaction.
struct FuelStore::Statements {
  explicit Statements(db::Database& db, db::Transaction& tr)
      : lines(db, &tr), header(db, &tr), ins(db, &tr), upd(db, &tr), del(db, &tr), key(db, &tr) {
    lines.setSql(QStringLiteral("select * from AVGSM where ROADLIST=:RL order by GSM"));
    header.setSql(
        QStringLiteral("select ROADLIST, CAR, DRIVER, FUEL, DATEIN, HIN, MINUTIN, OSTIN, LIT, "
                       "OSTOUT, FACT from AVROADLIST where ROADLIST=:RL"));
    ins.setSql(QStringLiteral(
        "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, VDATE, LIT, TYP, "
        "TYPG, NORMLIT) values (:GSM, :ROADLIST, :SUBDIV, :ACCDATE, :CAR, :DRIVER, :FUEL, :VDATE, "
        ":LIT, :TYP, :TYPG, :NORMLIT)"));
    upd.setSql(QStringLiteral(
        "update AVGSM set SUBDIV=:SUBDIV, ACCDATE=:ACCDATE, CAR=:CAR, DRIVER=:DRIVER, FUEL=:FUEL, "
        "VDATE=:VDATE, LIT=:LIT, TYP=:TYP, TYPG=:TYPG, NORMLIT=:NORMLIT where GSM=:GSM"));
    del.setSql(QStringLiteral("delete from AVGSM where GSM=:GSM"));
    key.setSql(QStringLiteral("select OUT_ID from GET_AVGSM_ID"));
  }
  db::Query lines;
  db::Query header;
  db::Query ins;
  db::Query upd;
  db::Query del;
  db::Query key;
};

FuelStore::FuelStore(db::Database& db, db::Transaction& tr)
    : db_(db), tr_(tr), st_(std::make_unique<Statements>(db, tr)) {}

FuelStore::~FuelStore() = default;

Lines FuelStore::lines(int roadlist) {
  Lines out;
  db::Query& q = st_->lines;
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  for (; !q.eof(); q.next()) out.push_back(lineOf(q));
  // Closed after reading, so the same statement can be opened again for another waybill.
  q.close();
  return out;
}

std::optional<Waybill> FuelStore::waybill(int roadlist) {
  db::Query& q = st_->header;
  q.param(QStringLiteral("RL")).setInt(roadlist);
  q.open();
  // No row for that key: no header.
  if (q.isEmpty()) {
    q.close();
    return std::nullopt;
  }
  Waybill w;
  w.roadlist = roadlist;
  w.car = static_cast<int>(q[QStringLiteral("CAR")].asInt());
  w.driver = static_cast<int>(q[QStringLiteral("DRIVER")].asInt());
  w.fuel = static_cast<int>(q[QStringLiteral("FUEL")].asInt());
  w.datein = q[QStringLiteral("DATEIN")].asDate();
  w.hin = static_cast<int>(q[QStringLiteral("HIN")].asInt());
  w.minutin = static_cast<int>(q[QStringLiteral("MINUTIN")].asInt());
  w.ostin = q[QStringLiteral("OSTIN")].asDecimal();
  w.lit = q[QStringLiteral("LIT")].asDecimal();
  w.ostout = q[QStringLiteral("OSTOUT")].asDecimal();
  w.fact = q[QStringLiteral("FACT")].asDecimal();
  q.close();
  return w;
}

Lines FuelStore::previousEnd(const Waybill& w) {
  const headerrules::PrevWaybill prev = headerrules::FindPrevWaybill(
      db_, tr_, headerrules::ChainPosition{w.car, w.roadlist, w.datein, w.hin, w.minutin}, w.fuel);
  // A previous waybill key of 0 means none was found, and a previous waybill whose header cannot
  // be read leaves nothing either.
  if (prev.roadlist == 0) return {};
  const std::optional<Waybill> before = waybill(prev.roadlist);
  if (!before) return {};
  // The previous waybill's lines are read with its own fuel and end remainder and then matched to
  // this waybill's fuel.
  return leftInTank(lines(prev.roadlist), before->fuel, before->ostout, w.fuel);
}

void FuelStore::execute(int roadlist, Plan& plan) {
  // Runs deletes, then updates, then inserts.
  for (const int gsm : plan.deletes) {
    st_->del.param(QStringLiteral("GSM")).setInt(gsm);
    st_->del.exec();
  }
  for (const Line& l : plan.updates) {
    bindLine(st_->upd, l);
    st_->upd.param(QStringLiteral("GSM")).setInt(l.gsm);
    st_->upd.exec();
  }
  for (Line& l : plan.inserts) {
    // Each insert takes a fresh key from GET_AVGSM_ID and stores it in the plan's line, so the
    // caller sees the keys written.
    st_->key.open();
    l.gsm = static_cast<int>(st_->key.field(0).asInt());
    st_->key.close();
    bindLine(st_->ins, l);
    st_->ins.param(QStringLiteral("GSM")).setInt(l.gsm);
    st_->ins.param(QStringLiteral("ROADLIST")).setInt(roadlist);
    st_->ins.exec();
  }
}

QString FuelStore::fuelName(int fuel) {
  db::Query q(db_, &tr_);
  q.setSql(QStringLiteral("select NAME from AVFUEL where FUEL=:FUEL"));
  q.param(QStringLiteral("FUEL")).setInt(fuel);
  q.open();
  const QString name = q.isEmpty() ? QString() : q.field(0).asString().trimmed();
  // A missing row or a blank name falls back to the number, e.g. fuel 7 with no name gives "7".
  return name.isEmpty() ? QString::number(fuel) : name;
}

Waybill waybillOf(const EditRecord& record) {
  // A field the record lacks reads as 0 or as a zero quantity.
  const auto i = [&](const char* f) { return record.value(QString::fromLatin1(f)).toInt(); };
  const auto d = [&](const char* f) { return quantity(record.value(QString::fromLatin1(f))); };
  Waybill w;
  w.roadlist = i("ROADLIST");
  w.car = i("CAR");
  w.driver = i("DRIVER");
  w.fuel = i("FUEL");
  w.datein = record.value(QStringLiteral("DATEIN")).toDate();
  w.hin = i("HIN");
  w.minutin = i("MINUTIN");
  w.ostin = d("OSTIN");
  w.lit = d("LIT");
  w.ostout = d("OSTOUT");
  w.fact = d("FACT");
  return w;
}

std::optional<QString> committed(
    db::Database& db, const std::function<std::optional<QString>(db::Transaction&)>& work) {
  db::Transaction tr(db);
  db::TransactionGuard guard(tr);
  std::optional<QString> refusal = work(tr);
  // Commits only when the work returned no refusal; a refusal, or an exception passing through,
  // leaves the guard to roll back.
  if (!refusal) guard.commit();
  return refusal;
}

void CarryOverRemainders(db::Database& db, db::Transaction& tr, const Waybill& w, bool reset) {
  FuelStore store(db, tr);
  const Lines before = store.lines(w.roadlist);
  Lines after = before;
  // The previous waybill is looked for only when its lines are needed.
  const bool needed = reset || !hasLine(before, kStart);
  // When not needed, empty previous lines are passed and no database search runs.
  carryOver(w, after, needed ? store.previousEnd(w) : Lines(), reset);
  Plan plan = planOf(before, after);
  store.execute(w.roadlist, plan);
}

void SyncFuelLines(db::Database& db, db::Transaction& tr, const Waybill& w) {
  FuelStore store(db, tr);
  const Lines before = store.lines(w.roadlist);
  Lines after = before;
  sync(w, after);
  Plan plan = planOf(before, after);
  store.execute(w.roadlist, plan);
}

std::optional<QString> BalanceFuelLines(db::Database& db, db::Transaction& tr, const Waybill& w,
                                        int typ, bool autoWriteSubdiv) {
  FuelStore store(db, tr);
  const Lines before = store.lines(w.roadlist);
  Lines after = before;
  // A refusal returns before the plan is executed, so nothing of it is written.
  if (auto refusal = refusalText(store, balance(w, after, typ, autoWriteSubdiv))) return refusal;
  Plan plan = planOf(before, after);
  store.execute(w.roadlist, plan);
  return std::nullopt;
}

std::optional<QString> WriteOffFuel(db::Database& db, db::Transaction& tr, const Waybill& w,
                                    bool autoWriteSubdiv) {
  FuelStore store(db, tr);
  const Lines before = store.lines(w.roadlist);
  Lines after = before;
  // The write-off changes only the copy; when the end balance refuses, that copy is dropped and
  // neither change is written.
  writeOff(w, after);
  if (auto refusal = refusalText(store, balance(w, after, kEnd, autoWriteSubdiv))) return refusal;
  Plan plan = planOf(before, after);
  store.execute(w.roadlist, plan);
  return std::nullopt;
}

void checkLinesAsShown(db::Database& db, db::Transaction& tr, int roadlist, const Lines& shown) {
  const auto byKey = [](const Line& a, const Line& b) { return a.gsm < b.gsm; };
  Lines stored = FuelStore(db, tr).lines(roadlist);
  Lines expected = shown;
  // Both sides are sorted by key, so only content counts, not the order the window shows them in.
  std::sort(stored.begin(), stored.end(), byKey);
  std::sort(expected.begin(), expected.end(), byKey);
  // Any line changed, added or deleted elsewhere makes the lists differ and raises the conflict.
  if (stored != expected) throw db::RowConflictError(db::RowConflictError::Kind::Changed);
}

std::optional<QString> ClearRemainder(db::Database& db, int roadlist, int fuelKey, int typ,
                                      bool autoWriteSubdiv) {
  return committed(db, [&](db::Transaction& tr) -> std::optional<QString> {
    FuelStore store(db, tr);
    const std::optional<Waybill> w = store.waybill(roadlist);
    // An unknown waybill, or no line of that type and fuel, commits an empty change with no
    // refusal.
    if (!w) return std::nullopt;
    const Lines before = store.lines(roadlist);
    Lines after = before;
    const auto first = std::find_if(after.begin(), after.end(), [&](const Line& l) {
      return l.typ == typ && l.fuel == fuelKey;
    });
    if (first == after.end()) return std::nullopt;
    Line zero = *first;
    // Key 0 matches none of the stored lines, so the plan writes the zero line as new while every
    // matching stored line is removed.
    zero.gsm = 0;
    zero.lit = Decimal4();
    zero.normlit = Decimal4();
    std::erase_if(after, [&](const Line& l) { return l.typ == typ && l.fuel == fuelKey; });
    after.push_back(zero);
    // The start remainder gone, less is left at the end; the end remainder gone, it was spent.
    const int counterpart = typ == kEnd ? kWrittenOff : kEnd;
    // Fill lines are cleared without any balance.
    if (typ != kFill) {
      if (auto refusal = refusalText(store, balance(*w, after, counterpart, autoWriteSubdiv)))
        return refusal;
    }
    Plan plan = planOf(before, after);
    store.execute(roadlist, plan);
    if (fuelKey == w->fuel && typ != kFill) {
      // The header's figures of the two types changed follow the lines; the others stay.
      const auto column = [](int t) {
        static const char* const names[] = {"OSTIN", "LIT", "OSTOUT", "FACT"};
        // The type's number is the index, so the names follow the types in order from start to
        // written off.
        return QString::fromLatin1(names[t]);
      };
      db::Query q(db, &tr);
      // Only names from the fixed list go into the statement text; the quantities go in as
      // parameters.
      q.setSql(QStringLiteral("update AVROADLIST set %1=:A, %2=:B where ROADLIST=:RL")
                   .arg(column(typ), column(counterpart)));
      // The cleared type sums to the zero line, and the counterpart to whatever the balance left.
      q.param(QStringLiteral("A")).setDecimal(sumOf(after, typ, fuelKey));
      q.param(QStringLiteral("B")).setDecimal(sumOf(after, counterpart, fuelKey));
      q.param(QStringLiteral("RL")).setInt(roadlist);
      q.exec();
    }
    return std::nullopt;
  });
}

}  // namespace fuel

#include "db/upgrade/context.h"
#include "db/upgrade/conversionrules.h"
#include "db/upgrade/conversions.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "platform/workbook/workbook.h"

#include <QDir>
#include <QHash>

#include <optional>
#include <vector>

// The fuel remainders of the waybills: a group of fuel rows is the rows of one waybill and one
// fuel. Both repairs read every group once, in key order, decide from the whole group, and
// write what they decided after the reading.
namespace upgrade::conversions {

namespace {

// A row of AVGSM as a new row takes its values from it.
struct RowValues {
  QVariant subdiv, accdate, car, driver, vdate;
  bool present = false;
};

struct Group {
  qint64 roadlist = 0;
  qint64 fuel = 0;
  rules::FuelGroup kinds;
  RowValues departure, fill, consumption;  // the first row of each kind
  bool any = false;
};

struct NewRow {
  qint64 roadlist = 0;
  qint64 fuel = 0;
  int kind = 2;
  Decimal4 litres;
  RowValues values;
};

const QString kChecking = QStringLiteral("Проверка соответствия остатков списаниям...");

// Hands every group of fuel rows of a waybill to `decide`, reporting the progress.
template <typename Decide>
void walkGroups(Context& ctx, Decide&& decide) {
  db::Database& database = ctx.database();
  db::Transaction& tr = ctx.transaction();
  ctx.message(kChecking);
  constexpr auto kRows = " from AVGSM gs where gs.ROADLIST is not null and gs.FUEL is not null";
  int total = 0;
  {
    db::Query q(database, &tr);
    q.setSql(QStringLiteral("select count(*)") + QLatin1String(kRows));
    q.open();
    total = static_cast<int>(q.field(0).asInt());
  }
  const rules::ProgressPace pace(total);
  ctx.progress(0, total);
  db::Query q(database, &tr);
  q.setSql(QStringLiteral("select gs.ROADLIST, gs.FUEL, gs.TYP, gs.LIT, gs.SUBDIV, gs.ACCDATE, "
                          "gs.CAR, gs.DRIVER, gs.VDATE") +
           QLatin1String(kRows) + QStringLiteral(" order by gs.ROADLIST, gs.FUEL, gs.TYP, gs.GSM"));
  q.setUnidirectional(true);
  Group group;
  int done = 0;
  for (q.open(); !q.eof(); q.next()) {
    const qint64 roadlist = q.field(0).asInt();
    const qint64 fuel = q.field(1).asInt();
    if (group.any && (roadlist != group.roadlist || fuel != group.fuel)) {
      decide(group);
      group = Group();
    }
    group.any = true;
    group.roadlist = roadlist;
    group.fuel = fuel;
    const int kind = q.field(2).isNull() ? -1 : static_cast<int>(q.field(2).asInt());
    group.kinds.add(kind, q.field(3).asDecimal());
    RowValues* first = kind == 0   ? &group.departure
                       : kind == 1 ? &group.fill
                       : kind == 3 ? &group.consumption
                                   : nullptr;
    if (first && !first->present)
      *first = {q.field(4).asVariant(), q.field(5).asVariant(), q.field(6).asVariant(),
                q.field(7).asVariant(), q.field(8).asVariant(), true};
    if (pace.due(++done)) {
      ctx.message(QStringLiteral("Проверка остатка в путевом листе № %1").arg(roadlist));
      ctx.progress(done, total);
    }
  }
  if (group.any) decide(group);
}

void insertRows(Context& ctx, const std::vector<NewRow>& rows) {
  if (rows.empty()) return;
  rules::KeyBlock keys(ctx.database(), ctx.transaction(), QStringLiteral("GEN_AVGSM"),
                       static_cast<int>(rows.size()));
  db::Query q(ctx.database(), &ctx.transaction());
  q.setSql(QStringLiteral(
      "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, VDATE, LIT, TYP, "
      "TYPG) values (:GSM, :ROADLIST, :SUBDIV, :ACCDATE, :CAR, :DRIVER, :FUEL, :VDATE, :LIT, "
      ":TYP, 1)"));
  for (const NewRow& row : rows) {
    q.param(QStringLiteral("GSM")).setInt(keys.next());
    q.param(QStringLiteral("ROADLIST")).setInt(row.roadlist);
    q.param(QStringLiteral("SUBDIV")).setValue(row.values.subdiv);
    q.param(QStringLiteral("ACCDATE")).setValue(row.values.accdate);
    q.param(QStringLiteral("CAR")).setValue(row.values.car);
    q.param(QStringLiteral("DRIVER")).setValue(row.values.driver);
    q.param(QStringLiteral("FUEL")).setInt(row.fuel);
    q.param(QStringLiteral("VDATE")).setValue(row.values.vdate);
    q.param(QStringLiteral("LIT")).setDouble(row.litres.toDouble());
    q.param(QStringLiteral("TYP")).setInt(row.kind);
    q.exec();
  }
}

// A remainder lost on the way to a vehicle's newest waybill, carried into it.
struct Carried {
  QString vehicle;  // state number and mark
  QString fuelName;
  Decimal4 litres;
  QString lastNumber;
  QDate lastDeparture;
  QString fromNumber;
  QDate fromDeparture;
};

void writeCarriedList(Context& ctx, const std::vector<Carried>& carried) {
  if (carried.empty()) return;
  const QString path =
      QDir(ctx.reportFolder()).filePath(QStringLiteral("Перенесенные остатки топлива.xlsx"));
  try {
    xlsx::Workbook book = xlsx::Workbook::create();
    xlsx::Sheet& sheet = book.sheet(1);
    const QStringList heading = {
        QStringLiteral("Машина"),      QStringLiteral("Топливо"),
        QStringLiteral("Остаток, л"),  QStringLiteral("Последний путевой лист"),
        QStringLiteral("Дата выезда"), QStringLiteral("Путевой лист остатка"),
        QStringLiteral("Дата выезда")};
    for (int col = 1; col <= heading.size(); ++col) sheet.setValue(1, col, heading[col - 1]);
    sheet.setBold({1, 1, 1, static_cast<int>(heading.size())});
    int row = 2;
    for (const Carried& c : carried) {
      sheet.setValue(row, 1, c.vehicle);
      sheet.setValue(row, 2, c.fuelName);
      sheet.setValue(row, 3, c.litres.toDouble());
      sheet.setValue(row, 4, c.lastNumber);
      sheet.setValue(row, 5, c.lastDeparture);
      sheet.setValue(row, 6, c.fromNumber);
      sheet.setValue(row, 7, c.fromDeparture);
      ++row;
    }
    sheet.setBorders({1, 1, row - 1, static_cast<int>(heading.size())});
    book.saveAs(path);
  } catch (const xlsx::Error& e) {
    throw db::DbError(
        QStringLiteral("Не удалось записать список перенесенных остатков топлива %1: %2")
            .arg(QDir::toNativeSeparators(path), e.message()));
  }
  ctx.files << path;
}

// Remainders at return of a vehicle's other waybills are carried into its newest waybill when
// the newest remainder of a fuel is not 0 and the newest waybill has no remainder of that fuel.
void carryLostRemainders(Context& ctx) {
  db::Database& database = ctx.database();
  db::Transaction& tr = ctx.transaction();
  ctx.message(QStringLiteral("Получаем список машин..."));
  struct Vehicle {
    QString name;
    bool listed = false;
    qint64 roadlist = 0;
    RowValues values;  // of the new rows: the newest waybill's
    QString number;
    QDate departure;
  };
  QHash<qint64, Vehicle> vehicles;
  {
    db::Query q(database, &tr);
    // The newest waybill of every vehicle, by its return date and odometer.
    q.setSql(QStringLiteral(
        "select l.CAR, cr.STNUMBER, mk.NAME as MARK, cr.DISMISS, l.ROADLIST, l.ACCDATE, "
        "l.DRIVER, l.DATEIN, l.SNUMBER from (select rl.CAR, rl.ROADLIST, rl.ACCDATE, rl.DRIVER, "
        "rl.DATEIN, rl.SNUMBER, row_number() over (partition by rl.CAR order by rl.DATEOUT desc "
        "nulls last, rl.KMOUT desc nulls last, rl.ROADLIST desc) as N from AVROADLIST rl where "
        "rl.CAR <> 0) l left join AVCAR cr on cr.CAR = l.CAR left join AVMARK mk on mk.MARK = "
        "cr.MARK where l.N = 1"));
    for (q.open(); !q.eof(); q.next()) {
      Vehicle v;
      v.name = q.field(1).asString() + QLatin1Char(' ') + q.field(2).asString();
      v.listed = q.field(3).asInt() == 0;
      v.roadlist = q.field(4).asInt();
      v.values = {QVariant(),
                  q.field(5).asVariant(),
                  q.field(0).asVariant(),
                  q.field(6).asVariant(),
                  q.field(7).asVariant(),
                  true};
      v.number = q.field(8).asString().trimmed();
      v.departure = q.field(7).asDate();
      vehicles.insert(q.field(0).asInt(), v);
    }
  }
  const int total = static_cast<int>(vehicles.size());
  const rules::ProgressPace pace(total);
  int done = 0;
  qint64 current = -1;
  ctx.progress(0, total);
  std::vector<NewRow> rows;
  std::vector<Carried> carried;
  // Every remainder at return on a vehicle's own waybill, the newest first within each fuel:
  // the first of a fuel is the newest waybill's own (nothing is missing) or the one to carry.
  db::Query q(database, &tr);
  q.setSql(QStringLiteral(
      "select gs.CAR, gs.FUEL, fl.NAME, gs.LIT, gs.SUBDIV, rl.SNUMBER, rl.DATEIN, rl.ROADLIST "
      "from AVGSM gs join AVFUEL fl on fl.FUEL = gs.FUEL join AVROADLIST rl on rl.ROADLIST = "
      "gs.ROADLIST and rl.CAR = gs.CAR where gs.TYP = 2 and gs.CAR <> 0 order by gs.CAR, "
      "gs.FUEL, rl.DATEOUT desc nulls last, rl.KMOUT desc nulls last, rl.ROADLIST desc, gs.GSM "
      "desc"));
  q.setUnidirectional(true);
  bool due = false;
  std::optional<qint64> decidedFuel;  // of the current vehicle
  for (q.open(); !q.eof(); q.next()) {
    const qint64 car = q.field(0).asInt();
    const qint64 fuel = q.field(1).asInt();
    if (car != current) {
      current = car;
      decidedFuel.reset();
      due = pace.due(++done);
      if (due) {
        ctx.message(QStringLiteral("Находим остатки по видам топлива для машины №%1").arg(car));
        ctx.progress(done, total);
      }
    }
    if (decidedFuel == fuel) continue;  // an older remainder of a fuel decided already
    decidedFuel = fuel;
    const auto it = vehicles.constFind(car);
    if (it == vehicles.constEnd()) continue;
    const Vehicle& v = *it;
    if (q.field(7).asInt() == v.roadlist) continue;
    const Decimal4 litres = q.field(3).asDecimal();
    if (litres == Decimal4()) continue;
    if (due)
      ctx.message(QStringLiteral("Добавляем остатки не включенные в путевой лист №%1").arg(car));
    if (v.listed)
      carried.push_back({v.name, q.field(2).asString().trimmed(), litres, v.number, v.departure,
                         q.field(5).asString().trimmed(), q.field(6).asDate()});
    RowValues values = v.values;
    values.subdiv = q.field(4).asVariant();
    rows.push_back({v.roadlist, fuel, 0, litres, values});
    rows.push_back({v.roadlist, fuel, 3, Decimal4(), values});
    rows.push_back({v.roadlist, fuel, 2, litres, values});
  }
  q.close();
  ctx.progress(total, total);
  insertRows(ctx, rows);
  writeCarriedList(ctx, carried);
}

}  // namespace

// The first repair of the remainders, then the remainders lost between a vehicle's waybills
// carried into its newest one, with the list of them for the user. A column that numbered the
// waybills for an older program, left by an interrupted run, is removed first (DDL commits, so
// it goes before any row is changed); the newest waybill is found by a query now.
void repairRemainders(Context& ctx) {
  if (ctx.hasColumn(QStringLiteral("AVROADLIST"), QStringLiteral("IDX_DATEOUT_KMOUT"))) {
    ctx.message(QStringLiteral("Удаляем индекс путевых листов..."));
    ctx.dropColumn(QStringLiteral("AVROADLIST"), QStringLiteral("IDX_DATEOUT_KMOUT"));
  }
  std::vector<NewRow> rows;
  walkGroups(ctx, [&](const Group& g) {
    if (rules::usedUpWithoutReturn(g.kinds))
      rows.push_back({g.roadlist, g.fuel, 2, Decimal4(), g.consumption});
  });
  insertRows(ctx, rows);
  carryLostRemainders(ctx);
}

// Every group of fuel rows that took fuel and has no remainder at return gets one: its
// departure remainders and fills less its consumption, with the values of its consumption row
// (else of its departure remainder, else of its fill). A group that begins with a fill, has two
// departure remainders or several fills is completed the same way; one that has a remainder at
// return gets no second.
void completeReturnRemainders(Context& ctx) {
  std::vector<NewRow> rows;
  walkGroups(ctx, [&](const Group& g) {
    if (const std::optional<Decimal4> litres = rules::missingReturn(g.kinds)) {
      const RowValues& values = g.consumption.present ? g.consumption
                                : g.departure.present ? g.departure
                                                      : g.fill;
      rows.push_back({g.roadlist, g.fuel, 2, *litres, values});
    }
  });
  insertRows(ctx, rows);
}

}  // namespace upgrade::conversions

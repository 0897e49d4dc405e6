// The data conversions of the upgrade on small fixtures with figures worked by hand: the norm
// coefficients of old waybills, the repair and the completion of the fuel remainders, and the
// short ones. A conversion interrupted half-way leaves nothing behind, and the next run ends as
// one run would.
#include "db/schema.h"
#include "db/upgrade/context.h"
#include "db/upgrade/conversionrules.h"
#include "db/upgrade/conversions.h"
#include "db/upgrade/schemascript.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "platform/workbook/workbook.h"
#include "support/testdatabase.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::TestDatabase;
using namespace upgrade::conversions;

void exec(TestDatabase& base, const QStringList& statements) {
  db::Transaction tr(base.db());
  for (const QString& sql : statements) {
    db::Query q(base.db(), &tr);
    q.setSql(sql);
    q.exec();
  }
  tr.commit();
}

using Lines = std::vector<std::string>;

std::string joined(const Lines& lines, const char* separator) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : separator) + line;
  return out;
}

// The rows of a query as text, one line a row: floats to four decimals, null as "-".
Lines rows(TestDatabase& base, const QString& sql) {
  db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
  db::Query q(base.db(), &tr);
  q.setSql(sql);
  Lines out;
  for (q.open(); !q.eof(); q.next()) {
    QStringList cells;
    for (int i = 0; i < q.fieldCount(); ++i) {
      const db::Field f = q.field(i);
      const auto kind = q.fieldKind(i);
      cells << (f.isNull() ? QStringLiteral("-")
                : kind == db::Query::FieldKind::Float || kind == db::Query::FieldKind::Decimal
                    ? QString::number(roundDecimal(f.asDouble(), 4))
                    : f.asString());
    }
    out.push_back(cells.join(QLatin1Char(' ')).toStdString());
  }
  return out;
}

// Runs a conversion in a context of its own and commits, as the runner does with the version.
struct Runner {
  explicit Runner(TestDatabase& base, QString folder = {})
      : base(base), folder(std::move(folder)) {}

  TestDatabase& base;
  QString folder;
  QStringList files;
  QStringList messages;
  std::function<void(int, int)> onProgress;

  void operator()(void (*conversion)(upgrade::Context&)) {
    const upgrade::SchemaScript script(schema::script());
    db::Transaction tr(base.db());
    upgrade::Progress progress;
    progress.message = [&](const QString& text) { messages << text; };
    progress.progress = [&](int done, int total) {
      if (onProgress) onProgress(done, total);
    };
    upgrade::Context ctx(base.db(), tr, script, progress, folder);
    try {
      conversion(ctx);
    } catch (...) {
      tr.rollback();
      throw;
    }
    tr.commit();
    files << ctx.files;
  }

  // The conversion stopped by a failure in the middle of its long pass: nothing of it stays.
  void interrupted(void (*conversion)(upgrade::Context&), const QString& watched) {
    const Lines before = rows(base, watched);
    onProgress = [](int done, int total) {
      if (done > 0 && done < total) throw db::DbError(QStringLiteral("связь потеряна"));
    };
    EXPECT_THROW((*this)(conversion), db::DbError);
    onProgress = nullptr;
    EXPECT_EQ(rows(base, watched), before) << "an interrupted conversion left rows";
  }
};

// ---------------------------------------------------------------- arithmetic and decisions

TEST(ConversionRules, RoundingToTwoDecimalsTakesHalvesToEven) {
  const struct {
    double value, rounded;
  } cases[] = {{0.125, 0.12}, {0.135, 0.14}, {-0.125, -0.12}, {1.005, 1.0},
               {2.675, 2.68}, {0.126, 0.13}, {0.1249, 0.12},  {0.0999999999999, 0.1}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(rules::roundHalfEven2(c.value), c.rounded) << c.value;
}

TEST(ConversionRules, CoefficientFromTheWaybillsNormalLitres) {
  const struct {
    double normLitres;
    int km;
    double vehicle, trailer, coefficient;
  } cases[] = {
      {22, 100, 20, 0, 0.1},     // (22 - 20) / 100 = 0.02 per km over 0.2
      {33, 100, 20, 10, 0.1},    // the trailer's 10 litres belong to the base
      {22.5, 100, 20, 0, 0.12},  // 0.125: the half goes to even
      {22.7, 100, 20, 0, 0.14},  // 0.135
      {18, 100, 20, 0, -0.1},    // under the base rate
      {22, 0, 20, 0, 0},         // the return odometer not above the departure one
      {22, -5, 20, 0, 0},
      {22, 100, 0, 0, 0},  // no rates
      // each part's litres rounded: (50 - R2(11.0889) - R2(33.3)) / 333 / 0.1333 = 0.1264
      {50, 333, 10, 3.33, 0.13},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(rules::normCoefficient(c.normLitres, c.km, c.vehicle, c.trailer),
                     c.coefficient)
        << c.normLitres << " l, " << c.km << " km, " << c.vehicle << " + " << c.trailer;
}

TEST(ConversionRules, FlagsChooseTheRatesAndTheCoefficient) {
  const rules::BaseRates vehicle{10, 8, 9,
                                 12};  // in town, out of town, out of town in winter, stops
  const rules::BaseRates trailer{2, 1, 1.5, 3};
  const struct {
    bool country, stops, winter;
    double b, t;
    const char* name;
  } cases[] = {
      {true, false, true, 9, 1.5, "За городом, Зима"},
      {true, true, false, 8, 1, "За городом, Лето"},
      {false, true, true, 12 * 1.1, 3 + 12 * 0.1, "Частые остановки, Зима"},
      {false, true, false, 12, 3, "Частые остановки, Лето"},
      {false, false, true, 10 * 1.1, 2 + 10 * 0.1, "В городе, Зима"},
      {false, false, false, 10, 2, "В городе, Лето"},
  };
  for (const auto& c : cases) {
    const rules::RateChoice r =
        rules::chooseRates({c.country, c.stops, c.winter}, vehicle, trailer, 0.1);
    EXPECT_EQ(r.name, QString::fromUtf8(c.name));
    EXPECT_DOUBLE_EQ(r.vehicle, c.b) << c.name;
    EXPECT_DOUBLE_EQ(r.trailer, c.t) << c.name;
  }
}

TEST(ConversionRules, WhatAGroupOfFuelRowsReceives) {
  const auto l = [](const char* text) { return *Decimal4::parse(QString::fromLatin1(text)); };
  const struct {
    const char* what;
    std::vector<std::pair<int, const char*>> rows;  // kind, litres
    bool usedUp;
    const char* completed;  // nullptr: no remainder at return is added
  } cases[] = {
      {"used up", {{0, "30"}, {1, "20"}, {3, "50"}}, true, "0"},
      {"litres left", {{0, "30"}, {1, "20"}, {3, "45"}}, false, "5"},
      {"exact decimals", {{0, "0.1"}, {1, "0.2"}, {3, "0.3"}}, true, "0"},
      {"no fill", {{0, "12"}, {3, "12"}}, true, "0"},
      {"return there", {{0, "30"}, {2, "0"}, {3, "30"}}, false, nullptr},
      {"two departures", {{0, "10"}, {0, "20"}, {3, "25"}}, false, "5"},
      {"begins with a fill", {{1, "20"}, {3, "15"}}, false, "5"},
      {"two fills", {{0, "10"}, {1, "5"}, {1, "5"}, {3, "20"}}, false, "0"},
      {"two consumptions", {{0, "10"}, {3, "4"}, {3, "6"}}, true, "0"},
      {"departure only", {{0, "12"}}, false, "12"},
      {"consumption only", {{3, "8"}}, false, nullptr},
      {"rows of no kind", {{-1, "5"}, {0, "9"}, {3, "4"}}, false, "5"},
  };
  for (const auto& c : cases) {
    rules::FuelGroup g;
    for (const auto& [kind, litres] : c.rows) g.add(kind, l(litres));
    EXPECT_EQ(rules::usedUpWithoutReturn(g), c.usedUp) << c.what;
    const std::optional<Decimal4> added = rules::missingReturn(g);
    if (c.completed) {
      ASSERT_TRUE(added) << c.what;
      EXPECT_EQ(*added, l(c.completed)) << c.what;
    } else {
      EXPECT_FALSE(added) << c.what;
    }
  }
}

// ---------------------------------------------------------------- conversion 3

// Vehicle 1 alone, vehicle 2 pulling vehicle 3; the base database has no coefficient yet.
void normFixture(TestDatabase& base) {
  exec(base, {"delete from AVNORMFUEL", "delete from AVKFNORMS",
              "insert into AVCAR (CAR, DISMISS) values (1, 0)",
              "insert into AVCAR (CAR, DISMISS) values (2, 0)",
              "insert into AVCAR (CAR, DISMISS) values (3, 0)",
              "update AVNORMFUEL set SUM100 = 10, CSUM100 = 20, CWIN100 = 24, STOP = 12, "
              "MOTOH = 1.5 where CAR = 1",
              "update AVNORMFUEL set SUM100 = 10, CSUM100 = 20 where CAR = 2",
              "update AVNORMFUEL set SUM100 = 5, CSUM100 = 10 where CAR = 3"});
  // 10, the newest of vehicle 1 out of town: 25 l less 2 motor hours × 1.5 = 22 over 100 km.
  // 11, older, the same flags: 30 l, coefficient 0.5, which the newest must replace.
  // 12, in town, the return odometer not above the departure; counted by its accounting date.
  // 13, vehicle 2 with its trailer: 33 l over 100 km at 20 + 10.
  // 14, before December 2010: not converted.
  exec(base,
       {"insert into AVROADLIST (ROADLIST, CAR, TRAILER, ACCDATE, DATEIN, HIN, MINUTIN, KMIN, "
        "KMOUT, NORM, MOTOH, COUNTRY, STOP, WINTER) values (10, 1, 0, '2011-01-10', '2011-01-10', "
        "8, 0, 1000, 1100, 25, 2, 1, 0, 0)",
        "insert into AVROADLIST (ROADLIST, CAR, TRAILER, ACCDATE, DATEIN, HIN, MINUTIN, KMIN, "
        "KMOUT, NORM, COUNTRY, STOP, WINTER) values (11, 1, 0, '2011-01-10', '2011-01-10', 7, 30, "
        "900, 1000, 30, 1, 0, 0)",
        "insert into AVROADLIST (ROADLIST, CAR, ACCDATE, DATEIN, KMIN, KMOUT, NORM, COUNTRY, STOP, "
        "WINTER) values (12, 1, '2010-12-01', '2010-11-30', 2000, 2000, 5, 0, 0, 0)",
        "insert into AVROADLIST (ROADLIST, CAR, TRAILER, ACCDATE, DATEIN, KMIN, KMOUT, NORM, "
        "COUNTRY, STOP, WINTER) values (13, 2, 3, '2011-02-01', '2011-02-01', 500, 600, 33, 1, 0, "
        "0)",
        "insert into AVROADLIST (ROADLIST, CAR, ACCDATE, DATEIN, KMIN, KMOUT, NORM, COUNTRY) "
        "values (14, 1, '2010-11-01', '2010-11-01', 100, 200, 50, 1)",
        // the section of waybill 13 is there already: it is linked, not made again
        "insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (500, 13, 500, 600)"});
}

TEST(Conversions, OldNormFlagsBecomeSectionsAndCoefficients) {
  TestDatabase base;
  normFixture(base);
  Runner run(base);
  const QString watched = QStringLiteral(
      "select (select count(*) from AVRLPARTS), (select count(*) from AVPARTSKF), (select "
      "count(*) from AVKFNORMS), (select count(*) from AVNORMFUEL) from RDB$DATABASE");
  run.interrupted(routeSectionsAndCoefficients, watched);
  run(routeSectionsAndCoefficients);

  EXPECT_EQ(rows(base,
                 "select p.ROADLIST, p.KMIN, p.KMOUT, k.N from AVRLPARTS p join AVPARTSKF "
                 "pk on pk.PART = p.PART join AVKFNORMS k on k.KFN = pk.KFN order by "
                 "p.ROADLIST"),
            Lines({"10 1000 1100 За городом, Лето", "11 900 1000 За городом, Лето",
                   "12 2000 2000 В городе, Лето", "13 500 600 За городом, Лето"}));
  EXPECT_EQ(rows(base, "select PART from AVRLPARTS where ROADLIST = 13"), Lines{"500"});
  EXPECT_EQ(rows(base, "select N, ZIMN from AVKFNORMS order by N"),
            Lines({"В городе, Лето 0", "За городом, Лето 0"}));
  // Vehicle 1 takes 0.1 from its newest waybill; the trailer, which drove under no flags of its
  // own, keeps its base rate with a neutral coefficient.
  EXPECT_EQ(rows(base,
                 "select nf.CAR, k.N, nf.KF, nf.NORMA from AVNORMFUEL nf join AVKFNORMS k "
                 "on k.KFN = nf.KFN order by nf.CAR, k.N"),
            Lines({"1 В городе, Лето 0 10", "1 За городом, Лето 0.1 11", "2 В городе, Лето 0 10",
                   "2 За городом, Лето 0.1 11", "3 В городе, Лето 0 5", "3 За городом, Лето 0 5"}));
  // Every coefficient row keeps the base rates of the vehicle.
  EXPECT_EQ(rows(base,
                 "select count(*) from AVNORMFUEL nf join AVNORMFUEL b on b.CAR = nf.CAR "
                 "and b.KFN = 0 where nf.KFN <> 0 and (nf.CSUM100 is distinct from "
                 "b.CSUM100 or nf.MOTOH is distinct from b.MOTOH)"),
            Lines{"0"});
}

// ---------------------------------------------------------------- conversions 6 and 9

// Vehicle 1: waybills 30 (oldest), 31, 32, and 20, the newest by its return date although its
// key is the least; 21 returned the same day as 20 with a lower odometer. Vehicle 2 is retired.
void remainderFixture(TestDatabase& base) {
  exec(base,
       {"insert into AVMARK (MARK, NAME) values (1, 'ГАЗ-3307')",
        "insert into AVCAR (CAR, DISMISS, MARK, STNUMBER) values (1, 0, 1, 'А123ВС')",
        "insert into AVCAR (CAR, DISMISS, MARK, STNUMBER) values (2, 1, 1, 'К777КК')",
        "insert into AVFUEL (FUEL, NAME) values (1, 'АИ-92')",
        "insert into AVFUEL (FUEL, NAME) values (2, 'ДТ')",
        "insert into AVFUEL (FUEL, NAME) values (3, 'АИ-95')",
        "insert into AVROADLIST (ROADLIST, CAR, DRIVER, SNUMBER, ACCDATE, DATEIN, DATEOUT, KMOUT) "
        "values (30, 1, 7, '101', '2012-01-01', '2012-01-01', '2012-01-01', 100)",
        "insert into AVROADLIST (ROADLIST, CAR, DRIVER, SNUMBER, ACCDATE, DATEIN, DATEOUT, KMOUT) "
        "values (31, 1, 7, '102', '2012-01-02', '2012-01-02', '2012-01-02', 200)",
        "insert into AVROADLIST (ROADLIST, CAR, DRIVER, SNUMBER, ACCDATE, DATEIN, DATEOUT, KMOUT) "
        "values (21, 1, 8, '103', '2012-01-03', '2012-01-03', '2012-01-05', 250)",
        "insert into AVROADLIST (ROADLIST, CAR, DRIVER, SNUMBER, ACCDATE, DATEIN, DATEOUT, KMOUT) "
        "values (20, 1, 9, '104', '2012-01-31', '2012-01-04', '2012-01-05', 300)",
        "insert into AVROADLIST (ROADLIST, CAR, DRIVER, SNUMBER, ACCDATE, DATEIN, DATEOUT, KMOUT) "
        "values (40, 2, 5, '201', '2012-01-01', '2012-01-01', '2012-01-01', 10)",
        "insert into AVROADLIST (ROADLIST, CAR, DRIVER, SNUMBER, ACCDATE, DATEIN, DATEOUT, KMOUT) "
        "values (41, 2, 5, '202', '2012-01-02', '2012-01-02', '2012-01-02', 20)"});
  QStringList fuel;
  const auto row = [&](int gsm, int roadlist, int f, int kind, const char* litres, int subdiv,
                       int car) {
    fuel << QStringLiteral(
                "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, "
                "VDATE, LIT, TYP, TYPG) values (%1, %2, %3, '2012-01-%4', %5, 7, %6, "
                "'2012-02-%4', %7, %8, 1)")
                .arg(gsm)
                .arg(roadlist)
                .arg(subdiv)
                .arg(gsm % 28 + 1, 2, 10, QLatin1Char('0'))
                .arg(car)
                .arg(f)
                .arg(QString::fromLatin1(litres))
                .arg(kind);
  };
  // Waybill 30, fuel 1: 30 + 20 used up by 50; fuel 2: 30 + 20 less 45; fuel 3: 7 left.
  row(1, 30, 1, 0, "30", 1, 1), row(2, 30, 1, 1, "20", 1, 1), row(3, 30, 1, 3, "50", 2, 1);
  row(4, 30, 2, 0, "30", 1, 1), row(5, 30, 2, 1, "20", 1, 1), row(6, 30, 2, 3, "45", 1, 1);
  row(7, 30, 3, 0, "10", 1, 1), row(8, 30, 3, 3, "3", 1, 1), row(9, 30, 3, 2, "7", 1, 1);
  // Waybill 31, fuel 3: 4 left, the newest remainder of fuel 3 before the newest waybill; two
  // departure rows of fuel 1 that conversion 6 leaves alone.
  row(10, 31, 3, 0, "7", 3, 1), row(11, 31, 3, 3, "3", 3, 1), row(12, 31, 3, 2, "4", 3, 1);
  row(13, 31, 1, 0, "0.1", 1, 1), row(14, 31, 1, 0, "0.2", 1, 1), row(15, 31, 1, 3, "0.3", 1, 1);
  // Waybill 21, fuel 1 begins with a fill.
  row(16, 21, 1, 1, "20", 1, 1), row(17, 21, 1, 3, "15", 1, 1);
  // Waybill 20, the newest: fuel 1 with its remainder at return, no fuel 3.
  row(18, 20, 1, 0, "5", 1, 1), row(19, 20, 1, 3, "5", 1, 1), row(20, 20, 1, 2, "0", 1, 1);
  // Vehicle 2, retired: 6 left in waybill 40, its newest waybill 41 has no fuel rows.
  row(21, 40, 2, 0, "6", 4, 2), row(22, 40, 2, 3, "0", 4, 2), row(23, 40, 2, 2, "6", 4, 2);
  // the keys were taken from the generator, as the program takes them
  fuel << QStringLiteral("select gen_id(GEN_AVGSM, 23) from RDB$DATABASE");
  exec(base, fuel);
}

// The rows the conversions added (the fixture's keys end at 23), with a further condition.
QString addedRows(const QString& condition = {}) {
  return QStringLiteral(
             "select ROADLIST, FUEL, TYP, LIT, SUBDIV, ACCDATE, CAR, DRIVER, VDATE, TYPG from "
             "AVGSM where GSM > 23 %1 order by ROADLIST, FUEL, TYP, LIT")
      .arg(condition);
}
const QString kFuelRows = addedRows();

TEST(Conversions, RemaindersRepairedAndCarriedIntoTheNewestWaybill) {
  TestDatabase base;
  remainderFixture(base);
  const QString originalRows = QStringLiteral("select * from AVGSM where GSM <= 23 order by GSM");
  const Lines original = rows(base, originalRows);
  QTemporaryDir folder;
  Runner run(base, folder.path());
  run.interrupted(repairRemainders, kFuelRows);
  run(repairRemainders);

  EXPECT_EQ(rows(base, kFuelRows),
            Lines({
                // the 4 of waybill 31, the newest remainder of fuel 3, carried into waybill 20
                "20 3 0 4 3 31.01.2012 1 9 04.01.2012 1",
                "20 3 2 4 3 31.01.2012 1 9 04.01.2012 1",
                "20 3 3 0 3 31.01.2012 1 9 04.01.2012 1",
                // fuel 1 of waybill 30 used up: 0 at return, with its consumption row's values
                "30 1 2 0 2 04.01.2012 1 7 04.02.2012 1",
                // vehicle 2 is retired: carried, but not listed
                "41 2 0 6 4 02.01.2012 2 5 02.01.2012 1",
                "41 2 2 6 4 02.01.2012 2 5 02.01.2012 1",
                "41 2 3 0 4 02.01.2012 2 5 02.01.2012 1",
            }));
  ASSERT_EQ(run.files.size(), 1);
  EXPECT_EQ(run.files[0], QDir(folder.path()).filePath("Перенесенные остатки топлива.xlsx"));
  xlsx::Workbook book = xlsx::Workbook::open(run.files[0]);
  const xlsx::Sheet& sheet = book.sheet(1);
  EXPECT_EQ(sheet.lastRow(), 2);
  EXPECT_EQ(sheet.value(1, 1).toString(), "Машина");
  const QVariantList expected = {"А123ВС ГАЗ-3307", "АИ-95", 4.0, "104", QDate(2012, 1, 4), "102",
                                 QDate(2012, 1, 2)};
  for (int col = 1; col <= 7; ++col) EXPECT_EQ(sheet.value(2, col), expected[col - 1]) << col;
  EXPECT_TRUE(run.messages.contains("Проверка соответствия остатков списаниям..."));

  // The completion then adds what is missing and nothing twice: 30 + 20 - 45 = 5 for fuel 2 of
  // waybill 30; 0.1 + 0.2 - 0.3 = 0 for the two departures of waybill 31; 20 - 15 = 5 for the
  // group that begins with a fill.
  run(completeReturnRemainders);
  EXPECT_EQ(
      rows(base, addedRows("and TYP = 2 and ROADLIST not in (20, 41)")),
      Lines({"21 1 2 5 1 18.01.2012 1 7 18.02.2012 1", "30 1 2 0 2 04.01.2012 1 7 04.02.2012 1",
             "30 2 2 5 1 07.01.2012 1 7 07.02.2012 1", "31 1 2 0 1 16.01.2012 1 7 16.02.2012 1"}));
  EXPECT_EQ(rows(base, originalRows), original);
}

// ---------------------------------------------------------------- conversion 9 alone

TEST(Conversions, MissingReturnRemaindersCompletedOnce) {
  TestDatabase base;
  remainderFixture(base);
  Runner run(base);
  run.interrupted(completeReturnRemainders, kFuelRows);
  run(completeReturnRemainders);
  const Lines once = rows(base, kFuelRows);
  // 30 + 20 - 50 = 0 and 30 + 20 - 45 = 5 on waybill 30; the group that begins with a fill gets
  // 20 - 15; the two departures 0.1 + 0.2 less 0.3 exactly 0; the values of each group's
  // consumption row.
  EXPECT_EQ(
      once,
      Lines({"21 1 2 5 1 18.01.2012 1 7 18.02.2012 1", "30 1 2 0 2 04.01.2012 1 7 04.02.2012 1",
             "30 2 2 5 1 07.01.2012 1 7 07.02.2012 1", "31 1 2 0 1 16.01.2012 1 7 16.02.2012 1"}));
  EXPECT_TRUE(run.messages.contains("Проверка соответствия остатков списаниям..."));
  run(completeReturnRemainders);
  EXPECT_EQ(rows(base, kFuelRows), once);
}

// ---------------------------------------------------------------- the short conversions

TEST(Conversions, VehicleWeightsRetypedKeepingTheirValues) {
  TestDatabase base;
  const auto ddl = [&](const QString& sql) {
    base.db().executeImmediate(sql);
    base.tr().commit();
  };
  // As an old database has them: FLOAT columns; NORMA left half-way by an older program, its
  // values only in the temporary column.
  ddl("ALTER TABLE AVCAR DROP BALANS");
  ddl("ALTER TABLE AVCAR DROP NORMA");
  ddl("ALTER TABLE AVCAR ADD BALANS FLOAT");
  ddl("ALTER TABLE AVCAR ADD TNORMA DOM_CAR_WEIGHT");
  exec(base, {"insert into AVCAR (CAR, BALANS, TNORMA) values (1, 1250.5, 12.25)",
              "insert into AVCAR (CAR, BALANS, TNORMA) values (2, NULL, NULL)"});
  Runner run(base);
  for (int pass = 0; pass < 2; ++pass) {
    run(retypeVehicleWeights);
    EXPECT_EQ(rows(base,
                   "select trim(RDB$FIELD_NAME), trim(RDB$FIELD_SOURCE) from "
                   "RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'AVCAR' and "
                   "RDB$FIELD_NAME in ('BALANS', 'NORMA', 'TBALANS', 'TNORMA') order by 1"),
              Lines({"BALANS DOM_CAR_WEIGHT", "NORMA DOM_CAR_WEIGHT"}))
        << pass;
    EXPECT_EQ(rows(base, "select CAR, BALANS, NORMA from AVCAR order by CAR"),
              Lines({"1 1250.5 12.25", "2 - -"}))
        << pass;
  }
}

TEST(Conversions, FuelCardFillKind) {
  const struct {
    const char* division;
    bool kindThere;
    const char* kinds;  // fill kinds named like fuel cards
    const char* typg;   // the kinds of the fills that were of kind 3
  } cases[] = {
      {"ООО Ромашка", true, "9 топливные карты", "3"},
      {"Филиал Rado davaradozizuzidez uzevazevarez", true, "9 топливные карты", "9"},
      // the generator lags behind the keys inserted with their own: the new key is above them
      {"Rado davaradozizuzidez uzevazevarez", false, "12 топливные карты", "12"},
      {"rado davaradozizuzidez uzevazevarez", false, "12 топливные карты", "3"},
  };
  for (const auto& c : cases) {
    TestDatabase base;
    exec(base,
         {QStringLiteral("update or insert into SPCONST (IDCONST, CNST) values "
                         "('DIVISION', '%1') matching (IDCONST)")
              .arg(QString::fromUtf8(c.division)),
          "insert into AVGSM (GSM, ROADLIST, FUEL, LIT, TYP, TYPG) values (1, 1, 1, 10, 1, 3)"});
    if (!c.kindThere)
      exec(base, {"delete from AVGSMT where AVGSMT = 9",
                  "insert into AVGSMT (AVGSMT, TYP, NAME) values (11, NULL, 'другие 2')"});
    Runner run(base);
    run(fuelCardFillKind);
    EXPECT_EQ(rows(base, "select AVGSMT, NAME from AVGSMT where NAME like '%топлив%карт%'"),
              Lines{c.kinds})
        << c.division;
    EXPECT_EQ(rows(base, "select TYPG from AVGSM"), Lines{c.typg}) << c.division;
  }
}

TEST(Conversions, WinterCoefficientForEveryVehicle) {
  const struct {
    const char* charge;
    const char* kf;
    const char* norma;
  } cases[] = {{"5", "0.05", "10.5"}, {" 7,5 ", "0.075", "10.75"}, {"нет", "0", "10"}};
  for (const auto& c : cases) {
    TestDatabase base;
    exec(base, {"delete from AVKFNORMS", "insert into AVCAR (CAR) values (1)",
                "insert into AVCAR (CAR) values (2)", "update AVNORMFUEL set SUM100 = 10",
                QStringLiteral("update SPCONST set CNST = '%1' where IDCONST = 'AVTWINEXTCHARGE'")
                    .arg(QString::fromUtf8(c.charge))});
    Runner run(base);
    run(winterCoefficient);
    const std::string kf = c.kf;
    const std::string norma = c.norma;
    EXPECT_EQ(rows(base,
                   "select nf.CAR, k.N, k.ZIMN, nf.KF, nf.NORMA from AVNORMFUEL nf join "
                   "AVKFNORMS k on k.KFN = nf.KFN order by nf.CAR"),
              Lines({"1 Зима 1 " + kf + " " + norma, "2 Зима 1 " + kf + " " + norma}))
        << c.charge;
  }
}

TEST(Conversions, RideTotalsCopiedIntoTheWaybills) {
  TestDatabase base;
  exec(base, {"insert into AVROADLIST (ROADLIST) values (1)",
              "insert into AVROADLIST (ROADLIST) values (2)",
              "insert into AVROADLIST (ROADLIST, TONN, KMCARGO) values (3, 9, 9)",
              "insert into AVRIDES (RIDES, ROADLIST, TONN, KMCARGO) values (1, 1, 2.5, 40)",
              "insert into AVRIDES (RIDES, ROADLIST, TONN, KMCARGO) values (2, 1, 1.25, 0)",
              "insert into AVRIDES (RIDES, ROADLIST, TONN, KMCARGO) values (3, 1, 0, 0)",
              "insert into AVRIDES (RIDES, ROADLIST, TONN, KMCARGO) values (4, 2, 0, 0)"});
  Runner run(base);
  run(rideTotals);
  EXPECT_EQ(rows(base, "select ROADLIST, TONN, KMCARGO from AVROADLIST order by ROADLIST"),
            Lines({"1 3.75 40", "2 - -", "3 9 9"}));
}

// The variant is chosen by the name of the organisation, and the order of the vehicle types
// follows the variant as stored, also when both run in one upgrade.
TEST(Conversions, InstallationVariantAndTheOrderOfVehicleTypes) {
  const struct {
    const char* division;
    const char* constants;
    const char* order;
  } cases[] = {
      {"МУП Водоканал", "CLIENT 0|DECPL 2", "100 100 100 100 100 100 7"},
      {"ОАО ЗАРЕЧЬЕ-Авто", "CLIENT 1|DECPL 1", "1 2 3 4 5 100 1"},
  };
  for (const auto& c : cases) {
    TestDatabase base;
    exec(base, {"delete from SPCONST where IDCONST in ('CLIENT', 'DECPL')",
                QStringLiteral("update or insert into SPCONST (IDCONST, CNST) values "
                               "('DIVISION', '%1') matching (IDCONST)")
                    .arg(QString::fromUtf8(c.division)),
                "insert into AVKIND (KIND, NAME) values (1, 'Легковые')",
                "insert into AVKIND (KIND, NAME) values (2, 'АВТОБУСЫ')",
                "insert into AVKIND (KIND, NAME) values (3, 'грузовые')",
                "insert into AVKIND (KIND, NAME) values (4, 'Специальные')",
                "insert into AVKIND (KIND, NAME) values (5, 'Дорожно-строительная техника')",
                "insert into AVKIND (KIND, NAME) values (6, 'Прицепы')",
                "insert into AVKIND (KIND, NAME, SRTREP) values (7, 'Легковые', 7)"});
    Runner run(base);
    run(installationVariant);
    run(reportOrderOfKinds);
    EXPECT_EQ(joined(rows(base,
                          "select IDCONST, CNST from SPCONST where IDCONST in ('CLIENT', "
                          "'DECPL') order by 1"),
                     "|"),
              c.constants);
    EXPECT_EQ(joined(rows(base, "select SRTREP from AVKIND order by KIND"), " "), c.order);
  }
}

}  // namespace

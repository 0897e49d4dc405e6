#include "framework/ui/datefield.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "support/frameworkfixture.h"
#include "waybills/checks/chainchecks.h"
#include "waybills/editor/prevwaybill.h"
#include "waybills/fuel/fueldata.h"
#include "waybills/recalc/recalc.h"
#include "waybills/recalc/recalccommand.h"
#include "waybills/recalc/ui/fmrecalc.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Lists of texts compared as one text, so that a failure shows them as people read them.
std::string lines(const QStringList& list) {
  return list.join(QLatin1Char('\n')).toStdString();
}

using recalc::Change;
using recalc::Note;

constexpr int kDiesel = 1;
constexpr int kOil = 2;

// The motor pool of the tests: two vehicles of two subdivisions, both with 20 l per 100 km.
class RecalcTest : public testsupport::FrameworkFixture {
 protected:
  void SetUp() override {
    for (const char* s : {
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (2, 1, 'Масло')",
             "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL) values "
             "(5, 0, 1, 1, 'А123ВС', 1)",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL) values "
             "(6, 0, 2, 1, 'В456ОР', 1)",
             "update AVNORMFUEL set SUM100=20 where KFN=0",
             // Keys of the lines the tests write themselves stay below the generator's.
             "set generator GEN_AVGSM to 1000",
         })
      sql(QString::fromUtf8(s));
    base_.tr().commit();
  }

  // A waybill of the vehicle departing at 8:00 (or `hin`), its mileage from the odometer.
  void waybill(int key, int car, const char* date, int kmin, int kmout, int ostin, int lit,
               int fact, int ostout, int norm, int fuel = kDiesel, int hin = 8) {
    sql(QStringLiteral("insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, "
                       "DATEOUT, ACCDATE, HIN, MINUTIN, KMIN, KMOUT, KM, OSTIN, LIT, FACT, "
                       "OSTOUT, NORM, TNKM) values (%1, '%1', %2, 0, %3, '%4', '%4', '%4', %5, 0, "
                       "%6, %7, %8, %9, %10, %11, %12, %13, 0)")
            .arg(key)
            .arg(car)
            .arg(fuel)
            .arg(QString::fromLatin1(date))
            .arg(hin)
            .arg(kmin)
            .arg(kmout)
            .arg(kmout - kmin)
            .arg(ostin)
            .arg(lit)
            .arg(fact)
            .arg(ostout)
            .arg(norm));
  }
  // A fuel line; a start remainder remembers what was carried.
  void line(int gsm, int roadlist, int fuel, int typ, int lit) {
    sql(QStringLiteral("insert into AVGSM (GSM, ROADLIST, SUBDIV, CAR, DRIVER, FUEL, LIT, TYP, "
                       "TYPG, NORMLIT) values (%1, %2, 0, 5, 0, %3, %4, %5, 1, %6)")
            .arg(gsm)
            .arg(roadlist)
            .arg(fuel)
            .arg(lit)
            .arg(typ)
            .arg(typ == 0 ? lit : 0));
  }
  void commit() { base_.tr().commit(); }

  // Vehicle 5 around December: one waybill before the period, two in it (the first with its
  // lines), one after; vehicle 6 has one waybill in it. All agree with 20 l per 100 km.
  void pool() {
    waybill(1, 5, "30.11.2026", 1000, 1100, 50, 0, 20, 30, 20);
    waybill(2, 5, "01.12.2026", 1100, 1200, 30, 40, 20, 50, 20);
    line(1, 2, kDiesel, 0, 30);
    line(2, 2, kDiesel, 1, 40);
    line(3, 2, kDiesel, 3, 20);
    line(4, 2, kDiesel, 2, 50);
    waybill(3, 5, "05.12.2026", 1200, 1300, 50, 0, 20, 30, 20);
    waybill(4, 5, "02.01.2027", 1300, 1400, 30, 0, 20, 10, 20);
    waybill(5, 6, "02.12.2026", 500, 600, 40, 0, 20, 20, 20);
    commit();
  }

  static recalc::Options december(bool fuelChain = false) {
    recalc::Options o;
    o.from = QDate(2026, 12, 1);
    o.to = QDate(2026, 12, 31);
    o.fuelChain = fuelChain;
    return o;
  }
  static recalc::Settings settings(bool factEqNorm = true, bool gsmFromPl = false) {
    recalc::Settings s;
    s.norm = {2, factEqNorm};
    s.gsmFromPl = gsmFromPl;
    return s;
  }

  recalc::Result compute(const recalc::Options& o, const recalc::Settings& s = settings(),
                         const recalc::Progress& progress = {}) {
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    recalc::Result r = recalc::compute(base_.db(), tr, o, s, progress);
    tr.commit();
    return r;
  }

  // Every stored figure of the waybills and their lines, to tell that nothing was written.
  QStringList snapshot() {
    QStringList rows;
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    db::Query q(base_.db(), &tr);
    for (const char* s :
         {"select ROADLIST, KMIN, KMOUT, KM, OSTIN, LIT, FACT, OSTOUT, NORM from AVROADLIST "
          "order by ROADLIST",
          "select GSM, ROADLIST, FUEL, TYP, LIT, NORMLIT, SUBDIV, TYPG from AVGSM order by GSM"}) {
      q.close();
      q.setSql(QString::fromLatin1(s));
      q.open();
      for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i) cells << q.field(i).asString();
        rows << cells.join(QLatin1Char('|'));
      }
    }
    return rows;
  }

  // The changes as "number: what: old -> new".
  static QStringList listed(const recalc::Result& r) {
    QStringList out;
    for (const Change& c : r.changes)
      out << QStringLiteral("%1: %2: %3 -> %4").arg(c.snumber, c.field, c.oldValue, c.newValue);
    return out;
  }

  double stored(int roadlist, const char* column) {
    return scalar(QStringLiteral("select %1 from AVROADLIST where ROADLIST=%2")
                      .arg(QString::fromLatin1(column))
                      .arg(roadlist))
        .toDouble();
  }
  // "typ:fuel:lit:normlit" of the waybill's lines in the order of their keys.
  QStringList linesOf(int roadlist) {
    QStringList out;
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    db::Query q(base_.db(), &tr);
    q.setSql(QStringLiteral("select TYP, FUEL, LIT, NORMLIT from AVGSM where ROADLIST=%1 "
                            "order by GSM")
                 .arg(roadlist));
    q.open();
    for (; !q.eof(); q.next())
      out << QStringLiteral("%1:%2:%3:%4")
                 .arg(q.field(0).asInt())
                 .arg(q.field(1).asInt())
                 .arg(q.field(2).asDecimal().toString(1))
                 .arg(q.field(3).asDecimal().toString(1));
    return out;
  }

  // A trigger that refuses any change of one waybill, as a failure half way through the write.
  void refuseUpdatesOf(int roadlist) {
    for (const QString& s :
         {QStringLiteral("create exception E_NO_RECALC 'Путевой лист закрыт'"),
          QStringLiteral("create trigger T_NO_RECALC for AVROADLIST before update as begin "
                         "if (old.ROADLIST = %1) then exception E_NO_RECALC; end")
              .arg(roadlist)}) {
      db::Query q(base_.db(), &base_.tr());
      q.setParamCheck(false);
      q.setSql(s);
      q.exec();
      commit();
    }
  }
};

// ---------------------------------------------------------------------------------------------
// The norm corrected after the fact.

TEST_F(RecalcTest, ACorrectedNormChangesTheWaybillsOfThePeriodOnly) {
  pool();
  sql("update AVNORMFUEL set SUM100=25 where CAR=5 and KFN=0");
  commit();
  const QStringList before = snapshot();

  const struct {
    bool factEqNorm;
    QStringList expected;
  } cases[] = {
      // The actual consumption follows the norm, the remainder at return the consumption; the
      // lines of the waybill that keeps them follow the header.
      {true,
       {"2: Расход по норме: 20,0000 -> 25,0000", "2: Расход фактический: 20,0000 -> 25,0000",
        "2: Остаток при возвращении: 50,0000 -> 45,0000",
        "2: строка ГСМ (Дизтопливо): списано: 20,0000 -> 25,0000",
        "2: строка ГСМ (Дизтопливо): остаток на кон.: 50,0000 -> 45,0000",
        "3: Расход по норме: 20,0000 -> 25,0000", "3: Расход фактический: 20,0000 -> 25,0000",
        "3: Остаток при возвращении: 30,0000 -> 25,0000"}},
      // The actual consumption is what the tank lost, which the norm does not change.
      {false, {"2: Расход по норме: 20,0000 -> 25,0000", "3: Расход по норме: 20,0000 -> 25,0000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factEqNorm ? "fact from the norm" : "fact from the tank");
    const recalc::Result r = compute(december(), settings(c.factEqNorm));
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(lines(listed(r)), lines(c.expected));
    EXPECT_EQ(r.vehicles, 2);
    EXPECT_EQ(r.waybills, 3);
    EXPECT_EQ(r.updates.size(), 2u);
    EXPECT_TRUE(r.notes.empty());
    EXPECT_EQ(lines(snapshot()), lines(before));  // the calculation alone writes nothing
  }

  recalc::apply(base_.db(), compute(december(), settings(true)));
  EXPECT_DOUBLE_EQ(stored(2, "NORM"), 25);
  EXPECT_DOUBLE_EQ(stored(2, "FACT"), 25);
  EXPECT_DOUBLE_EQ(stored(2, "OSTOUT"), 45);
  EXPECT_EQ(lines(linesOf(2)),
            lines({"0:1:30,0:30,0", "1:1:40,0:0,0", "3:1:25,0:0,0", "2:1:45,0:0,0"}));
  EXPECT_DOUBLE_EQ(stored(3, "NORM"), 25);
  EXPECT_DOUBLE_EQ(stored(3, "OSTIN"), 50);  // the fuel is not threaded unless asked
  EXPECT_DOUBLE_EQ(stored(3, "OSTOUT"), 25);
  EXPECT_TRUE(linesOf(3).isEmpty());  // a waybill without lines gets none
  // Outside the period and on the other vehicle nothing moved.
  const QStringList after = snapshot();
  for (const int untouched : {0, 3, 4})
    EXPECT_EQ(after[untouched].toStdString(), before[untouched].toStdString());
  // Done once, the repair finds nothing more to do.
  EXPECT_TRUE(compute(december(), settings(true)).changes.empty());
}

// ---------------------------------------------------------------------------------------------
// A waybill entered back in time.

TEST_F(RecalcTest, ABackDatedWaybillRethreadsTheStartingFuelOfEveryLaterOne) {
  // The first waybill ever, with diesel and oil left in the tank.
  waybill(1, 5, "01.12.2026", 1000, 1100, 50, 0, 20, 30, 20);
  line(1, 1, kDiesel, 0, 50);
  line(2, 1, kDiesel, 3, 20);
  line(3, 1, kDiesel, 2, 30);
  line(4, 1, kOil, 0, 3);
  line(5, 1, kOil, 2, 3);
  // Entered from the first one.
  waybill(2, 5, "02.12.2026", 1150, 1250, 30, 30, 20, 40, 20);
  line(6, 2, kDiesel, 0, 30);
  line(7, 2, kDiesel, 1, 30);
  line(8, 2, kDiesel, 3, 20);
  line(9, 2, kDiesel, 2, 40);
  waybill(3, 5, "03.12.2026", 1250, 1350, 40, 0, 20, 20, 20);
  line(10, 3, kDiesel, 0, 40);
  line(11, 3, kDiesel, 3, 20);
  line(12, 3, kDiesel, 2, 20);
  // Forgotten and entered afterwards: the afternoon of the first day, 50 km.
  waybill(9, 5, "01.12.2026", 1100, 1150, 30, 0, 10, 20, 10, kDiesel, 14);
  line(13, 9, kDiesel, 0, 30);
  line(14, 9, kDiesel, 3, 10);
  line(15, 9, kDiesel, 2, 20);
  line(16, 9, kOil, 0, 3);
  line(17, 9, kOil, 2, 3);
  commit();

  const recalc::Result r = compute(december(true));
  EXPECT_EQ(lines(listed(r)),
            lines({
                "2: Остаток при выезде: 30,0000 -> 20,0000",
                "2: Остаток при возвращении: 40,0000 -> 30,0000",
                "2: строка ГСМ (Дизтопливо): остаток на нач.: 30,0000 -> 20,0000",
                "2: строка ГСМ (Дизтопливо): остаток на нач., литров расчетное: 30,0000 -> "
                "20,0000",
                "2: строка ГСМ (Дизтопливо): остаток на кон.: 40,0000 -> 30,0000",
                "2: строка ГСМ (Масло): остаток на нач. — новая строка:  -> 3,0000",
                "3: Остаток при выезде: 40,0000 -> 30,0000",
                "3: Остаток при возвращении: 20,0000 -> 10,0000",
                "3: строка ГСМ (Дизтопливо): остаток на нач.: 40,0000 -> 30,0000",
                "3: строка ГСМ (Дизтопливо): остаток на нач., литров расчетное: 40,0000 -> "
                "30,0000",
                "3: строка ГСМ (Дизтопливо): остаток на кон.: 20,0000 -> 10,0000",
            }));
  // The first waybill has no previous one and keeps its start; the forgotten one agrees with it.
  for (const Change& c : r.changes) EXPECT_TRUE(c.roadlist == 2 || c.roadlist == 3);

  recalc::apply(base_.db(), r);
  EXPECT_DOUBLE_EQ(stored(2, "OSTIN"), 20);
  EXPECT_DOUBLE_EQ(stored(2, "OSTOUT"), 30);
  EXPECT_DOUBLE_EQ(stored(3, "OSTIN"), 30);
  EXPECT_DOUBLE_EQ(stored(3, "OSTOUT"), 10);
  EXPECT_DOUBLE_EQ(stored(1, "OSTIN"), 50);
  // The start line keeps its key; the oil carried comes as a new line remembering the amount.
  EXPECT_EQ(scalar("select LIT from AVGSM where GSM=6").toDouble(), 20);
  EXPECT_EQ(lines(linesOf(2)), lines({"0:1:20,0:20,0", "1:1:30,0:0,0", "3:1:20,0:0,0",
                                      "2:1:30,0:0,0", "0:2:3,0:3,0"}));
  EXPECT_EQ(lines(linesOf(3)), lines({"0:1:30,0:30,0", "3:1:20,0:0,0", "2:1:10,0:0,0"}));
  EXPECT_TRUE(compute(december(true)).changes.empty());
}

TEST_F(RecalcTest, RemaindersKeptInTheHeadersOnlyAreThreadedThroughTheHeaders) {
  // Vehicle 5 on diesel throughout; vehicle 6 changed from oil to diesel. No lines anywhere.
  waybill(1, 5, "01.12.2026", 1000, 1100, 50, 0, 20, 30, 20);
  waybill(2, 5, "02.12.2026", 1100, 1200, 25, 0, 20, 5, 20);
  waybill(3, 6, "01.12.2026", 500, 600, 50, 0, 20, 30, 20, kOil);
  waybill(4, 6, "02.12.2026", 600, 700, 25, 0, 20, 5, 20);
  commit();
  const struct {
    const char* what;
    bool gsmFromPl;
    QStringList header;
    QList<Note::Kind> notes;
    int linesAdded;
  } cases[] = {
      // The header carries the remainder of the same fuel; of another fuel it carries nothing,
      // and the waybill keeps its own.
      {"lines not kept",
       false,
       {"2: Остаток при выезде: 25,0000 -> 30,0000",
        "2: Остаток при возвращении: 5,0000 -> 10,0000"},
       {Note::Kind::OtherFuel},
       0},
      // Lines kept from the header: every waybill gets its lines (none of 0 litres made for a
      // missing type); waybill 4 starts with the oil left by the previous one and no diesel.
      {"lines from the header",
       true,
       {"2: Остаток при выезде: 25,0000 -> 30,0000",
        "2: Остаток при возвращении: 5,0000 -> 10,0000", "4: Остаток при выезде: 25,0000 -> 0,0000",
        "4: Остаток при возвращении: 5,0000 -> -20,0000"},
       {Note::Kind::NegativeRemainder},
       3 + 3 + 3 + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const recalc::Result r = compute(december(true), settings(true, c.gsmFromPl));
    QStringList header;
    int added = 0;
    for (const Change& ch : r.changes) {
      if (ch.kind == Change::Kind::LineAdded)
        ++added;
      else
        header << QStringLiteral("%1: %2: %3 -> %4")
                      .arg(ch.snumber, ch.field, ch.oldValue, ch.newValue);
    }
    EXPECT_EQ(lines(header), lines(c.header));
    EXPECT_EQ(added, c.linesAdded);
    QList<Note::Kind> notes;
    for (const Note& n : r.notes) {
      notes << n.kind;
      EXPECT_EQ(n.roadlist, 4);
    }
    EXPECT_EQ(notes, c.notes);
  }
  const recalc::Result r = compute(december(true));
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_TRUE(r.notes[0].text.contains("№ 3 от 01.12.2026")) << r.notes[0].text.toStdString();
}

// ---------------------------------------------------------------------------------------------
// All or nothing.

TEST_F(RecalcTest, AFailureHalfWayThroughTheWriteLeavesTheDatabaseAsItWas) {
  pool();
  sql("update AVNORMFUEL set SUM100=25 where CAR=5 and KFN=0");
  commit();
  refuseUpdatesOf(3);  // waybill 2 and its lines are written before it
  const QStringList before = snapshot();
  const recalc::Result r = compute(december());
  ASSERT_EQ(r.updates.size(), 2u);
  try {
    recalc::apply(base_.db(), r);
    ADD_FAILURE() << "the write went through";
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.message().contains("Путевой лист закрыт")) << e.message().toStdString();
  }
  EXPECT_EQ(lines(snapshot()), lines(before));
}

TEST_F(RecalcTest, StoppingTheWorkFromTheProgressChangesNothing) {
  pool();
  sql("update AVNORMFUEL set SUM100=25 where CAR=5 and KFN=0");
  commit();
  const QStringList before = snapshot();
  const struct {
    const char* what;
    std::function<bool(int, int)> answer;
  } cases[] = {
      {"while reading", [](int, int total) { return total != 0; }},
      {"after the first waybill", [](int done, int) { return done < 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int lastTotal = -1;
    const recalc::Result r = compute(december(), settings(), [&](int done, int total) {
      lastTotal = total;
      return c.answer(done, total);
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.changes.empty());
    EXPECT_TRUE(r.updates.empty());
    recalc::apply(base_.db(), r);
    EXPECT_EQ(lines(snapshot()), lines(before));
    EXPECT_EQ(lastTotal, c.what[0] == 'w' ? 0 : 3);
  }
  // Left to run, the same calculation reports every waybill of the period.
  std::vector<std::pair<int, int>> steps;
  compute(december(), settings(), [&](int done, int total) {
    if (total > 0) steps.emplace_back(done, total);
    return true;
  });
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(RecalcTest, AWaybillChangedAfterTheCalculationStopsTheWrite) {
  pool();
  sql("update AVNORMFUEL set SUM100=25 where CAR=5 and KFN=0");
  commit();
  const struct {
    const char* what;
    const char* change;
  } cases[] = {
      {"its header", "update AVROADLIST set LIT=5 where ROADLIST=3"},
      {"one of its lines", "update AVGSM set LIT=41 where GSM=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const recalc::Result r = compute(december());
    {
      // Another workstation, meanwhile.
      std::unique_ptr<db::Database> other = base_.connectAgain();
      db::Transaction tr(*other);
      db::Query q(*other, &tr);
      q.setSql(QString::fromLatin1(c.change));
      q.exec();
      tr.commit();
    }
    const QStringList before = snapshot();
    EXPECT_THROW(recalc::apply(base_.db(), r), recalc::OutdatedError);
    EXPECT_EQ(lines(snapshot()), lines(before));
  }
}

// ---------------------------------------------------------------------------------------------
// What is reported and whose waybills are recomputed.

TEST_F(RecalcTest, OdometerGapsAndOverlapsAreReportedNeverChanged) {
  waybill(1, 5, "30.11.2026", 1000, 1100, 50, 0, 20, 30, 20);
  waybill(2, 5, "01.12.2026", 1130, 1230, 30, 0, 20, 10, 20);   // 30 km nobody drove
  waybill(3, 5, "02.12.2026", 1220, 1320, 10, 40, 20, 30, 20);  // 10 km twice
  waybill(4, 5, "03.12.2026", 1320, 1420, 30, 0, 20, 10, 20);
  sql("update AVNORMFUEL set SUM100=25 where CAR=5 and KFN=0");
  commit();
  const recalc::Result r = compute(december());
  ASSERT_EQ(r.notes.size(), 2u);
  EXPECT_EQ(r.notes[0].kind, Note::Kind::OdometerGap);
  EXPECT_EQ(r.notes[0].snumber, "2");
  EXPECT_TRUE(r.notes[0].text.contains("1130")) << r.notes[0].text.toStdString();
  EXPECT_TRUE(r.notes[0].text.contains("№ 1 от 30.11.2026")) << r.notes[0].text.toStdString();
  EXPECT_TRUE(r.notes[0].text.contains("30 км.")) << r.notes[0].text.toStdString();
  EXPECT_EQ(r.notes[1].kind, Note::Kind::OdometerOverlap);
  EXPECT_EQ(r.notes[1].snumber, "3");
  EXPECT_TRUE(r.notes[1].text.contains("10 км.")) << r.notes[1].text.toStdString();
  for (const Change& c : r.changes)
    EXPECT_TRUE(c.kind == Change::Kind::Norm || c.kind == Change::Kind::Fact ||
                c.kind == Change::Kind::Ostout)
        << c.field.toStdString();
  recalc::apply(base_.db(), r);
  for (const int key : {2, 3}) {
    EXPECT_DOUBLE_EQ(stored(key, "NORM"), 25) << key;
    EXPECT_DOUBLE_EQ(stored(key, "KM"), 100) << key;
  }
  EXPECT_DOUBLE_EQ(stored(2, "KMIN"), 1130);
  EXPECT_DOUBLE_EQ(stored(3, "KMIN"), 1220);
}

TEST_F(RecalcTest, ARestrictedUserRecomputesTheVehiclesOfHisSubdivisionsOnly) {
  pool();
  sql("update AVNORMFUEL set SUM100=25 where KFN=0");
  sql("insert into RIGHTS (USR, SUBDIV) values (7, 1)");
  commit();
  const struct {
    const char* what;
    int userKind;
    int car;
    QList<int> waybills;
  } cases[] = {
      {"administrator", 0, 0, {2, 3, 5}},
      {"restricted", 1, 0, {2, 3}},
      {"one vehicle", 0, 6, {5}},
      {"restricted, another subdivision's vehicle", 1, 6, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recalc::Options o = december();
    o.userKey = 7;
    o.userKind = c.userKind;
    o.car = c.car;
    const recalc::Result r = compute(o);
    QList<int> changed;
    for (const recalc::WaybillUpdate& u : r.updates) changed << u.roadlist;
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, c.waybills);
  }
}

// ---------------------------------------------------------------------------------------------
// The command line.

TEST_F(RecalcTest, TheCommandPrintsTheChangesAndWritesThemUnlessItIsADryRun) {
  pool();
  sql("update AVNORMFUEL set SUM100=25 where CAR=5 and KFN=0");
  // The command takes its settings from the database's constants.
  sql("update or insert into SPCONST (IDCONST, CNST) values ('FACTEQNORM', '1') "
      "matching (IDCONST)");
  commit();
  const QStringList before = snapshot();
  const recalc::Result expected = compute(december());
  QStringList printed;
  for (const Change& c : expected.changes) printed << recalc::changeLine(c);
  printed << recalc::summary(expected);

  const auto run = [&](const recalc::Options& o, bool dryRun, QString& out, QString& err) {
    QTextStream o1(&out);
    QTextStream e1(&err);
    const int code = runRecalc(base_.db(), o, dryRun, o1, e1);
    o1.flush();
    e1.flush();
    return code;
  };
  QString out;
  QString err;
  EXPECT_EQ(run(december(), true, out, err), 0);
  EXPECT_EQ(out.toStdString(),
            lines(printed + QStringList{"Пробный расчет: ничего не записано.", ""}));
  EXPECT_TRUE(err.isEmpty()) << err.toStdString();
  EXPECT_EQ(lines(snapshot()), lines(before));
  EXPECT_EQ(printed[0], "2\t01.12.2026\tА123ВС\tРасход по норме\t20,0000\t25,0000");

  // Nothing changed when the write fails; then it goes through.
  refuseUpdatesOf(3);
  out.clear();
  EXPECT_EQ(run(december(), false, out, err), 1);
  EXPECT_TRUE(err.contains("Путевой лист закрыт")) << err.toStdString();
  EXPECT_TRUE(err.contains("Ничего не изменено")) << err.toStdString();
  EXPECT_EQ(lines(snapshot()), lines(before));
  sql("drop trigger T_NO_RECALC");
  commit();
  out.clear();
  err.clear();
  EXPECT_EQ(run(december(), false, out, err), 0);
  EXPECT_TRUE(out.endsWith("Записано: изменено путевых листов 2.\n")) << out.toStdString();
  EXPECT_DOUBLE_EQ(stored(3, "NORM"), 25);

  // A vehicle that is not there is an error, not an empty success.
  recalc::Options unknown = december();
  unknown.car = 99;
  err.clear();
  EXPECT_EQ(run(unknown, true, out, err), 1);
  EXPECT_TRUE(err.contains("99")) << err.toStdString();
}

TEST_F(RecalcTest, TheProgramRunsTheCommandWithoutAWindow) {
  const QString program =
      QFileInfo(QCoreApplication::applicationDirPath() + "/../../vedomir").absoluteFilePath();
  if (!QFileInfo::exists(program))
    GTEST_SKIP() << "the program is not built: " << program.toStdString();
  if (!testsupport::target().server.isEmpty()) GTEST_SKIP() << "the program opens plain files";
  pool();
  sql("update AVNORMFUEL set SUM100=25 where CAR=5 and KFN=0");
  sql("update or insert into SPCONST (IDCONST, CNST) values ('FACTEQNORM', '1') "
      "matching (IDCONST)");
  commit();
  // The embedded engine lets one process at a time have the file.
  base_.db().disconnect();
  const auto run = [&](const QStringList& args, QString& out, QString& err) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    out = QString::fromUtf8(p.readAllStandardOutput());
    err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
  };
  const QStringList period{"--from", "01.12.2026", "--to", "31.12.2026"};
  QString out;
  QString err;
  EXPECT_EQ(
      run(QStringList{"--recalc", base_.path()} + period + QStringList{"--dry-run"}, out, err), 0)
      << err.toStdString();
  QStringList printed = out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(printed.size(), 8 + 2);
  EXPECT_EQ(printed[0], "2\t01.12.2026\tА123ВС\tРасход по норме\t20,0000\t25,0000");
  EXPECT_TRUE(printed[8].startsWith("Автомобилей: 2, путевых листов: 3"))
      << printed[8].toStdString();

  const struct {
    QStringList args;
    int code;
  } mistakes[] = {
      {QStringList{"--recalc", base_.path(), "--from", "31.02.2026", "--to", "31.12.2026"}, 2},
      {QStringList{"--recalc", base_.path(), "--to", "31.12.2026"}, 2},
      {QStringList{"--recalc", base_.path()} + period + QStringList{"--car", "x"}, 2},
      {QStringList{"--recalc", base_.path() + ".none"} + period, 1},
      {QStringList{"--recalc", base_.path()} + period + QStringList{"--car", "99"}, 1},
  };
  for (const auto& m : mistakes) {
    SCOPED_TRACE(m.args.join(' ').toStdString());
    EXPECT_EQ(run(m.args, out, err), m.code);
    EXPECT_FALSE(err.isEmpty());
    if (m.code == 2) {
      EXPECT_TRUE(err.contains("--recalc ПУТЬ")) << err.toStdString();
    }
  }

  EXPECT_EQ(
      run(QStringList{"--recalc", base_.path()} + period + QStringList{"--car", "5"}, out, err), 0)
      << err.toStdString();
  EXPECT_TRUE(out.endsWith("Записано: изменено путевых листов 2.\n")) << out.toStdString();
  base_.db().connect();
  EXPECT_DOUBLE_EQ(stored(2, "NORM"), 25);
  EXPECT_DOUBLE_EQ(stored(3, "FACT"), 25);
}

// ---------------------------------------------------------------------------------------------
// The window.

TEST_F(RecalcTest, TheWindowShowsTheChangesBeforeWritingThemAllTogether) {
  pool();
  sql("update AVNORMFUEL set SUM100=25 where CAR=5 and KFN=0");
  commit();
  const QStringList before = snapshot();
  TfmRecalc w(ctx_, TUser(), settings(), QDate(2026, 12, 1), QDate(2026, 12, 31));
  QAbstractItemModelTester tester(w.changesView()->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  EXPECT_TRUE(w.allVehiclesBox()->isChecked());
  EXPECT_FALSE(w.writeButton()->isEnabled());

  ASSERT_TRUE(w.calculate());
  const std::size_t changes = w.result().changes.size();
  ASSERT_EQ(changes, 8u);
  const QAbstractItemModel* m = w.changesView()->model();
  ASSERT_EQ(m->rowCount(), 8);
  EXPECT_EQ(m->data(m->index(0, 3)).toString(), "Расход по норме");
  EXPECT_EQ(m->data(m->index(0, 4)).toString(), "20,0000");
  EXPECT_EQ(m->data(m->index(0, 5)).toString(), "25,0000");
  EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), "Было");
  EXPECT_TRUE(w.writeButton()->isEnabled());
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_EQ(lines(snapshot()), lines(before));

  // The list as a file.
  const QString file = dir_.filePath("list.txt");
  ASSERT_TRUE(w.saveList(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  const QString text = QString::fromUtf8(bytes.mid(3));
  EXPECT_EQ(lines(text.split('\n', Qt::SkipEmptyParts)), lines(recalc::listLines(w.result())));

  // Refused, nothing is written; agreed, everything is.
  messages_.answers = {msg::No};
  EXPECT_FALSE(w.write());
  EXPECT_EQ(lines(snapshot()), lines(before));
  messages_.answers = {msg::Yes};
  ASSERT_TRUE(w.write());
  EXPECT_EQ(messages_.messages.back().text, "Изменения записаны: путевых листов 2.");
  EXPECT_DOUBLE_EQ(stored(3, "NORM"), 25);
  EXPECT_FALSE(w.writeButton()->isEnabled());

  // Calculated again, there is nothing left to change.
  messages_.messages.clear();
  ASSERT_TRUE(w.calculate());
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].text, "Изменений нет.");
  EXPECT_FALSE(w.writeButton()->isEnabled());

  // A new choice takes the list away; stopping the work leaves none.
  w.fuelChainBox()->setChecked(true);
  EXPECT_FALSE(w.writeButton()->isEnabled());
  w.setProgressObserver([](int done, int) { return done < 1; });
  EXPECT_FALSE(w.calculate());
  EXPECT_EQ(m->rowCount(), 0);
  EXPECT_TRUE(w.summaryLabel()->text().contains("прерван"));

  // A period the wrong way round is refused before any work.
  messages_.messages.clear();
  w.fromField()->setDate(QDate(2027, 1, 1));
  EXPECT_FALSE(w.calculate());
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].text, "Дата «c» позже даты «по».");
}

// ---------------------------------------------------------------------------------------------
// The fill lines are what was filled.

TEST_F(RecalcTest, TheFillLinesAreTheRecordOfWhatWasFilledUnlessTheHeaderIsTheSource) {
  // The header says 50 l were filled, the fill line 100 l: the real fill.
  waybill(2, 5, "01.12.2026", 1100, 1200, 30, 50, 20, 60, 20);
  line(1, 2, kDiesel, 0, 30);
  line(2, 2, kDiesel, 1, 100);
  line(3, 2, kDiesel, 3, 20);
  line(4, 2, kDiesel, 2, 60);
  commit();
  const QStringList before = snapshot();
  const struct {
    const char* what;
    bool factEqNorm;
    bool gsmFromPl;
    QStringList expected;
    QList<Note::Kind> notes;
  } cases[] = {
      // The header takes the lines' sum and the remainder at return follows the balance.
      {"fact from the norm",
       true,
       false,
       {"2: Заправлено: 50,0000 -> 100,0000", "2: Остаток при возвращении: 60,0000 -> 110,0000",
        "2: строка ГСМ (Дизтопливо): остаток на кон.: 60,0000 -> 110,0000"},
       {}},
      // The actual consumption is what the tank lost, with the fill as the lines hold it.
      {"fact from the tank",
       false,
       false,
       {"2: Заправлено: 50,0000 -> 100,0000", "2: Расход фактический: 20,0000 -> 70,0000",
        "2: строка ГСМ (Дизтопливо): списано: 20,0000 -> 70,0000"},
       {}},
      // The header is the source: the fill line comes down to it, shown as a change and a note.
      {"lines from the header",
       true,
       true,
       {"2: строка ГСМ (Дизтопливо): заправка: 100,0000 -> 50,0000"},
       {Note::Kind::FillReduced}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const recalc::Result r = compute(december(), settings(c.factEqNorm, c.gsmFromPl));
    EXPECT_EQ(lines(listed(r)), lines(c.expected));
    QList<Note::Kind> notes;
    for (const Note& n : r.notes) notes << n.kind;
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(lines(snapshot()), lines(before));
  }

  recalc::apply(base_.db(), compute(december(), settings(true, false)));
  EXPECT_DOUBLE_EQ(stored(2, "LIT"), 100);
  EXPECT_DOUBLE_EQ(stored(2, "OSTOUT"), 110);
  EXPECT_EQ(lines(linesOf(2)),
            lines({"0:1:30,0:30,0", "1:1:100,0:0,0", "3:1:20,0:0,0", "2:1:110,0:0,0"}));
  EXPECT_TRUE(compute(december(), settings(true, false)).changes.empty());
}

// ---------------------------------------------------------------------------------------------
// What the previous waybill leaves, the same for a new waybill and for the threading.

TEST_F(RecalcTest, AWaybillStartsWithWhatThePreviousLeavesWhetherItKeptLinesOrNot) {
  const struct {
    const char* what;
    int previousFuel;
    QList<std::pair<int, int>> previousEnds;  // fuel, litres of its end lines
    int remainder;                            // of diesel, for the header
    QStringList carried;                      // the new waybill's start lines
  } cases[] = {
      {"end lines of every fuel",
       kDiesel,
       {{kDiesel, 150}, {kOil, 3}},
       150,
       {"0:1:150,0:150,0", "0:2:3,0:3,0"}},
      {"no lines: the header's remainder of the same fuel", kDiesel, {}, 200, {"0:1:200,0:200,0"}},
      {"no lines, another fuel: nothing", kOil, {}, 0, {"0:1:0,0:0,0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sql("delete from AVGSM");
    sql("delete from AVROADLIST where ROADLIST>0");
    waybill(1, 5, "30.11.2026", 1000, 1100, 250, 0, 50, 200, 20, c.previousFuel);
    int gsm = 100;
    for (const auto& [fuelKey, litres] : c.previousEnds) line(++gsm, 1, fuelKey, 2, litres);
    // The new waybill as the editor makes it: the header from the previous waybill ...
    const headerrules::PrevWaybill prev = headerrules::FindPrevWaybill(
        base_.db(), base_.tr(), {5, 0, QDate(2026, 12, 1), 8, 0}, kDiesel);
    EXPECT_EQ(prev.roadlist, 1);
    EXPECT_EQ(prev.remainder, Decimal4::fromInt(c.remainder));
    waybill(2, 5, "01.12.2026", 1100, 1200, c.remainder, 0, 20, c.remainder - 20, 20);
    // ... and its fuel tab's start lines.
    fuel::Waybill w;
    w.roadlist = 2;
    w.car = 5;
    w.fuel = kDiesel;
    w.datein = QDate(2026, 12, 1);
    w.hin = 8;
    fuel::CarryOverRemainders(base_.db(), base_.tr(), w, false);
    commit();
    QStringList starts;
    for (const QString& l : linesOf(2))
      if (l.startsWith(QLatin1String("0:"))) starts << l;
    EXPECT_EQ(lines(starts), lines(c.carried));
    // The threading of the recalculation finds the chain as the editor made it.
    const recalc::Result r = compute(december(true));
    QStringList starting;
    for (const Change& ch : r.changes)
      if (ch.kind == Change::Kind::Ostin || ch.kind == Change::Kind::LineCarried ||
          (ch.kind == Change::Kind::LineLitres && ch.lineType == 0))
        starting << QStringLiteral("%1: %2").arg(ch.field, ch.newValue);
    EXPECT_EQ(lines(starting), "");
  }
}

// ---------------------------------------------------------------------------------------------
// One order of the chain.

TEST_F(RecalcTest, AWaybillAtMidnightChainedByTheEditorIsNoBreakForTheChecksOrTheThreading) {
  // 07:00 on the 1st, then a waybill created on the same day with its departure left at 00:00,
  // then 08:00 on the 2nd; each made as the editor makes a new waybill.
  waybill(1, 5, "01.12.2026", 1000, 1100, 100, 0, 20, 80, 20, kDiesel, 7);
  line(1, 1, kDiesel, 0, 100);
  line(2, 1, kDiesel, 3, 20);
  line(3, 1, kDiesel, 2, 80);
  commit();
  const auto makeNext = [&](int key, const char* date, int hin) {
    const QDate d = QDate::fromString(QString::fromLatin1(date), QStringLiteral("dd.MM.yyyy"));
    const headerrules::PrevWaybill prev =
        headerrules::FindPrevWaybill(base_.db(), base_.tr(), {5, 0, d, hin, 0}, kDiesel);
    const int ostin = static_cast<int>(prev.remainder.wholePart());
    waybill(key, 5, date, prev.kmout, prev.kmout + 100, ostin, 0, 20, ostin - 20, 20, kDiesel, hin);
    fuel::Waybill w;
    w.roadlist = key;
    w.car = 5;
    w.fuel = kDiesel;
    w.datein = d;
    w.hin = hin;
    w.ostin = Decimal4::fromInt(ostin);
    w.fact = Decimal4::fromInt(20);
    w.ostout = Decimal4::fromInt(ostin - 20);
    fuel::CarryOverRemainders(base_.db(), base_.tr(), w, false);
    fuel::SyncFuelLines(base_.db(), base_.tr(), w);
    commit();
    return prev.roadlist;
  };
  EXPECT_EQ(makeNext(2, "01.12.2026", 0), 1) << "00:00: the latest of its day";
  EXPECT_EQ(makeNext(3, "02.12.2026", 8), 2) << "the waybill at 00:00 closes its day";
  EXPECT_DOUBLE_EQ(stored(3, "KMIN"), 1200);
  EXPECT_DOUBLE_EQ(stored(3, "OSTIN"), 60);

  for (const QDate& from : {QDate(2026, 12, 1), QDate(2026, 12, 2)}) {
    SCOPED_TRACE(from.toString().toStdString());
    recalc::Options o = december(true);
    o.from = from;
    const recalc::Result r = compute(o);
    EXPECT_EQ(lines(recalc::listLines(r).mid(1, r.changes.size() + r.notes.size())), "");
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    chainchecks::Period period;
    period.from = from;
    period.to = o.to;
    period.car = 5;
    const chainchecks::Data data = chainchecks::read(base_.db(), tr, period);
    QList<int> order;
    for (const chainchecks::Waybill& w : data.waybills) order << w.roadlist;
    EXPECT_EQ(order, from.day() == 1 ? QList<int>({1, 2, 3}) : QList<int>({3}));
    if (from.day() == 2) {
      EXPECT_EQ(data.previousOfFirst.value(5).roadlist, 2);
    }
    EXPECT_TRUE(chainchecks::headerAgainstLines(data.waybills, data.sums).isEmpty());
    EXPECT_TRUE(chainchecks::headerChain(data.waybills, data.previousOfFirst).isEmpty());
    EXPECT_TRUE(chainchecks::linesChain(data.waybills, data.sums, data.previousOfFirst).isEmpty());
  }
}

TEST(ChainOrder, OneOrderOfDeparturesWithMidnightAsATimeNotGiven) {
  using headerrules::ChainEntry;
  const QDate day(2026, 12, 1);
  const struct {
    const char* what;
    ChainEntry a;
    ChainEntry b;
  } before[] = {
      {"by date first", {9, day.addDays(-1), 0, 0}, {1, day, 7, 30}},
      {"by time of the day", {9, day, 7, 30}, {1, day, 8, 0}},
      {"a minute counts", {9, day, 8, 0}, {1, day, 8, 1}},
      {"00:00 after the day's timed departures", {9, day, 23, 59}, {1, day, 0, 0}},
      {"00:01 is a time given", {9, day, 0, 1}, {1, day, 7, 30}},
      {"same time: by key", {1, day, 8, 0}, {2, day, 8, 0}},
      {"same time: a waybill not saved comes last", {2, day, 0, 0}, {0, day, 0, 0}},
  };
  for (const auto& c : before) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(headerrules::chainLess(c.a, c.b));
    EXPECT_FALSE(headerrules::chainLess(c.b, c.a));
  }
  // The statements sort by the same minute of the day.
  EXPECT_EQ(headerrules::chainMinute(0, 0), 24 * 60);
  EXPECT_EQ(headerrules::chainMinute(0, 1), 1);
  EXPECT_EQ(headerrules::chainMinute(7, 30), 7 * 60 + 30);
}

}  // namespace

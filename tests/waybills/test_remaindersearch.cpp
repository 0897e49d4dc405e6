/*
 * Tests the fuel remainder search for vehicles: which start or end remainder each fuel carries
 * into a period, how litres are shown, which vehicles the menu command offers, what the window's
 * opener returns, and how writing off a remainder changes a waybill. The fixture fills the data
 * module's database with vehicles, subdivisions, a restricted user and waybills whose headers hold
 * the sums of their fuel-1 lines. The tests read results through remainders::search, the
 * TfmFindOstGSM window and direct queries of the stored rows. Modal windows and message boxes are
 * driven through onNextModal and the fixture's queued answers. The write-off cases share one set
 * of data and depend on running in order.
 */
#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "framework/ui/datefield.h"
#include "platform/database.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/modal.h"
#include "waybills/fuel/fuellines.h"
#include "waybills/fuel/remaindersearch.h"
#include "waybills/fuel/ui/fmfindostgsm.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testsupport::onNextModal;

namespace {

// Lists compared as one line of text, which a failure prints readably.
std::string joined(const QStringList& l) {
  return l.join(QStringLiteral(" | ")).toStdString();
}

// The period used by most cases; the June case shows that both bounds count as inside a period.
const QDate kMay1(2024, 5, 1);
const QDate kMay31(2024, 5, 31);

// Fuels 1 "АИ-92", 2 "ДТ", 3 "Масло М-8". Subdivisions 1 and 2; the restricted user 2 is granted
// subdivision 1. Vehicles: 1 А111АА (subdivision 1), 3 С333СС (2), 4 К444КК (0), 5 В555ВВ (none),
// 6 Е666ЕЕ (subdivision 1, dismissed).
// Waybills of vehicle 1 (start and end lines per fuel):
//   10 [000010] 28.04 08:00  end АИ-92 7.5, end ДТ 3, start Масло 4
//   11 [000011] 30.04 08:00  end АИ-92 5, end ДТ 0
//   12 [000012] 02.05 10:00  start АИ-92 5
//   13 [000013] 02.05 08:00  start АИ-92 2 and 0.25 (before 12 in the chain, its key after)
//   14 [000014] 10.05 08:00  start Масло 0
//   15 [000015] 01.06 08:00  start ДТ 9
// and of vehicle 5: 20 [000020] 01.05 start ДТ 50.
// Whole waybills of АИ-92, their own fuel (header OSTIN / LIT / OSTOUT / FACT = the lines):
//   30 [000030] vehicle 3, 29.04: fill 40, written off 30, end 10
//   31 [000031] vehicle 3, 03.05: start 6 and 4, fill 20, written off 12, end 18
//   40 [000040] vehicle 4, 05.05: start 10, fill 5, written off 12, end 3
class RemainderSearchTest : public testsupport::DataModuleFixture {
 protected:
  RemainderSearchTest() {
    // Reference rows come first, including one vehicle with SUBDIV 0, one with NULL and one
    // dismissed, which the menu test needs to tell the two users apart.
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'ГАЗ-3110')",
             "insert into AVMARK (MARK, NAME) values (2, 'КАМАЗ-5511')",
             "insert into AVFUEL (FUEL, NAME) values (1, 'АИ-92')",
             "insert into AVFUEL (FUEL, NAME) values (2, 'ДТ')",
             "insert into AVFUEL (FUEL, NAME) values (3, 'Масло М-8')",
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (1, 0, 'Гараж')",
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (2, 0, 'Карьер')",
             "insert into USERS (USR, N, PASS, TYP, DEF) values (2, 'ПЕТРОВ', '', 1, '')",
             "insert into RIGHTS (USR, SUBDIV) values (2, 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(1, 0, 'А111АА', 1, 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(3, 0, 'С333СС', 2, 2)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(4, 0, 'К444КК', 1, 0)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(5, 0, 'В555ВВ', 2, NULL)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(6, 1, 'Е666ЕЕ', 1, 1)",
         })
      run(QString::fromUtf8(s));
    // Each line is {type, fuel, litres}, with type 0 start, 1 fill, 2 end and 3 written off, as
    // the header sums in waybill show; waybill 13 gets hour 8 so that it precedes 12 on the same
    // day.
    waybill(10, 1, "2024-04-28", 8, {{2, 1, 7.5}, {2, 2, 3}, {0, 3, 4}});
    waybill(11, 1, "2024-04-30", 8, {{2, 1, 5}, {2, 2, 0}});
    waybill(12, 1, "2024-05-02", 10, {{0, 1, 5}});
    waybill(13, 1, "2024-05-02", 8, {{0, 1, 2}, {0, 1, 0.25}});
    waybill(14, 1, "2024-05-10", 8, {{0, 3, 0}});
    waybill(15, 1, "2024-06-01", 8, {{0, 2, 9}});
    waybill(20, 5, "2024-05-01", 8, {{0, 2, 50}});
    waybill(30, 3, "2024-04-29", 8, {{1, 1, 40}, {3, 1, 30}, {2, 1, 10}});
    waybill(31, 3, "2024-05-03", 8, {{0, 1, 6}, {0, 1, 4}, {1, 1, 20}, {3, 1, 12}, {2, 1, 18}});
    waybill(40, 4, "2024-05-05", 8, {{0, 1, 10}, {1, 1, 5}, {3, 1, 12}, {2, 1, 3}});
  }

  struct FuelLine {
    int typ;
    int fuel;
    double lit;
  };

  // A waybill of fuel 1 whose header holds the sums of its lines of fuel 1.
  void waybill(int key, int car, const char* date, int hour, const std::vector<FuelLine>& lines) {
    // Sums indexed by line type: 0 goes to OSTIN, 1 to LIT, 2 to OSTOUT and 3 to FACT. Only fuel-1
    // lines count, since the header is always written with FUEL 1. For waybill 31 this gives OSTIN
    // 6+4=10, LIT 20, OSTOUT 18 and FACT 12.
    double sums[4] = {0, 0, 0, 0};
    for (const FuelLine& l : lines)
      if (l.fuel == 1) sums[l.typ] += l.lit;
    // The key doubles as the waybill number, zero-padded to six digits (13 gives 000013). One date
    // fills DATEIN, DATEOUT and ACCDATE, and HIN carries the hour that orders two waybills of one
    // day.
    run(QStringLiteral("insert into AVROADLIST (ROADLIST, CAR, DRIVER, FUEL, SNUMBER, DATEIN, "
                       "DATEOUT, ACCDATE, HIN, MINUTIN, OSTIN, LIT, OSTOUT, FACT) values (%1, %2, "
                       "0, 1, '%3', DATE '%4', DATE '%4', DATE '%4', %5, 0, %6, %7, %8, %9)")
            .arg(key)
            .arg(car)
            .arg(key, 6, 10, QLatin1Char('0'))
            .arg(QLatin1String(date))
            .arg(hour)
            .arg(sums[0])
            .arg(sums[1])
            .arg(sums[2])
            .arg(sums[3]));
    // Every line gets a fresh key from lastLine_, so the lines of one waybill keep their insertion
    // order when read by type and key.
    for (const FuelLine& l : lines)
      run(QStringLiteral("insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, "
                         "VDATE, LIT, TYP, TYPG, NORMLIT) values (%1, %2, 0, DATE '%3', %4, 0, "
                         "%5, DATE '%3', %6, %7, 1, 0)")
              .arg(++lastLine_)
              .arg(key)
              .arg(QLatin1String(date))
              .arg(car)
              .arg(l.fuel)
              .arg(l.lit)
              .arg(l.typ));
  }

  // Printing through double drops trailing zeros, so expected rows read 9 and 2.25 rather than
  // fixed decimals.
  static QString number(Decimal4 d) { return QString::number(d.toDouble()); }

  // One text per remainder: fuel, litres, waybill number, date and type. typ is an int, so it
  // fills %5 through a separate arg call after the four strings.
  static QStringList texts(const std::vector<remainders::Remainder>& rows) {
    QStringList out;
    for (const remainders::Remainder& r : rows)
      out << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(r.fuelName, number(r.lit), r.number,
                      r.date.toString(QStringLiteral("dd.MM.yyyy")))
                 .arg(r.typ);
    return out;
  }

  // What the search finds, read through a transaction of its own.
  QStringList found(int car, const QDate& dt1, const QDate& dt2) {
    // Example: found(1, kMay1, kMay31) yields the single text "АИ-92 2.25 000013 02.05.2024 0".
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    return texts(remainders::search(base_.db(), tr, car, dt1, dt2));
  }

  // The stored state of a waybill: its header's four figures, then its lines as type:litres by
  // type and key.
  QStringList stored(int roadlist) {
    // Each call opens its own transaction, so the write-off test can compare the stored state
    // before and after a change.
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    db::Query q(base_.db(), &tr);
    q.setSql("select OSTIN, LIT, OSTOUT, FACT from AVROADLIST where ROADLIST=:RL");
    q.param("RL").setInt(roadlist);
    q.open();
    // The header comes first as OSTIN/LIT/OSTOUT/FACT, so waybill 31 reads 10/20/18/12 before any
    // write-off.
    QStringList out{QStringLiteral("%1/%2/%3/%4")
                        .arg(number(q["OSTIN"].asDecimal()), number(q["LIT"].asDecimal()),
                             number(q["OSTOUT"].asDecimal()), number(q["FACT"].asDecimal()))};
    q.close();
    // After the start write-off of 31, this list reads 0:0, 1:20, 2:8, 3:12.
    q.setSql("select TYP, LIT from AVGSM where ROADLIST=:RL order by TYP, GSM");
    q.param("RL").setInt(roadlist);
    for (q.open(); !q.eof(); q.next())
      out << QStringLiteral("%1:%2").arg(q["TYP"].asInt()).arg(number(q["LIT"].asDecimal()));
    return out;
  }

  // Item texts in box order, which the menu test compares as plate and mark separated by three
  // spaces.
  static QStringList vehicleTexts(const TfmFindOstGSM& w) {
    QStringList out;
    for (int i = 0; i < w.vehicleBox()->count(); ++i) out << w.vehicleBox()->itemText(i);
    return out;
  }

  // Above the keys that the program's own generator hands out to the lines it writes.
  int lastLine_ = 1000;
};

TEST_F(RemainderSearchTest, FindsWhatEachFuelCarriesIntoThePeriod) {
  struct Case {
    const char* what;
    QDate dt1;
    QDate dt2;
    QStringList rows;
  };
  const Case cases[] = {
      {"May: the first start in chain order, all its lines; the 0 of ДТ before May and of Масло "
       "in May left out",
       kMay1,
       kMay31,
       {"АИ-92 2.25 000013 02.05.2024 0"}},
      {"bounds included: ДТ of 01.06 found; other vehicles' lines not",
       QDate(2024, 4, 29),
       QDate(2024, 6, 1),
       {"АИ-92 2.25 000013 02.05.2024 0", "ДТ 9 000015 01.06.2024 0"}},
      {"no start within: the last end before, not an earlier one",
       QDate(2024, 6, 2),
       QDate(2024, 6, 30),
       {"АИ-92 5 000011 30.04.2024 2"}},
      {"a day without waybills: the ends of 28.04; Масло had only a start",
       QDate(2024, 4, 29),
       QDate(2024, 4, 29),
       {"АИ-92 7.5 000010 28.04.2024 2", "ДТ 3 000010 28.04.2024 2"}},
      {"a start within and nothing before",
       QDate(2024, 4, 28),
       QDate(2024, 4, 28),
       {"Масло М-8 4 000010 28.04.2024 0"}},
  };
  // All cases run on vehicle 1 in one loop, so each failure names its case.
  for (const Case& c : cases) EXPECT_EQ(joined(found(1, c.dt1, c.dt2)), joined(c.rows)) << c.what;
}

// The decimals give a minimum, not a cut: 0.0001 with 2 and 12.5 with 0 keep their places, a
// negative value gets its sign, and the separator is a comma.
TEST_F(RemainderSearchTest, LitresShowTheRunsDecimalsAndNeverHideARemainder) {
  const struct {
    double lit;
    int decimals;
    const char* text;
  } cases[] = {{2.25, 2, "2,25"}, {9, 2, "9,00"}, {0.0001, 2, "0,0001"},
               {12.5, 0, "12,5"}, {12, 0, "12"},  {-3.1, 2, "-3,10"}};
  for (const auto& c : cases)
    EXPECT_EQ(remainders::litresText(Decimal4::fromDouble(c.lit), c.decimals),
              QString::fromUtf8(c.text))
        << c.lit << " with " << c.decimals;
}

TEST_F(RemainderSearchTest, MenuOffersTheVehiclesTheUserMaySeeOnThePeriodOfTheRun) {
  // Registers the search so that the lookup of N25 below finds it.
  registerRemainderSearch();
  const commands::CommandDef* item = commands::findCommand(QStringLiteral("N25"));
  ASSERT_NE(item, nullptr);
  const auto handler = commands::CommandRegistry::handler(item->target);
  ASSERT_TRUE(handler);
  // The run's period, which the window is expected to show in its two date fields.
  bsp_.Dt1 = kMay1;
  bsp_.Dt2 = kMay31;
  // User 2 with typ 1 is the restricted user; the default TUser serves as the administrator case.
  TUser restricted;
  restricted.usr = 2;
  restricted.typ = 1;
  const struct {
    const char* what;
    TUser user;
    QStringList vehicles;
  } cases[] = {
      {"administrator: every vehicle not dismissed",
       TUser{},
       {"А111АА   ГАЗ-3110", "В555ВВ   КАМАЗ-5511", "К444КК   ГАЗ-3110", "С333СС   КАМАЗ-5511"}},
      {"restricted: his subdivision, subdivision 0 and none",
       restricted,
       {"А111АА   ГАЗ-3110", "В555ВВ   КАМАЗ-5511", "К444КК   ГАЗ-3110"}},
  };
  // Expected lists are in plate order. Vehicle 6 is dismissed and missing from both, and vehicle 3
  // of subdivision 2 is missing for the restricted user.
  for (const auto& c : cases) {
    const commands::CommandContext ctx{dm_, bsp_, c.user, nullptr, *item, 15, {}};
    QStringList vehicles;
    int current = -1;
    QDate dt1;
    QDate dt2;
    // The callback gets the window that the handler opens modally. It records the vehicles, the
    // selected index and the dates, then rejects the window so the handler can return.
    onNextModal([&](QWidget* w) {
      auto* search = qobject_cast<TfmFindOstGSM*>(w);
      ASSERT_NE(search, nullptr);
      vehicles = vehicleTexts(*search);
      current = search->vehicleBox()->currentIndex();
      dt1 = search->fromField()->date();
      dt2 = search->toField()->date();
      search->reject();
    });
    EXPECT_TRUE(handler(ctx)) << c.what;
    EXPECT_EQ(joined(vehicles), joined(c.vehicles)) << c.what;
    EXPECT_EQ(current, 0) << c.what;
    EXPECT_EQ(dt1, kMay1) << c.what;
    EXPECT_EQ(dt2, kMay31) << c.what;
  }
  // Neither run may raise a message; the stream prints any that did.
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join(" | ").toStdString();
}

TEST_F(RemainderSearchTest, OpenerSaysWhetherTheWindowEndedWithItsButton) {
  registerRemainderSearch();
  const struct {
    const char* what;
    std::function<void(TfmFindOstGSM&)> close;
    int result;
  } cases[] = {
      {"its button", [](TfmFindOstGSM& w) { w.closeButton()->click(); }, 0},
      {"Escape", [](TfmFindOstGSM& w) { w.reject(); }, -1},
  };
  for (const auto& c : cases) {
    onNextModal([&](QWidget* w) {
      auto* search = qobject_cast<TfmFindOstGSM*>(w);
      ASSERT_NE(search, nullptr);
      c.close(*search);
      // Rejects the window when the case's own close left it open, so a failing case cannot leave
      // the handler waiting.
      if (search->isVisible()) search->reject();
    });
    // The opener returns 0 after the window's own button and -1 after Escape.
    EXPECT_EQ(SearchFuelRemainders(dm_.context(), {}), c.result) << c.what;
  }
}

TEST_F(RemainderSearchTest, WriteOffAsksThenClearsTheRemainderAndBalancesTheWaybill) {
  struct Case {
    const char* what;
    int car;
    QDate dt1;
    QDate dt2;
    std::vector<msg::Button> answers;
    int roadlist;
    QString question;
    QStringList storedAfter;  // empty: as before
    QStringList warnings;
    QStringList rowsAfter;
  };
  const QString start31 = QStringLiteral(
      "Списать остаток на начало по топливу \"АИ-92\" 10,00 л в путевом листе № 000031 от "
      "03.05.2024?\nОстаток станет равным 0, остаток на конец уменьшится на столько же.");
  // Clearing 31's start takes OSTIN from 10 to 0 and OSTOUT from 18 to 8. A period ending on 02.05
  // misses 31, so the end of 30 (10) is found and moves into FACT: 30+10=40. Clearing the start of
  // 40 would leave a fill of 5 against 12 written off, 7 short, so it is refused and nothing
  // changes.
  const Case cases[] = {
      {"declined: No is the default",
       3,
       kMay1,
       kMay31,
       {},
       31,
       start31,
       {},
       {},
       {"АИ-92 10 000031 03.05.2024 0"}},
      {"start remainder: its two lines one line of 0, less left at the end",
       3,
       kMay1,
       kMay31,
       {msg::Yes},
       31,
       start31,
       {"0/20/8/12", "0:0", "1:20", "2:8", "3:12"},
       {},
       {}},
      {"end remainder before the period: spent",
       3,
       kMay1,
       QDate(2024, 5, 2),
       {msg::Yes},
       30,
       QStringLiteral("Списать остаток на конец по топливу \"АИ-92\" 10,00 л в путевом листе № "
                      "000030 от 29.04.2024?\nОстаток станет равным 0, списание увеличится на "
                      "столько же."),
       {"0/40/0/40", "1:40", "2:0", "3:40"},
       {},
       {}},
      {"refused: more written off than filled without the start",
       4,
       kMay1,
       kMay31,
       {msg::Yes},
       40,
       QStringLiteral("Списать остаток на начало по топливу \"АИ-92\" 10,00 л в путевом листе № "
                      "000040 от 05.05.2024?\nОстаток станет равным 0, остаток на конец "
                      "уменьшится на столько же."),
       {},
       {fuel::BalanceRefusal{1, fuel::kWrittenOff, Decimal4::fromInt(7)}.text(
           QStringLiteral("АИ-92"))},
       {"АИ-92 10 000040 05.05.2024 0"}},
  };
  // The cases run in turn on the same data: the declined one before the one that clears the same
  // remainder.
  for (const Case& c : cases) {
    // Read before the window opens; it is the expected state when storedAfter is empty.
    const QStringList before = stored(c.roadlist);
    messages_.messages.clear();
    // Queued answers for the message boxes; with none queued, the first case expects the
    // confirmation to end as No.
    messages_.answers.assign(c.answers.begin(), c.answers.end());
    TfmFindOstGSM w(dm_.context());
    // load has to succeed before the controls hold vehicles.
    ASSERT_TRUE(w.load()) << c.what;
    // Vehicles are picked by the car key kept as item data, not by position in the box.
    w.vehicleBox()->setCurrentIndex(w.vehicleBox()->findData(c.car));
    w.fromField()->setDate(c.dt1);
    w.toField()->setDate(c.dt2);
    w.searchButton()->click();
    // Each case is built to find exactly one remainder, so the write-off acts on that row.
    ASSERT_EQ(w.grid()->rowCount(), 1) << c.what;
    ASSERT_TRUE(w.writeOffButton()->isEnabled()) << c.what;
    w.writeOffButton()->click();

    // The first message must be the question with Yes and No; any later ones must be warnings,
    // such as the refusal for waybill 40.
    ASSERT_GE(messages_.messages.size(), 1u) << c.what;
    EXPECT_EQ(messages_.messages[0].kind, msg::Kind::Confirmation) << c.what;
    EXPECT_EQ(messages_.messages[0].buttons, msg::Yes | msg::No) << c.what;
    EXPECT_EQ(messages_.messages[0].text.toStdString(), c.question.toStdString()) << c.what;
    QStringList warnings;
    for (std::size_t i = 1; i < messages_.messages.size(); ++i) {
      EXPECT_EQ(messages_.messages[i].kind, msg::Kind::Warning) << c.what;
      warnings << messages_.messages[i].text;
    }
    EXPECT_EQ(joined(warnings), joined(c.warnings)) << c.what;
    // Declined and refused cases must leave the waybill exactly as it was.
    EXPECT_EQ(joined(stored(c.roadlist)), joined(c.storedAfter.isEmpty() ? before : c.storedAfter))
        << c.what;
    // A cleared remainder disappears from both the window's rows and its grid; a declined or
    // refused one stays.
    EXPECT_EQ(joined(texts(w.rows())), joined(c.rowsAfter)) << c.what;
    EXPECT_EQ(w.grid()->rowCount(), c.rowsAfter.size()) << c.what;
  }
}

}  // namespace

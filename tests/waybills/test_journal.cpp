/*
 * Tests the waybill journal: the SQL that lists waybills for a journal::Filter, the filter built
 * from run settings, the menu command that opens the journal window, find, filter, quick search,
 * deletion, the accounting-date change, print form numbers and print plans. JournalTest fills the
 * fixture database with reference rows, waybills and fuel lines in its constructor. Tests then
 * either run journal::listSql through listed() or open a TfmLsApl window and drive its actions
 * inside whileOpen. Modal dialogs are answered by handlers set up beforehand with onNextModal, and
 * the messages shown are collected in messages_ for checking. NumberOrderTest swaps the waybills
 * for a set of numbers to check how the journal orders them.
 */
#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/ui/accdate.h"
#include "app/user.h"
#include "framework/querymodel.h"
#include "framework/ui/listpanel.h"
#include "framework/ui/listwindow.h"
#include "platform/database.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/modal.h"
#include "waybills/journal/journalsql.h"
#include "waybills/journal/printplan.h"
#include "waybills/journal/ui/journal.h"
#include "waybills/ui/registration.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using testsupport::onNextModal;
using testsupport::whileShown;
using waybillprint::Row;
using waybillprint::Step;

namespace {

// The shared period: kMay1 and kMay31 are its bounds, and kMay15 is the day that several waybills
// share, which makes ties for the departure order.
const QDate kMay1(2024, 5, 1);
const QDate kMay15(2024, 5, 15);
const QDate kMay31(2024, 5, 31);

// Subdivisions 1 and 2; the restricted user 2 is granted subdivision 1. Vehicles: 1 of
// subdivision 1 (kind 1), 2 of subdivision 2 (kind 2), 3 of subdivision 0, 4 of none. The fill
// kinds 21 and 22 are of the types 5 and 7.
// Waybills of May 2024 (numbers in brackets):
//   1 [000003] vehicle 1, driver 1, 01.05 08:00, client 1, a fill of fuel 1 type 5 from its own
//     subdivision
//   2 [000001] vehicle 2, driver 2, 31.05 07:30, a fill of fuel 2 type 7 from subdivision 1
//   3 [000002] vehicle 3, driver 1, 15.05 09:00, client 2, a consumption line of fuel 1, object 1
//   4 [000004] vehicle 4, driver 2, 15.05 08:00
//   7 [000007] vehicle 2, driver 2, 15.05 08:00, a fill of fuel 1 type 5 from its own subdivision
// and outside May: 5 [000005] on 30.04 (object 1) and 6 [000006] on 01.06, both of vehicle 1.
class JournalTest : public testsupport::DataModuleFixture {
 protected:
  // Kind 2's padded name and kind 3's TPL of 5 decide the print forms: vehicles 2 and 7's kind
  // reads as a truck (form 3), and vehicle 3's kind prints two to a sheet (form 9).
  JournalTest() {
    // Each statement runs on its own; fromUtf8 keeps the Cyrillic literals intact.
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'ГАЗ-3110')",
             "insert into AVKIND (KIND, NAME, TPL) values (1, 'ЛЕГКОВЫЕ', 0)",
             "insert into AVKIND (KIND, NAME, TPL) values (2, ' ГРУЗОВЫЕ ', 0)",
             "insert into AVKIND (KIND, NAME, TPL) values (3, 'ЛЕГКОВЫЕ', 5)",
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (1, 0, 'Гараж')",
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (2, 0, 'Карьер')",
             "insert into USERS (USR, N, PASS, TYP, DEF) values (2, 'ПЕТРОВ', '', 1, '')",
             "insert into RIGHTS (USR, SUBDIV) values (2, 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, KIND, SUBDIV) values "
             "(1, 0, 'А111АА', 1, 1, 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, KIND, SUBDIV) values "
             "(2, 0, 'В222ВВ', 1, 2, 2)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, KIND, SUBDIV) values "
             "(3, 0, 'Е333ЕЕ', 1, 3, 0)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, KIND, SUBDIV) values "
             "(4, 0, 'К444КК', 1, 1, NULL)",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(1, 0, 1, 'Иванов И.И.', 'Иванов Иван Иванович')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(2, 0, 2, 'Петров П.П.', 'Петров Петр Петрович')",
             "insert into AVGSMT (AVGSMT, TYP, NAME) values (21, 5, 'Талоны')",
             "insert into AVGSMT (AVGSMT, TYP, NAME) values (22, 7, 'Ведомость')",
         })
      run(QString::fromUtf8(s));
    // The numbers are chosen so that the number order (2, 3, 1, 4, 7) differs from both the key
    // order and the departure order.
    waybill(1, 1, 1, "000003", kMay1, 8, 0, 1);
    waybill(2, 2, 2, "000001", kMay31, 7, 30, 0);
    waybill(3, 3, 1, "000002", kMay15, 9, 0, 2);
    waybill(4, 4, 2, "000004", kMay15, 8, 0, 0);
    waybill(5, 1, 1, "000005", QDate(2024, 4, 30), 8, 0, 0);
    waybill(6, 1, 1, "000006", QDate(2024, 6, 1), 8, 0, 0);
    waybill(7, 2, 2, "000007", kMay15, 8, 0, 0);
    fuelLine(1, 1, 1, 1, 1, 5);
    fuelLine(2, 2, 1, 2, 1, 7);
    fuelLine(3, 3, 0, 1, 2, 0);
    fuelLine(4, 7, 2, 1, 1, 5);
    // Object 1 hangs on waybill 3 of May and waybill 5 of April, so the object choice has to keep
    // to the period.
    run("insert into AVOBJPL (OBJPL, ROADLIST, OBJ) values (1, 3, 1)");
    run("insert into AVOBJPL (OBJPL, ROADLIST, OBJ) values (2, 5, 1)");
    // A user of type 1 is limited to the subdivisions granted in RIGHTS, which is subdivision 1
    // for user 2. A default TUser, as used in the tests below, is not limited.
    restricted_.usr = 2;
    restricted_.typ = 1;
  }

  // Writes one date into DATEIN, DATEOUT and ACCDATE, so a waybill is accounted on its departure
  // day unless a test changes it; h and m go to HIN and MINUTIN.
  void waybill(int key, int car, int driver, const char* number, const QDate& out, int h, int m,
               int client) {
    db::Query q(base_.db());
    q.setSql(
        "insert into AVROADLIST (ROADLIST, CAR, DRIVER, SNUMBER, DATEIN, DATEOUT, HIN, MINUTIN, "
        "CLIENT, ACCDATE) values (:K, :CAR, :DRV, :N, :D, :D, :H, :M, :CLI, :D)");
    q.param("K").setInt(key);
    q.param("CAR").setInt(car);
    q.param("DRV").setInt(driver);
    q.param("N").setString(QString::fromUtf8(number));
    q.param("D").setDate(out);
    q.param("H").setInt(h);
    q.param("M").setInt(m);
    q.param("CLI").setInt(client);
    q.exec();
    // Commits, so that queries run in transactions of their own (listed, scalar, the window) see
    // the row.
    base_.tr().commit();
  }
  // Every line gets 10 litres and an ACCDATE of 1 May, whatever its waybill's date. The
  // accounting-date tests rely on that date staying put.
  void fuelLine(int key, int roadlist, int subdiv, int fuel, int typ, int typg) {
    run(QStringLiteral("insert into AVGSM (GSM, ROADLIST, SUBDIV, FUEL, TYP, TYPG, LIT, ACCDATE) "
                       "values (%1, %2, %3, %4, %5, %6, 10, DATE '2024-05-01')")
            .arg(key)
            .arg(roadlist)
            .arg(subdiv)
            .arg(fuel)
            .arg(typ)
            .arg(typg));
  }

  // The other choices keep their defaults, which list every waybill of May, as the first case
  // below shows.
  journal::Filter may() const {
    journal::Filter f;
    f.dt1 = kMay1;
    f.dt2 = kMay31;
    return f;
  }

  // The keys the journal's query lists, in its order.
  QList<int> listed(journal::Filter f) {
    // A transaction of its own, so only committed rows are seen.
    db::Transaction tr(base_.db());
    // The fill kind is turned into its type before the SQL is built, just as the window does it.
    // For example, gsmT 21 becomes type 5, which matches the fills of waybills 1 and 7.
    if (f.gsmT != 0) f.fillKindTyp = journal::fillKindTyp(base_.db(), tr, f.gsmT);
    db::Query q(base_.db(), &tr);
    q.sql() = journal::listSql(f);
    QList<int> keys;
    // Keys are kept in the order the query returns them, so the order itself is under test.
    for (q.open(); !q.eof(); q.next()) keys << int(q.field("ROADLIST").asInt());
    return keys;
  }

  // Returns the first column of the first row, or an invalid QVariant when the query returns no
  // row.
  QVariant scalar(const QString& sql) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).asVariant();
  }

  // Keys shown by an open journal, first to last.
  static QList<int> shown(TfmLsApl& w) { return w.shownKeys(); }

  // Runs the journal with f while it is shown.
  void whileOpen(TfmLsApl& w, const std::function<void()>& f) {
    // Execute shows the window; whileShown runs f while it is up and returns once it is closed.
    whileShown(
        w, [&] { return w.Execute(0, rights::kAll, false); }, f);
  }

  // Set up in the constructor; each test that needs the restricted user copies it into the filter.
  TUser restricted_;
};

TEST_F(JournalTest, ListsTheWaybillsOfThePeriodThatPassTheChoices) {
  struct Case {
    const char* what;
    std::function<void(journal::Filter&)> change;
    QList<int> keys;
  };
  const TUser restricted = restricted_;
  // The default order goes by number: 000001 (key 2), 000002 (3), 000003 (1), 000004 (4), 000007
  // (7). By departure, 1 leaves on 1 May. On 15 May, 7 and 4 both leave at 08:00 and 7 comes first
  // because its vehicle 2 sorts before vehicle 4. Then 3 leaves at 09:00, and 2 on 31 May.
  const Case cases[] = {
      {"the period, bounds included, by number", [](journal::Filter&) {}, {2, 3, 1, 4, 7}},
      {"one day", [](journal::Filter& f) { f.dt1 = f.dt2 = kMay15; }, {3, 4, 7}},
      {"a period ending before it starts",
       [](journal::Filter& f) { f.dt2 = f.dt1.addDays(-1); },
       {}},
      {"restricted: granted subdivision, subdivision 0 and none",
       [&](journal::Filter& f) { f.user = restricted; },
       {3, 1, 4}},
      {"vehicle", [](journal::Filter& f) { f.car = 1; }, {1}},
      {"driver", [](journal::Filter& f) { f.driver = 2; }, {2, 4, 7}},
      {"subdivision", [](journal::Filter& f) { f.subdiv = 2; }, {2, 7}},
      {"vehicle type", [](journal::Filter& f) { f.avk = 2; }, {2, 7}},
      {"fuel alone: any line of it, a fill or not",
       [](journal::Filter& f) { f.fuel = 1; },
       {3, 1, 7}},
      {"fill kind alone: fills of its type, not of its key",
       [](journal::Filter& f) { f.gsmT = 21; },
       {1, 7}},
      {"fuel and fill kind", [](journal::Filter& f) { f.fuel = 2, f.gsmT = 22; }, {2}},
      {"fuel and fill kind that no line has together",
       [](journal::Filter& f) { f.fuel = 1, f.gsmT = 22; },
       {}},
      {"unknown fill kind: fills from another subdivision",
       [](journal::Filter& f) { f.gsmT = 99; },
       {2}},
      {"fuel and unknown fill kind", [](journal::Filter& f) { f.fuel = 2, f.gsmT = 99; }, {2}},
      {"fuel and unknown fill kind, none from another subdivision",
       [](journal::Filter& f) { f.fuel = 1, f.gsmT = 99; },
       {}},
      {"client", [](journal::Filter& f) { f.client = 1; }, {1}},
      {"object: only within the period", [](journal::Filter& f) { f.obj = 1; }, {3}},
      {"restricted and fuel", [&](journal::Filter& f) { f.user = restricted, f.fuel = 1; }, {3, 1}},
      {"by departure: date, hour, minute, vehicle",
       [](journal::Filter& f) { f.order = journal::kByDeparture; },
       {1, 7, 4, 3, 2}},
      {"no order of its own: by key", [](journal::Filter& f) { f.order = 5; }, {1, 2, 3, 4, 7}},
      {"norm not equal to fact, a difference of a hundredth included",
       [](journal::Filter& f) { f.order = journal::kNormNotFact; },
       {2, 3}},
  };
  // Only the last case reads these. Waybill 4's equal values drop it, waybill 2's 7.5 against 7.49
  // keeps it, and waybills with no norm set do not appear.
  run(QStringLiteral("update AVROADLIST set NORM=10, FACT=12 where ROADLIST=3"));
  run(QStringLiteral("update AVROADLIST set NORM=5, FACT=5 where ROADLIST=4"));
  run(QStringLiteral("update AVROADLIST set NORM=7.5, FACT=7.49 where ROADLIST=2"));
  // Each case starts from a fresh May filter, so no change carries over to the next case.
  for (const Case& c : cases) {
    journal::Filter f = may();
    c.change(f);
    EXPECT_EQ(listed(f), c.keys) << c.what;
  }
}

TEST_F(JournalTest, TheChoicesComeFromTheSettingsOfTheRun) {
  bsp_.Dt1 = kMay1;
  bsp_.Dt2 = kMay31;
  bsp_.Car = 2;
  bsp_.Driver = 2;
  bsp_.Subdiv = 2;
  bsp_.Avk = 2;
  bsp_.Fuel = 1;
  bsp_.GsmT = 21;
  bsp_.Client = 0;
  bsp_.Obj = 0;
  bsp_.JournalOrder = journal::kByDeparture;
  // filterFrom copies the period, the choices and the order from the run settings, and the user
  // from its second argument.
  const journal::Filter f = journal::filterFrom(bsp_, restricted_);
  EXPECT_EQ(f.dt1, kMay1);
  EXPECT_EQ(f.dt2, kMay31);
  EXPECT_EQ(f.order, journal::kByDeparture);
  EXPECT_EQ(f.user.usr, 2);
  // Every other choice also matches waybill 7, so only the rights leave the list empty.
  EXPECT_EQ(listed(f), QList<int>{}) << "vehicle 2 is not the restricted user's";
  // Unrestricted, vehicle 2, driver 2, subdivision 2, kind 2, fuel 1 and fill kind 21 (type 5)
  // leave only waybill 7. Waybill 2 has a fill of fuel 2 of type 7.
  journal::Filter admin = journal::filterFrom(bsp_, TUser{});
  EXPECT_EQ(listed(admin), QList<int>{7});
}

TEST_F(JournalTest, MenuOpensTheJournalOnThePeriodAndOrderAsked) {
  // Fills the command registry, which the handler and the command lookup below read.
  registerWaybills();
  const auto handler = commands::CommandRegistry::handler(commands::targets::kWaybillJournal);
  ASSERT_TRUE(handler);
  // The menu item names its target PickWaybill, while the handler is found under kWaybillJournal.
  const commands::CommandDef* item = commands::findCommand(QStringLiteral("mmAvtoplAcc"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->target.name(), QStringLiteral("PickWaybill"));
  bsp_.Dt1 = kMay15;
  bsp_.Dt2 = kMay31;
  bsp_.JournalOrder = journal::kByDeparture;
  const TUser admin;
  const commands::CommandContext c{dm_, bsp_, admin, nullptr, *item, 15, {}};
  QList<int> keys;
  QString caption;
  QString period;
  // The journal runs modally inside handler(c). This handler reads the window and then rejects it,
  // so that the handler returns.
  onNextModal([&](QWidget* w) {
    auto* journal = qobject_cast<TfmLsApl*>(w);
    ASSERT_NE(journal, nullptr);
    caption = journal->windowTitle();
    period = journal->findChild<QLabel*>(QStringLiteral("lbPeriod"))->text();
    keys = journal->shownKeys();
    journal->reject();
  });
  EXPECT_TRUE(handler(c));
  EXPECT_EQ(caption, QStringLiteral("Журнал путевых листов."));
  EXPECT_EQ(period, QStringLiteral("Период с <b>15.05.2024</b> по <b>31.05.2024</b>"));
  // From 15 May by departure: 7 and 4 at 08:00 (vehicle 2 before vehicle 4), 3 at 09:00, then 2;
  // waybill 1 of 1 May is left out.
  EXPECT_EQ(keys, (QList<int>{7, 4, 3, 2}));
}

TEST_F(JournalTest, FindAndFilterStayWithinTheListShown) {
  // Another waybill numbered like those of May, outside the period, and one of another
  // subdivision within it.
  waybill(8, 1, 1, "А-1", QDate(2024, 6, 2), 8, 0, 0);
  // Waybill 9 is of vehicle 2, in subdivision 2, which the restricted user does not see; waybill
  // 10 is of vehicle 1 in subdivision 1 and is in the period.
  waybill(9, 2, 2, "а-2", kMay15, 8, 0, 0);
  waybill(10, 1, 1, "а-3'", kMay15, 8, 0, 0);
  journal::Filter f = may();
  f.user = restricted_;
  TfmLsApl w(dm_.context(), f);
  whileOpen(w, [&] {
    // Find: the waybill of June and that of the other subdivision are not there to be found.
    onNextModal([](QWidget* d) {
      // The lower-case text matches only waybill 8's "А-1" in a case-insensitive search, and that
      // waybill is outside the period.
      d->findChild<QLineEdit*>()->setText(QStringLiteral("а-1"));
      static_cast<QDialog*>(d)->accept();
    });
    w.FindActionExecute();
    EXPECT_EQ(messages_.texts().value(0),
              QStringLiteral("Не найдена ни одна запись, удовлетворяющая заданным условиям."));

    // Filter: case and a quote typed as text, the rights and the period kept.
    onNextModal([](QWidget* d) {
      // Upper-case "А-" matches "а-3'" of waybill 10, but not "а-2" (rights) or "А-1" (period).
      d->findChild<QLineEdit*>()->setText(QStringLiteral("А-"));
      static_cast<QDialog*>(d)->accept();
    });
    w.FilterActionExecute();
    EXPECT_TRUE(w.filterOn());
    EXPECT_EQ(shown(w), QList<int>{10});

    w.FilterActionExecute();
    onNextModal([](QWidget* d) {
      // The quote is part of the text searched for; it matches only "а-3'".
      d->findChild<QLineEdit*>()->setText(QStringLiteral("3'"));
      static_cast<QDialog*>(d)->accept();
    });
    w.FilterActionExecute();
    EXPECT_EQ(shown(w), QList<int>{10});
  });
  // Exactly one message is allowed: the "not found" shown by Find.
  EXPECT_EQ(messages_.messages.size(), 1u) << messages_.texts().join(" | ").toStdString();
}

TEST_F(JournalTest, FilterKeepsTheOrderByDeparture) {
  journal::Filter f = may();
  f.order = journal::kByDeparture;
  TfmLsApl w(dm_.context(), f);
  whileOpen(w, [&] {
    onNextModal([](QWidget* d) {
      // Every May number contains "00000", so the filter keeps all five rows and the test checks
      // only their order.
      d->findChild<QLineEdit*>()->setText(QStringLiteral("00000"));
      static_cast<QDialog*>(d)->accept();
    });
    w.FilterActionExecute();
    EXPECT_EQ(shown(w), (QList<int>{1, 7, 4, 3, 2}));
  });
}

// Waybills of May numbered as people number them, the least number departing last, and two
// outside May whose numbers fall between those of May. In the number order they stand by value,
// then the numbers that are not all digits by their upper-cased text.
class NumberOrderTest : public JournalTest {
 protected:
  NumberOrderTest() {
    // Only the numbered waybills below, plus keys 40 and 41, take part in these tests.
    run("delete from AVROADLIST");
    for (const Numbered& n : kNumbers) waybill(n.key, 1, 1, n.number, n.day, 8, 0, 0);
    // "5" of 30 April and "800" of 1 June fall between May numbers by value, so leaving them out
    // shows the period still holds when ordering by number.
    waybill(40, 1, 1, "5", QDate(2024, 4, 30), 8, 0, 0);
    waybill(41, 1, 1, "800", QDate(2024, 6, 1), 8, 0, 0);
  }
  struct Numbered {
    int key;
    const char* number;
    QDate day;
  };
  // By value: "0", "000003" and "3" (the tie of 3 is broken by key, so 21 comes before 25), " 12",
  // "45", "796", "7913", "9999999999". Then come the texts, upper-cased: "", "12 А", "12А", "А-1",
  // "А-2". " 12" counts as a number, but "12 А" does not.
  static constexpr int kInOrder[] = {28, 21, 25, 29, 22, 20, 23, 32, 30, 31, 26, 24, 27};
  static inline const Numbered kNumbers[] = {
      {20, "796", kMay1},         {21, "000003", kMay1}, {22, "45", kMay15}, {23, "7913", kMay1},
      {24, "А-1", kMay15},        {25, "3", kMay15},     {26, "12А", kMay1}, {27, "а-2", kMay1},
      {28, "0", kMay15},          {29, " 12", kMay15},   {30, "", kMay1},    {31, "12 А", kMay15},
      {32, "9999999999", kMay31},
  };
};

// The same order is expected whether or not the number indexes are used.
TEST_F(NumberOrderTest, NumbersStandByTheirValueAndTheRestAfterThemByText) {
  const QList<int> expected(std::begin(kInOrder), std::end(kInOrder));
  journal::Filter f = may();
  for (const bool indexes : {true, false}) {
    f.numberIndexes = indexes;
    EXPECT_EQ(listed(f), expected) << (indexes ? "from the least number of the period" : "whole");
  }
  // The least number departs on the last day: the period still starts with it.
  run("update AVROADLIST set SNUMBER='1', DATEIN=DATE '2024-05-31' where ROADLIST=41");
  // Key 41, now "1", sorts between "0" (28) and "000003" (21).
  f.numberIndexes = true;
  EXPECT_EQ(listed(f).mid(0, 3), (QList<int>{28, 41, 21}));
  // Periods of years, and one too long to be read day by day.
  for (const QDate& from : {QDate(2021, 1, 1), QDate(1990, 1, 1)}) {
    // Reaching back before 30 April brings in key 40 ("5") after both waybills numbered 3.
    f.dt1 = from;
    EXPECT_EQ(listed(f).mid(0, 5), (QList<int>{28, 41, 21, 25, 40})) << from.year();
  }
}

TEST_F(NumberOrderTest, TheTypedKeyAndTheIndexesAgreeWithTheOrderOfTheList) {
  // A typed number and a stored one compare as the list orders them.
  for (const Numbered& n : kNumbers) {
    // numberOrderKey gives the SQL expression for the table alias "PL".
    const QString stored = scalar(QStringLiteral("select %1 from AVROADLIST PL where ROADLIST=%2")
                                      .arg(journal::numberOrderKey(QStringLiteral("PL")))
                                      .arg(n.key))
                               .toString();
    // The stored key is the number's key followed by the waybill's key padded to ten digits (21
    // becomes "0000000021"), which breaks ties of equal numbers by key.
    EXPECT_EQ(stored, journal::numberKey(QString::fromUtf8(n.number)) +
                          QString::number(n.key).rightJustified(10, QLatin1Char('0')))
        << n.number;
  }
  // The engine reads an index for an expression only when the query writes the same one.
  const struct {
    // The index name as looked up in the engine's system table of indices.
    const char* index;
    // Built with an empty alias, as the index itself is written.
    QString expression;
  } indexes[] = {{"IDX_AVROADLIST_NUMBER_ORDER", journal::numberOrderKey({})},
                 {"IDX_AVROADLIST_DAY_NUMBER", journal::dayNumberKey({})}};
  // The stored source and the built expression may differ in spacing, case and outer parentheses,
  // so those are levelled before comparing.
  auto squeezed = [](QString t) {
    t = t.simplified().toUpper();
    while (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
      t = t.mid(1, t.size() - 2);
    return t;
  };
  for (const auto& i : indexes) {
    const QString source =
        scalar(QStringLiteral("select RDB$EXPRESSION_SOURCE from RDB$INDICES where "
                              "RDB$INDEX_NAME='%1'")
                   .arg(QLatin1String(i.index)))
            .toString();
    EXPECT_EQ(squeezed(source), squeezed(i.expression)) << i.index;
  }
  // hasNumberIndexes must find the indexes that the checks above compared.
  db::Transaction tr(base_.db());
  EXPECT_TRUE(journal::hasNumberIndexes(base_.db(), tr));
}

TEST_F(NumberOrderTest, CtrlEndReachesTheLastWaybillNotTheLastRead) {
  TfmLsApl w(dm_.context(), may());
  whileOpen(w, [&] {
    // With a fetch size of 4, only the first four of the thirteen May rows are read when the model
    // opens, as the ASSERT below checks.
    w.panel()->currentModel()->setFetchSize(4);
    w.panel()->reopenOn({});
    ASSERT_EQ(w.panel()->currentModel()->rowCount(), 4);
    // 27 ("а-2") is the last of the whole number order, which is not yet read; 28 ("0") is the
    // first.
    QTest::keyClick(w.grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.currentKey(), 27);
    QTest::keyClick(w.grid(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.currentKey(), 28);
  });
}

TEST_F(NumberOrderTest, QuickSearchAsksForWaybillsNotYetRead) {
  const struct {
    const char* what;
    int order;
    bool filtered;
    const char* typed;
    int key;
  } cases[] = {
      {"by value: 8 is before 12, not after 7913", journal::kByNumber, false, "8", 29},
      {"the whole number", journal::kByNumber, false, "7913", 23},
      {"leading zeros", journal::kByNumber, false, "0003", 21},
      {"past every number: the first text", journal::kByNumber, false, "99999999999", 30},
      {"a text, in any case", journal::kByNumber, false, "а-2", 27},
      {"after everything: the last row", journal::kByNumber, false, "Я", 27},
      {"by departure: the first departing at or after it", journal::kByDeparture, false, "50", 20},
      {"within the filter", journal::kByNumber, true, "13", 31},
  };
  // "8" lands on " 12" (29), the first value of at least 8. "0003" reads as 3 and lands on 21,
  // which precedes 25 by key. "99999999999" is past every number, so it lands on "" (30). With the
  // filter "12", the rows are 29, 31 and 26, so "13" passes 12 and lands on "12 А" (31).
  for (const auto& c : cases) {
    journal::Filter f = may();
    f.order = c.order;
    TfmLsApl w(dm_.context(), f);
    whileOpen(w, [&] {
      if (c.filtered) {
        onNextModal([](QWidget* d) {
          d->findChild<QLineEdit*>()->setText(QStringLiteral("12"));
          static_cast<QDialog*>(d)->accept();
        });
        w.FilterActionExecute();
        ASSERT_TRUE(w.filterOn());
      }
      // Reading only two rows at a time puts most targets beyond the rows already read.
      w.panel()->currentModel()->setFetchSize(2);
      w.panel()->reopenOn({});
      // Characters are fed one at a time, and each one extends the search text.
      for (const QChar ch : QString::fromUtf8(c.typed)) w.typeQuickSearch(ch);
      EXPECT_EQ(w.currentKey(), c.key) << c.what;
    });
  }
  // No case may show a message, not even one typed past the end of the list.
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join(" | ").toStdString();
}

TEST_F(NumberOrderTest, QuickSearchStartsAfreshAfterAPauseOrAClick) {
  qint64 now = 0;
  TfmLsApl w(dm_.context(), may());
  // An injected clock decides when a pause has passed, so no real time is spent waiting.
  w.setQuickSearchClock([&] { return now; });
  whileOpen(w, [&] {
    QTest::keyClicks(w.grid(), "79");
    EXPECT_EQ(w.currentKey(), 20);
    // One millisecond short of a pause: "79" (796, key 20) goes on to "7913" (key 23).
    now += TfmLsApl::kQuickSearchPauseMs - 1;
    QTest::keyClicks(w.grid(), "13");
    EXPECT_EQ(w.quickSearchText(), QStringLiteral("7913")) << "typed on: the same search";
    EXPECT_EQ(w.currentKey(), 23);

    // A gap of the full pause starts afresh: "4" finds 12, the first value of at least 4, at key
    // 29.
    now += TfmLsApl::kQuickSearchPauseMs;
    QTest::keyClicks(w.grid(), "4");
    EXPECT_EQ(w.quickSearchText(), QStringLiteral("4")) << "after a pause: a new search";
    EXPECT_EQ(w.currentKey(), 29);

    // Clicking row 0 selects "0" (28) and clears the search, so "5" is a new search that finds 12
    // (29).
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {},
                      w.grid()->visualRect(w.grid()->model()->index(0, 0)).center());
    EXPECT_EQ(w.currentKey(), 28);
    EXPECT_EQ(w.quickSearchText(), QString()) << "a click ends the search";
    QTest::keyClicks(w.grid(), "5");
    EXPECT_EQ(w.quickSearchText(), QStringLiteral("5"));
    EXPECT_EQ(w.currentKey(), 29);
  });
}

TEST(DeleteQuestion, NamesTheWaybill) {
  const struct {
    QString number;
    QDate departure;
    QString question;
  } cases[] = {
      {"796       ", kMay15, "Действительно удалить путевой лист № 796 от 15.05.2024 ?"},
      {"А-1", {}, "Действительно удалить путевой лист № А-1 ?"},
      {"   ", kMay1, "Действительно удалить путевой лист без номера от 01.05.2024 ?"},
  };
  // Trailing spaces are dropped from the number. A blank number reads "без номера", and an invalid
  // date leaves out the "от" part.
  for (const auto& c : cases)
    EXPECT_EQ(journal::deleteQuestion(c.number, c.departure), c.question) << c.number.toStdString();
}

TEST_F(JournalTest, DeleteTakesWhatHangsOnTheWaybillWithIt) {
  // Rows hang on both waybill 3 and waybill 4; waybill 4's must survive, which shows the delete
  // touches only its own waybill.
  for (const char* s : {
           "insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (1, 3, 0, 10)",
           "insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (2, 4, 0, 10)",
           "insert into AVPARTSKF (PART, KFN) values (1, 1)",
           "insert into AVPARTSKF (PART, KFN) values (2, 1)",
           "insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (3, 1, 2, 0)",
           "insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (4, 1, 2, 0)",
           "insert into OPTPRINTRL (ROADLIST, MINUTIN, MINUTOUT) values (3, 1, 1)",
           "insert into OPTPRINTRL (ROADLIST, MINUTIN, MINUTOUT) values (4, 1, 1)",
       })
    run(QString::fromUtf8(s));
  TfmLsApl w(dm_.context(), may());
  whileOpen(w, [&] {
    ASSERT_TRUE(w.grid()->locate("ROADLIST", 3));
    w.DelActionExecute();  // the question is answered Yes
    EXPECT_EQ(messages_.texts().value(0),
              QStringLiteral("Действительно удалить путевой лист № 000002 от 15.05.2024 ?"));
    // By number, 000003 (key 1) followed 000002 (key 3), so the cursor moves to key 1.
    EXPECT_EQ(shown(w), (QList<int>{2, 1, 4, 7}));
    EXPECT_EQ(w.currentKey(), 1) << "stands on the row that followed";
  });
  // Nothing of waybill 3 is left, its route part 1 included.
  for (const char* sql : {
           "select count(*) from AVROADLIST where ROADLIST=3",
           "select count(*) from AVGSM where ROADLIST=3",
           "select count(*) from AVOBJPL where ROADLIST=3",
           "select count(*) from AVRLPARTS where ROADLIST=3",
           "select count(*) from AVPARTSKF where PART=1",
           "select count(*) from AVRLDOPNORM where ROADLIST=3",
           "select count(*) from OPTPRINTRL where ROADLIST=3",
       })
    EXPECT_EQ(scalar(QString::fromUtf8(sql)).toInt(), 0) << sql;
  EXPECT_EQ(scalar("select count(*) from AVRLPARTS where ROADLIST=4").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from AVPARTSKF where PART=2").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from AVRLDOPNORM where ROADLIST=4").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from OPTPRINTRL where ROADLIST=4").toInt(), 1);
}

// Answers the accounting-date dialog with a date, or with "Нет" when there is none.
void answerAccountingDate(std::optional<QDate> date, QDate* shownDate = nullptr) {
  // Queued before the action that opens the dialog; the handler runs when that dialog shows.
  onNextModal([date, shownDate](QWidget* d) {
    auto* dialog = qobject_cast<TfmSetAccdate*>(d);
    ASSERT_NE(dialog, nullptr);
    // Records the date the dialog opened with before changing it.
    if (shownDate) *shownDate = dialog->dateEdit()->date();
    if (!date) {
      dialog->noButton()->click();
      return;
    }
    dialog->dateEdit()->setDate(*date);
    dialog->continueButton()->click();
  });
}

TEST_F(JournalTest, AccountingDateMovesTheWaybillAndItsFuelLinesAtOnce) {
  const QDate june(2024, 6, 3);
  TfmLsApl w(dm_.context(), may());
  whileOpen(w, [&] {
    ASSERT_TRUE(w.grid()->locate("ROADLIST", 2));
    QDate offered;
    answerAccountingDate(june, &offered);
    // aCalc opens the accounting-date dialog for the current row.
    w.aCalc->trigger();
    EXPECT_EQ(offered, kMay31) << "the dialog starts from the waybill's accounting date";
    EXPECT_EQ(w.currentKey(), 2);
    EXPECT_EQ(w.currentValue("ACCDATE").toDate(), june) << "the journal shows it at once";
  });
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join(" | ").toStdString();
  // Committed: read in a transaction of its own.
  EXPECT_EQ(scalar("select ACCDATE from AVROADLIST where ROADLIST=2").toDate(), june);
  // The waybill's fuel line moved from 1 May to the new date along with the waybill.
  EXPECT_EQ(scalar("select ACCDATE from AVGSM where ROADLIST=2").toDate(), june);
  EXPECT_EQ(scalar("select ACCDATE from AVROADLIST where ROADLIST=1").toDate(), kMay1);

  // No lock stays behind: another workstation changes the waybill at once.
  auto other = base_.connectAgain();
  // A second connection sees the committed row. The update going through shows the journal holds
  // no row lock.
  db::Transaction tr(*other);
  db::Query q(*other, &tr);
  q.setSql("update AVROADLIST set SNUMBER='000010' where ROADLIST=2");
  EXPECT_NO_THROW(q.exec());
  // Rolled back, so the changed number is not kept.
  tr.rollback();
}

TEST_F(JournalTest, AccountingDateCancelledOrRefusedChangesNothing) {
  // With ACCDATE cleared, the dialog opens on the departure date, 15 May.
  run("update AVROADLIST set ACCDATE=NULL where ROADLIST=4");
  TfmLsApl w(dm_.context(), may());
  auto other = base_.connectAgain();
  // Kept open across the window's work, so its update of the fuel line below stays uncommitted and
  // holds that row.
  db::Transaction tr(*other);
  whileOpen(w, [&] {
    // A waybill not yet accounted is offered its departure date.
    ASSERT_TRUE(w.grid()->locate("ROADLIST", 4));
    QDate offered;
    answerAccountingDate(std::nullopt, &offered);
    w.aCalc->trigger();
    EXPECT_EQ(offered, kMay15);
    EXPECT_EQ(messages_.texts(), QStringList{QStringLiteral("Выбор не произведен")});
    EXPECT_FALSE(w.currentValue("ACCDATE").isValid());

    ASSERT_TRUE(w.grid()->locate("ROADLIST", 2));

    // Another workstation is changing the waybill's fuel line: neither row moves.
    db::Query q(*other, &tr);
    // Only the fuel line is taken. Saving the new date must still leave the waybill's own row
    // unchanged, because both are written together.
    q.setSql("update AVGSM set LIT=11 where ROADLIST=2");
    q.exec();
    answerAccountingDate(QDate(2024, 6, 3));
    w.aCalc->trigger();
    // The first message is the refusal ("Выбор не произведен"); the second is the save error.
    ASSERT_EQ(messages_.messages.size(), 2u);
    EXPECT_TRUE(messages_.messages[1].text.startsWith(QStringLiteral("Ошибка сохранения данных.")))
        << messages_.messages[1].text.toStdString();
    EXPECT_EQ(w.currentValue("ACCDATE").toDate(), kMay31);
  });
  // Releases the other connection's hold; the reads below show that neither date moved.
  tr.rollback();
  EXPECT_EQ(scalar("select ACCDATE from AVROADLIST where ROADLIST=2").toDate(), kMay31);
  EXPECT_EQ(scalar("select ACCDATE from AVGSM where ROADLIST=2").toDate(), QDate(2024, 5, 1));
}

// With TPL 0, the form follows the trimmed name, matched in upper case only: "Грузовые" gives 1,
// like an unknown name. TPL 1 to 7 picks the form whatever the name: "АВТОКРАНЫ" with TPL 5 gives
// 9, not 2. TPL 8 falls back to the name.
TEST(PrintFormNo, FollowsTheKindsNameAndItsFormType) {
  using waybillprint::VehicleKind;
  const struct {
    std::optional<VehicleKind> kind;
    int form;
  } cases[] = {
      {std::nullopt, 1},
      {VehicleKind{"ЛЕГКОВЫЕ", 0}, 1},
      {VehicleKind{"  ГРУЗОВЫЕ  ", 0}, 3},
      {VehicleKind{"Грузовые", 0}, 1},
      {VehicleKind{"АВТОКРАНЫ", 0}, 2},
      {VehicleKind{"СПЕЦТЕХНИКА", 0}, 3},
      {VehicleKind{"АВТОБУСЫ", 0}, 4},
      {VehicleKind{"СПЕЦИАЛЬНЫЕ", 0}, 3},
      {VehicleKind{"Тракторы", 0}, 1},
      {VehicleKind{"ЛЕГКОВЫЕ", 1}, 6},
      {VehicleKind{"АВТОБУСЫ", 2}, 5},
      {VehicleKind{"", 3}, 7},
      {VehicleKind{"", 4}, 8},
      {VehicleKind{"АВТОКРАНЫ", 5}, 9},
      {VehicleKind{"", 6}, 10},
      {VehicleKind{"", 7}, 11},
      {VehicleKind{"АВТОБУСЫ", 8}, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(waybillprint::PrintFormNo(c.kind), c.form)
        << (c.kind ? c.kind->name.toStdString() + " " + std::to_string(c.kind->tpl) : "none");
}

// Fronts are printed in row order, then one TurnOver, then reverses in the opposite order and only
// for forms that have one (not 8, 10 or 11). Form 9 rows are collected into one TwoPerPage sheet
// at the end.
TEST(PrintPlan, FrontsThenReversesBackwardsThenTheTwoPerPageSheet) {
  const Step turn{Step::TurnOver, 0, 0, {}};
  auto front = [](int key, int form) { return Step{Step::Front, key, form, {}}; };
  auto reverse = [](int key, int form) { return Step{Step::Reverse, key, form, {}}; };
  auto sheet = [](QList<int> keys) { return Step{Step::TwoPerPage, 0, 9, keys}; };
  const struct {
    const char* what;
    QList<Row> rows;
    waybillprint::Plan plan;
  } cases[] = {
      {"nothing", {}, {}},
      {"passenger cars",
       {{1, 1}, {2, 1}, {3, 3}},
       {front(1, 1), front(2, 1), front(3, 3), turn, reverse(3, 3), reverse(2, 1), reverse(1, 1)}},
      {"two per page only: no turning over", {{1, 9}, {2, 9}}, {sheet({1, 2})}},
      {"two per page first, a truck last: the sheet is still printed",
       {{1, 9}, {2, 3}, {3, 9}},
       {front(2, 3), turn, reverse(2, 3), sheet({1, 3})}},
      {"only the last on two per page",
       {{1, 1}, {2, 9}},
       {front(1, 1), turn, reverse(1, 1), sheet({2})}},
      {"workbook forms have no reverse to turn over for",
       {{1, 8}, {2, 10}, {3, 11}},
       {front(1, 8), front(2, 10), front(3, 11)}},
      {"reverses only of the forms that have one",
       {{1, 8}, {2, 5}, {3, 11}, {4, 7}},
       {front(1, 8), front(2, 5), front(3, 11), front(4, 7), turn, reverse(4, 7), reverse(2, 5)}},
  };
  // When no front has a reverse, or no row is printed singly, the plan has no TurnOver.
  for (const auto& c : cases) EXPECT_EQ(waybillprint::batchPlan(c.rows), c.plan) << c.what;
  // twoPerPagePlan keeps the given order of keys and makes no step for an empty list.
  EXPECT_EQ(waybillprint::twoPerPagePlan({}), waybillprint::Plan{});
  EXPECT_EQ(waybillprint::twoPerPagePlan({4, 2}), waybillprint::Plan{sheet({4, 2})});
}

// Records the plans given to the printer; restores "no printer" afterwards.
struct RecordingPrinter {
  // The first callback receives whole plans with the preview flag; the second receives the key for
  // the appendix.
  RecordingPrinter() {
    waybillprint::setPrinter(
        {[this](FrameworkContext&, const waybillprint::Plan& p, bool preview, QWidget*) {
           plans << p;
           previews << preview;
         },
         [this](FrameworkContext&, int key, QWidget*) { appendices << key; }});
  }
  // Resets the printer, so actions triggered afterwards report again that printing is unavailable.
  ~RecordingPrinter() { waybillprint::setPrinter({}); }
  QList<waybillprint::Plan> plans;
  QList<bool> previews;
  QList<int> appendices;
};

TEST_F(JournalTest, PrintActionsWalkTheRowsShown) {
  // Waybill 3's vehicle is of a kind printed two to a sheet; 2 and 7 are trucks.
  journal::Filter f = may();
  f.order = journal::kByDeparture;  // 1, 7, 4, 3, 2
  TfmLsApl w(dm_.context(), f);
  whileOpen(w, [&] {
    // Each row pairs the key with its form. Vehicles 1 and 4 are kind 1, passenger cars (form 1);
    // vehicle 2's padded kind is a truck (3); vehicle 3's kind has TPL 5 (9).
    EXPECT_EQ(w.printRows(), (QList<Row>{{1, 1}, {7, 3}, {4, 1}, {3, 9}, {2, 3}}));

    // Until the forms are there, each action says so.
    w.aPrint->trigger();
    w.aPrintSel->trigger();
    w.aPrnPrilPL->trigger();
    EXPECT_EQ(messages_.texts(),
              (QStringList{
                  QStringLiteral("Функция \"Печать п/л\" пока недоступна в этой версии программы."),
                  QStringLiteral(
                      "Функция \"Печатать по 2 на А4\" пока недоступна в этой версии программы."),
                  QStringLiteral("Функция \"Печать приложения к путевым листам\" пока недоступна "
                                 "в этой версии программы.")}));

    // From here on, every print action reaches the recorder instead of reporting that it is
    // unavailable.
    RecordingPrinter printer;
    messages_.messages.clear();
    messages_.answers = {msg::Cancel, msg::No};
    w.aPrint->trigger();  // Cancel: nothing printed
    EXPECT_TRUE(printer.plans.isEmpty());
    w.aPrint->trigger();  // No: with preview
    ASSERT_EQ(printer.plans.size(), 1);
    EXPECT_TRUE(printer.previews.value(0));
    EXPECT_EQ(printer.plans[0], waybillprint::batchPlan(w.printRows()));
    EXPECT_EQ(messages_.texts(),
              (QStringList{waybillprint::kPreviewQuestion, waybillprint::kPreviewQuestion}));

    // Every row shown goes on two-per-page sheets in the shown order, whatever its form.
    w.aPrintSel->trigger();  // every row, without preview, nothing asked
    ASSERT_EQ(printer.plans.size(), 2);
    EXPECT_FALSE(printer.previews.value(1));
    EXPECT_EQ(printer.plans[1], waybillprint::twoPerPagePlan({1, 7, 4, 3, 2}));

    // The appendix is printed for the current row only.
    ASSERT_TRUE(w.grid()->locate("ROADLIST", 4));
    w.aPrnPrilPL->trigger();
    EXPECT_EQ(printer.appendices, QList<int>{4});
  });
}

// Vehicle 99 does not exist, so the journal opens empty.
TEST_F(JournalTest, AnEmptyJournalOffersNoWaybillActions) {
  journal::Filter f = may();
  f.car = 99;
  TfmLsApl w(dm_.context(), f);
  whileOpen(w, [&] {
    EXPECT_EQ(w.statusText(), QStringLiteral("Нет записей"));
    for (QAction* a : {w.aCalc, w.aPrint, w.aPrnPrilPL, w.aPrintSel})
      EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // Adding a waybill needs no row, so it stays enabled.
    EXPECT_TRUE(w.addAction_->isEnabled());
  });
}

}  // namespace

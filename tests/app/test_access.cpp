/*
 * Tests the rights rule that narrows lists by subdivision, the user store that adds, edits and
 * deletes users and their rights, and the access window and user editor, all against a real test
 * database. The AccessTest fixture connects a data module to a fresh TestDatabase and inserts
 * kFixture. It reads results back through the test database's own connection and commits after
 * each statement, so every check sees committed data. Case tables are walked row by row, and each
 * case's name goes into its failure messages. The window tests drive widgets with QTest and
 * capture message boxes with MessageRecorder, which also supplies the answers to confirmations.
 */
#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/rights.h"
#include "app/user.h"
#include "platform/dberror.h"
#include "platform/passwordhash.h"
#include "platform/query.h"
#include "shell/fmaccess.h"
#include "shell/fmusredit.h"
#include "support/messagerecorder.h"
#include "support/testdatabase.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

using testsupport::MessageRecorder;
using testsupport::TestDatabase;

namespace {

// Subdivisions 1 and 2, and 3 dismissed. Петров (2) may see 1 and 3, Сидоров (3) nothing; the
// administrator's own rights row has no effect. Vehicles and drivers in each subdivision, in 0
// and in none; a waybill for each of the first four vehicles.
const char* const kFixture[] = {
    "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (1, 0, 'Цех 1')",
    "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (2, 0, 'Цех 2')",
    "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (3, 1, 'Закрытый')",
    "insert into USERS (USR, N, PASS, TYP, DEF) values (2, 'Петров', 'п', 1, 'Механик')",
    "insert into USERS (USR, N, PASS, TYP, DEF) values (3, 'Сидоров', '', 1, 'Диспетчер')",
    "insert into RIGHTS (USR, SUBDIV) values (2, 1)",
    "insert into RIGHTS (USR, SUBDIV) values (2, 3)",
    "insert into RIGHTS (USR, SUBDIV) values (1, 2)",
    "insert into AVCAR (CAR, DISMISS, SUBDIV, STNUMBER) values (1, 0, 1, 'А001')",
    "insert into AVCAR (CAR, DISMISS, SUBDIV, STNUMBER) values (2, 0, 2, 'А002')",
    "insert into AVCAR (CAR, DISMISS, SUBDIV, STNUMBER) values (3, 0, 0, 'А003')",
    "insert into AVCAR (CAR, DISMISS, SUBDIV, STNUMBER) values (4, 0, null, 'А004')",
    "insert into AVCAR (CAR, DISMISS, SUBDIV, STNUMBER) values (5, 0, 3, 'А005')",
    "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS) values (1, 0, 1, 'Иванов')",
    "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS) values (2, 0, 2, 'Козлов')",
    "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS) values (3, 0, 0, 'Орлов')",
    "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS) values (4, 0, null, 'Попов')",
    "insert into AVROADLIST (ROADLIST, CAR) values (10, 1)",
    "insert into AVROADLIST (ROADLIST, CAR) values (20, 2)",
    "insert into AVROADLIST (ROADLIST, CAR) values (30, 3)",
    "insert into AVROADLIST (ROADLIST, CAR) values (40, 4)",
};

using Keys = QList<int>;

// Members are built in declaration order. dir_ and bsp_ therefore exist before dm_, which takes
// the ini path and bsp_ in its constructor, and store_ comes after dm_ because it uses dm_'s
// transaction.
class AccessTest : public ::testing::Test {
 protected:
  // The data module logs in with the target's credentials before the fixture rows go in, and each
  // fixture row is committed on its own.
  AccessTest() : dm_(dir_.filePath("Ini.ini"), bsp_) {
    const testsupport::Target t = testsupport::target();
    dm_.DB.setDatabaseName(base_.path());
    dm_.DB.setLogin(t.user, t.password);
    dm_.DB.connect();
    for (const char* s : kFixture) run(s);
  }

  // Runs one statement on the test database's connection and commits at once, so the data module's
  // next transaction sees the change.
  void run(const QString& sql) {
    db::Query q(base_.db());
    q.setSql(sql);
    q.exec();
    base_.tr().commit();
  }

  // The first column of every row, read as another workstation sees the committed data.
  Keys keys(const QString& sql) {
    db::Query q(base_.db());
    q.setSql(sql);
    Keys out;
    // Reads only the first column; counts and keys alike come back as a list of ints.
    for (q.open(); !q.eof(); q.next()) out << int(q.field(0).asInt());
    base_.tr().commit();
    return out;
  }
  // The subdivisions granted to usr, in ascending order.
  Keys rightsOf(int usr) {
    return keys(QString("select SUBDIV from RIGHTS where USR=%1 order by SUBDIV").arg(usr));
  }
  Keys users() { return keys("select USR from USERS order by USR"); }

  TestDatabase base_;  // outlives the data module's connection to it
  QTemporaryDir dir_;
  TBsp bsp_;
  TDM dm_;
  UserStore store_{dm_.IBTransaction};
};

// Sets only key and kind. In these cases kind 0 is unrestricted, and kinds 1 and 2 are both
// restricted (see isRestricted below).
TUser user(int usr, int typ) {
  TUser u;
  u.usr = usr;
  u.typ = typ;
  return u;
}

// Puts " and " before a non-empty rule. The administrator's rule is empty, so the query keeps only
// its own where clause.
QString andAlso(const QString& condition) {
  return condition.isEmpty() ? QString() : " and " + condition;
}

// ------------------------------------------------------------------------------ the rights rule

TEST(RightsRule, FragmentsForEachKindOfUser) {
  // Restricted kinds get a left join on RIGHTS plus a condition. subdivisionCondition carries its
  // own where and DISMISS=0, while the vehicle and driver conditions are bare expressions that
  // also let subdivision 0 and null through. Kind 0 gets empty strings for every fragment.
  const TUser restricted = user(7, 1);
  const TUser otherKind = user(12, 2);
  const TUser admin = user(5, 0);
  const struct {
    QString fragment;
    const char* expected;
  } cases[] = {
      {rights::subdivisionJoin(restricted),
       " left join RIGHTS rs on rs.SUBDIV=sv.SUBDIV and rs.USR=7"},
      {rights::subdivisionCondition(restricted), " where DISMISS=0 and rs.SUBDIV is not NULL"},
      {rights::vehicleJoin(restricted), " left join RIGHTS rs on rs.SUBDIV=CR.SUBDIV and rs.USR=7"},
      {rights::vehicleCondition(restricted),
       "(rs.SUBDIV is not NULL or CR.SUBDIV=0 or CR.SUBDIV is NULL)"},
      {rights::driverJoin(restricted), " left join RIGHTS rs on rs.SUBDIV=drv.SUBDIV and rs.USR=7"},
      {rights::driverCondition(restricted),
       "(rs.SUBDIV is not NULL or drv.SUBDIV=0 or drv.SUBDIV is NULL)"},
      {rights::vehicleJoin(otherKind, "A", "r2"),
       " left join RIGHTS r2 on r2.SUBDIV=A.SUBDIV and r2.USR=12"},
      {rights::vehicleCondition(otherKind, "A", "r2"),
       "(r2.SUBDIV is not NULL or A.SUBDIV=0 or A.SUBDIV is NULL)"},
      {rights::subdivisionCondition(otherKind, "r2"), " where DISMISS=0 and r2.SUBDIV is not NULL"},
      {rights::subdivisionJoin(admin), ""},
      {rights::subdivisionCondition(admin), ""},
      {rights::vehicleJoin(admin), ""},
      {rights::vehicleCondition(admin), ""},
      {rights::driverJoin(admin), ""},
      {rights::driverCondition(admin), ""},
  };
  // Fragments are compared as exact strings, leading spaces included, since callers paste them
  // directly into SQL.
  for (const auto& c : cases) EXPECT_EQ(c.fragment, QString::fromUtf8(c.expected));
  EXPECT_TRUE(rights::isRestricted(otherKind));
  EXPECT_FALSE(rights::isRestricted(admin));
}

TEST_F(AccessTest, RightsRuleNarrowsRealQueries) {
  // Expected from kFixture. The administrator sees both open subdivisions and every vehicle. User
  // 2 holds rights to 1 and 3, but dismissed subdivision 3 drops out of the subdivision list while
  // its vehicle 5 stays. Vehicles and drivers in subdivision 0 or in none are visible to everyone.
  // User 1's own rights row narrows nothing.
  const struct {
    const char* who;
    TUser u;
    Keys subdivs, cars, drivers, waybills;
  } cases[] = {
      {"administrator", user(1, 0), {1, 2}, {1, 2, 3, 4, 5}, {1, 2, 3, 4}, {10, 20, 30, 40}},
      {"restricted with rights", user(2, 1), {1}, {1, 3, 4, 5}, {1, 3, 4}, {10, 30, 40}},
      {"restricted without rights", user(3, 1), {}, {3, 4}, {3, 4}, {30, 40}},
  };
  for (const auto& c : cases) {
    const TUser& u = c.u;
    // As the lists build them: the administrator's subdivision list has its own condition.
    const QString subdivs =
        rights::isRestricted(u)
            ? "select sv.SUBDIV,sv.DISMISS,sv.NAME,sv.FNAME from AVSUBDIV sv" +
                  rights::subdivisionJoin(u) + rights::subdivisionCondition(u) + " order by SUBDIV"
            : QString(
                  "select SUBDIV,DISMISS,NAME,FNAME from AVSUBDIV where DISMISS=0 order by "
                  "SUBDIV");
    EXPECT_EQ(keys(subdivs), c.subdivs) << c.who;
    // The vehicle list query, using the default aliases CR and rs.
    EXPECT_EQ(keys("select CR.CAR,MRK.NAME from AVCAR CR left join AVMARK MRK on "
                   "MRK.MARK=CR.MARK" +
                   rights::vehicleJoin(u) + " where  CR.DISMISS=0" +
                   andAlso(rights::vehicleCondition(u)) + " order by CR.CAR"),
              c.cars)
        << c.who;
    // The caller's own aliases.
    EXPECT_EQ(
        keys("select A.CAR from AVCAR A" + rights::vehicleJoin(u, "A", "g") + " where A.DISMISS=0" +
             andAlso(rights::vehicleCondition(u, "A", "g")) + " order by A.CAR"),
        c.cars)
        << c.who;
    // Drivers follow the same rule through the drv alias.
    EXPECT_EQ(keys("select drv.DRIVER from AVDRIVER drv" + rights::driverJoin(u) +
                   " where DISMISS=0" + andAlso(rights::driverCondition(u)) + " order by DRIVER"),
              c.drivers)
        << c.who;
    // Waybills take their vehicle's subdivision through the CR join, so waybill 20 of vehicle 2 is
    // hidden from both restricted users.
    EXPECT_EQ(keys("select PL.ROADLIST from AVROADLIST PL left join AVCAR CR on CR.CAR=PL.CAR "
                   "left join AVDRIVER DR on DR.DRIVER=PL.DRIVER" +
                   rights::vehicleJoin(u) + "\n where PL.ROADLIST>0" +
                   andAlso(rights::vehicleCondition(u)) + " order by PL.ROADLIST"),
              c.waybills)
        << c.who;
  }
}

// Vehicle lists and the work on waybills take the rule from the rights: the vehicles of granted
// subdivisions or of none, and the waybills of those vehicles (a waybill whose vehicle is
// missing is the administrator's alone).
TEST_F(AccessTest, VehicleListsAndWaybillWorkTakeTheOneRule) {
  // Vehicle 99 has no row, so the left join leaves CR.CAR null for waybill 50.
  run("insert into AVROADLIST (ROADLIST, CAR) values (50, 99)");
  // With no user, visibleVehicles leaves all five vehicles, and waybills are not checked.
  const struct {
    const char* who;
    std::optional<TUser> u;
    Keys cars, waybills;
  } cases[] = {
      {"nobody", std::nullopt, {1, 2, 3, 4, 5}, {}},
      {"administrator", user(1, 0), {1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}},
      {"restricted with rights", user(2, 1), {1, 3, 4, 5}, {10, 30, 40}},
      {"restricted without rights", user(3, 1), {3, 4}, {30, 40}},
  };
  for (const auto& c : cases) {
    // A null pointer stands for no user.
    const TUser* u = c.u ? &*c.u : nullptr;
    // The prefix is pasted in front of the column names: empty for bare columns, and "CR." with
    // its dot for an aliased table.
    EXPECT_EQ(keys("select CAR from AVCAR where DISMISS=0" +
                   andAlso(rights::visibleVehicles(u, QString())) + " order by CAR"),
              c.cars)
        << c.who;
    EXPECT_EQ(keys("select CR.CAR from AVCAR CR where CR.DISMISS=0" +
                   andAlso(rights::visibleVehicles(u, "CR.")) + " order by CR.CAR"),
              c.cars)
        << c.who;
    // visibleWaybills needs a user, so the "nobody" case stops here.
    if (!u) continue;
    EXPECT_EQ(keys("select rl.ROADLIST from AVROADLIST rl left join AVCAR CR on CR.CAR=rl.CAR "
                   "where rl.ROADLIST>0" +
                   andAlso(rights::visibleWaybills(*u)) + " order by rl.ROADLIST"),
              c.waybills)
        << c.who;
  }
  // The rule uses a subquery on RIGHTS rather than a join, so the caller only needs the vehicle
  // columns under alias V. "V.CAR is not null" is what excludes waybills with no vehicle.
  EXPECT_EQ(rights::visibleWaybills(user(7, 1), "V"),
            "V.CAR is not null and (V.SUBDIV=0 or V.SUBDIV is NULL or V.SUBDIV in (select "
            "rs.SUBDIV from RIGHTS rs where rs.USR=7))");
}

// ------------------------------------------------------------------------------ the user store

TEST_F(AccessTest, NextKeyIsOneAboveTheLowestKeyWithAFreeSuccessor) {
  // nextKey fills the first gap. With {1,3,4}, the successor of 1 is free, giving 2. With
  // {1,2,3,7}, the successor of 3 is free, giving 4. With no gap in 1 to 5, the result is 6.
  const struct {
    Keys present;
    int next;
  } cases[] = {{{1, 2, 4}, 3}, {{1, 2, 3, 4, 5}, 6}, {{1}, 2}, {{1, 3, 4}, 2}, {{1, 2, 3, 7}, 4}};
  auto setUsers = [&](const Keys& present) {
    // User 1 always stays, and only keys above 1 are inserted.
    run("delete from USERS where USR > 1");
    for (int k : present)
      if (k > 1) run(QString("insert into USERS (USR, N, TYP) values (%1, 'u%1', 1)").arg(k));
  };
  for (const auto& c : cases) {
    setUsers(c.present);
    EXPECT_EQ(store_.nextKey(), c.next) << c.next;
  }
  // After deleting 3 out of 1 to 5 the next user gets 3.
  setUsers({1, 2, 3, 4, 5});
  // Removing 3 opens a gap after 2, and saving under key 0 creates the new user with key 3.
  EXPECT_TRUE(store_.remove(3));
  EXPECT_EQ(store_.nextKey(), 3);
  UserEntry e{"Новый", "", "", 1, ""};
  EXPECT_EQ(store_.save(0, e).key, 3);
}

// The checks run in order. An empty or blank name is refused before a password mismatch is. The
// name must then differ, ignoring case, from every other user's name, user 1's included. A user's
// own name in another case passes. A refusal saves nothing and returns key 0.
TEST_F(AccessTest, SaveChecksAndTheirMessages) {
  const struct {
    const char* what;
    int usr;
    UserEntry entry;
    QString refusal;
  } cases[] = {
      {"empty name", 0, {"", "a", "a", 1, ""}, UserStore::kEmptyName},
      {"blank name", 0, {"   ", "a", "a", 1, ""}, UserStore::kEmptyName},
      {"empty name before mismatch", 0, {"", "a", "b", 1, ""}, UserStore::kEmptyName},
      {"mismatch", 0, {"Кузнецов", "Secret", "secret", 1, ""}, UserStore::kPasswordMismatch},
      {"same name in other case on add", 0, {"ПЕТРОВ", "", "", 1, ""}, UserStore::kDuplicateName},
      {"built-in name in lower case", 0, {"iuc_ckgqbw", "", "", 0, ""}, UserStore::kDuplicateName},
      {"another user's name on edit", 3, {"пЕТРОВ", "", "", 1, ""}, UserStore::kDuplicateName},
      {"own name in other case on edit", 2, {"ПЕТРОВ", "п2", "п2", 1, "Механик"}, ""},
      {"empty password with empty confirmation", 0, {"Кузнецов", "", "", 1, "Водитель"}, ""},
  };
  // Each case is checked against the user list read just before it, so a refusal is shown to leave
  // no trace.
  for (const auto& c : cases) {
    const Keys before = users();
    const SaveOutcome outcome = store_.save(c.usr, c.entry);
    EXPECT_EQ(outcome.refusal, c.refusal) << c.what;
    EXPECT_EQ(outcome.saved(), c.refusal.isEmpty()) << c.what;
    if (!outcome.saved()) {
      EXPECT_EQ(outcome.key, 0) << c.what;
      EXPECT_EQ(users(), before) << c.what;
    }
  }
  // The saved rows, read back: the name as typed, the empty password as an empty one, each
  // kept only as its hash.
  const UserRecord edited = store_.load(2);
  // The name is stored as typed, all in capitals.
  EXPECT_EQ(edited.name, "ПЕТРОВ");
  EXPECT_TRUE(verifyPassword(edited.passwordHash, "п2"));
  EXPECT_FALSE(verifyPassword(edited.passwordHash, "п"));
  // The added user got 4, the first free key after 1 to 3.
  const UserRecord added = store_.load(4);
  EXPECT_EQ(added.name, "Кузнецов");
  // An empty password is hashed too: the hash accepts "" and rejects a single space.
  EXPECT_TRUE(verifyPassword(added.passwordHash, ""));
  EXPECT_FALSE(verifyPassword(added.passwordHash, " "));
  EXPECT_EQ(added.typ, 1);
  EXPECT_EQ(added.def, "Водитель");
  // New rows leave the plain PASS column null and fill only PASSHASH.
  EXPECT_EQ(keys("select count(*) from USERS where N = 'Кузнецов' and PASS is null and "
                 "PASSHASH is not null"),
            Keys({1}));
  EXPECT_EQ(keys("select USR from USERS where PASS is not null and USR in (2, 4)"), Keys());
}

TEST_F(AccessTest, BuiltInAdministratorKeepsNameAndKindAndCannotBeDeleted) {
  // User 1 is sent a new name and kind 1 along with a new password and description.
  const SaveOutcome outcome = store_.save(1, {"Другой", "new", "new", 1, "Главный"});
  ASSERT_TRUE(outcome.saved());
  EXPECT_EQ(outcome.key, 1);
  const UserRecord r = store_.load(1);
  // Only the password and description are changed: the name and kind 0 stay as they were.
  EXPECT_EQ(r.name, "IUC_CKGQBW");
  EXPECT_EQ(r.typ, 0);
  EXPECT_TRUE(verifyPassword(r.passwordHash, "new"));
  EXPECT_FALSE(verifyPassword(r.passwordHash, "mirtbox"));
  EXPECT_EQ(r.def, "Главный");
  // remove refuses user 1 and leaves the list unchanged.
  EXPECT_FALSE(store_.remove(1));
  EXPECT_EQ(users(), Keys({1, 2, 3}));
}

TEST_F(AccessTest, EditOfAUserDeletedElsewhereFailsInsteadOfSavingNothing) {
  // The row vanishes behind the store's back. load and save of that row then throw DbError, and
  // the save's transaction is rolled back.
  run("delete from USERS where USR = 3");
  EXPECT_THROW(store_.load(3), db::DbError);
  EXPECT_THROW(store_.save(3, {"Сидоров", "", "", 1, ""}), db::DbError);
  EXPECT_FALSE(dm_.IBTransaction.inTransaction());  // rolled back
  EXPECT_EQ(users(), Keys({1, 2}));
}

TEST_F(AccessTest, DeleteRemovesTheRightsSoAReusedKeyStartsWithout) {
  // A stray rights row is added for key 4, which has no user yet. Removing user 2 removes only
  // user 2's rights; user 1's row stays. By the time new users take keys 2 and 4, neither has any
  // rights, so a reused key inherits nothing.
  ASSERT_EQ(rightsOf(2), Keys({1, 3}));
  run("insert into RIGHTS (USR, SUBDIV) values (4, 2)");  // left behind by an older program
  EXPECT_TRUE(store_.remove(2));
  EXPECT_EQ(users(), Keys({1, 3}));
  EXPECT_TRUE(rightsOf(2).isEmpty());
  EXPECT_EQ(rightsOf(1), Keys({2}));

  const SaveOutcome reused = store_.save(0, {"Новиков", "", "", 1, ""});
  ASSERT_EQ(reused.key, 2);
  EXPECT_TRUE(rightsOf(2).isEmpty());
  const SaveOutcome next = store_.save(0, {"Егоров", "", "", 1, ""});
  ASSERT_EQ(next.key, 4);
  EXPECT_TRUE(rightsOf(4).isEmpty());
}

TEST_F(AccessTest, KeyTakenByAnotherWorkstationIsChosenAgain) {
  // A second connection plays another workstation inserting users.
  auto other = base_.connectAgain();
  db::Transaction otherTr(*other);
  db::Query otherInsert(*other, &otherTr);
  otherInsert.setSql("insert into USERS (USR, N, TYP) values (:USR, :N, 1)");
  // Inserts key on the other connection and commits only when asked.
  auto takeFirst = [&](int key, bool commit) {
    otherInsert.param("USR").setInt(key);
    otherInsert.param("N").setString(QString("Соседний %1").arg(key));
    otherInsert.exec();
    if (commit) otherTr.commit();
  };

  // The other workstation commits the key between our choice and our insert.
  int chosen = 0;
  // The first key chosen is committed elsewhere before it is returned, so the store's insert
  // collides and it chooses again. That makes two choices and ends with key 5.
  store_.setKeyChooser([&] {
    const int key = store_.nextKey();
    if (chosen++ == 0) takeFirst(key, true);
    return key;
  });
  SaveOutcome outcome = store_.save(0, {"Первый", "", "", 1, ""});
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(outcome.key, 5);
  EXPECT_EQ(users(), Keys({1, 2, 3, 4, 5}));

  // The other workstation has inserted the key and not yet committed: invisible to nextKey.
  store_.setKeyChooser({});
  takeFirst(6, false);
  outcome = store_.save(0, {"Второй", "", "", 1, ""});
  EXPECT_EQ(outcome.key, 7);
  otherTr.commit();
  EXPECT_EQ(users(), Keys({1, 2, 3, 4, 5, 6, 7}));

  // A few attempts, then the failure is shown rather than lost.
  int attempts = 0;
  // Every key is taken before it is returned, so every attempt collides.
  store_.setKeyChooser([&] {
    ++attempts;
    const int key = store_.nextKey();
    takeFirst(key, true);
    return key;
  });
  try {
    store_.save(0, {"Третий", "", "", 1, ""});
    ADD_FAILURE() << "saved although every key was taken";
  } catch (const db::DbError& e) {
    // After kKeyAttempts tries, save lets the database error out with its SQL code, and no row
    // with that name is left.
    EXPECT_EQ(e.sqlCode(), -803);
  }
  EXPECT_EQ(attempts, UserStore::kKeyAttempts);
  EXPECT_EQ(keys("select count(*) from USERS where N = 'Третий'"), Keys({0}));
}

TEST_F(AccessTest, GrantAndWithdraw) {
  // grant returns true only when it inserts a row. A repeat, or subdivision 0 (which is not in
  // AVSUBDIV), returns false and changes nothing.
  EXPECT_TRUE(store_.grant(3, 2));
  EXPECT_FALSE(store_.grant(3, 2));  // once is enough; the second changes nothing
  EXPECT_EQ(rightsOf(3), Keys({2}));
  EXPECT_FALSE(store_.grant(3, 0));
  EXPECT_EQ(rightsOf(3), Keys({2}));

  // Every subdivision, dismissed ones too; then nothing more to insert, and still committed.
  EXPECT_EQ(store_.grantAll(3), 2);
  EXPECT_EQ(rightsOf(3), Keys({1, 2, 3}));
  EXPECT_EQ(store_.grantAll(3), 0);
  EXPECT_EQ(rightsOf(3), Keys({1, 2, 3}));
  EXPECT_FALSE(dm_.IBTransaction.inTransaction());

  // withdraw returns false when there is no such right.
  EXPECT_TRUE(store_.withdraw(3, 2));
  EXPECT_FALSE(store_.withdraw(3, 2));
  EXPECT_EQ(rightsOf(3), Keys({1, 3}));
  store_.withdrawAll(3);
  EXPECT_TRUE(rightsOf(3).isEmpty());
  EXPECT_EQ(rightsOf(2), Keys({1, 3}));  // nobody else's
}

// ---------------------------------------------------------------------------------- windows

// Typed text as key presses; QTest::keyClicks sends only Latin-1 characters.
void type(QWidget* w, const QString& text) {
  // Sends one key event per character, carrying its text, so Cyrillic and ₽ reach the widget.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), {});
}

// The display text of one cell of a grid.
QString cell(const QueryGrid* grid, int row, int column) {
  return grid->model()->index(row, column).data().toString();
}

TEST_F(AccessTest, AccessWindowFollowsTheCurrentUserAndPutsTheListsBack) {
  MessageRecorder messages;
  TfmAccess w(dm_);
  int edited = -1;
  // Stands in for the user editor dialog. Key 0 adds a user through the store and returns the new
  // key; any other key is returned as if it had been edited.
  w.setUserEditor([&](int key) {
    edited = key;
    return key == 0 ? store_.save(0, {"Андреев", "", "", 1, ""}).key : key;
  });
  w.openLists();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "Управление доступом к подсистеме");
  const QAbstractItemModel* userList = w.usersGrid()->model();
  EXPECT_EQ(userList->headerData(0, Qt::Horizontal).toString(), "Пользователь");
  EXPECT_EQ(userList->headerData(1, Qt::Horizontal).toString(), "Уровень доступа");
  EXPECT_EQ(userList->headerData(2, Qt::Horizontal).toString(), "Описание");

  // The built-in administrator first (Latin before Cyrillic): it cannot be deleted.
  EXPECT_EQ(w.currentUser(), 1);
  EXPECT_EQ(cell(w.usersGrid(), 0, 1), "Администратор");
  EXPECT_FALSE(w.deleteButton()->isEnabled());
  // The granted list follows the current user and shows user 1's own right, subdivision 2.
  EXPECT_EQ(cell(w.grantedGrid(), 0, 0), "Цех 2");

  // Moving down selects user 2, and the granted list reloads with that user's two rights.
  QTest::keyClick(w.usersGrid(), Qt::Key_Down);
  EXPECT_EQ(w.currentUser(), 2);
  EXPECT_EQ(cell(w.usersGrid(), 1, 1), "Пользователь");
  EXPECT_TRUE(w.deleteButton()->isEnabled());
  ASSERT_EQ(w.grantedGrid()->model()->rowCount(), 2);
  EXPECT_EQ(cell(w.grantedGrid(), 0, 0), "Закрытый");

  // ">>" on a subdivision already granted: nothing happens, nothing is said.
  EXPECT_EQ(w.currentSubdiv(), 3);  // "Закрытый" is first by name
  // Granting a subdivision that is already held leaves the rights unchanged.
  QTest::mouseClick(w.grantButton(), Qt::LeftButton);
  EXPECT_EQ(rightsOf(2), Keys({1, 3}));
  // Ctrl+End goes to the last row by name. The subdivision list includes the dismissed one.
  QTest::keyClick(w.subdivGrid(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(w.currentSubdiv(), 2);
  QTest::mouseClick(w.grantButton(), Qt::LeftButton);
  EXPECT_EQ(rightsOf(2), Keys({1, 2, 3}));
  // Reopened on the same rows, the new right current.
  EXPECT_EQ(w.currentUser(), 2);
  EXPECT_EQ(w.currentSubdiv(), 2);
  EXPECT_EQ(w.currentGranted(), 2);
  // Withdraw removes the current granted row, subdivision 2.
  QTest::mouseClick(w.withdrawButton(), Qt::LeftButton);
  EXPECT_EQ(rightsOf(2), Keys({1, 3}));
  QTest::mouseClick(w.withdrawAllButton(), Qt::LeftButton);
  EXPECT_TRUE(rightsOf(2).isEmpty());
  EXPECT_EQ(w.grantedGrid()->model()->rowCount(), 0);
  // Grant all adds every subdivision, the dismissed one too.
  QTest::mouseClick(w.grantAllButton(), Qt::LeftButton);
  EXPECT_EQ(rightsOf(2), Keys({1, 2, 3}));
  EXPECT_EQ(w.grantedGrid()->model()->rowCount(), 3);

  // Adding puts the list on the new user.
  QTest::mouseClick(w.addButton(), Qt::LeftButton);
  // The editor was called with key 0, and the list then moved to the new user, key 4.
  EXPECT_EQ(edited, 0);
  EXPECT_EQ(w.currentUser(), 4);
  EXPECT_EQ(cell(w.usersGrid(), w.usersGrid()->currentIndex().row(), 0), "Андреев");
  QTest::mouseClick(w.editButton(), Qt::LeftButton);
  EXPECT_EQ(edited, 4);
  EXPECT_EQ(w.currentUser(), 4);

  // Delete asks first; "No" leaves the user.
  w.usersGrid()->locate("USR", 2);
  // The answer given to the next confirmation the window asks.
  messages.answers = {msg::No};
  QTest::mouseClick(w.deleteButton(), Qt::LeftButton);
  EXPECT_EQ(users(), Keys({1, 2, 3, 4}));
  messages.answers = {msg::Yes};
  QTest::mouseClick(w.deleteButton(), Qt::LeftButton);
  EXPECT_EQ(users(), Keys({1, 3, 4}));
  EXPECT_TRUE(rightsOf(2).isEmpty());
  EXPECT_EQ(w.currentUser(), 1);  // back on the first row
  EXPECT_FALSE(w.deleteButton()->isEnabled());
  // Both delete attempts asked the same Yes/No question, whatever the answer.
  ASSERT_EQ(messages.messages.size(), 2u);
  for (const auto& m : messages.messages) {
    EXPECT_EQ(m.kind, msg::Kind::Confirmation);
    EXPECT_EQ(m.text, "Удалить выбранного пользователя?");
    EXPECT_EQ(m.buttons, msg::Yes | msg::No);
  }
}

TEST_F(AccessTest, UserEditorGuardsTheBuiltInAdministratorAndKeepsTypedTextOnFailure) {
  MessageRecorder messages;
  {
    // For user 1, the name and kind are read-only, while the password and comment stay editable.
    TfmUsrEdit admin(dm_, 1);
    EXPECT_EQ(admin.windowTitle(), "Редактирование пользователя");
    EXPECT_EQ(admin.nameEdit()->text(), "IUC_CKGQBW");
    EXPECT_FALSE(admin.nameEdit()->isEnabled());
    EXPECT_FALSE(admin.kindBox()->isEnabled());
    EXPECT_EQ(admin.kindGroup()->checkedId(), 0);
    EXPECT_TRUE(admin.passwordEdit()->isEnabled());
    EXPECT_TRUE(admin.commentEdit()->isEnabled());
    EXPECT_EQ(admin.commentEdit()->toPlainText(), "Администратор комплекса");
  }
  {
    TfmUsrEdit other(dm_, 2);
    EXPECT_TRUE(other.nameEdit()->isEnabled());
    EXPECT_TRUE(other.kindBox()->isEnabled());
    EXPECT_EQ(other.kindGroup()->checkedId(), 1);
    // Only hashes are kept: nothing of the password is shown.
    EXPECT_EQ(other.passwordEdit()->text(), "");
    EXPECT_EQ(other.confirmationEdit()->text(), "");
  }

  TfmUsrEdit w(dm_, 0);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "Добавление пользователя");
  // A new window shows the add title.
  EXPECT_EQ(w.kindGroup()->checkedId(), 1);  // a new user starts restricted
  // The column sizes bound what can be typed.
  EXPECT_EQ(w.nameEdit()->maxLength(), 30);
  EXPECT_EQ(w.passwordEdit()->maxLength(), 20);
  EXPECT_EQ(w.passwordEdit()->echoMode(), QLineEdit::Password);
  w.commentEdit()->setPlainText(QString(250, 'x'));
  // 250 characters are cut to 200.
  EXPECT_EQ(w.commentEdit()->toPlainText().size(), 200);
  w.commentEdit()->clear();
  // Enter moves on to the next field; it does not save.
  w.nameEdit()->setFocus();
  QTest::keyClick(w.nameEdit(), Qt::Key_Return);
  EXPECT_TRUE(w.passwordEdit()->hasFocus());
  EXPECT_TRUE(w.isVisible());
  // The Cyrillic name needs type; the Latin password can use keyClicks.
  type(w.nameEdit(), "Кассир");
  QTest::keyClicks(w.passwordEdit(), "abc");
  QTest::keyClicks(w.confirmationEdit(), "abd");
  QTest::mouseClick(w.kindGroup()->button(1), Qt::LeftButton);
  type(w.commentEdit(), "Касса 2, ₽");

  // A refused check.
  QTest::mouseClick(w.saveButton(), Qt::LeftButton);
  // Only the mismatch message is shown, and nothing is saved.
  EXPECT_EQ(messages.texts(), QStringList{UserStore::kPasswordMismatch});
  // A failed save: the comment holds a character the database's code page lacks.
  w.confirmationEdit()->clear();
  QTest::keyClicks(w.confirmationEdit(), "abc");
  QTest::mouseClick(w.saveButton(), Qt::LeftButton);
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[1].kind, msg::Kind::Error);
  // The error text includes the character the database refused.
  EXPECT_TRUE(messages.messages[1].text.contains("₽"));
  EXPECT_FALSE(dm_.IBTransaction.inTransaction());  // rolled back
  EXPECT_EQ(users(), Keys({1, 2, 3}));

  // Still open, with everything as typed.
  EXPECT_TRUE(w.isVisible());
  // Nothing was saved, so there is no key yet.
  EXPECT_EQ(w.savedKey(), 0);
  EXPECT_EQ(w.nameEdit()->text(), "Кассир");
  EXPECT_EQ(w.passwordEdit()->text(), "abc");
  EXPECT_EQ(w.kindGroup()->checkedId(), 1);
  EXPECT_EQ(w.commentEdit()->toPlainText(), "Касса 2, ₽");

  // Backspace removes ₽, the last character, so the comment is saved with its trailing space.
  QTest::keyClick(w.commentEdit(), Qt::Key_Backspace);
  QTest::mouseClick(w.saveButton(), Qt::LeftButton);
  // The successful save added no message and closed the window.
  EXPECT_EQ(messages.messages.size(), 2u);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // The new user took 4, the first free key.
  EXPECT_EQ(w.savedKey(), 4);
  const UserRecord saved = store_.load(4);
  EXPECT_EQ(saved.name, "Кассир");
  EXPECT_EQ(saved.typ, 1);
  EXPECT_EQ(saved.def, "Касса 2, ");
}

// The editor shows no password; it changes the stored one only when a password field is typed
// in, and then writes the hash alone, clearing the text an older version kept.
TEST_F(AccessTest, UserEditorChangesThePasswordOnlyWhenTypedAndKeepsNoText) {
  MessageRecorder messages;
  const struct {
    const char* what;
    QString password;      // typed into the password field
    QString confirmation;  // typed into the confirmation field
    bool touched;
    QString refusal;
    QString stored;  // the password the row answers to afterwards
  } cases[] = {
      {"untouched keeps the password", {}, {}, false, {}, "п"},
      {"typed in both", "Нов1", "Нов1", true, {}, "Нов1"},
      {"typed and erased: an empty password", "x", "x", true, {}, ""},
      {"typed in one field only", "abc", {}, true, UserStore::kPasswordMismatch, "п"},
  };
  for (const auto& c : cases) {
    // Петров as an older version left him: the password as text, no hash.
    run("update USERS set PASS = 'п', PASSHASH = null where USR = 2");
    messages.messages.clear();
    TfmUsrEdit w(dm_, 2);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << c.what;
    if (c.touched) {
      // The fields are typed into only in the touched cases, so an untouched save leaves them as
      // the window opened them.
      type(w.passwordEdit(), c.password);
      type(w.confirmationEdit(), c.confirmation);
      // The erase case types, then deletes key by key. The fields count as touched while ending
      // empty, which makes the new password empty.
      if (c.stored.isEmpty()) {
        for (QLineEdit* e : {w.passwordEdit(), w.confirmationEdit()})
          while (!e->text().isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
      }
    }
    QTest::mouseClick(w.saveButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal})
        << c.what;
    // A refusal keeps the window open; a save closes it.
    EXPECT_EQ(w.isVisible(), !c.refusal.isEmpty()) << c.what;

    db::Query q(base_.db());
    q.setSql("select PASS, PASSHASH from USERS where USR = 2");
    q.open();
    ASSERT_FALSE(q.isEmpty()) << c.what;
    const bool saved = c.refusal.isEmpty();
    // A saved, typed password clears PASS and leaves a hash that accepts only the new password.
    if (saved && c.touched) {
      EXPECT_TRUE(q["PASS"].isNull()) << c.what;
      EXPECT_TRUE(verifyPassword(q["PASSHASH"].asString(), c.stored)) << c.what;
      EXPECT_FALSE(verifyPassword(q["PASSHASH"].asString(), "п")) << c.what;
    } else {
      // Left as it was: the text of the older version, still to be converted at login.
      EXPECT_EQ(q["PASS"].asString(), c.stored) << c.what;
      EXPECT_TRUE(q["PASSHASH"].isNull()) << c.what;
    }
    q.close();
    base_.tr().commit();
  }

  // A hash already there is kept as it is by a save that does not touch the password.
  ASSERT_TRUE(store_.save(2, {"Петров", "п3", "п3", 1, "Механик"}).saved());
  const QString hash = store_.load(2).passwordHash;
  {
    TfmUsrEdit w(dm_, 2);
    // Saving without touching the password fields leaves the hash exactly as it was, byte for
    // byte.
    w.save();
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
  EXPECT_EQ(store_.load(2).passwordHash, hash);
  EXPECT_TRUE(verifyPassword(hash, "п3"));
}

}  // namespace

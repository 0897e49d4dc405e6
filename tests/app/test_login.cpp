#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/login.h"
#include "app/user.h"
#include "db/schema.h"
#include "platform/passwordhash.h"
#include "platform/query.h"
#include "support/messagerecorder.h"
#include "support/testdatabase.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

using testsupport::MessageRecorder;
using testsupport::TestDatabase;

namespace {

const QString kUnknown = "Пользователь с таким именем не зарегистрирован в системе!";
const QString kWrongPassword =
    "Неправильный пароль! Пароль вводится с учетом регистра символов, возможно нажата клавиша "
    "CapsLock!";
const QString kRetry = "Ошибка ввода. Повторите ввод";
const QString kAdmin =
    "Обратитесь к администратору базы данных\n\rдля получения действующего имени и пароля.\n\r"
    "\tВыход из приложения.";
const QString kMissing = db::describe(db::ErrorKind::FileMissing);
const QString kExit = "\n\nВыход из приложения.";

// One window shown: what the person typed (nullopt: "Отмена") and which database the window's
// second page names.
struct Window {
  std::optional<LoginEntry> entry;
  QString dbPath;
};

class LoginTest : public ::testing::Test {
 protected:
  LoginTest() : dm_(dir_.filePath("Ini.ini"), bsp_) {}

  int runLogin(std::deque<Window> windows) {
    shown_ = 0;
    LoginFlow flow(dm_, user_, bsp_, [&]() -> std::optional<LoginEntry> {
      ++shown_;
      if (windows.empty()) return std::nullopt;
      const Window w = windows.front();
      windows.pop_front();
      bsp_.DbPath = w.dbPath;
      return w.entry;
    });
    return flow.run();
  }

  TestDatabase base_;  // outlives the data module's connection to it
  QTemporaryDir dir_;
  TBsp bsp_;
  TUser user_;
  TDM dm_;
  MessageRecorder messages_;
  int shown_ = 0;
};

TEST_F(LoginTest, FailedConnectionsAndCancelAsATable) {
  const QString good = base_.path();
  const QString bad = dir_.filePath("missing.fdb");
  const LoginEntry admin{schema::accountUser(), schema::accountPassword()};
  struct Case {
    const char* what;
    std::deque<Window> windows;
    bool succeeds;
    QStringList messages;
  };
  const Case cases[] = {
      {"three failed connections",
       {{admin, bad}, {admin, bad}, {admin, bad}},
       false,
       {kMissing, kMissing, kMissing}},
      {"cancel at once", {{std::nullopt, good}}, false, {}},
      {"cancel after one failure", {{admin, bad}, {std::nullopt, good}}, false, {kMissing}},
      {"cancel after two failures",
       {{admin, bad}, {admin, bad}, {std::nullopt, good}},
       false,
       {kMissing, kMissing}},
      {"success after two failures",
       {{admin, bad}, {admin, bad}, {admin, good}},
       true,
       {kMissing, kMissing}},
      {"wrong name and password do not count",
       {{admin, bad},
        {LoginEntry{"никто", "x"}, good},
        {LoginEntry{admin.name, "MIRTBOX"}, good},
        {LoginEntry{"nobody", ""}, good},
        {admin, bad},
        {std::nullopt, good}},
       false,
       {kMissing, kUnknown, kWrongPassword, kUnknown, kMissing}},
  };
  for (const Case& c : cases) {
    messages_.messages.clear();
    dm_.DB.disconnect();
    const int result = runLogin(c.windows);
    EXPECT_EQ(result == LoginFlow::kSucceeded, c.succeeds) << c.what;
    EXPECT_EQ(dm_.DB.connected(), c.succeeds) << c.what;
    // A failed connection says what happened, with the engine's text below for the
    // administrator; the third one says that the program ends.
    ASSERT_EQ(messages_.messages.size(), size_t(c.messages.size())) << c.what;
    for (int i = 0; i < c.messages.size(); ++i) {
      const QString& text = messages_.messages[i].text;
      EXPECT_TRUE(text.startsWith(c.messages[i])) << c.what << ": " << text.toStdString();
      if (c.messages[i] == kMissing) {
        EXPECT_TRUE(text.contains("missing.fdb")) << c.what;
      }
      EXPECT_EQ(text.endsWith(kExit), c.messages[i] == kMissing && i == 2) << c.what;
    }
    EXPECT_EQ(shown_, int(c.windows.size())) << c.what;
    for (const auto& m : messages_.messages) EXPECT_EQ(m.kind, msg::Kind::Error) << c.what;
  }
}

// A wrong name or password of the server account keeps the old texts; every other failure of
// the connection is told apart (the engine's own error, classified as the login sees it).
TEST(LoginMessages, FailuresAreToldApart) {
  struct Case {
    const char* what;
    std::vector<long> codes;
    QString starts;
  };
  const Case cases[] = {
      {"wrong account", {335544472L}, kRetry},
      {"held by another program",
       {335544344L, 335545107L},
       db::describe(db::ErrorKind::DatabaseInUse)},
      {"server silent", {335544721L, 335544722L}, db::describe(db::ErrorKind::ServerUnreachable)},
      {"no file", {335544344L, 335544734L}, kMissing},
      {"account not allowed", {335545106L}, db::describe(db::ErrorKind::AccountNotAllowed)},
      {"anything else", {335544382L}, "Не удалось подключиться к базе данных."},
  };
  for (const Case& c : cases) {
    db::DbError e("engine text", 0, c.codes.front());
    e.setEngineCodes(c.codes);
    const QString first = LoginFlow::failureMessage(0, &e);
    EXPECT_TRUE(first.startsWith(c.starts)) << c.what << ": " << first.toStdString();
    EXPECT_EQ(first.contains("engine text"), c.starts != kRetry) << c.what;
    EXPECT_FALSE(first.contains("..")) << c.what;
  }
  EXPECT_TRUE(db::describe(db::ErrorKind::DatabaseInUse).contains("README"));
  EXPECT_EQ(LoginFlow::failureMessage(2, nullptr), kAdmin);
}

// The embedded engine lets one program hold a file: a second program is told so, and that
// several workstations need the server, instead of being asked for its name again.
TEST_F(LoginTest, AFileHeldByAnotherProgramIsSaidSo) {
  if (!testsupport::target().server.isEmpty()) GTEST_SKIP() << "a server shares its files";
  base_.db().disconnect();
  QProcess holder;
  holder.start("isql-fb", {"-q", base_.file()});
  ASSERT_TRUE(holder.waitForStarted());
  holder.write("select 'held' from rdb$database;\n");
  while (!holder.readAllStandardOutput().contains("held"))
    ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();

  const LoginEntry admin{schema::accountUser(), schema::accountPassword()};
  EXPECT_NE(runLogin({{admin, base_.path()}, {std::nullopt, base_.path()}}), LoginFlow::kSucceeded);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_TRUE(messages_.texts()[0].startsWith(db::describe(db::ErrorKind::DatabaseInUse)))
      << messages_.texts()[0].toStdString();

  holder.write("quit;\n");
  holder.closeWriteChannel();
  holder.waitForFinished(30000);
  // Free again: the same attempt enters.
  messages_.messages.clear();
  EXPECT_EQ(runLogin({{admin, base_.path()}}), LoginFlow::kSucceeded);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LoginTest, NameWithoutCasePasswordExactUserFilledIn) {
  const int result = runLogin({{LoginEntry{"iuc_ckgqbw", "mirtbox"}, base_.path()}});
  ASSERT_EQ(result, LoginFlow::kSucceeded);
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_EQ(user_.name, "IUC_CKGQBW");
  EXPECT_EQ(user_.usr, 1);
  EXPECT_EQ(user_.typ, 0);
  EXPECT_FALSE(user_.def.isEmpty());
  InitBspFromUser(user_, bsp_);
  EXPECT_EQ(bsp_.UserName, "IUC_CKGQBW");
  EXPECT_EQ(bsp_.UserDef, user_.def);
  EXPECT_EQ(bsp_.WorkDate, QDate::currentDate());
}

// The password is checked against the row's hash; a row an older version left with the text
// and no hash is checked against the text and keeps only the hash from then on. A database
// below the version of hashes is checked against the text and left as it is.
TEST_F(LoginTest, PasswordCheckedAgainstTheHashAndTextTurnedIntoOne) {
  const struct {
    const char* what;
    const char* version;  // BASEVER
    const char* pass;     // USERS.PASS, null when nullptr
    const char* hashOf;   // USERS.PASSHASH made of this, null when nullptr
    QString typed;
    bool admitted;
    bool hashedAfter;  // the row holds a hash of the right password and no text afterwards
  } cases[] = {
      {"hash, right password", "34", nullptr, "Секрет", "Секрет", true, true},
      {"hash, wrong case", "34", nullptr, "Секрет", "секрет", false, true},
      {"hash wins over a text left beside it", "34", "старый", "Секрет", "старый", false, false},
      {"text, right password", "34", "Секрет", nullptr, "Секрет", true, true},
      {"text, wrong password", "34", "Секрет", nullptr, "Секрет1", false, false},
      {"neither: the empty password", "34", nullptr, nullptr, "", true, true},
      {"neither: another password", "34", nullptr, nullptr, "x", false, false},
      {"before hashes: the text", "33", "Секрет", nullptr, "Секрет", true, false},
  };
  for (const auto& c : cases) {
    dm_.DB.disconnect();
    db::Query q(base_.db());
    q.setSql("update SPCONST set CNST = :V where IDCONST = 'BASEVER'");
    q.param("V").setString(c.version);
    q.exec();
    q.setSql(
        "update or insert into USERS (USR, N, PASS, PASSHASH, TYP, DEF) "
        "values (2, 'Петров', :PASS, :HASH, 1, 'Механик') matching (USR)");
    if (c.pass) {
      q.param("PASS").setString(QString::fromUtf8(c.pass));
    } else {
      q.param("PASS").setNull();
    }
    if (c.hashOf) {
      q.param("HASH").setString(hashPassword(QString::fromUtf8(c.hashOf)));
    } else {
      q.param("HASH").setNull();
    }
    q.exec();
    base_.tr().commit();

    messages_.messages.clear();
    user_ = TUser{};
    // A refused password brings the window back; "Отмена" there ends the login.
    const int result = runLogin({{LoginEntry{"петров", c.typed}, base_.path()}});
    EXPECT_EQ(result == LoginFlow::kSucceeded, c.admitted) << c.what;
    EXPECT_EQ(messages_.texts(), c.admitted ? QStringList() : QStringList{kWrongPassword})
        << c.what;
    EXPECT_EQ(user_.usr, c.admitted ? 2 : 0) << c.what;

    q.setSql("select PASS, PASSHASH from USERS where USR = 2");
    q.open();
    if (c.hashedAfter) {
      const QString right = QString::fromUtf8(c.hashOf ? c.hashOf : c.pass ? c.pass : "");
      EXPECT_TRUE(q["PASS"].isNull()) << c.what;
      EXPECT_TRUE(verifyPassword(q["PASSHASH"].asString(), right)) << c.what;
    } else if (c.hashOf == nullptr) {
      // Refused or not yet possible: the row is as it was.
      EXPECT_EQ(q["PASS"].isNull(), c.pass == nullptr) << c.what;
      EXPECT_EQ(q["PASS"].asString(), QString::fromUtf8(c.pass ? c.pass : "")) << c.what;
      EXPECT_TRUE(q["PASSHASH"].isNull()) << c.what;
    } else {
      EXPECT_EQ(q["PASS"].asString(), QString::fromUtf8(c.pass)) << c.what;
      EXPECT_TRUE(verifyPassword(q["PASSHASH"].asString(), QString::fromUtf8(c.hashOf))) << c.what;
    }
    q.close();
    base_.tr().commit();
  }
}

// The text cannot be turned into a hash while another workstation holds the row: the person is
// let in all the same, and the row keeps its text for the next login.
TEST_F(LoginTest, RowHeldElsewhereKeepsItsTextAndTheLoginGoesOn) {
  db::Query q(base_.db());
  q.setSql("insert into USERS (USR, N, PASS, TYP, DEF) values (2, 'Петров', 'п', 1, '')");
  q.exec();
  base_.tr().commit();
  q.setSql("update USERS set DEF = 'правится' where USR = 2");
  q.exec();  // not committed: the row is locked

  ASSERT_EQ(runLogin({{LoginEntry{"Петров", "п"}, base_.path()}}), LoginFlow::kSucceeded);
  EXPECT_EQ(user_.usr, 2);
  EXPECT_TRUE(messages_.messages.empty());
  base_.tr().rollback();

  q.setSql("select PASS, PASSHASH from USERS where USR = 2");
  q.open();
  EXPECT_EQ(q["PASS"].asString(), "п");
  EXPECT_TRUE(q["PASSHASH"].isNull());
  q.close();
  base_.tr().commit();
}

TEST_F(LoginTest, DatabaseWithoutVersionUsesTheTypedServerAccount) {
  db::Query q(base_.db());
  q.setSql("delete from SPCONST where IDCONST = 'BASEVER'");
  q.exec();
  base_.tr().commit();
  // The embedded engine trusts the user name, so any account gets in; the point is which one.
  const int result = runLogin({{LoginEntry{"petrov", "secret"}, base_.path()}});
  ASSERT_EQ(result, LoginFlow::kSucceeded);
  EXPECT_EQ(dm_.DB.userName(), "PETROV");
  EXPECT_EQ(user_.name, "PETROV");
  EXPECT_EQ(user_.usr, 0);
  EXPECT_EQ(user_.typ, 0);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST(LoginSettings, CommandLineAndAlternativeDatabases) {
  EXPECT_EQ(commandLineDatabase({"vedomir"}), "");
  EXPECT_EQ(commandLineDatabase({"vedomir", "a.fdb"}), "");  // five characters: ignored
  EXPECT_EQ(commandLineDatabase({"vedomir", "ab.fdb"}), "ab.fdb");
  EXPECT_EQ(commandLineDatabase({"vedomir", "/data/my", "base.fdb"}), "/data/my base.fdb");
  EXPECT_EQ(alternativeDatabases({"ib_pathUMN=/a.fdb", "ib_pathUMN1=/b.fdb", "FontSize=8",
                                  "old_ib_pathUMN = server:/c.fdb ", "ib_pathUMN2"}),
            QStringList({"/b.fdb", "server:/c.fdb"}));
  EXPECT_TRUE(alternativeDatabases({}).isEmpty());
}

TEST(DataModule, WorkingPeriodFromAndBackToTheSettingsFile) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Ini.ini");
  TBsp bsp;
  {
    TDM dm(ini, bsp);
    // A new settings file: the current month.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(bsp.Dt1, QDate(today.year(), today.month(), 1));
    EXPECT_EQ(bsp.Dt2, QDate(today.year(), today.month(), today.daysInMonth()));
    bsp.Dt1 = QDate(2024, 5, 1);
    bsp.Dt2 = QDate(2024, 5, 31);
  }
  EXPECT_EQ(IniFile(ini).readString("IDCONST", "dt1"), "01.05.2024");
  TBsp again;
  TDM dm(ini, again);
  EXPECT_EQ(again.Dt2, QDate(2024, 5, 31));
}

TEST(DataModule, MinutesToHours) {
  const std::pair<int, double> cases[] = {{0, 0},     {1, 0.02},   {30, 0.5},   {59, 0.98},
                                          {61, 1.02}, {125, 2.08}, {-30, -0.5}, {1439, 23.98}};
  for (const auto& [m, h] : cases) EXPECT_DOUBLE_EQ(TDM::MinutesToHours(m), h) << m;
}

}  // namespace

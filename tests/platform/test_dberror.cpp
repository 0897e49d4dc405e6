// The database's failures say their reason in Russian first, wherever their text is shown; the
// engine's own words follow for the administrator.
#include "platform/dberror.h"
#include "platform/query.h"
#include "support/testdatabase.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <vector>

using db::ErrorKind;

namespace {

TEST(DbErrorReason, EachStatusTellsItsReason) {
  // Status vectors as the engine reports them (iberror.h codes), with the system's errno where
  // the engine gives one.
  const struct {
    const char* what;
    std::vector<long> codes;
    int osError;
    const char* text;
    ErrorKind kind;
  } cases[] = {
      {"deadlock", {335544336L, 335544451L}, 0, "deadlock", ErrorKind::LockConflict},
      {"lock conflict", {335544345L, 335544336L}, 0, "lock conflict", ErrorKind::LockConflict},
      {"file not there", {335544344L, 335544734L}, ENOENT, "I/O error", ErrorKind::FileMissing},
      {"file refused", {335544344L, 335544734L}, EACCES, "I/O error", ErrorKind::FileReadOnly},
      {"read-only medium", {335544344L, 335544734L}, EROFS, "I/O error", ErrorKind::FileReadOnly},
      {"read failed", {335544344L, 335544736L}, EIO, "I/O error", ErrorKind::IoError},
      {"write failed", {335544344L, 335544737L}, ENOSPC, "I/O error", ErrorKind::IoError},
      {"file opened only for reading",
       {335544352L},
       0,
       "no permission for read-write access to database /x.fdb",
       ErrorKind::FileReadOnly},
      {"no privilege",
       {335544352L},
       0,
       "no permission for SELECT access to TABLE T",
       ErrorKind::NoPermission},
      {"attachment shut down", {335544856L}, 0, "connection shutdown", ErrorKind::ConnectionLost},
      {"database shut down", {335544528L}, 0, "database shutdown", ErrorKind::ConnectionLost},
      {"connection broken",
       {335544721L, 335544726L},
       ECONNRESET,
       "Error reading data",
       ErrorKind::ConnectionLost},
      {"server silent",
       {335544721L, 335544722L},
       ECONNREFUSED,
       "Unable to complete",
       ErrorKind::ServerUnreachable},
      {"read-only database",
       {335544765L},
       0,
       "attempted update of read-only database",
       ErrorKind::ReadOnlyDatabase},
      {"duplicate key",
       {335544665L, 335545072L},
       0,
       "violation of PRIMARY or UNIQUE KEY constraint \"PK_T\" on table \"T\"",
       ErrorKind::Duplicate},
      {"anything else", {335544382L}, 0, "some engine text", ErrorKind::Other},
  };
  for (const auto& c : cases) {
    db::DbError e(QString::fromLatin1(c.text), 0, c.codes.front());
    e.setEngineCodes(c.codes);
    e.setOsError(c.osError);
    EXPECT_EQ(db::classify(e), c.kind) << c.what;
    const db::DbError shown = db::withReason(e);
    const QString reason = db::describe(c.kind);
    EXPECT_EQ(reason.isEmpty(), c.kind == ErrorKind::Other) << c.what;
    EXPECT_TRUE(shown.message().startsWith(reason)) << c.what;
    EXPECT_TRUE(shown.message().endsWith(QString::fromLatin1(c.text))) << c.what;
    EXPECT_EQ(shown.engineText(), QString::fromLatin1(c.text)) << c.what;
    EXPECT_EQ(db::withReason(shown).message(), shown.message()) << c.what << ": said twice";
  }
}

// What a window or a command shows: the reason alone when the classifier knows it, the error's
// own text when it does not, and the text of anything that is not a database error.
TEST(DbErrorReason, TheShownTextIsTheReasonOrTheErrorsOwnText) {
  db::DbError lock(QStringLiteral("lock conflict on no wait transaction"), -913, 335544345L, true);
  const db::DbError raised = db::withReason(lock);
  EXPECT_EQ(db::userMessage(raised), db::describe(ErrorKind::LockConflict));
  EXPECT_EQ(db::knownReason(raised), db::describe(ErrorKind::LockConflict));
  const db::DbError plain(QStringLiteral("Запрос читается только вперед."));
  EXPECT_EQ(db::userMessage(plain), plain.message());
  EXPECT_TRUE(db::knownReason(plain).isEmpty());
  const db::EncodingError encoding(QStringLiteral("₽"), QStringLiteral("WIN1251"));
  EXPECT_EQ(db::knownReason(encoding), encoding.message());
  const std::exception& caught = raised;
  EXPECT_EQ(db::userMessage(caught), db::describe(ErrorKind::LockConflict));
  const std::runtime_error other("нет файла");
  EXPECT_EQ(db::userMessage(other), QStringLiteral("нет файла"));
}

QString failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const db::DbError& e) {
    return e.message();
  }
  return {};
}

// The engine's real failures, as the database layer raises them.
TEST(DbErrorReason, TheEnginesFailuresArriveWithTheirReason) {
  testsupport::TestDatabase base(testsupport::TestDatabase::Empty);
  {
    db::Query q(base.db());
    q.setSql("create table T (ID integer not null primary key)");
    q.exec();
    base.tr().commit();
    q.setSql("insert into T values (1)");
    q.exec();
    base.tr().commit();
  }
  // A row another workstation is changing.
  db::Query mine(base.db());
  mine.setSql("update T set ID = 1 where ID = 1");
  mine.exec();
  auto other = base.connectAgain();
  db::Transaction tr(*other);
  db::Query theirs(*other, &tr);
  theirs.setSql("update T set ID = 1 where ID = 1");
  EXPECT_TRUE(failureOf([&] { theirs.exec(); }).startsWith(db::describe(ErrorKind::LockConflict)));
  tr.rollback();
  base.tr().rollback();

  // A key that is taken: the person reads the Russian reason, not the engine's constraint name.
  db::Query twice(base.db());
  twice.setSql("insert into T values (1)");
  try {
    twice.exec();
    ADD_FAILURE() << "a second row with the same key was written";
  } catch (const std::exception& e) {
    EXPECT_EQ(db::userMessage(e), db::describe(ErrorKind::Duplicate));
  }
  base.tr().rollback();

  // A database file that is not there.
  db::Database missing;
  missing.setDatabaseName(QDir(testsupport::sharedTempDir()).filePath("нет-такой.fdb"));
  const testsupport::Target t = testsupport::target();
  if (!t.server.isEmpty()) missing.setDatabaseName(t.server + ':' + missing.databaseName());
  missing.setLogin(t.user, t.password);
  EXPECT_TRUE(
      failureOf([&] { missing.connect(); }).startsWith(db::describe(ErrorKind::FileMissing)));

  // The connection shut down by the administrator while the workstation works.
  db::Transaction idTr(*other, db::Transaction::Access::ReadOnly);
  db::Query id(*other, &idTr);
  id.setSql("select CURRENT_CONNECTION from RDB$DATABASE");
  id.open();
  const qint64 victim = id.field(0).asInt();
  idTr.commit();
  db::Query kill(base.db());
  kill.setSql("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " + QString::number(victim));
  kill.exec();
  base.tr().commit();
  db::Transaction after(*other);
  db::Query q(*other, &after);
  q.setSql("select count(*) from T");
  const QString lost = failureOf([&] { q.open(); });
  EXPECT_TRUE(lost.startsWith(db::describe(ErrorKind::ConnectionLost))) << lost.toStdString();
}

}  // namespace

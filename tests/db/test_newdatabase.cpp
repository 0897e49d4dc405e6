// A new database appears under its name only when it is complete: a build that fails or is
// killed half-way leaves nothing there, and the next build is not refused.
#include "db/schema.h"
#include "platform/dberror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include <unistd.h>

namespace {

void touch(const QString& path, const QByteArray& bytes = "half") {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QStringList filesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(NewDatabase, BuiltUnderATemporaryNameAndRenamedWhenComplete) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pool.fdb");
  QString builtAt;
  schema::buildNewDatabase(path, [&](const QString& at) {
    builtAt = at;
    EXPECT_FALSE(QFile::exists(path)) << "the name is taken before the build is complete";
    touch(at, "complete");
  });
  EXPECT_EQ(QFileInfo(builtAt).absolutePath(), QFileInfo(path).absolutePath());  // same disk
  EXPECT_NE(builtAt, path);
  EXPECT_EQ(filesIn(dir.path()), QStringList{"pool.fdb"});

  // A failing build leaves neither name; the next one is not refused.
  const QString second = dir.filePath("second.fdb");
  EXPECT_THROW(schema::buildNewDatabase(second,
                                        [](const QString& at) {
                                          touch(at);
                                          throw db::DbError("сбой посреди построения");
                                        }),
               db::DbError);
  EXPECT_EQ(filesIn(dir.path()), QStringList{"pool.fdb"});
  EXPECT_NO_THROW(schema::buildNewDatabase(second, [](const QString& at) { touch(at); }));
  EXPECT_TRUE(QFile::exists(second));

  // An existing name is refused and not touched.
  EXPECT_THROW(schema::buildNewDatabase(path, [](const QString& at) { touch(at, "other"); }),
               db::DbError);
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("complete"));
}

// What a killed build left is removed by the next build in that folder; a build still running
// (the live process) keeps its file.
TEST(NewDatabase, TheNextBuildRemovesWhatAKilledOneLeft) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pool.fdb");
  QProcess gone;  // a process that has ended: its number is free
  gone.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
  ASSERT_TRUE(gone.waitForFinished(10000));
  const qint64 gonePid = gone.readAllStandardOutput().trimmed().toLongLong();
  ASSERT_GT(gonePid, 0);
  const QString abandoned = schema::temporaryBuildPath(path, gonePid);
  const QString running = schema::temporaryBuildPath(path, ::getppid());
  touch(abandoned);
  touch(running);  // another build of this moment, by a process that is alive
  schema::buildNewDatabase(path, [](const QString& at) { touch(at, "complete"); });
  EXPECT_FALSE(QFile::exists(abandoned));
  EXPECT_TRUE(QFile::exists(running));
  EXPECT_TRUE(QFile::exists(path));
}

// The program's own commands, killed half-way by each signal that ends a program: nothing under
// the name asked for, and the next run creates the database.
TEST(NewDatabase, ACommandKilledHalfWayLeavesNoFileUnderItsName) {
  const QString program =
      QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../../vedomir");
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << "the program is built beside the tests";
  const struct {
    const char* what;
    int signal;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGKILL", SIGKILL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath("pool.fdb");
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, {"--generate", path, "--vehicles", "30", "--months", "24"});
    ASSERT_TRUE(run.waitForStarted(30000));
    // The schema is built and the pool filled; the waybills are on their way.
    QByteArray out;
    while (!out.contains("Путевые листы") && run.state() == QProcess::Running) {
      run.waitForReadyRead(60000);
      out += run.readAll();
    }
    ASSERT_TRUE(out.contains("Путевые листы")) << out.toStdString();
    ::kill(static_cast<pid_t>(run.processId()), c.signal);
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_FALSE(QFile::exists(path)) << "a half database under the final name";

    QProcess again;
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(program, {"--create-database", path});
    ASSERT_TRUE(again.waitForFinished(120000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAll().toStdString();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(filesIn(dir.path()), QStringList{"pool.fdb"}) << "the killed run's file is left";
  }
}

}  // namespace

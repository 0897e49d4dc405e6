// An upgrade killed in the middle of a long step and run again completes with the data a run
// that was never interrupted leaves.
#include "db/schema.h"
#include "platform/database.h"
#include "platform/query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

QString program() {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../../vedomir");
}

struct ProgramRun {
  int code = -1;
  QString out;
};

ProgramRun runProgram(const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program(), arguments);
  ProgramRun r;
  if (!p.waitForFinished(600000)) return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAll());
  return r;
}

void execute(const QString& path, const QString& sql) {
  db::Database database;
  schema::connectAsAccount(database, path);
  db::Transaction tr(database);
  db::Query q(database, &tr);
  q.setSql(sql);
  q.exec();
  tr.commit();
}

// What the conversions change, as text: rows and litres by kind of fuel line, route sections,
// coefficients and norm rows, and the version reached.
QString fingerprint(const QString& path) {
  db::Database database;
  schema::connectAsAccount(database, path);
  db::Transaction tr(database, db::Transaction::Access::ReadOnly);
  QString text;
  const QStringList statements = {
      "select TYP, count(*), cast(sum(LIT) as numeric(18,4)) from AVGSM group by TYP",
      "select count(*) from AVRLPARTS",
      "select count(*) from AVPARTSKF",
      "select N, ZIMN from AVKFNORMS order by N",
      "select count(*), cast(sum(KF) as numeric(18,4)) from AVNORMFUEL",
      "select count(*), sum(TONN), sum(KMCARGO) from AVROADLIST",
      "select IDCONST, CNST from SPCONST where IDCONST in ('BASEVER', 'BASESUBVER')",
  };
  for (const QString& sql : statements) {
    db::Query q(database, &tr);
    q.setSql(sql);
    for (q.open(); !q.eof(); q.next()) {
      QStringList row;
      for (int i = 0; i < q.fieldCount(); ++i) row << q.field(i).asString();
      text += row.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
  }
  return text;
}

int recordedVersion(const QString& path) {
  db::Database database;
  schema::connectAsAccount(database, path);
  db::Transaction tr(database, db::Transaction::Access::ReadOnly);
  db::Query q(database, &tr);
  q.setSql("select CNST from SPCONST where IDCONST = 'BASEVER'");
  q.open();
  return q.field(0).asString().trimmed().toInt();
}

TEST(UpgradeKilled, ALongStepKilledHalfWayCompletesWhenRunAgain) {
  ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "the program is built beside the tests";
  QTemporaryDir dir;
  // A pool of the current version, told it is of version 18: the data conversions of steps
  // 19 to 33 then work over a year of its waybills.
  const QString base = dir.filePath("base.fdb");
  const ProgramRun generated =
      runProgram({"--generate", base, "--vehicles", "30", "--months", "12", "--seed", "7"});
  ASSERT_EQ(generated.code, 0) << generated.out.toStdString();
  execute(base, "update SPCONST set CNST = '18' where IDCONST = 'BASEVER'");

  const QString whole = dir.filePath("whole.fdb");
  ASSERT_TRUE(QFile::copy(base, whole));
  const ProgramRun once = runProgram({"--upgrade", whole});
  ASSERT_EQ(once.code, 0) << once.out.toStdString();
  const QString expected = fingerprint(whole);
  ASSERT_TRUE(expected.contains("BASEVER|34")) << expected.toStdString();

  // A step that tells its progress is killed at its first tenth; step 22 is one statement.
  const struct {
    const char* step;
    int version;
    bool tellsProgress;
  } kills[] = {
      {"Шаг 19", 19, true}, {"Шаг 22", 22, false}, {"Шаг 23", 23, true}, {"Шаг 33", 33, true}};
  for (const auto& k : kills) {
    const char* step = k.step;
    SCOPED_TRACE(step);
    const QString path = dir.filePath(QStringLiteral("killed.fdb"));
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(base, path));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), {"--upgrade", path});
    ASSERT_TRUE(p.waitForStarted(30000));
    QByteArray out;
    while (!out.contains(step) && p.state() == QProcess::Running) {
      p.waitForReadyRead(60000);
      out += p.readAll();
    }
    ASSERT_TRUE(out.contains(step)) << out.toStdString();
    // In the middle of the step: at its first share of progress when it tells one.
    const qsizetype at = out.indexOf(step);
    QElapsedTimer waited;
    waited.start();
    while (k.tellsProgress && out.indexOf("%)", at) < 0 && p.state() == QProcess::Running &&
           waited.elapsed() < 30000) {
      p.waitForReadyRead(100);
      out += p.readAll();
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(30000));
    if (k.tellsProgress) {
      EXPECT_LT(recordedVersion(path), k.version) << "killed after the step, not in it";
    }

    const ProgramRun again = runProgram({"--upgrade", path});
    EXPECT_EQ(again.code, 0) << again.out.toStdString();
    EXPECT_EQ(fingerprint(path), expected);
  }
}

}  // namespace

// A database file the person may only read (chmod 444, a write-protected share) still serves
// the work that only reads; what would write is refused with the reason in Russian, and the
// file is left as it was.
#include "platform/dberror.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Hashes the whole file with SHA-256 and returns an empty array when the file cannot be opened.
QByteArray digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A code of -1 stands for a run that timed out or did not exit normally.
struct Outcome {
  int code = -1;
  QString out;
};

TEST(ReadOnlyDatabase, ServesReportsAndTrialsAndRefusesChangesInRussian) {
  const QString program =
      QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../../vedomir");
  // The program is looked for two folders above the folder of the test binary.
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << "the program is built beside the tests";
  QTemporaryDir dir;
  const QString path = dir.filePath("pool.fdb");
  {
    QProcess create;
    create.setProcessChannelMode(QProcess::MergedChannels);
    create.start(program, {"--create-database", path});
    ASSERT_TRUE(create.waitForFinished(120000));
    ASSERT_EQ(create.exitCode(), 0) << create.readAll().toStdString();
  }
  const QString writable = dir.filePath("out");
  const QString closed = dir.filePath("closed");
  QDir().mkpath(writable);
  QDir().mkpath(closed);
  // Qt's permission flags mirror chmod digits in hex, with owner and user both set. 0x7755 lets
  // other users enter the folder, which a lowered user needs in order to reach the files.
  QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
  QFile::setPermissions(writable, QFileDevice::Permissions(0x7777));
  // Read and enter but no write for anyone, so a report written here must be refused.
  QFile::setPermissions(closed, QFileDevice::Permissions(0x5555));
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x4444)));  // chmod 444
  const QByteArray before = digest(path);

  // Root may write any file: the commands then run as an ordinary user, for whom the file is
  // what chmod made it.
  QTemporaryDir lock;
  // Open to everyone so the lowered user can create the database engine's lock files here.
  QFile::setPermissions(lock.path(), QFileDevice::Permissions(0x7777));
  const auto run = [&](const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD_LOCK", lock.path());
    // Pointing HOME at a folder the lowered user may write and dropping the XDG paths keeps the
    // program away from the invoking user's own folders.
    env.insert("HOME", writable);
    env.remove("XDG_RUNTIME_DIR");
    env.remove("XDG_CONFIG_HOME");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0)
      p.start("setpriv",
              QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--", program} +
                  arguments);
    else
      p.start(program, arguments);
    Outcome o;
    // A run that does not finish within two minutes keeps code -1 and empty output, so both
    // expectations for that case fail.
    if (!p.waitForFinished(120000)) return o;
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAll());
    return o;
  };
  const QStringList period{"--from", "01.01.2026", "--to", "31.01.2026"};
  // Each case gives the expected exit code and a piece of the merged output. The last case takes
  // its text from db::describe, so it matches the program's own wording for a read-only file.
  const struct {
    const char* what;
    QStringList arguments;
    int code;
    QString says;
  } cases[] = {
      {"a trial recalculation", QStringList{"--recalc", path} + period + QStringList{"--dry-run"},
       0, "Изменений нет."},
      {"a report",
       QStringList{"--report", "mmT2", path} + period +
           QStringList{"--out", writable + "/journal.txt"},
       0, "записан в файл"},
      {"a report into a folder that cannot be written",
       QStringList{"--report", "mmT2", path} + period +
           QStringList{"--out", closed + "/journal.txt"},
       1, "нет права записи в папку"},
      {"a recalculation that would write", QStringList{"--recalc", path} + period, 1,
       db::describe(db::ErrorKind::FileReadOnly)},
  };
  for (const auto& c : cases) {
    const Outcome o = run(c.arguments);
    EXPECT_EQ(o.code, c.code) << c.what << ": " << o.out.toStdString();
    EXPECT_TRUE(o.out.contains(c.says)) << c.what << ": " << o.out.toStdString();
  }
  // Only the second case writes this journal.
  EXPECT_TRUE(QFile::exists(writable + "/journal.txt"));
  // Compared with the digest taken before any run, so every case, including the refused write,
  // must leave the bytes unchanged.
  EXPECT_EQ(digest(path), before) << "the read-only file was changed";
  EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::WriteOwner, 0);
  // Gives the owner write access back so the temporary directory can be removed with its contents.
  QFile::setPermissions(closed, QFileDevice::Permissions(0x7700));
}

}  // namespace

#include "support/testdatabase.h"

#include "platform/query.h"

#include "db/schema.h"
#include "db/scriptrunner.h"
#include "platform/dberror.h"
#include "platform/fbapi.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

Target target() {
  Target t;
  t.server = qEnvironmentVariable("VEDOMIR_TEST_SERVER");
  t.user = qEnvironmentVariable(
      "VEDOMIR_TEST_USER", t.server.isEmpty() ? schema::accountUser() : QStringLiteral("SYSDBA"));
  t.password = qEnvironmentVariable("VEDOMIR_TEST_PASSWORD");
  return t;
}

QString sharedTempDir() {
  static QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("vedomir-test-XXXXXX")));
  static const bool opened = [] {
    db::ensureLockFolder();
    // A server runs as its own user and must be able to create files here.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    return true;
  }();
  (void)opened;
  return dir.path();
}

namespace {
QString connectionString(const QString& file) {
  const Target t = target();
  return t.server.isEmpty() ? file : t.server + QLatin1Char(':') + file;
}

QString newFileName() {
  return QDir(sharedTempDir())
      .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb"));
}

// A test's database needs no commit to reach the disk before the next one: without forced
// writes the engine leaves the flushing to the system, which saves a wait at every commit.
void turnForcedWritesOff(const QString& path) {
  const Target t = target();
  namespace fb = db::detail;
  fb::guarded([&] {
    fb::Status st;
    Firebird::IXpbBuilder* dpb =
        fb::fb().util->getXpbBuilder(st.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
    struct Dispose {
      Firebird::IXpbBuilder* b;
      ~Dispose() { b->dispose(); }
    } disposeDpb{dpb};
    const QByteArray user = t.user.toUtf8();
    const QByteArray password = t.password.toUtf8();
    if (!user.isEmpty()) dpb->insertString(st.get(), isc_dpb_user_name, user.constData());
    if (!password.isEmpty()) dpb->insertString(st.get(), isc_dpb_password, password.constData());
    dpb->insertInt(st.get(), isc_dpb_force_write, 0);
    const QByteArray name = QFile::encodeName(path);
    Firebird::IAttachment* a = fb::fb().provider->attachDatabase(
        st.get(), name.constData(), dpb->getBufferLength(st.get()), dpb->getBuffer(st.get()));
    a->detach(st.get());
  });
}

QString version0Script() {
  QFile f(QStringLiteral(VEDOMIR_TEST_VERSION0_SCRIPT));
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " VEDOMIR_TEST_VERSION0_SCRIPT);
  return QString::fromUtf8(f.readAll());
}

// Builds a database as the tests use it, of the schema, of version 0 or empty, and leaves it in
// the local file at.
void build(TestDatabase::Kind kind, const QString& at) {
  const Target t = target();
  const auto create = [&](const QString& path) {
    if (kind == TestDatabase::Empty || kind == TestDatabase::Version0) {
      db::Database empty;
      empty.setDatabaseName(path);
      empty.setLogin(t.user, t.password);
      empty.create(8192, false);
      if (kind == TestDatabase::Version0) {
        db::Transaction tr(empty);
        schema::runScript(empty, tr, version0Script());
      }
    } else {
      // A local file appears under its name only when complete.
      schema::createDatabase(path, t.user, t.password);
      turnForcedWritesOff(path);
    }
  };
  if (t.server.isEmpty()) {
    create(at + QStringLiteral(".part"));
    if (!QFile::rename(at + QStringLiteral(".part"), at))
      throw std::runtime_error("cannot keep the built database");
    return;
  }
  // A server may not write where the file is kept: it builds in the shared folder and the file
  // is brought over.
  const QString built = newFileName();
  create(connectionString(built));
  const QString part = at + QStringLiteral(".part");
  QFile::remove(part);
  if (!QFile::copy(built, part) || !QFile::rename(part, at))
    throw std::runtime_error("cannot keep the built database");
  QFile::remove(built);
}

// Building the schema takes seconds, and even an empty database takes a tenth of one, while
// every test case runs in a process of its own; so each database is built once and kept in the
// build folder, named by what it is built from, and each test copies it. Concurrent test
// processes agree through a lock on the folder: the first builds, the others wait and copy.
class Cache {
 public:
  Cache() : dir_(QStringLiteral(VEDOMIR_TEST_CACHE_DIR)) {
    if (!QDir().mkpath(dir_)) return;
    const QByteArray lock = QFile::encodeName(QDir(dir_).filePath(QStringLiteral("schema.lock")));
    fd_ = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Cache() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  // False when the build folder cannot hold the cache (read-only, say).
  bool usable() const { return fd_ >= 0; }

  // The database of that kind, built now if no test has built it yet.
  QString file(TestDatabase::Kind kind) {
    // Named by the kind and the engine and account that build it (a server builds as its own
    // user), then by the script: a new script replaces the databases of the old one.
    const Target t = target();
    const QString prefix = QStringLiteral("%1-%2-").arg(
        kindName(kind), hash(QStringLiteral("%1\n%2").arg(t.server, t.user).toUtf8()).left(8));
    const QString script =
        kind == TestDatabase::Empty
            ? QStringLiteral("none")
            : hash((kind == TestDatabase::Version0 ? version0Script() : schema::script()).toUtf8())
                  .left(16);
    const QString name = prefix + script + QStringLiteral(".fdb");
    const QString cached = QDir(dir_).filePath(name);
    if (QFile::exists(cached)) return cached;
    removeOthers(prefix, name);
    build(kind, cached);
    return cached;
  }

 private:
  static QString kindName(TestDatabase::Kind kind) {
    switch (kind) {
      case TestDatabase::Empty:
        return QStringLiteral("empty");
      case TestDatabase::Version0:
        return QStringLiteral("version0");
      default:
        return QStringLiteral("schema");
    }
  }

  static QString hash(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  }

  // What earlier scripts left, and a build killed half-way.
  void removeOthers(const QString& prefix, const QString& keep) const {
    QDir dir(dir_);
    const QStringList found = dir.entryList({QLatin1Char('*') + prefix + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : found)
      if (f != keep) dir.remove(f);
  }

  QString dir_;
  int fd_ = -1;
};

// Without the cache each test program builds its databases once for itself.
QString builtForThisProcess(TestDatabase::Kind kind) {
  static QString files[4];
  QString& file = files[kind];
  if (file.isEmpty()) {
    qWarning("The cache of test databases in %s cannot be used: this program builds its own.",
             VEDOMIR_TEST_CACHE_DIR);
    const QString f = newFileName();
    build(kind, f);
    file = f;
  }
  return file;
}

void copyBuilt(TestDatabase::Kind kind, const QString& to) {
  Cache cache;
  const QString from = cache.usable() ? cache.file(kind) : builtForThisProcess(kind);
  if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy the test database");
  QFile::setPermissions(to, QFileDevice::Permissions(0x6666));
}
}  // namespace

TestDatabase::TestDatabase(Kind kind) : file_(newFileName()), path_(connectionString(file_)) {
  const Target t = target();
  db_ = std::make_unique<db::Database>();
  db_->setDatabaseName(path_);
  db_->setLogin(t.user, t.password);
  if (kind == BuiltFromScript)
    schema::createDatabase(path_, t.user, t.password);
  else
    copyBuilt(kind, file_);
  db_->connect();
  tr_ = std::make_unique<db::Transaction>(*db_);
  db_->setDefaultTransaction(tr_.get());
}

TestDatabase::~TestDatabase() {
  tr_.reset();
  try {
    db_->drop();
  } catch (const db::DbError&) {
    db_->disconnect();
    QFile::remove(file_);
  }
}

void TestDatabase::exec(const QString& sql) {
  db::Query q(*db_, tr_.get());
  q.setParamCheck(false);
  q.setSql(sql);
  q.exec();
  q.unprepare();
  tr_->commit();
}

QStringList TestDatabase::rows(const QString& sql) {
  db::Query q(*db_, tr_.get());
  q.setSql(sql);
  QStringList out;
  for (q.open(); !q.eof(); q.next()) {
    QStringList cells;
    for (int i = 0; i < q.fieldCount(); ++i)
      cells << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString().trimmed());
    out << cells.join(QLatin1Char('|'));
  }
  q.close();
  tr_->commit();
  return out;
}

std::unique_ptr<db::Database> TestDatabase::connectAgain() const {
  const Target t = target();
  auto other = std::make_unique<db::Database>();
  other->setDatabaseName(path_);
  other->setLogin(t.user, t.password);
  other->connect();
  return other;
}

}  // namespace testsupport

/*
 * Wraps the Firebird client interfaces. One process-wide set of master, util and dispatcher
 * interfaces is shared, a Database holds the attachment, and Transactions start on it lazily.
 * Database keeps raw pointers to the Transactions and Queries registered with it, and each
 * Transaction keeps pointers to its open Queries, so that a disconnect or drop can free statements
 * and roll back before the attachment goes. raise turns a Firebird exception's status vector into
 * a thrown DbError.
 */
#include "platform/database.h"

#include "platform/codepage.h"
#include "platform/dberror.h"
#include "platform/fbapi.h"
#include "platform/query.h"

#include <QDir>
#include <QRegularExpression>
#include <QtGlobal>

#include <ibase.h>

#include <unistd.h>
#include <algorithm>

namespace db {

namespace detail {

Fb& fb() {
  // Built once, on first use, by a function-local static initializer; every later call returns the
  // same interfaces.
  static Fb instance = [] {
    Fb f{};
    f.master = Firebird::fb_get_master_interface();
    f.util = f.master->getUtilInterface();
    f.provider = f.master->getDispatcher();
    return f;
  }();
  return instance;
}

void raise(const Firebird::FbException& e) {
  Firebird::IStatus* st = e.getStatus();
  char text[4096];
  fb().util->formatStatus(text, sizeof text, st);
  const ISC_STATUS* v = st->getErrors();
  const int sqlCode = static_cast<int>(isc_sqlcode(v));
  long engineCode = 0;
  std::vector<long> codes;
  bool lock = false;
  int osError = 0;
  // The status vector holds kind/value pairs ended by isc_arg_end. The first engine code becomes
  // the main code and every engine code is kept. The first OS error is kept. Any of the three
  // conflict codes marks the error as a lock conflict.
  for (const ISC_STATUS* p = v; *p != isc_arg_end;) {
    const ISC_STATUS kind = *p++;
    const ISC_STATUS value = *p++;
    if (kind == isc_arg_unix && osError == 0) osError = static_cast<int>(value);
    if (kind == isc_arg_gds) {
      if (engineCode == 0) engineCode = static_cast<long>(value);
      codes.push_back(static_cast<long>(value));
      if (value == isc_lock_conflict || value == isc_update_conflict || value == isc_deadlock)
        lock = true;
    } else if (kind == isc_arg_cstring) {
      ++p;  // a counted string takes one more slot
    }
  }
  // Names and values inside the engine's text come in the connection's code page.
  DbError error(CodePage::win1251().decode(text, qstrlen(text)).trimmed(), sqlCode, engineCode,
                lock);
  error.setEngineCodes(std::move(codes));
  error.setOsError(osError);
  throw withReason(std::move(error));
}

}  // namespace detail

using detail::fb;
using detail::guarded;
using detail::Status;

void ensureLockFolder() {
  // Runs first thing in main; a folder already named in the environment is left as it is.
  if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) return;
  const QString dir = QDir::temp().filePath(
      QStringLiteral("vedomir-fblock-%1").arg(static_cast<qulonglong>(getuid())));
  // The user id in the name and owner-only permissions keep each user's lock files apart inside
  // the shared temp folder.
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
}

bool isServerPath(const QString& path) {
  // "C:\..." style drive letters are not hosts; a host has at least two characters.
  static const QRegularExpression server(QStringLiteral("^[^:/\\\\]{2,}(/[0-9A-Za-z_]+)?:"));
  return server.match(path).hasMatch();
}

void shutdownClient() noexcept {
  try {
    Status st;
    fb().provider->shutdown(st.get(), 5000, fb_shutrsn_app_stopped);
  } catch (const Firebird::FbException&) {
    // Ending anyway: what is left open the engine recovers at the next attachment.
  }
}

Database::Database() = default;

Database::~Database() {
  disconnect();
}

void Database::detach(Transaction* tr) {
  transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), tr),
                      transactions_.end());
}

void Database::detach(Query* q) {
  queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

void Database::connect() {
  if (!connected()) openWith(false, 0, -1);
}

void Database::create(int pageSize, bool forcedWrites) {
  if (connected()) disconnect();
  openWith(true, pageSize, forcedWrites ? 1 : 0);
}

void Database::turnForcedWritesOn() {
  disconnect();
  openWith(false, 0, 1);
}

void Database::drop() {
  if (!connected()) return;
  // Walks copies, so a callee that changes these vectors cannot invalidate the loop.
  for (Query* q : std::vector<Query*>(queries_)) q->unprepare();
  for (Transaction* t : std::vector<Transaction*>(transactions_)) t->forget();
  guarded([&] {
    Status st;
    attachment_->dropDatabase(st.get());
  });
  attachment_ = nullptr;
}

// forcedWrites -1 leaves the database's setting alone, and 0 or 1 is sent as the force-write flag.
// connect passes -1, create passes its choice, and turnForcedWritesOn passes 1.
void Database::openWith(bool create, int pageSize, int forcedWrites) {
  guarded([&] {
    Status st;
    Firebird::IXpbBuilder* dpb =
        fb().util->getXpbBuilder(st.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
    // Disposes of the parameter builder on every exit from the lambda, including when an insert or
    // the attach throws.
    struct Dispose {
      Firebird::IXpbBuilder* b;
      ~Dispose() { b->dispose(); }
    } disposeDpb{dpb};
    const QByteArray user = CodePage::win1251().encode(user_);
    const QByteArray password = CodePage::win1251().encode(password_);
    const QByteArray charset = charset_.toLatin1();
    if (!user.isEmpty()) dpb->insertString(st.get(), isc_dpb_user_name, user.constData());
    if (!password.isEmpty()) dpb->insertString(st.get(), isc_dpb_password, password.constData());
    dpb->insertString(st.get(), isc_dpb_lc_ctype, charset.constData());
    // Page size, dialect 3 and the default character set apply only when the file is being
    // created.
    if (create) {
      dpb->insertInt(st.get(), isc_dpb_page_size, pageSize);
      dpb->insertInt(st.get(), isc_dpb_sql_dialect, 3);
      dpb->insertString(st.get(), isc_dpb_set_db_charset, charset.constData());
    }
    if (forcedWrites >= 0) dpb->insertInt(st.get(), isc_dpb_force_write, forcedWrites);
    // File names go to the engine in the local encoding of the machine it runs on.
    const QByteArray name = QFile::encodeName(path_);
    const unsigned len = dpb->getBufferLength(st.get());
    const unsigned char* buf = dpb->getBuffer(st.get());
    // If the call throws, attachment_ is not assigned and keeps the null it had.
    attachment_ = create ? fb().provider->createDatabase(st.get(), name.constData(), len, buf)
                         : fb().provider->attachDatabase(st.get(), name.constData(), len, buf);
  });
}

void Database::disconnect() noexcept {
  // Statements and transactions belong to the attachment, so they are freed and rolled back before
  // it is detached.
  for (Query* q : std::vector<Query*>(queries_)) q->unprepare();
  for (Transaction* t : std::vector<Transaction*>(transactions_)) t->forget();
  if (attachment_) {
    try {
      Status st;
      attachment_->detach(st.get());
    } catch (const Firebird::FbException&) {
      // The connection is lost anyway; release what the client library holds.
    }
    // detach() releases the interface when it succeeds; on failure release it ourselves.
    attachment_ = nullptr;
  }
}

void Database::executeImmediate(const QString& sql) {
  // handle() starts the default transaction when needed; nothing is committed here.
  Transaction* tr = defaultTransaction_;
  if (!tr) throw DbError(QStringLiteral("Нет транзакции по умолчанию для выполнения запроса."));
  const QByteArray text = CodePage::win1251().encode(sql);
  Firebird::ITransaction* h = tr->handle();
  guarded([&] {
    Status st;
    attachment_->execute(st.get(), h, 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
  });
}

// ---------------------------------------------------------------------------------------------

Transaction::Transaction(Database& db, Access access) : db_(db), access_(access) {
  // Registers with the database so that a disconnect or drop can roll it back; the destructor
  // deregisters it.
  db_.attach(this);
}

Transaction::~Transaction() {
  if (handle_) {
    try {
      // An open transaction is rolled back on destruction; if that fails, forget drops the handle
      // without throwing.
      rollback();
    } catch (const DbError&) {
      forget();
    }
  }
  db_.detach(this);
}

void Transaction::detach(Query* q) {
  openQueries_.erase(std::remove(openQueries_.begin(), openQueries_.end(), q), openQueries_.end());
}

void Transaction::start() {
  if (handle_) return;
  if (!db_.connected()) throw DbError(QStringLiteral("Нет соединения с базой данных."));
  // Both parameter blocks ask for read committed with record versions and no wait, so a lock
  // conflict fails at once instead of blocking.
  static const unsigned char write[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
  static const unsigned char read[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                       isc_tpb_rec_version, isc_tpb_nowait};
  const bool readOnly = access_ == Access::ReadOnly;
  guarded([&] {
    Status st;
    handle_ = readOnly ? db_.attachment()->startTransaction(st.get(), sizeof read, read)
                       : db_.attachment()->startTransaction(st.get(), sizeof write, write);
  });
}

Firebird::ITransaction* Transaction::handle() {
  start();
  return handle_;
}

void Transaction::closeQueries() noexcept {
  // A copy is walked so that changes a close makes to the list cannot break the loop; the list is
  // emptied afterwards in every case.
  for (Query* q : std::vector<Query*>(openQueries_)) q->close();
  openQueries_.clear();
}

void Transaction::commit() {
  if (!handle_) return;
  closeQueries();
  guarded([&] {
    Status st;
    handle_->commit(st.get());
    // handle_ is cleared only after the commit succeeds, so a failed commit leaves the transaction
    // open for a rollback.
    handle_ = nullptr;
  });
}

void Transaction::commitRetaining() {
  if (!handle_) return;
  guarded([&] {
    Status st;
    handle_->commitRetaining(st.get());
  });
}

void Transaction::rollback() {
  if (!handle_) return;
  closeQueries();
  guarded([&] {
    Status st;
    handle_->rollback(st.get());
    handle_ = nullptr;
  });
}

void Transaction::rollbackRetaining() {
  if (!handle_) return;
  guarded([&] {
    Status st;
    handle_->rollbackRetaining(st.get());
  });
}

// Swallows any engine error from the rollback and still clears handle_, so disconnect and drop can
// call it without throwing.
void Transaction::forget() noexcept {
  closeQueries();
  if (handle_) {
    try {
      Status st;
      handle_->rollback(st.get());
    } catch (const Firebird::FbException&) {
    }
    handle_ = nullptr;
  }
}

TransactionGuard::~TransactionGuard() {
  // Anything short of a completed commit, including a commit that threw, ends in a rollback.
  if (!done_) {
    try {
      tr_.rollback();
    } catch (const DbError&) {
      // Already failing: the connection drops the work when it goes.
    }
  }
}

void TransactionGuard::commit() {
  tr_.commit();
  // Set only after the commit returns, so a failing commit still rolls back in the destructor.
  done_ = true;
}

void TransactionGuard::commitRetaining() {
  tr_.commitRetaining();
  done_ = true;
}

}  // namespace db

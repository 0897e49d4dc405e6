#pragma once

#include "framework/context.h"
#include "framework/editrecord.h"
#include "framework/refparams.h"
#include "platform/dberror.h"
#include "platform/query.h"

#include <QVariantMap>

#include <functional>
#include <memory>

// The save and cancel protocol of every record editor, without the window: the record query
// built from the list's parameters, new keys from the table's key procedure, the write with the
// list's statements, the commit, the messages.
//
// Several workstations: the record is read through the browsing transaction, and the row's
// RDB$RECORD_VERSION is remembered with it. The save locks the row and compares the version
// before writing, all in one read-write transaction that ends with the save, so a row changed
// or deleted by another workstation since it was read is never overwritten unseen. After the
// save the row is read back (through RefreshSql when the list gives one), so that values the
// database set show and the remembered version is the new one.
class EditController {
 public:
  enum class SaveResult {
    Saved,
    NothingToSave,
    Refused,   // a check said no
    Failed,    // the database said no; the edits stay
    Reloaded,  // changed elsewhere, and the person chose to read the current row again
  };

  explicit EditController(FrameworkContext& ctx);
  ~EditController();

  // A window opened from a list writes in the list's transaction, others in the shared one.
  // Either is started for a change and ended with it.
  void setUseListTransaction(bool on) { useList_ = on; }
  db::Transaction& transaction() const;
  // Where the window's rules read: the change's transaction while a save is under way (it sees
  // what the save has written so far), otherwise the read-only one, so that reading while the
  // person works starts no read-write transaction.
  db::Transaction& readingTransaction() const;

  // Opens the record of key (0 or a key without a row: a new record).
  void open(const TEdRefParams& params, int key);
  // Reads the record of the opened key again, dropping the edits.
  void reload();
  // The window is closing: a change transaction that something left started is rolled back
  // (whatever was saved is committed already), so nothing stays open behind the list.
  void close();
  // RDB$RECORD_VERSION of the row as read; invalid for a new record (or a table without it).
  const QVariant& rowVersion() const { return version_; }
  // Writes that hang on the row outside the save (the lines of a waybill) check the row as the
  // save does, in the writer's transaction: lockRow() locks it exactly as it was read, or throws
  // db::RowConflictError, and returns the version the lock gave it; the writer hands that to
  // keepVersion() once its transaction is committed. checkRow() only compares, without writing.
  QVariant lockRow(db::Transaction& tr);
  void checkRow(db::Transaction& tr, bool lock);
  void keepVersion(const QVariant& version) { version_ = version; }
  // The row was found deleted by another workstation: nothing can be saved into it any more.
  bool rowGone() const { return gone_; }
  const TEdRefParams& params() const { return params_; }
  // The window's caption: the editor caption and " Ввод новой записи." or " Редактирование.".
  QString caption() const;

  EditRecord& record() { return record_; }
  const EditRecord& record() const { return record_; }
  bool saved() const { return saved_; }
  // The key of the record as saved (or as opened); invalid when there is none.
  QVariant savedKey() const;

  // Values that replace nulls of a changed record before the checks and the write (0 in the
  // counters and keys most tables keep NOT NULL in meaning), declared once per editor.
  QVariantMap nullDefaults;
  // Checks run before writing: return false to stop the save (after showing why).
  std::function<bool()> beforeSave;
  // Runs after the row is written, before the commit, in the same transaction.
  std::function<void(EditController&)> afterSave;
  // The check every record editor has unless it replaces it: a name is required.
  bool requireName();

  SaveResult save();
  void cancel();

  // What the question after a refused save says: the row changed elsewhere, read it again?
  static QString changedQuestion();

  bool canSave() const { return record_.modified(); }
  bool canExit() const { return !record_.modified(); }

  // The statements of the record query, for tests and editors with extra work.
  db::Query& qryRec() { return *qryRec_; }

 private:
  QString whereClause() const;
  QVariant readVersion(db::Transaction& tr, const QVariant& key, bool lock);
  void readBack();
  SaveResult conflict(const db::DbError& e);

  FrameworkContext& ctx_;
  bool useList_ = false;
  TEdRefParams params_;
  int key_ = 0;
  std::unique_ptr<db::Query> qryRec_;
  EditRecord record_;
  QVariant version_;
  bool saved_ = false;
  bool gone_ = false;
};

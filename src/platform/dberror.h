#pragma once

#include <QString>

#include <exception>
#include <string>
#include <vector>

namespace db {

// An error of the database layer. It carries what the engine said so that the window that
// started the work can show it, and so that callers can tell a lock conflict from the rest.
class DbError : public std::exception {
 public:
  explicit DbError(QString message, int sqlCode = 0, long engineCode = 0,
                   bool lockConflict = false);

  const QString& message() const { return message_; }
  // The engine's own words, without the Russian reason that message() says first.
  const QString& engineText() const { return engineText_; }
  int sqlCode() const { return sqlCode_; }
  // The first error code of the engine's status vector (isc_...), 0 when not from the engine.
  long engineCode() const { return engineCode_; }
  // Another connection holds the row (a nowait transaction met an uncommitted change).
  bool isLockConflict() const { return lockConflict_; }
  // Every error code of the engine's status vector in order, for telling failures apart.
  const std::vector<long>& engineCodes() const { return engineCodes_; }
  void setEngineCodes(std::vector<long> codes) { engineCodes_ = std::move(codes); }
  bool hasEngineCode(long code) const;
  // The operating system's error number the engine reported with a file or socket failure
  // (errno); 0 when it gave none.
  int osError() const { return osError_; }
  void setOsError(int code) { osError_ = code; }
  // The text with the reason said first (see withReason).
  void setMessage(QString message);

  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  QString engineText_;
  int sqlCode_;
  long engineCode_;
  bool lockConflict_;
  std::vector<long> engineCodes_;
  int osError_ = 0;
  std::string utf8_;
};

// Text that cannot be written in the database's code page. Raised before anything is sent.
class EncodingError : public DbError {
 public:
  EncodingError(const QString& character, const QString& codePage);
  const QString& character() const { return character_; }

 private:
  QString character_;
};

// The row an editor read was changed or deleted by another workstation before the save.
class RowConflictError : public DbError {
 public:
  enum class Kind { Changed, Deleted };
  explicit RowConflictError(Kind kind);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// What went wrong, as far as a person needs to know it.
enum class ErrorKind {
  Other,
  LockConflict,       // another workstation is changing the row right now
  RowChanged,         // changed by another workstation since it was read
  RowDeleted,         // deleted by another workstation since it was read
  Encoding,           // a character the code page cannot hold
  TooLong,            // a value longer than its column
  NoPermission,       // the database account may not read or change this
  WrongLogin,         // the server did not accept the name or the password
  DatabaseInUse,      // the file is held by another program on this computer
  ServerUnreachable,  // nothing answers at the server's address
  FileMissing,        // no database file at that path
  AccountNotAllowed,  // the account exists but may not enter this database
  ConnectionLost,     // the connection was shut down or broken while working
  IoError,            // the engine could not read or write the database file
  FileReadOnly,       // the database file may only be read (by the engine, for this user)
  ReadOnlyDatabase,   // the database is read-only: nothing can be changed in it
  Duplicate,          // a value that may not repeat (a key) is already taken by another row
};
ErrorKind classify(const DbError& e);

// A Russian sentence for the kinds a person can act on; empty for ErrorKind::Other.
QString describe(ErrorKind kind);
// The Russian sentence of the error's kind (an EncodingError's own text, which names the
// character); empty when the kind is not one a person can act on. For windows that put the
// reason after a fixed text of their own.
QString knownReason(const DbError& e);
// What to show: the Russian sentence of the error's kind, or the error's own text when it has
// none of its own (an EncodingError names the character and is shown as it is). Every window and
// command that shows a failed piece of database work says it through here, never through the
// engine's words alone.
QString userMessage(const DbError& e);
// The same for whatever a handler caught: a DbError as above, anything else by its own text.
QString userMessage(const std::exception& e);
// The engine's error with its reason said first in Russian, when the kind has a sentence: the
// database layer raises its errors so, and every window or command that shows the text shows
// the reason (the engine's own words follow, for the administrator).
DbError withReason(DbError e);

}  // namespace db

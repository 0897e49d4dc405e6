/*
 * Builds the database layer's errors and turns them into the Russian sentence a person sees.
 * classify maps an error to an ErrorKind from its concrete type, lock flag, engine status codes,
 * OS error number and, for two codes, words in its text. describe gives each kind a person can act
 * on a sentence. withReason puts that sentence before the engine's text; knownReason and
 * userMessage choose what a window shows, falling back to the error's own text.
 */
#include "platform/dberror.h"

#include <algorithm>
#include <cerrno>

namespace db {

// engineText_ copies message_ after message_ has taken the text, which works because message_ is
// declared first. It keeps the engine's words when setMessage later prepends a reason. utf8_ is
// declared last for the same reason.
DbError::DbError(QString message, int sqlCode, long engineCode, bool lockConflict)
    : message_(std::move(message)),
      engineText_(message_),
      sqlCode_(sqlCode),
      engineCode_(engineCode),
      lockConflict_(lockConflict),
      utf8_(message_.toStdString()) {}

// Refreshes the UTF-8 copy so what() keeps matching message(); engineText() stays as the
// constructor set it.
void DbError::setMessage(QString message) {
  message_ = std::move(message);
  utf8_ = message_.toStdString();
}

// Matches the constructor's first code or any code of the full vector, which stays empty until
// setEngineCodes fills it.
bool DbError::hasEngineCode(long code) const {
  return engineCode_ == code ||
         std::find(engineCodes_.begin(), engineCodes_.end(), code) != engineCodes_.end();
}

namespace {
// Puts the character in guillemets with its code point as four or more hex digits, e.g. «€»
// (U+20AC). Two UTF-16 units are combined as a surrogate pair; an empty string comes back empty.
QString describeCharacter(const QString& ch) {
  if (ch.isEmpty()) return ch;
  const char32_t code =
      ch.size() == 2 ? QChar::surrogateToUcs4(ch.at(0), ch.at(1)) : ch.at(0).unicode();
  return QStringLiteral("«%1» (U+%2)").arg(ch).arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

// The message names the character and the code page, so knownReason shows it instead of the
// general Encoding sentence.
EncodingError::EncodingError(const QString& character, const QString& codePage)
    : DbError(QStringLiteral("Символ %1 нельзя сохранить: кодовая страница %2 его не содержит. "
                             "Замените его и повторите запись.")
                  .arg(describeCharacter(character), codePage)),
      character_(character) {}

}  // namespace db

namespace db {

namespace {
// Codes of the engine's status vector (iberror.h), named here so that the classifier needs no
// client library headers.
constexpr long kArithExcept = 335544321L;
constexpr long kIoError = 335544344L;
constexpr long kDeadlock = 335544336L;
constexpr long kLockConflict = 335544345L;
constexpr long kUpdateConflict = 335544451L;
constexpr long kReadOnlyTrans = 335544361L;
constexpr long kShutdown = 335544528L;
constexpr long kShutInProgress = 335544506L;
constexpr long kConnLost = 335544648L;
constexpr long kNetReadErr = 335544726L;
constexpr long kNetWriteErr = 335544727L;
constexpr long kLostDbConnection = 335544741L;
constexpr long kReadOnlyDatabase = 335544765L;
constexpr long kAttShutdown = 335544856L;
constexpr long kNoPriv = 335544352L;
constexpr long kLogin = 335544472L;
constexpr long kTransliterationFailed = 335544565L;
constexpr long kNetworkError = 335544721L;
constexpr long kNetConnectErr = 335544722L;
constexpr long kIoOpenErr = 335544734L;
constexpr long kStringTruncation = 335544914L;
constexpr long kNoDup = 335544349L;
constexpr long kUniqueKeyViolation = 335544665L;
constexpr long kMissTrustedRole = 335545090L;
constexpr long kLoginError = 335545106L;
constexpr long kAlreadyOpened = 335545107L;  // "already opened with engine instance"
constexpr int kSqlNoPermission = -551;
}  // namespace

// The message is describe() of the matching kind, so withReason finds it already in front and
// leaves it.
RowConflictError::RowConflictError(Kind kind)
    : DbError(describe(kind == Kind::Changed ? ErrorKind::RowChanged : ErrorKind::RowDeleted)),
      kind_(kind) {}

// The first match wins, so an error carrying several codes gets the earliest kind and moving a
// check changes results. The two subclasses are recognised by type before any code is read.
ErrorKind classify(const DbError& e) {
  if (const auto* c = dynamic_cast<const RowConflictError*>(&e))
    return c->kind() == RowConflictError::Kind::Changed ? ErrorKind::RowChanged
                                                        : ErrorKind::RowDeleted;
  if (dynamic_cast<const EncodingError*>(&e)) return ErrorKind::Encoding;
  // Deadlocks and update conflicts count as lock conflicts too, as does the lockConflict flag.
  if (e.isLockConflict() || e.hasEngineCode(kDeadlock) || e.hasEngineCode(kLockConflict) ||
      e.hasEngineCode(kUpdateConflict))
    return ErrorKind::LockConflict;
  if (e.hasEngineCode(kAlreadyOpened)) return ErrorKind::DatabaseInUse;
  // Tested before the network codes, so an error listing both is reported as ConnectionLost.
  for (long lost : {kAttShutdown, kShutdown, kShutInProgress, kConnLost, kLostDbConnection,
                    kNetReadErr, kNetWriteErr})
    if (e.hasEngineCode(lost)) return ErrorKind::ConnectionLost;
  if (e.hasEngineCode(kNetworkError) || e.hasEngineCode(kNetConnectErr))
    return ErrorKind::ServerUnreachable;
  if (e.hasEngineCode(kReadOnlyDatabase) || e.hasEngineCode(kReadOnlyTrans))
    return ErrorKind::ReadOnlyDatabase;
  // The errno decides: access or read-only filesystem gives FileReadOnly; an open failure with
  // ENOENT or no errno gives FileMissing, e.g. codes {kIoError, kIoOpenErr} with osError 0.
  // Anything else is IoError.
  if (e.hasEngineCode(kIoError)) {
    if (e.osError() == EACCES || e.osError() == EPERM || e.osError() == EROFS)
      return ErrorKind::FileReadOnly;
    if (e.hasEngineCode(kIoOpenErr) && (e.osError() == ENOENT || e.osError() == 0))
      return ErrorKind::FileMissing;
    return ErrorKind::IoError;
  }
  // The engine opens a database file for writing; a file it may only read it refuses so.
  if (e.hasEngineCode(kNoPriv) && e.message().contains(QLatin1String("read-write")))
    return ErrorKind::FileReadOnly;
  if (e.hasEngineCode(kLogin)) return ErrorKind::WrongLogin;
  if (e.hasEngineCode(kLoginError) || e.hasEngineCode(kMissTrustedRole))
    return ErrorKind::AccountNotAllowed;
  if (e.hasEngineCode(kTransliterationFailed)) return ErrorKind::Encoding;
  // kArithExcept counts as TooLong only when the text mentions truncation; otherwise the later
  // checks decide.
  if (e.hasEngineCode(kStringTruncation) ||
      (e.hasEngineCode(kArithExcept) && e.message().contains(QLatin1String("truncation"))))
    return ErrorKind::TooLong;
  if (e.hasEngineCode(kNoPriv) || e.sqlCode() == kSqlNoPermission) return ErrorKind::NoPermission;
  if (e.hasEngineCode(kUniqueKeyViolation) || e.hasEngineCode(kNoDup)) return ErrorKind::Duplicate;
  return ErrorKind::Other;
}

// Other, and any unlisted value, returns an empty string, which callers take as "no sentence".
QString describe(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::LockConflict:
      return QStringLiteral(
          "Запись сейчас изменяется на другом рабочем месте. Повторите попытку через некоторое "
          "время.");
    case ErrorKind::RowChanged:
      return QStringLiteral(
          "Запись была изменена на другом рабочем месте после того, как вы ее открыли. Ваши "
          "изменения не сохранены.");
    case ErrorKind::RowDeleted:
      return QStringLiteral(
          "Запись была удалена на другом рабочем месте после того, как вы ее открыли. Ваши "
          "изменения не сохранены.");
    case ErrorKind::Encoding:
      return QStringLiteral(
          "Текст содержит символ, которого нет в кодовой странице Windows-1251. Замените его и "
          "повторите.");
    case ErrorKind::TooLong:
      return QStringLiteral("Значение длиннее, чем допускает поле базы данных.");
    case ErrorKind::NoPermission:
      return QStringLiteral("Нет доступа к данным. Обратитесь к администратору БД.");
    case ErrorKind::WrongLogin:
      return QStringLiteral("Сервер базы данных не принял имя пользователя или пароль.");
    case ErrorKind::DatabaseInUse:
      return QStringLiteral(
          "База данных уже открыта другой программой на этом компьютере. Закройте ту программу "
          "и повторите вход. Для работы с одной базой нескольких рабочих мест база данных "
          "должна находиться на сервере Firebird (см. README).");
    case ErrorKind::ServerUnreachable:
      return QStringLiteral(
          "Сервер базы данных не отвечает по указанному адресу. Проверьте адрес сервера и "
          "связь с ним.");
    case ErrorKind::FileMissing:
      return QStringLiteral("Файл базы данных не найден. Проверьте путь к базе данных.");
    case ErrorKind::AccountNotAllowed:
      return QStringLiteral(
          "Учетной записи программы не разрешен вход в эту базу данных. Обратитесь к "
          "администратору сервера.");
    case ErrorKind::ConnectionLost:
      return QStringLiteral(
          "Соединение с базой данных разорвано: сервер остановлен, база данных закрыта "
          "администратором или пропала связь. Войдите в программу заново.");
    case ErrorKind::IoError:
      return QStringLiteral(
          "Ошибка ввода-вывода при обращении к файлу базы данных: диск недоступен, заполнен "
          "или поврежден.");
    case ErrorKind::FileReadOnly:
      return QStringLiteral(
          "Нет права на запись в файл базы данных: он доступен только для чтения. Обратитесь к "
          "администратору.");
    case ErrorKind::ReadOnlyDatabase:
      return QStringLiteral("База данных открыта только для чтения: изменения в ней невозможны.");
    case ErrorKind::Duplicate:
      return QStringLiteral(
          "Такая запись уже есть в базе данных: значение, которое не может повторяться, уже "
          "занято другой записью.");
    case ErrorKind::Other:
      break;
  }
  return {};
}

// The copy is a plain DbError, so a subclass passed in loses its type for later dynamic_cast
// checks. Text T of a lock conflict becomes "<sentence>\nT"; empty text becomes the sentence
// alone. startsWith keeps a second call from repeating the reason.
DbError withReason(DbError e) {
  const QString reason = describe(classify(e));
  if (!reason.isEmpty() && !e.message().startsWith(reason))
    e.setMessage(e.message().isEmpty() ? reason : reason + QLatin1Char('\n') + e.message());
  return e;
}

// Its own message names the character; the general Encoding sentence does not.
QString knownReason(const DbError& e) {
  if (dynamic_cast<const EncodingError*>(&e)) return e.message();
  return describe(classify(e));
}

// Kinds without a sentence show the error's own message.
QString userMessage(const DbError& e) {
  const QString text = knownReason(e);
  return text.isEmpty() ? e.message() : text;
}

QString userMessage(const std::exception& e) {
  if (const auto* d = dynamic_cast<const DbError*>(&e)) return userMessage(*d);
  return QString::fromUtf8(e.what());
}

}  // namespace db

#include "platform/dberror.h"

#include <algorithm>

namespace db {

DbError::DbError(QString message, int sqlCode, long engineCode, bool lockConflict)
    : message_(std::move(message)),
      sqlCode_(sqlCode),
      engineCode_(engineCode),
      lockConflict_(lockConflict),
      utf8_(message_.toStdString()) {}

bool DbError::hasEngineCode(long code) const {
  return engineCode_ == code ||
         std::find(engineCodes_.begin(), engineCodes_.end(), code) != engineCodes_.end();
}

namespace {
QString describeCharacter(const QString& ch) {
  if (ch.isEmpty()) return ch;
  const char32_t code =
      ch.size() == 2 ? QChar::surrogateToUcs4(ch.at(0), ch.at(1)) : ch.at(0).unicode();
  return QStringLiteral("«%1» (U+%2)").arg(ch).arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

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
constexpr long kNoPriv = 335544352L;
constexpr long kLogin = 335544472L;
constexpr long kTransliterationFailed = 335544565L;
constexpr long kNetworkError = 335544721L;
constexpr long kNetConnectErr = 335544722L;
constexpr long kIoOpenErr = 335544734L;
constexpr long kStringTruncation = 335544914L;
constexpr long kMissTrustedRole = 335545090L;
constexpr long kLoginError = 335545106L;
constexpr long kAlreadyOpened = 335545107L;  // "already opened with engine instance"
constexpr int kSqlNoPermission = -551;
}  // namespace

RowConflictError::RowConflictError(Kind kind)
    : DbError(describe(kind == Kind::Changed ? ErrorKind::RowChanged : ErrorKind::RowDeleted)),
      kind_(kind) {}

ErrorKind classify(const DbError& e) {
  if (const auto* c = dynamic_cast<const RowConflictError*>(&e))
    return c->kind() == RowConflictError::Kind::Changed ? ErrorKind::RowChanged
                                                        : ErrorKind::RowDeleted;
  if (dynamic_cast<const EncodingError*>(&e)) return ErrorKind::Encoding;
  if (e.isLockConflict()) return ErrorKind::LockConflict;
  if (e.hasEngineCode(kAlreadyOpened)) return ErrorKind::DatabaseInUse;
  if (e.hasEngineCode(kNetworkError) || e.hasEngineCode(kNetConnectErr))
    return ErrorKind::ServerUnreachable;
  if (e.hasEngineCode(kIoError) && e.hasEngineCode(kIoOpenErr)) return ErrorKind::FileMissing;
  if (e.hasEngineCode(kLogin)) return ErrorKind::WrongLogin;
  if (e.hasEngineCode(kLoginError) || e.hasEngineCode(kMissTrustedRole))
    return ErrorKind::AccountNotAllowed;
  if (e.hasEngineCode(kTransliterationFailed)) return ErrorKind::Encoding;
  if (e.hasEngineCode(kStringTruncation) ||
      (e.hasEngineCode(kArithExcept) && e.message().contains(QLatin1String("truncation"))))
    return ErrorKind::TooLong;
  if (e.hasEngineCode(kNoPriv) || e.sqlCode() == kSqlNoPermission) return ErrorKind::NoPermission;
  return ErrorKind::Other;
}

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
    case ErrorKind::Other:
      break;
  }
  return {};
}

QString userMessage(const DbError& e) {
  if (dynamic_cast<const EncodingError*>(&e)) return e.message();
  const QString text = describe(classify(e));
  return text.isEmpty() ? e.message() : text;
}

}  // namespace db

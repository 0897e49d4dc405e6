#include "platform/passwordhash.h"

#include <sodium.h>

#include <stdexcept>

namespace {

void initialiseOnce() {
  // The library may be initialised any number of times; a static makes it once per process.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("Не удалось подготовить библиотеку хеширования паролей.");
}

}  // namespace

QString hashPassword(const QString& password) {
  initialiseOnce();
  const QByteArray text = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, text.constData(), static_cast<unsigned long long>(text.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("Недостаточно памяти для хеширования пароля.");
  return QString::fromLatin1(out);
}

bool verifyPassword(const QString& hash, const QString& password) {
  initialiseOnce();
  const QByteArray stored = hash.toLatin1();
  // The library reads the hash up to its terminating zero, within crypto_pwhash_STRBYTES.
  if (stored.isEmpty() || stored.size() >= qsizetype(crypto_pwhash_STRBYTES)) return false;
  const QByteArray text = password.toUtf8();
  return crypto_pwhash_str_verify(stored.constData(), text.constData(),
                                  static_cast<unsigned long long>(text.size())) == 0;
}

/*
 * Checks hashPassword and verifyPassword together: a hash starts with the argon2id tag, fits in
 * 128 characters and accepts only the exact password it was made from. Two calls for one password
 * give different hashes, and text that is not a whole hash accepts nothing.
 */
#include "platform/passwordhash.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(PasswordHash, VerifiesItsOwnPasswordOnly) {
  const struct {
    const char* what;
    QString password;
    QStringList others;
  } cases[] = {
      {"latin", "mirtbox", {"MIRTBOX", "mirtbo", "mirtbox ", ""}},
      {"cyrillic", QString::fromUtf8("пароль"), {QString::fromUtf8("Пароль"), "gfhjkm"}},
      {"empty", "", {" ", "0"}},
      {"twenty characters", "abcdefghijklmnopqrst", {"abcdefghijklmnopqrs"}},
  };
  for (const auto& c : cases) {
    const QString hash = hashPassword(c.password);
    EXPECT_TRUE(hash.startsWith("$argon2id$")) << c.what << ": " << hash.toStdString();
    EXPECT_LE(hash.size(), 128) << c.what;  // USERS.PASSHASH
    EXPECT_TRUE(verifyPassword(hash, c.password)) << c.what;
    // Near misses: changed case, one character dropped, a trailing space and the empty text.
    for (const QString& other : c.others)
      EXPECT_FALSE(verifyPassword(hash, other)) << c.what << ": " << other.toStdString();
  }
}

TEST(PasswordHash, SaltedSoOnePasswordHashesDifferently) {
  const QString first = hashPassword("mirtbox");
  const QString second = hashPassword("mirtbox");
  EXPECT_NE(first, second);
  EXPECT_TRUE(verifyPassword(first, "mirtbox"));
  EXPECT_TRUE(verifyPassword(second, "mirtbox"));
}

TEST(PasswordHash, TextThatIsNoHashVerifiesNothing) {
  const QString good = hashPassword("x");
  // The truncated hash lacks only its last character, so a prefix of a valid hash must fail too.
  const QString notHashes[] = {"", "x", good.left(good.size() - 1), QString(200, 'a'),
                               QString::fromUtf8("$argon2id$ж")};
  for (const QString& h : notHashes) EXPECT_FALSE(verifyPassword(h, "x")) << h.toStdString();
}

}  // namespace

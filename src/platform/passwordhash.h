#pragma once

#include <QString>

// Passwords are kept only as salted hashes (Argon2id with the interactive limits): a copy of the
// database gives nobody the passwords, and two people with one password get different hashes.
// The text is hashed as UTF-8, so a password means the same whatever the database's code page.

// The hash of the password, with its salt and limits, in the text form that verifyPassword reads
// (under 128 characters). Throws std::runtime_error when the hash cannot be made (out of memory).
QString hashPassword(const QString& password);

// True when the hash was made of this password; false for another password and for a text that
// is no hash (empty, cut short, of another kind).
bool verifyPassword(const QString& hash, const QString& password);

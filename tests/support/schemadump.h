#pragma once

#include <QString>

namespace db {
class Database;
}

namespace testsupport {

// The whole user schema of a database as sorted text, one line per fact, so that two databases
// compare with EXPECT_EQ and a failure shows the lines that differ: tables and their columns in
// position order (resolved type, length, scale, character set, collation, nullability, default,
// domain), keys and indexes, domains, generators, procedures, functions and triggers with their
// sources, descriptions and grants. Names the engine makes up (implicit domains, the names of
// NOT NULL constraints, of unnamed keys and their indexes) are left out, so that two equal
// databases built in different orders give the same text.
QString schemaDump(db::Database& database);

// The rows both kinds of database must hold alike: the constants, the fill kinds, the norm
// coefficients, the print defaults, the users (without their passwords) and the generators'
// values.
QString dataDump(db::Database& database);

// Every row of every user table, in the order of all its columns; for comparing a database with
// itself after work that must change nothing.
QString tablesDump(db::Database& database);

// The lines of two dumps that differ, "- " for a line only the expected one has, "+ " for one
// only the actual one has, each under the last line both share ("@ ..."); empty when they are
// equal. Shorter than the two texts side by side when a failure shows it.
QString dumpDifference(const QString& expected, const QString& actual);

}  // namespace testsupport

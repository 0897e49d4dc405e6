#pragma once

#include <QString>

struct TBsp;
struct TUser;

namespace db {
class Database;
}

namespace cmdline {
struct Command;
}

#include <exception>

namespace reports {

// What a report or document that failed tells the person: "Ошибка обработки данных." and, on the
// next line, the cause as the database, the engine or the workbook layer gave it.
QString failureText(const std::exception& e);

// `vedomir --report NAME PATH ... --out FILE`: the report of the menu item NAME made for the
// options given and written to FILE, its format by the suffix. It connects with the program's
// database account and no person logs in, so it is made as for the administrator. Exit codes: 0
// written, 1 the database or the writing failed, 2 an unknown report, a parameter it does not take
// or one it requires and lacks.
int reportCommand(const cmdline::Command& command);

}  // namespace reports

#pragma once

#include <QDateTime>
#include <QString>

#include <variant>
#include <vector>

struct TBsp;

// The constants of the database (rows of SPCONST), each described once: what it holds, what a
// new database starts with, what the initialisation gives it, how the constants window shows it
// and which field of the settings of the run takes it. The loading at start, the constants
// window, the initialisation and the check of a new database's rows all read this table.
namespace constants {

// What a constant holds.
enum class Type {
  Text,       // names, posts, the organisation: at most the column's length
  Separator,  // the export separator: one character at most
  Date,       // dd.mm.yyyy (with a time of day when one is given); empty: no date set
  Real,       // a number with decimals, typed with a comma or a point
  Integer,    // a whole number
  Hours,      // 0 to 23
  Minutes,    // 0 to 59
  Decimals,   // decimals of fuel quantities, 0 to 4
  Check,      // a switch: "-1" or "1" on, "0" off
  Key,        // the last key chosen in the task parameters: a whole number, 0 for none
  Mark,       // written by the program itself (the version, the mark of the initialisation)
  Ogrn,       // the state registration number: 13 digits, or 15 for an individual
              // entrepreneur, the last a check digit; empty: not given
};

// Where the constants window shows a constant.
enum class Group {
  None,          // not in the window
  People,        // the grid of those who sign documents: a name and a post per row
  Seasons,       // summer and winter time: from and to on one row each
  Night,         // night time: hours and minutes from and to on one row
  Rules,         // one box a row, with its unit
  Organisation,  // the organisation's name, address, codes and phone
  Switches,      // check boxes
};

// The field of the settings of the run that takes the constant's value (none for those read
// elsewhere, the night time's four, which make two fields, and the organisation's).
using Member = std::variant<std::monostate, QString TBsp::*, QDateTime TBsp::*, double TBsp::*,
                            int TBsp::*, bool TBsp::*>;

struct Constant {
  QString id;  // IDCONST, exactly as stored
  Type type = Type::Text;
  QString caption;      // how the window and the messages name it
  QString created;      // CNST of the row a new database is created with
  QString createdName;  // NAME of that row; a null string for null
  Group group = Group::None;
  int windowOrder = 0;  // place in the window's order of saving; 0 when not in the window
  int initOrder = 0;    // place in the initialisation's order when it gives an unset constant
                        // its created value; 0 when the initialisation leaves it alone
  int width = 0;        // characters the window's box is sized for; 0: the layout's
  QString unit;         // shown after the box
  Member member;
  // Read at start without complaint: a switch that is not a number is off.
  bool lenient = false;
  // What the run takes when the row is missing, null or cannot be converted; empty: the type's
  // nothing (no text, no date, 0, off).
  QString missing;
};

// Every constant, in the order of a new database's rows.
const std::vector<Constant>& all();
const Constant* find(const QString& id);

// Those of the constants window, in the order in which it saves them.
std::vector<const Constant*> window();
// Those the initialisation gives their created value, in its order.
std::vector<const Constant*> initialised();

// "Фамилия И.О." and "Должность": the headers of the people's grid, which end the captions.
extern const QString kNameHeader;
extern const QString kPostHeader;
// The label of a row of the people's grid, from the caption of its name.
QString personLabel(const Constant& name);

}  // namespace constants

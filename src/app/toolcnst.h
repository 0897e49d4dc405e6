#pragma once

#include "app/constanttable.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct TBsp;

namespace db {
class Database;
class Transaction;
class Query;
}  // namespace db

// Writes constants of SPCONST: the row is updated, and inserted when it does not exist yet (an
// older database may lack rows that the new one is created with; an update alone would lose the
// value at the next start). The two statements are prepared once for any number of rows.
class ConstantWriter {
 public:
  ConstantWriter(db::Database& db, db::Transaction& tr);
  ~ConstantWriter();
  ConstantWriter(const ConstantWriter&) = delete;
  ConstantWriter& operator=(const ConstantWriter&) = delete;

  // name goes into NAME of an inserted row only; an existing row keeps its own.
  void write(const QString& id, const QString& value, const QString& name = {});

 private:
  struct Queries;
  Queries* q_;
};

// One constant of the constants window: its row of the table of constants.
using ConstantField = constants::Constant;

// The constants of the window in the order in which they are saved.
const QList<ConstantField>& constantFields();
const ConstantField* findConstantField(const QString& id);

// What the window holds: the text of each field by IDCONST; check boxes as "-1" or "0".
using ConstantValues = QMap<QString, QString>;

inline const QString kCheckedText = QStringLiteral("-1");
inline const QString kUncheckedText = QStringLiteral("0");

// The fields as the settings of the run hold them (the organisation's are not there: they are
// left empty for readOrganisation).
ConstantValues constantsFromBsp(const TBsp& bsp);
// Reads the organisation's rows (DIVISION, ADDRESS, OKPO, OGRN, ORGPHONE) into the values; a
// missing row or a null value gives "".
void readOrganisation(db::Query& q, ConstantValues& values);

// Why the values cannot be saved: the field and a message naming it.
struct ConstantRefusal {
  QString id;
  QString message;
};

// The first field whose text cannot be stored: a date that is no date, a number that is no
// number or out of its range, a text longer than columnLength (the length of SPCONST.CNST) or
// with a character the database's code page cannot hold.
std::optional<ConstantRefusal> checkConstants(const ConstantValues& values, int columnLength);

// The text written to SPCONST for a field (dates in one form; numbers without outer blanks).
QString storedText(const ConstantField& field, const QString& value);

// Copies checked values into the settings of the run.
void applyConstants(const ConstantValues& values, TBsp& bsp);

// The number of characters SPCONST.CNST takes.
int constantColumnLength(db::Database& db, db::Transaction& tr);

struct ConstantsSaveResult {
  bool saved = false;
  QString field;    // the refused field, when a check refused the values
  QString message;  // why nothing was saved
};

// Saves every constant of the window: the values are checked first, then written in one
// transaction (all or nothing), and only when that is committed are they copied into bsp.
ConstantsSaveResult saveConstants(db::Database& db, db::Transaction& tr,
                                  const ConstantValues& values, TBsp& bsp);

inline const QString kSaveFailed = QStringLiteral("Ошибка сохранения данных.");

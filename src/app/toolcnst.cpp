/*
 * Checks, converts and saves the constants of the constants window. constantFields copies the
 * window's table once, in save order. constantsFromBsp turns the settings of the run into box
 * texts, and readOrganisation fills in the organisation's rows from SPCONST. checkConstants
 * refuses the first field that cannot be stored. saveConstants then writes every row through
 * ConstantWriter inside one guarded transaction, and copies the values into TBsp only after the
 * commit. The night times are split into hours and minutes for the boxes and joined back into
 * minutes on apply.
 */
#include "app/toolcnst.h"

#include "app/bsp.h"
#include "app/constants.h"
#include "platform/codepage.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"

#include <algorithm>
#include <variant>
#include <vector>

// ---------------------------------------------------------------------------------- the writer

struct ConstantWriter::Queries {
  // Both statements run in the caller's transaction; their SQL is set once, and only the
  // parameters are rebound on each write.
  Queries(db::Database& db, db::Transaction& tr) : update(db, &tr), insert(db, &tr) {
    update.setSql(QStringLiteral("update SPCONST set CNST=:NEW_CNST where IDCONST=:IDCONST"));
    insert.setSql(QStringLiteral(
        "insert into SPCONST (IDCONST, NAME, CNST) values (:IDCONST, :NAME, :CNST)"));
  }
  db::Query update;
  db::Query insert;
};

// q_ is owned here and deleted in the destructor; copying is deleted, so two writers never free
// the same queries.
ConstantWriter::ConstantWriter(db::Database& db, db::Transaction& tr) : q_(new Queries(db, tr)) {}

ConstantWriter::~ConstantWriter() {
  delete q_;
}

// The update is tried first; when it touches no row, the id does not exist yet and the row is
// inserted.
void ConstantWriter::write(const QString& id, const QString& value, const QString& name) {
  q_->update.param(QStringLiteral("NEW_CNST")).setString(value);
  q_->update.param(QStringLiteral("IDCONST")).setString(id);
  q_->update.exec();
  // The row exists, so its NAME stays as it is.
  if (q_->update.rowsAffected() > 0) return;
  q_->insert.param(QStringLiteral("IDCONST")).setString(id);
  if (name.isEmpty())
    q_->insert.param(QStringLiteral("NAME")).setNull();
  else
    q_->insert.param(QStringLiteral("NAME")).setString(name);
  q_->insert.param(QStringLiteral("CNST")).setString(value);
  q_->insert.exec();
}

// ---------------------------------------------------------------------------------- the fields

namespace {

using constants::Group;
using constants::Type;

// The organisation's rows are read for the window, not kept in the settings of the run.
std::vector<const ConstantField*> organisation() {
  std::vector<const ConstantField*> out;
  for (const ConstantField* f : constants::window())
    if (f->group == Group::Organisation) out.push_back(f);
  return out;
}

QString id(const char* latin) {
  return QString::fromLatin1(latin);
}

QString dateText(const QDateTime& dt) {
  // An unset date gives an empty text.
  if (!dt.isValid()) return {};
  // A value at exactly 00:00 keeps only day, month and year; any other time adds HH:mm:ss.
  return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("dd.MM.yyyy")
                                              : QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString realText(double v) {
  // Uses 15 significant digits and a decimal comma: 2.5 gives "2,5".
  return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString chopped(QString s) {
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

QString fieldMessage(const ConstantField& f, const QString& what) {
  return QStringLiteral("Поле \"%1\": %2").arg(f.caption, what);
}

// The registration number's last digit is the remainder of the number before it divided by 11
// (by 13 for an individual entrepreneur's 15 digits), taken modulo 10: a mistyped digit shows.
QString ogrnProblem(const QString& t) {
  const bool digits = std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
  if (!digits || (t.size() != 13 && t.size() != 15))
    return QStringLiteral(
               "ОГРН состоит из 13 цифр, ОГРНИП индивидуального предпринимателя - из "
               "15; введено \"%1\".")
        .arg(t);
  // At most 14 digits, so the head fits in qint64.
  const qint64 head = t.left(t.size() - 1).toLongLong();
  const int divisor = t.size() == 13 ? 11 : 13;
  // Example: "1000000000000" has head 100000000000, and 100000000000 % 11 = 10, then 10 % 10 = 0,
  // so the last digit must be 0.
  if (head % divisor % 10 != t.back().digitValue())
    return QStringLiteral("в номере \"%1\" не сходится контрольная цифра, проверьте его.").arg(t);
  return {};
}

// Why one field cannot be stored, empty when it can.
QString problemOf(const ConstantField& f, const QString& value, int columnLength) {
  // The checks use the trimmed text, but the length and code-page checks below use the text that
  // would actually be written.
  const QString t = value.trimmed();
  // Refuses an empty text, a non-integer, or a value outside [low, high]: for Minutes, "60" is
  // refused and "59" passes.
  auto range = [&](int low, int high) -> QString {
    if (t.isEmpty()) return fieldMessage(f, QStringLiteral("значение не введено."));
    const auto v = constantToInt(t);
    if (!v) return fieldMessage(f, QStringLiteral("\"%1\" не является целым числом.").arg(t));
    if (*v < low || *v > high)
      return fieldMessage(f, QStringLiteral("допустимы значения от %1 до %2.").arg(low).arg(high));
    return {};
  };
  switch (f.type) {
    // These types return at once and skip the length and code-page checks.
    case Type::Check:
    case Type::Key:
    case Type::Mark:
      return {};
    case Type::Date:
      if (!t.isEmpty() && !constantToDateTime(t))
        return fieldMessage(f, QStringLiteral("\"%1\" не является датой (дд.мм.гггг).").arg(t));
      break;
    case Type::Real:
      if (t.isEmpty()) return fieldMessage(f, QStringLiteral("значение не введено."));
      if (!constantToReal(t))
        return fieldMessage(f, QStringLiteral("\"%1\" не является числом.").arg(t));
      break;
    case Type::Integer:
      if (t.isEmpty()) return fieldMessage(f, QStringLiteral("значение не введено."));
      if (!constantToInt(t))
        return fieldMessage(f, QStringLiteral("\"%1\" не является целым числом.").arg(t));
      break;
    case Type::Hours:
      return range(0, 23);
    case Type::Minutes:
      return range(0, 59);
    case Type::Decimals:
      // A fuel quantity is kept with four decimals: more places would show digits never stored.
      return range(0, 4);
    case Type::Separator:
      // Checks the untrimmed value, so a single blank or an empty text passes.
      if (value.size() > 1)
        return fieldMessage(f, QStringLiteral("разделитель должен быть одним символом."));
      break;
    case Type::Ogrn:
      if (!t.isEmpty()) {
        const QString problem = ogrnProblem(t);
        if (!problem.isEmpty()) return fieldMessage(f, problem);
      }
      break;
    case Type::Text:
      break;
  }
  // The remaining types fall through to here; with a 40-character column, a stored text of 41
  // characters is refused.
  const QString stored = storedText(f, value);
  if (stored.size() > columnLength)
    return fieldMessage(
        f,
        QStringLiteral("не более %1 символов, введено %2.").arg(columnLength).arg(stored.size()));
  // A negative result means every character fits the code page; otherwise it is the index of the
  // first one that does not.
  const qsizetype bad = CodePage::win1251().firstUnmappable(stored);
  if (bad >= 0)
    return fieldMessage(
        f, QStringLiteral("символ \"%1\" не может быть записан в базу данных.").arg(stored[bad]));
  return {};
}

}  // namespace

const QList<ConstantField>& constantFields() {
  // Built on first use and never changed afterwards, so pointers from findConstantField stay
  // valid.
  static const QList<ConstantField> fields = [] {
    QList<ConstantField> f;
    for (const ConstantField* c : constants::window()) f.append(*c);
    return f;
  }();
  return fields;
}

const ConstantField* findConstantField(const QString& id) {
  // A linear search that returns the first match, or nullptr for an unknown id.
  for (const ConstantField& f : constantFields())
    if (f.id == id) return &f;
  return nullptr;
}

namespace {

// The text of the window's box for a field of the settings of the run.
struct ShownValue {
  const TBsp& b;
  // A field with no member in TBsp, such as an organisation row, is shown empty.
  QString operator()(std::monostate) const { return {}; }
  QString operator()(QString TBsp::*m) const { return b.*m; }
  QString operator()(QDateTime TBsp::*m) const { return dateText(b.*m); }
  QString operator()(double TBsp::*m) const { return realText(b.*m); }
  QString operator()(int TBsp::*m) const { return QString::number(b.*m); }
  QString operator()(bool TBsp::*m) const { return b.*m ? kCheckedText : kUncheckedText; }
};

// A checked text of the window's box into its field of the settings of the run.
struct AppliedValue {
  const QString& text;
  TBsp& b;
  void operator()(std::monostate) const {}
  void operator()(QString TBsp::*m) const { b.*m = chopped(text); }
  void operator()(QDateTime TBsp::*m) const {
    // After checkConstants these fallbacks are never reached for a nonempty date or a number; an
    // empty date becomes an invalid QDateTime.
    b.*m = constantToDateTime(text).value_or(QDateTime());
  }
  void operator()(double TBsp::*m) const { b.*m = constantToReal(text).value_or(0); }
  void operator()(int TBsp::*m) const { b.*m = constantToInt(text).value_or(0); }
  void operator()(bool TBsp::*m) const { b.*m = text == kCheckedText; }
};

}  // namespace

ConstantValues constantsFromBsp(const TBsp& b) {
  ConstantValues v;
  for (const ConstantField& f : constantFields()) v[f.id] = std::visit(ShownValue{b}, f.member);
  // The night time is kept as minutes after midnight; its four boxes are hours and minutes.
  v[QStringLiteral("NIGHTTIMEFROMH")] = QString::number(b.NightFrom / 60);
  v[QStringLiteral("NIGHTTIMEFROMM")] = QString::number(b.NightFrom % 60);
  v[QStringLiteral("NIGHTTIMETOH")] = QString::number(b.NightTo / 60);
  v[QStringLiteral("NIGHTTIMETOM")] = QString::number(b.NightTo % 60);
  return v;
}

void readOrganisation(db::Query& q, ConstantValues& values) {
  q.close();
  q.setSql(QStringLiteral("select CNST from SPCONST where IDCONST=:IDCONST"));
  for (const ConstantField* f : organisation()) {
    q.param(QStringLiteral("IDCONST")).setString(f->id);
    q.open();
    // No row gives an empty text; otherwise trailing blanks are chopped.
    values[f->id] = q.isEmpty() ? QString() : chopped(q.field(0).asString());
    q.close();
  }
}

QString storedText(const ConstantField& f, const QString& value) {
  switch (f.type) {
    case Type::Date: {
      const auto dt = constantToDateTime(value);
      // A date that cannot be parsed is kept trimmed; problemOf has already refused any such text
      // that is not empty.
      return dt ? dateText(*dt) : value.trimmed();
    }
    case Type::Real:
    case Type::Integer:
    case Type::Hours:
    case Type::Minutes:
    case Type::Decimals:
    case Type::Key:
    case Type::Ogrn:
      return value.trimmed();
    case Type::Check:
      // Any text other than "-1" is stored as "0".
      return value == kCheckedText ? kCheckedText : kUncheckedText;
    case Type::Text:
    case Type::Separator:
    case Type::Mark:
      break;
  }
  // Text, separator and mark are stored exactly as typed, blanks included.
  return value;
}

std::optional<ConstantRefusal> checkConstants(const ConstantValues& values, int columnLength) {
  for (const ConstantField& f : constantFields()) {
    const QString problem = problemOf(f, values.value(f.id), columnLength);
    // Fields are checked in save order, and only the first refusal is reported.
    if (!problem.isEmpty()) return ConstantRefusal{f.id, problem};
  }
  return std::nullopt;
}

void applyConstants(const ConstantValues& v, TBsp& b) {
  for (const ConstantField& f : constantFields())
    std::visit(AppliedValue{v.value(f.id), b}, f.member);
  // A missing or non-integer box counts as 0.
  const auto number = [&v](const char* name) {
    return constantToInt(v.value(id(name))).value_or(0);
  };
  // "22" and "30" give 22 * 60 + 30 = 1350 minutes.
  b.NightFrom = number("NIGHTTIMEFROMH") * 60 + number("NIGHTTIMEFROMM");
  b.NightTo = number("NIGHTTIMETOH") * 60 + number("NIGHTTIMETOM");
}

int constantColumnLength(db::Database& db, db::Transaction& tr) {
  db::Query q(db, &tr);
  // The condition returns no rows; the statement is only prepared so the column's declared length
  // can be read.
  q.setSql(QStringLiteral("select CNST from SPCONST where 1=0"));
  q.prepare();
  return q.fieldLength(0);
}

ConstantsSaveResult saveConstants(db::Database& db, db::Transaction& tr,
                                  const ConstantValues& values, TBsp& bsp) {
  ConstantsSaveResult result;
  try {
    // The check comes before the guard, so a refusal writes nothing. A DbError from reading the
    // column length is caught below like one from a write.
    if (const auto refusal = checkConstants(values, constantColumnLength(db, tr))) {
      result.field = refusal->id;
      result.message = refusal->message;
      return result;
    }
    // commit is reached only after every row has been written; a DbError from any write skips it.
    db::TransactionGuard guard(tr);
    ConstantWriter writer(db, tr);
    for (const ConstantField& f : constantFields()) {
      // A missing row is inserted with the name a new database gives it, when it has one.
      const QString name = f.createdName.trimmed().isEmpty() ? QString() : f.createdName;
      writer.write(f.id, storedText(f, values.value(f.id)), name);
    }
    guard.commit();
  } catch (const db::DbError& e) {
    result.message = kSaveFailed + QStringLiteral("\n\n") + db::userMessage(e);
    return result;
  }
  // Applied only after the commit, so bsp never holds values that were not saved.
  applyConstants(values, bsp);
  result.saved = true;
  return result;
}

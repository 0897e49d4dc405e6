/*
 * Turns the stored rows of SPCONST into the settings of the run. readConstantRows reads every
 * IDCONST and CNST pair into a map, keeping a null CNST as nullopt. loadConstants then walks the
 * declared constants and, by the type of the TBsp member each one names, writes either the
 * converted value or a default, collecting one problem for each text that fails to convert.
 * describeProblems joins those problems into a single message. The night bounds are built
 * afterwards from separate hour and minute rows.
 */
#include "app/constants.h"

#include "app/bsp.h"
#include "app/constanttable.h"
#include "platform/query.h"

#include <QDateTime>

#include <variant>

// The text is trimmed first; anything toInt rejects, such as "1.5" or a blank, gives nullopt.
std::optional<int> constantToInt(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> constantToReal(const QString& text) {
  QString t = text.trimmed();
  // Accepts a decimal comma, so "3,5" reads as 3.5.
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<QDateTime> constantToDateTime(const QString& text) {
  // simplified collapses inner runs of blanks, so several spaces between day and time still match;
  // the formats are tried in order and the first valid parse wins.
  const QString t = text.trimmed().simplified();
  for (const char* f :
       {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy HH:mm",
        "dd.MM.yyyy H:mm", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm"}) {
    const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
    if (dt.isValid()) return dt;
  }
  return std::nullopt;
}

std::optional<bool> constantToBool(const QString& text) {
  const QString t = text.trimmed();
  // Any integer is accepted, nonzero meaning true ("2" gives true); otherwise only the words true
  // and false in any letter case.
  if (const auto i = constantToInt(t)) return *i != 0;
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

namespace {

// Reads typed values out of the rows; strict conversions append to the caller's problem list,
// which it holds by reference.
class Loader {
 public:
  Loader(const ConstantRows& rows, QList<ConstantProblem>& problems)
      : rows_(rows), problems_(problems) {}

  // The stored text with trailing blanks removed; nullopt when the row is missing or null.
  // A blank text counts as missing: there is nothing to convert.
  std::optional<QString> text(const QString& id, bool blankIsValue = false) const {
    const auto it = rows_.constFind(id);
    if (it == rows_.constEnd() || !it->has_value()) return std::nullopt;
    // Only trailing spaces are removed; leading ones stay in a string value.
    QString t = **it;
    while (t.endsWith(QLatin1Char(' '))) t.chop(1);
    if (!blankIsValue && t.trimmed().isEmpty()) return std::nullopt;
    return t;
  }

  // Strings pass blankIsValue, so a blank text stays blank; a missing or null row gives an empty
  // string and no problem.
  void str(const QString& id, QString& field) const { field = text(id, true).value_or(QString()); }

  template <typename T, typename Convert>
  void strict(const constants::Constant& c, const char* expected, T& field, T missing,
              Convert convert) {
    // The default is written first, so a missing or blank row leaves it silently; only a text that
    // fails to convert is reported, and the field keeps the default.
    field = missing;
    const auto t = text(c.id);
    if (!t) return;
    if (const auto v = convert(*t)) {
      field = *v;
    } else {
      problems_.append({c.id, c.caption, *t, QString::fromUtf8(expected)});
    }
  }

  void lenientBool(const QString& id, bool& field) const {
    const auto t = text(id);
    // Unlike strict, an unreadable text silently becomes false.
    field = t ? constantToBool(*t).value_or(false) : false;
  }

  // Hours (with the default when not a number) times 60, plus the minutes when their row holds
  // a value; no hours row at all starts from 0.
  int nightTime(const QString& hoursId, const QString& minutesId, int defaultHours) const {
    // Raw rows are used here, so a blank hours text falls back to the default hours. Example:
    // hours "22" and minutes "30" give 22*60+30 = 1350.
    const auto it = rows_.constFind(hoursId);
    int minutes = 0;
    if (it != rows_.constEnd() && it->has_value())
      minutes = constantToInt(**it).value_or(defaultHours) * 60;
    const auto m = rows_.constFind(minutesId);
    if (m != rows_.constEnd() && m->has_value()) minutes += constantToInt(**m).value_or(0);
    return minutes;
  }

 private:
  const ConstantRows& rows_;
  QList<ConstantProblem>& problems_;
};

}  // namespace

ConstantRows readConstantRows(db::Database& database, db::Transaction& tr) {
  ConstantRows rows;
  db::Query q(database, &tr);
  q.setSql(QStringLiteral("select IDCONST, CNST from SPCONST"));
  for (q.open(); !q.eof(); q.next())
    rows.insert(q.field(0).asString(),
                q.field(1).isNull() ? std::nullopt : std::optional<QString>(q.field(1).asString()));
  return rows;
}

namespace {

// Each constant into its field of the settings of the run, by what the field holds.
struct FieldLoader {
  Loader& l;
  const constants::Constant& c;
  TBsp& b;

  // A constant bound to no field loads nothing.
  void operator()(std::monostate) const {}
  void operator()(QString TBsp::*m) const { l.str(c.id, b.*m); }
  void operator()(QDateTime TBsp::*m) const {
    l.strict(c, "дата", b.*m, QDateTime(), [](const QString& t) { return constantToDateTime(t); });
  }
  void operator()(double TBsp::*m) const {
    l.strict(c, "число", b.*m, 0.0, [](const QString& t) { return constantToReal(t); });
  }
  void operator()(int TBsp::*m) const {
    // The int default is the constant's missing text, or 0 when that is empty; a non-numeric
    // missing text also gives 0.
    const int missing = c.missing.isEmpty() ? 0 : c.missing.toInt();
    l.strict(c, "целое число", b.*m, missing, [](const QString& t) { return constantToInt(t); });
  }
  void operator()(bool TBsp::*m) const {
    // Lenient flags are never reported as problems.
    if (c.lenient)
      l.lenientBool(c.id, b.*m);
    else
      l.strict(c, "0 или 1", b.*m, false, [](const QString& t) { return constantToBool(t); });
  }
};

// The hours a stored text that is not a number stands for: the value a new database starts with.
int defaultHours(const char* id) {
  const constants::Constant* c = constants::find(QString::fromLatin1(id));
  // An undeclared id falls back to 0 hours.
  return c ? c->created.toInt() : 0;
}

}  // namespace

QList<ConstantProblem> loadConstants(const ConstantRows& rows, TBsp& b) {
  QList<ConstantProblem> problems;
  Loader l(rows, problems);
  // std::visit picks the FieldLoader overload by the type of the member pointer.
  for (const constants::Constant& c : constants::all()) std::visit(FieldLoader{l, c, b}, c.member);
  b.NightFrom = l.nightTime(QStringLiteral("NIGHTTIMEFROMH"), QStringLiteral("NIGHTTIMEFROMM"),
                            defaultHours("NIGHTTIMEFROMH"));
  b.NightTo = l.nightTime(QStringLiteral("NIGHTTIMETOH"), QStringLiteral("NIGHTTIMETOM"),
                          defaultHours("NIGHTTIMETOH"));
  // RoundMode is fixed at 5 whatever is stored.
  b.RoundMode = 5;
  return problems;
}

QString describeProblems(const QList<ConstantProblem>& problems) {
  QStringList lines;
  for (const ConstantProblem& p : problems) {
    // One line per problem: id, caption, the stored text and the kind of value expected.
    lines << QStringLiteral("%1 («%2»): записано «%3», ожидается %4.")
                 .arg(p.id, p.caption, p.found, p.expected);
  }
  return QStringLiteral(
             "Некоторые константы приложения записаны неверно:\n\n%1\n\nНа этот сеанс "
             "взяты значения по умолчанию. Исправьте их в окне \"Настройка Констант "
             "приложения\" (меню \"Настройка\").")
      .arg(lines.join(QLatin1Char('\n')));
}

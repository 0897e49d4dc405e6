/*
 * Keeps the single record of an edit window and turns typed text into column values. load() takes
 * names, kinds and lengths from a query and fills original_ and current_ alike. setValue() moves
 * the state out of Browse, and cancel(), posted() and settleIfUnchanged() bring it back. convert()
 * repeats conversionProblem() before parsing, so text with a problem never reaches setValue()
 * through setText(). bind() hands the edited and read values to a write statement.
 */
#include "framework/editrecord.h"

#include "platform/dberror.h"
#include "platform/decimal.h"

namespace {
bool isNull(const QVariant& v) {
  return !v.isValid() || v.isNull();
}

// The largest whole number an integer column holds.
constexpr qint64 kMostWhole = 2147483647;

// Digits with an optional sign and one decimal separator: a number, however large.
bool looksNumeric(const QString& t) {
  // A leading sign is skipped; a sign anywhere else fails the loop.
  qsizetype i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
  bool digit = false;
  bool separator = false;
  for (; i < t.size(); ++i) {
    if (t[i].isDigit()) {
      digit = true;
    } else if ((t[i] == QLatin1Char(',') || t[i] == QLatin1Char('.')) && !separator) {
      separator = true;
    } else {
      return false;
    }
  }
  // A sign or separator without any digit is not numeric: "-" and "," give false.
  return digit;
}

// A time of day typed as h:mm, hh:mm, h.mm, hhmm or hh:mm:ss; nullopt when it is none.
std::optional<QTime> readTimeOfDay(const QString& t) {
  // The formats are tried in this order and the first valid time wins; an out-of-range value such
  // as 25:00 is invalid in every format.
  for (const char* format : {"H:mm", "HH:mm", "H.mm", "HHmm", "H:mm:ss", "HH:mm:ss"}) {
    const QTime time = QTime::fromString(t, QString::fromLatin1(format));
    if (time.isValid()) return time;
  }
  return std::nullopt;
}

// A moment typed as a date and, after a space, a time of day; a date alone is its midnight.
// What is wrong with the text otherwise.
struct Moment {
  QDateTime value;
  QString problem;
};
Moment readMoment(const QString& t) {
  const qsizetype space = t.indexOf(QLatin1Char(' '));
  const QString datePart = space < 0 ? t : t.left(space);
  const QString timePart = space < 0 ? QString() : t.mid(space + 1).trimmed();
  const QDate date = QDate::fromString(datePart, QStringLiteral("dd.MM.yyyy"));
  if (!date.isValid()) {
    // Only text without a space can be a bare time: "14:30" gets the message asking for a date
    // instead of the generic one.
    if (space < 0 && readTimeOfDay(t))
      return {{}, QStringLiteral("время %1 без даты: укажите дату.").arg(t)};
    return {{}, QStringLiteral("\"%1\" не является датой (дд.мм.гггг).").arg(datePart)};
  }
  if (timePart.isEmpty()) return {QDateTime(date, QTime(0, 0)), {}};
  const std::optional<QTime> time = readTimeOfDay(timePart);
  if (!time) return {{}, QStringLiteral("\"%1\" не является временем (чч:мм).").arg(timePart)};
  return {QDateTime(date, *time), {}};
}

QString numberText(const QVariant& v) {
  if (v.userType() == qMetaTypeId<Decimal4>()) {
    // The trim runs only while the text holds a comma. Zeros and then a bare comma are cut, so
    // 12,5000 shows as 12,5 and 12,0000 as 12.
    QString s = v.value<Decimal4>().toString(4);
    while (s.contains(QLatin1Char(',')) &&
           (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char(','))))
      s.chop(1);
    return s;
  }
  // Other numbers get up to 15 significant digits and a comma, to match the Decimal4 form.
  QString s = QString::number(v.toDouble(), 'g', 15);
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  return s;
}
}  // namespace

void EditRecord::load(const db::Query& query) {
  order_.clear();
  columns_.clear();
  original_.clear();
  // An inactive or empty query still gives the columns, but every value stays null and the record
  // is new.
  const bool hasRow = query.active() && !query.isEmpty();
  for (int i = 0; i < query.fieldCount(); ++i) {
    const QString name = query.fieldName(i);
    order_ << name;
    // A column declared as fixed point gets the Decimal kind, whatever its database type, so
    // conversion and display treat it as an exact number.
    const bool fixed = fixedPoint_.contains(name);
    columns_.insert(
        name, {fixed ? db::Query::FieldKind::Decimal : query.fieldKind(i), query.fieldLength(i)});
    QVariant v;
    if (hasRow && !query.field(i).isNull())
      v = fixed ? QVariant::fromValue(query.field(i).asDecimal()) : query.field(i).asVariant();
    original_.insert(name, v);
  }
  // Both copies start equal, so modified() is false until the first setValue().
  current_ = original_;
  state_ = State::Browse;
  isNew_ = !hasRow;
}

bool EditRecord::hasField(const QString& field) const {
  return columns_.contains(field.toUpper());
}

db::Query::FieldKind EditRecord::kind(const QString& field) const {
  // An unknown column reads as Other with length 0, for which conversionProblem() finds nothing to
  // check.
  return columns_.value(field.toUpper(), {db::Query::FieldKind::Other, 0}).kind;
}

int EditRecord::length(const QString& field) const {
  return columns_.value(field.toUpper(), {db::Query::FieldKind::Other, 0}).length;
}

QVariant EditRecord::value(const QString& field) const {
  return current_.value(field.toUpper());
}

QVariant EditRecord::originalValue(const QString& field) const {
  return original_.value(field.toUpper());
}

QString EditRecord::text(const QString& field) const {
  const QVariant v = value(field);
  if (isNull(v)) return {};
  switch (kind(field)) {
    case db::Query::FieldKind::Decimal:
    case db::Query::FieldKind::Float:
      return numberText(v);
    case db::Query::FieldKind::Date:
      return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case db::Query::FieldKind::DateTime:
      return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case db::Query::FieldKind::Time:
      return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default: {
      QString s = v.toString();
      while (s.endsWith(QLatin1Char(' '))) s.chop(1);
      return s;
    }
  }
}

void EditRecord::setValue(const QString& field, const QVariant& value) {
  // Only the first change chooses between Insert and Edit; later calls keep the state.
  if (state_ == State::Browse) state_ = isNew_ ? State::Insert : State::Edit;
  current_.insert(field.toUpper(), value);
}

QString EditRecord::conversionProblem(const QString& field, const QString& text) const {
  const QString t = text.trimmed();
  switch (kind(field)) {
    case db::Query::FieldKind::Integer: {
      if (t.isEmpty()) return {};
      bool ok = false;
      // toLongLong fails on fractions and on numbers beyond qint64, so the two checks below tell
      // these cases apart.
      const qint64 v = t.toLongLong(&ok);
      // A whole number that the column cannot hold is a number all the same: say what is wrong
      // with it.
      if (ok && (v > kMostWhole || v < -kMostWhole))
        return QStringLiteral("Число %1 слишком велико: здесь допустимо не больше %2.")
            .arg(t)
            .arg(kMostWhole);
      // A digit string too long even for qint64 is still reported as too large; one with a
      // separator falls through to "not a whole number".
      if (!ok && looksNumeric(t) && !t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('.')))
        return QStringLiteral("Число %1 слишком велико: здесь допустимо не больше %2.")
            .arg(t)
            .arg(kMostWhole);
      return ok ? QString() : QStringLiteral("\"%1\" не является целым числом.").arg(t);
    }
    case db::Query::FieldKind::Decimal:
    case db::Query::FieldKind::Float:
      // Numeric-looking text that Decimal4::parse refuses is reported as too large.
      if (t.isEmpty() || Decimal4::parse(t)) return {};
      if (looksNumeric(t)) return QStringLiteral("Число %1 слишком велико.").arg(t);
      return QStringLiteral("\"%1\" не является числом.").arg(t);
    case db::Query::FieldKind::Date:
      if (t.isEmpty() || QDate::fromString(t, QStringLiteral("dd.MM.yyyy")).isValid()) return {};
      return QStringLiteral("\"%1\" не является датой (дд.мм.гггг).").arg(t);
    case db::Query::FieldKind::DateTime:
      return t.isEmpty() ? QString() : readMoment(t).problem;
    case db::Query::FieldKind::Text: {
      const int max = length(field);
      // The untrimmed text is measured, since that is what gets stored, and only when the column
      // reports a length.
      if (max > 0 && text.size() > max)
        return QStringLiteral("Текст длиннее %1 символов (набрано %2): сократите его.")
            .arg(max)
            .arg(text.size());
      return {};
    }
    default:
      return {};
  }
}

std::optional<QVariant> EditRecord::convert(const QString& field, const QString& text) const {
  // Converting only after conversionProblem() finds nothing lets the parses below assume success:
  // *Decimal4::parse cannot be empty here.
  if (!conversionProblem(field, text).isEmpty()) return std::nullopt;
  const QString t = text.trimmed();
  switch (kind(field)) {
    case db::Query::FieldKind::Integer:
      return t.isEmpty() ? QVariant() : QVariant(t.toLongLong());
    case db::Query::FieldKind::Decimal:
      return t.isEmpty() ? QVariant() : QVariant::fromValue(*Decimal4::parse(t));
    case db::Query::FieldKind::Float: {
      if (t.isEmpty()) return QVariant();
      QString p = t;
      p.replace(QLatin1Char(','), QLatin1Char('.'));
      return QVariant(p.toDouble());
    }
    case db::Query::FieldKind::Date:
      return t.isEmpty() ? QVariant()
                         : QVariant(QDate::fromString(t, QStringLiteral("dd.MM.yyyy")));
    case db::Query::FieldKind::DateTime:
      return t.isEmpty() ? QVariant() : QVariant(readMoment(t).value);
    default:
      // Text and other kinds keep the typed text untrimmed.
      return QVariant(text);
  }
}

bool EditRecord::setText(const QString& field, const QString& text) {
  // Comparing with the shown text leaves the state alone when a box was not edited: typing 12,5
  // over 12,5 does not put the record into Edit.
  if (this->text(field) == text) return true;
  const auto v = convert(field, text);
  if (!v) return false;
  setValue(field, *v);
  return true;
}

void EditRecord::cancel() {
  current_ = original_;
  state_ = State::Browse;
}

void EditRecord::settleIfUnchanged() {
  if (state_ == State::Browse) return;
  for (const QString& f : order_) {
    const QVariant a = original_.value(f);
    const QVariant b = current_.value(f);
    // Two nulls match even when their types differ; a null and a value never match.
    if (isNull(a) != isNull(b) || (!isNull(a) && a != b)) return;
  }
  state_ = State::Browse;
}

void EditRecord::posted() {
  // The edited values become the new baseline and the record stops being new, so the next save
  // writes with the modify statement.
  original_ = current_;
  state_ = State::Browse;
  isNew_ = false;
}

void EditRecord::bind(db::Query& statement) const {
  for (const QString& name : statement.paramNames()) {
    // Parameter names are matched against the column names exactly as load() took them from the
    // query.
    const bool old = name.startsWith(QLatin1String("OLD_"));
    const QString column = old ? name.mid(4) : name;
    if (!columns_.contains(column)) {
      throw db::DbError(
          QStringLiteral("Параметр %1 не соответствует ни одному полю записи.").arg(name));
    }
    statement.param(name).setValue(old ? original_.value(column) : current_.value(column));
  }
}

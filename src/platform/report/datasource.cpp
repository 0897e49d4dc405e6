/*
 * Gives the report layout its rows and turns raw values into printed text. MemorySource keeps rows
 * in memory with a name-to-column index, and QuerySource reads a caller's db::Query, caching
 * column positions as fields are first asked for. RowCopy saves the current row of either source
 * so it can still be read after the source moves on. defaultText, decimalValue and decimalText
 * convert a QVariant into the text or the Decimal4 figure a report prints.
 */
#include "platform/report/datasource.h"

#include "platform/decimal.h"
#include "platform/query.h"
#include "platform/report/reporterror.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <limits>

namespace report {

namespace {

[[noreturn]] void noField(const QString& field) {
  throw ReportError(QStringLiteral("В данных отчета нет поля «%1».").arg(field));
}

// "12,5000" -> "12,5"; "3,0000" -> "3".
QString withoutTrailingZeros(QString s) {
  // Only text with a decimal comma is trimmed; without this check a whole number such as "100"
  // would lose its zeros and become "1".
  if (!s.contains(QLatin1Char(','))) return s;
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char(','))) s.chop(1);
  return s;
}

// The largest whole number a Decimal4 holds.
constexpr qint64 kLargestUnits = std::numeric_limits<qint64>::max() / Decimal4::kScale;

}  // namespace

RowCopy::RowCopy(const DataSource& source) : RowCopy(source, source.fields()) {}

RowCopy::RowCopy(const DataSource& source, const QStringList& fields) {
  // At the source's end names_ stays empty, which value() and isEmpty() read as "no row". Values
  // are read in the order of `fields`, and a name the source lacks throws from source.value().
  if (source.eof()) return;
  names_ = fields;
  values_.reserve(names_.size());
  for (const QString& name : names_) values_.append(source.value(name));
}

// A linear, case-insensitive search; if two names match, the first one wins. noField() never
// returns, so no return statement follows it.
QVariant RowCopy::value(const QString& field) const {
  // An empty copy stands for "no row": every field reads as null.
  if (names_.isEmpty()) return {};
  for (qsizetype i = 0; i < names_.size(); ++i)
    if (names_[i].compare(field, Qt::CaseInsensitive) == 0) return values_[i];
  noField(field);
}

MemorySource::MemorySource(QStringList fields, std::vector<QVariantList> rows)
    : fields_(std::move(fields)) {
  // Keys are upper-cased so that lookups ignore case. If two field names differ only in case, the
  // later one's column replaces the earlier one in the index.
  for (qsizetype i = 0; i < fields_.size(); ++i) index_.insert(fields_[i].toUpper(), int(i));
  // Each row goes through addRow(), so rows given to the constructor get the same width check.
  for (auto& row : rows) addRow(std::move(row));
}

void MemorySource::addRow(QVariantList values) {
  // Every row having exactly one value per field keeps rows_[pos_][*it] in value() within range.
  if (values.size() != fields_.size())
    throw ReportError(QStringLiteral("Строка данных отчета содержит %1 значений вместо %2.")
                          .arg(values.size())
                          .arg(fields_.size()));
  rows_.push_back(std::move(values));
}

QVariant MemorySource::value(const QString& field) const {
  // The name is checked before eof(), so a misspelt field throws even on an empty source, not only
  // when a row exists.
  const auto it = index_.constFind(field.toUpper());
  if (it == index_.cend()) noField(field);
  if (eof()) return {};
  return rows_[pos_][*it];
}

void QuerySource::first() {
  // A closed query, or one set to reopen each run, is executed again; otherwise first() returns to
  // the rows the query already holds.
  if (!query_.active() || reopen_)
    query_.open();
  else
    query_.first();
}

void QuerySource::next() {
  query_.next();
}

bool QuerySource::eof() const {
  return query_.eof();
}

QVariant QuerySource::value(const QString& field) const {
  // The cache is keyed by the name exactly as given, so "name" and "NAME" each get an entry, both
  // resolved by the query's case-insensitive fieldIndex(). Unknown names are not cached and throw
  // on every call.
  auto it = index_.constFind(field);
  if (it == index_.cend()) {
    const int i = query_.fieldIndex(field);
    if (i < 0) noField(field);
    it = index_.insert(field, i);
  }
  if (query_.eof()) return {};
  return query_.field(*it).asVariant();
}

QStringList QuerySource::fields() const {
  QStringList names;
  for (int i = 0; i < query_.fieldCount(); ++i) names.append(query_.fieldName(i));
  return names;
}

qint64 QuerySource::count() const {
  // A count given through setCount() wins. Otherwise the count is known only once an active query
  // has fetched every row, and is -1 until then.
  if (count_ >= 0) return count_;
  return query_.active() && query_.fetchedAll() ? query_.fetchedCount() : -1;
}

QString defaultText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  // Decimal4 is a custom type, so it is matched by userType() before the switch on built-in types.
  // It is printed with four decimals and then trimmed.
  if (value.userType() == qMetaTypeId<Decimal4>())
    return withoutTrailingZeros(value.value<Decimal4>().toString(4));
  switch (value.typeId()) {
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      // Only a time of exactly midnight drops the clock part; one minute past prints "hh:mm".
      if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
      return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    case QMetaType::QTime:
      return value.toTime().toString(QStringLiteral("hh:mm"));
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      if (!std::isfinite(d)) return {};
      // Fifteen significant digits hide the binary noise (0.1 + 0.2) and keep what was meant.
      QString s = QString::number(d, 'g', 15);
      // Scientific notation falls back to four fixed decimals. For example, 1e-7 gives "0.0000",
      // which becomes "0,0000" and is then trimmed to "0".
      if (s.contains(QLatin1Char('e'))) s = QString::number(d, 'f', 4);
      s.replace(QLatin1Char('.'), QLatin1Char(','));
      return withoutTrailingZeros(s);
    }
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    default:
      // Integers, strings and any other type use QVariant's own conversion.
      return value.toString();
  }
}

std::optional<Decimal4> decimalValue(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  if (value.userType() == qMetaTypeId<Decimal4>()) return value.value<Decimal4>();
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::LongLong: {
      const qint64 n = value.toLongLong();
      // Checked before fromInt(), which would otherwise overflow when scaling. Both signs share
      // the same bound.
      if (n > kLargestUnits || n < -kLargestUnits) return std::nullopt;
      return Decimal4::fromInt(n);
    }
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
      // Compared as unsigned before the cast, so values above the signed maximum are refused
      // instead of wrapping negative.
      if (value.toULongLong() > quint64(kLargestUnits)) return std::nullopt;
      return Decimal4::fromInt(qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      if (!std::isfinite(d) || std::fabs(d) > double(kLargestUnits)) return std::nullopt;
      return Decimal4::fromDouble(d);
    }
    case QMetaType::QString:
      // The result is whatever parse() returns, so text that is not a number gives nullopt.
      return Decimal4::parse(value.toString());
    default:
      return std::nullopt;
  }
}

QString decimalText(const QVariant& value, int places) {
  const std::optional<Decimal4> d = decimalValue(value);
  // `places` goes to toString() unchanged, and a value that yields no number prints as an empty
  // string.
  return d ? d->toString(places) : QString();
}

}  // namespace report

/*
 * Reads column values from a Query's current fetched row and converts them to Qt and Decimal4
 * values. Field::data locates a column's bytes from the query's column list and yields null for
 * NULL or no row, so every accessor then gives an empty or zero value. asVariant decodes each
 * supported SQL type; the typed accessors read native types directly and otherwise convert the
 * variant, throwing DbError for non-numbers. Text and BLOBs are decoded as Windows-1251.
 */
#include "platform/query.h"

#include "platform/codepage.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/fbapi.h"
#include "platform/iscvalues.h"

#include <ibase.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace db {

using detail::fromIscDate;
using detail::fromIscTime;
using detail::guarded;
using detail::load;
using detail::pow10;
using detail::Status;

namespace {

// Exact decimal text of a scaled integer, without trailing zeros, with the given separator.
QString scaledToString(qint64 v, int scale, QChar sep) {
  if (scale >= 0) return QString::number(v * pow10(scale));
  // A negative scale is the number of decimals: −12345 at scale −3 gives "-12,345", 1500 gives
  // "1,5", and 2000 gives "2" with no separator.
  const qint64 unit = pow10(-scale);
  const qint64 a = v < 0 ? -v : v;
  QString frac = QStringLiteral("%1").arg(a % unit, -scale, 10, QLatin1Char('0'));
  while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
  QString out = QString::number(a / unit);
  if (!frac.isEmpty()) out += sep + frac;
  return v < 0 ? QLatin1Char('-') + out : out;
}

// Fifteen significant digits with a comma; exponent forms stay as QString::number writes them.
QString doubleToString(double d) {
  QString s = QString::number(d, 'g', 15);
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  return s;
}

// A comma becomes a point; empty or non-numeric text gives nullopt.
std::optional<double> parseDouble(QString text) {
  text = text.trimmed();
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double d = text.toDouble(&ok);
  return ok ? std::optional<double>(d) : std::nullopt;
}

// Text of a CHAR or VARCHAR value in the row buffer; CHAR without its trailing blanks.
QString textValue(unsigned type, unsigned length, const unsigned char* p) {
  // VARCHAR data begins with a two-byte length, copied out with memcpy.
  if (type == SQL_VARYING) {
    ISC_USHORT n;
    std::memcpy(&n, p, sizeof n);
    return CodePage::win1251().decode(reinterpret_cast<const char*>(p + sizeof n), n);
  }
  const char* s = reinterpret_cast<const char*>(p);
  qsizetype n = length;
  while (n > 0 && s[n - 1] == ' ') --n;
  return CodePage::win1251().decode(s, n);
}

QDate parseDate(const QString& text) {
  const QString t = text.trimmed();
  // Day-first form before ISO; text matching neither gives an invalid QDate.
  QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
  if (!d.isValid()) d = QDate::fromString(t, Qt::ISODate);
  return d;
}

}  // namespace

QString Query::blobText(const unsigned char* id) const {
  // The BLOB id is opened through the query's transaction, so that transaction must still be
  // active.
  if (!openOn_ || !openOn_->inTransaction())
    throw DbError(QStringLiteral("Текст поля недоступен: транзакция запроса завершена."));
  QByteArray bytes;
  guarded([&] {
    Status st;
    ISC_QUAD quad;
    std::memcpy(&quad, id, sizeof quad);
    Firebird::IBlob* blob =
        db_.attachment()->openBlob(st.get(), openOn_->handle(), &quad, 0, nullptr);
    char buf[16384];
    // Reads 16 KiB at a time until no data remains; any other result appends what it delivered, so
    // partial segments are kept.
    for (;;) {
      unsigned got = 0;
      const int r = blob->getSegment(st.get(), sizeof buf, buf, &got);
      if (r == Firebird::IStatus::RESULT_NO_DATA) break;
      bytes.append(buf, got);
    }
    blob->close(st.get());
  });
  return CodePage::win1251().decode(bytes);
}

const QString& Field::name() const {
  return q_->cols_[index_].name;
}

const unsigned char* Field::data() const {
  const unsigned char* row = q_->currentRow();
  if (!row) return nullptr;
  const auto& c = q_->cols_[index_];
  ISC_SHORT flag;
  // A non-zero null indicator means NULL.
  std::memcpy(&flag, row + c.nullOffset, sizeof flag);
  return flag != 0 ? nullptr : row + c.offset;
}

bool Field::isNull() const {
  return data() == nullptr;
}

QVariant Field::asVariant() const {
  const unsigned char* p = data();
  if (!p) return {};
  const auto& c = q_->cols_[index_];
  // Scale 0 keeps an integer; scales −1 to −4 become exact Decimal4, e.g. 12345 at scale −2 gives
  // raw 1234500 (123,45); more than four decimals become a double.
  auto scaled = [&](qint64 v) -> QVariant {
    if (c.scale == 0) return QVariant::fromValue(v);
    if (c.scale >= -4) return QVariant::fromValue(Decimal4::fromRaw(v * pow10(4 + c.scale)));
    return static_cast<double>(v) / static_cast<double>(pow10(-c.scale));
  };
  switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
      return textValue(c.type, c.length, p);
    case SQL_SHORT:
      return c.scale == 0 ? QVariant(int(load<ISC_SHORT>(p))) : scaled(load<ISC_SHORT>(p));
    case SQL_LONG:
      return c.scale == 0 ? QVariant(int(load<ISC_LONG>(p))) : scaled(load<ISC_LONG>(p));
    case SQL_INT64:
      return scaled(load<ISC_INT64>(p));
    case SQL_FLOAT:
      return double(load<float>(p));
    case SQL_DOUBLE:
      return load<double>(p);
    case SQL_TYPE_DATE:
      return fromIscDate(load<ISC_DATE>(p));
    case SQL_TYPE_TIME:
      return fromIscTime(load<ISC_TIME>(p));
    case SQL_TIMESTAMP: {
      const auto ts = load<ISC_TIMESTAMP>(p);
      return QDateTime(fromIscDate(ts.timestamp_date), fromIscTime(ts.timestamp_time));
    }
    case SQL_BOOLEAN:
      // Any non-zero byte is true.
      return bool(*p);
    case SQL_BLOB:
      return q_->blobText(p);
    default:
      throw DbError(
          QStringLiteral("Поле %1: тип данных %2 не поддерживается.").arg(c.name).arg(c.type));
  }
}

qint64 Field::asInt() const {
  const unsigned char* p = data();
  if (!p) return 0;
  const auto& c = q_->cols_[index_];
  // Unscaled integer columns are read directly; everything else goes through asVariant.
  if (c.scale == 0) {
    switch (c.type) {
      case SQL_SHORT:
        return load<ISC_SHORT>(p);
      case SQL_LONG:
        return load<ISC_LONG>(p);
      case SQL_INT64:
        return load<ISC_INT64>(p);
      default:
        break;
    }
  }
  const QVariant v = asVariant();
  if (v.userType() == qMetaTypeId<Decimal4>())
    return v.value<Decimal4>().rounded(0).raw() / Decimal4::kScale;
  switch (v.typeId()) {
    case QMetaType::Double:
      return std::llround(v.toDouble());
    case QMetaType::QString: {
      const auto d = parseDouble(v.toString());
      if (!d)
        throw DbError(
            QStringLiteral("Значение «%1» поля %2 не является числом.").arg(v.toString(), c.name));
      return std::llround(*d);
    }
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    default:
      throw DbError(QStringLiteral("Поле %1 нельзя прочитать как число.").arg(c.name));
  }
}

double Field::asDouble() const {
  const unsigned char* p = data();
  if (!p) return 0;
  const auto& c = q_->cols_[index_];
  if (c.type == SQL_DOUBLE) return load<double>(p);
  if (c.type == SQL_FLOAT) return load<float>(p);
  const QVariant v = asVariant();
  if (v.userType() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>().toDouble();
  if (v.typeId() == QMetaType::QString) {
    const auto d = parseDouble(v.toString());
    if (!d)
      throw DbError(
          QStringLiteral("Значение «%1» поля %2 не является числом.").arg(v.toString(), c.name));
    return *d;
  }
  if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ||
      v.typeId() == QMetaType::QTime)
    throw DbError(QStringLiteral("Поле %1 нельзя прочитать как число.").arg(c.name));
  return v.toDouble();
}

Decimal4 Field::asDecimal() const {
  const unsigned char* p = data();
  if (!p) return {};
  const auto& c = q_->cols_[index_];
  switch (c.type) {
    case SQL_DOUBLE:
      // Floating columns round to four decimals, ties to even.
      return Decimal4::fromDouble(load<double>(p));
    case SQL_FLOAT:
      return Decimal4::fromDouble(load<float>(p));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      const qint64 v = c.type == SQL_SHORT  ? load<ISC_SHORT>(p)
                       : c.type == SQL_LONG ? load<ISC_LONG>(p)
                                            : load<ISC_INT64>(p);
      if (c.scale >= -4) return Decimal4::fromRaw(v * pow10(4 + c.scale));
      // More decimals than four: round the rest away, halves away from zero.
      const qint64 unit = pow10(-c.scale - 4);
      const qint64 a = v < 0 ? -v : v;
      const qint64 r = (a + unit / 2) / unit;
      return Decimal4::fromRaw(v < 0 ? -r : r);
    }
    default: {
      // Parsed from asString; non-numeric text and dates, whose dotted form has two separators,
      // throw.
      const QString s = asString();
      const auto d = Decimal4::parse(s);
      if (!d)
        throw DbError(QStringLiteral("Значение «%1» поля %2 не является числом.").arg(s, c.name));
      return *d;
    }
  }
}

QDate Field::asDate() const {
  const QVariant v = asVariant();
  switch (v.typeId()) {
    case QMetaType::QDate:
      return v.toDate();
    case QMetaType::QDateTime:
      return v.toDateTime().date();
    case QMetaType::QString:
      // Other types and NULL give an invalid QDate.
      return parseDate(v.toString());
    default:
      return {};
  }
}

QTime Field::asTime() const {
  const QVariant v = asVariant();
  // Only TIME and TIMESTAMP give a time; text is not parsed.
  if (v.typeId() == QMetaType::QTime) return v.toTime();
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
  return {};
}

QDateTime Field::asDateTime() const {
  const QVariant v = asVariant();
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  // A DATE becomes midnight of that day.
  if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  return {};
}

QString Field::asString() const {
  const unsigned char* p = data();
  if (!p) return {};
  const auto& c = q_->cols_[index_];
  // Text is the common case of a list's cell: no detour through QVariant.
  if (c.type == SQL_TEXT || c.type == SQL_VARYING) return textValue(c.type, c.length, p);
  const QVariant v = asVariant();
  if (v.userType() == qMetaTypeId<Decimal4>())
    return scaledToString(v.value<Decimal4>().raw(), -4, QLatin1Char(','));
  switch (v.typeId()) {
    case QMetaType::QString:
      return v.toString();
    case QMetaType::Double:
      // More than four decimals: the scaled integer is rebuilt so digits print exactly, e.g.
      // 1,2345 at scale −6 gives "1,2345".
      return c.scale < -4 ? scaledToString(std::llround(v.toDouble() * pow10(-c.scale)), c.scale,
                                           QLatin1Char(','))
                          : doubleToString(v.toDouble());
    case QMetaType::QDate:
      return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
      return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
      return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    default:
      return v.toString();
  }
}

}  // namespace db

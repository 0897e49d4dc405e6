/*
 * Wraps one Firebird statement together with the rows it returns. setSql only stores the text.
 * ensurePrepared, run from open, exec and the parameter accessors, turns named parameters into
 * markers, prepares the statement and records each output column's type and buffer offsets. open
 * and exec pack parameter values into an input message with buildInput, then either open a cursor
 * or run the statement once. Rows are fetched lazily into chunks of fixed-size slots, and
 * navigation fetches forward only as far as the requested row.
 */
#include "platform/query.h"

#include "platform/codepage.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/fbapi.h"
#include "platform/iscvalues.h"
#include "platform/sqlparams.h"

#include <ibase.h>

#include <QHash>

#include <algorithm>
#include <cstring>

namespace db {

using detail::guarded;
using detail::Status;
using detail::toIscDate;
using detail::toIscTime;

// Paired with detach in the destructor, after the cursor and statement are released.
Query::Query(Database& db, Transaction* tr) : db_(db), tr_(tr) {
  db_.attach(this);
}

Query::~Query() {
  unprepare();
  db_.detach(this);
}

// The text is only stored; it reaches the engine at the next ensurePrepared, which compares it
// with the prepared text.
void Query::setSql(const QString& text) {
  lines_ = text.split(QLatin1Char('\n'));
}

void Query::setTransaction(Transaction* tr) {
  if (tr == tr_) return;
  close();
  tr_ = tr;
}

// An explicit transaction wins over the database's default one; with neither, prepare, open and
// exec fail here.
Transaction* Query::transaction() const {
  Transaction* tr = tr_ ? tr_ : db_.defaultTransaction();
  if (!tr) throw DbError(QStringLiteral("Запросу не назначена транзакция."));
  return tr;
}

Param* Query::findParam(const QString& name) {
  ensurePrepared();
  const QString upper = name.toUpper();
  for (auto& p : params_)
    if (p->name() == upper) return p.get();
  return nullptr;
}

Param& Query::param(const QString& name) {
  if (Param* p = findParam(name)) return *p;
  throw DbError(QStringLiteral("Параметр %1 не найден в запросе.").arg(name));
}

int Query::paramCount() {
  ensurePrepared();
  return static_cast<int>(params_.size());
}

QStringList Query::paramNames() {
  ensurePrepared();
  QStringList names;
  for (auto& p : params_) names << p->name();
  return names;
}

void Query::prepare() {
  ensurePrepared();
}

void Query::ensurePrepared() {
  const QString text = sqlText();
  // Re-preparing happens only when there is no statement or the text changed since the last
  // prepare.
  if (stmt_ && text == preparedText_) return;
  unprepare();
  if (!db_.connected()) throw DbError(QStringLiteral("Нет соединения с базой данных."));

  QString engineText = text;
  std::vector<std::unique_ptr<Param>> params;
  markerParam_.clear();
  // With paramCheck_ off, the text goes to the engine unchanged and the query has no named
  // parameters.
  if (paramCheck_) {
    ParsedSql parsed = parseNamedParams(text);
    engineText = parsed.text;
    // A name used twice gets one Param, and markerParam_ maps each marker, in order, to its Param.
    // For ":X ... :X ... :Y" the params are X and Y, and markerParam_ is 0, 0, 1.
    for (const QString& name : parsed.names) {
      int index = -1;
      for (size_t i = 0; i < params.size(); ++i)
        if (params[i]->name() == name) index = static_cast<int>(i);
      if (index < 0) {
        params.push_back(std::make_unique<Param>(name));
        // A parameter that keeps its name keeps its value across a change of text.
        for (auto& old : params_)
          if (old->name() == name) params.back()->setValue(old->value());
        index = static_cast<int>(params.size()) - 1;
      }
      markerParam_.push_back(index);
    }
  }
  params_ = std::move(params);

  // The engine receives the text in WIN1251. Length 0 makes it read up to the terminating zero,
  // and 3 is the SQL dialect.
  const QByteArray bytes = CodePage::win1251().encode(engineText);
  Firebird::ITransaction* trh = transaction()->handle();
  guarded([&] {
    Status st;
    stmt_ = db_.attachment()->prepare(st.get(), trh, 0, bytes.constData(), 3,
                                      Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    statementType_ = stmt_->getType(st.get());
    outMeta_ = stmt_->getOutputMetadata(st.get());
    const unsigned count = outMeta_->getCount(st.get());
    cols_.clear();
    cols_.reserve(count);
    QHash<QString, int> used;
    for (unsigned i = 0; i < count; ++i) {
      Column c{};
      QString name = CodePage::win1251().decode(QByteArray(outMeta_->getAlias(st.get(), i)));
      // A column with no alias is named by its 1-based position: F_1, F_2 and so on.
      if (name.isEmpty()) name = QStringLiteral("F_%1").arg(i + 1);
      // A repeated name gets a number: NAME, NAME1, NAME2 ...
      const QString base = name.toUpper();
      QString unique = base;
      // Aliases ID, ID, ID become ID, ID1, ID2.
      for (int k = 1; used.contains(unique); ++k) unique = base + QString::number(k);
      used.insert(unique, int(i));
      c.name = unique;
      c.type = outMeta_->getType(st.get(), i);
      c.subType = outMeta_->getSubType(st.get(), i);
      c.scale = outMeta_->getScale(st.get(), i);
      c.length = outMeta_->getLength(st.get(), i);
      c.charset = outMeta_->getCharSet(st.get(), i);
      c.offset = outMeta_->getOffset(st.get(), i);
      c.nullOffset = outMeta_->getNullOffset(st.get(), i);
      cols_.push_back(c);
    }
    rowSize_ = outMeta_->getMessageLength(st.get());
    // The stride rounds the row length up to a multiple of 8 (13 to 16, 16 stays 16), so each slot
    // in a chunk starts on an 8-byte boundary.
    stride_ = (rowSize_ + 7u) & ~7u;
  });
  preparedText_ = text;
}

// Runs from the destructor, so it must not throw: when the engine refuses to free the statement,
// the interface is only released and the pointer cleared.
void Query::unprepare() noexcept {
  close();
  if (outMeta_) {
    outMeta_->release();
    outMeta_ = nullptr;
  }
  if (stmt_) {
    try {
      Status st;
      stmt_->free(st.get());
    } catch (const Firebird::FbException&) {
      stmt_->release();
    }
    stmt_ = nullptr;
  }
  cols_.clear();
  preparedText_.clear();
}

// Builds the input message in two passes. The first sets each marker's type from its parameter's
// current value, overriding the type the statement expects; the second writes the values at the
// offsets of the resulting metadata. The caller owns meta and must release it; meta stays null
// when there are no markers.
void Query::buildInput(std::vector<unsigned char>& buffer, Firebird::IMessageMetadata*& meta) {
  meta = nullptr;
  if (markerParam_.empty()) return;
  struct Encoded {
    QByteArray bytes;
    bool text = false;
  };
  // Text is encoded once, in the first pass, because the length declared there must equal the
  // bytes copied in the second.
  std::vector<Encoded> encoded(markerParam_.size());
  guarded([&] {
    Status st;
    Firebird::IMessageMetadata* in = stmt_->getInputMetadata(st.get());
    Firebird::IMetadataBuilder* b = in->getBuilder(st.get());
    in->release();
    for (size_t i = 0; i < markerParam_.size(); ++i) {
      const Param& p = *params_[markerParam_[i]];
      const unsigned idx = static_cast<unsigned>(i);
      if (p.isNull()) continue;  // keeps the parameter's own type; only the null flag is sent
      const QVariant& v = p.value();
      auto fixed = [&](unsigned type, unsigned length, int scale) {
        b->setType(st.get(), idx, type);
        b->setSubType(st.get(), idx, 0);
        b->setLength(st.get(), idx, length);
        b->setScale(st.get(), idx, scale);
      };
      // Integers and bools go as 64-bit integers, floats as doubles, and dates and times in the
      // engine's own forms. Decimal4 is a 64-bit integer with scale -4; anything else is sent as
      // text.
      switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
          fixed(SQL_INT64, 8, 0);
          break;
        case QMetaType::Double:
        case QMetaType::Float:
          fixed(SQL_DOUBLE, 8, 0);
          break;
        case QMetaType::QDate:
          fixed(SQL_TYPE_DATE, 4, 0);
          break;
        case QMetaType::QTime:
          fixed(SQL_TYPE_TIME, 4, 0);
          break;
        case QMetaType::QDateTime:
          fixed(SQL_TIMESTAMP, 8, 0);
          break;
        default:
          if (v.userType() == qMetaTypeId<Decimal4>()) {
            fixed(SQL_INT64, 8, -4);
          } else {
            // A byte array goes as octets, unchanged; any other value is converted to a string and
            // encoded in WIN1251. An empty text is declared with length 1 and sent with length 0.
            const bool raw = v.typeId() == QMetaType::QByteArray;
            encoded[i].text = true;
            encoded[i].bytes = raw ? v.toByteArray() : CodePage::win1251().encode(v.toString());
            b->setType(st.get(), idx, SQL_VARYING);
            b->setSubType(st.get(), idx, 0);
            b->setScale(st.get(), idx, 0);
            b->setLength(st.get(), idx,
                         static_cast<unsigned>(std::max<qsizetype>(1, encoded[i].bytes.size())));
            b->setCharSet(st.get(), idx, raw ? detail::kCharsetOctets : detail::kCharsetWin1251);
          }
      }
    }
    meta = b->getMetadata(st.get());
    b->release();
    buffer.assign(meta->getMessageLength(st.get()), 0);
    for (size_t i = 0; i < markerParam_.size(); ++i) {
      const Param& p = *params_[markerParam_[i]];
      const unsigned idx = static_cast<unsigned>(i);
      unsigned char* data = buffer.data() + meta->getOffset(st.get(), idx);
      auto* nullFlag =
          reinterpret_cast<ISC_SHORT*>(buffer.data() + meta->getNullOffset(st.get(), idx));
      // The flag -1 marks the value as NULL and 0 as present.
      if (p.isNull()) {
        *nullFlag = -1;
        continue;
      }
      *nullFlag = 0;
      const QVariant& v = p.value();
      if (encoded[i].text) {
        // A VARYING value is a 2-byte length followed by the bytes, so "abc" is written as 3 and
        // then a, b, c.
        const ISC_USHORT len = static_cast<ISC_USHORT>(encoded[i].bytes.size());
        std::memcpy(data, &len, sizeof len);
        std::memcpy(data + sizeof len, encoded[i].bytes.constData(), len);
        continue;
      }
      switch (meta->getType(st.get(), idx)) {
        case SQL_INT64: {
          // With the scale of -4 set above, the engine reads the integer as ten-thousandths, so
          // 12345 stands for 1.2345.
          const ISC_INT64 x =
              v.userType() == qMetaTypeId<Decimal4>() ? v.value<Decimal4>().raw() : v.toLongLong();
          std::memcpy(data, &x, sizeof x);
          break;
        }
        case SQL_DOUBLE: {
          const double x = v.toDouble();
          std::memcpy(data, &x, sizeof x);
          break;
        }
        case SQL_TYPE_DATE: {
          const ISC_DATE x = toIscDate(v.toDate());
          std::memcpy(data, &x, sizeof x);
          break;
        }
        case SQL_TYPE_TIME: {
          const ISC_TIME x = toIscTime(v.toTime());
          std::memcpy(data, &x, sizeof x);
          break;
        }
        case SQL_TIMESTAMP: {
          const QDateTime dt = v.toDateTime();
          const ISC_TIMESTAMP x{toIscDate(dt.date()), toIscTime(dt.time())};
          std::memcpy(data, &x, sizeof x);
          break;
        }
        default:
          break;
      }
    }
  });
}

// A statement that opens no cursor is handed to exec, so open may be used for any statement.
void Query::open() {
  close();
  ensurePrepared();
  if (statementType_ != isc_info_sql_stmt_select &&
      statementType_ != isc_info_sql_stmt_select_for_upd) {
    exec();
    return;
  }
  std::vector<unsigned char> in;
  Firebird::IMessageMetadata* inMeta = nullptr;
  buildInput(in, inMeta);
  Transaction* tr = transaction();
  Firebird::ITransaction* trh = tr->handle();
  guarded([&] {
    Status st;
    // The guard releases the input metadata on every exit, including when openCursor throws.
    struct Release {
      Firebird::IMessageMetadata* m;
      ~Release() {
        if (m) m->release();
      }
    } release{inMeta};
    cursor_ =
        stmt_->openCursor(st.get(), trh, inMeta, in.empty() ? nullptr : in.data(), outMeta_, 0);
  });
  openOn_ = tr;
  tr->attach(this);
  active_ = true;
  fetchedAll_ = false;
  rowCount_ = 0;
  current_ = 0;
  first();
}

void Query::exec() {
  ensurePrepared();
  if (statementType_ == isc_info_sql_stmt_select ||
      statementType_ == isc_info_sql_stmt_select_for_upd) {
    open();
    return;
  }
  close();
  std::vector<unsigned char> in;
  Firebird::IMessageMetadata* inMeta = nullptr;
  buildInput(in, inMeta);
  Firebird::ITransaction* trh = transaction()->handle();
  // A non-select statement with output columns returns its row straight into a slot, and the query
  // then reads as a one-row result.
  const bool hasOutput = !cols_.empty();
  guarded([&] {
    Status st;
    struct Release {
      Firebird::IMessageMetadata* m;
      ~Release() {
        if (m) m->release();
      }
    } release{inMeta};
    unsigned char* out = hasOutput ? newRowSlot() : nullptr;
    stmt_->execute(st.get(), trh, inMeta, in.empty() ? nullptr : in.data(),
                   hasOutput ? outMeta_ : nullptr, out);
    rowsAffected_ = static_cast<qint64>(stmt_->getAffectedRecords(st.get()));
  });
  if (hasOutput) {
    active_ = true;
    fetchedAll_ = true;
    rowCount_ = 1;
    current_ = 0;
    eof_ = false;
  }
}

void Query::close() noexcept {
  if (cursor_) {
    try {
      Status st;
      cursor_->close(st.get());
    } catch (const Firebird::FbException&) {
      cursor_->release();
    }
    cursor_ = nullptr;
  }
  if (openOn_) {
    openOn_->detach(this);
    openOn_ = nullptr;
  }
  active_ = false;
  eof_ = true;
  fetchedAll_ = true;
  rowCount_ = 0;
  current_ = 0;
  chunks_.clear();
}

unsigned char* Query::newRowSlot() {
  // A unidirectional query writes every row into slot 0, so it holds a single chunk however many
  // rows it reads.
  const qint64 row = unidirectional_ ? 0 : rowCount_;
  const size_t chunk = static_cast<size_t>(row / kChunkRows);
  if (chunk >= chunks_.size())
    chunks_.push_back(std::make_unique<unsigned char[]>(static_cast<size_t>(stride_ * kChunkRows)));
  return chunks_[chunk].get() + static_cast<size_t>(row % kChunkRows) * stride_;
}

const unsigned char* Query::rowData(qint64 row) const {
  if (unidirectional_) row = 0;
  return chunks_[static_cast<size_t>(row / kChunkRows)].get() +
         static_cast<size_t>(row % kChunkRows) * stride_;
}

const unsigned char* Query::currentRow() const {
  if (!active_ || rowCount_ == 0) return nullptr;
  return rowData(current_);
}

bool Query::fetchOne() {
  if (fetchedAll_ || !cursor_) return false;
  if (!fetchStatus_) fetchStatus_ = std::make_unique<Status>();
  return guarded([&] {
    Status& st = *fetchStatus_;
    // The row is fetched straight into the next free slot. rowCount_ grows only on success, so the
    // slot written at the end goes unused.
    unsigned char* slot = newRowSlot();
    if (cursor_->fetchNext(st.get(), slot) == Firebird::IStatus::RESULT_OK) {
      ++rowCount_;
      return true;
    }
    fetchedAll_ = true;
    // The rows stay readable; the engine's cursor is no longer needed.
    cursor_->close(st.get());
    cursor_ = nullptr;
    return false;
  });
}

// A unidirectional query keeps only its latest row, rowCount_ - 1. With 5 rows read, row 3 throws,
// row 4 is served and row 6 fetches two more.
bool Query::fetchTo(qint64 row) {
  if (unidirectional_ && row < rowCount_ - 1)
    throw DbError(QStringLiteral("Запрос читается только вперед."));
  while (rowCount_ <= row)
    if (!fetchOne()) return false;
  return true;
}

void Query::first() {
  if (!active_) return;
  if (rowCount_ == 0) fetchTo(0);
  current_ = 0;
  eof_ = rowCount_ == 0;
}

void Query::next() {
  if (!active_ || eof_) return;
  // Past the end, current_ stays on the last row and only eof_ is set.
  if (fetchTo(current_ + 1))
    ++current_;
  else
    eof_ = true;
}

void Query::prior() {
  if (!active_) return;
  if (unidirectional_) throw DbError(QStringLiteral("Запрос читается только вперед."));
  if (current_ > 0) --current_;
  eof_ = rowCount_ == 0;
}

void Query::last() {
  if (!active_) return;
  while (fetchOne()) {
  }
  if (rowCount_ > 0) current_ = rowCount_ - 1;
  eof_ = true;  // as after reading past the end; the last row stays readable
}

bool Query::moveTo(qint64 row) {
  // A negative row, or one past the end, leaves the position unchanged.
  if (!active_ || row < 0 || !fetchTo(row)) return false;
  current_ = row;
  eof_ = false;
  return true;
}

// The count is exact only after every row is fetched, so this reads the whole result.
qint64 Query::recordCount() {
  if (!active_) return 0;
  while (fetchOne()) {
  }
  return rowCount_;
}

int Query::fieldIndex(const QString& name) const {
  const QString upper = name.toUpper();
  for (size_t i = 0; i < cols_.size(); ++i)
    if (cols_[i].name == upper) return static_cast<int>(i);
  return -1;
}

Field Query::field(const QString& name) const {
  const int i = fieldIndex(name);
  if (i < 0) throw DbError(QStringLiteral("Поле %1 не найдено в запросе.").arg(name));
  return Field(this, i);
}

Query::FieldKind Query::fieldKind(int i) const {
  const Column& c = cols_.at(static_cast<size_t>(i));
  switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
      return FieldKind::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return c.scale == 0 ? FieldKind::Integer : FieldKind::Decimal;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return FieldKind::Float;
    case SQL_TYPE_DATE:
      return FieldKind::Date;
    case SQL_TYPE_TIME:
      return FieldKind::Time;
    case SQL_TIMESTAMP:
      return FieldKind::DateTime;
    case SQL_BOOLEAN:
      return FieldKind::Boolean;
    case SQL_BLOB:
      return FieldKind::Blob;
    default:
      return FieldKind::Other;
  }
}

int Query::fieldLength(int i) const {
  const Column& c = cols_.at(static_cast<size_t>(i));
  if (c.type != SQL_TEXT && c.type != SQL_VARYING) return 0;
  // WIN1251 takes one byte a character.
  return static_cast<int>(c.length);
}

bool Query::locate(const QString& fields, const QVariantList& values, int options) {
  if (!active_) return false;
  QList<int> idx;
  // Field names are separated by ';'; an unknown name throws through field.
  for (const QString& f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    idx << field(f.trimmed()).index();
  if (idx.size() != values.size())
    throw DbError(QStringLiteral("Число полей и значений поиска не совпадает."));
  const Qt::CaseSensitivity cs =
      (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  const qint64 saved = current_;
  const bool savedEof = eof_;
  // The search always starts at row 0, fetching more rows as needed, and stops at the first row
  // where every field matches.
  for (qint64 row = 0; fetchTo(row); ++row) {
    current_ = row;
    bool all = true;
    for (int k = 0; k < idx.size() && all; ++k) {
      const Field f(this, idx[k]);
      const QVariant& want = values[k];
      if (!want.isValid() || want.isNull()) {
        all = f.isNull();
      } else if (f.isNull()) {
        all = false;
      } else {
        switch (want.typeId()) {
          case QMetaType::Int:
          case QMetaType::LongLong:
          case QMetaType::UInt:
          case QMetaType::ULongLong:
          case QMetaType::Double:
            // Numbers compare as doubles, so 5 matches a field holding 5.0.
            all = f.asDouble() == want.toDouble();
            break;
          case QMetaType::QDate:
            all = f.asDate() == want.toDate();
            break;
          default: {
            const QString have = f.asString();
            const QString w = want.toString();
            // Other values compare as text; with PartialKey, the field need only begin with the
            // wanted text.
            all = (options & PartialKey) ? have.startsWith(w, cs) : have.compare(w, cs) == 0;
          }
        }
      }
    }
    if (all) {
      eof_ = false;
      return true;
    }
  }
  // With no match, the position and eof flag are put back as they were before the search.
  current_ = saved;
  eof_ = savedEof;
  return false;
}

}  // namespace db

/*
 * Presents a db::Query as a Qt table model that reads rows in chunks as the view scrolls and
 * formats each cell by its column's DisplayFormat. refresh reopens the query and reads the first
 * chunk. fetchMore, fetchAll and rowOf read further and announce the new rows through publish.
 * Every cell read moves the shared query to its row through hasRow. A database error while reading
 * stops further fetching and is reported once, later, through the failed signal. QuerySortModel
 * sorts on raw values and makes the model read every row before it sorts.
 */
#include "framework/querymodel.h"

#include "framework/routines.h"
#include "platform/dberror.h"
#include "platform/decimal.h"
#include "platform/query.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

// ----------------------------------------------------------------------------- DisplayFormat

namespace {

constexpr qint64 kExactLimit = 100'000'000'000'000;  // whole units Decimal4 holds with room

QString fixedText(double v, int places) {
  // Rounding comes first, so a small negative value that rounds to zero is caught by the check
  // below.
  v = roundDecimal(v, places);
  if (v == 0) v = 0.0;  // never "-0,00"
  // Example: 1234.5 with two places gives "1234,50": a comma as decimal separator and no grouping.
  return QString::number(v, 'f', places).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

DisplayFormat DisplayFormat::quantity(int decPl) {
  return number(QuantityDecimals(decPl));
}

QString DisplayFormat::text(const QVariant& value) const {
  // Null and invalid values show as empty text, whatever the format.
  if (!value.isValid() || value.isNull()) return {};
  switch (kind) {
    case Plain:
      break;
    case Named:
      // A Named value with no matching code falls through to the general formatting below.
      for (const auto& [code, name] : names)
        if (value.toLongLong() == code) return name;
      break;
    case Number: {
      // A negative count of places shows no decimals, and more than nine are cut to nine.
      const int places = std::clamp(decimals, 0, 9);
      if (value.userType() == qMetaTypeId<Decimal4>()) {
        const Decimal4 d = value.value<Decimal4>();
        // Up to four places Decimal4 formats exactly; more places go through double.
        return places <= 4 ? d.toString(places) : fixedText(d.toDouble(), places);
      }
      switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::LongLong: {
          const qint64 whole = value.toLongLong();
          // Exact through Decimal4 while it cannot overflow.
          if (places <= 4 && whole > -kExactLimit && whole < kExactLimit)
            return Decimal4::fromInt(whole).toString(places);
          // Outside the exact range, or with more than four places, the integer is formatted
          // through double.
          return fixedText(double(whole), places);
        }
        case QMetaType::Double:
        case QMetaType::Float:
          return fixedText(value.toDouble(), places);
        case QMetaType::QString: {
          // Text that parses as a decimal is formatted like a number; any other text shows as it
          // is.
          const auto d = Decimal4::parse(value.toString());
          if (d) return places <= 4 ? d->toString(places) : fixedText(d->toDouble(), places);
          return value.toString();
        }
        default:
          return value.toString();
      }
    }
    case Date:
      if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
      if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
      // A Date format given something that is neither a date nor a timestamp falls through to the
      // general formatting; Time and DateTime do the same.
      break;
    case Time:
      if (value.typeId() == QMetaType::QTime)
        return value.toTime().toString(QStringLiteral("HH:mm"));
      if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time().toString(QStringLiteral("HH:mm"));
      break;
    case DateTime:
      if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
      if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
      break;
  }
  // General formatting for Plain and for unmatched values: Decimal4 as its own text, doubles with
  // 15 significant digits and a comma, dates as dd.MM.yyyy, and timestamps with seconds.
  if (value.userType() == qMetaTypeId<Decimal4>()) return value.value<Decimal4>().toString();
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return QString::number(value.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
      return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    default:
      return value.toString();
  }
}

// -------------------------------------------------------------------------------- QueryModel

QueryModel::QueryModel(db::Query& query, QList<QueryColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), query_(query), columns_(std::move(columns)) {
  // An empty column list means every field of the query; resolveColumns fills them in once the
  // query is open.
  allFields_ = columns_.isEmpty();
}

void QueryModel::setColumns(QList<QueryColumn> columns) {
  // Column changes run inside a model reset so that views drop their old columns. On a database
  // error the model is left with no rows, but the reset is still ended before the error is
  // rethrown.
  beginReset();
  columns_ = std::move(columns);
  allFields_ = columns_.isEmpty();
  fieldIndex_.clear();
  if (isOpen()) {
    try {
      resolveColumns();
    } catch (const db::DbError&) {
      rows_ = 0;
      endReset();
      throw;
    }
  }
  endReset();
}

bool QueryModel::isOpen() const {
  return query_.active();
}

void QueryModel::resolveColumns() {
  if (allFields_) {
    // In all-fields mode the columns are rebuilt from the query each time, each titled by its
    // field name.
    columns_.clear();
    for (int i = 0; i < query_.fieldCount(); ++i)
      columns_.append({query_.fieldName(i), query_.fieldName(i)});
  }
  std::vector<int> idx;
  // Field positions are cached, so each cell read finds its column by index rather than by name.
  for (const QueryColumn& c : columns_) idx.push_back(query_.field(c.field).index());
  fieldIndex_ = std::move(idx);
}

void QueryModel::refresh() {
  beginReset();
  // stopped_ and reported_ are cleared, so a reopened list can fetch and report again.
  rows_ = 0;
  stopped_ = false;
  reported_ = false;
  try {
    // The query is closed before it is opened, so refresh also rereads a query that is already
    // open.
    query_.close();
    query_.open();
    resolveColumns();
  } catch (const db::DbError&) {
    // When opening fails, the query is left closed with no rows, and the reset ends before the
    // error goes on.
    query_.close();
    endReset();
    throw;
  }
  // The first chunk (or all); a row that fails to read ends the list where it is, as
  // scrolling would.
  try {
    if (fetchAllOnRefresh_)
      query_.recordCount();
    else
      query_.moveTo(fetchSize_ - 1);
  } catch (const db::DbError& e) {
    stopped_ = true;
    reportLater(db::userMessage(e));
  }
  // Without fetching all, at most one chunk is shown even when the query has read more; the rest
  // come through fetchMore.
  rows_ =
      static_cast<int>(fetchAllOnRefresh_ ? query_.fetchedCount()
                                          : std::min<qint64>(query_.fetchedCount(), fetchSize_));
  endReset();
}

void QueryModel::beginReset() {
  // While announcing_ is set, canFetchMore and publish start no second row announcement.
  announcing_ = true;
  beginResetModel();
}

void QueryModel::endReset() {
  endResetModel();
  announcing_ = false;
}

void QueryModel::close() {
  beginReset();
  query_.close();
  rows_ = 0;
  endReset();
}

void QueryModel::publish(qint64 rows) {
  // Rows are only ever added. A count at or below the shown one, or one that arrives during an
  // announcement, is ignored.
  if (rows <= rows_ || announcing_) return;
  announcing_ = true;
  beginInsertRows(QModelIndex(), rows_, static_cast<int>(rows) - 1);
  rows_ = static_cast<int>(rows);
  endInsertRows();
  announcing_ = false;
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const {
  if (parent.isValid() || stopped_ || announcing_ || !query_.active()) return false;
  // More can come while read rows are not yet shown or the query has not reached its end.
  return rows_ < query_.fetchedCount() || !query_.fetchedAll();
}

void QueryModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // Example: with 250 rows shown and chunks of 100, the target is 350, so the query moves to row
  // 349. If the query holds only 300 rows, 300 are shown.
  const qint64 target = qint64(rows_) + fetchSize_;
  try {
    query_.moveTo(target - 1);
  } catch (const db::DbError& e) {
    stopped_ = true;
    reportLater(db::userMessage(e));
  }
  // Rows read before an error are still shown.
  publish(std::min(query_.fetchedCount(), target));
}

void QueryModel::fetchAll() {
  if (!query_.active()) return;
  try {
    // recordCount reads every row of the query.
    query_.recordCount();
  } catch (const db::DbError& e) {
    stopped_ = true;
    reportLater(db::userMessage(e));
  }
  publish(query_.fetchedCount());
}

int QueryModel::rowOf(const QString& field, const QVariant& value) {
  if (!query_.active()) return -1;
  // locate reads forward through the query until the value is found or the rows run out.
  if (!query_.locate(field, {value})) {
    // Every row was read on the way: they are shown as if scrolled to the end.
    publish(query_.fetchedCount());
    return -1;
  }
  const qint64 row = query_.recNo();
  // The view shows whole chunks, as if it had scrolled there.
  publish(std::min(query_.fetchedCount(), (row / fetchSize_ + 1) * qint64(fetchSize_)));
  return static_cast<int>(row);
}

bool QueryModel::hasRow(int row) const {
  // The query may have been closed under the model (its transaction ended).
  return row >= 0 && row < rows_ && query_.active() && row < query_.fetchedCount() &&
         query_.moveTo(row);
}

QVariant QueryModel::value(int row, const QString& field) const {
  if (!hasRow(row)) return {};
  return query_.field(field).asVariant();
}

QString QueryModel::text(int row, int column) const {
  if (column < 0 || column >= static_cast<int>(fieldIndex_.size()) || !hasRow(row)) return {};
  const db::Field f = query_.field(fieldIndex_[column]);
  const DisplayFormat& format = columns_[column].format;
  // Plain columns show the field's own text and skip DisplayFormat.
  return format.kind == DisplayFormat::Plain ? f.asString() : format.text(f.asVariant());
}

void QueryModel::reportLater(const QString& message) const {
  // Only the first error after a refresh is reported; later ones are dropped until refresh clears
  // the flag.
  if (reported_) return;
  reported_ = true;
  auto* self = const_cast<QueryModel*>(this);
  // The signal is queued, so it is emitted from the event loop rather than inside the call that
  // hit the error.
  QMetaObject::invokeMethod(
      self, [self, message] { emit self->failed(message); }, Qt::QueuedConnection);
}

int QueryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int QueryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= static_cast<int>(fieldIndex_.size())) return {};
  if (!hasRow(index.row())) return {};
  try {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::ToolTipRole:
        return text(index.row(), index.column());
      case SortRole: {
        const QVariant v = query_.field(fieldIndex_[index.column()]).asVariant();
        // Decimal4 is handed to sorting as a double, which the proxy can compare.
        if (v.userType() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>().toDouble();
        return v;
      }
      case Qt::TextAlignmentRole:
        // Number columns are aligned right.
        if (columns_[index.column()].format.kind == DisplayFormat::Number)
          return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
      default:
        return {};
    }
  } catch (const db::DbError& e) {
    // Views ask from inside their paint; the message waits for the event loop.
    reportLater(db::userMessage(e));
    return {};
  }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= columns_.size())
    return QAbstractTableModel::headerData(section, orientation, role);
  return columns_[section].title;
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells can be selected but never edited.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------------------- QuerySortModel

QuerySortModel::QuerySortModel(QueryModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
  setSourceModel(source);
  // Sorting uses SortRole, so numbers and dates compare as values rather than as their formatted
  // text.
  setSortRole(QueryModel::SortRole);
  setSortLocaleAware(true);
  setSortCaseSensitivity(Qt::CaseInsensitive);
}

void QuerySortModel::sort(int column, Qt::SortOrder order) {
  // A sorted list needs all its rows, now and each time it is reopened.
  if (source_) {
    // A column of -1 turns sorting off, and with it the reading of every row on refresh.
    source_->setFetchAllOnRefresh(column >= 0);
    if (column >= 0) source_->fetchAll();
  }
  QSortFilterProxyModel::sort(column, order);
}

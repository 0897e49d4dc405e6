/*
 * Keeps the rows of a grid as two maps per row, keyed by upper-case field name: the values as read
 * (original) and as edited (current), plus a changed flag. load and appendRow fill both maps
 * alike. insertNewRow leaves every column null in original, so the row counts as never written.
 * setData and setValue change only current; post copies current into original once the poster
 * accepts, and revert copies it back. normalised gives each column kind one value type, so
 * comparison, display and totals see consistent values. An optional totals row sits just past the
 * last data row and is repainted through touchTotals after each change.
 */
#include "framework/editablemodel.h"

#include "platform/dberror.h"
#include "platform/query.h"

#include <QFont>

namespace {

// Only spaces are removed, not other whitespace.
QString withoutTrailingBlanks(QString s) {
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

}  // namespace

// ----------------------------------------------------------------------------- EditableModel

EditableModel::EditableModel(QList<EditableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// Null stays an invalid QVariant. Number becomes Decimal4, and Integer, Check and Choice become
// qint64. Date is taken from a QDateTime or from "dd.MM.yyyy" text, and text that does not match
// gives an invalid QDate.
QVariant EditableModel::normalised(const EditableColumn& column, const QVariant& value) const {
  if (isNullValue(value)) return QVariant();
  switch (column.kind) {
    case EditableColumn::Number:
      return QVariant::fromValue(decimalValue(value));
    case EditableColumn::Integer:
    case EditableColumn::Check:
    case EditableColumn::Choice:
      return QVariant::fromValue(value.toLongLong());
    case EditableColumn::Date:
      if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
      if (value.typeId() == QMetaType::QString)
        return QDate::fromString(value.toString(), kDateFormat);
      return value;
    case EditableColumn::Text:
      return value.typeId() == QMetaType::QString ? value : QVariant(value.toString());
  }
  return value;
}

// On any throw the rows are cleared and the reset is ended before rethrowing, so views never stay
// inside an open reset.
void EditableModel::load(db::Query& query) {
  beginResetModel();
  rows_.clear();
  try {
    query.close();
    query.open();
    for (const EditableColumn& c : columns_) {
      // A column's field is matched either in upper case or as written.
      if (query.fieldIndex(c.field.toUpper()) < 0 && query.fieldIndex(c.field) < 0)
        throw db::DbError(QStringLiteral("В запросе нет поля %1.").arg(c.field));
    }
    for (; !query.eof(); query.next()) {
      Row row;
      for (int i = 0; i < query.fieldCount(); ++i) {
        const QString name = query.fieldName(i).toUpper();
        // A field named twice (a join) keeps its first value, as the list models do.
        if (!row.original.contains(name)) row.original.insert(name, query.field(i).asVariant());
      }
      // Only the columns' fields are normalised; the other fields keep the values the query gave.
      for (const EditableColumn& c : columns_) {
        const QString name = c.field.toUpper();
        row.original.insert(name, normalised(c, row.original.value(name)));
      }
      // Both maps start equal, so a loaded row is unchanged.
      row.current = row.original;
      rows_.push_back(std::move(row));
    }
    query.close();
  } catch (...) {
    rows_.clear();
    endResetModel();
    throw;
  }
  endResetModel();
}

// The row counts as read and unchanged, so removing it goes through the remover when any of its
// values is non-null.
void EditableModel::appendRow(const QVariantMap& values) {
  Row row;
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    row.original.insert(it.key().toUpper(), it.value());
  for (const EditableColumn& c : columns_) {
    const QString name = c.field.toUpper();
    row.original.insert(name, normalised(c, row.original.value(name)));
  }
  row.current = row.original;
  const int at = int(rows_.size());
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

int EditableModel::insertNewRow(int at, const QVariantMap& values) {
  Row row;
  // A null original for every column is what removeRowAt takes as a row never written.
  for (const EditableColumn& c : columns_) row.original.insert(c.field.toUpper(), QVariant());
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    row.current.insert(it.key().toUpper(), it.value());
  for (const EditableColumn& c : columns_) {
    const QString name = c.field.toUpper();
    row.current.insert(name, normalised(c, row.current.value(name)));
  }
  row.changed = true;
  // A place outside the rows means the end: with 3 rows, at -1 or 7 becomes 3.
  if (at < 0 || at > int(rows_.size())) at = int(rows_.size());
  beginInsertRows({}, at, at);
  rows_.insert(rows_.begin() + at, std::move(row));
  endInsertRows();
  touchTotals();
  return at;
}

bool EditableModel::removeRowAt(int row) {
  if (!hasRow(row)) return false;
  // A row never written has no values read: nothing in the database to delete.
  bool read = false;
  // A row is read when any original value is non-null, so an appended row with only nulls also
  // skips the remover.
  for (auto it = rows_[row].original.cbegin(); it != rows_[row].original.cend(); ++it)
    if (!isNullValue(it.value())) read = true;
  // The remover runs before beginRemoveRows, so a throw from it propagates with the row still in
  // place.
  if (read && remover_ && !remover_(this->row(row))) return false;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
  touchTotals();
  return true;
}

void EditableModel::loadChoices(const QString& field, db::Query& query, const QString& keyField,
                                const QString& nameField) {
  for (EditableColumn& c : columns_) {
    // Every column whose field matches, ignoring case, gets the entries, and the query is reopened
    // for each one.
    if (c.field.compare(field, Qt::CaseInsensitive) != 0) continue;
    c.choices.clear();
    query.close();
    query.open();
    for (; !query.eof(); query.next())
      c.choices.append({query.field(keyField).asInt(), query.field(nameField).asString()});
    query.close();
  }
}

void EditableModel::setValue(int row, const QString& field, const QVariant& value) {
  if (!hasRow(row)) return;
  QVariant v = value;
  for (const EditableColumn& c : columns_)
    if (c.field.compare(field, Qt::CaseInsensitive) == 0) v = normalised(c, value);
  rows_[row].current.insert(field.toUpper(), v);
  rows_[row].changed = true;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  // The row header is refreshed so that the changed mark appears.
  emit headerDataChanged(Qt::Vertical, row, row);
  touchTotals();
}

void EditableModel::setTotals(const QStringList& fields, const QString& caption) {
  // This is a reset because turning totals on or off changes rowCount by one.
  beginResetModel();
  totals_.clear();
  for (const QString& f : fields) totals_ << f.toUpper();
  totalsCaption_ = caption;
  endResetModel();
}

Decimal4 EditableModel::total(const QString& field) const {
  Decimal4 sum;
  // The sum covers the current values of every data row, including changes not yet posted.
  for (const Row& r : rows_) sum += decimalValue(r.current.value(field.toUpper()));
  return sum;
}

void EditableModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

QVariant EditableModel::value(int row, const QString& field) const {
  if (!hasRow(row)) return {};
  const QVariant v = rows_[row].current.value(field.toUpper());
  return isNullValue(v) ? QVariant() : v;
}

EditableRow EditableModel::row(int row) const {
  EditableRow r;
  if (!hasRow(row)) return r;
  r.current_ = rows_[row].current;
  r.original_ = rows_[row].original;
  return r;
}

bool EditableModel::isChanged(int row) const {
  return hasRow(row) && rows_[row].changed;
}

bool EditableModel::hasChanges() const {
  for (const Row& r : rows_)
    if (r.changed) return true;
  return false;
}

// The poster gets a copy and may change its current values, for example to set a key. Those values
// are normalised and become the new original.
bool EditableModel::post(int row) {
  if (!isChanged(row)) return true;
  EditableRow r = this->row(row);
  if (poster_ && !poster_(r)) return false;
  Row& target = rows_[row];
  target.current = r.current_;
  for (const EditableColumn& c : columns_) {
    const QString name = c.field.toUpper();
    target.current.insert(name, normalised(c, target.current.value(name)));
  }
  target.original = target.current;
  target.changed = false;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  emit headerDataChanged(Qt::Vertical, row, row);
  emit rowPosted(row);
  return true;
}

void EditableModel::revert(int row) {
  if (!isChanged(row)) return;
  rows_[row].current = rows_[row].original;
  rows_[row].changed = false;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  emit headerDataChanged(Qt::Vertical, row, row);
}

QString EditableModel::conversionProblem(int column, const QString& text) const {
  if (column < 0 || column >= columns_.size()) return {};
  const QString t = text.trimmed();
  // Blank text is accepted for every kind; setData stores it as null except in Text columns.
  if (t.isEmpty()) return {};
  switch (columns_[column].kind) {
    case EditableColumn::Number:
      return Decimal4::parse(t) ? QString() : QStringLiteral("\"%1\" не является числом.").arg(t);
    case EditableColumn::Integer:
    case EditableColumn::Check: {
      bool ok = false;
      t.toLongLong(&ok);
      return ok ? QString() : QStringLiteral("\"%1\" не является целым числом.").arg(t);
    }
    case EditableColumn::Date:
      return QDate::fromString(t, kDateFormat).isValid()
                 ? QString()
                 : QStringLiteral("\"%1\" не является датой (дд.мм.гггг).").arg(t);
    case EditableColumn::Text:
    case EditableColumn::Choice:
      return {};
  }
  return {};
}

bool EditableModel::sameValue(const EditableColumn& column, const QVariant& a,
                              const QVariant& b) const {
  // Two nulls are equal, and a null never equals a non-null value.
  if (isNullValue(a) || isNullValue(b)) return isNullValue(a) && isNullValue(b);
  switch (column.kind) {
    case EditableColumn::Number:
      return decimalValue(a) == decimalValue(b);
    case EditableColumn::Integer:
    case EditableColumn::Check:
    case EditableColumn::Choice:
      return a.toLongLong() == b.toLongLong();
    case EditableColumn::Date:
      return a.toDate() == b.toDate();
    case EditableColumn::Text:
      return a.toString() == b.toString();
  }
  return false;
}

QString EditableModel::displayText(const EditableColumn& column, const QVariant& value) const {
  if (isNullValue(value)) return {};
  switch (column.kind) {
    case EditableColumn::Number:
      return value.value<Decimal4>().toString(column.decimals);
    case EditableColumn::Date:
      return value.toDate().toString(kDateFormat);
    case EditableColumn::Check:
      // A check column shows no text; its box comes from CheckStateRole.
      return {};
    case EditableColumn::Integer:
      return QString::number(value.toLongLong());
    case EditableColumn::Text:
      return withoutTrailingBlanks(value.toString());
    case EditableColumn::Choice:
      // A key with no matching entry shows as empty.
      for (const auto& [key, name] : column.choices)
        if (key == value.toLongLong()) return name;
      return {};
  }
  return value.toString();
}

QString EditableModel::editText(const EditableColumn& column, const QVariant& value) const {
  if (column.kind != EditableColumn::Number || isNullValue(value))
    return displayText(column, value);
  // Every decimal the value has, so that leaving a cell unchanged changes nothing.
  QString s = value.value<Decimal4>().toString(4);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  // With the comma as separator, "12,5000" loses its zeros to become "12,5", and "3,0000" becomes
  // "3," and then "3".
  if (s.endsWith(QLatin1Char(','))) s.chop(1);
  return s;
}

int EditableModel::rowCount(const QModelIndex& parent) const {
  // The totals row, when set, adds one row after the data rows.
  return parent.isValid() ? 0 : int(rows_.size()) + (totals_.isEmpty() ? 0 : 1);
}

int EditableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant EditableModel::data(const QModelIndex& index, int role) const {
  // The totals row is handled first because hasRow rejects its index.
  if (index.isValid() && isTotalsRow(index.row()) && index.column() < columns_.size()) {
    const EditableColumn& c = columns_[index.column()];
    if (role == Qt::DisplayRole) {
      if (totals_.contains(c.field.toUpper()))
        return total(c.field).toString(c.kind == EditableColumn::Number ? c.decimals : 0);
      return index.column() == 0 ? totalsCaption_ : QString();
    }
    if (role == Qt::FontRole) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    if (role == Qt::TextAlignmentRole && totals_.contains(c.field.toUpper()))
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
  }
  if (!index.isValid() || !hasRow(index.row()) || index.column() >= columns_.size()) return {};
  const EditableColumn& c = columns_[index.column()];
  const QVariant v = rows_[index.row()].current.value(c.field.toUpper());
  switch (role) {
    case Qt::DisplayRole:
      return displayText(c, v);
    case Qt::EditRole:
      // A Choice cell gives its key to the editor, so the drop-down can select the matching entry.
      return c.kind == EditableColumn::Choice ? v : QVariant(editText(c, v));
    case Qt::CheckStateRole:
      if (c.kind != EditableColumn::Check) return {};
      // A null value shows as unchecked.
      return (!isNullValue(v) && v.toLongLong() != 0) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      if (c.kind == EditableColumn::Number || c.kind == EditableColumn::Integer)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      return {};
    default:
      return {};
  }
}

bool EditableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || !hasRow(index.row()) || index.column() >= columns_.size()) return false;
  const EditableColumn& c = columns_[index.column()];
  if (!c.editable) return false;
  QVariant stored;
  if (role == Qt::CheckStateRole && c.kind == EditableColumn::Check) {
    // A partially checked box is stored as 1.
    stored = QVariant::fromValue(
        qint64(value.toInt() == Qt::Checked || value.toInt() == Qt::PartiallyChecked ? 1 : 0));
  } else if (role == Qt::EditRole && c.kind == EditableColumn::Choice) {
    stored = isNullValue(value) ? QVariant() : QVariant::fromValue(value.toLongLong());
  } else if (role == Qt::EditRole) {
    const QString text = value.toString();
    const QString problem = conversionProblem(index.column(), text);
    if (!problem.isEmpty()) {
      emit inputRejected(problem);
      return false;
    }
    const QString t = text.trimmed();
    // Blank text clears a cell to null, except in a Text column, which keeps the typed text
    // untrimmed, blanks included.
    if (t.isEmpty() && c.kind != EditableColumn::Text) {
      stored = QVariant();
    } else if (c.kind == EditableColumn::Number) {
      // conversionProblem has already checked that the text parses.
      stored = QVariant::fromValue(*Decimal4::parse(t));
    } else if (c.kind == EditableColumn::Date) {
      stored = QDate::fromString(t, kDateFormat);
    } else if (c.kind == EditableColumn::Text) {
      stored = text;
    } else {
      stored = QVariant::fromValue(t.toLongLong());
    }
  } else {
    return false;
  }
  Row& row = rows_[index.row()];
  const QString name = c.field.toUpper();
  // An unchanged value returns true without marking the row, and the rule does not run.
  if (sameValue(c, row.current.value(name), stored)) return true;
  row.current.insert(name, stored);
  row.changed = true;
  emit dataChanged(index, index);
  emit headerDataChanged(Qt::Vertical, index.row(), index.row());
  // The rule runs after the value is stored, so it reads the new value and may set other cells
  // through setValue.
  if (c.rule) c.rule(*this, index.row());
  touchTotals();
  return true;
}

void EditableModel::touchTotals() {
  if (totals_.isEmpty()) return;
  // The totals row's index equals the number of data rows.
  const int at = int(rows_.size());
  emit dataChanged(index(at, 0), index(at, columnCount() - 1));
}

QVariant EditableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal)
    return section >= 0 && section < columns_.size() ? columns_[section].title : QVariant();
  // A changed row is marked in its row header until it is posted.
  if (!hasRow(section)) return {};
  return rows_[section].changed ? QStringLiteral("*") : QString();
}

Qt::ItemFlags EditableModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.column() >= columns_.size()) return Qt::NoItemFlags;
  // The totals row can be neither selected nor edited.
  if (isTotalsRow(index.row())) return Qt::ItemIsEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const EditableColumn& c = columns_[index.column()];
  if (c.editable)
    f |= c.kind == EditableColumn::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return f;
}

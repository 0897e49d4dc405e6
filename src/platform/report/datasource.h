#pragma once

#include "platform/decimal.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace db {
class Query;
}

namespace report {

// The values of one row, by field name. A field the row does not have is an error of the report's
// description and throws ReportError; a null value is an invalid QVariant.
class Values {
 public:
  virtual ~Values() = default;
  virtual QVariant value(const QString& field) const = 0;
};

// The rows that drive a band: walked once from first() to eof() by the layout, and once more for
// every run (a preview and a print are two runs).
class DataSource : public Values {
 public:
  virtual void first() = 0;
  virtual void next() = 0;
  virtual bool eof() const = 0;
  // The names of the fields, so that the layout can keep a copy of the previous row for the
  // group footers.
  virtual QStringList fields() const = 0;
  // The number of rows when the source knows it without reading them all; -1 otherwise.
  virtual qint64 count() const { return -1; }
};

// A copy of a row's values, kept after the source has moved on.
class RowCopy : public Values {
 public:
  RowCopy() = default;
  // Copies every field of the source's current row; an empty copy when the source is at its end.
  explicit RowCopy(const DataSource& source);
  // The same with the source's field names known beforehand.
  RowCopy(const DataSource& source, const QStringList& fields);
  QVariant value(const QString& field) const override;
  bool isEmpty() const { return names_.isEmpty(); }

 private:
  QStringList names_;
  QVariantList values_;
};

// Rows computed in code (and the rows of tests).
class MemorySource : public DataSource {
 public:
  MemorySource() = default;
  explicit MemorySource(QStringList fields, std::vector<QVariantList> rows = {});

  void addRow(QVariantList values);  // one value per field, in the order of the fields
  void clear() { rows_.clear(); }
  std::size_t size() const { return rows_.size(); }

  void first() override { pos_ = 0; }
  void next() override {
    if (pos_ < rows_.size()) ++pos_;
  }
  bool eof() const override { return pos_ >= rows_.size(); }
  QVariant value(const QString& field) const override;
  QStringList fields() const override { return fields_; }
  qint64 count() const override { return static_cast<qint64>(rows_.size()); }

 private:
  QStringList fields_;
  QHash<QString, int> index_;
  std::vector<QVariantList> rows_;
  std::size_t pos_ = 0;
};

// The program's queries as a data source. The query stays the caller's: first() opens it when it
// is closed and goes back to its first row otherwise (its rows are kept, so a second run reads no
// more from the database). A query that keeps only its current row (unidirectional) cannot go
// back: give it setReopenEachRun(true), and every run executes it again. Fields are found without
// regard to case, as the query does.
class QuerySource : public DataSource {
 public:
  explicit QuerySource(db::Query& query) : query_(query) {}

  void first() override;
  void next() override;
  bool eof() const override;
  QVariant value(const QString& field) const override;
  QStringList fields() const override;
  // Known once every row has been fetched, or when the caller has said (from a count query).
  qint64 count() const override;
  void setCount(qint64 rows) { count_ = rows; }
  void setReopenEachRun(bool on) { reopen_ = on; }

 private:
  db::Query& query_;
  mutable QHash<QString, int> index_;
  qint64 count_ = -1;
  bool reopen_ = false;
};

// The text of a value as reports print it when no format is given: nothing for null, dates as
// dd.mm.yyyy (with hh:mm when the time is not midnight), numbers with a decimal comma and without
// trailing zeros.
QString defaultText(const QVariant& value);

// A number of any type the data gives as a four-decimal figure: a Decimal4 as it is, integers
// exactly, floating point rounded to four decimals, a text as typed ("12,5"); nothing for null,
// for a value that is no number and for what does not fit.
std::optional<Decimal4> decimalValue(const QVariant& value);
// A number with a fixed count of decimals (0..4) and the decimal comma, rounded halves away from
// zero; nothing for null or a value that is no number.
QString decimalText(const QVariant& value, int places);

}  // namespace report

#pragma once

#include "framework/editablerow.h"
#include "platform/decimal.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace db {
class Query;
}

class EditableModel;

// One column of an editable grid: the field it shows, its title, whether it can be typed into,
// and how its values are read and shown.
struct EditableColumn {
  enum Kind {
    Text,     // text, shown without trailing blanks
    Integer,  // whole numbers
    Number,   // exact four-decimal values (Decimal4), shown with `decimals` places
    Date,     // dd.mm.yyyy
    Check,    // 0 / 1, shown as a check box
    Choice,   // a key shown by its name, chosen from a drop-down
  };

  QString field;
  QString title;
  bool editable = false;
  Kind kind = Text;
  int decimals = 0;  // Number: places shown; what is typed keeps up to four
  int width = 0;     // characters; 0 leaves the width to the view
  // Choice: key and name of each entry (see EditableModel::loadChoices for a table's rows).
  QList<QPair<qint64, QString>> choices;
  // Runs when a typed or chosen value of the column is taken into a row (the cell is left):
  // it may work out other cells of the row through EditableModel::setValue.
  std::function<void(EditableModel& model, int row)> rule;

  static EditableColumn make(QString field, QString title, bool editable, Kind kind, int decimals) {
    EditableColumn c;
    c.field = std::move(field);
    c.title = std::move(title);
    c.editable = editable;
    c.kind = kind;
    c.decimals = decimals;
    return c;
  }
  static EditableColumn text(QString field, QString title, bool editable = false) {
    return make(std::move(field), std::move(title), editable, Text, 0);
  }
  static EditableColumn integer(QString field, QString title, bool editable = false) {
    return make(std::move(field), std::move(title), editable, Integer, 0);
  }
  static EditableColumn number(QString field, QString title, int decimals, bool editable = false) {
    return make(std::move(field), std::move(title), editable, Number, decimals);
  }
  static EditableColumn date(QString field, QString title, bool editable = false) {
    return make(std::move(field), std::move(title), editable, Date, 0);
  }
  static EditableColumn check(QString field, QString title, bool editable = false) {
    return make(std::move(field), std::move(title), editable, Check, 0);
  }
  static EditableColumn choice(QString field, QString title, bool editable = false) {
    return make(std::move(field), std::move(title), editable, Choice, 0);
  }
};

// The rows of an editable grid: read from a query, or put in by the program (an in-memory
// table), changed in place and written row by row through a poster. Number columns hold
// Decimal4 values, so what is typed is kept exactly.
class EditableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit EditableModel(QList<EditableColumn> columns, QObject* parent = nullptr);

  const QList<EditableColumn>& columns() const { return columns_; }
  void setPoster(RowPoster poster) { poster_ = std::move(poster); }

  // Replaces the rows with every row of the query (opened here and closed afterwards), all of
  // its fields kept, shown or not. Throws db::DbError (the model is empty then), also for a
  // column naming a field the query lacks.
  void load(db::Query& query);
  // Appends a row of the program's own; fields by name.
  void appendRow(const QVariantMap& values);
  // Inserts a new row at a place (the end when outside); it counts as changed and has no values
  // read, so a poster writes it with its insert statement (its old key is null).
  int insertNewRow(int at, const QVariantMap& values);
  // Removes a row: one that was read goes through the remover first (a false or a throw keeps
  // it); a new one that was never written just goes.
  bool removeRowAt(int row);
  void setRemover(std::function<bool(const EditableRow& row)> remover) {
    remover_ = std::move(remover);
  }
  void clear();

  // The entries of a Choice column from a query's rows (key field, name field); opened here.
  void loadChoices(const QString& field, db::Query& query, const QString& keyField,
                   const QString& nameField);
  // A value set by the program (a column's rule, a computed cell); the row counts as changed.
  void setValue(int row, const QString& field, const QVariant& value);
  // A last row that sums the fields given; it is not a row of data (dataRowCount()).
  void setTotals(const QStringList& fields, const QString& caption = QStringLiteral("Итого"));
  Decimal4 total(const QString& field) const;
  int dataRowCount() const { return int(rows_.size()); }
  bool isTotalsRow(int row) const { return !totals_.isEmpty() && row == int(rows_.size()); }

  // A field of a row, shown or not; invalid for null or a row outside the model.
  QVariant value(int row, const QString& field) const;
  // The row as a poster would see it.
  EditableRow row(int row) const;
  bool isChanged(int row) const;
  bool hasChanges() const;

  // Writes a changed row through the poster (a model without one keeps the change in memory).
  // True when the row is unchanged afterwards; false when the poster refused it. Throws what
  // the poster throws.
  bool post(int row);
  // Gives a changed row its values as read back.
  void revert(int row);

  // What keeps a typed text out of a cell, in Russian; empty when it fits.
  QString conversionProblem(int column, const QString& text) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // A typed text did not fit its column; the cell keeps its value.
  void inputRejected(const QString& problem);
  void rowPosted(int row);

 private:
  struct Row {
    QHash<QString, QVariant> current;
    QHash<QString, QVariant> original;
    bool changed = false;
  };
  QVariant normalised(const EditableColumn& column, const QVariant& value) const;
  bool sameValue(const EditableColumn& column, const QVariant& a, const QVariant& b) const;
  QString displayText(const EditableColumn& column, const QVariant& value) const;
  QString editText(const EditableColumn& column, const QVariant& value) const;
  bool hasRow(int row) const { return row >= 0 && row < int(rows_.size()); }
  void touchTotals();

  QList<EditableColumn> columns_;
  std::vector<Row> rows_;
  RowPoster poster_;
  std::function<bool(const EditableRow& row)> remover_;
  QStringList totals_;
  QString totalsCaption_;
};

#pragma once

#include "framework/pickers.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class EditRecord;

// One field of a record editor, described rather than laid out by hand: the editor builds the
// box and binds it to the column.
struct FieldSpec {
  enum Kind {
    Text,      // a line of text, at most the column's length
    Memo,      // several lines of text
    Integer,   // whole numbers
    Number,    // numbers with decimals, typed with a comma or a point
    Date,      // dd.mm.yyyy
    Moment,    // a timestamp: dd.mm.yyyy and hh:mm side by side
    Check,     // a switch stored as 0 / 1
    Choice,    // one of fixed values, shown by their names
    Lookup,    // a key of another table, shown by its name (a lookup box)
    Computed,  // read-only text worked out from the record, refreshed as the record changes
  };

  QString field;  // column of the record
  QString label;  // caption in front of the box
  Kind kind = Text;
  bool readOnly = false;
  int width = 0;      // characters; 0 lets the layout decide
  int decimals = -1;  // Number: decimals shown (e.g. the configured DecPl); -1 as stored
  // Number: an exact four-decimal quantity whatever the column's type (fuel in a DOUBLE
  // PRECISION column): read, typed and written as Decimal4, never through binary arithmetic.
  bool fixedPoint = false;
  // Computed: the text shown.
  std::function<QString(const EditRecord&)> compute;

  // Choice: value and name of each entry.
  QList<QPair<int, QString>> choices;

  // Lookup: the list the names come from and the picker that opens it.
  QString lookupSql;       // e.g. "SELECT * from AVSUBDIV where DISMISS=0"
  QString lookupKeyField;  // e.g. "SUBDIV"
  QString lookupNameField = QStringLiteral("NAME");
  QString lookupTable;        // for the search: e.g. "AVSUBDIV"
  QString lookupCondition;    // extra condition of the search, e.g. "DISMISS=0"
  PickerId picker;            // the list that opens, e.g. pickers::kSubdivision
  int pickerRights = 15;      // rights the picker's list is opened with
  QString lookupSearchField;  // column searched when it differs from the shown one

  static FieldSpec text(QString field, QString label, int width = 0) {
    FieldSpec f;
    f.field = std::move(field);
    f.label = std::move(label);
    f.width = width;
    return f;
  }
  static FieldSpec computed(QString field, std::function<QString(const EditRecord&)> compute) {
    FieldSpec f;
    f.kind = Computed;
    f.field = std::move(field);
    f.readOnly = true;
    f.compute = std::move(compute);
    return f;
  }
  // A lookup box over a list, with the picker that opens it.
  static FieldSpec lookup(QString field, QString label, QString sql, QString keyField,
                          QString nameField, QString table, QString condition, PickerId picker) {
    FieldSpec f = of(Lookup, std::move(field), std::move(label));
    f.lookupSql = std::move(sql);
    f.lookupKeyField = std::move(keyField);
    f.lookupNameField = std::move(nameField);
    f.lookupTable = std::move(table);
    f.lookupCondition = std::move(condition);
    f.picker = std::move(picker);
    return f;
  }
  static FieldSpec of(Kind kind, QString field, QString label) {
    FieldSpec f;
    f.kind = kind;
    f.field = std::move(field);
    f.label = std::move(label);
    return f;
  }
};

#pragma once

// Small pieces the editors of a waybill's lines are laid out from.

#include "app/bsp.h"
#include "app/datamodule.h"
#include "framework/fieldspec.h"
#include "waybills/editor/headerrules.h"

#include <QLabel>
#include <QLineEdit>

namespace lineboxes {

// A box for a whole number or a quantity, as wide as the characters it holds.
inline QLineEdit* numberBox(QWidget* parent, int chars) {
  auto* e = new QLineEdit(parent);
  e->setAlignment(Qt::AlignRight);
  e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14);
  return e;
}

// A caption after a box: its unit, or the word that joins two boxes.
inline QLabel* unit(const QString& text) {
  auto* l = new QLabel(text);
  l->setContentsMargins(2, 0, 6, 0);
  return l;
}

inline FieldSpec integerField(const QString& field) {
  return FieldSpec::of(FieldSpec::Integer, field, {});
}

// A quantity kept as an exact four-decimal number in a floating-point column.
inline FieldSpec quantityField(const QString& field, int decimals = -1) {
  FieldSpec f = FieldSpec::of(FieldSpec::Number, field, {});
  f.fixedPoint = true;
  f.decimals = decimals;
  return f;
}

// The night window, the winter period and the decimals of the run; the defaults without a data
// module behind the context.
inline headerrules::HeaderSettings settingsOf(const FrameworkContext& ctx) {
  if (TDM* dm = TDM::of(ctx)) return headerrules::HeaderSettings::fromBsp(dm->bsp());
  headerrules::HeaderSettings s;
  s.workDate = QDate::currentDate();
  s.night = {22 * 60, 6 * 60};
  return s;
}

inline int countNumberOf(const FrameworkContext& ctx) {
  TDM* dm = TDM::of(ctx);
  return dm ? dm->bsp().CountNumber : 2;
}

}  // namespace lineboxes

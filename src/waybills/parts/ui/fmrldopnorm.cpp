/*
 * Implements the window for the hours a waybill's vehicle worked under each of its additional
 * norms. ExecuteHours reads the rows into an EditableModel, working out each row's litres from its
 * hours, minutes, litres per hour and the fuel decimals. Editing hours or minutes runs a column
 * rule that recomputes that row's litres and the footer total. rows() rebuilds the rows from the
 * model, and done writes them on every close, whatever the result code, so the caller learns the
 * outcome only from ExecuteHours.
 */
#include "waybills/parts/ui/fmrldopnorm.h"

#include "framework/context.h"
#include "framework/pickers.h"
#include "framework/ui/editablegrid.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/fuel/normdata.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>

#include <algorithm>

namespace {

// DNORM is not one of the grid's columns; it travels in each row's values so rows() can return the
// norm key.
const QString kNorm = QStringLiteral("DNORM");
const QString kName = QStringLiteral("N");
const QString kHours = QStringLiteral("HOURS");
const QString kMinutes = QStringLiteral("MINUTES");
const QString kLit = QStringLiteral("LIT");
const QString kLitres = QStringLiteral("LITRES");

}  // namespace

TfmRLDopNorm::TfmRLDopNorm(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrForm(ctx.ini, QStringLiteral("fmRLDopNorm"), parent), ctx_(ctx) {
  setWindowTitle(QStringLiteral("Ввод часов по доп. отработкам"));
  decPl_ = norm::settingsOf(ctx).decPl;
  toolBar()->addAction(exitAction());

  // The rule takes the row's hours, minutes and litres per hour, stores the computed litres in the
  // row and refreshes the total. Only the hours and minutes columns carry it.
  const auto litresRule = [this](EditableModel& m, int row) {
    m.setValue(row, kLitres,
               QVariant::fromValue(additional::litres(m.value(row, kHours).toInt(),
                                                      m.value(row, kMinutes).toInt(),
                                                      decimalValue(m.value(row, kLit)), decPl_)));
    showTotal();
  };
  EditableColumn name = EditableColumn::text(kName, QStringLiteral("Наименование"));
  name.width = 32;
  EditableColumn hours = EditableColumn::integer(kHours, QStringLiteral("Отработано\nчасов"), true);
  EditableColumn minutes =
      EditableColumn::integer(kMinutes, QStringLiteral("Отработано\nминут"), true);
  for (EditableColumn* c : {&hours, &minutes}) {
    c->width = 13;
    c->rule = litresRule;
  }
  EditableColumn lit = EditableColumn::number(kLit, QStringLiteral("Расход, л/час"), 1);
  lit.width = 14;
  // Litres show at most four decimals, fewer when the fuel setting has fewer: decPl_ 2 gives 2 and
  // decPl_ 6 gives 4.
  EditableColumn litres =
      EditableColumn::number(kLitres, QStringLiteral("Расход, л"), std::min(decPl_, 4));
  litres.width = 12;
  model_ = new EditableModel({name, hours, minutes, lit, litres}, this);
  grid_ = new EditableGrid(this);
  grid_->setObjectName(QStringLiteral("grDopNorm"));
  grid_->setEditableModel(model_);
  grid_->horizontalHeader()->setStretchLastSection(true);
  body()->addWidget(grid_, 1);

  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  footer->addWidget(new QLabel(QStringLiteral("Итого израсходовано, л")));
  total_ = new QLabel(this);
  total_->setObjectName(QStringLiteral("lblTotal"));
  total_->setMinimumWidth(total_->fontMetrics().horizontalAdvance(QStringLiteral("000000,0")));
  total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold = total_->font();
  bold.setBold(true);
  total_->setFont(bold);
  footer->addWidget(total_);
  body()->addLayout(footer);
  resize(700, 320);
}

int TfmRLDopNorm::ExecuteHours(int roadlist, int car) {
  roadlist_ = roadlist;
  // Reset so a second run of the same window starts from failure until done stores the rows.
  result_ = -1;
  try {
    model_->clear();
    for (const additional::Row& r :
         additional::readRows(ctx_.db, ctx_.readTransaction(), roadlist, car)) {
      model_->appendRow({{kNorm, r.dnorm},
                         {kName, r.name},
                         {kHours, r.hours},
                         {kMinutes, r.minutes},
                         {kLit, QVariant::fromValue(r.litPerHour)},
                         {kLitres, QVariant::fromValue(additional::litres(r.hours, r.minutes,
                                                                          r.litPerHour, decPl_))}});
    }
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    // A read failure returns before exec, so the window is never shown.
    return -1;
  }
  showTotal();
  // Column 1 is the hours column, so editing starts on the first row's hours.
  if (model_->dataRowCount() > 0) grid_->setCurrentIndex(model_->index(0, 1));
  exec();
  // result_ was set by done while exec was running.
  return result_;
}

std::vector<additional::Row> TfmRLDopNorm::rows() const {
  std::vector<additional::Row> rows;
  for (int i = 0; i < model_->dataRowCount(); ++i) {
    additional::Row r;
    r.dnorm = model_->value(i, kNorm).toInt();
    r.name = model_->value(i, kName).toString();
    r.litPerHour = decimalValue(model_->value(i, kLit));
    r.hours = model_->value(i, kHours).toInt();
    r.minutes = model_->value(i, kMinutes).toInt();
    rows.push_back(r);
  }
  return rows;
}

void TfmRLDopNorm::showTotal() {
  // The total is recomputed from all rows on each change and always shown with one decimal,
  // whatever decPl_ is.
  total_->setText(additional::total(rows(), decPl_).toString(1));
}

void TfmRLDopNorm::done(int result) {
  // Posting first moves an edit still open in the grid into the model, so rows() includes it.
  grid_->postAll();
  try {
    // The rows are written on accept and reject alike; result_ becomes 0 only when the write
    // succeeds.
    additional::writeRows(ctx_.db, roadlist_, rows());
    result_ = 0;
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    result_ = -1;
  }
  TfmAbstrForm::done(result);
}

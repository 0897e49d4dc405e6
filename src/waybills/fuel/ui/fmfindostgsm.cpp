/*
 * Runs the dialog that lists, for one vehicle and one date period, the fuel remainders its
 * waybills carry, and clears a chosen one. Execute calls load, which fills the vehicle box from
 * the database and the period from the run's constants, or the current month, and then shows the
 * window modally. search checks the choice and reads rows_, and showRows copies rows_ into the
 * grid in the same order. writeOff uses the grid's current row as an index into rows_, which is
 * why every change of vehicle or date empties both through clearResult.
 */
#include "waybills/fuel/ui/fmfindostgsm.h"

#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "framework/context.h"
#include "framework/pickers.h"
#include "framework/ui/datefield.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "waybills/fuel/fueldata.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The grid's columns in display order; kColumns is the column count given to the table.
enum Column { kFuelName, kLitres, kNumber, kDate, kColumns };

// Adds vertical centring to whatever horizontal alignment is asked for; the table owns the item
// once setItem takes it.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(alignment | Qt::AlignVCenter);
  return item;
}

}  // namespace

TfmFindOstGSM::TfmFindOstGSM(FrameworkContext& ctx, QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      vehicle_(new QComboBox(this)),
      from_(new DateField(this)),
      to_(new DateField(this)),
      search_(new QPushButton(QStringLiteral("Поиск"), this)),
      grid_(new QTableWidget(0, kColumns, this)),
      found_(new QLabel(this)),
      writeOff_(new QPushButton(QStringLiteral("Списать"), this)),
      close_(new QPushButton(QStringLiteral("Закрыть"), this)) {
  setWindowTitle(QStringLiteral("Поиск остатков ГСМ"));
  resize(620, 400);

  auto* vehicleLabel = new QLabel(QStringLiteral("Машина"), this);
  vehicleLabel->setBuddy(vehicle_);
  vehicle_->setMinimumContentsLength(28);
  auto* fromLabel = new QLabel(QStringLiteral("Период c"), this);
  fromLabel->setBuddy(from_);
  auto* toLabel = new QLabel(QStringLiteral("по"), this);
  toLabel->setBuddy(to_);

  grid_->setHorizontalHeaderLabels({QStringLiteral("Марка ГСМ"), QStringLiteral("Ост на нач,л"),
                                    QStringLiteral("Номер п/л"), QStringLiteral("Дата п/л")});
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->horizontalHeader()->setSectionResizeMode(kFuelName, QHeaderView::Stretch);
  for (const int c : {kLitres, kNumber, kDate})
    grid_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

  auto* top = new QHBoxLayout;
  top->addWidget(vehicleLabel);
  top->addWidget(vehicle_, 1);
  auto* period = new QHBoxLayout;
  period->addWidget(fromLabel);
  period->addWidget(from_);
  period->addSpacing(8);
  period->addWidget(toLabel);
  period->addWidget(to_);
  period->addSpacing(16);
  period->addWidget(search_);
  period->addStretch(1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(writeOff_);
  bottom->addSpacing(16);
  bottom->addWidget(found_, 1);
  bottom->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(period);
  layout->addWidget(grid_, 1);
  layout->addLayout(bottom);

  // Enter runs the search, and neither Списать nor Закрыть is auto-default, so no key press in a
  // date field can clear a remainder.
  search_->setDefault(true);
  search_->setAutoDefault(true);
  writeOff_->setAutoDefault(false);
  close_->setAutoDefault(false);
  connect(search_, &QPushButton::clicked, this, &TfmFindOstGSM::search);
  connect(writeOff_, &QPushButton::clicked, this, &TfmFindOstGSM::writeOff);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  connect(vehicle_, &QComboBox::currentIndexChanged, this, &TfmFindOstGSM::clearResult);
  connect(from_, &DateField::edited, this, &TfmFindOstGSM::clearResult);
  connect(to_, &DateField::edited, this, &TfmFindOstGSM::clearResult);
  connect(grid_, &QTableWidget::currentCellChanged, this, &TfmFindOstGSM::updateButtons);
  updateButtons();
}

bool TfmFindOstGSM::load() {
  vehicle_->clear();
  try {
    for (const remainders::Vehicle& v :
         remainders::vehicles(ctx_.db, ctx_.readTransaction(), ctx_.userKey, ctx_.userKind))
      vehicle_->addItem(v.text, v.car);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
    return false;
  }
  // Choosing the first vehicle fires currentIndexChanged, and so clearResult, before any search.
  if (vehicle_->count() > 0) vehicle_->setCurrentIndex(0);
  if (TDM* dm = TDM::of(ctx_)) {
    from_->setDate(dm->bsp().Dt1);
    to_->setDate(dm->bsp().Dt2);
  } else {
    const QDate today = QDate::currentDate();
    from_->setDate(QDate(today.year(), today.month(), 1));
    to_->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
  }
  clearResult();
  return true;
}

int TfmFindOstGSM::Execute() {
  // A failed load returns -1 without showing the window; 0 comes only from accept, which only the
  // close button is wired to, so Escape also gives -1.
  if (!load()) return -1;
  return exec() == QDialog::Accepted ? 0 : -1;
}

void TfmFindOstGSM::search() {
  // Clearing first means a refused or failed search leaves no rows that Списать could act on.
  clearResult();
  if (vehicle_->currentIndex() < 0) {
    msg::warning(QStringLiteral("Выберите машину."));
    return;
  }
  const QDate dt1 = from_->date();
  const QDate dt2 = to_->date();
  if (!dt1.isValid() || !dt2.isValid()) {
    msg::warning(QStringLiteral("Введите обе даты периода в виде дд.мм.гггг."));
    return;
  }
  // Equal dates pass: that is a one-day period.
  if (dt2 < dt1) {
    msg::warning(QStringLiteral("Дата окончания периода раньше даты его начала."));
    return;
  }
  try {
    rows_ = remainders::search(ctx_.db, ctx_.readTransaction(), vehicle_->currentData().toInt(),
                               dt1, dt2);
  } catch (const db::DbError& e) {
    rows_.clear();
    msg::error(db::userMessage(e));
    return;
  }
  showRows();
}

void TfmFindOstGSM::writeOff() {
  const int row = grid_->currentRow();
  // The grid row indexes rows_ directly, so a row outside rows_ does nothing.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  const remainders::Remainder r = rows_[static_cast<std::size_t>(row)];
  // The question is built from the row and decPl, and its default answer is No.
  if (!msg::confirm(remainders::clearQuestion(r, ctx_.decPl), {}, msg::No)) return;
  try {
    // ClearRemainder returns a refusal text when it does not clear; only then is a warning shown.
    // The subdivision flag comes from the data module's constants.
    if (const auto refusal =
            fuel::ClearRemainder(ctx_.db, r.roadlist, r.fuel, r.typ, autoWriteSubdiv()))
      msg::warning(*refusal);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
  }
  // Whatever came of it, the list shows what the database holds now.
  search();
}

void TfmFindOstGSM::clearResult() {
  rows_.clear();
  grid_->setRowCount(0);
  found_->clear();
  updateButtons();
}

// Rows appear in rows_ order, and the first becomes current so that Списать is enabled right after
// a search that finds something.
void TfmFindOstGSM::showRows() {
  grid_->setRowCount(static_cast<int>(rows_.size()));
  for (int i = 0; i < grid_->rowCount(); ++i) {
    const remainders::Remainder& r = rows_[static_cast<std::size_t>(i)];
    grid_->setItem(i, kFuelName, cell(r.fuelName));
    grid_->setItem(i, kLitres, cell(remainders::litresText(r.lit, ctx_.decPl), Qt::AlignRight));
    grid_->setItem(i, kNumber, cell(r.number));
    grid_->setItem(i, kDate, cell(r.date.toString(QStringLiteral("dd.MM.yyyy"))));
  }
  if (!rows_.empty()) grid_->setCurrentCell(0, kFuelName);
  found_->setText(rows_.empty() ? QStringLiteral("Остатков ГСМ не найдено.")
                                : QStringLiteral("Найдено остатков: %1").arg(rows_.size()));
  updateButtons();
}

void TfmFindOstGSM::updateButtons() {
  // After clearResult the grid has no rows, so currentRow is -1 and the button is off.
  writeOff_->setEnabled(grid_->currentRow() >= 0);
}

bool TfmFindOstGSM::autoWriteSubdiv() const {
  TDM* dm = TDM::of(ctx_);
  // False without a data module behind the context.
  return dm && dm->bsp().AutoWriteSubdiv;
}

void registerRemainderSearch() {
  // The opener ignores its RemainderSearch argument and returns Execute's code.
  registerOpener(openers::kSearchFuelRemainders,
                 [](FrameworkContext& ctx, const openers::RemainderSearch&, QWidget* parent) {
                   TfmFindOstGSM window(ctx, parent);
                   return window.Execute();
                 });
  commands::CommandRegistry::registerTarget(commands::targets::kFindRemainders,
                                            [](const commands::CommandContext& c) {
                                              // The vehicles offered are those of the user who
                                              // chose the item.
                                              c.dm.setUser(c.user);
                                              // Runs through the opener registered above, with the
                                              // data module's context after the user was set on
                                              // it; the command always reports true.
                                              SearchFuelRemainders(c.dm.context(), {}, c.parent);
                                              return true;
                                            });
}

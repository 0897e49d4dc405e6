/*
 * A window for the period recalculation. The user picks a period, either all vehicles or one, and
 * whether the fuel is threaded anew, then presses Рассчитать to get a preview in two tables
 * (changes and notes), then Записать to apply it or Сохранить список to save it as tab-separated
 * text. Two RowsModel instances read result_ through lambdas and are reset after each replacement
 * of result_. calculated_, written_ and the contents of result_ decide which buttons are enabled.
 * Each parameter control's change signal clears the result, so nothing can be written until
 * Рассчитать runs again. registerRecalc opens the window for the command target, taking the
 * settings and starting values from the bsp.
 */
#include "waybills/recalc/ui/fmrecalc.h"

#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/rights.h"
#include "app/tasksparams.h"
#include "framework/context.h"
#include "framework/ui/datefield.h"
#include "framework/ui/lookupbox.h"
#include "platform/dberror.h"
#include "platform/messages.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextStream>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kCaption = QStringLiteral("Пересчет путевых листов");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// A read-only table over rows kept elsewhere: the window's lists of changes and notes.
class RowsModel : public QAbstractTableModel {
 public:
  using Cell = std::function<QString(int row, int column)>;
  // rows and cell are called on each rowCount() and data(), so they must read the current storage
  // rather than a copy; rightAligned lists the column numbers aligned to the right.
  RowsModel(QStringList headers, std::function<int()> rows, Cell cell, QList<int> rightAligned,
            QObject* parent)
      : QAbstractTableModel(parent),
        headers_(std::move(headers)),
        rows_(std::move(rows)),
        cell_(std::move(cell)),
        rightAligned_(std::move(rightAligned)) {}

  // A flat table: only the invisible root has rows.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : rows_();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // The row is checked against rows_() at the moment of the call, because the vectors behind the
    // model are replaced outside it.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    // The tooltip repeats the text, so a value cut off by the column's width can still be read
    // whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
      return cell_(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && rightAligned_.contains(index.column()))
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
  }
  // Only horizontal display text comes from headers_; every other request goes to the base class.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size())
      return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  // The rows behind the model were replaced.
  void refresh() {
    // A full reset rather than row signals, since the whole vector is replaced at once; without it
    // the views would keep the old row count.
    beginResetModel();
    endResetModel();
  }

 private:
  QStringList headers_;
  std::function<int()> rows_;
  Cell cell_;
  QList<int> rightAligned_;
};

// A read-only view that selects whole rows, with alternating colours, no row numbers, rows the
// font's height plus 6 pixels, and the last column stretching.
QTableView* gridFor(QAbstractTableModel* model, const QString& name, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(name);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setAlternatingRowColors(true);
  view->verticalHeader()->setVisible(false);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setStretchLastSection(true);
  return view;
}

}  // namespace

// The settings are taken once from the caller and used for every computation made in this window.
TfmRecalc::TfmRecalc(FrameworkContext& ctx, const TUser& user, const recalc::Settings& settings,
                     const QDate& from, const QDate& to, int car, QWidget* parent)
    : TfmAbstrForm(ctx.ini, QStringLiteral("fmRecalc"), parent),
      ctx_(ctx),
      user_(user),
      settings_(settings) {
  setWindowTitle(kCaption);
  toolBar()->addAction(exitAction());
  addExitToMenuBar();

  auto* explanation = new QLabel(QStringLiteral(
      "Норма расхода, фактический расход и остатки ГСМ путевых листов, выехавших в периоде, "
      "рассчитываются заново по записанным в них данным (пробег, счетчики, участки пути, "
      "часы доп. норм) и действующим нормам автомобилей. Пробег, дни и время не меняются. "
      "Ничего не записывается, пока список изменений не просмотрен и не подтвержден."));
  explanation->setWordWrap(true);
  body()->addWidget(explanation);

  auto* params = new QGridLayout;
  params->addWidget(new QLabel(QStringLiteral("Период c")), 0, 0);
  auto* period = new QHBoxLayout;
  from_ = new DateField;
  from_->setObjectName(QStringLiteral("dtFrom"));
  from_->setDate(from);
  to_ = new DateField;
  to_->setObjectName(QStringLiteral("dtTo"));
  to_->setDate(to);
  period->addWidget(from_);
  period->addSpacing(6);
  period->addWidget(new QLabel(QStringLiteral("по")));
  period->addSpacing(6);
  period->addWidget(to_);
  period->addStretch(1);
  params->addLayout(period, 0, 1);

  params->addWidget(new QLabel(QStringLiteral("Автомобиль :")), 1, 0);
  auto* vehicleRow = new QHBoxLayout;
  // A restricted user sees the wording for his subdivisions; the vehicles actually included depend
  // on userKind, which calculate() passes on.
  allVehicles_ =
      new QCheckBox(rights::isRestricted(user) ? QStringLiteral("Все автомобили моих подразделений")
                                               : QStringLiteral("Все автомобили"));
  allVehicles_->setObjectName(QStringLiteral("chAllCars"));
  allVehicles_->setChecked(true);
  vehicle_ = new LookupBox(ctx_, taskLookupSpec(TaskField::Car, user));
  vehicle_->setObjectName(QStringLiteral("cbCar"));
  // The window opens with all vehicles checked, so the lookup stays disabled until that box is
  // cleared.
  vehicle_->setEnabled(false);
  vehicleRow->addWidget(allVehicles_);
  vehicleRow->addWidget(vehicle_, 1);
  params->addLayout(vehicleRow, 1, 1);

  fuelChain_ = new QCheckBox(
      QStringLiteral("Пересчитать переход остатков ГСМ: остаток при выезде и строки остатка на "
                     "начало — из остатка при возвращении предыдущего п/л"));
  fuelChain_->setObjectName(QStringLiteral("chFuelChain"));
  params->addWidget(fuelChain_, 2, 0, 1, 2);
  params->setColumnStretch(1, 1);
  body()->addLayout(params);

  auto* buttons = new QHBoxLayout;
  calculate_ = new QPushButton(QStringLiteral("Рассчитать"));
  calculate_->setObjectName(QStringLiteral("btnCalc"));
  calculate_->setDefault(true);
  write_ = new QPushButton(QStringLiteral("Записать"));
  write_->setObjectName(QStringLiteral("btnWrite"));
  save_ = new QPushButton(QStringLiteral("Сохранить список"));
  save_->setObjectName(QStringLiteral("btnSaveList"));
  buttons->addWidget(calculate_);
  buttons->addWidget(write_);
  buttons->addWidget(save_);
  buttons->addStretch(1);
  body()->addLayout(buttons);

  // Columns 0–5: number, date, vehicle, what, old, new; the old and new values (4 and 5) are
  // aligned right.
  changesModel_ = new RowsModel(
      {QStringLiteral("Номер п/л"), QStringLiteral("Дата выезда"), QStringLiteral("Автомобиль"),
       QStringLiteral("Показатель"), QStringLiteral("Было"), QStringLiteral("Стало")},
      [this] { return static_cast<int>(result_.changes.size()); },
      [this](int row, int column) {
        // The row is valid here because data() has already checked it against the row count.
        const recalc::Change& c = result_.changes[static_cast<std::size_t>(row)];
        switch (column) {
          case 0:
            return c.snumber;
          case 1:
            return c.datein.toString(kDateFormat);
          case 2:
            return c.stnumber;
          case 3:
            return c.field;
          case 4:
            return c.oldValue;
          default:
            return c.newValue;
        }
      },
      {4, 5}, this);
  notesModel_ = new RowsModel(
      {QStringLiteral("Номер п/л"), QStringLiteral("Дата выезда"), QStringLiteral("Автомобиль"),
       QStringLiteral("Замечание")},
      [this] { return static_cast<int>(result_.notes.size()); },
      [this](int row, int column) {
        const recalc::Note& n = result_.notes[static_cast<std::size_t>(row)];
        switch (column) {
          case 0:
            return n.snumber;
          case 1:
            return n.datein.toString(kDateFormat);
          case 2:
            return n.stnumber;
          default:
            return n.text;
        }
      },
      {}, this);

  auto* splitter = new QSplitter(Qt::Vertical);
  auto* changesPane = new QWidget;
  auto* changesLayout = new QVBoxLayout(changesPane);
  changesLayout->setContentsMargins(0, 0, 0, 0);
  changesCaption_ = new QLabel;
  changesLayout->addWidget(changesCaption_);
  changesView_ = gridFor(changesModel_, QStringLiteral("grChanges"), changesPane);
  changesLayout->addWidget(changesView_);
  auto* notesPane = new QWidget;
  auto* notesLayout = new QVBoxLayout(notesPane);
  notesLayout->setContentsMargins(0, 0, 0, 0);
  notesCaption_ = new QLabel;
  notesLayout->addWidget(notesCaption_);
  notesView_ = gridFor(notesModel_, QStringLiteral("grNotes"), notesPane);
  notesLayout->addWidget(notesView_);
  splitter->addWidget(changesPane);
  splitter->addWidget(notesPane);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  body()->addWidget(splitter, 1);

  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("lblSummary"));
  summary_->setWordWrap(true);
  body()->addWidget(summary_);

  // The first three widths serve both tables, so number, date and vehicle line up in both.
  const int columnWidths[] = {80, 90, 100, 330, 100, 100};
  for (int i = 0; i < 6; ++i) changesView_->setColumnWidth(i, columnWidths[i]);
  for (int i = 0; i < 3; ++i) notesView_->setColumnWidth(i, columnWidths[i]);
  // The figures stay beside what they belong to; the words take the room that is left.
  changesView_->horizontalHeader()->setStretchLastSection(false);
  // gridFor's stretching of the last column is turned off for changes, and column 3 (Показатель)
  // takes the extra width instead.
  changesView_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  notesView_->setWordWrap(true);
  resize(900, 620);

  try {
    // A failure to fill the lookup is reported but does not stop the window from opening.
    vehicle_->fill(car);
    // "Нет данных" in a box that is switched off reads as if there were no vehicles.
    if (car <= 0) vehicle_->combo()->setCurrentIndex(-1);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
  }

  connect(calculate_, &QPushButton::clicked, this, [this] { calculate(); });
  connect(write_, &QPushButton::clicked, this, [this] { write(); });
  connect(save_, &QPushButton::clicked, this, [this] { askAndSave(); });
  // Switching between all vehicles and one enables the lookup only for one vehicle and discards
  // the current result.
  connect(allVehicles_, &QCheckBox::toggled, this, [this](bool all) {
    vehicle_->setEnabled(!all);
    clearResult();
  });
  connect(vehicle_, &LookupBox::keyChosen, this, [this] { clearResult(); });
  connect(fuelChain_, &QCheckBox::toggled, this, [this] { clearResult(); });
  connect(from_, &DateField::edited, this, [this] { clearResult(); });
  connect(to_, &DateField::edited, this, [this] { clearResult(); });
  // Starts with empty tables, both action buttons disabled and the hint in the summary.
  clearResult();
}

TfmRecalc::~TfmRecalc() = default;

void TfmRecalc::clearResult(const QString& status) {
  // The result and both flags are reset together, and showResult then empties the tables and
  // updates the buttons; a non-empty status replaces the default hint.
  result_ = recalc::Result();
  calculated_ = false;
  written_ = false;
  showResult();
  summary_->setText(status.isEmpty() ? QStringLiteral("Выберите период и нажмите «Рассчитать».")
                                     : status);
}

void TfmRecalc::showResult() {
  // Both models are created as RowsModel in the constructor, so the cast holds.
  static_cast<RowsModel*>(changesModel_)->refresh();
  static_cast<RowsModel*>(notesModel_)->refresh();
  // Notes are few and long: each is shown whole.
  notesView_->resizeRowsToContents();
  changesCaption_->setText(
      QStringLiteral("Изменения (%1):").arg(static_cast<int>(result_.changes.size())));
  notesCaption_->setText(QStringLiteral("Замечания — проверьте, программа их не исправляет (%1):")
                             .arg(static_cast<int>(result_.notes.size())));
  updateButtons();
}

void TfmRecalc::updateButtons() {
  // Writing needs a computation that has not yet been written and that changes at least one
  // waybill; saving only needs a computation with at least one change or note.
  write_->setEnabled(calculated_ && !written_ && !result_.updates.empty());
  save_->setEnabled(calculated_ && (!result_.changes.empty() || !result_.notes.empty()));
}

// Returns false whenever the computation does not produce a result shown in the window.
bool TfmRecalc::calculate() {
  const QDate from = from_->date();
  const QDate to = to_->date();
  if (!from.isValid() || !to.isValid()) {
    msg::warning(QStringLiteral("Укажите период: даты «c» и «по» в виде ДД.ММ.ГГГГ."), kCaption);
    (from.isValid() ? to_ : from_)->setFocus();
    return false;
  }
  if (from > to) {
    msg::warning(QStringLiteral("Дата «c» позже даты «по»."), kCaption);
    from_->setFocus();
    return false;
  }
  recalc::Options options;
  options.from = from;
  options.to = to;
  options.fuelChain = fuelChain_->isChecked();
  options.userKey = user_.usr;
  options.userKind = user_.typ;
  if (!allVehicles_->isChecked()) {
    vehicle_->settle();
    options.car = vehicle_->key();
    // A key of 0 or less means no vehicle is chosen.
    if (options.car <= 0) {
      msg::warning(QStringLiteral("Выберите автомобиль или отметьте «Все автомобили»."), kCaption);
      vehicle_->setFocus();
      return false;
    }
  }
  // Cleared before the computation, so a failed or cancelled run leaves no earlier list on screen.
  clearResult(QStringLiteral("Идет расчет..."));

  // A range of 0 to 0 shows a busy bar until the total is known; runs shorter than 300 ms show no
  // dialog; with automatic reset and close off, reaching the total does not close it before
  // close() is called.
  QProgressDialog progress(QStringLiteral("Чтение путевых листов..."), QStringLiteral("Прервать"),
                           0, 0, this);
  progress.setWindowTitle(kCaption);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  // observer_, when set, sees every call, and returning false cancels as the button does. While
  // reading (total 0) only events are processed so Прервать can be pressed; afterwards the bar
  // moves at the first, the last and every hundredth waybill, e.g. total 250 gives 1, 100, 200,
  // 250. Returning false stops compute.
  const recalc::Progress step = [&](int done, int total) {
    if (observer_ && !observer_(done, total)) progress.cancel();
    if (total == 0) {
      QCoreApplication::processEvents();
    } else if (done == 1 || done == total || done % 100 == 0) {
      if (progress.maximum() != total) progress.setMaximum(total);
      progress.setLabelText(
          QStringLiteral("Пересчет путевых листов: %1 из %2").arg(done).arg(total));
      progress.setValue(done);
    }
    return !progress.wasCanceled();
  };
  recalc::Result result;
  try {
    result = recalc::compute(ctx_.db, ctx_.readTransaction(), options, settings_, step);
  } catch (const db::DbError& e) {
    progress.close();
    clearResult(QStringLiteral("Расчет не выполнен."));
    msg::error(QStringLiteral("Ошибка обработки данных.\n%1").arg(db::userMessage(e)), kCaption);
    return false;
  }
  progress.close();
  // A cancelled result lists nothing and has nothing to write, so the window is cleared.
  if (result.cancelled) {
    clearResult(QStringLiteral("Расчет прерван. Ничего не изменено."));
    return false;
  }
  // result_ is replaced before showResult, which resets the models over it.
  result_ = std::move(result);
  calculated_ = true;
  showResult();
  if (result_.updates.empty()) {
    summary_->setText(recalc::summary(result_) + QStringLiteral(" Изменений нет."));
    // With no changes, the message mentions the notes only when there are some.
    msg::info(result_.notes.empty()
                  ? QStringLiteral("Изменений нет.")
                  : QStringLiteral("Изменений нет. Посмотрите замечания под списком."),
              kCaption);
  } else {
    summary_->setText(recalc::summary(result_) +
                      QStringLiteral(" Ничего еще не записано: проверьте список и нажмите "
                                     "«Записать»."));
  }
  return true;
}

bool TfmRecalc::write() {
  // The same condition as the button's is checked again here.
  if (!calculated_ || written_ || result_.updates.empty()) return false;
  // The question defaults to No, so pressing Enter writes nothing.
  if (!msg::confirm(QStringLiteral("Записать изменения (%1) в путевые листы (%2)?")
                        .arg(static_cast<int>(result_.changes.size()))
                        .arg(static_cast<int>(result_.updates.size())),
                    QStringLiteral("Запрос на действие"), msg::No))
    return false;
  try {
    // apply writes all or nothing; on either error written_ stays false and the list stays on
    // screen.
    recalc::apply(ctx_.db, result_);
  } catch (const recalc::OutdatedError& e) {
    msg::error(e.message(), kCaption);
    return false;
  } catch (const db::DbError& e) {
    msg::error(
        QStringLiteral("Ошибка сохранения данных. Ничего не изменено.\n%1").arg(db::userMessage(e)),
        kCaption);
    return false;
  }
  // written_ keeps the same list from being written twice.
  written_ = true;
  updateButtons();
  summary_->setText(recalc::summary(result_) + QStringLiteral(" Записано."));
  msg::info(QStringLiteral("Изменения записаны: путевых листов %1.")
                .arg(static_cast<int>(result_.updates.size())),
            kCaption);
  return true;
}

bool TfmRecalc::saveList(const QString& path) {
  // QSaveFile writes to a temporary file and replaces the file at path only on commit, so a failed
  // save leaves an existing file as it was.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    // Spreadsheet programs take a text without the mark for the local code page.
    out.setGenerateByteOrderMark(true);
    for (const QString& line : recalc::listLines(result_)) out << line << '\n';
    out.flush();
    // A failed open or commit both end in the error with the file's reason.
    if (file.commit()) return true;
  }
  msg::error(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()),
             kCaption);
  return false;
}

void TfmRecalc::askAndSave() {
  // The suggested name is taken from the period the result was computed for, not from the date
  // fields, which may have been edited since.
  const QString name = QStringLiteral("пересчет п-л %1-%2.txt")
                           .arg(result_.options.from.toString(kDateFormat),
                                result_.options.to.toString(kDateFormat));
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Сохранить список изменений"), name,
      QStringLiteral("Текст с разделителями-табуляциями (*.txt);;Все файлы (*)"));
  // The path is empty when the dialog is cancelled.
  if (path.isEmpty()) return;
  if (saveList(path))
    statusBar()->showMessage(QStringLiteral("Список сохранен: %1").arg(path), 5000);
}

void registerRecalc() {
  commands::CommandRegistry::registerTarget(
      commands::targets::kRecalc, [](const commands::CommandContext& c) {
        // The user is set on the data module before the window is built from its context.
        c.dm.setUser(c.user);
        TfmRecalc window(c.dm.context(), c.user, recalc::Settings::fromBsp(c.bsp), c.bsp.Dt1,
                         c.bsp.Dt2, c.bsp.Car, c.parent);
        // The window runs modally; the target returns true whatever the user did in it.
        window.exec();
        return true;
      });
}

/*
 * Implements the "Разбиение на участки" window, which splits a waybill's kilometres into route
 * parts, each with ticked kinds (multipliers) and a winter kind. Panels compare the parts with the
 * waybill's total and work out the normed fuel. ExecuteParts reads the waybill, applying any
 * odometer override, then the car and trailer norms and the list of all kinds, once. reload reads
 * the parts again, rebuilds the parts grid and panels through routeparts::panelOf, and then shows
 * the kinds of the current part. Kind changes are written at once, each in its own transaction,
 * followed by a reload. While the code refills the models itself, showing_ keeps the signal
 * handlers from acting. Adding and editing go through the EditRoutePart opener, which
 * registerRoutePartWindows ties to TfmAddPart.
 */
#include "waybills/parts/ui/fmrlparts.h"

#include "framework/context.h"
#include "framework/pickers.h"
#include "framework/routines.h"
#include "framework/ui/editablegrid.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/fuel/normdata.h"
#include "waybills/parts/ui/fmaddpart.h"
#include "waybills/parts/ui/fmrldopnorm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kError = QStringLiteral("Ошибка");
const QString kNone = QStringLiteral("<нет данных>");

// Returns an empty text when there are no norms, for example when the waybill has no trailer;
// otherwise the multiplier with two decimals.
QString multiplierText(const std::optional<norm::VehicleNorms>& v, int kfn) {
  return v ? routeparts::multiplier(*v, kfn).toString(2) : QString();
}

}  // namespace

TfmRLParts::TfmRLParts(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrForm(ctx.ini, QStringLiteral("fmRLParts"), parent), ctx_(ctx) {
  setWindowTitle(QStringLiteral("Разбиение на участки"));
  decPl_ = norm::settingsOf(ctx).decPl;
  // Every litre column and litre panel uses this count of decimals, taken from the fuel setting.
  const int places = QuantityDecimals(decPl_);
  toolBar()->addAction(exitAction());

  // The parts.
  auto* partsBox = new QGroupBox(QStringLiteral("Участки"), this);
  auto* pl = new QVBoxLayout(partsBox);
  auto* buttons = new QHBoxLayout;
  const auto tool = [&](const QString& name, QStyle::StandardPixmap icon, const QString& tip) {
    auto* b = new QToolButton(partsBox);
    b->setObjectName(name);
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    buttons->addWidget(b);
    return b;
  };
  add_ = tool(QStringLiteral("btnAdd"), QStyle::SP_FileIcon, QStringLiteral("Добавить участок"));
  edit_ = tool(QStringLiteral("btnEdit"), QStyle::SP_FileDialogDetailedView,
               QStringLiteral("Изменить участок"));
  del_ = tool(QStringLiteral("btnDelete"), QStyle::SP_TrashIcon, QStringLiteral("Удалить участок"));
  buttons->addStretch(1);
  pl->addLayout(buttons);
  EditableColumn kmin =
      EditableColumn::integer(QStringLiteral("KMIN"), QStringLiteral("Начало, км"));
  EditableColumn kmout =
      EditableColumn::integer(QStringLiteral("KMOUT"), QStringLiteral("Окончание, км"));
  EditableColumn car = EditableColumn::number(QStringLiteral("NORMALL"),
                                              QStringLiteral("Расход ГСМ авто, л"), places);
  EditableColumn trailer = EditableColumn::number(QStringLiteral("NORMTRAILER"),
                                                  QStringLiteral("Расход ГСМ прицепа, л"), places);
  EditableColumn total =
      EditableColumn::number(QStringLiteral("TOTAL"), QStringLiteral("Итого, л"), places);
  partsModel_ = new EditableModel({kmin, kmout, car, trailer, total}, this);
  // These three litre columns get totals; the kilometre columns get none.
  partsModel_->setTotals(
      {QStringLiteral("NORMALL"), QStringLiteral("NORMTRAILER"), QStringLiteral("TOTAL")});
  parts_ = new QTableView(partsBox);
  parts_->setObjectName(QStringLiteral("grParts"));
  parts_->setModel(partsModel_);
  parts_->setSelectionBehavior(QAbstractItemView::SelectRows);
  parts_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The parts grid is read-only; parts change only through the add, edit and delete buttons.
  parts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  parts_->verticalHeader()->hide();
  parts_->verticalHeader()->setDefaultSectionSize(parts_->fontMetrics().height() + 6);
  parts_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  pl->addWidget(parts_, 1);

  // The kinds of the current part.
  auto* kindsBox = new QGroupBox(QStringLiteral("Признаки участка"), this);
  auto* kl = new QVBoxLayout(kindsBox);
  EditableColumn tick = EditableColumn::check(QStringLiteral("TICK"), QString(), true);
  EditableColumn name =
      EditableColumn::text(QStringLiteral("N"), QStringLiteral("Наименование признака"));
  EditableColumn kfCar =
      EditableColumn::text(QStringLiteral("KFCAR"), QStringLiteral("Коэфф. авто"));
  EditableColumn kfTrailer =
      EditableColumn::text(QStringLiteral("KFTR"), QStringLiteral("Коэфф. прицепа"));
  kindsModel_ = new EditableModel({tick, name, kfCar, kfTrailer}, this);
  kinds_ = new EditableGrid(kindsBox);
  kinds_->setObjectName(QStringLiteral("grKinds"));
  kinds_->setEditableModel(kindsModel_);
  kinds_->verticalHeader()->hide();
  kinds_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  kinds_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  {
    // The stretched name column never narrower than its title, nor the others.
    int titles = 2 * kinds_->frameWidth() + 24;  // the tick column
    for (int c = 1; c < kindsModel_->columnCount(); ++c)
      titles += kinds_->fontMetrics().horizontalAdvance(
                    kindsModel_->headerData(c, Qt::Horizontal).toString()) +
                24;
    kinds_->setMinimumWidth(titles + kinds_->verticalScrollBar()->sizeHint().width());
  }
  kl->addWidget(kinds_, 1);
  auto* winterBox = new QGroupBox(QStringLiteral("Зимняя норма"), kindsBox);
  auto* wl = new QHBoxLayout(winterBox);
  winter_ = new QComboBox(winterBox);
  winter_->setObjectName(QStringLiteral("cbWinter"));
  winter_->setMinimumContentsLength(18);
  wl->addWidget(winter_, 1);
  winterCar_ = new QLabel(winterBox);
  winterCar_->setObjectName(QStringLiteral("lblWinterCar"));
  winterTrailer_ = new QLabel(winterBox);
  winterTrailer_->setObjectName(QStringLiteral("lblWinterTrailer"));
  for (QLabel* l : {winterCar_, winterTrailer_})
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("00,00")));
  wl->addWidget(new QLabel(QStringLiteral("Авто")));
  wl->addWidget(winterCar_);
  wl->addWidget(new QLabel(QStringLiteral("Прицеп")));
  wl->addWidget(winterTrailer_);
  kl->addWidget(winterBox);

  auto* top = new QHBoxLayout;
  top->addWidget(partsBox, 1);
  top->addWidget(kindsBox, 1);
  body()->addLayout(top, 1);
  body()->addWidget(buildPanels());

  connect(add_, &QToolButton::clicked, this, [this] { addPart(); });
  connect(edit_, &QToolButton::clicked, this, [this] { editPart(); });
  connect(del_, &QToolButton::clicked, this, [this] { deletePart(); });
  connect(parts_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    // reload sets the current row itself and then shows the kinds, so a row change it causes must
    // not save or show anything.
    if (!showing_) currentPartChanged();
  });
  // A tick is stored as it is made, the winter kind as it is chosen; once the model or the box
  // has finished the change, since storing shows the part's kinds again.
  connect(
      kindsModel_, &QAbstractItemModel::dataChanged, this,
      [this] {
        if (!showing_) saveKinds();
      },
      Qt::QueuedConnection);
  // The multipliers are updated directly, at once; the save below is queued, so it runs after this
  // update and after the box has finished the change.
  connect(winter_, &QComboBox::activated, this, [this] { showWinterMultipliers(); });
  connect(
      winter_, &QComboBox::activated, this,
      [this] {
        if (!showing_) saveKinds();
      },
      Qt::QueuedConnection);
  resize(1180, 600);
}

QWidget* TfmRLParts::buildPanels() {
  auto* panels = new QWidget(this);
  auto* layout = new QVBoxLayout(panels);
  layout->setContentsMargins(0, 0, 0, 0);
  // Each figure under its caption, the signs between them.
  const auto equation = [this](const QString& title, const QList<QPair<QString, QString>>& items) {
    auto* box = new QGroupBox(title, this);
    auto* g = new QGridLayout(box);
    int col = 0;
    for (const auto& [name, caption] : items) {
      if (name.isEmpty()) {
        auto* sign = new QLabel(caption, box);
        QFont f = sign->font();
        f.setBold(true);
        sign->setFont(f);
        g->addWidget(sign, 1, col++, Qt::AlignCenter);
        continue;
      }
      auto* c = new QLabel(caption, box);
      c->setWordWrap(true);
      c->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
      auto* v = new QLabel(box);
      v->setObjectName(name);
      v->setAlignment(Qt::AlignCenter);
      v->setFrameShape(QFrame::StyledPanel);
      v->setMinimumWidth(v->fontMetrics().horizontalAdvance(QStringLiteral("0000000,00")));
      g->addWidget(c, 0, col);
      g->addWidget(v, 1, col);
      g->setColumnStretch(col++, 1);
    }
    return box;
  };
  layout->addWidget(
      equation(QStringLiteral("Соответствие участков пути общему километражу путевого листа"),
               {{QStringLiteral("lblKm"), QStringLiteral("Всего по путевому листу, км")},
                {QString(), QStringLiteral("-")},
                {QStringLiteral("lblKmParts"), QStringLiteral("Всего по участкам, км")},
                {QString(), QStringLiteral("=")},
                {QStringLiteral("lblRestKm"), QStringLiteral("Остаток, км")}}));
  layout->addWidget(equation(
      QStringLiteral("Расчет расхода ГСМ по норме"),
      {{QStringLiteral("lblPartsCar"), QStringLiteral("Итоговый расход ГСМ авто. по участкам, л")},
       {QString(), QStringLiteral("+")},
       {QStringLiteral("lblPartsTrailer"),
        QStringLiteral("Итоговый расход ГСМ прицепа по участкам, л")},
       {QString(), QStringLiteral("+ (")},
       {QStringLiteral("lblRestKmCar"), QStringLiteral("Остаток, км")},
       {QString(), QStringLiteral("x")},
       {QStringLiteral("lblPerKmCar"), QStringLiteral("Норма авто. по п.л., л/км")},
       {QString(), QStringLiteral(") + (")},
       {QStringLiteral("lblRestKmTrailer"), QStringLiteral("Остаток, км")},
       {QString(), QStringLiteral("x")},
       {QStringLiteral("lblPerKmTrailer"), QStringLiteral("Норма прицепа по п.л., л/км")},
       {QString(), QStringLiteral(") =")},
       {QStringLiteral("lblTotal"), QStringLiteral("Итоговый расход ГСМ по норме")}}));
  // The three remaining-kilometre figures are shown in red.
  for (const char* red : {"lblRestKm", "lblRestKmCar", "lblRestKmTrailer"})
    figure(QString::fromLatin1(red))->setStyleSheet(QStringLiteral("color: #c00000;"));
  QFont bold = figure(QStringLiteral("lblTotal"))->font();
  bold.setBold(true);
  figure(QStringLiteral("lblTotal"))->setFont(bold);
  return panels;
}

QToolButton* TfmRLParts::button(const QString& name) const {
  // The lookup is by object name, so each name in the panels must be unique in the window.
  return findChild<QToolButton*>(name);
}

QLabel* TfmRLParts::figure(const QString& name) const {
  return findChild<QLabel*>(name);
}

int TfmRLParts::ExecuteParts(int roadlist, std::optional<routeparts::Odometer> odometer) {
  try {
    // A waybill that cannot be read is replaced by an empty one that keeps only its key.
    routeparts::Waybill none;
    none.roadlist = roadlist;
    waybill_ = routeparts::readWaybill(ctx_.db, ctx_.readTransaction(), roadlist).value_or(none);
    // The override is applied before the norms are read and the panels worked out, so every figure
    // uses these odometer readings.
    if (odometer) odometer->applyTo(waybill_);
    carNorms_ = norm::readVehicleNorms(ctx_.db, ctx_.readTransaction(), waybill_.car);
    trailerNorms_.reset();
    // Trailer norms are read only when there is a trailer; otherwise the trailer multipliers and
    // figures come out empty.
    if (waybill_.trailer != 0)
      trailerNorms_ = norm::readVehicleNorms(ctx_.db, ctx_.readTransaction(), waybill_.trailer);
    allKinds_ = routeparts::readKinds(ctx_.db, ctx_.readTransaction());
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), kError);
    // On a read failure the window is not shown; any run that reaches exec returns 0.
    return -1;
  }
  reload(-1);
  exec();
  return 0;
}

int TfmRLParts::currentPart() const {
  const int row = parts_->currentIndex().row();
  // The grid row is used as an index into partList_; no row or an out-of-range row gives -1.
  return row >= 0 && row < int(partList_.size()) ? partList_[row].part : -1;
}

void TfmRLParts::reload(int part) {
  showing_ = true;
  try {
    // If the read fails, the previous list is kept and shown again.
    partList_ = routeparts::readParts(ctx_.db, ctx_.readTransaction(), waybill_.roadlist);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), kError);
  }
  const routeparts::Panel panel =
      routeparts::panelOf(waybill_, partList_, carNorms_, trailerNorms_, decPl_);
  partsModel_->clear();
  int row = 0;
  for (int i = 0; i < int(panel.parts.size()); ++i) {
    const routeparts::PartFigures& f = panel.parts[i];
    partsModel_->appendRow({{QStringLiteral("KMIN"), f.kmin},
                            {QStringLiteral("KMOUT"), f.kmout},
                            {QStringLiteral("NORMALL"), QVariant::fromValue(f.car)},
                            {QStringLiteral("NORMTRAILER"), QVariant::fromValue(f.trailer)},
                            {QStringLiteral("TOTAL"), QVariant::fromValue(f.total())}});
    // The row of the requested part becomes current; -1, or a part no longer present, leaves the
    // first row.
    if (f.part == part) row = i;
  }
  if (!partList_.empty()) parts_->setCurrentIndex(partsModel_->index(row, 0));
  showPanel(panel);
  showing_ = false;
  // The kinds are shown after showing_ is cleared, because showKinds sets and clears the flag
  // itself.
  showKinds();
  setButtons();
}

void TfmRLParts::showPanel(const routeparts::Panel& p) {
  const int places = QuantityDecimals(decPl_);
  const auto set = [this](const char* name, const QString& text) {
    figure(QString::fromLatin1(name))->setText(text);
  };
  // Rest kilometres appear three times: in the kilometre equation and as the factor for both the
  // car and the trailer norm.
  const QString rest = QString::number(p.restKm());
  set("lblKm", QString::number(p.km));
  set("lblKmParts", QString::number(p.kmParts));
  set("lblRestKm", rest);
  set("lblRestKmCar", rest);
  set("lblRestKmTrailer", rest);
  set("lblPartsCar", p.partsCar.toString(places));
  set("lblPartsTrailer", p.partsTrailer.toString(places));
  // The base norm has the decimals of fuel quantities; per kilometre it needs two more.
  const int perKm = std::min(places + 2, 4);
  set("lblPerKmCar", Decimal4::fromDouble(p.perKmCar).toString(perKm));
  set("lblPerKmTrailer", Decimal4::fromDouble(p.perKmTrailer).toString(perKm));
  set("lblTotal", p.total.toString(places));
}

void TfmRLParts::showKinds() {
  showing_ = true;
  kindsModel_->clear();
  winter_->clear();
  // kindsPart_ records which part these kinds belong to, so saveKinds still writes them to that
  // part after the selection has moved on.
  kindsPart_ = currentPart();
  const auto it = std::find_if(partList_.begin(), partList_.end(),
                               [this](const routeparts::Part& p) { return p.part == kindsPart_; });
  // Without a current part both lists stay empty and kindsPart_ is -1.
  if (it != partList_.end()) {
    const auto has = [&](int kfn) {
      return std::find(it->kinds.begin(), it->kinds.end(), kfn) != it->kinds.end();
    };
    // The first entry, with data 0, stands for no winter kind.
    winter_->addItem(kNone, 0);
    for (const routeparts::Kind& k : allKinds_) {
      if (k.winter) {
        winter_->addItem(k.name, k.kfn);
        // Winter kinds go to the box and never to the grid; if a part has more than one, the last
        // one found is selected.
        if (has(k.kfn)) winter_->setCurrentIndex(winter_->count() - 1);
        continue;
      }
      kindsModel_->appendRow({{QStringLiteral("KFN"), k.kfn},
                              {QStringLiteral("TICK"), has(k.kfn) ? 1 : 0},
                              {QStringLiteral("N"), k.name},
                              {QStringLiteral("KFCAR"), multiplierText(carNorms_, k.kfn)},
                              {QStringLiteral("KFTR"), multiplierText(trailerNorms_, k.kfn)}});
    }
  }
  showWinterMultipliers();
  showing_ = false;
}

void TfmRLParts::showWinterMultipliers() {
  const int kfn = winter_->currentData().toInt();
  // Data 0, meaning no winter kind, leaves both multiplier labels blank.
  winterCar_->setText(kfn > 0 ? multiplierText(carNorms_, kfn) : QString());
  winterTrailer_->setText(kfn > 0 ? multiplierText(trailerNorms_, kfn) : QString());
}

void TfmRLParts::currentPartChanged() {
  // The kinds shown belong to the part left: they are stored before the next part's show.
  saveKinds();
  showKinds();
}

void TfmRLParts::saveKinds() {
  // No part is shown, so there is nothing to store.
  if (kindsPart_ < 0) return;
  // An edit still open in the grid is committed first, so a tick in progress counts.
  kinds_->commitOpenEditor();
  const auto it = std::find_if(partList_.begin(), partList_.end(),
                               [this](const routeparts::Part& p) { return p.part == kindsPart_; });
  if (it == partList_.end()) return;
  std::set<int> ticked;
  for (int r = 0; r < kindsModel_->dataRowCount(); ++r)
    if (kindsModel_->value(r, QStringLiteral("TICK")).toInt() != 0)
      ticked.insert(kindsModel_->value(r, QStringLiteral("KFN")).toInt());
  const int winter = winter_->currentData().toInt();
  const routeparts::KindsChange change = routeparts::kindsChange(
      allKinds_, it->kinds, ticked, winter > 0 ? std::optional<int>(winter) : std::nullopt);
  // Unchanged kinds neither write nor reload, so simply moving between parts does not rebuild the
  // window.
  if (change.empty()) return;
  const int part = kindsPart_;
  try {
    // Each change is committed in its own transaction, separate from the read transaction used for
    // display.
    db::Transaction tr(ctx_.db);
    db::TransactionGuard guard(tr);
    routeparts::changeKinds(ctx_.db, tr, part, change);
    guard.commit();
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), kError);
  }
  // The litres of the part follow its kinds; the grid stands on the part where it was.
  const int current = currentPart();
  // When called because the row changed, the current part is already the new one, so the reload
  // keeps that selection; with no current part it goes back to the part just saved.
  reload(current >= 0 ? current : part);
}

void TfmRLParts::setButtons() {
  int max = 0;
  // max is the highest end kilometre of any part, or 0 when there are no parts.
  for (const routeparts::Part& p : partList_) max = std::max(max, p.kmout);
  add_->setEnabled(routeparts::nextPart(max, waybill_).canAdd);
  // Editing and deleting need at least one part with an end above 0 and a current row.
  edit_->setEnabled(max > 0 && currentPart() >= 0);
  del_->setEnabled(max > 0 && currentPart() >= 0);
}

void TfmRLParts::addPart() {
  // The check also covers calls made while the button is disabled.
  if (!add_->isEnabled()) return;
  // Pending ticks are stored before the dialog opens, so the reload afterwards shows them.
  saveKinds();
  const int part = EditRoutePart(
      ctx_,
      {.roadlist = waybill_.roadlist, .part = -1, .kmin = waybill_.kmin, .kmout = waybill_.kmout},
      this);
  // EditRoutePart gives the key of the last part saved, or -1 when none was, so the window reloads
  // only after a save.
  if (part >= 0) reload(part);
}

void TfmRLParts::editPart() {
  const int part = currentPart();
  if (part < 0 || !edit_->isEnabled()) return;
  saveKinds();
  EditRoutePart(
      ctx_,
      {.roadlist = waybill_.roadlist, .part = part, .kmin = waybill_.kmin, .kmout = waybill_.kmout},
      this);
  // The window reloads even when the dialog stored nothing.
  reload(part);
}

void TfmRLParts::deletePart() {
  const int part = currentPart();
  if (part < 0 || !del_->isEnabled()) return;
  if (!msg::confirm(QStringLiteral("Удалить участок пути?"), QStringLiteral("Запрос на удаление"),
                    msg::Yes))
    return;
  try {
    db::Transaction tr(ctx_.db);
    db::TransactionGuard guard(tr);
    routeparts::deletePart(ctx_.db, tr, part);
    guard.commit();
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), kError);
  }
  // With the part deleted, its kinds must no longer be a target for saveKinds.
  kindsPart_ = -1;
  reload(-1);
}

void TfmRLParts::done(int result) {
  // Ticks not yet stored are written on every close, by any route.
  saveKinds();
  TfmAbstrForm::done(result);
}

// Each opener builds its window on the stack and returns what that window's Execute method
// returns.
void registerRoutePartWindows() {
  registerOpener(openers::kEditRouteParts, [](FrameworkContext& ctx,
                                              const openers::RouteParts& args, QWidget* parent) {
    TfmRLParts window(ctx, parent);
    // The opener's kilometres always become the odometer override, so the window uses them instead
    // of the stored ones.
    return window.ExecuteParts(args.roadlist, routeparts::Odometer{args.kmin, args.kmout});
  });
  registerOpener(openers::kEditRoutePart,
                 [](FrameworkContext& ctx, const openers::RoutePart& args, QWidget* parent) {
                   TfmAddPart dialog(ctx, parent);
                   return dialog.ExecutePart(args.roadlist, args.part, winterPeriodOf(ctx),
                                             routeparts::Odometer{args.kmin, args.kmout});
                 });
  registerOpener(
      openers::kEditAdditionalNormHours,
      [](FrameworkContext& ctx, const openers::AdditionalNormHours& args, QWidget* parent) {
        const int roadlist = args.roadlist;
        int car = args.car.value_or(0);
        // Without a car in the arguments, the car is read from the waybill; if that read fails,
        // the opener returns -1 and no window opens.
        if (!args.car) {
          try {
            db::Query q(ctx.db, &ctx.readTransaction());
            q.setSql(QStringLiteral("select CAR from AVROADLIST where ROADLIST=:RL"));
            q.param(QStringLiteral("RL")).setInt(roadlist);
            q.open();
            car = static_cast<int>(q.field(0).asInt());
          } catch (const db::DbError& e) {
            msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
            return -1;
          }
        }
        TfmRLDopNorm window(ctx, parent);
        return window.ExecuteHours(roadlist, car);
      });
}

/*
 * Builds the waybill editor window: the face with its boxes, the line tabs (rides, client
 * services, fuel, objects), the print options, the admission page, and the toolbar and menu
 * actions. Each box is tied to an AVROADLIST column through bindWidget, so values pass between
 * widgets and the controller's record. Whenever a tab is entered, its list is re-pointed at the
 * record's current ROADLIST. The norm calculation is one callable shared by all editors; it is set
 * with setNormCalculator and run over the current record by recomputeNorm. The constructor creates
 * the actions before the pages that list them, and calls installRules after setPages.
 */
#include "waybills/editor/ui/fmedapl.h"

#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "framework/routines.h"
#include "framework/ui/datefield.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/listpanel.h"
#include "framework/ui/lookupbox.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/journal/printplan.h"
#include "waybills/parts/objectlines.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A function-local static, created on first use and shared by every editor instance. It stays
// empty until setNormCalculator fills it.
TfmEdApl::NormCalculator& normCalculator() {
  static TfmEdApl::NormCalculator calculator;
  return calculator;
}

// A box for a whole number or a quantity, as wide as the characters it holds.
QLineEdit* numberBox(QWidget* parent, int chars) {
  // The width fits `chars` zeros plus 14 pixels for the frame. For example, chars 8 gives the
  // width of "00000000" plus 14.
  auto* e = new QLineEdit(parent);
  e->setAlignment(Qt::AlignRight);
  e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14);
  return e;
}

QLabel* unit(const QString& text) {
  auto* l = new QLabel(text);
  // The margins keep a unit label close to its box and set the next box 8 pixels further away.
  l->setContentsMargins(2, 0, 8, 0);
  return l;
}

// A whole-number field with no caption, for the time, odometer and counter boxes.
FieldSpec integerField(const QString& field) {
  return FieldSpec::of(FieldSpec::Integer, field, {});
}

// A fixed-point number field. The fuel rows pass QuantityDecimals(ctx_.decPl), while the counters
// and the percent box keep -1.
FieldSpec quantityField(const QString& field, int decimals = -1) {
  FieldSpec f = FieldSpec::of(FieldSpec::Number, field, {});
  f.fixedPoint = true;
  f.decimals = decimals;
  return f;
}

}  // namespace

// Replaces the calculator for every editor, including the ones already open.
void TfmEdApl::setNormCalculator(NormCalculator calculator) {
  normCalculator() = std::move(calculator);
}

// With no calculator set, only the boxes are refreshed. The calculation runs in the editor's
// change transaction when one is open, so it sees lines not yet committed; otherwise it uses the
// context's read transaction. refreshFields comes last so the face shows what the calculation
// stored.
void TfmEdApl::recomputeNorm(bool fillFact) {
  if (normCalculator()) {
    db::Transaction& change = controller().transaction();
    normCalculator()(ctx_, change.inTransaction() ? change : ctx_.readTransaction(),
                     controller().record(), fillFact);
  }
  refreshFields();
}

TfmEdApl::TfmEdApl(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrEdRef(ctx, QStringLiteral("fmEdApl"), parent) {
  // The waybill has no name box: its number is the SNUMBER box on the face.
  nameLabel()->hide();
  nameEdit()->hide();
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("pcMain"));
  // Index 0 puts the tabs above whatever the base placed in the body, and stretch 1 gives them the
  // spare height.
  body()->insertWidget(0, tabs_, 1);

  aKm_ = new QAction(QStringLiteral("Обновить спидометр"), this);
  aKm_->setObjectName(QStringLiteral("aKm"));
  aKm_->setShortcut(Qt::Key_F5);
  connect(aKm_, &QAction::triggered, this, [this] { updateOdometer(); });
  // The shortcut fires only while the focus is inside this window or one of its children, so
  // Insert, Shift+Enter and Delete reach the editor's lists.
  auto listAction = [this](const QString& text, const QKeySequence& key, QStyle::StandardPixmap p) {
    auto* a = new QAction(style()->standardIcon(p), text, this);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return a;
  };
  addAction_ = listAction(QStringLiteral("Добавить"), Qt::Key_Insert, QStyle::SP_FileIcon);
  editAction_ = listAction(QStringLiteral("Изменить"), QKeySequence(Qt::SHIFT | Qt::Key_Return),
                           QStyle::SP_FileDialogDetailedView);
  delAction_ = listAction(QStringLiteral("Удалить"), Qt::Key_Delete, QStyle::SP_TrashIcon);
  // Ctrl+F2 and F2 remake the start remainders and balance the end one. They are shown only on the
  // "Заправки" tab.
  ostinAction_ = new QAction(QStringLiteral("Ост. нач"), this);
  ostinAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
  ostoutAction_ = new QAction(QStringLiteral("Ост. кон"), this);
  ostoutAction_->setShortcut(Qt::Key_F2);
  prnAction_ = new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                           QStringLiteral("Печать"), this);
  prnPrilAction_ = new QAction(QStringLiteral("Печать приложения к путевым листам"), this);
  // Adding the actions to the window makes their shortcuts work even where no toolbar or menu
  // shows them.
  for (QAction* a : {aKm_, addAction_, editAction_, delAction_, ostinAction_, ostoutAction_,
                     prnAction_, prnPrilAction_})
    addAction(a);
  const auto notYet = [](const QString& what) {
    msg::info(what + QStringLiteral(" пока недоступна в этой версии программы."),
              QStringLiteral("Сообщение"));
  };
  // An enabled post action means a pending change. It is saved first, and a refused save stops the
  // print. A waybill never saved has no key and so prints nothing.
  connect(prnAction_, &QAction::triggered, this, [this, notYet] {
    // A pending change is saved first; a refused save prints nothing.
    if (postAction()->isEnabled() && !Save()) return;
    if (controller().record().isNew()) return;
    const waybillprint::Printer& printer = waybillprint::printer();
    // With no printer routine set, the person is told the print is not available instead of
    // getting silence.
    if (!printer.run) {
      notYet(QStringLiteral("Печать путевого листа"));
      return;
    }
    const auto& record = controller().record();
    try {
      // The form follows the vehicle's kind as it is now, as the journal's batch does.
      const int form = waybillprint::PrintFormNo(waybillprint::readVehicleKind(
          ctx_.db, controller().readingTransaction(), record.value(QStringLiteral("CAR")).toInt()));
      // The plan is built from the key and the form number, and the window is passed as the
      // parent. Database and other failures are reported as messages, so a failed print leaves the
      // editor open.
      printer.run(ctx_,
                  waybillprint::waybillPlan(record.value(QStringLiteral("ROADLIST")).toInt(), form),
                  true, this);
    } catch (const db::DbError& e) {
      msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    } catch (const std::exception& e) {
      msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    }
  });
  connect(prnPrilAction_, &QAction::triggered, this, [this, notYet] {
    // As the print: a pending change is saved first; a refused save prints nothing, and so
    // does a waybill that has never been saved.
    if (postAction()->isEnabled() && !Save()) return;
    if (controller().record().isNew()) return;
    const waybillprint::Printer& printer = waybillprint::printer();
    if (!printer.appendix) {
      notYet(QStringLiteral("Печать приложения к путевым листам"));
      return;
    }
    // The appendix is asked for by the waybill's key alone.
    printer.appendix(ctx_, controller().record().value(QStringLiteral("ROADLIST")).toInt(), this);
  });
  connect(ostinAction_, &QAction::triggered, this, [this] { remaindersAgain(); });
  connect(ostoutAction_, &QAction::triggered, this, [this] { balanceEnd(); });

  QToolBar* bar = toolBar();
  QAction* help = nullptr;
  // The last action captioned "Помощь" is the anchor. If there is none, help stays null and
  // insertAction appends at the end.
  for (QAction* a : bar->actions())
    if (a->text() == QStringLiteral("Помощь")) help = a;
  for (QAction* a : {aKm_, addAction_, editAction_, delAction_, ostinAction_, ostoutAction_,
                     prnAction_, prnPrilAction_})
    bar->insertAction(help, a);
  // Only the menu bar's first menu gets these actions. The F2 remainder actions are left out of
  // it.
  if (QMenu* edit = menuBar()->actions().value(0) ? menuBar()->actions().value(0)->menu() : nullptr)
    edit->addActions({aKm_, addAction_, editAction_, delAction_, prnAction_, prnPrilAction_});

  auto* face = new QWidget;
  buildFace(face);
  pages_ = new EditorPages(tabs_, this);
  // The face gets post, cancel and the F5 odometer action.
  pages_->addFace(face, QStringLiteral("Лицевая сторона"), {postAction(), cancelAction(), aKm_});
  // The line tabs come between the face and the admission page, in the order buildLineTabs adds
  // them.
  buildLineTabs();
  pages_->addRecordPage(buildAdmissionPage(), QStringLiteral("Осмотры и допуск"),
                        {postAction(), cancelAction()});
  // When no change is pending any more (saved or cancelled), the admission page starts again from
  // the record.
  connect(this, &TfmAbstrEdRef::editStateChanged, this, [this](bool pending) {
    if (!pending) restartAdmission();
  });
  connectFuelList();
  connectObjectList();
  connectRideLists();
  // Set after all pages exist, so every line tab gets the add, edit and delete actions.
  pages_->setListActions(addAction_, editAction_, delAction_);
  setPages(pages_);
  installRules();
  connect(pages_, &EditorPages::pageChanged, this, [this](int current, int previous) {
    // The fuel tab left: the header checked against its lines; what the buttons asked of it
    // is done.
    if (previous >= 0 && tabs_->widget(previous) == fuelPage_) {
      // linesWin_ is cleared only after leaveFuelTab has used it, so the check leaving the tab
      // still sees the requests the buttons made.
      leaveFuelTab();
      linesWin_ = false;
    }
    if (previous >= 0 && tabs_->widget(previous) == ridesPage_) leaveRidesTab();
    // A change the focus brought on the way may have sent the editor back to the face.
    if (tabs_->currentIndex() != current) return;
    // The lines of the waybill as saved now: a new waybill has its key from its first save.
    if (ListPanel* list = pages_->currentList())
      list->listQuery()
          .param(QStringLiteral("ROADLIST"))
          .setInt(controller().record().value(QStringLiteral("ROADLIST")).toInt());
    if (current >= 0 && tabs_->widget(current) == fuelPage_) {
      enterFuelTab();
      // A waybill found deleted meanwhile has sent the editor back to the face.
      if (tabs_->currentIndex() != current) return;
    }
    // Entering the rides tab clears the flag for rides changed there.
    if (current >= 0 && tabs_->tabText(current) == QStringLiteral("Обратная сторона"))
      ridesChanged_ = false;
    const QString title = tabs_->tabText(current);
    // The F2 remainder actions belong to the fuel tab only.
    ostinAction_->setVisible(title == QStringLiteral("Заправки"));
    ostoutAction_->setVisible(title == QStringLiteral("Заправки"));
    if (ListPanel* list = pages_->currentList()) {
      showLineCaptions();
      if (list == fuelList_) showFuelTotals();
      if (list == ridesList_) showRideFigures();
      if (list == clientList_) showClientFigures();
      // An error opening the list is shown, and the tab stays open with whatever rows it had.
      try {
        list->open();
      } catch (const db::DbError& e) {
        msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
      }
    }
  });
  // Hidden at start because the face is the first page shown.
  ostinAction_->setVisible(false);
  ostoutAction_->setVisible(false);
  resize(980, 640);
}

TfmEdApl::~TfmEdApl() = default;

// A copy of the parameters with NameField cleared, so the base binds no name box.
void TfmEdApl::BindNameField(const TEdRefParams& params) {
  // The number is a box of the face; the name box of the base stays hidden.
  TEdRefParams none = params;
  none.NameField.clear();
  TfmAbstrEdRef::BindNameField(none);
}

void TfmEdApl::buildFace(QWidget* face) {
  auto* grid = new QGridLayout(face);
  grid->setHorizontalSpacing(10);

  // The number and the dates.
  auto* head = new QGridLayout;
  head->setHorizontalSpacing(8);
  auto* number = new QLineEdit(face);
  number->setObjectName(QStringLiteral("dbeSNUMBER"));
  // The box is 10 characters wide to match its maximum length.
  number->setMaxLength(10);
  number->setFixedWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 14);
  bindWidget(FieldSpec::text(QStringLiteral("SNUMBER"), {}), number);
  auto* datein = new DateField(face);
  bindWidget(FieldSpec::of(FieldSpec::Date, QStringLiteral("DATEIN"), {}), datein);
  auto* dateout = new DateField(face);
  bindWidget(FieldSpec::of(FieldSpec::Date, QStringLiteral("DATEOUT"), {}), dateout);
  head->addWidget(new QLabel(QStringLiteral("Номер путевого листа :")), 0, 0);
  head->addWidget(number, 0, 1);
  head->addWidget(new QLabel(QStringLiteral("Дата выезда :")), 0, 2);
  head->addWidget(datein, 0, 3);
  head->addWidget(new QLabel(QStringLiteral("Дата возвр. :")), 0, 4);
  head->addWidget(dateout, 0, 5);
  head->setColumnStretch(6, 1);
  grid->addLayout(head, 0, 0, 1, 2);

  // Driver, vehicle, trailer and the second driver.
  auto* crew = new QGroupBox(face);
  auto* cg = new QGridLayout(crew);
  const auto addLookup = [&](QGridLayout* g, int row, const QString& caption,
                             const FieldSpec& spec) {
    // The box is created here, but the widget actually shown is whatever the binding returns, so
    // that one is placed and returned.
    auto* box = new LookupBox(ctx_, spec, face);
    // Narrower than in the reference editors: two columns of them share the face.
    box->combo()->setMinimumContentsLength(16);
    FieldBinding* b = bindWidget(spec, box);
    g->addWidget(new QLabel(caption), row, 0);
    g->addWidget(b->widget(), row, 1);
    return static_cast<LookupBox*>(b->widget());
  };
  addLookup(cg, 0, QStringLiteral("Водитель :"),
            FieldSpec::lookup(QStringLiteral("DRIVER"), {}, QString(), QStringLiteral("DRIVER"),
                              QStringLiteral("FULLINIT"), QStringLiteral("AVDRIVER"),
                              QStringLiteral("DISMISS=0"), pickers::kDriver));
  addLookup(cg, 1, QStringLiteral("Машина :"),
            FieldSpec::lookup(QStringLiteral("CAR"), {}, QString(), QStringLiteral("CAR"),
                              QStringLiteral("STNUMBER"), QStringLiteral("AVCAR"),
                              QStringLiteral("DISMISS=0"), pickers::kVehicle));
  // carMark_ and trailerMark_ sit next to the vehicle and trailer boxes and are kept as members,
  // so the editor can fill them later.
  carMark_ = new QLabel(face);
  carMark_->setObjectName(QStringLiteral("lblMark"));
  cg->addWidget(carMark_, 1, 2);
  addLookup(cg, 2, QStringLiteral("Прицеп :"),
            FieldSpec::lookup(QStringLiteral("TRAILER"), {}, QString(), QStringLiteral("CAR"),
                              QStringLiteral("STNUMBER"), QStringLiteral("AVCAR"),
                              QStringLiteral("DISMISS=0"), pickers::kVehicle));
  trailerMark_ = new QLabel(face);
  trailerMark_->setObjectName(QStringLiteral("lblTrailerMark"));
  cg->addWidget(trailerMark_, 2, 2);
  addLookup(cg, 3, QStringLiteral("2-й водитель :"),
            FieldSpec::lookup(QStringLiteral("DRIVER2"), {}, QString(), QStringLiteral("DRIVER"),
                              QStringLiteral("FULLINIT"), QStringLiteral("AVDRIVER"),
                              QStringLiteral("DISMISS=0"), pickers::kDriver));
  // The boxes share the spare width with the marks: a driver's full name is read whole.
  cg->setColumnStretch(1, 1);
  cg->setColumnStretch(2, 1);
  grid->addWidget(crew, 1, 0);

  // Times.
  auto* times = new QGroupBox(face);
  auto* tg = new QGridLayout(times);
  const auto bindNumber = [&](const FieldSpec& spec, int chars) {
    QLineEdit* e = numberBox(face, chars);
    bindWidget(spec, e);
    return e;
  };
  const auto hoursRow = [&](int row, const QString& caption, const QString& h, const QString& m) {
    tg->addWidget(new QLabel(caption), row, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(bindNumber(integerField(h), 3));
    line->addWidget(unit(QStringLiteral("ч")));
    line->addWidget(bindNumber(integerField(m), 3));
    line->addWidget(unit(QStringLiteral("мин")));
    line->addStretch(1);
    tg->addLayout(line, row, 1);
    return line;
  };
  hoursRow(0, QStringLiteral("Выезд :"), QStringLiteral("HIN"), QStringLiteral("MINUTIN"));
  hoursRow(1, QStringLiteral("Возвр. :"), QStringLiteral("HOUT"), QStringLiteral("MOUT"));
  tg->addWidget(new QLabel(QStringLiteral("Отраб. :")), 2, 0);
  auto* worked = new QHBoxLayout;
  FieldSpec km = integerField(QStringLiteral("KM"));
  // KM and DAYS are shown but not typed: the rules store them from the odometer and the dates.
  km.readOnly = true;
  worked->addWidget(bindNumber(km, 6));
  worked->addWidget(unit(QStringLiteral("км")));
  FieldSpec days = integerField(QStringLiteral("DAYS"));
  days.readOnly = true;
  worked->addWidget(bindNumber(days, 3));
  worked->addWidget(unit(QStringLiteral("дней")));
  worked->addWidget(bindNumber(integerField(QStringLiteral("HOURS")), 3));
  worked->addWidget(unit(QStringLiteral("ч")));
  worked->addWidget(bindNumber(integerField(QStringLiteral("MINUTES")), 3));
  worked->addWidget(unit(QStringLiteral("мин")));
  auto* workedHours = new QLabel(face);
  workedHours->setObjectName(QStringLiteral("lblHours"));
  // The text is hours plus the minutes' share rounded to two decimals, with a comma. For example,
  // 8 h 20 min: 20·100/60 = 33.33, rounded to 33, giving 8.33 and then "8,33".
  bindWidget(FieldSpec::computed(QStringLiteral("HOURS_DEC"),
                                 [](const EditRecord& r) {
                                   const int h = r.value(QStringLiteral("HOURS")).toInt();
                                   const int m = r.value(QStringLiteral("MINUTES")).toInt();
                                   return QString::number(h + std::round(m * 100.0 / 60) / 100, 'f',
                                                          2)
                                       .replace(QLatin1Char('.'), QLatin1Char(','));
                                 }),
             workedHours);
  worked->addWidget(workedHours);
  worked->addWidget(unit(QStringLiteral("дчс")));
  worked->addStretch(1);
  tg->addLayout(worked, 2, 1);
  QHBoxLayout* night =
      hoursRow(3, QStringLiteral("Ночные :"), QStringLiteral("NHOURS"), QStringLiteral("NMIN"));
  auto* nightHours = new QLabel(face);
  nightHours->setObjectName(QStringLiteral("lblNightHours"));
  bindWidget(FieldSpec::computed(QStringLiteral("NHOURS_DEC"),
                                 [](const EditRecord& r) {
                                   const int h = r.value(QStringLiteral("NHOURS")).toInt();
                                   const int m = r.value(QStringLiteral("NMIN")).toInt();
                                   return QString::number(h + std::round(m * 100.0 / 60) / 100, 'f',
                                                          2)
                                       .replace(QLatin1Char('.'), QLatin1Char(','));
                                 }),
             nightHours);
  // count() − 1 is the stretch hoursRow added last, so the decimal hours and their unit go in
  // front of it.
  night->insertWidget(night->count() - 1, nightHours);
  night->insertWidget(night->count() - 1, unit(QStringLiteral("дчс")));
  hoursRow(4, QStringLiteral("Рем :"), QStringLiteral("HREP"), QStringLiteral("MREP"));
  hoursRow(5, QStringLiteral("Погр/разгр :"), QStringLiteral("HSHIP"), QStringLiteral("MSHIP"));
  grid->addWidget(times, 1, 1);

  // Odometer and fuel.
  auto* fuel = new QGroupBox(face);
  auto* fg = new QGridLayout(fuel);
  fg->addWidget(new QLabel(QStringLiteral("Спидометр :   выезд")), 0, 0);
  auto* odo = new QHBoxLayout;
  odo->addWidget(bindNumber(integerField(QStringLiteral("KMIN")), 8));
  odo->addWidget(unit(QStringLiteral("возвр.")));
  odo->addWidget(bindNumber(integerField(QStringLiteral("KMOUT")), 8));
  odo->addStretch(1);
  fg->addLayout(odo, 0, 1);
  // Autodefault off keeps Enter from pressing the button. With NoFocus, a click leaves the focus
  // in the box being typed, and every click is passed to press() under the button's object name.
  const auto button = [&](const QString& name, const QString& text) {
    auto* b = new QPushButton(text, face);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, name] { press(name); });
    buttons_.insert(name, b);
    return b;
  };
  const auto fuelRow = [&](int row, const QString& caption, const QString& field,
                           QPushButton* extra) {
    fg->addWidget(new QLabel(caption), row, 0);
    auto* line = new QHBoxLayout;
    // The litre boxes show the number of decimals the context's setting gives.
    line->addWidget(bindNumber(quantityField(field, QuantityDecimals(ctx_.decPl)), 10));
    line->addWidget(unit(QStringLiteral("л")));
    if (extra) line->addWidget(extra);
    line->addStretch(1);
    fg->addLayout(line, row, 1);
  };
  fuelRow(1, QStringLiteral("Ост при выезде :"), QStringLiteral("OSTIN"), nullptr);
  fuelRow(2, QStringLiteral("Ост при возвр :"), QStringLiteral("OSTOUT"), nullptr);
  fuelRow(3, QStringLiteral("Запр/закупл :"), QStringLiteral("LIT"),
          button(QStringLiteral("btnGsm"), QStringLiteral("заправ.")));
  auto* spend = new QLabel(QStringLiteral("РАСХОД ГСМ :"));
  QFont bold = spend->font();
  bold.setBold(true);
  spend->setFont(bold);
  fg->addWidget(spend, 4, 0, 1, 2);
  fuelRow(5, QStringLiteral("1) Фактически :"), QStringLiteral("FACT"),
          button(QStringLiteral("btnSpis"), QStringLiteral("Списание ГСМ")));
  fuelRow(6, QStringLiteral("2) По норме :"), QStringLiteral("NORM"),
          button(QStringLiteral("btnDopNorm"), QStringLiteral("Ввод часов доп. норм")));
  grid->addWidget(fuel, 2, 0);

  // The work, the fuel kind, the client and the route; the request.
  auto* work = new QGroupBox(face);
  auto* wg = new QGridLayout(work);
  addLookup(wg, 0, QStringLiteral("Вид работы :"),
            FieldSpec::lookup(QStringLiteral("WORKTYPE"), {},
                              QStringLiteral("select  *  from AVKINDWORK order by WORKTYPE"),
                              QStringLiteral("WORKTYPE"), QStringLiteral("NAME"),
                              QStringLiteral("AVKINDWORK"), QString(), pickers::kWorkKind));
  addLookup(wg, 1, QStringLiteral("Вид топлива :"),
            FieldSpec::lookup(QStringLiteral("FUEL"), {},
                              QStringLiteral("select * from AVFUEL order by FUEL"),
                              QStringLiteral("FUEL"), QStringLiteral("NAME"),
                              QStringLiteral("AVFUEL"), QString(), pickers::kFuel));
  // The norms button goes in column 2 of the fuel-kind row.
  wg->addWidget(button(QStringLiteral("btnNorms"), QStringLiteral("Нормы расхода ГСМ")), 1, 2);
  addLookup(wg, 2, QStringLiteral("Заказчик:"),
            FieldSpec::lookup(
                QStringLiteral("CLIENT"), {},
                QStringLiteral("select CLIENT,DISMISS,NAME from AVCLIENT where DISMISS=0 order "
                               "by CLIENT"),
                QStringLiteral("CLIENT"), QStringLiteral("NAME"), QStringLiteral("AVCLIENT"),
                QStringLiteral("DISMISS=0"), pickers::kClient));
  addLookup(wg, 3, QStringLiteral("Маршрут:"),
            FieldSpec::lookup(QStringLiteral("ROUTE"), {}, QStringLiteral("select * from AVROUTE"),
                              QStringLiteral("ROUTE"), QStringLiteral("NAME"),
                              QStringLiteral("AVROUTE"), QString(), pickers::kRoute));
  wg->addWidget(new QLabel(QStringLiteral("Режим работы :")), 4, 0);
  FieldSpec mode = FieldSpec::of(FieldSpec::Choice, QStringLiteral("REJIM"), {});
  // The values stored in REJIM are 0, 1 and 2; the captions are only what the combo box shows.
  mode.choices = {{0, QStringLiteral("Нет данных")},
                  {1, QStringLiteral("Будни")},
                  {2, QStringLiteral("Смена")}};
  auto* modeBox = new QComboBox(face);
  modeBox->setObjectName(QStringLiteral("dbeREJIM"));
  bindWidget(mode, modeBox);
  wg->addWidget(modeBox, 4, 1);
  wg->addWidget(new QLabel(QStringLiteral("Номер заявки:")), 5, 0);
  auto* request = new QLineEdit(face);
  // NUMREQ takes at most 20 characters.
  request->setMaxLength(20);
  bindWidget(FieldSpec::text(QStringLiteral("NUMREQ"), {}), request);
  auto* reqLine = new QHBoxLayout;
  reqLine->addWidget(request);
  reqLine->addWidget(unit(QStringLiteral("Дата заявки:")));
  auto* dtreq = new DateField(face);
  bindWidget(FieldSpec::of(FieldSpec::Date, QStringLiteral("DTREQ"), {}), dtreq);
  reqLine->addWidget(dtreq);
  wg->addLayout(reqLine, 5, 1, 1, 2);
  wg->setColumnStretch(1, 1);
  grid->addWidget(work, 2, 1);

  // Counters, the day off and the other switches, the accounting date.
  auto* counters = new QGroupBox(face);
  auto* kg = new QGridLayout(counters);
  const auto counterRow = [&](int row, int col, const QString& caption, const FieldSpec& spec,
                              const QString& unitText) {
    kg->addWidget(new QLabel(caption), row, col);
    auto* line = new QHBoxLayout;
    line->addWidget(bindNumber(spec, 8));
    if (!unitText.isEmpty()) line->addWidget(unit(unitText));
    line->addStretch(1);
    kg->addLayout(line, row, col + 1);
  };
  counterRow(0, 0, QStringLiteral("Тоннокм:"), quantityField(QStringLiteral("TNKM")),
             QStringLiteral("тнкм."));
  counterRow(1, 0, QStringLiteral("Моточс :"), quantityField(QStringLiteral("MOTOH")),
             QStringLiteral("мч."));
  counterRow(2, 0, QStringLiteral("Кол-во перевалов :"), integerField(QStringLiteral("PASSNUM")),
             {});
  counterRow(0, 2, QStringLiteral("Часов разогр. двиг :"), quantityField(QStringLiteral("WARM")),
             {});
  counterRow(1, 2, QStringLiteral("Кол-во подьемов кузова :"), integerField(QStringLiteral("KZ")),
             {});
  counterRow(2, 2, QStringLiteral("Часов с насосом :"), quantityField(QStringLiteral("POMPNUM")),
             {});
  auto* checks = new QHBoxLayout;
  const QList<QPair<QString, QString>> switches = {
      {QStringLiteral("HOLI"), QStringLiteral("Вых.(пр.)")},
      {QStringLiteral("SAIL"), QStringLiteral("Обкатка двиг.")},
      {QStringLiteral("CMD"), QStringLiteral("Командировка")},
      {QStringLiteral("BUKS"), QStringLiteral("Буксировка")}};
  // Each switch is a check box bound to a column of the same name.
  for (const auto& [field, caption] : switches) {
    auto* c = new QCheckBox(caption, face);
    bindWidget(FieldSpec::of(FieldSpec::Check, field, {}), c);
    checks->addWidget(c);
  }
  checks->addStretch(1);
  checks->addWidget(new QLabel(QStringLiteral("Дата отношения :")));
  auto* accdate = new DateField(face);
  bindWidget(FieldSpec::of(FieldSpec::Date, QStringLiteral("ACCDATE"), {}), accdate);
  checks->addWidget(accdate);
  kg->addLayout(checks, 3, 0, 1, 4);
  grid->addWidget(counters, 3, 0);

  // The norm: the vehicle's base norm, the hidden winter and town switches, the route parts.
  auto* norm = new QGroupBox(QStringLiteral("Расчет норм ГСМ"), face);
  auto* ng = new QGridLayout(norm);
  ng->addWidget(new QLabel(QStringLiteral("Норма расхода ГСМ")), 0, 0);
  baseNorm_ = new QLabel(face);
  baseNorm_->setObjectName(QStringLiteral("lblBaseNorm"));
  ng->addWidget(baseNorm_, 0, 1);
  ng->addWidget(new QLabel(QStringLiteral("л/100 км")), 0, 2);
  FieldSpec winterPercent = FieldSpec::of(FieldSpec::Number, QStringLiteral("PRWINTER"), {});
  QLineEdit* prwinter = numberBox(face, 5);
  prwinter->setObjectName(QStringLiteral("dbePRWINTER"));
  // PRWINTER is bound, so the record keeps its value, but its box is hidden.
  bindWidget(winterPercent, prwinter)->widget()->hide();
  for (const auto& [field, caption] : QList<QPair<QString, QString>>{
           {QStringLiteral("WINTER"), QStringLiteral("Зима")},
           {QStringLiteral("COUNTRY"), QStringLiteral("За городом")},
           {QStringLiteral("STOP"), QStringLiteral("Частые остановки в городе")}}) {
    auto* c = new QCheckBox(caption, face);
    bindWidget(FieldSpec::of(FieldSpec::Check, field, {}), c);
    c->hide();  // kept in the record; the face has no place for them
  }
  ng->addWidget(button(QStringLiteral("btnParts"), QStringLiteral("участки пути")), 1, 0, 1, 3);
  ng->setColumnStretch(3, 1);
  grid->addWidget(norm, 3, 1);
  // Row 4 is empty and takes the spare height, so the groups keep their natural size at the top.
  grid->setRowStretch(4, 1);
}

void TfmEdApl::buildLineTabs() {
  // A line tab: its caption, its table, its key column, the list statement as text lines and its
  // columns.
  struct Lines {
    QString caption;
    QString table;
    QString key;
    QStringList sql;
    QList<QueryColumn> columns;
  };
  // This list sets the tab order: rides, client services, fuel, objects. Fuel lines are read by
  // :ROADLIST, sorted by type and then key.
  const QList<Lines> all = {
      {QStringLiteral("Обратная сторона"), QStringLiteral("AVRIDES"), QStringLiteral("RIDES"),
       rideListSql(), rideColumns()},
      {QStringLiteral("Услуги клиентам"), QStringLiteral("AVRIDESCLI"), QStringLiteral("RIDESCLI"),
       clientListSql(), clientColumns()},
      {QStringLiteral("Заправки"),
       QStringLiteral("AVGSM"),
       QStringLiteral("GSM"),
       {QStringLiteral("select G.*, AVFUEL.Name as FuelName, AVSUBDIV.FNAME as SubdivName,"
                       "gsmt.NAME as NAMETG"),
        QStringLiteral("from AVGSM G"), QStringLiteral("left join AVFUEL on G.fuel = AVFUEL.fuel"),
        QStringLiteral("left join AVSUBDIV on G.subdiv = AVSUBDIV.subdiv"),
        QStringLiteral("left join AVGSMT  gsmt on gsmt.AVGSMT=G.typg"),
        QStringLiteral("where G.ROADLIST=:ROADLIST "), QStringLiteral("order by G.TYP, G.GSM")},
       fuelColumns(ctx_.decPl)},
      {QStringLiteral("Объекты"), QStringLiteral("AVOBJPL"), QStringLiteral("OBJPL"),
       objects::listSql(), objectColumns()},
  };
  // lineLists_ and lineCaptions_ grow together in this loop, so one index names a list and its
  // caption label.
  for (const Lines& l : all) {
    auto* list = new ListPanel(ctx_, nullptr);
    list->setObjectName(QStringLiteral("ls") + l.table);
    list->keyField = l.key;
    list->tableName = l.table;
    list->rights = rights::kAll;
    list->askOkCancel = true;
    // Every list except the objects list sets tellDeclined.
    list->tellDeclined = l.table != QStringLiteral("AVOBJPL");
    list->setColumns(l.columns);
    list->listQuery().sql() = l.sql;
    lineLists_ << list;
    // Above the lines: which waybill they belong to.
    auto* page = new QWidget;
    auto* caption = new QLabel(page);
    caption->setObjectName(QStringLiteral("lblCaption"));
    lineCaptions_ << caption;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(caption);
    // fuelList_ and fuelPage_ are the members the tab-change handler compares against, so they
    // must be set here.
    if (l.table == QStringLiteral("AVGSM")) {
      fuelList_ = list;
      fuelPage_ = page;
      // The fuel and object figures go above the list, and the ride and client figures go below
      // it.
      layout->addWidget(buildFuelFigures(page));
    }
    if (l.table == QStringLiteral("AVOBJPL")) layout->addWidget(buildObjectFigures(page));
    layout->addWidget(list, 1);
    if (l.table == QStringLiteral("AVRIDES")) layout->addWidget(buildRideFigures(list, page));
    if (l.table == QStringLiteral("AVRIDESCLI")) layout->addWidget(buildClientFigures(list, page));
    // A line tab gets the list actions; the print options page added after the loop gets none.
    pages_->addLines(page, l.caption, {addAction_, editAction_, delAction_}, list);
  }
  // The fuel tab adds the remainder searches.
  pages_->addLines(buildPrintOptions(), QStringLiteral("Настройки печати"), {});
}

// The two options are not bound to record columns; they are kept as members of the editor.
QWidget* TfmEdApl::buildPrintOptions() {
  auto* page = new QWidget;
  auto* box = new QGroupBox(QStringLiteral("Печатать следующие данные"), page);
  printIn_ = new QCheckBox(QStringLiteral("Время выезда"), box);
  printOut_ = new QCheckBox(QStringLiteral("Время возвращения"), box);
  auto* bl = new QVBoxLayout(box);
  bl->addWidget(printIn_);
  bl->addWidget(printOut_);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(box);
  layout->addStretch(1);
  for (QCheckBox* c : {printIn_, printOut_}) {
    // clicked fires only on a person's click, not when the boxes are set from code. Marking the
    // options and the lines changed turns the change into one of the waybill.
    connect(c, &QCheckBox::clicked, this, [this] {
      // A changed option is a change of the waybill: it is stored with the record.
      printOptionsChanged_ = true;
      linesWin_ = true;
      SetWithRights();
    });
  }
  return page;
}

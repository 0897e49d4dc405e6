/*
 * Builds the vehicle list window and the vehicle editor. The list puts a subdivision and drivers
 * header above its grid and refills it whenever the grid's current row changes; it reads the
 * drivers through vehiclerules. The editor adds the mark field, then a two-column form, keeps the
 * trailer's mark label in step with the trailer key, and hands the controller
 * vehiclerules::vehicleNullDefaults for empty boxes. Its BeforeSave runs the base checks first,
 * then the own-trailer, schedule and duplicate state number checks in that order, and stops at the
 * first refusal.
 */
#include "refs/ui/vehicles.h"

#include "app/waybillkinds.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/querygrid.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "refs/ui/vehiclelists.h"
#include "refs/vehiclerules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

// ----------------------------------------------------------------------------- TfmLsAcar

TfmLsAcar::TfmLsAcar(FrameworkContext& ctx, const TUser* user, QWidget* parent)
    : TfmAbstrLsRef(ctx, vehiclebooks::vehicles(user), parent) {
  subdivision_ = new QLabel;
  subdivision_->setObjectName(QStringLiteral("lblSubdiv"));
  firstDriver_ = new QLabel;
  firstDriver_->setObjectName(QStringLiteral("lblDriver1"));
  otherDriver_ = new QLabel;
  otherDriver_->setObjectName(QStringLiteral("lblDriver2"));
  auto* drivers = new QVBoxLayout;
  drivers->addWidget(firstDriver_);
  drivers->addWidget(otherDriver_);
  auto* header = new QFormLayout;
  header->addRow(QStringLiteral("Подразделение :"), subdivision_);
  header->addRow(QStringLiteral("Водитель :"), drivers);
  // Index 0 puts the header before everything the body already holds.
  body()->insertLayout(0, header);
  // The constructor does not fill the header itself; the labels get their text only when the grid
  // reports a current row.
  connect(grid(), &QueryGrid::currentRowChanged, this, [this] { showCurrent(); });
  resize(520, 480);
}

QString TfmLsAcar::subdivisionText() const {
  return subdivision_->text();
}
QString TfmLsAcar::firstDriverText() const {
  return firstDriver_->text();
}
QString TfmLsAcar::otherDriverText() const {
  return otherDriver_->text();
}

void TfmLsAcar::showCurrent() {
  const int key = currentKey();
  // A key of 0 or below means no vehicle row, so all three labels are emptied rather than left
  // showing the previous vehicle.
  if (key <= 0) {
    subdivision_->clear();
    firstDriver_->clear();
    otherDriver_->clear();
    return;
  }
  // The subdivision comes from the grid row's own SUBDIVNAME column, trimmed of padding, with no
  // query; only the drivers need the database.
  subdivision_->setText(currentValue(QStringLiteral("SUBDIVNAME")).toString().trimmed());
  try {
    const auto drivers = vehiclerules::vehicleDrivers(ctx_.db, ctx_.readTransaction(), key);
    firstDriver_->setText(drivers.first);
    otherDriver_->setText(drivers.other);
  } catch (const db::DbError& e) {
    firstDriver_->clear();
    otherDriver_->clear();
    statusBar()->showMessage(db::userMessage(e));
  }
}

// The window lives on the stack for the length of the call; runPicker's result is returned
// unchanged.
int pickVehicleFor(FrameworkContext& ctx, const TUser* user, int key, int rights, bool selectMode,
                   QWidget* parent) {
  TfmLsAcar window(ctx, user, parent);
  return runPicker(window, key, rights, selectMode);
}

// ----------------------------------------------------------------------------- TfmEdAcar

namespace {

// A row of boxes with their units: "c" [ч] "ч" [м] "м" ...
QHBoxLayout* boxesWithUnits(const QList<QPair<QWidget*, QString>>& parts) {
  // A unit label is added only for a non-empty unit, and the closing stretch keeps the fixed-width
  // boxes packed to the left.
  auto* row = new QHBoxLayout;
  for (const auto& [box, unit] : parts) {
    row->addWidget(box);
    if (!unit.isEmpty()) row->addWidget(new QLabel(unit));
  }
  row->addStretch(1);
  return row;
}

// A kind of the waybill by its name; 0 is "not chosen", the numbers follow the list.
FieldSpec kindChoice(const QString& field, const QString& label, const QStringList& names) {
  // The stored value is the 1-based position in the list, e.g. names {"A","B"} give choices 0 "не
  // выбран", 1 "A", 2 "B".
  FieldSpec f = FieldSpec::of(FieldSpec::Choice, field, label);
  f.choices.append({0, QStringLiteral("не выбран")});
  for (int i = 0; i < names.size(); ++i) f.choices.append({i + 1, names[i]});
  return f;
}

}  // namespace

TfmEdAcar::TfmEdAcar(FrameworkContext& ctx, QWidget* parent)
    : TfmEdVehicleBook(ctx, QStringLiteral("fmEdAcar"), parent) {
  // The mark stands with the state number, in the form of the name.
  addField(FieldSpec::lookup(QStringLiteral("MARK"), QStringLiteral("Марка :"),
                             QStringLiteral("SELECT * from AVMARK"), QStringLiteral("MARK"),
                             QStringLiteral("NAME"), QStringLiteral("AVMARK"), QString(),
                             pickers::kMark));

  // Two form columns with equal stretch share the width, 12 px apart; index 1 places them after
  // the body's first item.
  auto* left = new QFormLayout;
  auto* right = new QFormLayout;
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addSpacing(12);
  columns->addLayout(right, 1);
  body()->insertLayout(1, columns);

  // Box width is average character width times the character count plus 16, e.g. 7 px × 3 + 16 =
  // 37 px for an hour box; the field is taken with an empty label because the form row supplies
  // it.
  const int ch = fontMetrics().averageCharWidth();
  auto small = [this, ch](FieldSpec::Kind kind, const QString& field, int chars) {
    QWidget* w = takeField(FieldSpec::of(kind, field, QString()));
    w->setFixedWidth(ch * chars + 16);
    return w;
  };
  auto integer = [&small](const QString& field, int chars) {
    return small(FieldSpec::Integer, field, chars);
  };

  // The unit "м   по" puts "по" between the start time and the end time; the ranges of these six
  // boxes are checked only in BeforeSave through checkSchedule.
  left->addRow(QStringLiteral("График работы: c"),
               boxesWithUnits({{integer(QStringLiteral("HIN"), 3), QStringLiteral("ч")},
                               {integer(QStringLiteral("MINUTIN"), 3), QStringLiteral("м   по")},
                               {integer(QStringLiteral("HOUT"), 3), QStringLiteral("ч")},
                               {integer(QStringLiteral("MOUT"), 3), QStringLiteral("м")}}));
  left->addRow(QStringLiteral("Перерыв:"),
               boxesWithUnits({{integer(QStringLiteral("HBREAK"), 3), QStringLiteral("ч")},
                               {integer(QStringLiteral("MBREAK"), 3), QStringLiteral("м")}}));
  addFieldTo(left, FieldSpec::lookup(QStringLiteral("KIND"), QStringLiteral("Тип транспорта:"),
                                     QStringLiteral("select * from AVKIND"), QStringLiteral("KIND"),
                                     QStringLiteral("NAME"), QStringLiteral("AVKIND"), QString(),
                                     pickers::kVehicleType));
  addFieldTo(left, FieldSpec::lookup(QStringLiteral("FUEL"), QStringLiteral("Топливо:"),
                                     QStringLiteral("select * from AVFUEL"), QStringLiteral("FUEL"),
                                     QStringLiteral("NAME"), QStringLiteral("AVFUEL"), QString(),
                                     pickers::kFuel));
  // The subdivision and client lookups both carry DISMISS=0, in the query and as the separate
  // condition argument.
  addFieldTo(left, FieldSpec::lookup(QStringLiteral("SUBDIV"), QStringLiteral("Подразделение:"),
                                     QStringLiteral("SELECT * from AVSUBDIV where DISMISS=0"),
                                     QStringLiteral("SUBDIV"), QStringLiteral("NAME"),
                                     QStringLiteral("AVSUBDIV"), QStringLiteral("DISMISS=0"),
                                     pickers::kSubdivision));
  left->addRow(QStringLiteral("Вес:"),
               boxesWithUnits({{small(FieldSpec::Number, QStringLiteral("WEIGHT"), 8),
                                QStringLiteral("тн")}}));
  left->addRow(QStringLiteral("Грузоподьемность:"),
               boxesWithUnits({{small(FieldSpec::Number, QStringLiteral("TONNAGE"), 8),
                                QStringLiteral("тн")}}));
  addFieldTo(left, FieldSpec::lookup(QStringLiteral("CLIENT"), QStringLiteral("Клиент :"),
                                     QStringLiteral("select * from AVCLIENT where DISMISS=0"),
                                     QStringLiteral("CLIENT"), QStringLiteral("NAME"),
                                     QStringLiteral("AVCLIENT"), QStringLiteral("DISMISS=0"),
                                     pickers::kClient));
  left->addRow(QStringLiteral("Месячн. лим.:"),
               boxesWithUnits({{integer(QStringLiteral("KMLIMIT"), 7), QStringLiteral("км")},
                               {integer(QStringLiteral("HLIMIT"), 5), QStringLiteral("ч")}}));

  // Every vehicle, the dismissed ones too; no picker: the vehicle list is this window's own.
  trailer_ = static_cast<LookupBox*>(takeField(
      FieldSpec::lookup(QStringLiteral("TRAILER"), QString(),
                        QStringLiteral("select CAR,STNUMBER,TRAILER,MARK from AVCAR"),
                        QStringLiteral("CAR"), QStringLiteral("STNUMBER"), QStringLiteral("AVCAR"),
                        QStringLiteral("DISMISS=0"), PickerId())));
  // The trailer lookup has no picker id, so its picker button is hidden.
  trailer_->button()->hide();
  trailerMark_ = new QLabel;
  trailerMark_->setObjectName(QStringLiteral("lblTrailerMark"));
  auto* trailerRow = new QHBoxLayout;
  trailerRow->addWidget(trailer_, 1);
  trailerRow->addWidget(trailerMark_, 1);
  left->addRow(QStringLiteral("Прицеп :"), trailerRow);
  // Choosing a trailer key refreshes its mark at once; recordShown does the same for each record
  // shown.
  connect(trailer_, &LookupBox::keyChosen, this, [this](int key) { showTrailerMark(key); });

  left->addRow(QStringLiteral("Нач. пробег :"),
               boxesWithUnits({{integer(QStringLiteral("STKM"), 8), QStringLiteral("км")},
                               {integer(QStringLiteral("STHOURS"), 6), QStringLiteral("ч")}}));
  left->addRow(QStringLiteral("Норма пробега :"),
               boxesWithUnits({{integer(QStringLiteral("KMNORM"), 8), QStringLiteral("км")},
                               {integer(QStringLiteral("HNORM"), 6), QStringLiteral("ч")}}));
  addFieldTo(left, FieldSpec::lookup(QStringLiteral("ROUTE"), QStringLiteral("Маршрут:"),
                                     QStringLiteral("select * from AVROUTE"),
                                     QStringLiteral("ROUTE"), QStringLiteral("NAME"),
                                     QStringLiteral("AVROUTE"), QString(), pickers::kRoute));
  addFieldTo(left, FieldSpec::lookup(QStringLiteral("CODFC"), QStringLiteral("Топливная карта:"),
                                     QStringLiteral("select * from FUELCARD"),
                                     QStringLiteral("CODFC"), QStringLiteral("NUM"),
                                     QStringLiteral("FUELCARD"), QString(), pickers::kFuelCard));
  // What a new waybill of the vehicle starts with; the waybill may name others.
  addFieldTo(left, kindChoice(QStringLiteral("COMMKIND"), QStringLiteral("Вид сообщения:"),
                              waybillkinds::communicationNames()));
  addFieldTo(left, kindChoice(QStringLiteral("CARRKIND"), QStringLiteral("Вид перевозки:"),
                              waybillkinds::carriageNames()));
  // The two check boxes are kept for the twoDriversBox and motorHoursBox accessors.
  two_ = addFlag(QStringLiteral("TWO"), QStringLiteral("Два водителя"), left);
  tmoto_ = addFlag(QStringLiteral("TMOTO"), QStringLiteral("Учет пробега в моточасах"), left);

  struct Plain {
    FieldSpec::Kind kind;
    const char* field;
    const char* label;
  };
  // These go to the right column in this order; field names are Latin-1, labels are UTF-8 because
  // they hold Cyrillic.
  const Plain plain[] = {
      {FieldSpec::Text, "ENGINE", "Номер двигателя :"},
      {FieldSpec::Text, "SHASSIS", "Номер шасси :"},
      {FieldSpec::Date, "SDATE", "Дата выпуска :"},
      {FieldSpec::Text, "FRAME", "Номер рамы :"},
      {FieldSpec::Text, "BODY", "Номер кузова :"},
      {FieldSpec::Integer, "ZDNKOD", "Код автомобиля в ЗДН :"},
      {FieldSpec::Text, "VIN", "Идентификационный номер(VIN)  :"},
      {FieldSpec::Text, "MODELTC", "Марка модель ТС  :"},
      {FieldSpec::Text, "TYPETC", "Наименование (тип ТС)  :"},
      {FieldSpec::Text, "CATEGORY", "Категория ТС (A,B,C,D,прицеп) :"},
      {FieldSpec::Integer, "POWR", "Мощность двигателя лс (кВт) :"},
      {FieldSpec::Text, "INVENT", "Инвентарный № :"},
      {FieldSpec::Number, "BALANS", "Балансовая стоимость:"},
      {FieldSpec::Number, "NORMA", "Норма амортизации %:"},
      {FieldSpec::Integer, "TANK", "Ёмкость бака:"},
  };
  for (const Plain& p : plain) {
    FieldSpec f = FieldSpec::of(p.kind, QString::fromLatin1(p.field), QString::fromUtf8(p.label));
    if (f.field == QLatin1String("NORMA")) f.decimals = 2;  // a percentage, to the hundredth
    addFieldTo(right, f);
  }
  // Per vehiclerules, empty keys and whole numbers become 0, weights 0.0, registration texts empty
  // and INVENT "-".
  controller().nullDefaults = vehiclerules::vehicleNullDefaults();
  resize(900, 620);
}

QString TfmEdAcar::trailerMarkText() const {
  return trailerMark_->text();
}

void TfmEdAcar::showTrailerMark(int trailer) {
  // Clearing first means a key of 0 or below, a vehicle without a mark row, or a failed query all
  // leave the label empty.
  trailerMark_->clear();
  if (trailer <= 0) return;
  try {
    // The query runs in the controller's reading transaction, not the context's.
    db::Query q(ctx_.db, &controller().readingTransaction());
    q.setSql(QStringLiteral(
        "select MR.NAME from AVCAR CR join AVMARK MR on MR.MARK=CR.MARK where CR.CAR=:CAR"));
    q.param(QStringLiteral("CAR")).setInt(trailer);
    q.open();
    if (!q.isEmpty()) trailerMark_->setText(q.field(0).asString().trimmed());
  } catch (const db::DbError& e) {
    statusBar()->showMessage(db::userMessage(e));
  }
}

void TfmEdAcar::recordShown() {
  // The mark is re-read from the stored TRAILER key for every record shown, and focus returns to
  // the name box.
  showTrailerMark(intValue(QStringLiteral("TRAILER")));
  nameEdit()->setFocus();
}

bool TfmEdAcar::BeforeSave() {
  // The base checks go first; an unmodified record is then accepted without any of the vehicle
  // checks below.
  if (!TfmEdVehicleBook::BeforeSave()) return false;
  const EditRecord& rec = controller().record();
  if (!rec.modified()) return true;
  // isOwnTrailer needs CAR above 0, e.g. CAR 12 with TRAILER 12 is refused and focus goes to the
  // trailer box; with CAR 0 the check never refuses.
  if (vehiclerules::isOwnTrailer(intValue(QStringLiteral("CAR")),
                                 intValue(QStringLiteral("TRAILER")))) {
    msg::warning(vehiclerules::kOwnTrailer, QStringLiteral("Внимание"));
    trailer_->setFocus();
    return false;
  }
  const vehiclerules::ScheduleProblem schedule = vehiclerules::checkSchedule(rec);
  if (!schedule.field.isEmpty()) {
    msg::warning(schedule.message, QStringLiteral("Внимание"));
    // Focus goes to the first out-of-range box, in checkSchedule's table order.
    if (QWidget* w = fieldWidget(schedule.field)) w->setFocus();
    return false;
  }
  // A second vehicle in service under the same number is most likely a slip: ask, as for a
  // waybill number met twice.
  const QString number = rec.value(QStringLiteral("STNUMBER")).toString();
  // For an existing vehicle the query runs only when the number differs ignoring case and end
  // blanks: "a123bc " against "A123BC" counts as unchanged and skips the query.
  const bool numberChanged =
      rec.isNew() ||
      number.trimmed().compare(rec.originalValue(QStringLiteral("STNUMBER")).toString().trimmed(),
                               Qt::CaseInsensitive) != 0;
  if (numberChanged) {
    try {
      // The question defaults to No; declining cancels the save.
      if (vehiclerules::stateNumberInService(ctx_.db, controller().readingTransaction(),
                                             intValue(QStringLiteral("CAR")), number) &&
          !msg::confirm(vehiclerules::duplicateStateNumberQuestion(number),
                        QStringLiteral("Запрос на действие"), msg::No)) {
        nameEdit()->setFocus();
        return false;
      }
    } catch (const db::DbError& e) {
      // A database error here refuses the save, so a failed query never lets a possible duplicate
      // through.
      msg::error(db::userMessage(e));
      return false;
    }
  }
  return true;
}

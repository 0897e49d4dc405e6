/*
 * Editor window for one AVRIDES ride of a waybill, built like the client-line editor but with
 * loads, a tonne-km figure and a fuel norm. The norm fields and flags sit in a hidden group; their
 * values stay in the record and are saved with it. RecordOpened reads the waybill and the norm
 * input into waybill_ and normBase_, and recomputeNorm later combines these with the record to
 * rewrite NORM. That happens for a new ride, when a flag changes, when a load field is left, and
 * when a rule result asks for it. registerRideWindows wires this editor, the client-line editor
 * and the tonne-km list into the window openers.
 */
#include "waybills/rides/ui/fmedaplrideline.h"

#include "framework/editrecord.h"
#include "framework/pickers.h"
#include "framework/ui/datefield.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/lookupbox.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/editor/headerdata.h"
#include "waybills/editor/ui/lineboxes.h"
#include "waybills/fuel/normdata.h"
#include "waybills/rides/ridesdata.h"
#include "waybills/rides/ui/fmedaplcli.h"
#include "waybills/rides/ui/fmtonnekm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using namespace lineboxes;

namespace {

// The columns a saved ride never leaves empty; the dates are refused instead.
const char* const kZeroWhenNull[] = {
    "WORKTYPE", "HIN",  "MINUTIN", "HOUT",    "MOUT",   "KMIN", "KMOUT",    "DAYS",   "HOURS",
    "MINUTES",  "KM",   "PASSNUM", "KMCARGO", "NHOURS", "NMIN", "REPHOURS", "REPMIN", "SHIPHR",
    "SHIPMIN",  "HOLI", "WINTER",  "COUNTRY", "SAIL",   "POMP", "ISTRAIL",  "ROLL",   "PASS"};

// The flags of the norm: field and caption.
const std::pair<const char*, const char*> kFlags[] = {{"HOLI", "Вых.(праздник)"},
                                                      {"WINTER", "Зимн время"},
                                                      {"COUNTRY", "За городом"},
                                                      {"POMP", "С насосом"},
                                                      {"PASS", "На перевалах"},
                                                      {"ROLL", "Разогрев двигателя"},
                                                      {"SAIL", "Обкатка двигателя"},
                                                      {"ISTRAIL", "С прицепом"},
                                                      {"STOP", "Частые остановки в городе"}};

}  // namespace

// Rows are added top to bottom: work period, totals with night hours, odometer, work kind, loads,
// cargo km and tonne-km. The hidden norm group goes into body() at index 1, below this grid.
TfmEdAplRides::TfmEdAplRides(FrameworkContext& ctx, QWidget* parent)
    : TfmEdWaybillLine(ctx, QStringLiteral("fmEdAplRides"), parent) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  body()->insertLayout(0, grid);
  int row = 0;
  const auto line = [&](const QString& caption) {
    grid->addWidget(new QLabel(caption), row, 0);
    auto* l = new QHBoxLayout;
    grid->addLayout(l, row++, 1);
    return l;
  };
  // Returns the box so a caller can adjust it; tabStop false leaves the box reachable by click
  // only.
  const auto box = [&](QHBoxLayout* l, const FieldSpec& spec, int chars, bool tabStop = true) {
    QLineEdit* e = numberBox(this, chars);
    bindWidget(spec, e);
    if (!tabStop) e->setFocusPolicy(Qt::ClickFocus);
    l->addWidget(e);
    return e;
  };
  const auto date = [&](QHBoxLayout* l, const char* field) {
    auto* d = new DateField(this);
    bindWidget(FieldSpec::of(FieldSpec::Date, QString::fromLatin1(field), {}), d);
    l->addWidget(d);
  };
  // Lays out an hour box, a "." unit and a minute box, each bound as an integer field.
  const auto time = [&](QHBoxLayout* l, const char* h, const char* m) {
    box(l, integerField(QString::fromLatin1(h)), 2);
    l->addWidget(unit(QStringLiteral(".")));
    box(l, integerField(QString::fromLatin1(m)), 2);
  };

  QHBoxLayout* work = line(QStringLiteral("Время работы : c"));
  date(work, "DATEIN");
  time(work, "HIN", "MINUTIN");
  work->addWidget(unit(QStringLiteral("по")));
  date(work, "DATEOUT");
  time(work, "HOUT", "MOUT");
  work->addStretch(1);

  // The day totals and night hours are built without a tab stop, so Tab goes from the times
  // straight to the odometer.
  QHBoxLayout* total = line(QStringLiteral("Всего :"));
  box(total, integerField(QStringLiteral("HOURS")), 3, false);
  total->addWidget(unit(QStringLiteral("ч")));
  box(total, integerField(QStringLiteral("MINUTES")), 2, false);
  total->addWidget(unit(QStringLiteral("м")));
  total->addSpacing(24);
  total->addWidget(new QLabel(QStringLiteral("Ночные")));
  box(total, integerField(QStringLiteral("NHOURS")), 3, false);
  total->addWidget(unit(QStringLiteral("ч")));
  box(total, integerField(QStringLiteral("NMIN")), 2, false);
  total->addWidget(unit(QStringLiteral("м")));
  total->addStretch(1);

  QHBoxLayout* odometer = line(QStringLiteral("Километраж :"));
  box(odometer, integerField(QStringLiteral("KMIN")), 8);
  odometer->addWidget(unit(QStringLiteral("---")));
  box(odometer, integerField(QStringLiteral("KMOUT")), 8);
  odometer->addSpacing(24);
  odometer->addWidget(new QLabel(QStringLiteral("Всего :")));
  box(odometer, integerField(QStringLiteral("KM")), 6, false);
  odometer->addWidget(unit(QStringLiteral("км")));
  odometer->addStretch(1);

  QHBoxLayout* kind = line(QStringLiteral("Вид работы :"));
  const FieldSpec workKind =
      FieldSpec::lookup(QStringLiteral("WORKTYPE"), {}, QStringLiteral("select * from AVKINDWORK"),
                        QStringLiteral("WORKTYPE"), QStringLiteral("NAME"),
                        QStringLiteral("AVKINDWORK"), QString(), pickers::kWorkKind);
  kind->addWidget(bindWidget(workKind, new LookupBox(ctx_, workKind, this))->widget(), 1);

  QHBoxLayout* tonnes = line(QStringLiteral("Перевезено тонн :"));
  box(tonnes, quantityField(QStringLiteral("TONN"), 3), 8);
  tonnes->addWidget(unit(QStringLiteral("тн")));
  tonnes->addStretch(1);
  QHBoxLayout* motoh = line(QStringLiteral("Моточасов :"));
  box(motoh, quantityField(QStringLiteral("MOTOH"), 2), 8);
  motoh->addWidget(unit(QStringLiteral("мч.")));
  motoh->addStretch(1);
  QHBoxLayout* cargo = line(QStringLiteral("Км с грузом :"));
  box(cargo, integerField(QStringLiteral("KMCARGO")), 8);
  cargo->addStretch(1);
  QHBoxLayout* tnkm = line(QStringLiteral("Тоннокилом. :"));
  auto* figure = new QLabel(this);
  figure->setObjectName(QStringLiteral("lblTonneKm"));
  figure->setMinimumWidth(figure->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
  figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Builds a one-ride RideRow from TONN and KMCARGO and shows rides::totalsOf's tonne-km for it.
  // TONN is used only when it holds a Decimal4; otherwise the ride keeps its default tonnes.
  bindWidget(FieldSpec::computed(QStringLiteral("TNKM_LINE"),
                                 [](const EditRecord& r) {
                                   rides::RideRow ride;
                                   const QVariant t = r.value(QStringLiteral("TONN"));
                                   if (t.userType() == qMetaTypeId<Decimal4>())
                                     ride.tonn = t.value<Decimal4>();
                                   ride.kmcargo = r.value(QStringLiteral("KMCARGO")).toInt();
                                   const Decimal4 sum = rides::totalsOf({ride}).tonneKm;
                                   // The integer division drops the fraction, so a tonne-km of
                                   // 12.75 shows as 12.
                                   return QString::number(sum.raw() / Decimal4::kScale);
                                 }),
             figure);
  tnkm->addWidget(figure);
  tnkm->addWidget(unit(QStringLiteral("тнкм")));
  tnkm->addStretch(1);
  grid->setColumnStretch(1, 1);

  // Kept in the record, taken from the waybill: not shown.
  auto* norms = new QGroupBox(QStringLiteral("Расчет норм ГСМ"), this);
  norms->setObjectName(QStringLiteral("gbNorms"));
  auto* ng = new QGridLayout(norms);
  auto* hidden = new QHBoxLayout;
  ng->addLayout(hidden, 0, 0, 1, 3);
  hidden->addWidget(new QLabel(QStringLiteral("Ремонт :")));
  time(hidden, "REPHOURS", "REPMIN");
  hidden->addWidget(new QLabel(QStringLiteral("Погр/разгр :")));
  time(hidden, "SHIPHR", "SHIPMIN");
  hidden->addWidget(new QLabel(QStringLiteral("Кол-во перевалов :")));
  box(hidden, integerField(QStringLiteral("PASSNUM")), 3);
  hidden->addWidget(new QLabel(QStringLiteral("Процент зимней нормы")));
  box(hidden, integerField(QStringLiteral("WINPERSENT")), 3);
  // flagRow starts at 1, so the first flag lands at row 1, column 1, and the ninth at 9 / 3 + 1 =
  // row 4, column 0. Rows 1 to 4 hold the flags, between the line in row 0 and the norm in row 5.
  int flagRow = 1;
  for (const auto& [field, caption] : kFlags) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), norms);
    FieldBinding* b =
        bindWidget(FieldSpec::of(FieldSpec::Check, QString::fromLatin1(field), {}), c);
    // A flag change recomputes NORM at once, not on leaving the box.
    connect(b, &FieldBinding::changed, this, [this] { recomputeNorm(); });
    ng->addWidget(c, flagRow / 3 + 1, flagRow % 3);
    ++flagRow;
  }
  auto* normLine = new QHBoxLayout;
  normLine->addWidget(new QLabel(QStringLiteral("Израсходовано ГСМ по норме :")));
  box(normLine, quantityField(QStringLiteral("NORM")), 10);
  ng->addLayout(normLine, 5, 0, 1, 3);
  waybillNorm_ = new QLabel(norms);
  ridesNorm_ = new QLabel(norms);
  ng->addWidget(new QLabel(QStringLiteral("Израсх. ГСМ по норме из п/л :")), 6, 0);
  ng->addWidget(waybillNorm_, 6, 1);
  ng->addWidget(new QLabel(QStringLiteral("Израсх. ГСМ по норме из оборотной :")), 7, 0);
  ng->addWidget(ridesNorm_, 7, 1);
  norms->hide();
  body()->insertWidget(1, norms);

  // The listed columns default to integer 0 and TONN, MOTOH and NORM to a default Decimal4.
  // WINPERSENT and STOP are in neither list and get no default.
  for (const char* f : kZeroWhenNull) controller().nullDefaults.insert(QString::fromLatin1(f), 0);
  for (const char* f : {"TONN", "MOTOH", "NORM"})
    controller().nullDefaults.insert(QString::fromLatin1(f), QVariant::fromValue(Decimal4()));
  installRules();
}

// As in the client-line editor, the roadlist is a literal in the insert and update, and the update
// finds the row by OLD_RIDES. Here the SQL also carries the norm flags, WINPERSENT, STOP and NORM.
TEdRefParams TfmEdAplRides::params(int roadlist) {
  const QString rl = QString::number(roadlist);
  TEdRefParams p;
  p.Rights = rights::kAll;
  p.TableName = QStringLiteral("AVRIDES");
  p.KeyField = QStringLiteral("RIDES");
  p.NameField = QStringLiteral("RIDES");
  p.SelectList = QStringLiteral("*");
  p.EditorCaption = QStringLiteral("Обратная сторона.");
  p.KeyProcName = QStringLiteral("GET_AVRIDES_ID");
  p.InsertSql =
      QStringLiteral(
          "insert into AVRIDES (RIDES,ROADLIST,WORKTYPE,DATEIN,DATEOUT,HIN,MINUTIN,HOUT,MOUT,KMIN,"
          "KMOUT,DAYS,HOURS,MINUTES,KM,PASSNUM,KMCARGO,TONN,MOTOH,NORM,NHOURS,NMIN,REPHOURS,"
          "REPMIN,SHIPHR,SHIPMIN,HOLI,WINTER,COUNTRY,SAIL,POMP,ISTRAIL,ROLL,PASS,WINPERSENT, "
          "STOP) values (:RIDES,") +
      rl +
      QStringLiteral(
          ",:WORKTYPE,:DATEIN,:DATEOUT,:HIN,:MINUTIN,:HOUT,:MOUT,:KMIN,:KMOUT,:DAYS,:HOURS,"
          ":MINUTES,:KM,:PASSNUM,:KMCARGO,:TONN,:MOTOH,:NORM,:NHOURS,:NMIN,:REPHOURS,:REPMIN,"
          ":SHIPHR,:SHIPMIN,:HOLI,:WINTER,:COUNTRY,:SAIL,:POMP,:ISTRAIL,:ROLL,:PASS,:WINPERSENT, "
          ":STOP)");
  p.ModifySql =
      QStringLiteral("update AVRIDES set ROADLIST=") + rl +
      QStringLiteral(
          ",WORKTYPE=:WORKTYPE,DATEIN=:DATEIN,DATEOUT=:DATEOUT,HIN=:HIN,MINUTIN=:MINUTIN,"
          "HOUT=:HOUT,MOUT=:MOUT,KMIN=:KMIN,KMOUT=:KMOUT,DAYS=:DAYS,HOURS=:HOURS,MINUTES=:MINUTES,"
          "KM=:KM,PASSNUM=:PASSNUM,KMCARGO=:KMCARGO,TONN=:TONN,MOTOH=:MOTOH,NORM=:NORM,"
          "NHOURS=:NHOURS,NMIN=:NMIN,REPHOURS=:REPHOURS,REPMIN=:REPMIN,SHIPHR=:SHIPHR,"
          "SHIPMIN=:SHIPMIN,HOLI=:HOLI,WINTER=:WINTER,COUNTRY=:COUNTRY,SAIL=:SAIL,POMP=:POMP,"
          "ISTRAIL=:ISTRAIL,ROLL=:ROLL,PASS=:PASS,WINPERSENT=:WINPERSENT, STOP=:STOP where "
          "RIDES=:OLD_RIDES");
  p.DeleteSql = QStringLiteral("delete from AVRIDES where RIDES=:RIDES");
  p.RefreshSql = QStringLiteral("select * from AVRIDES where RIDES=:RIDES");
  return p;
}

int TfmEdAplRides::ExecuteLine(int roadlist, int car, int key) {
  return runLine(params(roadlist), roadlist, car, key);
}

// waybill_ is read first because the norm input takes its trailer and newRide takes the whole
// waybill. card_ is also set before newRide. Only a new ride gets start values and a fresh NORM;
// an existing ride keeps its saved NORM until a rule or flag recomputes it.
void TfmEdAplRides::RecordOpened() {
  EditRecord& rec = controller().record();
  db::Transaction& tr = ctx_.readTransaction();
  try {
    waybill_ = rides::readRideWaybill(ctx_.db, tr, roadlist_);
    headerrules::DbHeaderData data(ctx_.db, tr);
    card_ = car_ > 0 ? data.vehicleCard(car_) : std::nullopt;
    normBase_ = norm::gatherRideNormInput(ctx_.db, tr, roadlist_, car_, waybill_.trailer);
    if (rec.isNew()) {
      const rides::EarlierRides earlier = rides::readEarlierRides(ctx_.db, tr, roadlist_);
      headerrules::applyChanges(rides::newRide(waybill_, earlier, card_, settingsOf(ctx_)), rec);
      recomputeNorm();
    }
  } catch (const db::DbError& e) {
    // After a database error the remaining steps of the try block are skipped, but the norm labels
    // are still shown.
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  showNormLabels();
}

// The first label shows the waybill's NORM to two decimals, or nothing when the waybill row is
// missing. The query object is closed and reused, so the parameter has to be set again for the
// second SQL. That SQL sums NORM over the rides saved for this waybill.
void TfmEdAplRides::showNormLabels() {
  try {
    db::Query q(ctx_.db, &ctx_.readTransaction());
    q.setSql(QStringLiteral("select NORM from AVROADLIST where ROADLIST=:p_road"));
    q.param(QStringLiteral("p_road")).setInt(roadlist_);
    q.open();
    waybillNorm_->setText(q.isEmpty() ? QString() : q.field(0).asDecimal().toString(2));
    q.close();
    q.setSql(QStringLiteral("select SUM(NORM) as NORMSUM from AVRIDES where ROADLIST=:p_road"));
    q.param(QStringLiteral("p_road")).setInt(roadlist_);
    q.open();
    ridesNorm_->setText(q.field(0).asDecimal().toString(2));
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

// Needs normBase_ and waybill_ from RecordOpened. It writes the result into NORM and refreshes the
// widgets, so the hidden NORM box and anything bound to it show the new value.
void TfmEdAplRides::recomputeNorm() {
  EditRecord& rec = controller().record();
  const Decimal4 n =
      rides::rideNorm(normBase_, rides::readRideForNorm(rec), waybill_, countNumberOf(ctx_));
  rec.setValue(QStringLiteral("NORM"), QVariant::fromValue(n));
  refreshFields();
}

// Unlike the client version, the norm is recomputed when the result asks for it, after its changes
// are in the record, so the new NORM uses them.
LeaveResult TfmEdAplRides::apply(const rides::RuleResult& result) {
  if (result.leave == LeaveResult::Restore) return LeaveResult::Restore;
  headerrules::applyChanges(result, controller().record());
  if (result.recomputeNorm) recomputeNorm();
  refreshFields();
  return result.leave;
}

void TfmEdAplRides::installRules() {
  const auto rule = [this](const char* field, std::function<LeaveResult(const LeaveEvent&)> run) {
    setLeaveRule(QString::fromLatin1(field), LeaveRule{std::move(run), false, false});
  };
  const auto period = [this] { return rides::readPeriod(controller().record()); };
  // The start date uses the ride-specific rule with the full settings; the end date, times and
  // odometer use the shared line rules with the ride night kind.
  rule("DATEIN", [=, this](const LeaveEvent& e) {
    return apply(rides::onRideStartDate(period(), e.left.toDate(), card_, settingsOf(ctx_)));
  });
  rule("DATEOUT", [=, this](const LeaveEvent& e) {
    return apply(rides::onLineEndDate(period(), e.left.toDate(), card_, settingsOf(ctx_).night,
                                      rides::kRideNight));
  });
  for (const char* f : {"HIN", "MINUTIN", "HOUT", "MOUT"}) {
    rule(f, [=, this](const LeaveEvent&) {
      return apply(rides::onLineTimes(period(), card_, settingsOf(ctx_).night, rides::kRideNight));
    });
  }
  // KM is included here, so editing the total directly also goes through the odometer rule.
  for (const char* f : {"KMIN", "KMOUT", "KM"})
    rule(f, [=, this](const LeaveEvent&) { return apply(rides::onLineOdometer(period(), true)); });
  // These fields feed the norm; leaving one recomputes NORM and always accepts the value.
  for (const char* f : {"TONN", "MOTOH", "KMCARGO", "PASSNUM", "WINPERSENT"}) {
    rule(f, [this](const LeaveEvent&) {
      recomputeNorm();
      return LeaveResult::Accept;
    });
  }
}

bool TfmEdAplRides::BeforeSave() {
  // Same order as the client editor: the focused field's rule runs first, and bad dates are
  // refused with a warning and focus on the named field.
  if (!runFocusedLeaveRule()) return false;
  const rides::Period p = rides::readPeriod(controller().record());
  if (const auto refusal = rides::lineDatesProblem(p.datein, p.dateout)) {
    msg::warning(refusal->message, QStringLiteral("Внимание"));
    if (QWidget* w = fieldWidget(refusal->field)) w->setFocus();
    return false;
  }
  return true;
}

// Each opener builds the editor on the stack and returns ExecuteLine's result. The editor is
// destroyed when the opener returns. The tonne-km list is registered last.
void registerRideWindows() {
  registerOpener(openers::kEditRideLine,
                 [](FrameworkContext& ctx, const openers::RideLine& args, QWidget* parent) {
                   TfmEdAplRides editor(ctx, parent);
                   return editor.ExecuteLine(args.roadlist, args.car, args.line);
                 });
  registerOpener(openers::kEditClientLine,
                 [](FrameworkContext& ctx, const openers::ClientLine& args, QWidget* parent) {
                   TfmEdAplCli editor(ctx, parent);
                   return editor.ExecuteLine(args.roadlist, args.car, args.line);
                 });
  registerTonneKmList();
}

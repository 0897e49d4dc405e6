/*
 * Editor window for one AVRIDESCLI client-service line of a waybill. The constructor lays out the
 * bound fields and a box of totals, gives listed columns a zero default, and installs rules that
 * run when a date, time or odometer field is left. RecordOpened loads the vehicle card and, for a
 * new line only, fills start values from the waybill and its earlier client lines, then shows the
 * totals. Each rule passes the current period to a rides:: function, and apply writes the result
 * back into the record. BeforeSave runs the focused field's rule and refuses a save with bad
 * dates.
 */
#include "waybills/rides/ui/fmedaplcli.h"

#include "framework/editrecord.h"
#include "framework/ui/datefield.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/lookupbox.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/editor/headerdata.h"
#include "waybills/editor/ui/lineboxes.h"
#include "waybills/rides/ridesdata.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using namespace lineboxes;

namespace {

// The constructor gives each of these columns a null default of 0. DATEIN and DATEOUT are not
// listed; BeforeSave checks the dates through rides::lineDatesProblem instead.
const char* const kZeroWhenNull[] = {"CLIENT", "HIN",   "MINUTIN", "HOUT",    "MOUT",  "KMIN",
                                     "KMOUT",  "DAYS",  "HOURS",   "MINUTES", "KM",    "HNIG",
                                     "MNIG",   "HSHIP", "MSHIP",   "HNULL",   "MNULL", "KMNULL",
                                     "ROUTE",  "CARGO", "OBJECTB"};

// Formats a minute count as hours and zero-padded minutes, e.g. 125 gives "2 ч 05 м".
QString hoursText(int minutes) {
  return QStringLiteral("%1 ч %2 м").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The field grid goes in at index 0 of body() and the totals box at index 1, so the totals sit
// below the fields.
TfmEdAplCli::TfmEdAplCli(FrameworkContext& ctx, QWidget* parent)
    : TfmEdWaybillLine(ctx, QStringLiteral("fmEdAplCli"), parent) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  body()->insertLayout(0, grid);
  int row = 0;
  // Puts the caption in column 0 and returns a new row layout in column 1. row is captured by
  // reference, so each call moves down one grid row.
  const auto line = [&](const QString& caption) {
    grid->addWidget(new QLabel(caption), row, 0);
    auto* l = new QHBoxLayout;
    grid->addLayout(l, row++, 1);
    return l;
  };
  // With tabStop false the box gets Qt::ClickFocus, so Tab skips it while a click still reaches
  // it; the totals HOURS, MINUTES and KM are built this way.
  const auto box = [&](QHBoxLayout* l, const char* field, int chars, bool tabStop = true) {
    QLineEdit* e = numberBox(this, chars);
    bindWidget(integerField(QString::fromLatin1(field)), e);
    if (!tabStop) e->setFocusPolicy(Qt::ClickFocus);
    l->addWidget(e);
  };
  const auto date = [&](QHBoxLayout* l, const char* field) {
    auto* d = new DateField(this);
    bindWidget(FieldSpec::of(FieldSpec::Date, QString::fromLatin1(field), {}), d);
    l->addWidget(d);
  };
  // Each lookup gets a row of its own, and the box takes the spare width through stretch 1.
  const auto lookup = [&](const QString& caption, const FieldSpec& spec) {
    QHBoxLayout* l = line(caption);
    l->addWidget(bindWidget(spec, new LookupBox(ctx_, spec, this))->widget(), 1);
  };

  // Only clients with DISMISS=0 are offered, ordered by CLIENT.
  lookup(
      QStringLiteral("Клиент :"),
      FieldSpec::lookup(QStringLiteral("CLIENT"), {},
                        QStringLiteral("select * from AVCLIENT where DISMISS=0 order by CLIENT"),
                        QStringLiteral("CLIENT"), QStringLiteral("NAME"),
                        QStringLiteral("AVCLIENT"), QStringLiteral("DISMISS=0"), pickers::kClient));
  QHBoxLayout* work = line(QStringLiteral("Время работы : c"));
  date(work, "DATEIN");
  box(work, "HIN", 2);
  work->addWidget(unit(QStringLiteral(".")));
  box(work, "MINUTIN", 2);
  work->addWidget(unit(QStringLiteral("по")));
  date(work, "DATEOUT");
  box(work, "HOUT", 2);
  work->addWidget(unit(QStringLiteral(".")));
  box(work, "MOUT", 2);
  work->addStretch(1);
  QHBoxLayout* total = line(QStringLiteral("Всего :"));
  box(total, "HOURS", 3, false);
  total->addWidget(unit(QStringLiteral("ч")));
  box(total, "MINUTES", 2, false);
  total->addWidget(unit(QStringLiteral("мин")));
  total->addStretch(1);
  QHBoxLayout* odometer = line(QStringLiteral("Километраж :"));
  box(odometer, "KMIN", 8);
  odometer->addWidget(unit(QStringLiteral("---")));
  box(odometer, "KMOUT", 8);
  odometer->addSpacing(24);
  odometer->addWidget(new QLabel(QStringLiteral("Всего :")));
  box(odometer, "KM", 6, false);
  odometer->addWidget(unit(QStringLiteral("км")));
  odometer->addStretch(1);
  lookup(QStringLiteral("Вид груза :"),
         FieldSpec::lookup(QStringLiteral("CARGO"), {}, QStringLiteral("select * from AVCARGO "),
                           QStringLiteral("CARGO"), QStringLiteral("NAME"),
                           QStringLiteral("AVCARGO"), QString(), pickers::kCargo));
  lookup(QStringLiteral("Маршрут :"),
         FieldSpec::lookup(QStringLiteral("ROUTE"), {}, QStringLiteral("select * from AVROUTE "),
                           QStringLiteral("ROUTE"), QStringLiteral("NAME"),
                           QStringLiteral("AVROUTE"), QString(), pickers::kRoute));
  lookup(QStringLiteral("Обьект :"),
         FieldSpec::lookup(QStringLiteral("OBJECTB"), {}, QStringLiteral("select * from AVOBJ"),
                           QStringLiteral("AVOBJ"), QStringLiteral("NAME"), QStringLiteral("AVOBJ"),
                           QString(), pickers::kObject));
  grid->setColumnStretch(1, 1);

  // What the waybill says, and what its client lines add up to.
  auto* info = new QGroupBox(this);
  auto* ig = new QGridLayout(info);
  // Each figure label is right-aligned and at least as wide as "0000 ч 00 м", so the box does not
  // resize as the numbers change.
  const auto figure = [info] {
    auto* l = new QLabel(info);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("0000 ч 00 м")));
    return l;
  };
  waybillKm_ = figure();
  waybillTime_ = figure();
  linesKm_ = figure();
  linesTime_ = figure();
  waybillKm_->setObjectName(QStringLiteral("lblWaybillKm"));
  linesKm_->setObjectName(QStringLiteral("lblLinesKm"));
  linesTime_->setObjectName(QStringLiteral("lblLinesTime"));
  ig->addWidget(new QLabel(QStringLiteral("Согласно п/л :")), 0, 0);
  ig->addWidget(new QLabel(QStringLiteral("Пройдено км :")), 0, 1);
  ig->addWidget(waybillKm_, 0, 2);
  ig->addWidget(new QLabel(QStringLiteral("Отраб. времени :")), 0, 3);
  ig->addWidget(waybillTime_, 0, 4);
  ig->addWidget(new QLabel(QStringLiteral("Клиент. часть :")), 1, 0);
  ig->addWidget(new QLabel(QStringLiteral("Пройдено км :")), 1, 1);
  ig->addWidget(linesKm_, 1, 2);
  ig->addWidget(new QLabel(QStringLiteral("Отраб. времени :")), 1, 3);
  ig->addWidget(linesTime_, 1, 4);
  ig->setColumnStretch(5, 1);
  body()->insertWidget(1, info);

  // The zero defaults are set before the rules are installed, and both happen after the widgets
  // are bound.
  for (const char* f : kZeroWhenNull) controller().nullDefaults.insert(QString::fromLatin1(f), 0);
  installRules();
}

// The roadlist goes into InsertSql and ModifySql as a literal number, so a saved line always
// belongs to this waybill. For roadlist 17 the insert reads "values (:RIDESCLI,17,:CLIENT,...".
// ModifySql finds the row by OLD_RIDESCLI, and new keys come from GET_AVRIDESCLI_ID.
TEdRefParams TfmEdAplCli::params(int roadlist) {
  const QString rl = QString::number(roadlist);
  TEdRefParams p;
  p.Rights = rights::kAll;
  p.TableName = QStringLiteral("AVRIDESCLI");
  p.KeyField = QStringLiteral("RIDESCLI");
  p.NameField = QStringLiteral("RIDESCLI");
  p.SelectList = QStringLiteral("*");
  p.EditorCaption = QStringLiteral("Ездки(клиенты).");
  p.KeyProcName = QStringLiteral("GET_AVRIDESCLI_ID");
  p.InsertSql =
      QStringLiteral(
          "insert into AVRIDESCLI (RIDESCLI,ROADLIST,CLIENT,DATEIN,DATEOUT,HIN,MINUTIN,HOUT,MOUT,"
          "KMIN,KMOUT,DAYS,HOURS,MINUTES,KM,HNIG,MNIG,HSHIP,MSHIP,HNULL,MNULL,KMNULL,ROUTE,CARGO,"
          "OBJECTB) values (:RIDESCLI,") +
      rl +
      QStringLiteral(
          ",:CLIENT,:DATEIN,:DATEOUT,:HIN,:MINUTIN,:HOUT,:MOUT,:KMIN,:KMOUT,:DAYS,:HOURS,"
          ":MINUTES,:KM,:HNIG,:MNIG,:HSHIP,:MSHIP,:HNULL,:MNULL,:KMNULL,:ROUTE,:CARGO,:OBJECTB)");
  p.ModifySql =
      QStringLiteral("update AVRIDESCLI set ROADLIST=") + rl +
      QStringLiteral(
          ",CLIENT=:CLIENT,DATEIN=:DATEIN,DATEOUT=:DATEOUT,HIN=:HIN,MINUTIN=:MINUTIN,HOUT=:HOUT,"
          "MOUT=:MOUT,KMIN=:KMIN,KMOUT=:KMOUT,DAYS=:DAYS,HOURS=:HOURS,MINUTES=:MINUTES,KM=:KM,"
          "HNIG=:HNIG,MNIG=:MNIG,HSHIP=:HSHIP,MSHIP=:MSHIP,HNULL=:HNULL,MNULL=:MNULL,"
          "KMNULL=:KMNULL,ROUTE=:ROUTE,CARGO=:CARGO,OBJECTB=:OBJECTB where RIDESCLI=:OLD_RIDESCLI");
  p.DeleteSql = QStringLiteral("delete from AVRIDESCLI where RIDESCLI=:RIDESCLI");
  p.RefreshSql = QStringLiteral("select * from AVRIDESCLI where RIDESCLI=:RIDESCLI");
  return p;
}

int TfmEdAplCli::ExecuteLine(int roadlist, int car, int key) {
  // The result is whatever runLine returns; the header gives its meaning (the key held on close,
  // -1 for none).
  return runLine(params(roadlist), roadlist, car, key);
}

// Reads run in the context's read transaction. card_ is looked up only when car_ is positive and
// is std::nullopt otherwise. An existing line is left as loaded; only a new one gets start values
// from clientlines::newClientLine.
void TfmEdAplCli::RecordOpened() {
  EditRecord& rec = controller().record();
  db::Transaction& tr = ctx_.readTransaction();
  try {
    headerrules::DbHeaderData data(ctx_.db, tr);
    card_ = car_ > 0 ? data.vehicleCard(car_) : std::nullopt;
    if (rec.isNew()) {
      headerrules::applyChanges(
          clientlines::newClientLine(clientlines::readClientWaybill(ctx_.db, tr, roadlist_),
                                     clientlines::readEarlierLines(ctx_.db, tr, roadlist_), card_,
                                     settingsOf(ctx_).night),
          rec);
    }
  } catch (const db::DbError& e) {
    // A database error is reported and skips the rest of the try block, but the totals are still
    // refreshed below.
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  showFigures();
}

// The waybill's time is HOURS * 60 + MINUTES, e.g. 8 and 30 give 510 and show as "8 ч 30 м". With
// no waybill row the two waybill labels keep their earlier text. The client-line figures come from
// clientlines::readTotals.
void TfmEdAplCli::showFigures() {
  try {
    db::Transaction& tr = ctx_.readTransaction();
    db::Query q(ctx_.db, &tr);
    q.setSql(QStringLiteral("select KM,HOURS,MINUTES from AVROADLIST where ROADLIST=:RL"));
    q.param(QStringLiteral("RL")).setInt(roadlist_);
    q.open();
    if (!q.isEmpty()) {
      waybillKm_->setText(QString::number(q.field(0).asInt()));
      waybillTime_->setText(
          hoursText(static_cast<int>(q.field(1).asInt() * 60 + q.field(2).asInt())));
    }
    const clientlines::Totals t = clientlines::readTotals(ctx_.db, tr, roadlist_);
    linesKm_->setText(QString::number(t.km));
    linesTime_->setText(hoursText(t.workMinutes));
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

void TfmEdAplCli::showEvent(QShowEvent* e) {
  TfmAbstrEdRef::showEvent(e);
  // Focus is set after the base class has handled the show, so the window opens on the client
  // field when that field has a widget.
  if (QWidget* client = fieldWidget(QStringLiteral("CLIENT"))) client->setFocus();
}

// A Restore result comes back without touching the record. Any other result has its changes
// written into the record and the widgets refreshed before the leave result is returned.
LeaveResult TfmEdAplCli::apply(const headerrules::RuleResult& result) {
  if (result.leave == LeaveResult::Restore) return LeaveResult::Restore;
  headerrules::applyChanges(result, controller().record());
  refreshFields();
  return result.leave;
}

// Each rule is bound to one field name through setLeaveRule and runs when that field is left.
void TfmEdAplCli::installRules() {
  const auto rule = [this](const char* field, std::function<LeaveResult(const LeaveEvent&)> run) {
    setLeaveRule(QString::fromLatin1(field), LeaveRule{std::move(run), false, false});
  };
  // The period and the night setting are read afresh at every call, so a rule sees the record's
  // current values, not those from when the rules were installed.
  const auto period = [this] { return rides::readPeriod(controller().record()); };
  const auto night = [this] { return settingsOf(ctx_).night; };
  rule("DATEIN", [=, this](const LeaveEvent& e) {
    return apply(
        rides::onLineStartDate(period(), e.left.toDate(), card_, night(), rides::kClientNight));
  });
  rule("DATEOUT", [=, this](const LeaveEvent& e) {
    return apply(
        rides::onLineEndDate(period(), e.left.toDate(), card_, night(), rides::kClientNight));
  });
  // Leaving any of the four time fields runs the same onLineTimes rule, with the client night
  // kind.
  for (const char* f : {"HIN", "MINUTIN", "HOUT", "MOUT"}) {
    rule(f, [=, this](const LeaveEvent&) {
      return apply(rides::onLineTimes(period(), card_, night(), rides::kClientNight));
    });
  }
  // Only KMIN and KMOUT get the odometer rule here, passing false; the ride editor also covers KM
  // and passes true.
  for (const char* f : {"KMIN", "KMOUT"})
    rule(f, [=, this](const LeaveEvent&) { return apply(rides::onLineOdometer(period(), false)); });
}

bool TfmEdAplCli::BeforeSave() {
  // The focused field's rule runs first, so a value typed but never left is handled before the
  // save; if that rule refuses, the save stops.
  if (!runFocusedLeaveRule()) return false;
  const rides::Period p = rides::readPeriod(controller().record());
  // When the dates are refused, the message is shown, the named field gets focus if it has a
  // widget, and the save does not go ahead.
  if (const auto refusal = rides::lineDatesProblem(p.datein, p.dateout)) {
    msg::warning(refusal->message, QStringLiteral("Внимание"));
    if (QWidget* w = fieldWidget(refusal->field)) w->setFocus();
    return false;
  }
  return true;
}

// The waybill editor's behaviour: opening, the two steps of a new waybill, the leave rules of
// the header (worked out in headerrules, stored here), saving and the face buttons.

#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/rights.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/listpanel.h"
#include "framework/ui/lookupbox.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/editor/headerdata.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/fuel/fueldata.h"
#include "waybills/parts/routeparts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using headerrules::RuleResult;

namespace {

// The counters and keys that a saved waybill never leaves empty.
const char* const kZeroWhenNull[] = {
    "CAR",   "DRIVER",  "DRIVER2",  "TRAILER", "WORKTYPE", "FUEL",    "CLIENT", "ROUTE",
    "HIN",   "MINUTIN", "HOUT",     "MOUT",    "KMIN",     "KMOUT",   "KM",     "DAYS",
    "HOURS", "MINUTES", "NHOURS",   "NMIN",    "HREP",     "MREP",    "HSHIP",  "MSHIP",
    "TNKM",  "MOTOH",   "OSTIN",    "OSTOUT",  "LIT",      "NORM",    "FACT",   "PASSNUM",
    "KZ",    "POMPNUM", "WARM",     "HOLI",    "WINTER",   "COUNTRY", "SAIL",   "POMP",
    "ROLL",  "PASS",    "VINVISIB", "CMD",     "BUKS",     "STOP",    "REJIM"};

// The fields of the first steps of a new waybill: usable before the header is complete.
const QStringList kFirstStepFields = {QStringLiteral("SNUMBER"), QStringLiteral("DATEIN"),
                                      QStringLiteral("DATEOUT"), QStringLiteral("DRIVER"),
                                      QStringLiteral("CAR")};

// The vehicles, trailers and drivers a user may choose: a restricted user's are those of his
// subdivisions (or of none).
struct CrewQueries {
  // Each query fills the lookup box of the field with the same name. The vehicle box lists
  // vehicles by STNUMBER and the trailer box lists the same vehicles by CAR. The first driver box
  // is ordered by INITIALS and the second by DRIVER.
  QString car;
  QString trailer;
  QString driver;
  QString driver2;
};

// A user with userKind 0 gets every vehicle and driver whose DISMISS is 0. Any other kind has the
// rights joins and conditions built from its TUser appended after the where, so each list holds
// only what that user may choose.
CrewQueries crewQueries(const FrameworkContext& ctx) {
  if (ctx.userKind == 0) {
    // The car and trailer queries share this select and differ only in their order clause. It must
    // therefore end in a space before "order" is appended.
    const QString cars = QStringLiteral(
        "select CR.CAR,CR.DISMISS,CR.STNUMBER,CR.MARK,MR.* from AVCAR CR, AVMARK MR where  "
        "CR.DISMISS=0 and CR.MARK=MR.MARK ");
    return {cars + QStringLiteral("order by STNUMBER"), cars + QStringLiteral("order by CAR"),
            QStringLiteral("select * from AVDRIVER where DISMISS=0 order by INITIALS"),
            QStringLiteral("select * from AVDRIVER where DISMISS=0 order by DRIVER")};
  }
  // The rights rule from its one place: the vehicles and drivers of the user's subdivisions and
  // of none.
  const TUser user = userOf(ctx);
  // The left join keeps vehicles with no AVMARK row. The unrestricted query above joins in its
  // where clause, which leaves such vehicles out.
  const QString cars =
      QStringLiteral(
          "select CR.CAR,CR.DISMISS,CR.STNUMBER,CR.MARK,MRK.* from AVCAR CR left join AVMARK MRK "
          "on MRK.MARK=CR.MARK") +
      rights::vehicleJoin(user) + QStringLiteral(" where  CR.DISMISS=0 and ") +
      rights::vehicleCondition(user);
  const QString drivers = QStringLiteral("select drv.* from AVDRIVER drv") +
                          rights::driverJoin(user) + QStringLiteral(" where DISMISS=0 and ") +
                          rights::driverCondition(user);
  return {cars + QStringLiteral(" order by STNUMBER"), cars + QStringLiteral(" order by CAR"),
          drivers + QStringLiteral(" order by INITIALS"),
          drivers + QStringLiteral(" order by DRIVER")};
}

}  // namespace

// Settings come from the first source that exists: an explicitly set value, then the data module's
// bsp, then local defaults. The defaults are today's work date and a night of 22*60 = 1320 to 6*60
// = 360 minutes of the day.
headerrules::HeaderSettings TfmEdApl::settings() const {
  if (settings_) return *settings_;
  if (TDM* dm = TDM::of(ctx_)) return headerrules::HeaderSettings::fromBsp(dm->bsp());
  headerrules::HeaderSettings s;
  s.workDate = QDate::currentDate();
  s.night = {22 * 60, 6 * 60};
  return s;
}

// This must run before the boxes load their rows, which is why Execute calls it first. A box
// swapped for a widget that is not a LookupBox keeps its own source.
void TfmEdApl::configureLookups() {
  // The lookup boxes read their lists from their description: the restricted user's lists
  // replace the ordinary ones before the boxes are filled.
  const CrewQueries q = crewQueries(ctx_);
  const QList<QPair<QString, QString>> sources = {{QStringLiteral("CAR"), q.car},
                                                  {QStringLiteral("TRAILER"), q.trailer},
                                                  {QStringLiteral("DRIVER"), q.driver},
                                                  {QStringLiteral("DRIVER2"), q.driver2}};
  // Each pair is applied independently, so one missing field widget does not stop the other three.
  for (const auto& [field, sql] : sources)
    if (auto* box = qobject_cast<LookupBox*>(fieldWidget(field))) box->setSourceSql(sql);
}

// The lookup sources and the null defaults are both set before the base Execute runs, so they are
// in place for the record it opens.
int TfmEdApl::Execute(const TEdRefParams& params, int key) {
  configureLookups();
  // Each name in kZeroWhenNull gets 0 as its null default in the controller.
  for (const char* f : kZeroWhenNull) controller().nullDefaults.insert(QString::fromLatin1(f), 0);
  return TfmAbstrEdRef::Execute(params, key);
}

// Runs for each record shown. All per-record flags are reset, so nothing carries over from the
// previous waybill. A new record starts with its number not accepted and its header incomplete; a
// saved one starts with both set.
void TfmEdApl::RecordOpened() {
  EditRecord& rec = controller().record();
  admissionFollows_ = false;
  linesWin_ = false;
  fuelShown_.reset();
  ridesChanged_ = false;
  printOptionsChanged_ = false;
  tabs_->setCurrentIndex(0);
  const bool isNew = rec.isNew();
  numberAccepted_ = !isNew;
  headerComplete_ = !isNew;
  if (isNew) applyNewDefaults();
  // A new waybill has no key yet, so the print options and the line lists are read for key 0.
  const int key = isNew ? 0 : rec.value(QStringLiteral("ROADLIST")).toInt();
  readPrintOptions(key);
  // Every line list is bound to the same waybill key before it is opened.
  for (ListPanel* list : lineLists_)
    list->listQuery().param(QStringLiteral("ROADLIST")).setInt(key);
  // PRWINTER takes the enterprise's WinExtCharge only when the face has the field and the record
  // holds null there. A stored value is never overwritten.
  if (auto* winter = fieldWidget(QStringLiteral("PRWINTER"));
      winter && rec.value(QStringLiteral("PRWINTER")).isNull()) {
    if (TDM* dm = TDM::of(ctx_)) rec.setValue(QStringLiteral("PRWINTER"), dm->bsp().WinExtCharge);
  }
  // The admission is restarted before enableForSteps, which calls enableAdmission for the state
  // just set up.
  restartAdmission();
  enableForSteps();
  showMarks();
  // The number box is taken as a QLineEdit, and its whole text is selected so typing replaces it.
  if (QWidget* number = fieldWidget(QStringLiteral("SNUMBER"))) {
    number->setFocus();
    static_cast<QLineEdit*>(number)->selectAll();
  }
}

// Fills a new record from the defaults. A database error is reported, and the norm is still
// recomputed with the fill flag set.
void TfmEdApl::applyNewDefaults() {
  EditRecord& rec = controller().record();
  try {
    headerrules::DbHeaderData data(ctx_.db, controller().readingTransaction());
    const headerrules::NewWaybill nw = headerrules::newWaybillDefaults(data, settings());
    // The header is read before the defaults are written. followHeader then sees every default as
    // a change from empty and returns the values that follow from them.
    const headerrules::Header empty = headerrules::readHeader(rec);
    headerrules::applyChanges(nw.values, rec);
    headerrules::applyChanges(headerrules::followHeader(empty, headerrules::readHeader(rec), data),
                              rec);
    if (auto* number = fieldWidget(QStringLiteral("SNUMBER")))
      number->setStyleSheet(nw.numberFailed ? QStringLiteral("background: #f4a0a0;") : QString());
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  recomputeNorm(true);
}

// Turns a rule's result into effects on the face. A refusal text is shown only for a result other
// than Accept. Restore returns before any change is applied. Otherwise the changes are written,
// the norm is recomputed if asked for, fields, marks and rights are refreshed, and each warning is
// shown separately. The rule's own leave result is returned.
LeaveResult TfmEdApl::apply(const RuleResult& result) {
  if (result.leave != LeaveResult::Accept && !result.refusal.isEmpty())
    msg::warning(result.refusal, QStringLiteral("Внимание"));
  if (result.leave == LeaveResult::Restore) return LeaveResult::Restore;
  headerrules::applyChanges(result, controller().record());
  if (result.recomputeNorm) recomputeNorm(result.fillFact);
  refreshFields();
  showMarks();
  SetWithRights();
  for (const QString& w : result.warnings) msg::info(w, QStringLiteral("Сообщение"));
  return result.leave;
}

// Wraps the leave results of the first-step fields (number, dates, driver, car). An accepted leave
// may complete the header, and until then focus stays among the step fields.
LeaveResult TfmEdApl::stepGuard(const LeaveEvent& e, LeaveResult result) {
  // Remembers whether this leave is the one that completes the header.
  const bool wasComplete = headerComplete_;
  if (result == LeaveResult::Accept) checkHeaderComplete();
  const int key = leaveTracker().lastKey();
  // Only Tab, Return and Enter count as moving on; a mouse click or any other key does not.
  const bool movingOn = key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter;
  // The jump happens only on the leave that completes the header. Until then the following
  // controls were disabled, so Qt sent focus to e.to instead.
  if (result == LeaveResult::Accept && headerComplete_ && !wasComplete && e.to && movingOn) {
    // Tab or Enter chose the way on while the rest of the face was still off: it goes to the
    // control that follows the one left, now that it is on.
    if (FieldBinding* left = binding(e.field)) {
      QWidget* next = left->widget();
      // The walk follows the focus chain from the left widget and skips disabled, hidden and
      // non-tab widgets, as well as widgets inside the same binding. It stops at the first usable
      // widget, or when it has gone round back to the left widget.
      do {
        next = next->nextInFocusChain();
      } while (next != left->widget() &&
               (!next->isEnabled() || !next->isVisible() || !(next->focusPolicy() & Qt::TabFocus) ||
                left->holds(next)));
      // Focus is set only when a widget was found that differs from the one Qt already chose.
      if (next != left->widget() && next != e.to) next->setFocus(Qt::TabFocusReason);
    }
  }
  // Refused results, and any result once the header is complete, pass unchanged.
  if (result != LeaveResult::Accept || headerComplete_) return result;
  // While the header is incomplete, a move to a widget that takes no tab focus becomes Stay, which
  // keeps focus in the step fields.
  if (e.to && !(e.to->focusPolicy() & Qt::TabFocus)) return LeaveResult::Stay;
  return result;
}

// Registers a leave rule for each header field. Each rule reads the record afresh, asks
// headerrules for a result and applies it through apply().
void TfmEdApl::installRules() {
  using namespace headerrules;
  // The header is read at each call, so it reflects changes applied earlier in the same rule.
  const auto header = [this] { return readHeader(controller().record()); };
  const auto text = [this](const char* f) {
    return controller().record().text(QString::fromLatin1(f));
  };
  // whenUnchanged runs the rule even if the value was not edited; afterEsc runs it after an Esc as
  // well.
  const auto rule = [this](const QString& field, std::function<LeaveResult(const LeaveEvent&)> run,
                           bool whenUnchanged = false, bool afterEsc = false) {
    setLeaveRule(field, LeaveRule{std::move(run), whenUnchanged, afterEsc});
  };
  // Each call opens its own header data on the reading transaction. A database error is shown and
  // becomes Stay, so focus remains in the field.
  const auto withData = [this](auto f) -> LeaveResult {
    try {
      DbHeaderData data(ctx_.db, controller().readingTransaction());
      return f(data);
    } catch (const db::DbError& err) {
      msg::error(db::userMessage(err), QStringLiteral("Ошибка"));
      return LeaveResult::Stay;
    }
  };

  // A message about a box names it as the face does.
  QStringList captioned = {QStringLiteral("SNUMBER"), QStringLiteral("DATEIN"),
                           QStringLiteral("DATEOUT"), QStringLiteral("ACCDATE"),
                           QStringLiteral("NUMREQ"),  QStringLiteral("DTREQ")};
  // The captioned fields are the six listed plus every field in kZeroWhenNull. A caption is set
  // only when the face's caption differs from the raw field name.
  for (const char* f : kZeroWhenNull) captioned << QString::fromLatin1(f);
  for (const QString& f : captioned)
    if (FieldBinding* b = binding(f); b && fieldCaption(f) != f) b->setCaption(fieldCaption(f));

  // The number rule runs even when unchanged, so a new waybill's first number is checked once.
  // After acceptance, an unchanged number is accepted at once.
  rule(
      QStringLiteral("SNUMBER"),
      [=, this](const LeaveEvent& e) {
        const QString typed = text("SNUMBER");
        if (!e.changed && numberAccepted_) return LeaveResult::Accept;
        LeaveResult result = apply(onNumber(typed));
        if (result != LeaveResult::Accept) return result;
        const Header h = header();
        // The duplicate check covers one year: that of the departure date, or of the work date
        // while the departure date is invalid.
        const int year = (h.datein.isValid() ? h.datein : settings().workDate).year();
        result = withData([&](HeaderData& data) {
          // "_" skips the check because BeforeSave replaces it with the next free number.
          if (typed == QStringLiteral("_") || !data.numberUsed(typed, h.roadlist, year))
            return LeaveResult::Accept;
          // The default answer is No, and No restores the previous number.
          return msg::confirm(duplicateNumberQuestion(year), QStringLiteral("Внимание"), msg::No)
                     ? LeaveResult::Accept
                     : LeaveResult::Restore;
        });
        // The first accepted number turns on the driver and car pickers through enableForSteps.
        if (result == LeaveResult::Accept && !numberAccepted_) {
          numberAccepted_ = true;
          enableForSteps();
        }
        return stepGuard(e, result);
      },
      true);
  // The date rules also run after Esc. The rule is applied inside withData, so a database error
  // yields Stay before stepGuard sees it.
  rule(
      QStringLiteral("DATEIN"),
      [=, this](const LeaveEvent& e) {
        return stepGuard(
            e, withData([&](HeaderData& data) {
              return apply(onDepartureDate(header(), e.left.toDate(), data, settings()));
            }));
      },
      false, true);
  rule(
      QStringLiteral("DATEOUT"),
      [=, this](const LeaveEvent& e) {
        return stepGuard(e, withData([&](HeaderData& data) {
                           return apply(onReturnDate(header(), e.left.toDate(), data, settings()));
                         }));
      },
      false, true);
  // The driver and vehicle rules run only on change. The new key is passed as an int, so an empty
  // value reaches the rule as 0.
  rule(QStringLiteral("DRIVER"), [=, this](const LeaveEvent& e) {
    return stepGuard(e, withData([&](HeaderData& data) {
                       return apply(onDriver(header(), e.left.toInt(), data, settings()));
                     }));
  });
  rule(QStringLiteral("CAR"), [=, this](const LeaveEvent& e) {
    return stepGuard(e, withData([&](HeaderData& data) {
                       return apply(onVehicle(header(), e.left.toInt(), data, settings()));
                     }));
  });
  // The trailer has no check of its own; it only affects the norm and its mark label.
  rule(QStringLiteral("TRAILER"), [this](const LeaveEvent&) {
    recomputeNorm(true);
    showMarks();
    return LeaveResult::Accept;
  });
  // The fuel field is outside the first step, so its result is not passed through stepGuard.
  rule(QStringLiteral("FUEL"), [=, this](const LeaveEvent& e) {
    return withData(
        [&](HeaderData& data) { return apply(onFuel(header(), e.left.toInt(), data)); });
  });
  // All four time fields share one rule. It receives the left field's name and all four current
  // texts, so it can tell which part of the times was edited.
  for (const char* f : {"HIN", "MINUTIN", "HOUT", "MOUT"}) {
    const QString field = QString::fromLatin1(f);
    rule(field, [=, this](const LeaveEvent&) {
      return withData([&](HeaderData& data) {
        return apply(onTimes(header(), field, text("HIN"), text("MINUTIN"), text("HOUT"),
                             text("MOUT"), settings(), data));
      });
    });
  }
  // The odometer check needs no database and compares only the two readings' texts.
  for (const char* f : {"KMIN", "KMOUT"}) {
    const QString field = QString::fromLatin1(f);
    rule(field, [=, this](const LeaveEvent&) {
      return apply(onOdometer(field, text("KMIN"), text("KMOUT")));
    });
  }
  // The worked hours and minutes are checked even when unchanged or after Esc, with the value the
  // field was left with.
  for (const char* f : {"HOURS", "MINUTES"}) {
    const QString field = QString::fromLatin1(f);
    rule(
        field,
        [=, this](const LeaveEvent& e) { return apply(onWorkedTime(field, e.left.toInt())); }, true,
        true);
  }
  // A saved waybill (roadlist > 0) brings the sums of its fuel lines for its fuel; a new one
  // passes none. The cast holds because withData always builds a DbHeaderData.
  for (const char* f : {"OSTIN", "OSTOUT", "LIT", "FACT"}) {
    const QString field = QString::fromLatin1(f);
    rule(field, [=, this](const LeaveEvent&) {
      return withData([&](HeaderData& data) {
        std::optional<FuelLineSums> lines;
        const Header h = header();
        if (h.roadlist > 0)
          lines = static_cast<DbHeaderData&>(data).fuelLineSums(h.roadlist, h.fuel);
        return apply(
            onRemainders(field, text("OSTIN"), text("OSTOUT"), text("LIT"), text("FACT"), lines));
      });
    });
  }
  // Leaving any of the six counters checks all six together.
  for (const char* f : {"TNKM", "MOTOH", "PASSNUM", "KZ", "POMPNUM", "WARM"}) {
    rule(QString::fromLatin1(f), [=, this](const LeaveEvent&) {
      return apply(onCounters(text("TNKM"), text("MOTOH"), text("PASSNUM"), text("KZ"),
                              text("POMPNUM"), text("WARM")));
    });
  }
  // The whole-time rule compares the current text of the field with the value it had when entered.
  for (const char* f : {"HREP", "MREP", "HSHIP", "MSHIP"}) {
    const QString field = QString::fromLatin1(f);
    rule(
        field,
        [=, this](const LeaveEvent& e) {
          return apply(onWholeTime(field, text(f), e.entered.toInt()));
        },
        false, true);
  }
  // A null entered value becomes a default Decimal4, so onNorm always gets a number to compare
  // against.
  rule(
      QStringLiteral("NORM"),
      [=, this](const LeaveEvent& e) {
        const Decimal4 stored = e.entered.isNull() ? Decimal4() : e.entered.value<Decimal4>();
        return apply(onNorm(text("NORM"), stored));
      },
      false, true);
  rule(QStringLiteral("PRWINTER"), [this](const LeaveEvent&) {
    recomputeNorm(true);
    return LeaveResult::Accept;
  });
  // The switches apply at once, as a click does.
  for (const char* f : {"HOLI", "SAIL", "CMD", "BUKS", "WINTER", "COUNTRY", "STOP"}) {
    // The switches use the changed signal rather than a leave rule. f points to a string literal,
    // so capturing the pointer stays valid.
    if (FieldBinding* b = binding(QString::fromLatin1(f))) {
      connect(b, &FieldBinding::changed, this, [this, f] {
        EditRecord& rec = controller().record();
        // Out of town and frequent stops in town exclude each other.
        if (qstrcmp(f, "COUNTRY") == 0 && rec.value(QStringLiteral("COUNTRY")).toInt() == 1)
          rec.setValue(QStringLiteral("STOP"), 0);
        if (qstrcmp(f, "STOP") == 0 && rec.value(QStringLiteral("STOP")).toInt() == 1)
          rec.setValue(QStringLiteral("COUNTRY"), 0);
        // Every switch change recomputes the norm with the fill flag, after the exclusion above
        // has been applied.
        recomputeNorm(true);
      });
    }
  }
}

// Completion is one way: once set it is not re-checked. It needs an accepted number that is not
// empty and not "0", two valid dates, and positive driver and car keys.
void TfmEdApl::checkHeaderComplete() {
  if (headerComplete_ || !numberAccepted_) return;
  const EditRecord& rec = controller().record();
  const QString number = rec.text(QStringLiteral("SNUMBER")).trimmed();
  if (number.isEmpty() || number == QStringLiteral("0")) return;
  if (!rec.value(QStringLiteral("DATEIN")).toDate().isValid() ||
      !rec.value(QStringLiteral("DATEOUT")).toDate().isValid())
    return;
  if (rec.value(QStringLiteral("DRIVER")).toInt() <= 0 ||
      rec.value(QStringLiteral("CAR")).toInt() <= 0)
    return;
  headerComplete_ = true;
  enableForSteps();
  SetWithRights();
}

// Enables the face step by step. Fields outside the first step follow headerComplete_, while
// read-only bindings and the first-step fields are left as they are. For example, a new waybill
// with an accepted number gets its driver and car pickers, but the trailer, fuel and route pickers
// stay off.
void TfmEdApl::enableForSteps() {
  const bool saved = !controller().record().isNew();
  // A new waybill: the number, the dates, the driver and the vehicle first.
  for (const QString& field : controller().record().fields()) {
    QWidget* w = fieldWidget(field);
    if (!w || kFirstStepFields.contains(field)) continue;
    if (FieldBinding* b = binding(field); b && b->spec().readOnly) continue;
    w->setEnabled(headerComplete_);
  }
  const auto pickerOn = [this](const char* field, bool on) {
    if (auto* box = qobject_cast<LookupBox*>(fieldWidget(QString::fromLatin1(field))))
      box->button()->setEnabled(on);
  };
  pickerOn("DRIVER", numberAccepted_);
  pickerOn("CAR", numberAccepted_);
  for (const char* f : {"TRAILER", "DRIVER2", "WORKTYPE", "FUEL", "CLIENT"})
    pickerOn(f, headerComplete_);
  // The route picker and the additional-norm hours come with the saved waybill.
  pickerOn("ROUTE", saved && headerComplete_);
  buttons_.value(QStringLiteral("btnParts"))->setEnabled(headerComplete_);
  // Additional-norm hours depend only on the waybill being saved, not on the header.
  buttons_.value(QStringLiteral("btnDopNorm"))->setEnabled(saved);
  buttons_.value(QStringLiteral("btnNorms"))->setEnabled(headerComplete_);
  prnPrilAction_->setEnabled(saved);
  // Called last so the admission controls follow the state set above.
  enableAdmission();
}

// Reapplies the rights after a change; apply and checkHeaderComplete call it as well.
void TfmEdApl::SetWithRights() {
  if (printOptionsChanged_ && !controller().record().modified()) {
    // A changed print option is a change of the waybill: Save and the close question guard it.
    EditRecord& rec = controller().record();
    // Writing the key back onto itself is done only while the record is unmodified, so Save and
    // the close question see the change of print option.
    rec.setValue(QStringLiteral("ROADLIST"), rec.value(QStringLiteral("ROADLIST")));
  }
  // The base rights come first. An empty button map means the face is not built yet, and nothing
  // more is set.
  TfmAbstrEdRef::SetWithRights();
  if (buttons_.isEmpty()) return;
  followAdmission();
  enableForSteps();  // the first save brings the buttons of a saved waybill
  const bool pendingNow = pending();
  const bool saved = !controller().record().isNew();
  for (const char* b : {"btnGsm", "btnSpis"})
    buttons_.value(QString::fromLatin1(b))->setEnabled(saved && !pendingNow && headerComplete_);
  if (controller().rowGone()) {
    // Deleted on another workstation: the window only shows what it had, until it is closed.
    for (const QString& field : controller().record().fields())
      if (QWidget* w = fieldWidget(field)) w->setEnabled(false);
    for (QPushButton* b : std::as_const(buttons_)) b->setEnabled(false);
    // The odometer and both print actions are turned off along with every field and button.
    for (QAction* a : {aKm_, prnAction_, prnPrilAction_}) a->setEnabled(false);
  }
}

// Errors while reading marks are swallowed and leave an empty label; a key of 0 or less also shows
// nothing. The base norm is cleared first, so a vehicle without a kind-0 row shows blank rather
// than the previous vehicle's norm.
void TfmEdApl::showMarks() {
  const EditRecord& rec = controller().record();
  const auto markOf = [this](int car) -> QString {
    if (car <= 0) return {};
    try {
      db::Query q(ctx_.db, &ctx_.readTransaction());
      q.setSql(QStringLiteral(
          "select m.NAME from AVCAR c left join AVMARK m on m.MARK = c.MARK where c.CAR = :CAR"));
      q.param(QStringLiteral("CAR")).setInt(car);
      q.open();
      return q.isEmpty() ? QString() : q.field(0).asString();
    } catch (const db::DbError&) {
      return {};
    }
  };
  carMark_->setText(markOf(rec.value(QStringLiteral("CAR")).toInt()));
  trailerMark_->setText(markOf(rec.value(QStringLiteral("TRAILER")).toInt()));
  baseNorm_->clear();
  const int car = rec.value(QStringLiteral("CAR")).toInt();
  if (car <= 0) return;
  try {
    db::Query q(ctx_.db, &ctx_.readTransaction());
    // The base norm row of the vehicle's norms (kind 0), as the norm calculation reads it.
    q.setSql(QStringLiteral("select SUM100 from AVNORMFUEL where CAR = :CAR and KFN = 0"));
    q.param(QStringLiteral("CAR")).setInt(car);
    q.open();
    if (!q.isEmpty() && !q.field(0).isNull())
      baseNorm_->setText(q.field(0).asDecimal().toString(2));
  } catch (const db::DbError&) {
  }
}

// Puts one caption on every line tab, built from the record and from the text the driver and car
// boxes show. The texts typed or chosen by users are HTML-escaped because the caption uses bold
// markup.
void TfmEdApl::showLineCaptions() {
  const EditRecord& rec = controller().record();
  const auto lookupText = [this](const char* field) {
    auto* box = qobject_cast<LookupBox*>(fieldWidget(QString::fromLatin1(field)));
    return box ? box->combo()->currentText() : QString();
  };
  const QString text =
      QStringLiteral("Путевой лист № <b>%1</b> с %2 по %3, водитель <b>%4</b>, машина <b>%5</b> %6")
          .arg(rec.text(QStringLiteral("SNUMBER")).toHtmlEscaped(),
               rec.text(QStringLiteral("DATEIN")), rec.text(QStringLiteral("DATEOUT")),
               lookupText("DRIVER").toHtmlEscaped(), lookupText("CAR").toHtmlEscaped(),
               carMark_->text().toHtmlEscaped());
  for (QLabel* l : lineCaptions_) l->setText(text);
}

// With no row for the key, or on a database error, both boxes are unchecked. The error is shown,
// and the boxes are set in either case.
void TfmEdApl::readPrintOptions(int roadlist) {
  bool in = false;
  bool out = false;
  try {
    db::Query q(ctx_.db, &ctx_.readTransaction());
    q.setSql(QStringLiteral("select * from OPTPRINTRL where ROADLIST=:ROADLIST"));
    q.param(QStringLiteral("ROADLIST")).setInt(roadlist);
    q.open();
    if (!q.isEmpty()) {
      in = q.field(QStringLiteral("MINUTIN")).asInt() == 1;
      out = q.field(QStringLiteral("MINUTOUT")).asInt() == 1;
    }
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  printIn_->setChecked(in);
  printOut_->setChecked(out);
}

void TfmEdApl::writePrintOptions(db::Transaction& tr) {
  // In the save's own transaction: the options and the waybill are stored together or not at
  // all, and a failure is reported with the save's.
  db::Query q(ctx_.db, &tr);
  // The match on ROADLIST keeps at most one options row per waybill.
  q.setSql(
      QStringLiteral("update or insert into OPTPRINTRL (ROADLIST,MINUTIN,MINUTOUT) "
                     "values(:ROADLIST,:MINUTIN,:MINUTOUT) matching (ROADLIST)"));
  q.param(QStringLiteral("ROADLIST"))
      .setInt(controller().record().value(QStringLiteral("ROADLIST")).toInt());
  q.param(QStringLiteral("MINUTIN")).setInt(printIn_->isChecked() ? 1 : 0);
  q.param(QStringLiteral("MINUTOUT")).setInt(printOut_->isChecked() ? 1 : 0);
  q.exec();
  // The flag is cleared only after exec succeeds; if exec throws, it stays set.
  printOptionsChanged_ = false;
}

// Runs in order: "_" becomes the next number, the focused field's rule runs, the whole header is
// checked, then the admission and the name are required. Any step that fails stops the save.
bool TfmEdApl::BeforeSave() {
  EditRecord& rec = controller().record();
  if (rec.text(QStringLiteral("SNUMBER")).trimmed() == QStringLiteral("_")) {
    try {
      headerrules::DbHeaderData data(ctx_.db, controller().readingTransaction());
      // The number follows the largest one already stored, as computed by nextNumberAfter.
      rec.setValue(QStringLiteral("SNUMBER"),
                   QString::number(headerrules::nextNumberAfter(data.largestNumber())));
    } catch (const db::DbError& e) {
      msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
      return false;
    }
  }
  // The field still focused has not been left, so its rule runs here and can refuse the save.
  if (!runFocusedLeaveRule()) return false;
  // Every field is judged at once, whatever order they were typed in: a value that the fields
  // typed after it could have made right is refused only now, and each mistake is named.
  int tank = 0;
  const int car = rec.value(QStringLiteral("CAR")).toInt();
  if (car > 0) {
    try {
      headerrules::DbHeaderData data(ctx_.db, controller().readingTransaction());
      // A tank of 0 stands for an unknown tank.
      if (const auto card = data.vehicleCard(car)) tank = card->tank;
    } catch (const db::DbError&) {
      // Without the card the tank is not known: the remainders are held to the common bound.
    }
  }
  const QList<headerrules::Problem> problems =
      headerrules::checkHeader(headerrules::readHeader(rec), tank);
  if (!problems.isEmpty()) {
    msg::warning(headerrules::refusedSaveText(problems), QStringLiteral("Внимание"));
    // Focus goes to the first problem's field if it is enabled; otherwise it goes to the number.
    if (QWidget* w = fieldWidget(problems.first().field); w && w->isEnabled())
      w->setFocus();
    else if (QWidget* number = fieldWidget(QStringLiteral("SNUMBER")))
      number->setFocus();
    return false;
  }
  if (!admissionConfirmed()) return false;
  return controller().requireName();
}

// Runs inside the save's transaction. It writes the print options and the rides' tonne-km, may
// create a first route part, and may sync the fuel lines.
void TfmEdApl::AfterSave() {
  EditRecord& rec = controller().record();
  db::Transaction& tr = controller().transaction();
  writePrintOptions(tr);
  writeRideTonneKm(tr);
  TDM* dm = TDM::of(ctx_);
  const int kmin = rec.value(QStringLiteral("KMIN")).toInt();
  const int kmout = rec.value(QStringLiteral("KMOUT")).toInt();
  // A part is created only when the enterprise asks for it with CreateUch and both odometer
  // readings are nonzero.
  if (dm && dm->bsp().CreateUch && kmin != 0 && kmout != 0) {
    const int roadlist = rec.value(QStringLiteral("ROADLIST")).toInt();
    db::Query q(ctx_.db, &tr);
    q.setSql(QStringLiteral("select prs.PART from AVRLPARTS prs where prs.ROADLIST=:RL"));
    q.param(QStringLiteral("RL")).setInt(roadlist);
    q.open();
    // The query is closed after its one check so the same object can run the update below.
    const bool none = q.isEmpty();
    q.close();
    if (none) {
      routeparts::insertPart(ctx_.db, tr, roadlist, kmin, kmout,
                             headerrules::isWinterDate(rec.value(QStringLiteral("DATEIN")).toDate(),
                                                       settings().winter));
      // The row was written before its part existed: the norm with the part (and its winter
      // kind), and the balance after it, are stored by this same save.
      recomputeNorm(true);
      // NORM, FACT and OSTOUT are written from the record after the recompute, so the stored row
      // matches the new part.
      q.setSql(QStringLiteral(
          "update AVROADLIST set NORM=:NORM, FACT=:FACT, OSTOUT=:OSTOUT where ROADLIST=:RL"));
      for (const char* f : {"NORM", "FACT", "OSTOUT"})
        q.param(QString::fromLatin1(f)).setValue(rec.value(QString::fromLatin1(f)));
      q.param(QStringLiteral("RL")).setInt(roadlist);
      q.exec();
    }
  }
  // The lines follow the face when the enterprise keeps its fills there, with the figures the
  // save stores; written with the waybill, so both are stored or neither.
  if (dm && dm->bsp().GsmFromPl) fuel::SyncFuelLines(ctx_.db, tr, fuel::waybillOf(rec));
}

// Works only while the face page is shown. The odometer result goes through apply like a leave
// rule.
void TfmEdApl::updateOdometer() {
  if (!pages_->onFace()) return;
  try {
    headerrules::DbHeaderData data(ctx_.db, controller().readingTransaction());
    apply(headerrules::updateOdometer(headerrules::readHeader(controller().record()), data));
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

// Enter without modifiers on POMPNUM returns to the number. Alt+Space opens tonne-km on TNKM, the
// fuel lines on LIT and the write-off on NORM. Handled keys are consumed; everything else goes to
// the base filter.
bool TfmEdApl::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const auto is = [this, watched](const char* field) {
      FieldBinding* b = binding(QString::fromLatin1(field));
      return b && b->holds(qobject_cast<QWidget*>(watched));
    };
    const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                       k->modifiers() == Qt::NoModifier;
    // The last field of the face leads back to the first.
    if (enter && is("POMPNUM")) {
      if (QWidget* number = fieldWidget(QStringLiteral("SNUMBER"))) number->setFocus();
      return true;
    }
    if (k->key() == Qt::Key_Space && k->modifiers() == Qt::AltModifier) {
      if (is("TNKM")) {
        pickTonneKm();
        return true;
      }
      if (is("LIT")) {
        press(QStringLiteral("btnGsm"));
        return true;
      }
      if (is("NORM")) {
        press(QStringLiteral("btnSpis"));
        return true;
      }
    }
  }
  return TfmAbstrEdRef::eventFilter(watched, e);
}

// Runs the action named by a button or key. Names not listed do nothing.
void TfmEdApl::press(const QString& name) {
  if (name == QStringLiteral("aKm")) {
    updateOdometer();
  } else if (name == QStringLiteral("btnGsm")) {
    linesWin_ = true;
    // The fuel tab is found by its caption. If several tabs have that caption, the last one wins.
    for (int i = 0; i < tabs_->count(); ++i)
      if (tabs_->tabText(i) == QStringLiteral("Заправки")) tabs_->setCurrentIndex(i);
  } else if (name == QStringLiteral("btnNorms")) {
    // The norms open with view rights for the record's vehicle.
    PickFuelNorm(ctx_, controller().record().value(QStringLiteral("CAR")).toInt(), rights::kView,
                 false, this);
  } else if (name == QStringLiteral("btnDopNorm")) {
    additionalHours();
  } else if (name == QStringLiteral("btnParts")) {
    routeParts();
  } else if (name == QStringLiteral("btnSpis")) {
    writeOffFuel();
  }
}

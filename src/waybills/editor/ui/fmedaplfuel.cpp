// The waybill editor's fuel tab: the lines of every fuel with their totals, the line editor,
// the start remainders carried from the previous waybill, the balance, the write-off, and the
// header checked against the lines when the tab is left. The rules are those of fuellines.h;
// each change of the lines is committed on its own.

#include "app/bsp.h"
#include "app/datamodule.h"
#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "framework/routines.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/listpanel.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/fuel/fueldata.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace {

// Caption for every warning box in this file. kStale is the text shown when a write finds that the
// waybill was changed elsewhere.
const QString kWarning = QStringLiteral("Внимание");
const QString kStale = QStringLiteral(
    "Путевой лист изменен на другом рабочем месте после того, как вы его открыли. Заправки не "
    "записаны: путевой лист и его заправки прочитаны заново.");

// Divides the raw units by kScale with integer division, so the fraction is dropped, not rounded.
// With a scale of 10000, raw 125999 shows as 12.
QString whole(Decimal4 d) {
  return QString::number(d.raw() / Decimal4::kScale);
}

}  // namespace

// decPl sets the decimals of the LIT quantity column. The TYP column shows the name of each type
// number from kStart up to kWrittenOff inclusive.
QList<QueryColumn> TfmEdApl::fuelColumns(int decPl) {
  QList<QPair<int, QString>> types;
  // Every integer in the range gets a name, so the range must hold no gaps that typeText cannot
  // name.
  for (int t = fuel::kStart; t <= fuel::kWrittenOff; ++t) types.append({t, fuel::typeText(t)});
  return {{QStringLiteral("TYP"), QStringLiteral("Тип запр."), 15, DisplayFormat::named(types)},
          {QStringLiteral("VDATE"), QStringLiteral("Дата выдачи"), 10, DisplayFormat::date()},
          {QStringLiteral("ACCDATE"), QStringLiteral("Дата отношения"), 10, DisplayFormat::date()},
          {QStringLiteral("FUELNAME"), QStringLiteral("Вид топлива"), 14, {}},
          {QStringLiteral("SUBDIVNAME"), QStringLiteral("Подразделение"), 18, {}},
          {QStringLiteral("LIT"), QStringLiteral("Выдано лит"), 10, DisplayFormat::quantity(decPl)},
          {QStringLiteral("NAMETG"), QStringLiteral("Тип учета"), 12, {}}};
}

// Row 0 shows the waybill header's figures and row 1 the sums of the lines. Pair i sits in columns
// 1+2i and 2+2i, and the index matches the one showFuelTotals fills.
QWidget* TfmEdApl::buildFuelFigures(QWidget* page) {
  auto* box = new QWidget(page);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Согласно п/л :")), 0, 0);
  const QString header[] = {QStringLiteral("Остаток на нач.  :"),
                            QStringLiteral("Заправлено ГСМ :"),
                            QStringLiteral("Остаток ГСМ на кон.  :")};
  const QString totals[] = {QStringLiteral("Ост. ГСМ выезд:"), QStringLiteral("Заправлено ГСМ :"),
                            QStringLiteral("Остаток ГСМ при возвр.  :")};
  for (int i = 0; i < 3; ++i) {
    fuelHeader_[i] = new QLabel(box);
    fuelTotals_[i] = new QLabel(box);
    fuelTotals_[i]->setObjectName(QStringLiteral("lblFuelTotal%1").arg(i));
    for (QLabel* l : {fuelHeader_[i], fuelTotals_[i]}) {
      // Wide enough for a figure such as 00000,0000, so the columns keep their width as the texts
      // change.
      l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("00000,0000")));
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    grid->addWidget(new QLabel(header[i]), 0, 1 + 2 * i);
    grid->addWidget(fuelHeader_[i], 0, 2 + 2 * i);
    grid->addWidget(new QLabel(totals[i]), 1, 1 + 2 * i);
    grid->addWidget(fuelTotals_[i], 1, 2 + 2 * i);
  }
  auto* back = new QPushButton(QStringLiteral("Вернуться в п/л"), box);
  back->setObjectName(QStringLiteral("btnBackToFace"));
  // Returns to the header page and puts the cursor in the waybill's LIT field when that field
  // exists.
  connect(back, &QPushButton::clicked, this, [this] {
    pages_->backToFace();
    if (QWidget* lit = fieldWidget(QStringLiteral("LIT"))) lit->setFocus();
  });
  // Column 7 is a gap before the button. The button spans both rows in column 8, and column 9
  // takes the spare width so everything stays left.
  grid->setColumnMinimumWidth(7, 16);
  grid->addWidget(back, 0, 8, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
  grid->setColumnStretch(9, 1);
  return box;
}

void TfmEdApl::connectFuelList() {
  // Key 0 asks the line editor for a new line, and an edit passes the row's key.
  fuelList_->addRow = [this] { return fuelLineEdited(0); };
  fuelList_->editRow = [this](const QVariant& key) { return fuelLineEdited(key.toInt()); };
  // Runs inside the delete's own transaction. It locks the waybill row, keeps the locked version
  // for deleted, and checks that the other stored lines still match the snapshot with the deleted
  // line left out.
  fuelList_->afterDelete = [this](db::Transaction& tr, int key) {
    // Deleted only from a current window: the waybill as read, its other lines as shown.
    try {
      // Held until deleted runs, so the controller expects the version this transaction wrote
      // under.
      deleteVersion_ = controller().lockRow(tr);
      if (fuelShown_) {
        fuel::Lines rest = *fuelShown_;
        std::erase_if(rest, [key](const fuel::Line& l) { return l.gsm == key; });
        fuel::checkLinesAsShown(
            ctx_.db, tr, controller().record().value(QStringLiteral("ROADLIST")).toInt(), rest);
      }
    } catch (const db::RowConflictError& e) {
      // No message is shown and the window is read again. The rethrow hands the failure back to
      // the list panel.
      readFuelAgain(e, false);  // the list says why the line stays
      throw;
    }
    // Taken from the TYP of the list's current row at this point, and it decides which balance
    // deleted runs.
    balanceAfterDelete_ =
        fuel::balanceAfter(fuelList_->currentValue(QStringLiteral("TYP")).toInt());
  };
  fuelList_->deleted = [this](int) {
    // Keeps the version locked in afterDelete. Without it the balancing below would find the
    // window stale against its own delete.
    controller().keepVersion(deleteVersion_);
    // The person's own change of the lines: leaving the tab takes them into the header.
    linesWin_ = true;
    const fuel::Waybill w = fuel::waybillOf(controller().record());
    // The balancing is a second commit of its own, made after the delete is already stored.
    changeFuel([&](db::Transaction& tr) {
      return fuel::BalanceFuelLines(ctx_.db, tr, w, balanceAfterDelete_, autoWriteSubdiv());
    });
    reopenFuel(fuelList_->currentKey());
  };
  // What the grid has just read is what the window's next write of the lines expects.
  connect(fuelList_->currentModel(), &QAbstractItemModel::modelReset, this,
          [this] { rememberShownFuel(); });
}

// Only acts while the fuel tab is showing and its grid is open. It stores the waybill's lines,
// read with the read transaction, as the snapshot that checkLinesAsShown compares in later writes.
void TfmEdApl::rememberShownFuel() {
  if (tabs_->currentWidget() != fuelPage_ || !fuelList_->currentModel()->isOpen()) return;
  try {
    fuel::FuelStore store(ctx_.db, ctx_.readTransaction());
    fuelShown_ = store.lines(controller().record().value(QStringLiteral("ROADLIST")).toInt());
  } catch (const db::DbError&) {
    // Unknown then: the next write checks the waybill's row only, and reads the lines itself.
    fuelShown_.reset();
  }
}

// fuelReadAgain_ tells writeOffFuel that the window was refreshed on the way. linesWin_ is cleared
// because the lines now shown are the stored ones, not the person's.
void TfmEdApl::readFuelAgain(const db::RowConflictError& e, bool tell, bool tellGone) {
  fuelReadAgain_ = true;
  linesWin_ = false;
  // A waybill that is gone gets an error only when both tell and tellGone are set. The snapshot is
  // dropped and only the rights are reapplied.
  if (controller().rowGone()) {
    if (tell && tellGone) msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    fuelShown_.reset();
    SetWithRights();  // nothing is left to do but close the window
    return;
  }
  if (tell) msg::warning(kStale, kWarning);
  try {
    // If the reload itself fails, the old figures stay on screen after the error.
    controller().reload();
  } catch (const db::DbError& again) {
    msg::error(db::userMessage(again), QStringLiteral("Ошибка"));
    return;
  }
  showRecord();
  showMarks();
  // The fuel captions and list are refreshed only when the fuel tab is the one showing.
  if (tabs_->currentWidget() == fuelPage_) {
    showLineCaptions();
    reopenFuel(fuelList_->currentKey());
  }
  SetWithRights();
}

// True only when the waybill row and, if a snapshot exists, the stored lines both match what the
// window shows. A waybill already gone returns false with no message.
bool TfmEdApl::fuelCurrent(bool tellGone) {
  if (controller().rowGone()) return false;
  try {
    db::Transaction& tr = ctx_.readTransaction();
    // Compared in the read transaction without locking, unlike the writes in changeFuel.
    controller().checkRow(tr, false);
    if (fuelShown_)
      fuel::checkLinesAsShown(ctx_.db, tr,
                              controller().record().value(QStringLiteral("ROADLIST")).toInt(),
                              *fuelShown_);
    return true;
  } catch (const db::RowConflictError& e) {
    readFuelAgain(e, true, tellGone);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  return false;
}

// False when the context has no data module.
bool TfmEdApl::autoWriteSubdiv() const {
  TDM* dm = TDM::of(ctx_);
  return dm && dm->bsp().AutoWriteSubdiv;
}

// Runs work in one committed transaction after locking the waybill row and checking the snapshot.
// A stale window never reaches work. A returned refusal is shown as a warning, and the result is
// false.
bool TfmEdApl::changeFuel(const std::function<std::optional<QString>(db::Transaction&)>& work) {
  if (controller().rowGone()) return false;
  const int roadlist = controller().record().value(QStringLiteral("ROADLIST")).toInt();
  QVariant version;
  std::optional<fuel::Lines> written;
  try {
    const std::optional<QString> refusal =
        fuel::committed(ctx_.db, [&](db::Transaction& tr) -> std::optional<QString> {
          // The header the lines are made from is the stored one, and stays so until the
          // commit; the lines are those the person sees.
          version = controller().lockRow(tr);
          if (fuelShown_) fuel::checkLinesAsShown(ctx_.db, tr, roadlist, *fuelShown_);
          std::optional<QString> refused = work(tr);
          // Re-read in the same transaction, so the snapshot becomes exactly what this commit
          // wrote. With no snapshot there is nothing to update and none is made.
          if (!refused && fuelShown_) written = fuel::FuelStore(ctx_.db, tr).lines(roadlist);
          return refused;
        });
    if (refusal) {
      msg::warning(*refusal, kWarning);
      return false;
    }
  } catch (const db::RowConflictError& e) {
    readFuelAgain(e);
    return false;
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return false;
  }
  // The version and the snapshot move on only after the commit succeeded. Every failure leaves
  // both as they were.
  controller().keepVersion(version);
  if (written) fuelShown_ = std::move(written);
  return true;
}

void TfmEdApl::reopenFuel(const QVariant& key) {
  showFuelTotals();
  try {
    // A missing key, 0 or a negative key reopens the list with no row to seek.
    fuelList_->reopenOn(key.isValid() && key.toInt() > 0 ? key : QVariant());
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

void TfmEdApl::showFuelTotals() {
  // The header row shows OSTIN and LIT as whole numbers and OSTOUT with four decimals.
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  fuelHeader_[0]->setText(whole(w.ostin));
  fuelHeader_[1]->setText(whole(w.lit));
  fuelHeader_[2]->setText(w.ostout.toString(4));
  try {
    db::Query q(ctx_.db, &ctx_.readTransaction());
    q.setSql(
        QStringLiteral("select TYP, sum(cast(LIT as numeric(18,4))) from AVGSM where ROADLIST = "
                       ":PL and TYP<=2 group by TYP"));
    q.param(QStringLiteral("PL")).setInt(w.roadlist);
    q.open();
    // Cleared only once the query has opened, so a read error leaves the previous sums showing.
    for (QLabel* l : fuelTotals_) l->clear();
    for (; !q.eof(); q.next())
      fuelTotals_[q.field(0).asInt()]->setText(QuantityText(q.field(1).asDecimal(), ctx_.decPl));
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

void TfmEdApl::enterFuelTab() {
  // With no snapshot, this change checks the waybill row alone and keeps no lines afterwards.
  fuelShown_.reset();  // the lines are read with the first change and shown after it
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  changeFuel([&](db::Transaction& tr) -> std::optional<QString> {
    // false is passed here, while remaindersAgain passes true for the same call.
    fuel::CarryOverRemainders(ctx_.db, tr, w, false);
    fuel::SyncFuelLines(ctx_.db, tr, w);
    return std::nullopt;
  });
}

// Compares the stored lines with the header. compareOnLeave decides, using linesWin_, which of
// OSTIN, LIT and OSTOUT the header takes. Its warnings are shown one by one before anything is
// written.
void TfmEdApl::leaveFuelTab() {
  fuelShown_.reset();
  if (controller().rowGone()) return;
  fuel::Lines lines;
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  try {
    fuel::FuelStore store(ctx_.db, ctx_.readTransaction());
    lines = store.lines(w.roadlist);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return;
  }
  const fuel::HeaderFromLines h = fuel::compareOnLeave(w, lines, linesWin_);
  for (const QString& warning : h.warnings) msg::warning(warning, kWarning);
  if (!h.changesHeader()) return;
  EditRecord& rec = controller().record();
  // Each pair names a header field and refers to the matching optional in h. Only fields that hold
  // a value are written.
  const std::pair<const char*, const std::optional<Decimal4>&> taken[] = {
      {"OSTIN", h.ostin}, {"LIT", h.lit}, {"OSTOUT", h.ostout}};
  for (const auto& [field, value] : taken)
    if (value) rec.setValue(QString::fromLatin1(field), QVariant::fromValue(*value));
  // The balance follows what the header took, so FACT or OSTOUT never contradicts it.
  recomputeNorm(true);
  Save();
}

// Returns the saved line's key so the list can move to it, or an empty value when nothing was
// saved. Key 0 creates a line of type kFill.
QVariant TfmEdApl::fuelLineEdited(int key) {
  if (!fuelCurrent()) return {};
  const int roadlist = controller().record().value(QStringLiteral("ROADLIST")).toInt();
  const int line =
      EditFuelLine(ctx_, {.roadlist = roadlist, .line = key, .typ = fuel::kFill}, this);
  if (line <= 0) {
    // Nothing saved; the line editor said so when the waybill had gone meanwhile.
    fuelCurrent(false);
    return {};
  }
  int typ = fuel::kFill;
  try {
    // The line the person has just saved joins the lines the window expects.
    fuel::FuelStore store(ctx_.db, ctx_.readTransaction());
    const fuel::Lines now = store.lines(roadlist);
    const auto saved =
        std::find_if(now.begin(), now.end(), [line](const fuel::Line& l) { return l.gsm == line; });
    if (saved == now.end()) {
      fuelCurrent(false);  // gone with its waybill
      return {};
    }
    typ = saved->typ;
    bool changed = true;
    if (fuelShown_) {
      const auto before = std::find_if(fuelShown_->begin(), fuelShown_->end(),
                                       [line](const fuel::Line& l) { return l.gsm == line; });
      // Counts as changed when the line is new to the snapshot or differs from its old copy.
      // Re-saving an unchanged line leaves linesWin_ alone.
      changed = before == fuelShown_->end() || !(*before == *saved);
      std::erase_if(*fuelShown_, [line](const fuel::Line& l) { return l.gsm == line; });
      // Replacing the old copy keeps the snapshot in step with this save, so the balancing commit
      // below does not find the window stale.
      fuelShown_->push_back(*saved);
    }
    // The person's own change of the lines: leaving the tab takes them into the header.
    if (changed) linesWin_ = true;
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return {};
  }
  // Runs before w is read on the next line, so the balancing uses the OSTIN this call may just
  // have saved.
  applyStartRemainderEdit();
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  changeFuel([&](db::Transaction& tr) {
    // The saved line's own type picks the balance, through balanceAfter.
    return fuel::BalanceFuelLines(ctx_.db, tr, w, fuel::balanceAfter(typ), autoWriteSubdiv());
  });
  showFuelTotals();
  return line;
}

// editedStartRemainder returns a value only when the stored lines give a new start remainder.
// Otherwise the record is left untouched and nothing is saved.
void TfmEdApl::applyStartRemainderEdit() {
  EditRecord& rec = controller().record();
  std::optional<Decimal4> ostin;
  try {
    fuel::FuelStore store(ctx_.db, ctx_.readTransaction());
    const fuel::Waybill w = fuel::waybillOf(rec);
    ostin = fuel::editedStartRemainder(w, store.lines(w.roadlist));
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return;
  }
  if (!ostin) return;
  rec.setValue(QStringLiteral("OSTIN"), QVariant::fromValue(*ostin));
  // As leaving the remainder box does: the norm and the balance follow.
  recomputeNorm(true);
  Save();
}

// Forces the carry-over of remainders from the previous waybill. The list is then reopened with no
// row to seek.
void TfmEdApl::remaindersAgain() {
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  changeFuel([&](db::Transaction& tr) -> std::optional<QString> {
    fuel::CarryOverRemainders(ctx_.db, tr, w, true);
    return std::nullopt;
  });
  reopenFuel();
}

// Balances to the end remainder with kEnd and keeps the list on its current row.
void TfmEdApl::balanceEnd() {
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  changeFuel([&](db::Transaction& tr) {
    return fuel::BalanceFuelLines(ctx_.db, tr, w, fuel::kEnd, autoWriteSubdiv());
  });
  reopenFuel(fuelList_->currentKey());
}

// Does nothing while the write-off button is disabled. linesWin_ is set first, so leaving the tab
// takes the written-off lines into the header.
void TfmEdApl::writeOffFuel() {
  if (!buttons_.value(QStringLiteral("btnSpis"))->isEnabled()) return;
  linesWin_ = true;
  // Cleared before switching tabs, so a refresh caused by entering the fuel tab shows up below.
  fuelReadAgain_ = false;
  tabs_->setCurrentWidget(fuelPage_);
  // A window found stale on the way shows what is stored now; nothing more is written.
  if (fuelReadAgain_ || controller().rowGone()) return;
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  // Only a stale or vanished waybill stops here. A refusal or another error still reopens the list
  // and returns to the header page.
  if (!changeFuel([&](db::Transaction& tr) {
        return fuel::WriteOffFuel(ctx_.db, tr, w, autoWriteSubdiv());
      }) &&
      (fuelReadAgain_ || controller().rowGone()))
    return;
  reopenFuel();
  pages_->backToFace();
  // The cursor goes to NORM on the header page after the write-off.
  if (QWidget* norm = fieldWidget(QStringLiteral("NORM"))) norm->setFocus();
}

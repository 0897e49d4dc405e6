// The waybill editor's fuel tab: the lines of every fuel with their totals, the line editor,
// the start remainders carried from the previous waybill, the balance, the write-off, and the
// header checked against the lines when the tab is left. The rules are those of fuellines.h;
// each change of the lines is committed on its own.

#include "app/bsp.h"
#include "app/datamodule.h"
#include "framework/editorpages.h"
#include "framework/listpanel.h"
#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/fmedapl.h"
#include "waybills/fueldata.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString kWarning = QStringLiteral("Внимание");

// Integer division drops the fractional part rather than rounding it.
QString whole(Decimal4 d) {
  return QString::number(d.raw() / Decimal4::kScale);
}

}  // namespace

QList<QueryColumn> TfmEdApl::fuelColumns() {
  QList<QPair<int, QString>> types;
  // Every type from kStart to kWrittenOff gets its display name in the TYP column.
  for (int t = fuel::kStart; t <= fuel::kWrittenOff; ++t) types.append({t, fuel::typeText(t)});
  return {{QStringLiteral("TYP"), QStringLiteral("Тип запр."), 15, DisplayFormat::named(types)},
          {QStringLiteral("VDATE"), QStringLiteral("Дата выдачи"), 10, DisplayFormat::date()},
          {QStringLiteral("ACCDATE"), QStringLiteral("Дата отношения"), 10, DisplayFormat::date()},
          {QStringLiteral("FUELNAME"), QStringLiteral("Вид топлива"), 14, {}},
          {QStringLiteral("SUBDIVNAME"), QStringLiteral("Подразделение"), 18, {}},
          {QStringLiteral("LIT"), QStringLiteral("Выдано лит"), 10, DisplayFormat::number(4)},
          {QStringLiteral("NAMETG"), QStringLiteral("Тип учета"), 12, {}}};
}

// Row 0 holds the header's figures and row 1 the sums of the lines, caption and value side by side
// in columns 1 to 6; column 7 is a gap, column 8 the button over both rows, and column 9 takes the
// spare width.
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
    // showFuelTotals writes fuelTotals_ at the index of the TYP value, so total i must sit under
    // the caption of type i.
    fuelHeader_[i] = new QLabel(box);
    fuelTotals_[i] = new QLabel(box);
    fuelTotals_[i]->setObjectName(QStringLiteral("lblFuelTotal%1").arg(i));
    for (QLabel* l : {fuelHeader_[i], fuelTotals_[i]}) {
      // Wide enough for a five-digit quantity with four decimals, so the figures do not jump as
      // they change.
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
  connect(back, &QPushButton::clicked, this, [this] {
    pages_->backToFace();
    if (QWidget* lit = fieldWidget(QStringLiteral("LIT"))) lit->setFocus();
  });
  grid->setColumnMinimumWidth(7, 16);
  grid->addWidget(back, 0, 8, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
  grid->setColumnStretch(9, 1);
  return box;
}

void TfmEdApl::connectFuelList() {
  // Key 0 opens the line editor on a new line; the returned key, or an invalid value when nothing
  // was saved, is what the list positions on.
  fuelList_->addRow = [this] { return fuelLineEdited(0); };
  fuelList_->editRow = [this](const QVariant& key) { return fuelLineEdited(key.toInt()); };
  // Runs in the delete's own transaction and only records, from the row still current, which kind
  // to balance; deleted reads that value, so this must run first for the same deletion.
  fuelList_->afterDelete = [this](db::Transaction&, int) {
    balanceAfterDelete_ =
        fuel::balanceAfter(fuelList_->currentValue(QStringLiteral("TYP")).toInt());
  };
  fuelList_->deleted = [this](int) {
    const fuel::Waybill w = fuel::waybillOf(controller().record());
    // The balance is a separate committed change after the deletion; a refusal is shown as a
    // warning and the lines stay as deleted.
    changeFuel([&](db::Transaction& tr) {
      return fuel::BalanceFuelLines(ctx_.db, tr, w, balanceAfterDelete_, autoWriteSubdiv());
    });
    reopenFuel(fuelList_->currentKey());
  };
}

bool TfmEdApl::autoWriteSubdiv() const {
  TDM* dm = TDM::of(ctx_);
  return dm && dm->bsp().AutoWriteSubdiv;
}

// A refusal becomes a warning and a database failure an error message; both give false, and only a
// change that committed gives true.
bool TfmEdApl::changeFuel(const std::function<std::optional<QString>(db::Transaction&)>& work) {
  try {
    if (const std::optional<QString> refusal = fuel::committed(ctx_.db, work)) {
      msg::warning(*refusal, kWarning);
      return false;
    }
    return true;
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    return false;
  }
}

void TfmEdApl::reopenFuel(const QVariant& key) {
  showFuelTotals();
  try {
    // An invalid or non-positive key reopens the list without positioning on a row.
    fuelList_->reopenOn(key.isValid() && key.toInt() > 0 ? key : QVariant());
  } catch (const db::DbError& e) {
    msg::error(e.message(), QStringLiteral("Ошибка"));
  }
}

// Start and fill quantities of the header are shown whole and the end remainder with four
// decimals, next to the sums the lines give per type.
void TfmEdApl::showFuelTotals() {
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  fuelHeader_[0]->setText(whole(w.ostin));
  fuelHeader_[1]->setText(whole(w.lit));
  fuelHeader_[2]->setText(w.ostout.toString(4));
  try {
    db::Query q(ctx_.db, &ctx_.readTransaction());
    // The cast makes the per-type sums exact four-decimal numbers; only types up to 2 are summed,
    // the ones the three total labels show.
    q.setSql(
        QStringLiteral("select TYP, sum(cast(LIT as numeric(18,4))) from AVGSM where ROADLIST = "
                       ":PL and TYP<=2 group by TYP"));
    q.param(QStringLiteral("PL")).setInt(w.roadlist);
    q.open();
    // Cleared first, so a type with no lines left shows nothing instead of an old sum.
    for (QLabel* l : fuelTotals_) l->clear();
    for (; !q.eof(); q.next())
      fuelTotals_[q.field(0).asInt()]->setText(q.field(1).asDecimal().toString(4));
  } catch (const db::DbError& e) {
    msg::error(e.message(), QStringLiteral("Ошибка"));
  }
}

void TfmEdApl::enterFuelTab() {
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  // Carries the remainders over without a reset and then syncs the lines to the header, committed
  // together; this work never returns a refusal.
  changeFuel([&](db::Transaction& tr) -> std::optional<QString> {
    fuel::CarryOverRemainders(ctx_.db, tr, w, false);
    fuel::SyncFuelLines(ctx_.db, tr, w);
    return std::nullopt;
  });
}

void TfmEdApl::leaveFuelTab() {
  fuel::Lines lines;
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  try {
    fuel::FuelStore store(ctx_.db, ctx_.readTransaction());
    lines = store.lines(w.roadlist);
  } catch (const db::DbError& e) {
    msg::error(e.message(), QStringLiteral("Ошибка"));
    return;
  }
  // The header is compared with the lines as stored now; each warning is shown, and only when the
  // comparison takes figures from the lines is the record changed.
  const fuel::HeaderFromLines h = fuel::compareOnLeave(w, lines, linesWin_);
  for (const QString& warning : h.warnings) msg::warning(warning, kWarning);
  if (!h.changesHeader()) return;
  EditRecord& rec = controller().record();
  const std::pair<const char*, const std::optional<Decimal4>&> taken[] = {
      {"OSTIN", h.ostin}, {"LIT", h.lit}, {"OSTOUT", h.ostout}};
  // Only the figures the comparison produced are written; OSTIN, LIT or OSTOUT without a value
  // keep what the record holds.
  for (const auto& [field, value] : taken)
    if (value) rec.setValue(QString::fromLatin1(field), QVariant::fromValue(*value));
  // The balance follows what the header took, so FACT or OSTOUT never contradicts it.
  recomputeNorm(true);
  Save();
}

QVariant TfmEdApl::fuelLineEdited(int key) {
  const int roadlist = controller().record().value(QStringLiteral("ROADLIST")).toInt();
  // The editor opens with the fill type as the default for a new line.
  const int line = EditFuelLine(ctx_,
                                {{QStringLiteral("ROADLIST"), roadlist},
                                 {QStringLiteral("GSM"), key},
                                 {QStringLiteral("TYP"), fuel::kFill}},
                                this);
  // Cancelled or an unsaved new line: nothing to balance and no row to position on.
  if (line <= 0) return {};
  int typ = fuel::kFill;
  // The type is read back from the stored line, because the balance kind depends on the type the
  // line was saved with.
  try {
    db::Query q(ctx_.db, &ctx_.readTransaction());
    q.setSql(QStringLiteral("select TYP from AVGSM where GSM=:GSM"));
    q.param(QStringLiteral("GSM")).setInt(line);
    q.open();
    // The line is gone meanwhile: nothing is balanced.
    if (q.isEmpty()) return {};
    typ = static_cast<int>(q.field(0).asInt());
  } catch (const db::DbError& e) {
    msg::error(e.message(), QStringLiteral("Ошибка"));
    return {};
  }
  // Done before the waybill is read from the record, so a start remainder just edited is already
  // in the header the balance uses.
  applyStartRemainderEdit();
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  changeFuel([&](db::Transaction& tr) {
    return fuel::BalanceFuelLines(ctx_.db, tr, w, fuel::balanceAfter(typ), autoWriteSubdiv());
  });
  showFuelTotals();
  return line;
}

// Takes the start remainder the stored lines give into OSTIN when editedStartRemainder yields one,
// then recomputes and saves the header.
void TfmEdApl::applyStartRemainderEdit() {
  EditRecord& rec = controller().record();
  std::optional<Decimal4> ostin;
  try {
    fuel::FuelStore store(ctx_.db, ctx_.readTransaction());
    const fuel::Waybill w = fuel::waybillOf(rec);
    ostin = fuel::editedStartRemainder(w, store.lines(w.roadlist));
  } catch (const db::DbError& e) {
    msg::error(e.message(), QStringLiteral("Ошибка"));
    return;
  }
  if (!ostin) return;
  rec.setValue(QStringLiteral("OSTIN"), QVariant::fromValue(*ostin));
  // As leaving the remainder box does: the norm and the balance follow.
  recomputeNorm(true);
  Save();
}

void TfmEdApl::remaindersAgain() {
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  changeFuel([&](db::Transaction& tr) -> std::optional<QString> {
    // The reset makes the carry-over look up the previous waybill's end even when a start line
    // already exists.
    fuel::CarryOverRemainders(ctx_.db, tr, w, true);
    return std::nullopt;
  });
  reopenFuel();
}

void TfmEdApl::balanceEnd() {
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  // Rebalances the end remainders against the current lines and header.
  changeFuel([&](db::Transaction& tr) {
    return fuel::BalanceFuelLines(ctx_.db, tr, w, fuel::kEnd, autoWriteSubdiv());
  });
  reopenFuel(fuelList_->currentKey());
}

void TfmEdApl::writeOffFuel() {
  // Does nothing while the write-off button is disabled, so a shortcut cannot get round it.
  if (!buttons_.value(QStringLiteral("btnSpis"))->isEnabled()) return;
  // Set before anything else here, so the later comparison when the tab is left is called with it.
  linesWin_ = true;
  tabs_->setCurrentWidget(fuelPage_);
  const fuel::Waybill w = fuel::waybillOf(controller().record());
  // Write-off and end balance are one committed change; a refusal leaves the lines untouched.
  changeFuel(
      [&](db::Transaction& tr) { return fuel::WriteOffFuel(ctx_.db, tr, w, autoWriteSubdiv()); });
  reopenFuel();
  pages_->backToFace();
  if (QWidget* norm = fieldWidget(QStringLiteral("NORM"))) norm->setFocus();
}

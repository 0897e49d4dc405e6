/*
 * Implements the delete check of the guarded dictionaries and the client list. dictionaryuse
 * lists, for each dictionary, the tables and columns that hold its keys. removalRefusal queries
 * them in order, and TfmLsRefInUse runs that check before handing Delete to the base list.
 * TfmLsAclient adds a panel above the grid that follows the current row.
 */
#include "refs/ui/dictionarylists.h"

#include "framework/ui/querygrid.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "refs/ui/dictionaryspecs.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace dictionaryuse {

QList<KeyUse> marks() {
  // The empty third member is the condition, so every vehicle row counts.
  return {{QStringLiteral("AVCAR"),
           QStringLiteral("MARK"),
           {},
           QStringLiteral("Нельзя удалить марку! Есть автомобили этой марки.")}};
}

QList<KeyUse> vehicleTypes() {
  return {{QStringLiteral("AVCAR"),
           QStringLiteral("KIND"),
           {},
           QStringLiteral("Нельзя удалить тип транспорта! Есть автомобили этого типа.")}};
}

QList<KeyUse> fuels() {
  const QString onWaybills =
      QStringLiteral("Нельзя удалить вид топлива! Есть путевые листы, ссылающиеся на него.");
  // The three uses are checked in order: vehicles, then AVROADLIST, then AVGSM. The last two share
  // one message.
  return {{QStringLiteral("AVCAR"),
           QStringLiteral("FUEL"),
           {},
           QStringLiteral("Нельзя удалить вид топлива! Есть автомобили, ссылающиеся на него.")},
          {QStringLiteral("AVROADLIST"), QStringLiteral("FUEL"), {}, onWaybills},
          {QStringLiteral("AVGSM"), QStringLiteral("FUEL"), {}, onWaybills}};
}

// A dismissed subdivision keeps its row, so joins still find it; but the editors of vehicles
// and drivers offer only subdivisions not dismissed, and would write "none" over the key of
// theirs.
QList<KeyUse> subdivisions() {
  // The condition limits the check to vehicles and drivers that are not dismissed.
  return {{QStringLiteral("AVCAR"), QStringLiteral("SUBDIV"), QStringLiteral("DISMISS=0"),
           QStringLiteral("Нельзя удалить подразделение! В нем числятся автомобили.")},
          {QStringLiteral("AVDRIVER"), QStringLiteral("SUBDIV"), QStringLiteral("DISMISS=0"),
           QStringLiteral("Нельзя удалить подразделение! В нем числятся водители.")}};
}

}  // namespace dictionaryuse

QString removalRefusal(db::Database& database, db::Transaction& tr, const QList<KeyUse>& uses,
                       int key) {
  for (const KeyUse& use : uses) {
    db::Query q(database, &tr);
    QString sql =
        QStringLiteral("select first 1 1 from %1 where %2 = :KEY").arg(use.table, use.column);
    if (!use.condition.isEmpty()) sql += QStringLiteral(" and ") + use.condition;
    q.setSql(sql);
    q.param(QStringLiteral("KEY")).setInt(key);
    q.open();
    const bool used = !q.isEmpty();
    q.close();
    // The first use found wins, and later tables are not queried. Query errors are not caught
    // here.
    if (used) return use.message;
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

TfmLsRefInUse::TfmLsRefInUse(FrameworkContext& ctx, ListSpec book, QList<KeyUse> uses,
                             QWidget* parent)
    : TfmAbstrLsRef(ctx, std::move(book), parent), uses_(std::move(uses)) {}

void TfmLsRefInUse::DelActionExecute() {
  const int key = currentKey();
  // Without the right, or without a row, the base says what it always says.
  if ((Params().Rights & rights::kDelete) && key > 0) {
    QString refusal;
    try {
      // The uses are read in the context's read transaction. A database error is shown and nothing
      // is removed.
      refusal = removalRefusal(ctx_.db, ctx_.readTransaction(), uses_, key);
    } catch (const db::DbError& e) {
      msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
      return;
    }
    if (!refusal.isEmpty()) {
      // When a use is found, only the warning is shown and the base Delete is never called.
      msg::warning(refusal, QStringLiteral("Внимание"));
      return;
    }
  }
  // Reached when no use is found or when the check was skipped.
  TfmAbstrLsRef::DelActionExecute();
}

// ---------------------------------------------------------------------------------------------

TfmLsAclient::TfmLsAclient(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrLsRef(ctx, dictionaries::clients(), parent) {
  time_ = new QLabel(this);
  km_ = new QLabel(this);
  internal_ = new QCheckBox(QStringLiteral("Внутренний"), this);
  internal_->setEnabled(false);  // shows the row, changed only in the editor
  auto* panel = new QVBoxLayout;
  panel->addWidget(time_);
  panel->addWidget(km_);
  panel->addWidget(internal_);
  // Index 0 puts the panel before the grid in the body's layout.
  body()->insertLayout(0, panel);
  connect(grid(), &QueryGrid::currentRowChanged, this, [this] { showCurrent(); });
}

QString TfmLsAclient::zeroTimeText() const {
  // An invalid CLIENT value means there is no current row, so the line is empty.
  if (!currentValue(QStringLiteral("CLIENT")).isValid()) return {};
  const auto n = [this](const char* f) {
    // toInt turns a null value into 0. For example, HIN 7, MINUTIN 30, HOUT 18 and an empty MOUT
    // give "выезд 7 ч 30 мин, возврат 18 ч 0 мин".
    return QString::number(currentValue(QString::fromLatin1(f)).toInt());
  };
  return QStringLiteral("Нулевое время у клиента: выезд %1 ч %2 мин, возврат %3 ч %4 мин")
      .arg(n("HIN"), n("MINUTIN"), n("HOUT"), n("MOUT"));
}

QString TfmLsAclient::zeroKmText() const {
  if (!currentValue(QStringLiteral("CLIENT")).isValid()) return {};
  const auto n = [this](const char* f) {
    return QString::number(currentValue(QString::fromLatin1(f)).toInt());
  };
  return QStringLiteral("Нулевой килом.: выезд %1 км, возврат %2 км").arg(n("KMIN"), n("KMOUT"));
}

void TfmLsAclient::showCurrent() {
  time_->setText(zeroTimeText());
  km_->setText(zeroKmText());
  // Only the value 1 checks the box. Null or any other value leaves it unchecked.
  internal_->setChecked(currentValue(QStringLiteral("INTERN")).toInt() == 1);
}

/*
 * Implements the object-line dialog of the waybill editor's objects tab, together with a fuel
 * drop-down that finds names as you type. FuelPrefixBox keeps one PrefixSearch state and hands
 * each printable key, Backspace or Delete to the objects:: search functions, which pick the row
 * from the item texts. ExecuteLine records the waybill, its rate and the mode before calling
 * Execute, because RecordOpened reads them to fill the object list and, for a new line, the
 * defaults. Typing kilometres recomputes the norm. BeforeSave stamps the waybill's keys on the
 * record, and done drops pending changes on any close other than Accept.
 */
#include "waybills/parts/ui/fmobjpl.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "framework/context.h"
#include "framework/editrecord.h"
#include "framework/routines.h"
#include "framework/ui/fieldbinding.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

FuelPrefixBox::FuelPrefixBox(QWidget* parent) : QComboBox(parent) {}

// Clearing the prefix here means each visit to the box starts a new search instead of extending
// letters typed on an earlier visit.
void FuelPrefixBox::focusInEvent(QFocusEvent* e) {
  search_.prefix.clear();
  QComboBox::focusInEvent(e);
}

void FuelPrefixBox::keyPressEvent(QKeyEvent* e) {
  // The names are gathered again on every key so the search always sees the items the box holds
  // now.
  QStringList names;
  for (int i = 0; i < count(); ++i) names << itemText(i);
  // The search starts from the current index, so a choice made by mouse or arrow keys becomes the
  // starting point for the next letter.
  search_.row = currentIndex();
  const QString text = e->text();
  if (e->key() == Qt::Key_Backspace) {
    search_ = objects::backspace(names, search_);
  } else if (e->key() == Qt::Key_Delete) {
    search_ = objects::cleared(names);
  } else if (text.size() == 1 && text.at(0).unicode() >= 48 &&
             !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // Only one character with code 48 or above, typed without Ctrl or Alt, extends the prefix.
    search_ = objects::typed(names, search_, text.at(0));
  } else {
    // Other keys, such as arrows, Enter, Tab and chords, keep the combo box's own handling and
    // leave the search state as it was.
    QComboBox::keyPressEvent(e);
    return;
  }
  // A negative row from the search leaves the current choice where it is.
  if (search_.row >= 0) setCurrentIndex(search_.row);
  // The key is accepted here so the base class does not also act on it.
  e->accept();
}

TfmObjPl::TfmObjPl(FrameworkContext& ctx, QWidget* parent)
    : TfmAbstrEdRef(ctx, QStringLiteral("fmObjPl"), parent) {
  // The line has no name of its own; BindNameField below also clears NameField, so nothing is
  // bound to these hidden widgets.
  nameLabel()->hide();
  nameEdit()->hide();
  setCloseOnSave(true);
  // Leaving without Save drops the pending line, so Esc is always there.
  setExitAlwaysAvailable(true);

  object_ = new QComboBox(this);
  object_->setObjectName(QStringLiteral("cbObj"));
  object_->setMinimumContentsLength(40);
  object_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  form()->addRow(QStringLiteral("Объект"), object_);
  // The record's OBJ follows each choice the user makes in the box.
  connect(object_, &QComboBox::activated, this, [this] {
    controller().record().setValue(QStringLiteral("OBJ"), LeadingNumber(object_->currentText()));
    SetWithRights();
  });

  FieldSpec fuel = FieldSpec::of(FieldSpec::Choice, QStringLiteral("FUEL"), {});
  // The fuel list is read once, in construction, sorted by name. On a database error the message
  // is shown and the box keeps whatever rows were read before the failure.
  try {
    db::Query q(ctx.db, &ctx.readTransaction());
    q.setSql(QStringLiteral("select fuel, name from avfuel order by name"));
    q.open();
    for (; !q.eof(); q.next())
      fuel.choices.append({static_cast<int>(q.field(0).asInt()), q.field(1).asString().trimmed()});
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  fuel_ = new FuelPrefixBox(this);
  fuel_->setObjectName(QStringLiteral("dbeFUEL"));
  bindWidget(fuel, fuel_);
  form()->addRow(QStringLiteral("Вид топлива :"), fuel_);

  // KM and NORM get the same format: fixed point, two decimals, width 10, right-aligned, and no
  // wider than the text of a nine-digit figure plus 16 pixels.
  for (const auto& [field, caption] :
       {std::pair{"KM", "Пройдено км"}, std::pair{"NORM", "Расход ГСМ по норме"}}) {
    FieldSpec f =
        FieldSpec::of(FieldSpec::Number, QString::fromLatin1(field), QString::fromUtf8(caption));
    f.fixedPoint = true;
    f.decimals = 2;
    f.width = 10;
    QWidget* box = addField(f);
    if (auto* e = qobject_cast<QLineEdit*>(box)) {
      e->setAlignment(Qt::AlignRight);
      e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000000,00")) + 16);
    }
  }
  // textEdited fires only on user edits, not on programmatic text changes, so writing NORM from
  // code never recomputes it again.
  if (auto* km = qobject_cast<QLineEdit*>(fieldWidget(QStringLiteral("KM"))))
    connect(km, &QLineEdit::textEdited, this, [this](const QString& text) { kmTyped(text); });
  for (const char* f : {"OBJ", "FUEL", "KM", "NORM"})
    controller().nullDefaults.insert(QString::fromLatin1(f), 0);
  resize(540, 200);
}

TEdRefParams TfmObjPl::params() {
  TEdRefParams p;
  p.Rights = rights::kAll;
  p.TableName = QStringLiteral("AVOBJPL");
  p.KeyField = QStringLiteral("OBJPL");
  p.SelectList = QStringLiteral("*");
  p.InsertSql = objects::insertSql();
  p.ModifySql = objects::modifySql();
  p.DeleteSql = objects::deleteSql();
  p.RefreshSql = QStringLiteral("select * from AVOBJPL where OBJPL=:OBJPL");
  p.KeyProcName = QStringLiteral("GET_AVOBJPL_ID");
  return p;
}

void TfmObjPl::BindNameField(const TEdRefParams& params) {
  // The parameters are copied with NameField emptied, so the base class binds no name field.
  TEdRefParams none = params;
  none.NameField.clear();
  TfmAbstrEdRef::BindNameField(none);
}

// Example: in Edit mode with key 12 and no save, the result is 12; in Add mode with no save, it is
// -1; any save that yields key 40 returns 40.
int TfmObjPl::ExecuteLine(const objects::Waybill& waybill, Mode mode, int key) {
  waybill_ = waybill;
  rate_ = objects::rateOf(waybill);
  mode_ = mode;
  // Works in the list transaction as the lines' own list would; a save ends committed, so no
  // later rollback of the editor takes the line back.
  setOwnerList(true);
  // Add mode passes key 0 to Execute, so the editor opens a new record instead of an existing
  // line.
  Execute(params(), mode == Mode::Edit ? key : 0);
  const QVariant saved = savedKey();
  if (saved.isValid() && saved.toInt() > 0) return saved.toInt();
  return mode == Mode::Edit ? key : -1;
}

void TfmObjPl::RecordOpened() {
  EditRecord& rec = controller().record();
  // A record that opens as new counts as an add even in Edit mode.
  const bool add = mode_ == Mode::Add || rec.isNew();
  setWindowTitle(add ? QStringLiteral("Добавляем объект") : QStringLiteral("Редактируем объект"));
  QStringList lines;
  int linesBefore = 0;
  try {
    db::Query q(ctx_.db, &ctx_.readTransaction());
    ObjectLines(q, lines);
    // The lines already present are counted only for an add, since they only choose the defaults
    // for a new line.
    if (add) linesBefore = objects::lineCount(ctx_.db, ctx_.readTransaction(), waybill_.roadlist);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  object_->clear();
  object_->addItems(lines);
  int chosen = rec.value(QStringLiteral("OBJ")).toInt();
  // A new line starts at the object held in the data module's bsp, or at 0 when the context has no
  // data module.
  if (add) {
    TDM* dm = TDM::of(ctx_);
    chosen = dm ? dm->bsp().Obj : 0;
  }
  object_->setCurrentIndex(FindObjectLine(lines, chosen));
  if (!add) return;
  // OBJ is written from the text actually selected, so it matches the box even when the default
  // object is not in the list.
  rec.setValue(QStringLiteral("OBJ"), LeadingNumber(object_->currentText()));
  // Which defaults apply depends on whether the waybill already has any object lines.
  const objects::LineDefaults d = objects::newLineDefaults(waybill_, linesBefore > 0);
  if (d.fuel) rec.setValue(QStringLiteral("FUEL"), *d.fuel);
  if (d.km) rec.setValue(QStringLiteral("KM"), QVariant::fromValue(*d.km));
  if (d.norm) rec.setValue(QStringLiteral("NORM"), QVariant::fromValue(*d.norm));
}

void TfmObjPl::kmTyped(const QString& text) {
  // When objectNorm gives no value, for example with no rate, NORM keeps what it had. Otherwise
  // refreshFields puts the new value in its box.
  if (const std::optional<Decimal4> norm = objects::objectNorm(rate_, text)) {
    controller().record().setValue(QStringLiteral("NORM"), QVariant::fromValue(*norm));
    refreshFields();
    SetWithRights();
  }
}

bool TfmObjPl::BeforeSave() {
  // The leave rule of the focused field runs first, because a field still in focus has not yet
  // been checked; a failed rule stops the save.
  if (!runFocusedLeaveRule()) return false;
  EditRecord& rec = controller().record();
  // OBJ is read from the box again because activated fires only on a user choice, so the record
  // may not yet reflect the box.
  rec.setValue(QStringLiteral("OBJ"), LeadingNumber(object_->currentText()));
  rec.setValue(QStringLiteral("ROADLIST"), waybill_.roadlist);
  rec.setValue(QStringLiteral("CAR"), waybill_.car);
  rec.setValue(QStringLiteral("DATEIN"), waybill_.datein);
  return true;
}

void TfmObjPl::done(int result) {
  // Only Save stores the line: leaving the dialog otherwise drops it without a question.
  if (result != QDialog::Accepted && controller().canSave()) {
    controller().cancel();
    showRecord();
  }
  TfmAbstrEdRef::done(result);
}

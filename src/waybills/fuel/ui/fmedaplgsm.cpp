/*
 * Dialog that edits one fuel line (an AVGSM row) of a waybill. params() supplies the statements,
 * with the waybill key written into the insert. ExecuteLine() records the default line type and
 * runs the editor in the list transaction. RecordOpened() fills a new line from the waybill
 * header, then shows the type-dependent fields and figures. Those figures are the waybill's own
 * start, filled and end litres beside the sums its lines of every fuel already hold per type.
 * BeforeSave() checks dates and litres. AfterSave() rejects the save when the waybill has vanished
 * meanwhile.
 */
#include "waybills/fuel/ui/fmedaplgsm.h"

#include "framework/context.h"
#include "framework/editrecord.h"
#include "framework/pickers.h"
#include "framework/ui/fieldbinding.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "waybills/editor/headerrules.h"
#include "waybills/fuel/fuellines.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

QList<QPair<int, QString>> lineTypes() {
  QList<QPair<int, QString>> types;
  // Relies on the line types being consecutive integers from kStart to kWrittenOff.
  for (int t = fuel::kStart; t <= fuel::kWrittenOff; ++t)
    types.append({t, fuel::editorTypeText(t)});
  return types;
}

QList<QPair<int, QString>> fillKinds(FrameworkContext& ctx) {
  QList<QPair<int, QString>> kinds;
  try {
    db::Query q(ctx.db, &ctx.readTransaction());
    q.setSql(QStringLiteral("select AVGSMT,NAME from AVGSMT order by AVGSMT"));
    q.open();
    for (; !q.eof(); q.next())
      kinds.append({static_cast<int>(q.field(0).asInt()), q.field(1).asString().trimmed()});
  } catch (const db::DbError& e) {
    // The error is shown and not thrown, so the dialog still opens, with whatever kinds were read
    // before the failure, possibly none.
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
  return kinds;
}

// Whole litres, the fraction cut off, as the figures beside the line are shown.
QString wholeLitres(Decimal4 d) {
  // Integer division of the raw value by the scale drops the fraction, truncating toward zero, so
  // 12.9 litres shows as 12.
  return QString::number(d.raw() / Decimal4::kScale);
}

}  // namespace

TfmEdAplGsm::TfmEdAplGsm(FrameworkContext& ctx, QWidget* parent)
    : TfmEdWaybillLine(ctx, QStringLiteral("fmEdAplGsm"), parent) {
  setCloseOnSave(true);

  FieldSpec typ =
      FieldSpec::of(FieldSpec::Choice, QStringLiteral("TYP"), QStringLiteral("Вид учета :"));
  typ.choices = lineTypes();
  addField(typ);
  FieldSpec typg =
      FieldSpec::of(FieldSpec::Choice, QStringLiteral("TYPG"), QStringLiteral("Тип заправки :"));
  typg.choices = fillKinds(ctx);
  addField(typg);
  addField(
      FieldSpec::of(FieldSpec::Date, QStringLiteral("VDATE"), QStringLiteral("Дата выдачи :")));
  addField(FieldSpec::lookup(QStringLiteral("FUEL"), QStringLiteral("Вид топлива :"),
                             QStringLiteral("select Fuel, Name from AVFUEL"),
                             QStringLiteral("FUEL"), QStringLiteral("NAME"),
                             QStringLiteral("AVFUEL"), QString(), pickers::kFuel));
  addField(FieldSpec::lookup(QStringLiteral("SUBDIV"), QStringLiteral("Заправило подразд. :"),
                             QStringLiteral("select SUBDIV,NAME from AVSUBDIV"),
                             QStringLiteral("SUBDIV"), QStringLiteral("NAME"),
                             QStringLiteral("AVSUBDIV"), QString(), pickers::kSubdivision));
  FieldSpec lit =
      FieldSpec::of(FieldSpec::Number, QStringLiteral("LIT"), QStringLiteral("Литров:"));
  lit.fixedPoint = true;
  QWidget* litBox = addField(lit);
  // Null when the form's label is not a QLabel; showTypeFields() checks for that.
  litLabel_ = qobject_cast<QLabel*>(form()->labelForField(litBox));
  FieldSpec normLit = FieldSpec::of(FieldSpec::Number, QStringLiteral("NORMLIT"),
                                    QStringLiteral("Литров (расчетное):"));
  normLit.fixedPoint = true;
  normLit_ = addField(normLit);
  addField(FieldSpec::of(FieldSpec::Date, QStringLiteral("ACCDATE"),
                         QStringLiteral("Дата отношения :")));

  // What the waybill says and what its lines of every fuel already hold.
  auto* info = new QGroupBox(this);
  auto* grid = new QGridLayout(info);
  grid->addWidget(new QLabel(QStringLiteral("Согласно п/л :")), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Уже заправл :")), 0, 2);
  const QString rows[] = {QStringLiteral("Ост. на нач.  :"), QStringLiteral("Заправлено ГСМ :"),
                          QStringLiteral("Остаток ГСМ на кон.  :")};
  // Row i holds line type i: header_[i] shows the waybill column at that position in
  // showWaybillFigures() and lines_[i] the sum of lines with TYP i, so the order of `rows` must
  // match both.
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(rows[i]), i + 1, 0);
    header_[i] = new QLabel(info);
    lines_[i] = new QLabel(info);
    for (QLabel* l : {header_[i], lines_[i]}) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(header_[i], i + 1, 1);
    grid->addWidget(lines_[i], i + 1, 2);
  }
  form()->addRow(info);

  if (FieldBinding* b = binding(QStringLiteral("TYP")))
    connect(b, &FieldBinding::changed, this, [this] { showTypeFields(); });
  // These numeric fields get 0 in place of null.
  for (const char* f : {"TYP", "TYPG", "FUEL", "SUBDIV", "LIT", "NORMLIT"})
    controller().nullDefaults.insert(QString::fromLatin1(f), 0);
}

TEdRefParams TfmEdAplGsm::params(int roadlist) {
  TEdRefParams p;
  p.Rights = rights::kAll;
  p.TableName = QStringLiteral("AVGSM");
  p.KeyField = QStringLiteral("GSM");
  p.SelectList = QStringLiteral("*");
  p.EditorCaption = QStringLiteral("Заправки.");
  // ROADLIST is not a parameter: the waybill key is written into the statement text, so these
  // params serve one waybill only.
  p.InsertSql =
      QStringLiteral(
          "insert into AVGSM (GSM,ROADLIST,TYP,ACCDATE,CAR,DRIVER,FUEL,SUBDIV,VDATE,LIT,"
          "TYPG,NORMLIT) values (:GSM,") +
      QString::number(roadlist) +
      QStringLiteral(",:TYP,:ACCDATE,:CAR,:DRIVER,:FUEL,:SUBDIV,:VDATE,:LIT,:TYPG,:NORMLIT)");
  // ROADLIST, CAR and DRIVER are not updated: an edited line stays on its waybill with the vehicle
  // and driver it was inserted with.
  p.ModifySql = QStringLiteral(
      "update AVGSM set TYP=:TYP,FUEL=:FUEL,SUBDIV=:SUBDIV,VDATE=:VDATE,LIT=:LIT,TYPG=:TYPG,"
      "ACCDATE=:ACCDATE,NORMLIT=:NORMLIT where GSM=:OLD_GSM");
  p.DeleteSql = QStringLiteral("delete from AVGSM where GSM=:GSM");
  p.RefreshSql = QStringLiteral("select * from AVGSM where GSM=:GSM");
  p.KeyProcName = QStringLiteral("GET_AVGSM_ID");
  return p;
}

int TfmEdAplGsm::ExecuteLine(int roadlist, int key, int defaultType) {
  defaultType_ = defaultType;
  // It works in the list transaction as the lines' own list would; every save ends committed.
  setOwnerList(true);
  return runLine(params(roadlist), roadlist, 0, key);
}

void TfmEdAplGsm::RecordOpened() {
  EditRecord& rec = controller().record();
  if (rec.isNew()) {
    // Only a new record gets defaults. The line type is the one ExecuteLine() was given, the fill
    // kind is 1, and the numeric fields are 0.
    rec.setValue(QStringLiteral("SUBDIV"), 0);
    rec.setValue(QStringLiteral("LIT"), QVariant::fromValue(Decimal4()));
    rec.setValue(QStringLiteral("NORMLIT"), QVariant::fromValue(Decimal4()));
    rec.setValue(QStringLiteral("TYP"), defaultType_);
    rec.setValue(QStringLiteral("TYPG"), 1);
    try {
      db::Query q(ctx_.db, &controller().readingTransaction());
      q.setSql(QStringLiteral(
          "select DATEIN,CAR,DRIVER, ACCDATE, FUEL from AVROADLIST where ROADLIST=:PL"));
      q.param(QStringLiteral("PL")).setInt(roadlist_);
      q.open();
      // When the waybill is not found, dates, vehicle, driver and fuel stay unset. The date check
      // in BeforeSave() then stops the save.
      if (!q.isEmpty()) {
        const QDate datein = q[QStringLiteral("DATEIN")].asDate();
        rec.setValue(QStringLiteral("VDATE"), datein);
        rec.setValue(QStringLiteral("ACCDATE"), datein);
        for (const char* f : {"CAR", "DRIVER", "FUEL"})
          rec.setValue(QString::fromLatin1(f), q[QString::fromLatin1(f)].asInt());
      }
    } catch (const db::DbError& e) {
      // Shown, not thrown, so the line can still be edited by hand.
      msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
    }
  }
  showTypeFields();
  showWaybillFigures();
}

void TfmEdAplGsm::showTypeFields() {
  const bool start = controller().record().value(QStringLiteral("TYP")).toInt() == fuel::kStart;
  if (litLabel_)
    litLabel_->setText(start ? QStringLiteral("Литров (с учетом инвентаризации):")
                             : QStringLiteral("Литров:"));
  // The calculated litres are only relevant to a start line, so the field and its label are hidden
  // for every other type.
  normLit_->setVisible(start);
  if (QWidget* label = form()->labelForField(normLit_)) label->setVisible(start);
}

void TfmEdAplGsm::showWaybillFigures() {
  try {
    db::Query q(ctx_.db, &controller().readingTransaction());
    q.setSql(QStringLiteral("select OSTIN, LIT, OSTOUT from AVROADLIST where ROADLIST=:PL"));
    q.param(QStringLiteral("PL")).setInt(roadlist_);
    q.open();
    for (int i = 0; i < 3; ++i)
      header_[i]->setText(q.isEmpty() ? QString() : wholeLitres(q.field(i).asDecimal()));
    q.close();
    q.setSql(QStringLiteral(
        "select TYP, sum(cast(LIT as numeric(18,4))) from AVGSM where ROADLIST=:PL and TYP<=2 "
        "group by TYP"));
    q.param(QStringLiteral("PL")).setInt(roadlist_);
    q.open();
    // Every sum is reset first, so a type with no lines shows 0 rather than a figure left from an
    // earlier call.
    for (QLabel* l : lines_) l->setText(QStringLiteral("0"));
    for (; !q.eof(); q.next())
      lines_[q.field(0).asInt()]->setText(wholeLitres(q.field(1).asDecimal()));
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

bool TfmEdAplGsm::BeforeSave() {
  // The rule of the field being left runs first, so the checks below see its final value.
  if (!runFocusedLeaveRule()) return false;
  // A line without its dates would be accounted in a year nobody chose.
  const EditRecord& rec = controller().record();
  for (const auto& [field, what] :
       {std::pair{"VDATE", "дата выдачи"}, std::pair{"ACCDATE", "дата отношения"}}) {
    if (!rec.value(QString::fromLatin1(field)).toDate().isValid()) {
      msg::warning(QStringLiteral("Не заполнена %1.").arg(QString::fromUtf8(what)),
                   QStringLiteral("Внимание"));
      if (QWidget* w = fieldWidget(QString::fromLatin1(field))) w->setFocus();
      return false;
    }
  }
  // A slip of the keys (999999999) would otherwise go into every fuel statement of the month.
  for (const char* field : {"LIT", "NORMLIT"}) {
    const QVariant v = rec.value(QString::fromLatin1(field));
    // The value may arrive as Decimal4 or as another numeric type from the editor. Anything else
    // is converted through double.
    const Decimal4 litres = v.userType() == qMetaTypeId<Decimal4>()
                                ? v.value<Decimal4>()
                                : Decimal4::fromDouble(v.toDouble());
    if (const auto why = headerrules::implausibleLitres(litres)) {
      msg::warning(QStringLiteral("«Литров»: ") + *why, QStringLiteral("Внимание"));
      if (QWidget* w = fieldWidget(QString::fromLatin1(field))) w->setFocus();
      return false;
    }
  }
  return true;
}

void TfmEdAplGsm::AfterSave() {
  // No line is written for a waybill that another workstation has deleted meanwhile.
  db::Query q(ctx_.db, &controller().transaction());
  q.setSql(QStringLiteral("select ROADLIST from AVROADLIST where ROADLIST=:RL"));
  q.param(QStringLiteral("RL")).setInt(roadlist_);
  q.open();
  // Throwing makes the save fail as a conflict on a deleted row.
  if (q.isEmpty()) throw db::RowConflictError(db::RowConflictError::Kind::Deleted);
}

void registerFuelLineEditor() {
  registerOpener(openers::kEditFuelLine,
                 [](FrameworkContext& ctx, const openers::FuelLine& args, QWidget* parent) {
                   // The editor lives only for this call, and its result is what the opener
                   // returns.
                   TfmEdAplGsm editor(ctx, parent);
                   return editor.ExecuteLine(args.roadlist, args.line, args.typ);
                 });
}

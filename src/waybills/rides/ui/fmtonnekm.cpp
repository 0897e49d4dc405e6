/*
 * Builds the tonne-km list of one waybill and the editor for its lines. describe writes the
 * waybill key into the list's SQL as a literal, so the list, its inserts and its updates all stay
 * on the waybill the window was made for. Every editor the list opens gets the same key. The list
 * window adds a strip with two bold totals above the grid and reads them again each time the panel
 * reopens. Before a changed line is saved, the editor fills in its blanks. registerTonneKmList
 * opens the list as a picker on the data module's TnkmWaybill, or on waybill 0 when the context
 * has no data module.
 */
#include "waybills/rides/ui/fmtonnekm.h"

#include "app/bsp.h"
#include "app/datamodule.h"
#include "framework/editrecord.h"
#include "framework/pickers.h"
#include "framework/ui/listpanel.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "waybills/rides/tonnekm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// One text is used as both the list caption and the editor caption.
const QString kCaption = QStringLiteral("Тоннокилометры.");
}

// ----------------------------------------------------------------------------- TfmLsATnkm

ListSpec TfmLsATnkm::describe(int roadlist) {
  // The key is put straight into the SQL text. For example, roadlist 15 gives the list the clause
  // "where ROADLIST=15" and writes 15 into every inserted or updated row.
  const QString rl = QString::number(roadlist);
  ListSpec s;
  s.windowName = QStringLiteral("fmLsATnkm");
  s.caption = kCaption;
  s.TableName = QStringLiteral("AVTONNOKM");
  s.KeyField = QStringLiteral("TONNOKM");
  s.NameField = QStringLiteral("TONNFL");
  // There is no name label, and the editor also drops the name field (see BindNameField).
  s.NameLabel = QString();
  s.EditorCaption = kCaption;
  s.KeyProcName = QStringLiteral("GET_AVTONNOKM_ID");
  s.InsertSql = QStringLiteral(
                    "insert into AVTONNOKM (TONNOKM,ROADLIST,TONN,KM,NRIDES,TONNFL) values "
                    "(:TONNOKM,") +
                rl + QStringLiteral(",:TONN,:KM,:NRIDES,:TONNFL)");
  // Each update sets ROADLIST again, to the same key that BeforeSave writes into the record.
  s.ModifySql =
      QStringLiteral("update AVTONNOKM set ROADLIST=") + rl +
      QStringLiteral(",TONN=:TONN,KM=:KM,NRIDES=:NRIDES,TONNFL=:TONNFL where TONNOKM=:OLD_TONNOKM");
  s.DeleteSql = QStringLiteral("delete from AVTONNOKM where TONNOKM=:TONNOKM");
  s.RefreshSql = QStringLiteral("select * from AVTONNOKM where TONNOKM=:TONNOKM");
  // The four parts are the select, from, where and order clauses. TNKMLINE is the per-line
  // tonne-km expression from tonnekm and fills the last column.
  s.listSql = {QStringLiteral("select AVTONNOKM.*, ") + tonnekm::lineTonneKm() +
                   QStringLiteral(" as TNKMLINE "),
               QStringLiteral("from AVTONNOKM "), QStringLiteral("where ROADLIST=") + rl,
               QStringLiteral("order by TONNOKM")};
  s.columns = {
      {QStringLiteral("TONNFL"), QStringLiteral("Перевезено тонн"), 14, DisplayFormat::number(2)},
      {QStringLiteral("KM"), QStringLiteral("Пройдено км"), 12, {}},
      {QStringLiteral("NRIDES"), QStringLiteral("Кол-во ездок"), 12, {}},
      {QStringLiteral("TNKMLINE"), QStringLiteral("Тоннокилометров"), 16,
       DisplayFormat::number(2)}};
  // The waybill key is captured by value, so each editor built later still gets it.
  s.editor = [roadlist](FrameworkContext& ctx, QWidget* parent) -> std::unique_ptr<RecordEditor> {
    return std::make_unique<TfmEdATnkm>(ctx, roadlist, parent);
  };
  return s;
}

TfmLsATnkm::TfmLsATnkm(FrameworkContext& ctx, int roadlist, QWidget* parent)
    : TfmAbstrLsRef(ctx, describe(roadlist), parent), roadlist_(roadlist) {
  // figure adds a caption and a bold, empty value label to the strip. It returns the value label,
  // which showTotals fills in.
  auto* strip = new QHBoxLayout;
  const auto figure = [&](const QString& caption, const QString& name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    strip->addWidget(new QLabel(caption));
    strip->addSpacing(4);
    strip->addWidget(l);
    strip->addSpacing(24);
    return l;
  };
  tonnes_ = figure(QStringLiteral("Всего тонн :"), QStringLiteral("lblTonnes"));
  tonneKm_ = figure(QStringLiteral("Всего тоннокилометров :"), QStringLiteral("lblTonneKm"));
  strip->addStretch(1);
  // The strip is inserted at index 0 so the totals sit above the list.
  body()->insertLayout(0, strip);
  // The sums can change with the lines, so they are read again on each reopen of the panel.
  connect(panel(), &ListPanel::reopened, this, [this] { showTotals(); });
  resize(640, 380);
  showTotals();
}

// The sums are read in the context's read transaction. A database error is shown to the user, and
// the labels keep their previous text, which is empty on the first read.
void TfmLsATnkm::showTotals() {
  try {
    const tonnekm::Totals t = tonnekm::readTotals(ctx_.db, ctx_.readTransaction(), roadlist_);
    // Two decimals, the same as the list's tonnes and tonne-km columns.
    tonnes_->setText(t.tonnes.toString(2));
    tonneKm_->setText(t.tonneKm.toString(2));
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e), QStringLiteral("Ошибка"));
  }
}

// ----------------------------------------------------------------------------- TfmEdATnkm

TfmEdATnkm::TfmEdATnkm(FrameworkContext& ctx, int roadlist, QWidget* parent)
    : TfmAbstrEdRef(ctx, QStringLiteral("fmEdATnkm"), parent), roadlist_(roadlist) {
  // Tonnes are entered as fixed point with two decimals, matching the list column.
  FieldSpec tonnes = FieldSpec::of(FieldSpec::Number, QStringLiteral("TONNFL"),
                                   QStringLiteral("Перевезено тонн :"));
  tonnes.fixedPoint = true;
  tonnes.decimals = 2;
  tonnes.width = 10;
  tonnes_ = addField(tonnes);
  FieldSpec km =
      FieldSpec::of(FieldSpec::Integer, QStringLiteral("KM"), QStringLiteral("Пройдено км :"));
  km.width = 10;
  addField(km);
  FieldSpec trips = FieldSpec::of(FieldSpec::Integer, QStringLiteral("NRIDES"),
                                  QStringLiteral("Сделано ездок :"));
  trips.width = 10;
  addField(trips);
  // A fixed horizontal policy keeps all three boxes at their set width of 10 instead of stretching
  // them.
  for (QWidget* w : {tonnes_, fieldWidget(QStringLiteral("KM")), fieldWidget("NRIDES")})
    w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());
}

// NameField is cleared on a copy of the params before they are passed on, so no name field is
// bound. TONNFL, the list's name column, is edited only through the tonnes box.
void TfmEdATnkm::BindNameField(const TEdRefParams& params) {
  TEdRefParams none = params;
  none.NameField.clear();
  TfmAbstrEdRef::BindNameField(none);
}

// The leave rule of the focused box runs first, so its value is checked before anything is
// written; if it fails, the save stops. An unmodified record is saved unchanged.
bool TfmEdATnkm::BeforeSave() {
  if (!runFocusedLeaveRule()) return false;
  EditRecord& rec = controller().record();
  if (!rec.modified()) return true;
  // A value counts as empty when it is missing (invalid) or null.
  const auto empty = [&rec](const char* f) {
    const QVariant v = rec.value(QString::fromLatin1(f));
    return !v.isValid() || v.isNull();
  };
  // TONN stays 0 on a line entered here: with its tonnes and trips written, it is told apart
  // from the lines the rides make.
  rec.setValue(QStringLiteral("TONN"), 0);
  // Blank kilometres and tonnes become 0. Trips that are blank or 0 become 1, so 5 tonnes over 12
  // km with no trips entered is saved as 5 tonnes, 12 km, 1 trip.
  if (empty("KM")) rec.setValue(QStringLiteral("KM"), 0);
  if (empty("TONNFL")) rec.setValue(QStringLiteral("TONNFL"), QVariant::fromValue(Decimal4()));
  if (empty("NRIDES") || rec.value(QStringLiteral("NRIDES")).toInt() == 0)
    rec.setValue(QStringLiteral("NRIDES"), 1);
  // The waybill key goes into the record as well as into the SQL.
  rec.setValue(QStringLiteral("ROADLIST"), roadlist_);
  // The boxes show what is saved before the focus leaves them, or they would take it back.
  refreshFields();
  // Focus returns to the tonnes box, ready for the next line.
  tonnes_->setFocus();
  return true;
}

// Each time the editor is shown, entry starts at the tonnes box.
void TfmEdATnkm::showEvent(QShowEvent* e) {
  TfmAbstrEdRef::showEvent(e);
  tonnes_->setFocus();
}

// -----------------------------------------------------------------------------

void registerTonneKmList() {
  // The picker opens on the data module's TnkmWaybill. With no data module in the context it opens
  // on waybill 0.
  registerPicker(pickers::kTonneKm,
                 [](FrameworkContext& ctx, int key, int rights, bool selectMode, QWidget* parent) {
                   TDM* dm = TDM::of(ctx);
                   TfmLsATnkm window(ctx, dm ? dm->bsp().TnkmWaybill : 0, parent);
                   return runPicker(window, key, rights, selectMode);
                 });
}

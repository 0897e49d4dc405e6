/*
 * Edits a vehicle's fuel norms and the norm coefficients. TfmEdAcarn1 points the editor at
 * AVNORMFUEL and shows the base columns as number boxes. Below them is an editable grid of the
 * vehicle's coefficient rows, read by a query built once in the controller's transaction.
 * postCoefficient writes each posted row at once: the multiplier's increment, the derived norm and
 * the stored base norm, followed by commitRetaining. A save first posts pending grid rows, then
 * recomputes every coefficient norm from the new base and reloads the grid; closing the window
 * also posts pending rows. TfmEdKFNorms hands each saved coefficient to normrules to copy to the
 * vehicles.
 */
#include "refs/ui/norms.h"

#include "framework/ui/editablegrid.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/messages.h"
#include "platform/query.h"
#include "refs/normrules.h"
#include "refs/vehiclerules.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Invalid or null gives a default Decimal4. A stored Decimal4 is taken as it is; any other type
// goes through double.
Decimal4 decimalOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  if (v.userType() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>();
  return Decimal4::fromDouble(v.toDouble());
}

// Pairs of field name and caption, in the order the boxes are added. SUM100 comes first, so it is
// the box that sum100_ keeps and that takes the focus.
const char* const kBaseColumns[][2] = {{"SUM100", "Норма л/100км:"},
                                       {"RES3", "на перевал :"},
                                       {"RES1", "с насосом :"},
                                       {"WARM", "На разогр. двиг. :"},
                                       {"RES4", "на подьем кузова :"},
                                       {"TNKM", "На 100 тоннокм :"},
                                       {"MOTOH", "На 1 час(спецнорма) :"},
                                       {"BUKS", "на буксировку :"},
                                       {"RES2", "обкатка двиг. :"}};

}  // namespace

// ----------------------------------------------------------------------------- TfmEdAcarn1

TfmEdAcarn1::TfmEdAcarn1(FrameworkContext& ctx, QWidget* parent)
    : TfmEdVehicleBook(ctx, QStringLiteral("fmEdAcarn1"), parent) {
  addVehicleHeader();
  for (const auto& c : kBaseColumns) {
    FieldSpec f =
        FieldSpec::of(FieldSpec::Number, QString::fromLatin1(c[0]), QString::fromUtf8(c[1]));
    f.decimals = ctx.decPl;
    QWidget* w = addField(f);
    // Only the first widget added is kept, which is the SUM100 box.
    if (!sum100_) sum100_ = w;
  }
  controller().nullDefaults.insert(QStringLiteral("SUM100"), 0.0);

  const int decPl = ctx.decPl;
  // N is the coefficient's name from AVKFNORMS. KF is shown as the multiplier, and NORMA is the
  // derived norm in litres.
  model_ = new EditableModel(
      {EditableColumn::text(QStringLiteral("N"), QStringLiteral("Признак")),
       EditableColumn::number(QStringLiteral("KF"), QStringLiteral("Коэфф."), decPl, true),
       EditableColumn::number(QStringLiteral("NORMA"), QStringLiteral("Норма, л"), decPl)},
      this);
  // Each grid row is written through postCoefficient rather than through the record controller.
  model_->setPoster([this](EditableRow& row) { return postCoefficient(row); });
  grid_ = new EditableGrid;
  grid_->setObjectName(QStringLiteral("dbgKf"));
  grid_->setEditableModel(model_);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setColumnWidth(0, fontMetrics().averageCharWidth() * 30);
  body()->insertWidget(1, grid_, 1);

  resize(520, 560);
}

TfmEdAcarn1::~TfmEdAcarn1() = default;

int TfmEdAcarn1::Execute(const TEdRefParams& params, int key) {
  TEdRefParams norms = params;
  norms.TableName = QStringLiteral("AVNORMFUEL");
  norms.NameField.clear();  // the state number is shown, not edited
  return TfmEdVehicleBook::Execute(norms, key);
}

void TfmEdAcarn1::loadCoefficients() {
  try {
    if (!rows_) {
      // Built once and reused on later loads; it reads in the controller's transaction, so it sees
      // rows that transaction has not yet committed.
      rows_ = std::make_unique<db::Query>(ctx_.db, &controller().transaction());
      // KF is read plus one, which undoes the increment postCoefficient stores, so a stored 0.1
      // shows as 1.1. Only rows with KFN above 0 are listed. The left join keeps coefficients with
      // no AVKFNORMS row, and their N is null.
      rows_->sql() = QStringList{
          QStringLiteral("select nf.CAR,nf.KFN,( nf.KF + 1) as KF,nf.NORMA,nrm.N,nf.SUM100"),
          QStringLiteral("from AVNORMFUEL nf"),
          QStringLiteral("left join AVKFNORMS nrm on nrm.KFN=nf.KFN"),
          QStringLiteral("where nf.CAR=:CAR and nf.KFN>0"), QStringLiteral("order by nf.KFN")};
    }
    // The car of the record shown is bound again on every load.
    rows_->param(QStringLiteral("CAR")).setInt(intValue(QStringLiteral("CAR")));
    model_->load(*rows_);
  } catch (const db::DbError& e) {
    msg::error(db::userMessage(e));
  }
}

bool TfmEdAcarn1::postCoefficient(EditableRow& row) {
  const int decPl = ctx_.decPl;
  const Decimal4 multiplier =
      normrules::roundedMultiplier(row.decimal(QStringLiteral("KF")), decPl);
  // The base norm as stored: the coefficient rows always follow the saved base row.
  const Decimal4 base = decimalOf(controller().record().originalValue(QStringLiteral("SUM100")));
  const Decimal4 norm = normrules::coefficientNorm(base, multiplier, decPl);
  if (!post_) {
    post_ = std::make_unique<db::Query>(ctx_.db, &controller().transaction());
    // Prepared once. The row is found by its CAR and KFN as loaded, so the update hits the stored
    // row even if the grid's key values changed.
    post_->sql() =
        QStringList{QStringLiteral("update AVNORMFUEL"),    QStringLiteral("set"),
                    QStringLiteral("  KF = :KF,"),          QStringLiteral("  NORMA = :NORMA,"),
                    QStringLiteral("  SUM100 = :SUM100"),   QStringLiteral("where"),
                    QStringLiteral("  CAR = :OLD_CAR and"), QStringLiteral("  KFN = :OLD_KFN")};
    post_->prepare();
  }
  // The coefficient is stored as its increment: a multiplier of 1.1 is KF 0.1.
  post_->param(QStringLiteral("KF")).setDecimal(multiplier - Decimal4::fromInt(1));
  post_->param(QStringLiteral("NORMA")).setDecimal(norm);
  post_->param(QStringLiteral("SUM100")).setDecimal(base);
  post_->param(QStringLiteral("OLD_CAR")).setValue(row.oldValue(QStringLiteral("CAR")));
  post_->param(QStringLiteral("OLD_KFN")).setValue(row.oldValue(QStringLiteral("KFN")));
  post_->exec();
  // Each posted row is committed on its own, apart from saving the base row. The transaction stays
  // open for the queries bound to it.
  controller().transaction().commitRetaining();
  // The row takes the rounded multiplier, the computed norm and the base norm, so the grid shows
  // exactly what was written.
  row.setValue(QStringLiteral("KF"), QVariant::fromValue(multiplier));
  row.setValue(QStringLiteral("NORMA"), QVariant::fromValue(norm));
  row.setValue(QStringLiteral("SUM100"), QVariant::fromValue(base));
  return true;
}

void TfmEdAcarn1::recordShown() {
  showVehicleHeader();
  loadCoefficients();
  sum100_->setFocus();
}

// A refused row makes this false, and the base row is then not saved.
bool TfmEdAcarn1::BeforeSave() {
  // A coefficient typed and not yet posted goes first.
  return grid_->postAll();
}

void TfmEdAcarn1::AfterSave() {
  // The value being saved, unlike postCoefficient's original value, because the new base is now
  // the stored one.
  const Decimal4 base = decimalOf(controller().record().value(QStringLiteral("SUM100")));
  normrules::recomputeCoefficientNorms(ctx_.db, controller().transaction(),
                                       intValue(QStringLiteral("CAR")), base, ctx_.decPl);
  // The grid reads in the same transaction: it shows the norms as just written.
  loadCoefficients();
}

void TfmEdAcarn1::done(int result) {
  // A coefficient typed and not yet posted is posted before the window goes; a refused one
  // keeps the window open (Esc in the grid gives the row back).
  if (!grid_->postAll()) return;
  TfmEdVehicleBook::done(result);
}

// ----------------------------------------------------------------------------- TfmEdKFNorms

TfmEdKFNorms::TfmEdKFNorms(FrameworkContext& ctx, QWidget* parent)
    : TfmEdVehicleBook(ctx, QStringLiteral("fmEdKFNorms"), parent) {
  winter_ = addFlag(QStringLiteral("ZIMN"), QStringLiteral("Признак для зимней нормы:"));
}

void TfmEdKFNorms::AfterSave() {
  // Runs with the KFN of the coefficient just saved, in the editor's transaction.
  normrules::copyCoefficientToVehicles(ctx_.db, controller().transaction(),
                                       intValue(QStringLiteral("KFN")));
}

void TfmEdKFNorms::recordShown() {
  nameEdit()->setFocus();
}

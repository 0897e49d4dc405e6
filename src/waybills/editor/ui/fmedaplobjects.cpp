// The waybill editor's objects tab, its route parts and its additional-norm hours: the object
// lines with their dialog, and the norm recomputed when the parts or the hours come back
// changed. The rules are those of objectlines.h, routeparts.h and additionalhours.h.

#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/listpanel.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/parts/objectlines.h"
#include "waybills/parts/ui/fmobjpl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

QList<QueryColumn> TfmEdApl::objectColumns() {
  return {{QStringLiteral("OBJKOD"), QStringLiteral("Код"), 6, {}},
          {QStringLiteral("OBJN"), QStringLiteral("Объект"), 36, {}},
          {QStringLiteral("FUELN"), QStringLiteral("Бензин"), 14, {}},
          {QStringLiteral("KM"), QStringLiteral("Км"), 8, DisplayFormat::number(2)},
          {QStringLiteral("NORM"), QStringLiteral("Расх. норма"), 10, DisplayFormat::number(2)}};
}

QWidget* TfmEdApl::buildObjectFigures(QWidget* page) {
  auto* box = new QWidget(page);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel(QStringLiteral("Согласно п/л :")));
  row->addSpacing(12);
  row->addWidget(new QLabel(QStringLiteral("Пройдено км :")));
  objectKm_ = new QLabel(box);
  objectKm_->setObjectName(QStringLiteral("lblObjKm"));
  QFont bold = objectKm_->font();
  bold.setBold(true);
  objectKm_->setFont(bold);
  row->addWidget(objectKm_);
  row->addStretch(1);
  return box;
}

void TfmEdApl::connectObjectList() {
  for (ListPanel* list : lineLists_)
    if (list->tableName == QStringLiteral("AVOBJPL")) objectList_ = list;
  if (!objectList_) return;
  objectList_->deleteSql = objects::deleteSql();
  objectList_->addRow = [this] {
    return objectLineEdited(static_cast<int>(TfmObjPl::Mode::Add), 0);
  };
  objectList_->editRow = [this](const QVariant& key) {
    return objectLineEdited(static_cast<int>(TfmObjPl::Mode::Edit), key.toInt());
  };
  connect(pages_, &EditorPages::pageChanged, this, [this](int current, int) {
    if (current >= 0 && pages_->currentList() == objectList_ && objectKm_)
      objectKm_->setText(controller().record().text(QStringLiteral("KM")));
  });
}

QVariant TfmEdApl::objectLineEdited(int mode, int key) {
  TfmObjPl dialog(ctx_, this);
  const int line = dialog.ExecuteLine(objects::waybillOf(controller().record()),
                                      static_cast<TfmObjPl::Mode>(mode), key);
  return line > 0 ? QVariant(line) : QVariant();
}

void TfmEdApl::recomputeAfterLines() {
  // The norm of a saved waybill follows what its parts or hours now say: the record is put
  // into edit so that the recomputed figures are saved with it; unchanged figures leave it as
  // it was.
  EditRecord& rec = controller().record();
  rec.setValue(QStringLiteral("ROADLIST"), rec.value(QStringLiteral("ROADLIST")));
  recomputeNorm(true);
  rec.settleIfUnchanged();
  SetWithRights();
}

void TfmEdApl::routeParts() {
  if (pending() && !Save()) return;
  const EditRecord& rec = controller().record();
  if (rec.isNew()) return;
  EditRouteParts(ctx_,
                 {.roadlist = rec.value(QStringLiteral("ROADLIST")).toInt(),
                  .kmin = rec.value(QStringLiteral("KMIN")).toInt(),
                  .kmout = rec.value(QStringLiteral("KMOUT")).toInt()},
                 this);
  recomputeAfterLines();
  linesWin_ = true;
}

void TfmEdApl::additionalHours() {
  const EditRecord& rec = controller().record();
  if (rec.isNew()) return;
  const openers::AdditionalNormHours args{rec.value(QStringLiteral("ROADLIST")).toInt(),
                                          rec.value(QStringLiteral("CAR")).toInt()};
  if (EditAdditionalNormHours(ctx_, args, this) >= 0) recomputeAfterLines();
}

/*
 * Hides the base editor's name box and binds no name field; runLine stores the waybill and car for
 * the window's statements before it runs.
 */
#include "waybills/editor/ui/lineeditor.h"

#include <QLabel>
#include <QLineEdit>

TfmEdWaybillLine::TfmEdWaybillLine(FrameworkContext& ctx, const QString& name, QWidget* parent)
    : TfmAbstrEdRef(ctx, name, parent) {
  nameLabel()->hide();
  nameEdit()->hide();
}

int TfmEdWaybillLine::runLine(const TEdRefParams& params, int roadlist, int car, int key) {
  roadlist_ = roadlist;
  car_ = car;
  Execute(params, key);
  const QVariant saved = savedKey();
  // A saved key wins over the one passed in, so a new line reports its new key and an unsaved one
  // reports -1.
  if (saved.isValid() && saved.toInt() > 0) return saved.toInt();
  return key > 0 ? key : -1;
}

void TfmEdWaybillLine::BindNameField(const TEdRefParams& params) {
  TEdRefParams none = params;
  none.NameField.clear();
  TfmAbstrEdRef::BindNameField(none);
  setOwnerList(true);
}

#include "refs/ui/prices.h"

#include "platform/dberror.h"
#include "platform/messages.h"
#include "refs/vehiclerules.h"

#include <QFormLayout>
#include <QLabel>
#include <QStatusBar>

namespace {
const char* const kPrices[][2] = {{"HOURS", "За 1 час :"},
                                  {"KM", "За 1 км :"},
                                  {"COEFF", "Стоимость час. стор. :"},
                                  {"HOURUP", "За 1 час сверх:"},
                                  {"KMUP", "За 1 км сверх:"}};
}  // namespace

TfmEdAcarp::TfmEdAcarp(FrameworkContext& ctx, QWidget* parent)
    : TfmEdVehicleBook(ctx, QStringLiteral("fmEdAcarp"), parent) {
  addVehicleHeader();
  for (const auto& p : kPrices) {
    FieldSpec f =
        FieldSpec::of(FieldSpec::Number, QString::fromLatin1(p[0]), QString::fromUtf8(p[1]));
    f.decimals = 2;  // money
    QWidget* w = addField(f);
    if (!hours_) hours_ = w;
    controller().nullDefaults.insert(f.field, 0.0);
  }
}

int TfmEdAcarp::Execute(const TEdRefParams& params, int key) {
  // The list is a list of vehicles; the row edited is the vehicle's row of prices. The list's
  // own table is left alone.
  TEdRefParams prices = params;
  prices.TableName = QStringLiteral("AVPRICE");
  prices.NameField.clear();  // the state number is shown, not edited
  return TfmEdVehicleBook::Execute(prices, key);
}

void TfmEdAcarp::recordShown() {
  showVehicleHeader();
  hours_->setFocus();
}

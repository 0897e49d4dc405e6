#pragma once

#include "platform/decimal.h"
#include "platform/report/runner.h"
#include "reports/waybillforms/formpage.h"

#include <QHash>
#include <QString>

#include <gtest/gtest.h>

// What the tests of the waybill page forms share.
namespace formtesting {

inline Decimal4 dec(const char* text) {
  return Decimal4::parse(QString::fromLatin1(text)).value();
}

// The words of every box on the one laid-out page.
inline QHash<QString, QString> boxesOf(const waybillforms::FormPage& page,
                                       const waybillforms::FormValues& values) {
  const report::PageModel model = report::run(waybillforms::formReport(page, values));
  EXPECT_EQ(model.pageCount(), 1);
  QHash<QString, QString> out;
  for (const QString& name : page.boxNames()) {
    const report::PageText* t = model.pages.at(0).find(name);
    EXPECT_NE(t, nullptr) << name.toStdString();
    if (t) out.insert(name, t->text);
  }
  return out;
}

}  // namespace formtesting

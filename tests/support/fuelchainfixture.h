#pragma once

#include "platform/query.h"
#include "support/testdatabase.h"

#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// A database of the schema with waybills and fuel lines written straight into it, for the checks
// of the fuel chain and the reports on them. A waybill is of fuel 1 and driver 1, numbered "N" +
// its key, returns on the day it departs, and starts with the key on its odometer, so that an
// order by odometer follows the keys.
class FuelChainFixture : public ::testing::Test {
 protected:
  void run(const QString& sql) {
    db::Query q(base_.db());
    q.setSql(sql);
    q.exec();
    base_.tr().commit();
  }
  void run(const char* sql) { run(QString::fromUtf8(sql)); }

  void waybill(int key, int car, const char* date, int hour, int minute, const char* ostin,
               const char* ostout) {
    run(QStringLiteral("insert into AVROADLIST (ROADLIST, CAR, DRIVER, FUEL, SNUMBER, DATEIN, "
                       "DATEOUT, ACCDATE, HIN, MINUTIN, HOUT, MOUT, OSTIN, LIT, OSTOUT, FACT, "
                       "KMIN) values (%1, %2, 1, 1, 'N%1', DATE '%3', DATE '%3', DATE '%3', %4, "
                       "%5, 0, 0, %6, 0, %7, 0, %1)")
            .arg(key)
            .arg(car)
            .arg(QLatin1String(date))
            .arg(hour)
            .arg(minute)
            .arg(QLatin1String(ostin), QLatin1String(ostout)));
  }
  // A line of the waybill: `typ` 0 start, 1 filled, 2 end, 3 written off.
  void line(int roadlist, int fuel, int typ, const char* lit) {
    run(QStringLiteral("insert into AVGSM (GSM, ROADLIST, SUBDIV, CAR, DRIVER, FUEL, LIT, TYP, "
                       "TYPG, NORMLIT) values (%1, %2, 0, 1, 1, %3, %4, %5, 0, 0)")
            .arg(++lastLine_)
            .arg(roadlist)
            .arg(fuel)
            .arg(QLatin1String(lit))
            .arg(typ));
  }

  TestDatabase base_;
  int lastLine_ = 0;
};

}  // namespace testsupport

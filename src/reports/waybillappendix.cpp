#include "app/bsp.h"
#include "app/user.h"
#include "platform/query.h"
#include "reports/templatedoc.h"
#include "reports/waybilldocs.h"

namespace reports {

void makeWaybillAppendix(const WorkbookJob& job) {
  TemplateDocument doc(job, kAppendixTemplate);
  doc.message(QStringLiteral("Формирование документа..."));
  db::Query q(job.db, &doc.read());
  q.setSql(
      QStringLiteral("select pl.SNUMBER,pl.DATEIN,mrk.NAME as MARKA,cr.STNUMBER from AVROADLIST pl "
                     "left join AVCAR cr on cr.CAR=pl.CAR left join AVMARK mrk on mrk.MARK=cr.MARK "
                     "where pl.ROADLIST=:ROADLIST") +
      job.rowsCondition());
  q.param(QStringLiteral("ROADLIST")).setInt(job.key);
  q.open();
  if (!q.eof()) {
    xlsx::Sheet& s = doc.sheet(1);
    s.setValue(QStringLiteral("I2"), q[QStringLiteral("SNUMBER")].asString().trimmed());
    const QDate date = q[QStringLiteral("DATEIN")].asDate();
    if (date.isValid()) {
      s.setValue(QStringLiteral("M2"), dayAndMonth(date));
      s.setValue(QStringLiteral("N2"), QString::number(date.year()) + QStringLiteral("г."));
    }
    s.setValue(QStringLiteral("H3"), q[QStringLiteral("MARKA")].asString().trimmed());
    s.setValue(QStringLiteral("M3"), q[QStringLiteral("STNUMBER")].asString().trimmed());
  }
  doc.save();
}

}  // namespace reports

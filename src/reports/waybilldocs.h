#pragma once

#include "reports/workbookjob.h"

#include <QString>
#include <QStringList>

namespace reports {

// "Печать приложения к путевым листам": the template PrilToPL2.xlsx with the waybill's number,
// its departure day and month, year, the vehicle's mark and state number in the cells the
// template names. The waybill is job.key; one that is not found leaves the boxes empty.
inline const QString kAppendixTemplate = QStringLiteral("PrilToPL2.xlsx");
inline const DocumentId kAppendixTarget{"PrintWaybillAppendix"};
void makeWaybillAppendix(const WorkbookJob& job);

// "Выгрузка путевых листов": the waybills of the vehicles in service returning in the period
// (bsp.Dt1 ... bsp.Dt2), one row each under a heading row, on a landscape page, built without a
// template: numbers as numbers, dates as dates, every cell framed.
inline const DocumentId kWaybillExportTarget{"XlsWaybills"};
void makeWaybillExport(const WorkbookJob& job);
// The captions of its heading row, in their order.
const QStringList& waybillExportCaptions();

}  // namespace reports

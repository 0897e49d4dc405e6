#pragma once

#include "reports/workbookjob.h"

#include <QList>
#include <QString>

// The waybill forms kept as workbook templates in Reports/: the truck crane К-1, the truck 4-С,
// the construction machine ЭСМ-3 (one waybill each, the job's key) and the passenger car two
// to an A4 sheet (a list of waybills). A waybill whose vehicle, driver, client or fuel points
// nowhere still gets every box its own record fills; a key that finds no waybill gives the
// form with its boxes empty, for filling by hand.
namespace reports {

inline const QString kTruckCraneK1Template = QStringLiteral("PlAvtoKranK1.xlsx");
inline const QString kTruck4STemplate = QStringLiteral("PlTruck4C.xlsx");
inline const QString kEsm3Template = QStringLiteral("PlESM3.xlsx");
inline const QString kTwoPerPageTemplate = QStringLiteral("PlLA2ToA4.xlsx");

// The names they are registered under as workbook documents (of one waybill, the job's key).
inline const DocumentId kTruckCraneK1Target{"TfmRepR8"};
inline const DocumentId kTwoPerPageTarget{"TfmRepR9"};
inline const DocumentId kTruck4STarget{"PrintTruck4S"};
inline const DocumentId kEsm3Target{"PrintEsm3"};

void makeTruckCraneK1(const WorkbookJob& job);
void makeTruck4S(const WorkbookJob& job);
void makeEsm3(const WorkbookJob& job);

// One workbook for all the keys: a sheet for each pair of waybills, in the order of their keys, the
// first of the pair in the left half and the second in the right; each one's reverse side below,
// mirrored (the first's on the right), so that the sheet printed on both sides puts each reverse
// behind its front. No waybill found: the blank form.
void makeTwoPerPage(const WorkbookJob& job, const QList<int>& keys);

}  // namespace reports

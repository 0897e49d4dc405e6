#pragma once

#include "app/targetid.h"

struct TBsp;
struct TUser;
class QWidget;

namespace db {
class Database;
}

namespace reports {

// Makes the report of a target for the settings of the run and the user, in a read-only
// transaction of its own, and shows it in the preview until the person closes it. A failure is
// told as "Ошибка обработки данных." with its cause. True when the report was produced.
bool previewReport(const commands::ReportId& report, db::Database& db, const TBsp& bsp,
                   const TUser& user, int variant, QWidget* parent);

}  // namespace reports

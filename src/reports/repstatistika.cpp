#include "app/commands.h"
#include "app/usagestatistics.h"
#include "platform/query.h"
#include "reports/description.h"

namespace reports {

namespace {

// How often each report of the menu was opened, the most used first (TqrStatistika).
Description usageStatistics(const ReportInput& in) {
  Description d;
  d.title = QStringLiteral("Статистика открытия пунктов меню");
  d.orientation = report::Orientation::Portrait;
  db::Query q(in.db(), &in.tr());
  d.rows = report::MemorySource({QStringLiteral("NAME"), QStringLiteral("CNST")});
  for (const UsageRow& r : readUsageStatistics(q)) d.rows.addRow({r.name, r.count});
  d.table.columns = {
      report::Column(QStringLiteral("Наименование пункта меню"), 140, QStringLiteral("NAME"))
          .wrapped(),
      report::Column(QStringLiteral("Открыто раз"), 30, QStringLiteral("CNST"),
                     report::HAlign::Right),
  };
  d.signatures = false;
  return d;
}

}  // namespace

void registerUsageStatistics() {
  // Counters of the menu items: no vehicle, waybill or driver in it, and no parameter.
  registerDescribed(commands::targets::kUsageStatistics, Narrowing::nothing(), {}, usageStatistics);
}

}  // namespace reports

#include "app/commands.h"
#include "app/usagestatistics.h"
#include "platform/query.h"
#include "reports/catalogue.h"
#include "reports/reportparts.h"

namespace reports {

namespace {

// How often each report of the menu was opened, the most used first (TqrStatistika).
class UsageStatistics : public BandedReport {
 public:
  explicit UsageStatistics(const ReportJob& job) {
    db::Query q(job.db, &job.tr);
    const QList<UsageRow> rows = readUsageStatistics(q);
    data_ = report::MemorySource({QStringLiteral("NAME"), QStringLiteral("CNST")});
    for (const UsageRow& r : rows) data_.addRow({r.name, r.count});

    Table table;
    table.columns = {
        report::Column(QStringLiteral("Наименование пункта меню"), 140, QStringLiteral("NAME"))
            .wrapped(),
        report::Column(QStringLiteral("Открыто раз"), 30, QStringLiteral("CNST"),
                       report::HAlign::Right),
    };
    const double width = tableWidth(table);
    const QString title = QStringLiteral("Статистика открытия пунктов меню");
    report_.title = title;
    report_.page.orientation = report::Orientation::Portrait;
    report_.data = &data_;
    report_.titleBand = titleBand(title, {}, width);
    report_.pageHeader = pageHeader(width);
    report_.columnHeader = columnHeader(table);
    report_.detail = tableRow(table, QStringLiteral("Detail"));
  }

 private:
  report::MemorySource data_;
};

}  // namespace

void registerUsageStatistics() {
  // Counters of the menu items: no vehicle, waybill or driver in it.
  registerBanded(commands::targets::kUsageStatistics, Narrowing::nothing(),
                 [](const ReportJob& job) { return std::make_unique<UsageStatistics>(job); });
}

}  // namespace reports

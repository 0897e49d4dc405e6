#include "app/usagestatistics.h"

#include "app/commands.h"
#include "platform/query.h"

#include <algorithm>

QList<UsageRow> readUsageStatistics(db::Query& q) {
  QList<UsageRow> rows;
  q.close();
  q.setSql(QStringLiteral("select * from spconst where Name is not null"));
  q.open();
  for (; !q.eof(); q.next()) {
    const QString name = q[QStringLiteral("NAME")].asString().trimmed();
    bool counted = false;
    const int count = q[QStringLiteral("CNST")].asString().trimmed().toInt(&counted);
    // Counters are kept under the names of the menu items; ordinary constants (a blank name, a
    // switch's -1, the database's own name) are not menu items.
    if (name.isEmpty() || !counted || count < 0 ||
        !commands::findCommand(q[QStringLiteral("IDCONST")].asString().trimmed()))
      continue;
    rows.append({name, QString::number(count)});
  }
  q.close();
  // The most used first.
  std::stable_sort(rows.begin(), rows.end(), [](const UsageRow& a, const UsageRow& b) {
    return a.count.toInt() > b.count.toInt();
  });
  return rows;
}

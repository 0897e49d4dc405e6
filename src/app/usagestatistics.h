#pragma once

#include <QList>
#include <QString>

namespace db {
class Query;
}

// One line of the usage statistics: the caption of a menu item and how often it was opened.
struct UsageRow {
  QString name;
  QString count;
};

// The usage counters of SPCONST, read on the given query (the data module's scratch query), the
// most used first. Ordinary constants (a blank name, a value that is no count) are left out.
QList<UsageRow> readUsageStatistics(db::Query& q);

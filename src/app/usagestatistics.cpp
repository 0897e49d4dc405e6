#include "app/usagestatistics.h"

#include "app/commands.h"
#include "app/datamodule.h"
#include "platform/query.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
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

UsageStatisticsPreview::UsageStatisticsPreview(const QList<UsageRow>& rows, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(int(rows.size()), 2, this)) {
  setWindowTitle(QStringLiteral("Статистика открытия пунктов меню"));
  resize(560, 420);
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Наименование пункта меню"), QStringLiteral("Открыто раз")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  for (int r = 0; r < rows.size(); ++r) {
    table_->setItem(r, 0, new QTableWidgetItem(rows[r].name));
    auto* count = new QTableWidgetItem(rows[r].count);
    count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(r, 1, count);
  }
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(buttons);
}

void showUsageStatistics(TDM& dm, QWidget* parent) {
  UsageStatisticsPreview preview(readUsageStatistics(dm.qryTemp), parent);
  preview.exec();
}

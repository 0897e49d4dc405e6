#include "reports/waybillforms/batchprint.h"

#include "app/user.h"
#include "framework/waitsink.h"
#include "platform/database.h"
#include "platform/query.h"
#include "platform/report/render.h"
#include "platform/report/reporterror.h"
#include "platform/report/runner.h"
#include "reports/waybillforms/forms.h"
#include "reports/waybillforms/workbookforms.h"
#include "waybills/journal/journalsql.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>

#include <vector>

namespace waybillforms {

namespace {

QString period(const QDate& from, const QDate& to) {
  return from.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('-') +
         to.toString(QStringLiteral("dd.MM.yyyy"));
}

// The drawn sides one after another in one document, each page on paper of its own side's
// orientation, as the printer would have had them one by one.
void writeSides(const std::vector<report::PageModel>& sides, const QString& title,
                const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw report::ReportError(QStringLiteral("Не удалось создать файл «%1»: %2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
  {
    QPdfWriter writer(&file);
    writer.setResolution(600);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Ведомир"));
    writer.setPageLayout(report::a4Layout(sides.front()));
    QPainter painter;
    if (!painter.begin(&writer))
      throw report::ReportError(QStringLiteral("Не удалось создать документ PDF."));
    bool first = true;
    for (const report::PageModel& side : sides) {
      for (int i = 0; i < side.pageCount(); ++i) {
        if (!first) {
          writer.setPageLayout(report::a4Layout(side));
          writer.newPage();
        }
        first = false;
        report::drawPage(painter, side, i, report::paperRect(side, writer.resolution()));
      }
    }
    if (!painter.end())
      throw report::ReportError(QStringLiteral("Не удалось записать документ PDF."));
  }
  if (!file.commit())
    throw report::ReportError(QStringLiteral("Не удалось записать файл «%1»: %2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
}

}  // namespace

QList<BatchWaybill> periodWaybills(db::Database& db, db::Transaction& tr, const QDate& from,
                                   const QDate& to, int car) {
  journal::Filter filter;
  filter.dt1 = from;
  filter.dt2 = to;
  filter.car = car;
  filter.order = journal::kByDeparture;
  db::Query q(db, &tr);
  q.setSql(journal::listSql(filter).join(QLatin1Char(' ')));
  QList<BatchWaybill> rows;
  QList<int> kindKeys;
  for (q.open(); !q.eof(); q.next()) {
    rows << BatchWaybill{int(q.field(QStringLiteral("ROADLIST")).asInt()),
                         waybillprint::kPassengerCar,
                         q.field(QStringLiteral("SNUMBER")).asString().trimmed()};
    kindKeys << (q.field(QStringLiteral("KIND")).isNull()
                     ? -1
                     : int(q.field(QStringLiteral("KIND")).asInt()));
  }
  if (rows.isEmpty()) return rows;
  // The form as the journal's batch chooses it, by the vehicle's kind.
  const QHash<int, waybillprint::VehicleKind> kinds = waybillprint::readKinds(db, tr);
  for (int i = 0; i < rows.size(); ++i) {
    std::optional<waybillprint::VehicleKind> kind;
    if (kinds.contains(kindKeys[i])) kind = kinds.value(kindKeys[i]);
    rows[i].form = waybillprint::PrintFormNo(kind);
  }
  return rows;
}

QString batchPdfName(const QDate& from, const QDate& to) {
  return QStringLiteral("Путевые листы %1.pdf").arg(period(from, to));
}

QString twoPerPageName(const QDate& from, const QDate& to) {
  return QStringLiteral("Путевые листы по 2 на А4 %1.xlsx").arg(period(from, to));
}

QString workbookName(const BatchWaybill& waybill) {
  QString number = waybill.number.trimmed();
  for (QChar& c : number)
    if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32) c = QLatin1Char('_');
  // A waybill without a number is still named, by its key.
  if (number.isEmpty() || number == QLatin1String(".") || number == QLatin1String(".."))
    number = QStringLiteral("код %1").arg(waybill.key);
  return QStringLiteral("Путевой лист № %1.xlsx").arg(number);
}

BatchResult writeBatch(db::Database& db, const TBsp& bsp, const QString& templates,
                       const QList<BatchWaybill>& waybills, const QDate& from, const QDate& to,
                       const QString& folder) {
  QList<waybillprint::Row> rows;
  QHash<int, BatchWaybill> byKey;
  for (const BatchWaybill& w : waybills) {
    rows << waybillprint::Row{w.key, w.form};
    byKey.insert(w.key, w);
  }
  const waybillprint::Plan plan = waybillprint::batchPlan(rows);

  BatchResult result;
  std::vector<report::PageModel> sides;
  QSet<int> skipped;
  QSet<QString> names;
  NullWait wait;
  const TUser administrator;
  const auto workbook = [&](const QString& name, int key, const QList<int>& keys,
                            void (*make)(const reports::WorkbookJob&)) {
    const QString path = QDir(folder).filePath(name);
    make({db, bsp, templates, path, wait, key, administrator, {}, keys});
    result.files << path;
  };
  db::Transaction tr(db, db::Transaction::Access::ReadOnly);
  for (const waybillprint::Step& step : plan) {
    using waybillprint::Step;
    const bool reverse = step.kind == Step::Reverse;
    if (step.kind == Step::TwoPerPage) {
      workbook(twoPerPageName(from, to), 0, step.keys,
               [](const reports::WorkbookJob& job) { reports::makeTwoPerPage(job, job.keys); });
      continue;
    }
    if (step.kind != Step::Front && !reverse) continue;  // turning the paper over: no file
    const BatchWaybill& w = byKey[step.key];
    if (drawnForm(step.form, reverse)) {
      sides.push_back(report::run(waybillPage(readWaybill(db, tr, step.key), step.form, reverse)));
      result.pages += sides.back().pageCount();
      continue;
    }
    if (!reverse && waybillprint::printedAsWorkbook(step.form)) {
      void (*make)(const reports::WorkbookJob&) =
          step.form == waybillprint::kTruck4S ? reports::makeTruck4S
          : step.form == waybillprint::kEsm3  ? reports::makeEsm3
                                              : reports::makeTruckCraneK1;
      // Two waybills of one number still get a file each.
      QString name = workbookName(w);
      if (names.contains(name))
        name.insert(name.size() - 5, QStringLiteral(" (код %1)").arg(w.key));
      names << name;
      workbook(name, step.key, {}, make);
      continue;
    }
    if (skipped.contains(step.key)) continue;
    skipped << step.key;
    result.skipped << QStringLiteral("Путевой лист № %1: форма \"%2\" пока не печатается")
                          .arg(w.number, formName(step.form));
  }
  tr.commit();
  if (!sides.empty()) {
    const QString path = QDir(folder).filePath(batchPdfName(from, to));
    writeSides(sides, QStringLiteral("Путевые листы %1").arg(period(from, to)), path);
    result.files.prepend(path);
  }
  return result;
}

}  // namespace waybillforms

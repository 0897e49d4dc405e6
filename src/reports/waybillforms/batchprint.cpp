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
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace waybillforms {

namespace {

QString period(const QDate& from, const QDate& to) {
  return from.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('-') +
         to.toString(QStringLiteral("dd.MM.yyyy"));
}

// The drawn sides one after another in one document, each page on paper of its own side's
// orientation, as the printer would have had them one by one. Drawn as they come, so that a long
// batch is not held in memory; the file is made at the first side.
class SidesPdf {
 public:
  SidesPdf(const QString& path, const QString& title) : file_(path), title_(title) {}
  ~SidesPdf() {
    if (painter_.isActive()) painter_.end();
  }

  void add(const report::PageModel& side) {
    for (int i = 0; i < side.pageCount(); ++i) {
      if (!writer_) {
        open(side);
      } else {
        writer_->setPageLayout(report::a4Layout(side));
        writer_->newPage();
      }
      report::drawPage(painter_, side, i, report::paperRect(side, writer_->resolution()));
    }
  }

  // The file, or an empty text when no side was added.
  QString finish() {
    if (!writer_) return {};
    if (!painter_.end() || file_.error() != QFileDevice::NoError)
      throw report::ReportError(QStringLiteral("Не удалось записать документ PDF."));
    file_.close();
    return file_.fileName();
  }

 private:
  void open(const report::PageModel& first) {
    if (!file_.open(QIODevice::WriteOnly))
      throw report::ReportError(
          QStringLiteral("Не удалось создать файл «%1»: %2")
              .arg(QDir::toNativeSeparators(file_.fileName()), file_.errorString()));
    writer_ = std::make_unique<QPdfWriter>(&file_);
    writer_->setResolution(600);
    writer_->setTitle(title_);
    writer_->setCreator(QStringLiteral("Ведомир"));
    writer_->setPageLayout(report::a4Layout(first));
    if (!painter_.begin(writer_.get()))
      throw report::ReportError(QStringLiteral("Не удалось создать документ PDF."));
  }

  QFile file_;
  QString title_;
  std::unique_ptr<QPdfWriter> writer_;
  QPainter painter_;
};

// Moves the files made in the batch's own folder to their names in the folder asked for, the
// last step of the batch: a failure before it leaves nothing under those names.
QStringList moveInto(const QStringList& made, const QString& folder) {
  QStringList files;
  for (const QString& path : made) {
    const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
    if (QFile::exists(target) && !QFile::remove(target))
      throw report::ReportError(
          QStringLiteral("Не удалось заменить файл «%1».").arg(QDir::toNativeSeparators(target)));
    if (!QFile::rename(path, target))
      throw report::ReportError(
          QStringLiteral("Не удалось записать файл «%1».").arg(QDir::toNativeSeparators(target)));
    files << target;
  }
  return files;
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

  // Everything is made in a folder of the batch's own beside the files, and moved at the end.
  QTemporaryDir stage(QDir(folder).filePath(QStringLiteral(".vedomir-print-XXXXXX")));
  if (!stage.isValid())
    throw report::ReportError(QStringLiteral("Не удалось создать файлы в папке «%1»: %2")
                                  .arg(QDir::toNativeSeparators(folder), stage.errorString()));
  BatchResult result;
  QStringList made;
  SidesPdf pdf(stage.filePath(batchPdfName(from, to)),
               QStringLiteral("Путевые листы %1").arg(period(from, to)));
  QSet<int> skipped;
  QSet<QString> names;
  NullWait wait;
  const TUser administrator;
  const auto workbook = [&](const QString& name, int key, const QList<int>& keys,
                            void (*make)(const reports::WorkbookJob&)) {
    const QString path = stage.filePath(name);
    make({db, bsp, templates, path, wait, key, administrator, {}, keys});
    made << path;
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
      const report::PageModel side =
          report::run(waybillPage(readWaybill(db, tr, step.key), step.form, reverse));
      pdf.add(side);
      result.pages += side.pageCount();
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
  const QString drawn = pdf.finish();
  if (!drawn.isEmpty()) made.prepend(drawn);
  result.files = moveInto(made, folder);
  return result;
}

}  // namespace waybillforms

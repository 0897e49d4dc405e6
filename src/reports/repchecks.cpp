
#include "app/bsp.h"
#include "platform/database.h"
#include "reports/catalogue.h"
#include "reports/reportparts.h"
#include "waybills/checks/chainchecks.h"

#include <QVariantList>

namespace reports {

namespace {

using chainchecks::Waybill;

// One of the three checks: the waybills that failed it, one line each, under the common header
// and over the signatures.
class CheckReport : public BandedReport {
 public:
  // `columns` follow the vehicle, the number and the date; `rows` give their values, after
  // the waybill of each line.
  CheckReport(const ReportJob& job, const QString& title, std::vector<report::Column> columns,
              const std::vector<std::pair<Waybill, QVariantList>>& rows) {
    Table table;
    table.headerHeight = 12;
    table.columns = {
        report::Column(QStringLiteral("Гос. номер, марка автомобиля"), 50, QStringLiteral("CAR"))
            .wrapped(),
        report::Column(QStringLiteral("N п/л"), 22, QStringLiteral("SNUMBER")),
        report::Column(QStringLiteral("Дата выезда"), 22, QStringLiteral("DATEIN"),
                       report::HAlign::Center),
    };
    QStringList fields{QStringLiteral("CAR"), QStringLiteral("SNUMBER"), QStringLiteral("DATEIN")};
    for (report::Column& c : columns) {
      fields << c.field;
      table.columns.push_back(std::move(c));
    }
    data_ = report::MemorySource(fields);
    // The vehicle is named on its first line only.
    int car = 0;
    for (const auto& [w, values] : rows) {
      const QString vehicle =
          w.car == car ? QString() : (w.stnumber + QLatin1Char(' ') + w.mark).trimmed();
      car = w.car;
      data_.addRow(QVariantList{vehicle, w.number, dateText(w.datein)} + values);
    }

    const double width = tableWidth(table);
    QStringList lines{periodLine(job.bsp.Dt1, job.bsp.Dt2)};
    if (job.bsp.Car != 0)
      lines << QStringLiteral("Автомобиль : ") +
                   vehicleName(job.db, job.tr, job.bsp.Car,
                               job.rowsCondition(QStringLiteral("CR.CAR")));
    report_.title = title;
    report_.data = &data_;
    report_.titleBand = titleBand(title, lines, width);
    report_.pageHeader = pageHeader(width);
    report_.columnHeader = columnHeader(table);
    report_.detail = tableRow(table, QStringLiteral("Detail"));
    report_.summary = signatures(job.bsp, width);
  }

 private:
  report::MemorySource data_;
};

chainchecks::Data readFor(const ReportJob& job, chainchecks::Needs needs) {
  return chainchecks::read(job.db, job.tr,
                           {job.bsp.Dt1, job.bsp.Dt2, job.bsp.Car, job.rowsCondition()}, needs);
}

report::Column number(const QString& caption, const QString& field) {
  return report::Column(caption, 24, field, report::HAlign::Right);
}

// A figure of the header and the same figure of the lines, the second marked when they differ.
std::unique_ptr<BandedReport> headerAgainstLines(const ReportJob& job) {
  const chainchecks::Data data = readFor(job, {true, false});
  std::vector<std::pair<Waybill, QVariantList>> rows;
  for (const chainchecks::HeaderLinesRow& r :
       chainchecks::headerAgainstLines(data.waybills, data.sums)) {
    QVariantList values;
    for (int i = 0; i < 4; ++i) {
      values << QString::number(r.header[size_t(i)]);
      values << QString::number(r.lines[size_t(i)]) +
                    (r.differs(i) ? QStringLiteral(" *") : QString());
    }
    rows.emplace_back(r.waybill, values);
  }
  std::vector<report::Column> columns;
  const char* captions[] = {"Остаток нач", "Заправлено", "Расход ГСМ", "Остаток кон"};
  const char* fields[] = {"OSTIN", "LIT", "FACT", "OSTOUT"};
  for (int i = 0; i < 4; ++i) {
    const QString caption = QString::fromUtf8(captions[i]);
    const QString field = QString::fromUtf8(fields[i]);
    columns.push_back(number(caption + QStringLiteral("\nп/л"), field));
    columns.push_back(
        number(caption + QStringLiteral("\nзапр."), field + QStringLiteral("_LINES")));
  }
  return std::make_unique<CheckReport>(
      job, QStringLiteral("Ошибки соответствия путевые листы - заправки"), columns, rows);
}

std::unique_ptr<BandedReport> headerChain(const ReportJob& job) {
  const chainchecks::Data data = readFor(job, {false, true});
  std::vector<std::pair<Waybill, QVariantList>> rows;
  for (const chainchecks::HeaderChainRow& r :
       chainchecks::headerChain(data.waybills, data.previousOfFirst))
    rows.emplace_back(
        r.waybill, QVariantList{r.waybill.ostin.toShortString(), r.previous.ostout.toShortString(),
                                r.previous.number});
  return std::make_unique<CheckReport>(
      job, QStringLiteral("Ошибки монотонности путевых листов"),
      std::vector<report::Column>{
          number(QStringLiteral("Остаток по п/л\nначало"), QStringLiteral("OSTIN")),
          number(QStringLiteral("Ост. по пред п/л\nконец"), QStringLiteral("PREV_OSTOUT")),
          report::Column(QStringLiteral("его номер"), 24, QStringLiteral("PREV_SNUMBER"))},
      rows);
}

std::unique_ptr<BandedReport> linesChain(const ReportJob& job) {
  const chainchecks::Data data = readFor(job, {});
  std::vector<std::pair<Waybill, QVariantList>> rows;
  for (const chainchecks::LinesChainRow& r :
       chainchecks::linesChain(data.waybills, data.sums, data.previousOfFirst))
    rows.emplace_back(r.waybill, QVariantList{QString::number(r.start), QString::number(r.prevEnd),
                                              r.previous.number});
  return std::make_unique<CheckReport>(
      job, QStringLiteral("Ошибки монотонности заправок"),
      std::vector<report::Column>{
          number(QStringLiteral("Ост. по запр.\nначало"), QStringLiteral("START")),
          number(QStringLiteral("Ост. по пред запр.\nконец"), QStringLiteral("PREV_END")),
          report::Column(QStringLiteral("его номер"), 24, QStringLiteral("PREV_SNUMBER"))},
      rows);
}

}  // namespace

void registerChecks() {
  // The checks read waybills under the alias PL in every statement.
  const Narrowing waybills = Narrowing::byVehicle(QStringLiteral("PL.CAR"));
  registerBanded(QStringLiteral("TfmRepTpg"), waybills, headerAgainstLines);
  registerBanded(QStringLiteral("TfmRepTp"), waybills, headerChain);
  registerBanded(QStringLiteral("TfmRepTg"), waybills, linesChain);
}

}  // namespace reports

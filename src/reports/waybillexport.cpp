/*
 * Builds the waybill export as a new workbook without a template. Two statements share one
 * FROM/WHERE text and the same period: a count sizes the progress, then a one-way scan writes one
 * row per waybill. Column metadata fixes both the heading row and which query field fills each
 * column. Field kinds, read once, decide whether a cell gets text, a number or a date.
 */
#include "app/bsp.h"
#include "framework/waitsink.h"
#include "platform/database.h"
#include "platform/query.h"
#include "platform/workbook/workbook.h"
#include "reports/waybilldocs.h"

namespace reports {

namespace {

// A column of the export: its caption, the field it shows and how wide it is.
struct Column {
  const char* caption;
  const char* field;
  double width;
};

// The order here is the order of the columns; field names must exist in the select below, since
// they are looked up by name.
const Column kColumns[] = {
    {"Гос.Номер", "STNUMBER", 11},
    {"Марка", "MARKN", 16},
    {"Топливо", "FUELN", 13},
    {"Водитель", "INITIALS", 18},
    {"Путевой", "SNUMBER", 9},
    {"Расход по норме", "NORM", 9},
    {"Дата возвращения", "DATEOUT", 11},
    {"Дата выезда", "DATEIN", 11},
    {"Подразделение", "SUBDIVN", 18},
    {"Вид транспорта", "KINDN", 16},
    {"Час выезда", "HIN", 6},
    {"минуты выезда", "MINUTIN", 7},
    {"Час въезда", "HOUT", 6},
    {"Минуты вьезда", "MOUT", 7},
    {"Спидометр до", "KMIN", 10},
    {"Спидометр после", "KMOUT", 10},
    {"Остаток гор при  выезде", "OSTIN", 9},
    {"Остаток гор при  въезде", "OSTOUT", 9},
    {"Заправлено", "LIT", 10},
    {"Фактически", "FACT", 10},
    {"Дней на путевой", "DAYS", 7},
    {"Часов на путевой", "HOURS", 7},
    {"Минут на путевой", "MINUTES", 7},
    {"Км на путевой", "KM", 8},
    {"Вид работы", "WORKN", 18},
};
constexpr int kColumnCount = int(std::size(kColumns));

// The text ends with a blank so that the rights condition can be appended directly.
const QString kFrom = QStringLiteral(
    "from avcar "
    "left join avmark on avcar.mark = avmark.mark "
    "left join avkind on avcar.kind = avkind.kind "
    "left join avsubdiv on avcar.subdiv = avsubdiv.subdiv "
    "left join avroadlist on avcar.car = avroadlist.car "
    "left join avdriver on avdriver.driver = avroadlist.driver "
    "left join avfuel on avfuel.fuel = avroadlist.fuel "
    "left join avkindwork on avkindwork.worktype = avroadlist.worktype "
    "where avcar.dismiss =0 and avroadlist.dateout between :dt1 and :dt2 ");

void setPeriod(db::Query& q, const TBsp& bsp) {
  q.param(QStringLiteral("DT1")).setDate(bsp.Dt1);
  q.param(QStringLiteral("DT2")).setDate(bsp.Dt2);
}

// The field as the cell shows it: texts without their trailing blanks, quantities as the
// exact decimals they are stored as, nothing for a null.
QVariant exportValue(const db::Field& f, db::Query::FieldKind kind) {
  // A null field leaves the cell empty instead of writing zero or an empty text.
  if (f.isNull()) return {};
  switch (kind) {
    case db::Query::FieldKind::Text:
      return f.asString().trimmed();
    case db::Query::FieldKind::Integer:
      // Integers go in as doubles so the sheet holds numbers it can sum.
      return double(f.asInt());
    case db::Query::FieldKind::Decimal:
    case db::Query::FieldKind::Float:
      return f.asDecimal().toDouble();
    case db::Query::FieldKind::Date:
    case db::Query::FieldKind::DateTime:
      return f.asDate();
    default:
      return f.asString();
  }
}

}  // namespace

const QStringList& waybillExportCaptions() {
  static const QStringList captions = [] {
    QStringList list;
    for (const Column& c : kColumns) list << QString::fromUtf8(c.caption);
    return list;
  }();
  return captions;
}

void makeWaybillExport(const WorkbookJob& job) {
  job.wait.message(QStringLiteral("Подготовка данных..."));
  db::Transaction tr(job.db, db::Transaction::Access::ReadOnly);
  db::Query count(job.db, &tr);
  // The user's rights narrow the waybills through their vehicle, the same in both statements.
  const QString from = kFrom + job.rowsCondition() + QLatin1Char(' ');
  count.setSql(QStringLiteral("select count(*) ") + from);
  setPeriod(count, job.bsp);
  count.open();
  // The count uses the same FROM, condition and period as the scan, so the progress total matches
  // the rows written.
  const qint64 records = count.field(0).asInt();
  count.close();

  db::Query q(job.db, &tr);
  // The rows are read once in order, so the query need not keep them for going back.
  q.setUnidirectional(true);
  q.setSql(QStringLiteral("select avcar.stnumber, avmark.name as MarkN, avkind.name as KindN, "
                          "avsubdiv.name as SubdivN, avdriver.initials, avfuel.name as FuelN, "
                          "avkindwork.name as WorkN, avroadlist.* ") +
           from + QStringLiteral("order by avcar.stnumber, avroadlist.dateout"));
  setPeriod(q, job.bsp);
  q.open();
  // Field indexes and kinds are resolved once, not for every row.
  int fields[kColumnCount];
  db::Query::FieldKind kinds[kColumnCount];
  for (int c = 0; c < kColumnCount; ++c) {
    fields[c] = q.fieldIndex(QString::fromLatin1(kColumns[c].field));
    kinds[c] = q.fieldKind(fields[c]);
  }

  job.wait.message(QStringLiteral("Формирование документа..."));
  job.wait.start(records);
  xlsx::Workbook book = xlsx::Workbook::create();
  xlsx::Sheet& s = book.sheet(1);
  s.setOrientation(xlsx::Orientation::Landscape);
  for (int c = 0; c < kColumnCount; ++c) {
    s.setValue(1, c + 1, QString::fromUtf8(kColumns[c].caption));
    s.setColumnWidth(c + 1, kColumns[c].width);
  }
  s.setRowHeight(1, 50);
  const xlsx::Area heading{1, 1, 1, kColumnCount};
  s.setWrapText(heading);
  s.setHorizontalAlignment(heading, xlsx::HAlign::Center);
  s.setVerticalAlignment(heading, xlsx::VAlign::Center);
  // Row 1 is the heading; after N waybills row is N + 1, so the frame covers exactly the heading
  // and the data, or just the heading when there are none.
  int row = 1;
  for (; !q.eof(); q.next()) {
    ++row;
    for (int c = 0; c < kColumnCount; ++c)
      s.setValue(row, c + 1, exportValue(q.field(fields[c]), kinds[c]));
    job.wait.step();
  }
  s.setBorders({1, 1, row, kColumnCount});
  s.setPrintTitleRows(1, 1);
  job.wait.message(QStringLiteral("Подготовка документа к печати..."));
  // A stop asked for during the last steps is honoured before the file is written.
  job.wait.checkpoint();
  book.saveAs(job.out);
}

}  // namespace reports

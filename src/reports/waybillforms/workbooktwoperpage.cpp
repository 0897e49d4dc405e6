/*
 * Writes passenger-car waybills two to a sheet. Each pair of waybills gets its own copy of the
 * pattern sheet: the first waybill in columns A..P, the second 16 columns to the right.
 * makeTwoPerPage reads all the requested waybills in one statement ordered by key and writes each
 * front from that row through PairSheets::put. PairSheets::reverse then runs two statements of its
 * own, for the car's prices and the client-service lines, and fills the reverse side in the
 * opposite half. Values go into the top-left cell of a named area, moved by a column offset, and
 * an empty value leaves the copied pattern untouched. The pattern sheet is removed at the end only
 * when some waybill was placed.
 */
#include "app/bsp.h"
#include "platform/query.h"
#include "reports/templatedoc.h"
#include "reports/waybillforms/printrules.h"
#include "reports/waybillforms/workbookcells.h"
#include "reports/waybillforms/workbookforms.h"

#include <optional>

namespace reports {

namespace {

using namespace waybillcells;

// The pattern sheet holds the form twice: columns A..P and Q..AF. The names stand for the boxes
// of the left half; a box of the right half lies this many columns further.
constexpr int kHalf = 16;
// The reverse side has room for this many client-service lines. The loop in reverse stops after
// this many, so later lines are neither printed nor added to the charge.
constexpr int kReverseLines = 5;

QString s(const char* latin) {
  return QString::fromLatin1(latin);
}

// A text of the print rules; not valid when the rule leaves the box empty.
QVariant box(const QString& text) {
  // The print rules return an empty string for a box they leave blank; this turns it into the
  // invalid value that put skips.
  return text.isEmpty() ? QVariant() : QVariant(text);
}

CellValue norm(const QString& field) {
  return
      [field](const db::Query& row) { return box(waybillforms::normText(row[field].asDecimal())); };
}

// One call to saving yields both texts, and the flag picks which one this box shows, so economy
// and overrun always come from the same computation.
CellValue saving(bool economy) {
  return [economy](const db::Query& row) {
    const waybillforms::Saving s = waybillforms::saving(row[QStringLiteral("NORM")].asDecimal(),
                                                        row[QStringLiteral("FACT")].asDecimal());
    return box(economy ? s.economy : s.overrun);
  };
}

// A time printed only when the waybill's print options ask for it.
CellValue optionalTime(const QString& option, const QString& hours, const QString& minutes) {
  // Only an option equal to 1 prints the time; any other value leaves the box empty.
  return [=](const db::Query& row) {
    return row[option].asInt() == 1 ? hoursMinutes(hours, minutes)(row) : QVariant();
  };
}

// In client mode the destination is the client's address; otherwise it is the route name, and only
// when ROUTE is positive. Everything measured on the trip, down to the norm, economy and overrun,
// waits for a non-zero KMIN.
QList<CellBinding> frontCells(const TBsp& bsp) {
  const bool clientMode = bsp.ClientMode == 1;
  QList<CellBinding> cells = {
      {s("personnel_number"), nonZero(s("TN"))},
      {s("destination"),
       [clientMode](const db::Query& row) {
         if (clientMode) return text(QStringLiteral("CLADDRESS"))(row);
         return row[QStringLiteral("ROUTE")].asInt() > 0 ? text(QStringLiteral("RTNM"))(row)
                                                         : QVariant();
       }},
      {s("driver_short"), text(s("INITIALS"))},
      {s("driver_short_2"), text(s("INITIALS"))},
      {s("driver_class"), nonZero(s("CLASS"))},
      {s("garage_number"), text(s("INVENT"))},
      {s("waybill_number"), text(s("SNUMBER"))},
      {s("period"), period},
      {s("division"), text(s("C_DIVISION"))},
      {s("address"), text(s("C_ADDRESS"))},
      {s("fuel"),
       [](const db::Query& row) {
         return box(waybillforms::fuelGrade(row[QStringLiteral("FLNAME")].asString()));
       }},
      {s("vehicle_mark"), text(s("MARKA"))},
      {s("state_number"), text(s("STNUMBER"))},
      {s("driver"), text(s("FULLINIT"))},
      {s("certificate"), text(s("SERTIFICATE"))},
      {s("client"), text(s("CLNAME"))},
      {s("departure_time"), optionalTime(s("OPT_IN"), s("HIN"), s("MINUTIN"))},
      {s("return_time"), optionalTime(s("OPT_OUT"), s("HOUT"), s("MOUT"))},
      {s("odometer_out"), whenKmIn(nonZero(s("KMIN")))},
      {s("fuel_issued"), whenKmIn(nonZero(s("LIT")))},
      {s("fuel_out"), whenKmIn(nonZero(s("OSTIN")))},
      {s("fuel_back"), whenKmIn(nonZero(s("OSTOUT")))},
      {s("norm"), whenKmIn(norm(s("NORM")))},
      {s("fact"), whenKmIn(nonZero(s("FACT")))},
      {s("economy"), whenKmIn(saving(true))},
      {s("overrun"), whenKmIn(saving(false))},
      {s("odometer_back"), whenKmIn(nonZero(s("KMOUT")))},
  };
  return cells << currentRulesCells();
}

// The boxes of one client-service line of the reverse side (n from 1).
QStringList reverseLineNames(int n) {
  // The order matters, because reverse fills boxes[0] to boxes[7] by position. For n = 2 the names
  // run rev_number_2, rev_client_2, and so on to rev_km_2.
  QStringList names;
  for (const char* box : {"rev_number", "rev_client", "rev_route", "rev_arrive_hour",
                          "rev_arrive_minute", "rev_leave_hour", "rev_leave_minute", "rev_km"})
    names << s("%1_%2").arg(QLatin1String(box)).arg(n);
  return names;
}

// Built once; reverse addresses the five totals by index 0..4, in this order.
const QStringList& reverseTotalNames() {
  static const QStringList names = {s("rev_work_time"), s("rev_km_total"), s("rev_hour_price"),
                                    s("rev_km_price"), s("rev_total")};
  return names;
}

class PairSheets {
 public:
  // Keeps a reference to the document, which must outlive this object; the document supplies the
  // named areas, the database and the read transaction.
  explicit PairSheets(TemplateDocument& doc) : doc_(doc) {}

  // A value into the box of the name, `offset` columns to the right.
  void put(xlsx::Sheet& sheet, const QString& name, int offset, const QVariant& value) {
    // An invalid value writes nothing, so that cell keeps the pattern's own content.
    if (!value.isValid()) return;
    const xlsx::NamedArea area = doc_.book().namedArea(name);
    // Only the area's top-left cell is written. A box in column C (3) lands in column S (19) for
    // the right half.
    sheet.setValue(area.area.row1, area.area.col1 + offset, value);
  }

  void reverse(xlsx::Sheet& sheet, const db::Query& waybill, int offset) {
    // Both statements run in the document's read transaction and are keyed by the waybill's
    // ROADLIST.
    const int key = int(waybill[QStringLiteral("ROADLIST")].asInt());
    db::Query prices(doc_.database(), &doc_.read());
    prices.setSql(
        QStringLiteral("select pr.KM, pr.HOURS, pr.COEFF from AVROADLIST rl join AVPRICE "
                       "pr on pr.CAR=rl.CAR where rl.ROADLIST=:PL"));
    prices.param(QStringLiteral("PL")).setInt(key);
    prices.open();
    std::optional<waybillforms::Prices> price;
    // When the car has no price row, price stays unset: no charge is summed, and no price or total
    // is printed. With several rows, only the first is used.
    if (!prices.eof())
      price = waybillforms::Prices{prices[s("KM")].asDecimal(), prices[s("HOURS")].asDecimal(),
                                   prices[s("COEFF")].asDecimal()};

    db::Query lines(doc_.database(), &doc_.read());
    lines.setSql(QStringLiteral(
        "select acl.HIN, acl.MINUTIN, acl.HOUT, acl.MOUT, acl.KM, acl.HOURS, acl.MINUTES, "
        "rou.NAME as RTNAME, cli.NAME as CLNAME, cli.INTERN from AVRIDESCLI acl "
        "left join AVROUTE rou on rou.ROUTE=acl.ROUTE left join AVCLIENT cli on "
        "cli.CLIENT=acl.CLIENT where acl.ROADLIST=:RL order by acl.RIDESCLI"));
    lines.param(QStringLiteral("RL")).setInt(key);
    lines.open();
    Decimal4 total;
    bool outside = false;
    // n stops at kReverseLines, and lines.next() advances once for each written line.
    for (int n = 1; n <= kReverseLines && !lines.eof(); ++n, lines.next()) {
      const QStringList boxes = reverseLineNames(n);
      put(sheet, boxes[0], offset, n);
      put(sheet, boxes[1], offset, text(s("CLNAME"))(lines));
      put(sheet, boxes[2], offset, text(s("RTNAME"))(lines));
      put(sheet, boxes[3], offset, twoDigits(s("HIN"))(lines));
      put(sheet, boxes[4], offset, twoDigits(s("MINUTIN"))(lines));
      put(sheet, boxes[5], offset, twoDigits(s("HOUT"))(lines));
      put(sheet, boxes[6], offset, twoDigits(s("MOUT"))(lines));
      put(sheet, boxes[7], offset, nonZero(s("KM"))(lines));
      // A single non-internal client (INTERN other than 1) among the printed lines makes the hour
      // price printed below the outside one.
      const bool internal = lines[s("INTERN")].asInt() == 1;
      outside = outside || !internal;
      // A line's charge is added only when the car has prices; total starts from Decimal4's
      // default.
      if (price) {
        const waybillforms::ServiceLine line{int(lines[s("HOURS")].asInt()),
                                             int(lines[s("MINUTES")].asInt()),
                                             lines[s("KM")].asDecimal(), internal};
        total += waybillforms::ClientServiceCharge(line, *price);
      }
    }
    const QStringList& totals = reverseTotalNames();
    // The totals come from the waybill row itself, not from the summed lines: the work time from
    // its HOURS and MINUTES, the distance from its KM.
    put(sheet, totals[0], offset,
        box(waybillforms::workTimeText(int(waybill[s("HOURS")].asInt()),
                                       int(waybill[s("MINUTES")].asInt()))));
    put(sheet, totals[1], offset, nonZero(s("KM"))(waybill));
    if (price) {
      put(sheet, totals[2], offset,
          box(waybillforms::moneyText(outside ? price->outsideHour : price->hour)));
      put(sheet, totals[3], offset, box(waybillforms::moneyText(price->km)));
      put(sheet, totals[4], offset, box(waybillforms::moneyText(total)));
    }
  }

 private:
  TemplateDocument& doc_;
};

}  // namespace

void makeTwoPerPage(const WorkbookJob& job, const QList<int>& keys) {
  TemplateDocument doc(job, kTwoPerPageTemplate);
  xlsx::Workbook& book = doc.book();
  const QList<CellBinding> front = frontCells(job.bsp);
  // Every name the front and the reverse use is looked up in the template before anything is
  // written.
  for (const CellBinding& b : front) book.namedArea(b.name);
  for (int n = 1; n <= kReverseLines; ++n)
    for (const QString& name : reverseLineNames(n)) book.namedArea(name);
  for (const QString& name : reverseTotalNames()) book.namedArea(name);
  doc.message(QStringLiteral("Формирование документа..."));
  // With no keys, the pattern is saved as it stands, as a single blank form.
  if (keys.isEmpty()) return doc.save();

  // The keys are integers, so the IN list holds only digits and commas. The rights condition
  // follows it, and a key that finds no row, or that the rights exclude, simply drops out of the
  // pairing.
  QStringList list;
  for (int key : keys) list << QString::number(key);
  db::Query q(job.db, &doc.read());
  q.setSql(waybillStatement(0) + QStringLiteral("pl.ROADLIST in (") + list.join(u',') +
           QLatin1Char(')') + job.rowsCondition() + QStringLiteral(" order by pl.ROADLIST"));
  q.open();
  doc.startRecords(keys.size());
  PairSheets pairs(doc);
  int placed = 0;
  int sheet = 0;
  // placed counts the waybills written: an even count starts a new sheet, and an odd count fills
  // that sheet's right half.
  for (; !q.eof(); q.next(), ++placed) {
    const bool left = placed % 2 == 0;
    if (left) {
      // The pattern is sheet 1 and each copy goes to the end, so the first copy is sheet 2 and is
      // named "Лист 1". Three waybills give Лист 1 holding two waybills and Лист 2 holding one,
      // whose right half stays as the pattern has it.
      sheet = book.copySheetAfter(1, book.sheetCount());
      book.sheet(sheet).setName(QStringLiteral("Лист %1").arg(sheet - 1));
    }
    xlsx::Sheet& page = book.sheet(sheet);
    for (const CellBinding& b : front) pairs.put(page, b.name, left ? 0 : kHalf, b.value(q));
    // Mirrored: the reverse of the left front lies behind it, in the right half.
    pairs.reverse(page, q, left ? kHalf : 0);
    doc.recordDone();
  }
  // The pattern goes once it has been copied; with no waybill found it stays, blank.
  if (placed > 0) book.deleteSheet(1);
  doc.save();
}

}  // namespace reports

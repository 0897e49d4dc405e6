/*
 * Draws and fills the two sides of the passenger car waybill, form No. 3, as portrait pages
 * measured in millimetres within the printable area. makeFront and makeReverse place the captions,
 * frames, lines and named boxes. passengerCarFront and passengerCarReverse build each page once,
 * on first use, and keep it. passengerCarFrontValues fills the shared boxes through
 * putCommonValues, then adds the number, period, organisation, task, times and fuel block.
 * passengerCarReverseValues fills up to kPassengerCarClientLines client rows and the results and
 * cost block. Every value's name must match a box drawn here, or formReport throws.
 */
#include "reports/waybillforms/passengercar.h"
#include "reports/waybillforms/formcommon.h"


namespace waybillforms {

namespace {

using report::AllSides;
using report::BottomSide;
using report::HAlign;
using report::NoSides;

// The titles also appear in ReportError messages, through page.title(), when a value names an
// unknown box.
const QString kFrontTitle = QStringLiteral("Путевой лист легкового автомобиля");
const QString kReverseTitle =
    QStringLiteral("Путевой лист легкового автомобиля (обратная сторона)");

// A heading of a table column: small words, centred, wrapped within the cell.
// Date, time, person and, where asked, result of one check of the block of today's rules.
void checkLines(FormPage& p, double x, double y, const QString& prefix, const QString& person,
                bool withResult) {
  // A block is 90 mm wide from x. The date box spans x+10 to x+34 and the time box x+47 to x+63.
  // With a result, the result box spans x+16 to x+90 on the next row. The person row sits 6 mm
  // lower for each row above it.
  p.caption(x, y, 10, 5, QStringLiteral("дата"));
  p.box(prefix + QStringLiteral("_date"), x + 10, y, 24, 5);
  p.caption(x + 37, y, 10, 5, QStringLiteral("время"));
  p.box(prefix + QStringLiteral("_time"), x + 47, y, 16, 5);
  double row = y + 6;
  if (withResult) {
    p.caption(x, row, 16, 5, QStringLiteral("результат"));
    // The result and the person are left-aligned, because box() centres its text by default.
    p.box(prefix + QStringLiteral("_result"), x + 16, row, 74, 5).left();
    row += 6;
  }
  p.caption(x, row, 18, 5, person);
  p.box(prefix + QStringLiteral("_person"), x + 18, row, 44, 5).left();
  // A blank caption framed only at the bottom draws the signature line, and the small "(подпись)"
  // note sits right under it.
  p.caption(x + 64, row, 26, 5, QString()).framed(BottomSide);
  p.caption(x + 64, row + 5, 26, 3, QStringLiteral("(подпись)"), 4.5).center();
}

FormPage makeFront() {
  FormPage p(kFrontTitle, report::Orientation::Portrait);
  // The approval note stands top right, right-aligned to the 194 mm printable width.
  p.caption(124, 0, 70, 10,
            QStringLiteral("Типовая     межотраслевая     форма     № 3\nУтверждена постановлением "
                           "Госкомстата России\nот 28.11.97 № 78"),
            5.5)
      .right();
  // The codes column at the right edge, as on the paper.
  p.caption(170, 12, 24, 5, QStringLiteral("Коды")).center().framed(AllSides);
  // Code captions are right-aligned from 138 to 169 mm, so each one ends just before its framed
  // cell at 170–194 mm.
  p.caption(138, 17, 31, 5, QStringLiteral("Форма по ОКУД")).right();
  p.caption(170, 17, 24, 5, QStringLiteral("0345001"), 8).center().framed(AllSides);
  p.caption(138, 22, 31, 5, QStringLiteral("по ОКПО")).right();
  // The ОКПО cell is drawn empty, to be filled in by hand.
  p.caption(170, 22, 24, 5, QString()).framed(AllSides);
  p.caption(138, 27, 31, 5, QStringLiteral("ОГРН")).right();
  // The ogrn box is framed on all sides like the other code cells and uses 7 pt type so the long
  // number fits in 24 mm.
  p.box(QStringLiteral("ogrn"), 170, 27, 24, 5, AllSides).size(7);

  p.caption(0, 13, 110, 7, QStringLiteral("ПУТЕВОЙ ЛИСТ ЛЕГКОВОГО АВТОМОБИЛЯ №"), 10)
      .bold()
      .right();
  // The waybill number sits right after the bold right-aligned title, in larger bold type.
  p.box(QStringLiteral("number"), 111, 13, 25, 7).size(11).bold();
  p.box(QStringLiteral("period"), 30, 21, 100, 5);
  p.caption(30, 26, 100, 3, QStringLiteral("(дата выезда и возвращения)"), 4.5).center();

  p.caption(0, 33, 24, 5, QStringLiteral("Организация"));
  p.box(QStringLiteral("organisation"), 24, 33, 112, 5).left();
  p.box(QStringLiteral("organisation_address"), 24, 38, 78, 5).left();
  p.caption(102, 38, 10, 5, QStringLiteral("тел."));
  p.box(QStringLiteral("phone"), 112, 38, 24, 5).left();
  p.caption(24, 43, 112, 3, QStringLiteral("(наименование, адрес, номер телефона)"), 4.5).center();

  p.caption(0, 48, 30, 5, QStringLiteral("Марка автомобиля"));
  p.box(QStringLiteral("mark"), 30, 48, 80, 5).left();
  p.caption(138, 48, 31, 5, QStringLiteral("Гаражный номер")).right();
  p.box(QStringLiteral("garage_number"), 170, 48, 24, 5, AllSides);
  p.caption(0, 54, 50, 5, QStringLiteral("Государственный номерной знак"));
  p.box(QStringLiteral("state_number"), 50, 54, 40, 5);
  p.caption(0, 60, 16, 5, QStringLiteral("Водитель"));
  p.box(QStringLiteral("driver"), 16, 60, 120, 5).left();
  p.caption(16, 65, 120, 3, QStringLiteral("(фамилия, имя, отчество)"), 4.5).center();
  p.caption(138, 60, 31, 5, QStringLiteral("Табельный номер")).right();
  p.box(QStringLiteral("personal_number"), 170, 60, 24, 5, AllSides);
  p.caption(0, 69, 27, 5, QStringLiteral("Удостоверение №"));
  p.box(QStringLiteral("licence"), 27, 69, 35, 5);
  p.caption(66, 69, 10, 5, QStringLiteral("Класс"));
  p.box(QStringLiteral("class"), 76, 69, 14, 5);
  p.caption(0, 75, 52, 5, QStringLiteral("Водительское удостоверение: серия"));
  p.box(QStringLiteral("licence_series"), 52, 75, 18, 5);
  p.caption(72, 75, 12, 5, QStringLiteral("номер"));
  p.box(QStringLiteral("licence_number"), 84, 75, 30, 5);
  p.caption(116, 75, 20, 5, QStringLiteral("дата выдачи"));
  p.box(QStringLiteral("licence_date"), 136, 75, 24, 5);
  p.caption(0, 81, 26, 5, QStringLiteral("Вид сообщения"));
  p.box(QStringLiteral("communication"), 26, 81, 50, 5);
  p.caption(80, 81, 24, 5, QStringLiteral("Вид перевозки"));
  p.box(QStringLiteral("carriage"), 104, 81, 56, 5);

  // Work of the driver and the vehicle.
  p.caption(0, 88, 194, 5, QStringLiteral("Работа водителя и автомобиля"), 7.5).bold().center();
  // The work table spans 93–119 mm, with column lines at 50, 90 and 130 mm, a heading row down to
  // 101 mm and two data rows. The line at 110 mm stops at 130 mm, so the odometer change box spans
  // both rows.
  p.frame(0, 93, 194, 26);
  p.line(50, 93, 50, 119);
  p.line(90, 93, 90, 119);
  p.line(130, 93, 130, 119);
  p.line(0, 101, 194, 101);
  p.line(0, 110, 130, 110);
  heading(p, 0, 93, 50, 8, QStringLiteral("операция"));
  heading(p, 50, 93, 40, 8, QStringLiteral("время фактическое,\nч. мин."));
  heading(p, 90, 93, 40, 8, QStringLiteral("показание спидометра,\nкм"));
  heading(p, 130, 93, 64, 8, QStringLiteral("показание спидометра при смене\nводителя, км"));
  p.caption(2, 101, 48, 9, QStringLiteral("выезд из гаража"), 7);
  p.caption(2, 110, 48, 9, QStringLiteral("возвращение в гараж"), 7);
  // The data boxes have no frame of their own, because the table's frame and lines already bound
  // them.
  p.box(QStringLiteral("departure_time"), 50, 101, 40, 9, NoSides);
  p.box(QStringLiteral("odometer_out"), 90, 101, 40, 9, NoSides);
  p.box(QStringLiteral("return_time"), 50, 110, 40, 9, NoSides);
  p.box(QStringLiteral("odometer_in"), 90, 110, 40, 9, NoSides);
  // One box 18 mm tall covers both rows of the last column, for a single odometer reading at a
  // change of drivers.
  p.box(QStringLiteral("odometer_change"), 130, 101, 64, 18, NoSides);

  // Movement of fuel.
  p.caption(0, 122, 194, 5, QStringLiteral("Движение горючего"), 7.5).bold().center();
  p.frame(0, 127, 194, 22);
  p.line(0, 139, 194, 139);
  // Nine edges bound eight columns, and each width is the difference between neighbouring edges:
  // 28 mm for the grade and 22 mm for issued fuel. The edges, headings and box names must stay in
  // step with the loop's count of 8.
  static const double columns[] = {0, 28, 50, 75, 100, 125, 150, 172, 194};
  static const char* const headings[] = {"марка\nгорючего",        "выдано,\nл",
                                         "остаток при\nвыезде, л", "остаток при\nвозвращении, л",
                                         "расход по\nнорме, л",    "расход\nфактически, л",
                                         "экономия,\nл",           "перерасход,\nл"};
  static const char* const boxes[] = {"fuel", "fuel_issued", "fuel_at_departure", "fuel_at_return",
                                      "norm", "fact",        "economy",           "overrun"};
  for (int i = 0; i < 8; ++i) {
    // The first column's left edge and the last column's right edge come from the frame, so only
    // the inner lines are drawn.
    if (i > 0) p.line(columns[i], 127, columns[i], 149);
    const double w = columns[i + 1] - columns[i];
    heading(p, columns[i], 127, w, 12, QString::fromUtf8(headings[i]));
    // These box names are the ones passengerCarFrontValues fills; the fuel grade is always filled,
    // and the others only when the odometer at departure is known.
    p.box(QString::fromUtf8(boxes[i]), columns[i], 139, w, 10, NoSides);
  }

  // The driver's task.
  p.caption(0, 152, 194, 5, QStringLiteral("Задание водителю"), 7.5).bold().center();
  p.caption(0, 158, 58, 5, QStringLiteral("В распоряжение (наименование заказчика)"));
  // The customer and the address are left-aligned so long names read from the left edge of their
  // box.
  p.box(QStringLiteral("customer"), 58, 158, 136, 5).left();
  p.caption(0, 164, 28, 5, QStringLiteral("Адрес подачи"));
  p.box(QStringLiteral("delivery_address"), 28, 164, 166, 5).left();
  p.line(0, 174, 194, 174);

  // Checks before the trip: the driver's health and the vehicle's state.
  p.frame(0, 177, 96, 36);
  // The caption is 8 mm tall and wraps onto two lines at the explicit newline, leaving room for
  // the check rows that start at 187 mm.
  p.caption(2, 178, 92, 8,
            QStringLiteral("Предрейсовый медицинский осмотр пройден, к исполнению трудовых\n"
                           "обязанностей допущен"),
            5.5);
  // The medical check has a result row, so its person row moves to 199 mm and its signature note
  // to 204 mm, inside the frame that ends at 213 mm.
  checkLines(p, 2, 187, QStringLiteral("medical_before"), QStringLiteral("медработник"), true);
  p.frame(98, 177, 96, 36);
  p.caption(100, 178, 92, 8,
            QStringLiteral("Предрейсовый контроль технического состояния пройден,\nвыпуск на "
                           "линию разрешён"),
            5.5);
  // The release check draws no result box, which matches putCommonValues passing a null result for
  // release.
  checkLines(p, 100, 187, QStringLiteral("release"), QStringLiteral("механик"), false);
  p.caption(100, 200, 30, 5, QStringLiteral("Автомобиль принял"));
  p.caption(130, 200, 16, 5, QStringLiteral("водитель"));
  // The driver's acceptance shares the release frame, at 200 mm, below the mechanic's row, which
  // ends at 197 mm.
  p.box(QStringLiteral("driver_signature_1"), 146, 200, 46, 5).left();

  // After the trip.
  p.frame(0, 215, 96, 36);
  p.caption(2, 216, 92, 8, QStringLiteral("Послерейсовый медицинский осмотр проведён"), 5.5);
  // Placed at 225 mm, the same block as before the trip, 38 mm lower.
  checkLines(p, 2, 225, QStringLiteral("medical_after"), QStringLiteral("медработник"), true);
  p.frame(98, 215, 96, 36);
  p.caption(100, 216, 92, 8,
            QStringLiteral("При возвращении автомобиль исправен / неисправен\n(ненужное "
                           "зачеркнуть)"),
            5.5);
  p.caption(100, 226, 30, 5, QStringLiteral("Сдал водитель"));
  // The second signature box gets the driver's initials; the blank line after it is left for his
  // signature.
  p.box(QStringLiteral("driver_signature_2"), 130, 226, 40, 5).left();
  p.caption(172, 226, 20, 5, QString()).framed(BottomSide);
  p.caption(100, 233, 30, 5, QStringLiteral("Принял механик"));
  p.caption(130, 233, 62, 5, QString()).framed(BottomSide);

  p.caption(0, 254, 110, 5,
            QStringLiteral("Водительское удостоверение проверил, задание выдал, выдать горючего"));
  // The number of litres to issue is left blank, for the dispatcher to write by hand.
  p.caption(110, 254, 30, 5, QString()).framed(BottomSide);
  p.caption(142, 254, 20, 5, QStringLiteral("литров"));
  p.caption(0, 261, 22, 5, QStringLiteral("Диспетчер"));
  p.caption(22, 261, 40, 5, QString()).framed(BottomSide);
  p.caption(22, 266, 40, 3, QStringLiteral("(подпись)"), 4.5).center();
  p.caption(66, 261, 60, 5, QString()).framed(BottomSide);
  p.caption(66, 266, 60, 3, QStringLiteral("(расшифровка подписи)"), 4.5).center();
  // The page is returned by value and kept by passengerCarFront as a static.
  return p;
}

FormPage makeReverse() {
  FormPage p(kReverseTitle, report::Orientation::Portrait);
  p.caption(0, 0, 194, 7, QStringLiteral("ПОСЛЕДОВАТЕЛЬНОСТЬ ВЫПОЛНЕНИЯ ЗАДАНИЯ"), 10)
      .bold()
      .center();
  // The table's height follows from the number of client lines: bottom = 9 + 14 + 9 ×
  // kPassengerCarClientLines, so each extra line adds 9 mm.
  const double top = 9;
  const double head = 14;
  const double row = 9;
  const double bottom = top + head + row * kPassengerCarClientLines;
  p.frame(0, top, 194, bottom - top);
  // Eight columns: number, customer, route, arrival hours and minutes at 125–149 mm, departure
  // hours and minutes at 149–173 mm, then kilometres.
  static const double columns[] = {0, 10, 70, 125, 137, 149, 161, 173, 194};
  for (int i = 1; i < 8; ++i) {
    // The edges at 137 and 161 mm (i = 4 and 6) start 8 mm lower, under the shared "время"
    // heading. All other edges run the full height.
    const bool split = i == 4 || i == 6;  // hours and minutes share their heading
    p.line(columns[i], split ? top + 8 : top, columns[i], bottom);
  }
  // The line under the shared time headings spans only the four time columns, 125–173 mm.
  p.line(125, top + 8, 173, top + 8);
  p.line(0, top + head, 194, top + head);
  heading(p, 0, top, 10, head, QStringLiteral("№\nп/п"));
  heading(p, 10, top, 60, head, QStringLiteral("наименование заказчика"));
  heading(p, 70, top, 55, head, QStringLiteral("маршрут"));
  heading(p, 125, top, 24, 8, QStringLiteral("время\nприбытия"));
  heading(p, 149, top, 24, 8, QStringLiteral("время\nубытия"));
  // i = 3 and 5 place the "ч." and "мин." sub-headings under arrival (125/137 mm) and departure
  // (149/161 mm).
  for (int i : {3, 5}) {
    heading(p, columns[i], top + 8, 12, 6, QStringLiteral("ч."));
    heading(p, columns[i + 1], top + 8, 12, 6, QStringLiteral("мин."));
  }
  heading(p, 173, top, 21, head, QStringLiteral("пройдено,\nкм"));
  // Every row gets its boxes, named line1_ to lineN_; rows with no client receive no values and
  // print blank.
  for (int n = 1; n <= kPassengerCarClientLines; ++n) {
    const double y = top + head + row * (n - 1);
    if (n > 1) p.line(0, y, 194, y);
    const QString prefix = QStringLiteral("line%1_").arg(n);
    p.box(prefix + QStringLiteral("no"), 0, y, 10, row, NoSides);
    // The client and route boxes are inset 1 mm from the column lines, left-aligned and in 7 pt
    // type, so long names fit the 9 mm row.
    p.box(prefix + QStringLiteral("client"), 11, y, 58, row, NoSides).left().size(7);
    p.box(prefix + QStringLiteral("route"), 71, y, 53, row, NoSides).left().size(7);
    p.box(prefix + QStringLiteral("arrival_hours"), 125, y, 12, row, NoSides);
    p.box(prefix + QStringLiteral("arrival_minutes"), 137, y, 12, row, NoSides);
    p.box(prefix + QStringLiteral("departure_hours"), 149, y, 12, row, NoSides);
    p.box(prefix + QStringLiteral("departure_minutes"), 161, y, 12, row, NoSides);
    p.box(prefix + QStringLiteral("km"), 173, y, 21, row, NoSides);
  }

  // Everything below the table is placed relative to bottom, so the results and cost blocks move
  // with the table's height.
  double y = bottom + 6;
  p.caption(0, y, 194, 5, QStringLiteral("Результаты работы автомобиля"), 7.5).bold().center();
  y += 7;
  p.caption(0, y, 28, 5, QStringLiteral("Отработано"));
  p.box(QStringLiteral("work_time"), 28, y, 40, 5);
  p.caption(80, y, 26, 5, QStringLiteral("Пройдено, км"));
  p.box(QStringLiteral("km"), 106, y, 30, 5);
  y += 10;
  p.caption(0, y, 194, 5, QStringLiteral("Расчёт стоимости услуг"), 7.5).bold().center();
  y += 7;
  // The cost table is 16 mm tall: a heading row, then a value row at y + 8.
  p.frame(0, y, 194, 16);
  p.line(0, y + 8, 194, y + 8);
  p.line(65, y, 65, y + 16);
  p.line(130, y, 130, y + 16);
  heading(p, 0, y, 65, 8, QStringLiteral("стоимость 1 часа работы, руб."));
  heading(p, 65, y, 65, 8, QStringLiteral("стоимость 1 км пробега, руб."));
  heading(p, 130, y, 64, 8, QStringLiteral("итого к оплате, руб."));
  p.box(QStringLiteral("hour_price"), 0, y + 8, 65, 8, NoSides);
  p.box(QStringLiteral("km_price"), 65, y + 8, 65, 8, NoSides);
  p.box(QStringLiteral("total"), 130, y + 8, 64, 8, NoSides).bold();
  // 24 mm is the 16 mm cost table plus an 8 mm gap before the signature row.
  y += 24;
  p.caption(0, y, 30, 5, QStringLiteral("Расчёт произвёл"));
  p.caption(30, y, 50, 5, QString()).framed(BottomSide);
  p.caption(30, y + 5, 50, 3, QStringLiteral("(подпись)"), 4.5).center();
  p.caption(100, y, 40, 5, QStringLiteral("Путевой лист сдал водитель"));
  p.caption(140, y, 54, 5, QString()).framed(BottomSide);
  return p;
}

}  // namespace

const FormPage& passengerCarFront() {
  // A function-local static is built once, on the first call, in a thread-safe way. formReport
  // copies its band, so this page is never filled.
  static const FormPage page = makeFront();
  return page;
}

const FormPage& passengerCarReverse() {
  static const FormPage page = makeReverse();
  return page;
}

FormValues passengerCarFrontValues(const WaybillData& w) {
  const Record& r = w.waybill;
  auto text = [&r](const char* field) { return r.text(QString::fromLatin1(field)); };
  auto number = [&r](const char* field) { return r.integer(QString::fromLatin1(field)); };
  auto quantity = [&r](const char* field) { return r.decimal(QString::fromLatin1(field)); };
  FormValues v;
  // The shared boxes go in first; the boxes added below use other names, so none of them overwrite
  // a shared one.
  putCommonValues(v, w);
  v.insert(QStringLiteral("number"), text("SNUMBER"));
  // DATEIN is used as the departure date, and the period runs from it to DATEOUT.
  const QDate departure = r.date(QStringLiteral("DATEIN"));
  v.insert(QStringLiteral("period"), periodText(departure, r.date(QStringLiteral("DATEOUT"))));
  // The organisation box gets the division's name, and the phone and ОГРН come from
  // putCommonValues.
  v.insert(QStringLiteral("organisation"), w.organisation.division);
  v.insert(QStringLiteral("organisation_address"), w.organisation.address);
  v.insert(QStringLiteral("customer"), text("CLNAME"));
  // A pool working for one customer per waybill sends the car to the customer's address.
  if (w.clientMode == 1)
    v.insert(QStringLiteral("delivery_address"), text("CLADDRESS"));
  else if (number("ROUTE") > 0)
    v.insert(QStringLiteral("delivery_address"), text("RTNM"));
  // The fuel grade is filled even when the odometer block below is left empty.
  v.insert(QStringLiteral("fuel"), fuelGrade(text("FLNAME")));
  // The departure and return times are printed only when the flags ask, so the dispatcher can
  // leave them to the pen.
  if (w.printDeparture)
    v.insert(QStringLiteral("departure_time"),
             timeText(int(number("HIN")), int(number("MINUTIN"))));
  if (w.printReturn)
    v.insert(QStringLiteral("return_time"), timeText(int(number("HOUT")), int(number("MOUT"))));
  // Without the odometer at departure the figures are left to the pen.
  if (number("KMIN") > 0) {
    v.insert(QStringLiteral("odometer_out"), numberText(number("KMIN")));
    v.insert(QStringLiteral("odometer_in"), numberText(number("KMOUT")));
    v.insert(QStringLiteral("fuel_issued"), quantityText(quantity("LIT")));
    v.insert(QStringLiteral("fuel_at_departure"), quantityText(quantity("OSTIN")));
    v.insert(QStringLiteral("fuel_at_return"), quantityText(quantity("OSTOUT")));
    v.insert(QStringLiteral("norm"), normText(quantity("NORM")));
    v.insert(QStringLiteral("fact"), quantityText(quantity("FACT")));
    // Economy and overrun both come from one comparison of NORM with FACT, which saving returns as
    // two texts.
    const Saving s = saving(quantity("NORM"), quantity("FACT"));
    v.insert(QStringLiteral("economy"), s.economy);
    v.insert(QStringLiteral("overrun"), s.overrun);
  }
  return v;
}

FormValues passengerCarReverseValues(const WaybillData& w) {
  FormValues v;
  Decimal4 total;
  bool outside = false;
  // Clients beyond kPassengerCarClientLines are neither printed nor charged, so the total covers
  // only the printed rows.
  const qsizetype lines = std::min<qsizetype>(w.clients.size(), kPassengerCarClientLines);
  for (qsizetype i = 0; i < lines; ++i) {
    const Record& line = w.clients[i];
    const QString prefix = QStringLiteral("line%1_").arg(i + 1);
    auto number = [&line](const char* field) {
      return int(line.integer(QString::fromLatin1(field)));
    };
    // Rows are numbered from 1, in the order of w.clients.
    v.insert(prefix + QStringLiteral("no"), QString::number(i + 1));
    v.insert(prefix + QStringLiteral("client"), line.text(QStringLiteral("CLNAME")));
    v.insert(prefix + QStringLiteral("route"), line.text(QStringLiteral("RTNAME")));
    // The hours and minutes of arrival and departure go into separate two-digit cells, to match
    // the split columns.
    v.insert(prefix + QStringLiteral("arrival_hours"), twoDigits(number("HIN")));
    v.insert(prefix + QStringLiteral("arrival_minutes"), twoDigits(number("MINUTIN")));
    v.insert(prefix + QStringLiteral("departure_hours"), twoDigits(number("HOUT")));
    v.insert(prefix + QStringLiteral("departure_minutes"), twoDigits(number("MOUT")));
    v.insert(prefix + QStringLiteral("km"), numberText(number("KM")));
    // Each printed row is charged at the waybill's prices, and nothing is added when there are
    // none.
    const ServiceLine charged = serviceLine(line);
    if (w.prices) total += ClientServiceCharge(charged, *w.prices);
    // outside stays true once any printed client is not internal.
    outside = outside || !charged.internal;
  }
  const Record& r = w.waybill;
  // Worked time and kilometres come from the waybill's own totals, not from a sum of the client
  // rows.
  v.insert(QStringLiteral("work_time"), workTimeText(int(r.integer(QStringLiteral("HOURS"))),
                                                     int(r.integer(QStringLiteral("MINUTES")))));
  v.insert(QStringLiteral("km"), numberText(r.integer(QStringLiteral("KM"))));
  // With no prices, the three cost boxes get no values and print blank.
  if (w.prices) {
    // One outside client makes the whole trip's hour an outside hour.
    v.insert(QStringLiteral("hour_price"),
             moneyText(outside ? w.prices->outsideHour : w.prices->hour));
    v.insert(QStringLiteral("km_price"), moneyText(w.prices->km));
    // total is the sum of the charges of the printed rows only.
    v.insert(QStringLiteral("total"), moneyText(total));
  }
  return v;
}

}  // namespace waybillforms

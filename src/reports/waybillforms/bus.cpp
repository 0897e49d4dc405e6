/*
 * Lays out both landscape sides of the bus waybill (form No. 6) as FormPage drawings, and builds
 * the value maps that fill them from a WaybillData. The front is the header across the top, the
 * work and fuel tables on the left half and the task and results on the right half, with a thin
 * divider between the halves. The reverse is the table of clients served and the norm explanation.
 * Each side is built once and kept in a function-local static. The box names given in the layout
 * functions are the keys busFrontValues and busReverseValues insert, so a renamed box must be
 * renamed in both places.
 */
#include "reports/waybillforms/bus.h"
#include "reports/waybillforms/formcommon.h"


namespace waybillforms {

namespace {

using report::AllSides;
using report::BottomSide;
using report::HAlign;
using report::NoSides;

// The right half of the landscape sheet starts here: the task, the results and the return.
constexpr double kRight = 145;
// The left half runs from 0 to kHalf (136), and the right half from kRight (145) to kWidth (145 +
// 136 = 281). The 9-unit gap between them holds the divider drawn at 140.5.
constexpr double kWidth = 281;
constexpr double kHalf = 136;

// A bold, centred heading 5 high, used over each block.
void title(FormPage& p, double x, double y, double w, const QString& text) {
  p.caption(x, y, w, 5, text, 7.5).bold().center();
}

// An empty underlined line with the hint "(подпись)" 3 high just below it, so the whole thing
// takes 8 units of height.
void signatureLine(FormPage& p, double x, double y, double w) {
  p.caption(x, y, w, 5, QString()).framed(BottomSide);
  p.caption(x, y + 5, w, 3, QStringLiteral("(подпись)"), 4.5).center();
}

// Date, time, person and, where asked, result of one check, in a frame of half a half-sheet.
void checkBlock(FormPage& p, double x, double y, const QString& text, const QString& prefix,
                const QString& person, bool withResult) {
  // The frame is 67 wide, so two blocks placed at x 0 and 69 exactly fill a 136-wide half. The
  // rows are text from y+1, date and time at y+10, an optional result at y+16, then the person
  // row.
  p.frame(x, y, 67, 34);
  p.caption(x + 2, y + 1, 63, 8, text, 5.5);
  const double top = y + 10;
  p.caption(x + 2, top, 8, 5, QStringLiteral("дата"));
  p.box(prefix + QStringLiteral("_date"), x + 10, top, 20, 5);
  p.caption(x + 32, top, 10, 5, QStringLiteral("время"));
  p.box(prefix + QStringLiteral("_time"), x + 42, top, 14, 5);
  // The person row moves down 6 only when a result row is drawn. It is therefore at y+16 without a
  // result and at y+22 with one, and its signature hint ends by y+30, inside the 34-high frame.
  double row = top + 6;
  if (withResult) {
    p.caption(x + 2, row, 15, 5, QStringLiteral("результат"));
    p.box(prefix + QStringLiteral("_result"), x + 17, row, 48, 5).left();
    row += 6;
  }
  p.caption(x + 2, row, 18, 5, person);
  p.box(prefix + QStringLiteral("_person"), x + 20, row, 27, 5).left();
  // The signature runs from x+49 to x+65 and stays inside the frame, which ends at x+67.
  signatureLine(p, x + 49, row, 16);
}

// The code table sits at the top right (x 257..281, down to y 32). The left-hand rows stop at x
// 136, so the divider and the right half can begin at y 34 below the table.
void header(FormPage& p) {
  p.caption(kWidth - 90, 0, 90, 10,
            QStringLiteral("Типовая межотраслевая форма № 6\nУтверждена постановлением "
                           "Госкомстата России\nот 28.11.97 № 78"),
            5.5)
      .right();
  p.caption(kWidth - 24, 12, 24, 5, QStringLiteral("Коды")).center().framed(AllSides);
  p.caption(kWidth - 56, 17, 31, 5, QStringLiteral("Форма по ОКУД")).right();
  p.caption(kWidth - 24, 17, 24, 5, QString()).framed(AllSides);
  p.caption(kWidth - 56, 22, 31, 5, QStringLiteral("по ОКПО")).right();
  p.caption(kWidth - 24, 22, 24, 5, QString()).framed(AllSides);
  p.caption(kWidth - 56, 27, 31, 5, QStringLiteral("ОГРН")).right();
  // The OGRN code is the only cell of the code table filled from data. The ОКУД and ОКПО cells are
  // empty frames.
  p.box(QStringLiteral("ogrn"), kWidth - 24, 27, 24, 5, AllSides).size(7);

  p.caption(0, 0, 96, 7, QStringLiteral("ПУТЕВОЙ ЛИСТ АВТОБУСА №"), 10).bold().right();
  p.box(QStringLiteral("number"), 97, 0, 30, 7).size(11).bold();
  p.box(QStringLiteral("period"), 20, 8, 100, 5);
  p.caption(20, 13, 100, 3, QStringLiteral("(дата выезда и возвращения)"), 4.5).center();

  p.caption(0, 18, 24, 5, QStringLiteral("Организация"));
  p.box(QStringLiteral("organisation"), 24, 18, 112, 5).left();
  p.box(QStringLiteral("organisation_address"), 24, 23, 78, 5).left();
  p.caption(102, 23, 10, 5, QStringLiteral("тел."));
  p.box(QStringLiteral("phone"), 112, 23, 24, 5).left();
  p.caption(24, 28, 112, 3, QStringLiteral("(наименование, адрес, номер телефона)"), 4.5).center();

  p.caption(0, 32, 28, 5, QStringLiteral("Марка автобуса"));
  p.box(QStringLiteral("mark"), 28, 32, 62, 5).left();
  p.caption(92, 32, 26, 5, QStringLiteral("Гаражный номер")).right();
  p.box(QStringLiteral("garage_number"), 118, 32, 18, 5, AllSides);
  p.caption(0, 38, 50, 5, QStringLiteral("Государственный номерной знак"));
  p.box(QStringLiteral("state_number"), 50, 38, 40, 5);
  p.caption(92, 38, 26, 5, QStringLiteral("Табельный номер")).right();
  p.box(QStringLiteral("personal_number"), 118, 38, 18, 5, AllSides);
  p.caption(0, 44, 16, 5, QStringLiteral("Водитель"));
  p.box(QStringLiteral("driver"), 16, 44, 120, 5).left();
  p.caption(16, 49, 120, 3, QStringLiteral("(фамилия, имя, отчество)"), 4.5).center();
  p.caption(0, 53, 27, 5, QStringLiteral("Удостоверение №"));
  p.box(QStringLiteral("licence"), 27, 53, 35, 5);
  p.caption(66, 53, 10, 5, QStringLiteral("Класс"));
  p.box(QStringLiteral("class"), 76, 53, 14, 5);
  p.caption(0, 59, 38, 5, QStringLiteral("Вод. удостоверение: серия"));
  p.box(QStringLiteral("licence_series"), 38, 59, 16, 5);
  p.caption(56, 59, 11, 5, QStringLiteral("номер"));
  p.box(QStringLiteral("licence_number"), 67, 59, 26, 5);
  p.caption(95, 59, 19, 5, QStringLiteral("дата выдачи"));
  p.box(QStringLiteral("licence_date"), 114, 59, 22, 5);
  p.caption(0, 65, 24, 5, QStringLiteral("Вид сообщения"));
  p.box(QStringLiteral("communication"), 24, 65, 44, 5);
  p.caption(70, 65, 24, 5, QStringLiteral("Вид перевозки"));
  p.box(QStringLiteral("carriage"), 94, 65, 42, 5);
  p.caption(0, 71, 20, 5, QStringLiteral("Кондуктор"));
  // The conductor has no box and is left as an underline for the pen.
  p.caption(20, 71, 116, 5, QString()).framed(BottomSide);
}

// Draws the left half: the departure/return table, the fuel table, the two pre-trip checks and the
// dispatcher line.
void work(FormPage& p) {
  title(p, 0, 78, kHalf, QStringLiteral("Работа водителя и автобуса"));
  const double top = 83;
  const double mid = 100.5;
  const double bottom = 109;
  p.frame(0, top, kHalf, bottom - top);
  // These are the column edges of the six-column table. The middle rule below stops at 114, so the
  // last column is one cell spanning both rows; it holds odometer_change.
  static const double columns[] = {0, 30, 52, 70, 92, 114, kHalf};
  for (int i = 1; i < 6; ++i) p.line(columns[i], top, columns[i], bottom);
  // The heading row is 9 high, leaving two rows of 8.5 each (92..100.5 and 100.5..109).
  p.line(0, top + 9, kHalf, top + 9);
  p.line(0, mid, 114, mid);
  static const char* const headings[] = {"операция",
                                         "время по графику,\nч. мин.",
                                         "нулевой\nпробег, км",
                                         "показание\nспидометра, км",
                                         "время фактическое,\nч. мин.",
                                         "показание спидо-\nметра при смене\nводителя, км"};
  for (int i = 0; i < 6; ++i)
    heading(p, columns[i], top, columns[i + 1] - columns[i], 9, QString::fromUtf8(headings[i]));
  p.caption(1, top + 9, 29, mid - top - 9, QStringLiteral("выезд из гаража"), 6.5);
  p.caption(1, mid, 29, bottom - mid, QStringLiteral("возвращение в гараж"), 6.5);
  const double h = mid - top - 9;
  // The zero-mileage column (52..70) gets no box and is left to the pen.
  p.box(QStringLiteral("departure_time_plan"), 30, top + 9, 22, h, NoSides);
  p.box(QStringLiteral("odometer_out"), 70, top + 9, 22, h, NoSides);
  p.box(QStringLiteral("departure_time"), 92, top + 9, 22, h, NoSides);
  p.box(QStringLiteral("return_time_plan"), 30, mid, 22, bottom - mid, NoSides);
  p.box(QStringLiteral("odometer_in"), 70, mid, 22, bottom - mid, NoSides);
  p.box(QStringLiteral("return_time"), 92, mid, 22, bottom - mid, NoSides);
  p.box(QStringLiteral("odometer_change"), 114, top + 9, 22, bottom - top - 9, NoSides);

  title(p, 0, 112, kHalf, QStringLiteral("Движение горючего"));
  p.frame(0, 117, kHalf, 22);
  p.line(0, 129, kHalf, 129);
  static const char* const fuelHeadings[] = {"марка\nгорючего",
                                             "выдано,\nл",
                                             "остаток\nпри выезде,\nл",
                                             "остаток при\nвозвраще-\nнии, л",
                                             "расход\nпо норме,\nл",
                                             "расход\nфактичес-\nки, л",
                                             "экономия,\nл",
                                             "перерасход,\nл"};
  // The fuel-grade column has no box (nullptr) and is left to the pen; every other column gets a
  // value box.
  static const char* const fuelBoxes[] = {nullptr,          "fuel_issued", "fuel_at_departure",
                                          "fuel_at_return", "norm",        "fact",
                                          "economy",        "overrun"};
  // Each of the eight fuel columns is 136 / 8 = 17 wide.
  const double w = kHalf / 8;
  for (int i = 0; i < 8; ++i) {
    if (i > 0) p.line(w * i, 117, w * i, 139);
    heading(p, w * i, 117, w, 12, QString::fromUtf8(fuelHeadings[i]));
    if (fuelBoxes[i]) p.box(QString::fromUtf8(fuelBoxes[i]), w * i, 129, w, 10, NoSides);
  }

  // The pre-trip medical check shows a result row. The technical release check at x 69 has none,
  // which leaves room under it for the driver's line.
  checkBlock(p, 0, 143,
             QStringLiteral("Предрейсовый медицинский осмотр пройден, к исполнению\nтрудовых "
                            "обязанностей допущен"),
             QStringLiteral("medical_before"), QStringLiteral("медработник"), true);
  checkBlock(p, 69, 143,
             QStringLiteral("Предрейсовый контроль технического состояния\nпройден, выпуск на "
                            "линию разрешён"),
             QStringLiteral("release"), QStringLiteral("механик"), false);
  // This sits inside the release frame (y 143..177), below its person row and signature hint,
  // which end at 167 because that block has no result row.
  p.caption(71, 169, 38, 5, QStringLiteral("Автобус принял водитель"));
  p.box(QStringLiteral("driver_signature_1"), 109, 169, 25, 5).left();

  p.caption(0, 180, 96, 5,
            QStringLiteral("Водительское удостоверение проверил, задание выдал, выдать горючего"));
  p.caption(96, 180, 24, 5, QString()).framed(BottomSide);
  p.caption(121, 180, 15, 5, QStringLiteral("литров"));
  p.caption(0, 187, 20, 5, QStringLiteral("Диспетчер"));
  signatureLine(p, 20, 186, 40);
  p.caption(64, 186, 60, 5, QString()).framed(BottomSide);
  p.caption(64, 191, 60, 3, QStringLiteral("(расшифровка подписи)"), 4.5).center();
}

// Draws the right half: the customer and route, the client table, the results of work, the
// post-trip check and the return block.
void task(FormPage& p) {
  title(p, kRight, 34, kHalf, QStringLiteral("Задание водителю"));
  p.caption(kRight, 40, 58, 5, QStringLiteral("В распоряжение (наименование заказчика)"));
  p.box(QStringLiteral("customer"), kRight + 58, 40, kHalf - 58, 5).left();
  p.caption(kRight, 46, 16, 5, QStringLiteral("Маршрут"));
  p.box(QStringLiteral("route"), kRight + 16, 46, kHalf - 16, 5).left();

  const double top = 53;
  const double head = 7;
  const double row = 7;
  // The table ends at 53 + 7 + 7 × kBusFrontClientLines. The orders row goes 2 below that, while
  // the results title is fixed at y 84, so the line count must leave the orders row (ending 7
  // below the table) at or above 84.
  const double bottom = top + head + row * kBusFrontClientLines;
  p.frame(kRight, top, kHalf, bottom - top);
  p.line(kRight + 8, top, kRight + 8, bottom);
  p.line(kRight + 70, top, kRight + 70, bottom);
  heading(p, kRight, top, 8, head, QStringLiteral("№"));
  heading(p, kRight + 8, top, 62, head, QStringLiteral("наименование заказчика"));
  heading(p, kRight + 70, top, kHalf - 70, head, QStringLiteral("маршрут"));
  // Rows are numbered from 1 and named lineN_client and lineN_route, matching what busFrontValues
  // fills.
  for (int n = 1; n <= kBusFrontClientLines; ++n) {
    const double y = top + head + row * (n - 1);
    p.line(kRight, y, kRight + kHalf, y);
    const QString prefix = QStringLiteral("line%1_").arg(n);
    p.caption(kRight, y, 8, row, QString::number(n)).center();
    // The boxes are inset by a unit from the column rules so text does not touch them.
    p.box(prefix + QStringLiteral("client"), kRight + 9, y, 60, row, NoSides).left().size(7);
    p.box(prefix + QStringLiteral("route"), kRight + 71, y, kHalf - 72, row, NoSides)
        .left()
        .size(7);
  }
  p.caption(kRight, bottom + 2, 32, 5, QStringLiteral("Количество заказов"));
  p.box(QStringLiteral("orders"), kRight + 32, bottom + 2, 16, 5);
  p.caption(kRight + 54, bottom + 2, 40, 5, QStringLiteral("Стоимость услуг, руб."));
  p.box(QStringLiteral("charge"), kRight + 94, bottom + 2, kHalf - 94, 5).bold();

  title(p, kRight, 84, kHalf, QStringLiteral("Результаты работы автобуса"));
  p.frame(kRight, 89, kHalf, 18);
  p.line(kRight, 97, kRight + kHalf, 97);
  // The three result columns are 45, 45 and 46 wide.
  static const double columns[] = {0, 45, 90, kHalf};
  static const char* const headings[] = {"пройдено, км", "время в наряде,\nч. мин.",
                                         "в том числе ночное\nвремя, ч. мин."};
  static const char* const boxes[] = {"km", "work_time", "night_time"};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) p.line(kRight + columns[i], 89, kRight + columns[i], 107);
    const double w = columns[i + 1] - columns[i];
    heading(p, kRight + columns[i], 89, w, 8, QString::fromUtf8(headings[i]));
    p.box(QString::fromUtf8(boxes[i]), kRight + columns[i], 97, w, 10, NoSides);
  }

  checkBlock(p, kRight, 143, QStringLiteral("Послерейсовый медицинский осмотр проведён"),
             QStringLiteral("medical_after"), QStringLiteral("медработник"), true);
  // The return block takes the second 67-wide slot of the right half (x 214..281), matching
  // checkBlock's frame.
  const double x = kRight + 69;
  p.frame(x, 143, 67, 34);
  p.caption(x + 2, 144, 63, 8,
            QStringLiteral("При возвращении автобус исправен / неисправен\n(ненужное зачеркнуть)"),
            5.5);
  p.caption(x + 2, 155, 22, 5, QStringLiteral("Сдал водитель"));
  p.box(QStringLiteral("driver_signature_2"), x + 24, 155, 25, 5).left();
  p.caption(x + 50, 155, 15, 5, QString()).framed(BottomSide);
  p.caption(x + 2, 163, 22, 5, QStringLiteral("Принял механик"));
  p.caption(x + 24, 163, 41, 5, QString()).framed(BottomSide);
}

// Draws the header first, then the divider from y 34 to 193, then the two halves, which all draw
// onto the same page.
FormPage makeFront() {
  FormPage p(QStringLiteral("Путевой лист автобуса"), report::Orientation::Landscape);
  header(p);
  p.line(kRight - 4.5, 34, kRight - 4.5, 193, 0.1);
  work(p);
  task(p);
  return p;
}

FormPage makeReverse() {
  FormPage p(QStringLiteral("Путевой лист автобуса (обратная сторона)"),
             report::Orientation::Landscape);
  p.caption(0, 0, kWidth, 7, QStringLiteral("ПОСЛЕДОВАТЕЛЬНОСТЬ ВЫПОЛНЕНИЯ ЗАДАНИЯ"), 10)
      .bold()
      .center();
  const double top = 9;
  const double head = 10;
  const double row = 9;
  // The table ends at 9 + 10 + 9 × kBusReverseClientLines. The norm block below takes whatever
  // height is left above the signatures.
  const double bottom = top + head + row * kBusReverseClientLines;
  p.frame(0, top, kWidth, bottom - top);
  static const double columns[] = {0, 12, 150, 195, 240, kWidth};
  static const char* const headings[] = {"№\nп/п", "наименование заказчика",
                                         "время прибытия,\nч. мин.", "время убытия,\nч. мин.",
                                         "пройдено, км"};
  for (int i = 0; i < 5; ++i) {
    if (i > 0) p.line(columns[i], top, columns[i], bottom);
    heading(p, columns[i], top, columns[i + 1] - columns[i], head, QString::fromUtf8(headings[i]));
  }
  for (int n = 1; n <= kBusReverseClientLines; ++n) {
    const double y = top + head + row * (n - 1);
    p.line(0, y, kWidth, y);
    const QString prefix = QStringLiteral("line%1_").arg(n);
    p.box(prefix + QStringLiteral("no"), 0, y, 12, row, NoSides);
    p.box(prefix + QStringLiteral("client"), 13, y, 136, row, NoSides).left();
    p.box(prefix + QStringLiteral("arrival"), 150, y, 45, row, NoSides);
    p.box(prefix + QStringLiteral("departure"), 195, y, 45, row, NoSides);
    p.box(prefix + QStringLiteral("km"), 240, y, kWidth - 240, row, NoSides);
  }
  // The norm frame runs from y+6 down to 177 (its height is 193 − y − 22), and the wrapped box
  // inside it runs from y+7 to 176. The signature row at 180 stays clear of both.
  const double y = bottom + 6;
  title(p, 0, y, kWidth, QStringLiteral("Расчёт нормы расхода горючего"));
  p.frame(0, y + 6, kWidth, 193 - y - 22);
  p.box(QStringLiteral("norm_explanation"), 2, y + 7, kWidth - 4, 193 - y - 24, NoSides)
      .size(7)
      .align(HAlign::Left, report::VAlign::Top)
      .wrap();
  p.caption(0, 180, 40, 5, QStringLiteral("Путевой лист сдал водитель"));
  p.caption(40, 180, 60, 5, QString()).framed(BottomSide);
  p.caption(150, 180, 30, 5, QStringLiteral("Путевой лист принял"));
  signatureLine(p, 180, 180, 60);
  return p;
}

}  // namespace

// Returns an empty string for 0 h 0 min, so an empty time stays blank. Hours under 10 are padded
// to two digits and longer hours are not cut: 7, 5 gives "07.05" and 125, 30 gives "125.30".
QString hoursPointMinutes(int hours, int minutes) {
  if (hours == 0 && minutes == 0) return {};
  return QStringLiteral("%1.%2")
      .arg(hours, hours >= 10 ? 0 : 2, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'));
}

// Built on the first call only. The returned reference stays valid for the rest of the program.
const FormPage& busFront() {
  static const FormPage page = makeFront();
  return page;
}

const FormPage& busReverse() {
  static const FormPage page = makeReverse();
  return page;
}

// Fills the front's boxes. putCommonValues runs first, so any key inserted after it here replaces
// its value.
FormValues busFrontValues(const WaybillData& w) {
  const Record& r = w.waybill;
  auto text = [&r](const char* field) { return r.text(QString::fromLatin1(field)); };
  auto number = [&r](const char* field) { return r.integer(QString::fromLatin1(field)); };
  auto quantity = [&r](const char* field) { return r.decimal(QString::fromLatin1(field)); };
  FormValues v;
  putCommonValues(v, w);
  v.insert(QStringLiteral("number"), text("SNUMBER"));
  v.insert(QStringLiteral("period"),
           periodText(r.date(QStringLiteral("DATEIN")), r.date(QStringLiteral("DATEOUT"))));
  v.insert(QStringLiteral("organisation"), w.organisation.division);
  v.insert(QStringLiteral("organisation_address"), w.organisation.address);

  // The times of the schedule are those the waybill was written for, the actual ones the same
  // until the pen corrects them.
  const QString departure = timeText(int(number("HIN")), int(number("MINUTIN")));
  const QString returned = timeText(int(number("HOUT")), int(number("MOUT")));
  v.insert(QStringLiteral("departure_time_plan"), departure);
  v.insert(QStringLiteral("departure_time"), departure);
  v.insert(QStringLiteral("return_time_plan"), returned);
  v.insert(QStringLiteral("return_time"), returned);

  // The task names the customer and the route; the first client served says it more exactly.
  if (number("CLIENT") > 0) v.insert(QStringLiteral("customer"), text("CLNAME"));
  if (number("ROUTE") > 0) v.insert(QStringLiteral("route"), text("RTNM"));
  Decimal4 charge;
  // Only the lines that fit the table are used. The count of orders and the charge cover those
  // lines alone, and a line adds to the charge only when prices are loaded.
  const qsizetype lines = std::min<qsizetype>(w.clients.size(), kBusFrontClientLines);
  for (qsizetype i = 0; i < lines; ++i) {
    const Record& line = w.clients[i];
    const QString prefix = QStringLiteral("line%1_").arg(i + 1);
    v.insert(prefix + QStringLiteral("client"), line.text(QStringLiteral("CLNAME")));
    v.insert(prefix + QStringLiteral("route"), line.text(QStringLiteral("RTNAME")));
    if (w.prices) charge += ClientServiceCharge(serviceLine(line), *w.prices);
  }
  if (lines > 0) {
    v.insert(QStringLiteral("customer"), w.clients[0].text(QStringLiteral("CLNAME")));
    v.insert(QStringLiteral("route"), w.clients[0].text(QStringLiteral("RTNAME")));
  }
  v.insert(QStringLiteral("orders"), numberText(lines));
  v.insert(QStringLiteral("charge"), moneyText(charge));

  // Without the odometer at departure the figures are left to the pen.
  if (number("KMIN") > 0) {
    v.insert(QStringLiteral("odometer_out"), numberText(number("KMIN")));
    v.insert(QStringLiteral("odometer_in"), numberText(number("KMOUT")));
    v.insert(QStringLiteral("km"), numberText(number("KM")));
    v.insert(QStringLiteral("fuel_issued"), quantityText(quantity("LIT")));
    v.insert(QStringLiteral("fuel_at_departure"), quantityText(quantity("OSTIN")));
    v.insert(QStringLiteral("fuel_at_return"), quantityText(quantity("OSTOUT")));
    v.insert(QStringLiteral("norm"), normText(quantity("NORM")));
    v.insert(QStringLiteral("fact"), quantityText(quantity("FACT")));
    // The saving is computed from the norm and the actual fuel and supplies the texts for both the
    // economy and overrun columns.
    const Saving s = saving(quantity("NORM"), quantity("FACT"));
    v.insert(QStringLiteral("economy"), s.economy);
    v.insert(QStringLiteral("overrun"), s.overrun);
    v.insert(QStringLiteral("work_time"),
             hoursPointMinutes(int(number("HOURS")), int(number("MINUTES"))));
    v.insert(QStringLiteral("night_time"),
             hoursPointMinutes(int(number("NHOURS")), int(number("NMIN"))));
  }
  return v;
}

// Fills the reverse side. Client rows are capped at kBusReverseClientLines, and each row is
// numbered from 1.
FormValues busReverseValues(const WaybillData& w) {
  FormValues v;
  const qsizetype lines = std::min<qsizetype>(w.clients.size(), kBusReverseClientLines);
  for (qsizetype i = 0; i < lines; ++i) {
    const Record& line = w.clients[i];
    auto number = [&line](const char* field) {
      return int(line.integer(QString::fromLatin1(field)));
    };
    const QString prefix = QStringLiteral("line%1_").arg(i + 1);
    v.insert(prefix + QStringLiteral("no"), QString::number(i + 1));
    // The paper's column holds fifteen letters of a name.
    v.insert(prefix + QStringLiteral("client"), line.text(QStringLiteral("CLNAME")).left(15));
    v.insert(prefix + QStringLiteral("arrival"), timeText(number("HIN"), number("MINUTIN")));
    v.insert(prefix + QStringLiteral("departure"), timeText(number("HOUT"), number("MOUT")));
    v.insert(prefix + QStringLiteral("km"), numberText(number("KM")));
  }
  // The norm explanation goes in one wrapped box, one stored line per text line.
  v.insert(QStringLiteral("norm_explanation"), w.normLines.join(QLatin1Char('\n')));
  return v;
}

}  // namespace waybillforms

/*
 * Lays out both sides of the truck waybill as landscape FormPage drawings and fills their named
 * boxes from one waybill. Each page is built once, on first use, by helpers that place captions,
 * frames, lines and boxes at fixed coordinates. The front is made of the header, the work and fuel
 * tables, the task and checks, and the customer coupons at the right edge. truckFrontValues and
 * truckReverseValues return FormValues keyed by the box names the layout gives, so a name must be
 * spelt the same in both places to reach the paper.
 */
#include "reports/waybillforms/truck.h"
#include "reports/waybillforms/formcommon.h"

#include "framework/routines.h"
#include "reports/waybillforms/admissionlines.h"

namespace waybillforms {

namespace {

using report::AllSides;
using report::BottomSide;
using report::HAlign;
using report::NoSides;

const QString kFrontTitle = QStringLiteral("Путевой лист грузового автомобиля");
const QString kReverseTitle =
    QStringLiteral("Путевой лист грузового автомобиля (обратная сторона)");

// The customer's coupons are torn off along this line.
constexpr double kCoupons = 204;
// The right edge used on both sides: the coupon strip runs from kCoupons to here, 77 units wide,
// and the reverse's table and captions end here.
constexpr double kRight = 281;

// A signature line with its small caption under it.
void signature(FormPage& p, double x, double y, double w, const QString& under) {
  // An empty caption framed only at its bottom draws just the line to sign on. The small caption
  // starts 5 units lower, directly under that line.
  p.caption(x, y, w, 5, QString()).framed(BottomSide);
  p.caption(x, y + 5, w, 3, under, 4.5).center();
}

// «15» мая 2024 г.: the day, the month's name and the year in boxes of their own.
void dateBoxes(FormPage& p, double x, double y, const QString& prefix) {
  // Box names are prefix plus day, month or year, so the prefix carries its own underscore.
  // truckFrontValues fills them for departure_ and coupon1_. The whole group is 57 units wide.
  p.caption(x, y, 3, 5, QStringLiteral("«"));
  p.box(prefix + QStringLiteral("day"), x + 3, y, 8, 5);
  p.caption(x + 11, y, 3, 5, QStringLiteral("»"));
  p.box(prefix + QStringLiteral("month"), x + 14, y, 24, 5);
  p.box(prefix + QStringLiteral("year"), x + 40, y, 12, 5);
  p.caption(x + 52, y, 5, 5, QStringLiteral("г."));
}

// Date, time, person and, where asked, result of one check of the block of today's rules.
void checkBlock(FormPage& p, double x, double y, double w, const QString& title,
                const QString& prefix, const QString& person, bool withResult) {
  // The frame is a fixed 30 high, whether or not a result row is drawn.
  p.frame(x, y, w, 30);
  p.caption(x + 2, y + 1, w - 4, 7, title, 5.5).wrap();
  p.caption(x + 2, y + 8, 9, 5, QStringLiteral("дата"));
  // Unlike dateBoxes, the underscore is added here: prefix medical_before gives
  // medical_before_date, _time, _result and _person.
  p.box(prefix + QStringLiteral("_date"), x + 11, y + 8, 20, 5);
  p.caption(x + 33, y + 8, 10, 5, QStringLiteral("время"));
  p.box(prefix + QStringLiteral("_time"), x + 43, y + 8, 14, 5);
  // The person row sits at y+14 without a result row and at y+20 with one.
  double row = y + 14;
  if (withResult) {
    p.caption(x + 2, row, 15, 5, QStringLiteral("результат"));
    p.box(prefix + QStringLiteral("_result"), x + 17, row, w - 19, 5).left();
    row += 6;
  }
  p.caption(x + 2, row, 17, 5, person);
  // Width w-42 ends just before the 20-wide signature placed 22 from the right. With w = 66, the
  // box runs from x+19 to x+43 and the signature from x+44 to x+64.
  p.box(prefix + QStringLiteral("_person"), x + 19, row, w - 42, 5).left().size(7);
  signature(p, x + w - 22, row, 20, QStringLiteral("(подпись)"));
}

void header(FormPage& p) {
  p.caption(118, 0, 80, 10,
            QStringLiteral("Типовая межотраслевая форма № 4-П\nУтверждена постановлением "
                           "Госкомстата России\nот 28.11.97 № 78"),
            5.5)
      .right();
  p.caption(0, 11, 96, 7, QStringLiteral("ПУТЕВОЙ ЛИСТ ГРУЗОВОГО АВТОМОБИЛЯ №"), 10).bold().right();
  p.box(QStringLiteral("number"), 97, 11, 24, 7).size(11).bold();
  dateBoxes(p, 40, 19, QStringLiteral("departure_"));
  // A low box under the date, in small type, takes the trip's period caption.
  p.box(QStringLiteral("period"), 40, 25, 60, 4, NoSides).size(6);

  // The codes column, as on the paper.
  p.caption(170, 11, 28, 5, QStringLiteral("Коды")).center().framed(AllSides);
  // Each row pairs a label with a box name. A null name marks the row that prints the fixed form
  // code instead of a value. The loop bound of 5 must match the row count, giving rows at y = 16,
  // 21, 26, 31 and 36.
  static const char* const codes[][2] = {{"Форма по ОКУД", nullptr},
                                         {"по ОКПО", "okpo"},
                                         {"ОГРН", "ogrn"},
                                         {"Гаражный номер", "garage_number"},
                                         {"Табельный номер", "personal_number"}};
  for (int i = 0; i < 5; ++i) {
    const double y = 16 + 5 * i;
    p.caption(132, y, 37, 5, QString::fromUtf8(codes[i][0])).right();
    if (codes[i][1])
      p.box(QString::fromLatin1(codes[i][1]), 170, y, 28, 5, AllSides).size(7);
    else
      p.caption(170, y, 28, 5, QStringLiteral("0345004"), 8).center().framed(AllSides);
  }

  p.caption(0, 31, 22, 5, QStringLiteral("Организация"));
  p.box(QStringLiteral("organisation"), 22, 31, 108, 5).left();
  p.caption(0, 37, 22, 5, QStringLiteral("Телефон"));
  p.box(QStringLiteral("phone"), 22, 37, 40, 5).left();
  p.caption(64, 37, 24, 5, QStringLiteral("Подразделение"));
  p.box(QStringLiteral("subdivision"), 88, 37, 42, 5).left();

  p.caption(0, 44, 30, 5, QStringLiteral("Марка автомобиля"));
  p.box(QStringLiteral("mark"), 30, 44, 60, 5).left();
  p.caption(94, 44, 50, 5, QStringLiteral("Государственный номерной знак"));
  p.box(QStringLiteral("state_number"), 144, 44, 54, 5);
  p.caption(0, 50, 16, 5, QStringLiteral("Водитель"));
  p.box(QStringLiteral("driver"), 16, 50, 114, 5).left();
  p.caption(16, 55, 114, 3, QStringLiteral("(фамилия, имя, отчество)"), 4.5).center();
  p.caption(0, 58, 27, 5, QStringLiteral("Удостоверение №"));
  p.box(QStringLiteral("licence"), 27, 58, 35, 5);
  p.caption(66, 58, 10, 5, QStringLiteral("Класс"));
  p.box(QStringLiteral("class"), 76, 58, 14, 5);
  p.caption(0, 64, 52, 5, QStringLiteral("Водительское удостоверение: серия"));
  p.box(QStringLiteral("licence_series"), 52, 64, 18, 5);
  p.caption(72, 64, 12, 5, QStringLiteral("номер"));
  p.box(QStringLiteral("licence_number"), 84, 64, 30, 5);
  p.caption(116, 64, 20, 5, QStringLiteral("дата выдачи"));
  p.box(QStringLiteral("licence_date"), 136, 64, 24, 5);
  p.caption(0, 70, 18, 5, QStringLiteral("Прицеп"));
  p.box(QStringLiteral("trailer_mark"), 18, 70, 72, 5).left();
  p.caption(94, 70, 50, 5, QStringLiteral("Государственный номерной знак"));
  p.box(QStringLiteral("trailer_state_number"), 144, 70, 54, 5);
  p.caption(0, 76, 26, 5, QStringLiteral("Вид сообщения"));
  p.box(QStringLiteral("communication"), 26, 76, 50, 5);
  p.caption(80, 76, 24, 5, QStringLiteral("Вид перевозки"));
  p.box(QStringLiteral("carriage"), 104, 76, 60, 5);
}

void workAndFuel(FormPage& p) {
  p.caption(0, 83, 96, 5, QStringLiteral("Работа водителя и автомобиля"), 7.5).bold().center();
  p.frame(0, 88, 96, 26);
  // Column edges of the work table. Only the four inner edges are drawn as lines; the outer ones
  // are the frame's.
  static const double work[] = {0, 26, 42, 58, 78, 96};
  for (int i = 1; i < 5; ++i) p.line(work[i], 88, work[i], 114);
  // These two rules split the 8-high heading from the departure row (96 to 105) and that row from
  // the return row (105 to 114).
  p.line(0, 96, 96, 96);
  p.line(0, 105, 96, 105);
  heading(p, 0, 88, 26, 8, QStringLiteral("операция"));
  heading(p, 26, 88, 16, 8, QStringLiteral("число,\nмесяц"));
  heading(p, 42, 88, 16, 8, QStringLiteral("время,\nч. мин."));
  heading(p, 58, 88, 20, 8, QStringLiteral("показание\nспидометра, км"));
  heading(p, 78, 88, 18, 8, QStringLiteral("при смене\nводителя, км"));
  p.caption(1, 96, 25, 9, QStringLiteral("выезд из гаража"), 6);
  p.caption(1, 105, 25, 9, QStringLiteral("возвращение\nв гараж"), 6);
  p.box(QStringLiteral("departure_date"), 26, 96, 16, 9, NoSides);
  p.box(QStringLiteral("departure_time"), 42, 96, 16, 9, NoSides);
  p.box(QStringLiteral("odometer_out"), 58, 96, 20, 9, NoSides);
  p.box(QStringLiteral("return_date"), 26, 105, 16, 9, NoSides);
  p.box(QStringLiteral("return_time"), 42, 105, 16, 9, NoSides);
  p.box(QStringLiteral("odometer_in"), 58, 105, 20, 9, NoSides);
  // This box spans both rows, from 96 to 114, rather than one per row.
  p.box(QStringLiteral("odometer_change"), 78, 96, 18, 18, NoSides);

  p.caption(100, 83, 98, 5, QStringLiteral("Движение горючего"), 7.5).bold().center();
  p.frame(100, 88, 98, 26);
  p.line(100, 104, 198, 104);
  // Seven edges bound six columns. The headings and boxes arrays must each hold six entries, since
  // all three are indexed together.
  static const double fuel[] = {100, 116, 130, 146, 164, 182, 198};
  static const char* const headings[] = {"марка\nгорючего",
                                         "код\nмарки",
                                         "выдано,\nл",
                                         "остаток при\nвыезде, л",
                                         "остаток при\nвозвращении, л",
                                         "сдано,\nл"};
  // The last column has a heading but a null box name, so no value is ever printed under it.
  static const char* const boxes[] = {"fuel_kind",         "fuel_grade",     "fuel_issued",
                                      "fuel_at_departure", "fuel_at_return", nullptr};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) p.line(fuel[i], 88, fuel[i], 114);
    const double w = fuel[i + 1] - fuel[i];
    heading(p, fuel[i], 88, w, 16, QString::fromUtf8(headings[i]));
    if (boxes[i]) p.box(QString::fromLatin1(boxes[i]), fuel[i], 104, w, 10, NoSides);
  }
}

void taskAndChecks(FormPage& p) {
  p.caption(0, 116, 198, 5, QStringLiteral("Задание водителю"), 7.5).bold().center();
  p.caption(0, 121, 58, 5, QStringLiteral("В распоряжение (наименование заказчика)"));
  p.box(QStringLiteral("customer"), 58, 121, 140, 5).left();
  p.caption(0, 127, 34, 5, QStringLiteral("Адрес пункта погрузки"));
  // Empty captions framed at the bottom are lines for writing by hand. They have no box name, so
  // no value can reach them.
  p.caption(34, 127, 66, 5, QString()).framed(BottomSide);
  p.caption(102, 127, 34, 5, QStringLiteral("Адрес пункта разгрузки"));
  p.caption(136, 127, 62, 5, QString()).framed(BottomSide);
  p.caption(0, 133, 34, 5, QStringLiteral("Наименование груза"));
  p.caption(34, 133, 66, 5, QString()).framed(BottomSide);
  p.caption(102, 133, 34, 5, QStringLiteral("Перевезти, т"));
  p.caption(136, 133, 62, 5, QString()).framed(BottomSide);

  // The three blocks, 66 wide each, fill the 198 width side by side at y = 140. Only the technical
  // release block has no result row, so its person row sits 6 higher.
  checkBlock(p, 0, 140, 66,
             QStringLiteral("Предрейсовый медицинский осмотр пройден, к исполнению трудовых "
                            "обязанностей допущен"),
             QStringLiteral("medical_before"), QStringLiteral("медработник"), true);
  checkBlock(p, 66, 140, 66,
             QStringLiteral("Предрейсовый контроль технического состояния пройден, выпуск на "
                            "линию разрешён"),
             QStringLiteral("release"), QStringLiteral("механик"), false);
  checkBlock(p, 132, 140, 66, QStringLiteral("Послерейсовый медицинский осмотр проведён"),
             QStringLiteral("medical_after"), QStringLiteral("медработник"), true);
  p.caption(68, 162, 30, 5, QStringLiteral("Автомобиль принял"));
  p.caption(96, 162, 14, 5, QStringLiteral("водитель"));
  p.box(QStringLiteral("driver_signature_1"), 110, 162, 20, 5).left().size(7);

  p.caption(0, 173, 110, 5,
            QStringLiteral("Водительское удостоверение проверил, задание выдал, выдать горючего"));
  p.caption(110, 173, 30, 5, QString()).framed(BottomSide);
  p.caption(142, 173, 20, 5, QStringLiteral("литров"));
  p.caption(0, 181, 22, 5, QStringLiteral("Диспетчер"));
  p.box(QStringLiteral("dispatcher"), 22, 181, 44, 5).left();
  p.caption(22, 186, 44, 3, QStringLiteral("(расшифровка подписи)"), 4.5).center();
  p.caption(110, 181, 40, 5, QStringLiteral("Путевой лист сдал водитель"));
  p.box(QStringLiteral("driver_signature_2"), 150, 181, 48, 5).left();
}

// The customer's coupons at the right edge, torn off and kept by the customer.
void coupons(FormPage& p) {
  for (double y = 0; y < 194; y += 4) p.line(kCoupons - 3, y, kCoupons - 3, y + 2, 0.15);
  const double x = kCoupons;
  const double w = kRight - kCoupons;
  p.caption(x, 0, w, 5, QStringLiteral("ТАЛОН ПЕРВОГО ЗАКАЗЧИКА"), 7).bold().center();
  p.caption(x, 5, 30, 5, QStringLiteral("к путевому листу №"));
  // The first coupon's number, date, customer and times are boxes that truckFrontValues fills. The
  // second coupon gets only its number; its other entries are lines for the pen.
  p.box(QStringLiteral("coupon1_number"), x + 30, 5, 22, 5);
  dateBoxes(p, x + 4, 11, QStringLiteral("coupon1_"));
  p.caption(x, 18, 18, 5, QStringLiteral("Заказчик"));
  p.box(QStringLiteral("coupon1_customer"), x + 18, 18, w - 18, 5).left().size(7);
  p.caption(x, 24, 26, 5, QStringLiteral("Время прибытия"));
  p.box(QStringLiteral("coupon1_arrival"), x + 26, 24, 14, 5);
  p.caption(x + 42, 24, 14, 5, QStringLiteral("убытия"));
  p.box(QStringLiteral("coupon1_departure"), x + 56, 24, 14, 5);
  p.caption(x, 30, 36, 5, QStringLiteral("Пройдено с грузом, км"));
  p.caption(x + 36, 30, w - 36, 5, QString()).framed(BottomSide);
  p.caption(x, 36, 36, 5, QStringLiteral("Перевезено тонн"));
  p.caption(x + 36, 36, w - 36, 5, QString()).framed(BottomSide);
  p.caption(x, 44, 20, 5, QStringLiteral("Заказчик"));
  signature(p, x + 20, 44, w - 20, QStringLiteral("(подпись, штамп)"));

  // A thin rule across the coupon strip separates the two coupons.
  p.line(x, 97, kRight, 97, 0.15);
  p.caption(x, 99, w, 5, QStringLiteral("ТАЛОН ВТОРОГО ЗАКАЗЧИКА"), 7).bold().center();
  p.caption(x, 104, 30, 5, QStringLiteral("к путевому листу №"));
  p.box(QStringLiteral("coupon2_number"), x + 30, 104, 22, 5);
  p.caption(x, 110, 18, 5, QStringLiteral("Заказчик"));
  p.caption(x + 18, 110, w - 18, 5, QString()).framed(BottomSide);
  p.caption(x, 116, 26, 5, QStringLiteral("Время прибытия"));
  p.caption(x + 26, 116, 14, 5, QString()).framed(BottomSide);
  p.caption(x + 42, 116, 14, 5, QStringLiteral("убытия"));
  p.caption(x + 56, 116, 14, 5, QString()).framed(BottomSide);
  p.caption(x, 122, 36, 5, QStringLiteral("Пройдено с грузом, км"));
  p.caption(x + 36, 122, w - 36, 5, QString()).framed(BottomSide);
  p.caption(x, 128, 36, 5, QStringLiteral("Перевезено тонн"));
  p.caption(x + 36, 128, w - 36, 5, QString()).framed(BottomSide);
  p.caption(x, 136, 20, 5, QStringLiteral("Заказчик"));
  signature(p, x + 20, 136, w - 20, QStringLiteral("(подпись, штамп)"));
}

FormPage makeFront() {
  FormPage p(kFrontTitle, report::Orientation::Landscape);
  header(p);
  workAndFuel(p);
  taskAndChecks(p);
  coupons(p);
  return p;
}

FormPage makeReverse() {
  FormPage p(kReverseTitle, report::Orientation::Landscape);
  p.caption(0, 0, 24, 5, QStringLiteral("Организация"));
  p.box(QStringLiteral("organisation"), 24, 0, 120, 5).left();
  p.caption(148, 0, 18, 5, QStringLiteral("Автомобиль"));
  p.box(QStringLiteral("mark"), 166, 0, 50, 5).left();
  p.box(QStringLiteral("state_number"), 218, 0, 30, 5);
  p.caption(250, 0, 14, 5, QStringLiteral("Горючее"));
  p.box(QStringLiteral("fuel_kind"), 264, 0, 17, 5);

  p.caption(0, 7, kRight, 6, QStringLiteral("ПОСЛЕДОВАТЕЛЬНОСТЬ ВЫПОЛНЕНИЯ ЗАДАНИЯ"), 9)
      .bold()
      .center();
  // A 12-high heading and 8 rows of 7 give bottom = 14 + 12 + 56 = 82.
  const double top = 14;
  const double head = 12;
  const double row = 7;
  const int rows = 8;
  const double bottom = top + head + row * rows;
  p.frame(0, top, kRight, bottom - top);
  // Ten edges bound nine columns, ending at 281, the same as kRight. The loop bound of 9 must
  // match the headings array.
  static const double columns[] = {0, 60, 110, 160, 180, 200, 216, 232, 256, 281};
  static const char* const headings[] = {
      "наименование заказчика", "пункт погрузки",  "пункт разгрузки",
      "наименование\nгруза",    "время\nприбытия", "время\nубытия",
      "ездок с\nгрузом",        "расстояние,\nкм", "перевезено,\nт"};
  for (int i = 0; i < 9; ++i) {
    if (i > 0) p.line(columns[i], top, columns[i], bottom);
    heading(p, columns[i], top, columns[i + 1] - columns[i], head, QString::fromUtf8(headings[i]));
  }
  // For n = 0 this draws the line under the heading; the last row's lower edge is the frame. No
  // boxes are placed in these rows, so the table prints empty.
  for (int n = 0; n < rows; ++n) p.line(0, top + head + row * n, kRight, top + head + row * n);

  // Both text blocks start 4 below the table, at y = 86. The admission box ends at 136 and the
  // norm box at 164, above the signatures at 170 and 180.
  const double y = bottom + 4;
  p.caption(0, y, 136, 5, QStringLiteral("Допуск водителя и автомобиля к работе на линии"), 7.5)
      .bold();
  p.box(QStringLiteral("admission"), 0, y + 6, 136, 44, NoSides)
      .align(HAlign::Left, report::VAlign::Top)
      .size(6.5);
  p.caption(140, y, 141, 5, QStringLiteral("Расход горючего по норме"), 7.5).bold();
  p.box(QStringLiteral("norm_explanation"), 140, y + 6, 141, 72, NoSides)
      .align(HAlign::Left, report::VAlign::Top)
      .size(6);

  p.caption(0, 170, 30, 5, QStringLiteral("Расчёт произвёл"));
  signature(p, 30, 170, 50, QStringLiteral("(подпись)"));
  p.caption(0, 180, 40, 5, QStringLiteral("Путевой лист сдал водитель"));
  signature(p, 40, 180, 50, QStringLiteral("(подпись)"));
  return p;
}

// 15.05: the day and month of a date, for the boxes of the work of driver and vehicle.
QString dayAndMonth(const QDate& d) {
  // An invalid date, such as an unset return, leaves the box empty. A valid one prints as
  // two-digit day and month.
  return d.isValid() ? d.toString(QStringLiteral("dd.MM")) : QString();
}

// The name and the address joined by a comma, as every waybill form prints the organisation; a
// part not filled in leaves no stray comma.
QString organisationText(const Organisation& o) {
  // Only the division and the address are used. Both empty gives an empty string, and either one
  // alone prints without a comma.
  QStringList parts;
  for (const QString& part : {o.division, o.address})
    if (!part.isEmpty()) parts << part;
  return parts.join(QStringLiteral(", "));
}

reports::AdmissionData admissionOf(const WaybillData& w) {
  const Record& r = w.waybill;
  // Each check takes its stamp, its person and, where a result field is named, its result. A null
  // result name gives an empty result, as for the technical release, whose block has no result
  // row.
  auto check = [&r](const char* at, const char* result, const char* person) {
    return reports::AdmissionData::Check{r.stamp(QString::fromLatin1(at)),
                                         result ? r.text(QString::fromLatin1(result)) : QString(),
                                         r.text(QString::fromLatin1(person))};
  };
  reports::AdmissionData d;
  d.medicalBefore = check("MEDPRE", "MEDPRERES", "MEDPRENAME");
  d.medicalAfter = check("MEDPOST", "MEDPOSTRES", "MEDPOSTNAME");
  d.release = check("TECHCHECK", nullptr, "TECHNAME");
  d.licenceSeries = r.text(QStringLiteral("LICSERIES"));
  d.licenceNumber = r.text(QStringLiteral("LICNUMBER"));
  d.licenceDate = r.date(QStringLiteral("LICDATE"));
  d.communication = int(r.integer(QStringLiteral("COMMKIND")));
  d.carriage = int(r.integer(QStringLiteral("CARRKIND")));
  // kmAtChange is set only when KMCHANGE is both valid and not null, so a missing field and a NULL
  // both keep AdmissionData's default.
  if (r.value(QStringLiteral("KMCHANGE")).isValid() &&
      !r.value(QStringLiteral("KMCHANGE")).isNull())
    d.kmAtChange = int(r.integer(QStringLiteral("KMCHANGE")));
  // OGRN and phone come from the organisation, not from the waybill record.
  d.ogrn = w.organisation.ogrn;
  d.phone = w.organisation.phone;
  return d;
}

}  // namespace

const FormPage& truckFront() {
  // Built on the first call and kept for the life of the program. C++ runs this initialisation
  // once even with concurrent callers, and every caller gets the same const page.
  static const FormPage page = makeFront();
  return page;
}

const FormPage& truckReverse() {
  static const FormPage page = makeReverse();
  return page;
}

FormValues truckFrontValues(const WaybillData& w) {
  const Record& r = w.waybill;
  auto text = [&r](const char* field) { return r.text(QString::fromLatin1(field)); };
  auto number = [&r](const char* field) { return r.integer(QString::fromLatin1(field)); };
  auto quantity = [&r](const char* field) { return r.decimal(QString::fromLatin1(field)); };
  FormValues v;
  putCommonValues(v, w);
  // The header and both coupons carry the same waybill number.
  for (const char* box : {"number", "coupon1_number", "coupon2_number"})
    v.insert(QString::fromLatin1(box), text("SNUMBER"));
  v.insert(QStringLiteral("organisation"), organisationText(w.organisation));
  v.insert(QStringLiteral("okpo"), w.organisation.okpo);
  v.insert(QStringLiteral("subdivision"), text("SDNM"));
  // The trailer boxes stay empty unless TRAILER is non-zero.
  if (number("TRAILER") != 0) {
    v.insert(QStringLiteral("trailer_mark"), text("TRMARKNAME"));
    v.insert(QStringLiteral("trailer_state_number"), text("TRSTNUMBER"));
  }

  // Both times are formatted before the date tests because the first coupon's arrival and
  // departure reuse them. A time of 0:00 prints empty.
  const QString departureTime = timeText(int(number("HIN")), int(number("MINUTIN")));
  const QString returnTime = timeText(int(number("HOUT")), int(number("MOUT")));
  const QDate departure = r.date(QStringLiteral("DATEIN"));
  const QDate returned = r.date(QStringLiteral("DATEOUT"));
  // Without a valid departure date, the period, the date boxes and the departure time all stay
  // empty, even when a time was recorded.
  if (departure.isValid()) {
    v.insert(QStringLiteral("period"), periodText(departure, returned));
    // The waybill's date and the first coupon's date both show the departure: the day without
    // padding, the month in the genitive and the full year.
    for (const QString& prefix : {QStringLiteral("departure_"), QStringLiteral("coupon1_")}) {
      v.insert(prefix + QStringLiteral("day"), QString::number(departure.day()));
      v.insert(prefix + QStringLiteral("month"), genitiveMonth(departure.month()));
      v.insert(prefix + QStringLiteral("year"), QString::number(departure.year()));
    }
    v.insert(QStringLiteral("departure_date"), dayAndMonth(departure));
    v.insert(QStringLiteral("departure_time"), departureTime);
  }
  // The return time is printed only together with a valid return date.
  if (returned.isValid()) {
    v.insert(QStringLiteral("return_date"), dayAndMonth(returned));
    v.insert(QStringLiteral("return_time"), returnTime);
  }

  // A pool working for one customer per waybill names the customer and its dispatcher, and the
  // customer's coupon shows when the vehicle came and left; otherwise the task is the route.
  if (w.clientMode == 1) {
    v.insert(QStringLiteral("dispatcher"), w.dispatcher);
    v.insert(QStringLiteral("customer"), text("CLNAME"));
    v.insert(QStringLiteral("coupon1_customer"), text("CLNAME"));
    v.insert(QStringLiteral("coupon1_arrival"), departureTime);
    v.insert(QStringLiteral("coupon1_departure"), returnTime);
  } else {
    v.insert(QStringLiteral("customer"), text("RTNM"));
  }

  // One customer per waybill with no odometer at departure: the figures are left to the pen.
  if (w.clientMode != 1 || number("KMIN") >= 1) {
    v.insert(QStringLiteral("odometer_out"), numberText(number("KMIN")));
    v.insert(QStringLiteral("odometer_in"), numberText(number("KMOUT")));
    v.insert(QStringLiteral("fuel_issued"), quantityText(quantity("LIT")));
    // FuelKind and FuelGrade, with capitals, are different functions from printrules' fuelGrade.
    v.insert(QStringLiteral("fuel_kind"), FuelKind(text("FLNAME")));
    v.insert(QStringLiteral("fuel_grade"), FuelGrade(text("FLNAME")));
    v.insert(QStringLiteral("fuel_at_departure"), quantityText(quantity("OSTIN")));
    v.insert(QStringLiteral("fuel_at_return"), quantityText(quantity("OSTOUT")));
  }
  return v;
}

FormValues truckReverseValues(const WaybillData& w) {
  const Record& r = w.waybill;
  FormValues v;
  // Only the reverse's own named boxes are filled: the header, the admission text and the norm
  // explanation.
  v.insert(QStringLiteral("organisation"), organisationText(w.organisation));
  v.insert(QStringLiteral("mark"), r.text(QStringLiteral("MARKNAME")));
  v.insert(QStringLiteral("state_number"), r.text(QStringLiteral("STNUMBER")));
  v.insert(QStringLiteral("fuel_kind"), FuelKind(r.text(QStringLiteral("FLNAME"))));
  // The admission lines and the norm lines each become one multi-line value, shown top-aligned in
  // the box laid out for them.
  v.insert(QStringLiteral("admission"), reports::admissionLines(admissionOf(w)).join(u'\n'));
  v.insert(QStringLiteral("norm_explanation"), w.normLines.join(u'\n'));
  return v;
}

}  // namespace waybillforms

// The bus waybill pair on its page model: the front's task, figures and times, and the reverse's
// order of the task with the norm explained.

#include "formtesting.h"
#include "platform/report/pagemodel.h"
#include "platform/report/runner.h"
#include "reports/waybillforms/bus.h"
#include "reports/waybillforms/forms.h"
#include "waybills/journal/printplan.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace waybillforms;
using formtesting::boxesOf;
using formtesting::dec;

// A bus on a night route with everything the front prints.
WaybillData nightRoute() {
  // A bus that leaves at 21:30 on 15 May and returns at 06:05 on 16 May, so the front has to print
  // a period that spans two days and a night time.
  WaybillData w;
  // The number and state number are padded with spaces; the front is expected to print them
  // trimmed, as "B7" and "АВ123". KM is 20730 − 20500 = 230. NORM 53.5 against FACT 52.25 leaves
  // an economy of 1.25.
  w.waybill = Record{
      {QStringLiteral("SNUMBER"), QStringLiteral("B7  ")},
      {QStringLiteral("DATEIN"), QDate(2024, 5, 15)},
      {QStringLiteral("DATEOUT"), QDate(2024, 5, 16)},
      {QStringLiteral("MARKNAME"), QStringLiteral("ПАЗ-3205")},
      {QStringLiteral("STNUMBER"), QStringLiteral("АВ123   ")},
      {QStringLiteral("INVENT"), QStringLiteral("31")},
      {QStringLiteral("FULLINIT"), QStringLiteral("Петров Пётр Петрович")},
      {QStringLiteral("INITIALS"), QStringLiteral("Петров П.П.")},
      {QStringLiteral("SERTIFICATE"), QStringLiteral("56КК")},
      {QStringLiteral("TN"), 412},
      {QStringLiteral("CLASS"), 1},
      {QStringLiteral("CLIENT"), 3},
      {QStringLiteral("CLNAME"), QStringLiteral("Горводоканал")},
      {QStringLiteral("ROUTE"), 2},
      {QStringLiteral("RTNM"), QStringLiteral("Вокзал - Посёлок")},
      {QStringLiteral("HIN"), 21},
      {QStringLiteral("MINUTIN"), 30},
      {QStringLiteral("HOUT"), 6},
      {QStringLiteral("MOUT"), 5},
      {QStringLiteral("KMIN"), 20500},
      {QStringLiteral("KMOUT"), 20730},
      {QStringLiteral("KM"), 230},
      {QStringLiteral("LIT"), QVariant::fromValue(dec("60"))},
      {QStringLiteral("OSTIN"), QVariant::fromValue(dec("12.25"))},
      {QStringLiteral("OSTOUT"), QVariant::fromValue(dec("20"))},
      {QStringLiteral("NORM"), QVariant::fromValue(dec("53.5"))},
      {QStringLiteral("FACT"), QVariant::fromValue(dec("52.25"))},
      {QStringLiteral("HOURS"), 8},
      {QStringLiteral("MINUTES"), 35},
      {QStringLiteral("NHOURS"), 6},
      {QStringLiteral("NMIN"), 5},
      {QStringLiteral("KMCHANGE"), 20600},
      {QStringLiteral("MEDPRE"), QDateTime(QDate(2024, 5, 15), QTime(21, 0))},
      {QStringLiteral("MEDPRERES"), QStringLiteral("допущен")},
      {QStringLiteral("MEDPRENAME"), QStringLiteral("Орлова О.О.")},
      {QStringLiteral("MEDPOST"), QDateTime(QDate(2024, 5, 16), QTime(6, 20))},
      {QStringLiteral("MEDPOSTRES"), QStringLiteral("признаков нет")},
      {QStringLiteral("MEDPOSTNAME"), QStringLiteral("Орлова О.О.")},
      {QStringLiteral("TECHCHECK"), QDateTime(QDate(2024, 5, 15), QTime(21, 10))},
      {QStringLiteral("TECHNAME"), QStringLiteral("Кузнецов К.К.")},
      {QStringLiteral("LICSERIES"), QStringLiteral("56 10")},
      {QStringLiteral("LICNUMBER"), QStringLiteral("142542")},
      {QStringLiteral("LICDATE"), QDate(2020, 4, 4)},
      {QStringLiteral("COMMKIND"), 2},
      {QStringLiteral("CARRKIND"), 1},
  };
  // These organisation fields feed the organisation, organisation_address, ogrn and phone boxes
  // directly.
  w.organisation.division = QStringLiteral("Автобаза № 1");
  w.organisation.address = QStringLiteral("г. Энск");
  w.organisation.ogrn = QStringLiteral("1027700000000");
  w.organisation.phone = QStringLiteral("123-45-67");
  return w;
}

// The departure time is zero for client 1 and the km are zero for client 2, so the reverse shows
// an empty box for each. Every client stays 1 h 20 min. Client n arrives at 8+n o'clock, so client
// 1 arrives at 09:00 and client 2 at 10:05, departing at 11:20.
Record clientLine(int n, bool internal, QString name = {}) {
  return Record{
      {QStringLiteral("CLNAME"), name.isEmpty() ? QStringLiteral("Клиент %1").arg(n) : name},
      {QStringLiteral("RTNAME"), QStringLiteral("Маршрут %1").arg(n)},
      {QStringLiteral("INTERN"), internal ? 1 : 0},
      {QStringLiteral("HIN"), 8 + n},
      {QStringLiteral("MINUTIN"), n == 1 ? 0 : 5},
      {QStringLiteral("HOUT"), n == 1 ? 0 : 9 + n},
      {QStringLiteral("MOUT"), n == 1 ? 0 : 20},
      {QStringLiteral("HOURS"), 1},
      {QStringLiteral("MINUTES"), 20},
      {QStringLiteral("KM"), n == 2 ? 0 : 30}};
}

// Only the keys in expected are checked, and other boxes the form fills are ignored. A missing key
// and a wrong value are reported separately, each with the case's description.
void expectBoxes(const QHash<QString, QString>& boxes, const QHash<QString, QString>& expected,
                 const char* what) {
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
    EXPECT_TRUE(boxes.contains(it.key())) << what << ": " << it.key().toStdString();
    EXPECT_EQ(boxes.value(it.key()), it.value()) << what << ": " << it.key().toStdString();
  }
}

// The addresses are compared, so drawnForm must hand out the very page objects that busFront() and
// busReverse() return for both sides of the bus form.
TEST(BusForm, TheFormOfBusesDrawsThisPair) {
  ASSERT_TRUE(drawnForm(waybillprint::kBus, false).has_value());
  ASSERT_TRUE(drawnForm(waybillprint::kBus, true).has_value());
  EXPECT_EQ(&drawnForm(waybillprint::kBus, false)->page(), &busFront());
  EXPECT_EQ(&drawnForm(waybillprint::kBus, true)->page(), &busReverse());
  EXPECT_EQ(busFront().orientation(), report::Orientation::Landscape);
  EXPECT_EQ(busReverse().orientation(), report::Orientation::Landscape);
}

// Hours are padded to at least two digits and can grow past them (123.40). Minutes always take two
// digits. A zero duration prints nothing, but 0 h 45 min still prints as "00.45".
TEST(BusForm, HoursPointMinutes) {
  struct Case {
    int hours;
    int minutes;
    const char* expected;
  };
  const Case cases[] = {{8, 35, "08.35"},    {6, 5, "06.05"},  {12, 0, "12.00"},
                        {123, 40, "123.40"}, {0, 45, "00.45"}, {0, 0, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(hoursPointMinutes(c.hours, c.minutes), QString::fromUtf8(c.expected))
        << c.hours << ":" << c.minutes;
}

// Clock times use a colon (21:30) while durations and fuel differences use a point (08.35, and the
// economy 53.50 − 52.25 = "01.25"). The period is built from DATEIN 15 and DATEOUT 16 as "15-16
// мая 2024г.". COMMKIND 2 and CARRKIND 1 are expected as the words shown.
TEST(BusForm, FrontFillsItsBoxes) {
  WaybillData w = nightRoute();
  const auto boxes = boxesOf(busFront(), busFrontValues(w));
  // The task lines, orders and charge stay empty because nightRoute has no clients and no prices.
  const QHash<QString, QString> expected = {
      {QStringLiteral("number"), QStringLiteral("B7")},
      {QStringLiteral("period"), QStringLiteral("15-16 мая 2024г.")},
      {QStringLiteral("organisation"), QStringLiteral("Автобаза № 1")},
      {QStringLiteral("organisation_address"), QStringLiteral("г. Энск")},
      {QStringLiteral("phone"), QStringLiteral("123-45-67")},
      {QStringLiteral("ogrn"), QStringLiteral("1027700000000")},
      {QStringLiteral("mark"), QStringLiteral("ПАЗ-3205")},
      {QStringLiteral("state_number"), QStringLiteral("АВ123")},
      {QStringLiteral("garage_number"), QStringLiteral("31")},
      {QStringLiteral("driver"), QStringLiteral("Петров Пётр Петрович")},
      {QStringLiteral("personal_number"), QStringLiteral("412")},
      {QStringLiteral("licence"), QStringLiteral("56КК")},
      {QStringLiteral("class"), QStringLiteral("1")},
      {QStringLiteral("licence_series"), QStringLiteral("56 10")},
      {QStringLiteral("licence_number"), QStringLiteral("142542")},
      {QStringLiteral("licence_date"), QStringLiteral("04.04.2020")},
      {QStringLiteral("communication"), QStringLiteral("пригородное")},
      {QStringLiteral("carriage"), QStringLiteral("регулярная")},
      {QStringLiteral("customer"), QStringLiteral("Горводоканал")},
      {QStringLiteral("route"), QStringLiteral("Вокзал - Посёлок")},
      {QStringLiteral("departure_time_plan"), QStringLiteral("21:30")},
      {QStringLiteral("departure_time"), QStringLiteral("21:30")},
      {QStringLiteral("return_time_plan"), QStringLiteral("06:05")},
      {QStringLiteral("return_time"), QStringLiteral("06:05")},
      {QStringLiteral("odometer_out"), QStringLiteral("20500")},
      {QStringLiteral("odometer_in"), QStringLiteral("20730")},
      {QStringLiteral("odometer_change"), QStringLiteral("20600")},
      {QStringLiteral("km"), QStringLiteral("230")},
      {QStringLiteral("fuel_issued"), QStringLiteral("60")},
      {QStringLiteral("fuel_at_departure"), QStringLiteral("12.25")},
      {QStringLiteral("fuel_at_return"), QStringLiteral("20")},
      {QStringLiteral("norm"), QStringLiteral("53.50")},
      {QStringLiteral("fact"), QStringLiteral("52.25")},
      {QStringLiteral("economy"), QStringLiteral("01.25")},
      {QStringLiteral("overrun"), QString()},
      {QStringLiteral("work_time"), QStringLiteral("08.35")},
      {QStringLiteral("night_time"), QStringLiteral("06.05")},
      {QStringLiteral("line1_client"), QString()},
      {QStringLiteral("orders"), QString()},
      {QStringLiteral("charge"), QString()},
      {QStringLiteral("driver_signature_1"), QStringLiteral("Петров П.П.")},
      {QStringLiteral("driver_signature_2"), QStringLiteral("Петров П.П.")},
      {QStringLiteral("medical_before_date"), QStringLiteral("15.05.2024")},
      {QStringLiteral("medical_before_time"), QStringLiteral("21:00")},
      {QStringLiteral("medical_before_result"), QStringLiteral("допущен")},
      {QStringLiteral("medical_before_person"), QStringLiteral("Орлова О.О.")},
      {QStringLiteral("medical_after_date"), QStringLiteral("16.05.2024")},
      {QStringLiteral("medical_after_time"), QStringLiteral("06:20")},
      {QStringLiteral("medical_after_result"), QStringLiteral("признаков нет")},
      {QStringLiteral("release_time"), QStringLiteral("21:10")},
      {QStringLiteral("release_person"), QStringLiteral("Кузнецов К.К.")},
  };
  // The label names the data set in the failure messages.
  expectBoxes(boxes, expected, "night route");
}

// Each case changes one thing in the night route and checks only the boxes that change affects.
TEST(BusForm, FrontByWhatTheWaybillSays) {
  const QString empty;
  struct Case {
    const char* what;
    std::function<void(WaybillData&)> change;
    QHash<QString, QString> expected;
  };
  // A zero KMIN empties every figure, including the work and night durations, while the planned
  // and actual times are still printed.
  const Case cases[] = {
      {"no odometer at departure: figures left to the pen, times still printed",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("KMIN"), 0); },
       {{QStringLiteral("odometer_out"), empty},
        {QStringLiteral("odometer_in"), empty},
        {QStringLiteral("km"), empty},
        {QStringLiteral("fuel_issued"), empty},
        {QStringLiteral("fuel_at_departure"), empty},
        {QStringLiteral("fuel_at_return"), empty},
        {QStringLiteral("norm"), empty},
        {QStringLiteral("fact"), empty},
        {QStringLiteral("economy"), empty},
        {QStringLiteral("work_time"), empty},
        {QStringLiteral("night_time"), empty},
        {QStringLiteral("departure_time"), QStringLiteral("21:30")},
        {QStringLiteral("return_time_plan"), QStringLiteral("06:05")}}},
      {"times of midnight and long duty",
       [](WaybillData& w) {
         // Departure at 00:00 is indistinguishable from no time, so both departure boxes are
         // expected to be empty.
         w.waybill.set(QStringLiteral("HIN"), 0);
         w.waybill.set(QStringLiteral("MINUTIN"), 0);
         // Fourteen hours with zero minutes still print as "14.00", since only 0:00 is empty.
         w.waybill.set(QStringLiteral("HOURS"), 14);
         w.waybill.set(QStringLiteral("MINUTES"), 0);
         // A night time of 0:00 leaves night_time empty.
         w.waybill.set(QStringLiteral("NHOURS"), 0);
         w.waybill.set(QStringLiteral("NMIN"), 0);
       },
       {{QStringLiteral("departure_time_plan"), empty},
        {QStringLiteral("departure_time"), empty},
        {QStringLiteral("work_time"), QStringLiteral("14.00")},
        {QStringLiteral("night_time"), empty}}},
      {"overrun",
       [](WaybillData& w) {
         // A fact of 55 exceeds the 53.5 norm by 1.5, so economy empties and overrun shows
         // "01.50".
         w.waybill.set(QStringLiteral("FACT"), QVariant::fromValue(dec("55")));
       },
       {{QStringLiteral("economy"), empty}, {QStringLiteral("overrun"), QStringLiteral("01.50")}}},
      {"no client and no route",
       [](WaybillData& w) {
         // With no client and no route on the waybill, the customer and route boxes stay empty
         // instead of falling back to another text.
         w.waybill.set(QStringLiteral("CLIENT"), 0);
         w.waybill.set(QStringLiteral("ROUTE"), 0);
       },
       {{QStringLiteral("customer"), empty}, {QStringLiteral("route"), empty}}},
      {"three clients served at prices: two printed and charged, the first in the task",
       [](WaybillData& w) {
         // Clients 1 and 3 are internal and client 2 is outside. Only the first two reach the task
         // lines and the orders count.
         w.clients << clientLine(1, true) << clientLine(2, false) << clientLine(3, true);
         // The charge is 30 km × 12.5 = 375.00 for client 1, plus 1.33 h × 300 = 399.00, plus 1.33
         // h × 450 = 598.50 for client 2, who drove 0 km. The total is 1372.50. Exact hours (4/3)
         // would give 1375.00 instead.
         w.prices = Prices{dec("12.5"), dec("300"), dec("450")};
       },
       {{QStringLiteral("customer"), QStringLiteral("Клиент 1")},
        {QStringLiteral("route"), QStringLiteral("Маршрут 1")},
        {QStringLiteral("line1_client"), QStringLiteral("Клиент 1")},
        {QStringLiteral("line1_route"), QStringLiteral("Маршрут 1")},
        {QStringLiteral("line2_client"), QStringLiteral("Клиент 2")},
        {QStringLiteral("line2_route"), QStringLiteral("Маршрут 2")},
        {QStringLiteral("orders"), QStringLiteral("2")},
        // 375.00 + 1.33 h × 300 for the first, 1.33 h × 450 for the outside second.
        {QStringLiteral("charge"), QStringLiteral("1372.50")}}},
      {"a client served without prices: counted, not charged",
       [](WaybillData& w) { w.clients << clientLine(2, true); },
       {{QStringLiteral("customer"), QStringLiteral("Клиент 2")},
        {QStringLiteral("orders"), QStringLiteral("1")},
        {QStringLiteral("charge"), empty}}},
  };
  // Every case starts from a fresh nightRoute, so one case's change never carries into the next.
  for (const Case& c : cases) {
    WaybillData w = nightRoute();
    // The first client's name and route replace the waybill's own CLNAME "Горводоканал" and route
    // in the customer and route boxes.
    c.change(w);
    expectBoxes(boxesOf(busFront(), busFrontValues(w)), c.expected, c.what);
  }
}

// Seven clients are given but the reverse has room for five. The norm explanation joins its lines
// with a newline.
TEST(BusForm, ReverseShowsFiveClientsAndTheNormExplained) {
  WaybillData w = nightRoute();
  for (int n = 1; n <= 7; ++n) w.clients << clientLine(n, true);
  // This 22-character name is expected cut to its first 15 characters, "Управление обра".
  w.clients[2] = clientLine(3, true, QStringLiteral("Управление образования"));
  // These lines are expected to appear in norm_explanation in the order they are added.
  w.normLines << QStringLiteral("Базовая норма: 23 л/100 км")
              << QStringLiteral("Итого норма: 53.5 л");
  const auto boxes = boxesOf(busReverse(), busReverseValues(w));
  // Client 1's empty departure and client 2's empty km come from the zeros in clientLine.
  expectBoxes(boxes,
              {{QStringLiteral("line1_no"), QStringLiteral("1")},
               {QStringLiteral("line1_client"), QStringLiteral("Клиент 1")},
               {QStringLiteral("line1_arrival"), QStringLiteral("09:00")},
               {QStringLiteral("line1_departure"), QString()},
               {QStringLiteral("line1_km"), QStringLiteral("30")},
               {QStringLiteral("line2_arrival"), QStringLiteral("10:05")},
               {QStringLiteral("line2_departure"), QStringLiteral("11:20")},
               {QStringLiteral("line2_km"), QString()},
               {QStringLiteral("line3_client"), QStringLiteral("Управление обра")},
               {QStringLiteral("line5_no"), QStringLiteral("5")},
               {QStringLiteral("line5_client"), QStringLiteral("Клиент 5")},
               {QStringLiteral("norm_explanation"),
                QStringLiteral("Базовая норма: 23 л/100 км\nИтого норма: 53.5 л")}},
              "seven clients");
  // Clients beyond the fifth get no box at all, not an empty one.
  EXPECT_FALSE(boxes.contains(QStringLiteral("line6_client")));
}

}  // namespace

// The truck waybill pair on form No. 4-П: the front filled box by box by the waybill and the way
// the pool works, the reverse with the admission details and the norm explained, and the
// trailer and the dispatcher read with the waybill.

#include "formtesting.h"
#include "platform/report/pagemodel.h"
#include "platform/report/runner.h"
#include "reports/waybillforms/forms.h"
#include "reports/waybillforms/truck.h"
#include "reports/waybillforms/waybilldata.h"
#include "support/frameworkfixture.h"
#include "waybills/journal/printplan.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace waybillforms;
using formtesting::boxesOf;
using formtesting::dec;

// A truck with a trailer over two days, with everything the front prints.
WaybillData truckTrip() {
  // KamAZ trip: the number and state number end in spaces, so FrontFillsItsBoxes can check that
  // they are trimmed. The times 7:05 and 18:40 check zero-padding, and 45.5 checks that a fraction
  // is printed as is.
  WaybillData w;
  w.waybill = Record{
      {QStringLiteral("SNUMBER"), QStringLiteral("Г-7  ")},
      {QStringLiteral("DATEIN"), QDate(2024, 5, 15)},
      {QStringLiteral("DATEOUT"), QDate(2024, 5, 16)},
      {QStringLiteral("MARKNAME"), QStringLiteral("КамАЗ-5511")},
      {QStringLiteral("STNUMBER"), QStringLiteral("В222ВВ  ")},
      {QStringLiteral("INVENT"), QStringLiteral("31")},
      {QStringLiteral("FULLINIT"), QStringLiteral("Петров Пётр Петрович")},
      {QStringLiteral("INITIALS"), QStringLiteral("Петров П.П.")},
      {QStringLiteral("SERTIFICATE"), QStringLiteral("56ВА")},
      {QStringLiteral("TN"), 204},
      {QStringLiteral("CLASS"), 1},
      {QStringLiteral("SDNM"), QStringLiteral("Колонна 2")},
      {QStringLiteral("CLNAME"), QStringLiteral("Стройтрест")},
      {QStringLiteral("RTNM"), QStringLiteral("База - Карьер")},
      {QStringLiteral("FLNAME"), QStringLiteral("Дизтопливо")},
      {QStringLiteral("TRAILER"), 5},
      {QStringLiteral("TRMARKNAME"), QStringLiteral("ГКБ-8350")},
      {QStringLiteral("TRSTNUMBER"), QStringLiteral("АА1234")},
      {QStringLiteral("HIN"), 7},
      {QStringLiteral("MINUTIN"), 5},
      {QStringLiteral("HOUT"), 18},
      {QStringLiteral("MOUT"), 40},
      {QStringLiteral("KMIN"), 1150},
      {QStringLiteral("KMOUT"), 1260},
      {QStringLiteral("LIT"), QVariant::fromValue(dec("50"))},
      {QStringLiteral("OSTIN"), QVariant::fromValue(dec("30"))},
      {QStringLiteral("OSTOUT"), QVariant::fromValue(dec("45.5"))},
      {QStringLiteral("KMCHANGE"), 1200},
      {QStringLiteral("MEDPRE"), QDateTime(QDate(2024, 5, 15), QTime(6, 50))},
      {QStringLiteral("MEDPRERES"), QStringLiteral("допущен")},
      {QStringLiteral("MEDPRENAME"), QStringLiteral("Орлова О.О.")},
      {QStringLiteral("TECHCHECK"), QDateTime(QDate(2024, 5, 15), QTime(6, 55))},
      {QStringLiteral("TECHNAME"), QStringLiteral("Кузнецов К.К.")},
      {QStringLiteral("LICSERIES"), QStringLiteral("56 10")},
      {QStringLiteral("LICNUMBER"), QStringLiteral("142542")},
      {QStringLiteral("LICDATE"), QDate(2020, 4, 4)},
      {QStringLiteral("COMMKIND"), 2},
      {QStringLiteral("CARRKIND"), 5},
  };
  // The fields are the name, address, OKPO, OGRN and phone, as the "organisation", "okpo", "ogrn"
  // and "phone" boxes show. The name and address are printed joined by ", ".
  w.organisation = {QStringLiteral("Автобаза № 1"), QStringLiteral("г. Энск"),
                    QStringLiteral("01234567"), QStringLiteral("1025600001239"),
                    QStringLiteral("123-45-67")};
  w.dispatcher = QStringLiteral("Сидоров Семён Семёнович");
  return w;
}

TEST(TruckForm, FrontFillsItsBoxes) {
  // boxesOf gives each box's printed text by name. value() returns an empty QString for a box it
  // lacks, so an expected empty text also passes when the box is not filled at all.
  const auto boxes = boxesOf(truckFront(), truckFrontValues(truckTrip()));
  const QHash<QString, QString> expected = {
      {QStringLiteral("number"), QStringLiteral("Г-7")},
      {QStringLiteral("coupon1_number"), QStringLiteral("Г-7")},
      {QStringLiteral("coupon2_number"), QStringLiteral("Г-7")},
      {QStringLiteral("departure_day"), QStringLiteral("15")},
      {QStringLiteral("departure_month"), QStringLiteral("мая")},
      {QStringLiteral("departure_year"), QStringLiteral("2024")},
      {QStringLiteral("coupon1_day"), QStringLiteral("15")},
      {QStringLiteral("coupon1_month"), QStringLiteral("мая")},
      {QStringLiteral("coupon1_year"), QStringLiteral("2024")},
      {QStringLiteral("period"), QStringLiteral("15-16 мая 2024г.")},
      {QStringLiteral("organisation"), QStringLiteral("Автобаза № 1, г. Энск")},
      {QStringLiteral("okpo"), QStringLiteral("01234567")},
      {QStringLiteral("ogrn"), QStringLiteral("1025600001239")},
      {QStringLiteral("phone"), QStringLiteral("123-45-67")},
      {QStringLiteral("subdivision"), QStringLiteral("Колонна 2")},
      {QStringLiteral("mark"), QStringLiteral("КамАЗ-5511")},
      {QStringLiteral("state_number"), QStringLiteral("В222ВВ")},
      {QStringLiteral("garage_number"), QStringLiteral("31")},
      {QStringLiteral("personal_number"), QStringLiteral("204")},
      {QStringLiteral("driver"), QStringLiteral("Петров Пётр Петрович")},
      {QStringLiteral("licence"), QStringLiteral("56ВА")},
      {QStringLiteral("class"), QStringLiteral("1")},
      {QStringLiteral("licence_series"), QStringLiteral("56 10")},
      {QStringLiteral("licence_number"), QStringLiteral("142542")},
      {QStringLiteral("licence_date"), QStringLiteral("04.04.2020")},
      {QStringLiteral("communication"), QStringLiteral("пригородное")},
      {QStringLiteral("carriage"), QStringLiteral("для собственных нужд")},
      {QStringLiteral("trailer_mark"), QStringLiteral("ГКБ-8350")},
      {QStringLiteral("trailer_state_number"), QStringLiteral("АА1234")},
      {QStringLiteral("departure_date"), QStringLiteral("15.05")},
      {QStringLiteral("departure_time"), QStringLiteral("07:05")},
      {QStringLiteral("return_date"), QStringLiteral("16.05")},
      {QStringLiteral("return_time"), QStringLiteral("18:40")},
      {QStringLiteral("odometer_out"), QStringLiteral("1150")},
      {QStringLiteral("odometer_in"), QStringLiteral("1260")},
      {QStringLiteral("odometer_change"), QStringLiteral("1200")},
      {QStringLiteral("fuel_kind"), QStringLiteral("ДТ")},
      {QStringLiteral("fuel_grade"), QString()},
      {QStringLiteral("fuel_issued"), QStringLiteral("50")},
      {QStringLiteral("fuel_at_departure"), QStringLiteral("30")},
      {QStringLiteral("fuel_at_return"), QStringLiteral("45.5")},
      // The pool works by routes: the route is the task, no customer signs the coupon.
      {QStringLiteral("customer"), QStringLiteral("База - Карьер")},
      {QStringLiteral("coupon1_customer"), QString()},
      {QStringLiteral("coupon1_arrival"), QString()},
      {QStringLiteral("dispatcher"), QString()},
      {QStringLiteral("driver_signature_1"), QStringLiteral("Петров П.П.")},
      {QStringLiteral("driver_signature_2"), QStringLiteral("Петров П.П.")},
      {QStringLiteral("medical_before_date"), QStringLiteral("15.05.2024")},
      {QStringLiteral("medical_before_time"), QStringLiteral("06:50")},
      {QStringLiteral("medical_before_result"), QStringLiteral("допущен")},
      {QStringLiteral("medical_before_person"), QStringLiteral("Орлова О.О.")},
      {QStringLiteral("release_time"), QStringLiteral("06:55")},
      {QStringLiteral("release_person"), QStringLiteral("Кузнецов К.К.")},
      {QStringLiteral("medical_after_date"), QString()},
  };
  // Only the listed boxes are checked; any other box on the page may hold anything.
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_EQ(boxes.value(it.key()), it.value()) << it.key().toStdString();
}

TEST(TruckForm, FrontFollowsTheWaybillAndTheWayThePoolWorks) {
  struct Case {
    const char* what;
    std::function<void(WaybillData&)> change;
    QHash<QString, QString> expected;
  };
  // A null QString, equal to what boxes.value() gives for a missing box.
  const QString empty;
  const Case cases[] = {
      {"one customer per waybill: its name, its dispatcher and the times on its coupon",
       [](WaybillData& w) { w.clientMode = 1; },
       {{QStringLiteral("customer"), QStringLiteral("Стройтрест")},
        {QStringLiteral("coupon1_customer"), QStringLiteral("Стройтрест")},
        {QStringLiteral("coupon1_arrival"), QStringLiteral("07:05")},
        {QStringLiteral("coupon1_departure"), QStringLiteral("18:40")},
        {QStringLiteral("dispatcher"), QStringLiteral("Сидоров Семён Семёнович")},
        {QStringLiteral("odometer_out"), QStringLiteral("1150")}}},
      {"one customer per waybill without the odometer at departure: figures to the pen",
       [](WaybillData& w) {
         // With clientMode 1 and no departure odometer, the return odometer and all fuel boxes go
         // blank while the departure time is still printed. The routes case below with the same
         // KMIN blanks only odometer_out.
         w.clientMode = 1;
         w.waybill.set(QStringLiteral("KMIN"), 0);
       },
       {{QStringLiteral("odometer_in"), empty},
        {QStringLiteral("fuel_issued"), empty},
        {QStringLiteral("fuel_kind"), empty},
        {QStringLiteral("fuel_at_departure"), empty},
        {QStringLiteral("fuel_at_return"), empty},
        {QStringLiteral("departure_time"), QStringLiteral("07:05")}}},
      {"routes without the odometer at departure: the rest of the figures printed",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("KMIN"), 0); },
       {{QStringLiteral("odometer_out"), empty},
        {QStringLiteral("odometer_in"), QStringLiteral("1260")},
        {QStringLiteral("fuel_kind"), QStringLiteral("ДТ")},
        {QStringLiteral("fuel_issued"), QStringLiteral("50")}}},
      {"a fuel of a grade",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("FLNAME"), QStringLiteral("АИ-92 ")); },
       {{QStringLiteral("fuel_kind"), QStringLiteral("АИ")},
        {QStringLiteral("fuel_grade"), QStringLiteral("92")}}},
      {"no trailer: its mark is not printed even when read",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("TRAILER"), 0); },
       {{QStringLiteral("trailer_mark"), empty}, {QStringLiteral("trailer_state_number"), empty}}},
      {"no return date: no return day nor time",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("DATEOUT"), {}); },
       {{QStringLiteral("return_date"), empty},
        {QStringLiteral("return_time"), empty},
        {QStringLiteral("period"), QStringLiteral("15 мая 2024г.")}}},
      {"no departure date: no date anywhere, no departure time",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("DATEIN"), {}); },
       {{QStringLiteral("period"), empty},
        {QStringLiteral("departure_day"), empty},
        {QStringLiteral("coupon1_month"), empty},
        {QStringLiteral("departure_date"), empty},
        {QStringLiteral("departure_time"), empty},
        {QStringLiteral("return_time"), QStringLiteral("18:40")}}},
      {"an organisation without its address",
       [](WaybillData& w) { w.organisation.address.clear(); },
       {{QStringLiteral("organisation"), QStringLiteral("Автобаза № 1")}}},
      {"a time of 0:00 is not printed",
       [](WaybillData& w) {
         // Both hour and minute must be 0 for the time to be left out; 18:00 or 0:40 would still
         // print.
         w.waybill.set(QStringLiteral("HOUT"), 0);
         w.waybill.set(QStringLiteral("MOUT"), 0);
       },
       {{QStringLiteral("return_time"), empty}}},
  };
  // Each case starts from a fresh truckTrip, so no change carries into the next case.
  for (const Case& c : cases) {
    WaybillData w = truckTrip();
    c.change(w);
    const auto boxes = boxesOf(truckFront(), truckFrontValues(w));
    for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
      EXPECT_EQ(boxes.value(it.key()), it.value()) << c.what << ": " << it.key().toStdString();
  }
}

TEST(TruckForm, ReverseNamesTheVehicleAndExplainsTheNorm) {
  WaybillData w = truckTrip();
  // Each norm line becomes one line of norm_explanation, joined with '\n'.
  w.normLines = {QStringLiteral("Базовая норма: 25 л/100 км"), QStringLiteral("Итого: 27,5 л")};
  const auto boxes = boxesOf(truckReverse(), truckReverseValues(w));
  EXPECT_EQ(boxes.value(QStringLiteral("organisation")), QStringLiteral("Автобаза № 1, г. Энск"));
  EXPECT_EQ(boxes.value(QStringLiteral("mark")), QStringLiteral("КамАЗ-5511"));
  EXPECT_EQ(boxes.value(QStringLiteral("state_number")), QStringLiteral("В222ВВ"));
  EXPECT_EQ(boxes.value(QStringLiteral("fuel_kind")), QStringLiteral("ДТ"));
  EXPECT_EQ(boxes.value(QStringLiteral("norm_explanation")), w.normLines.join(u'\n'));
  // The order of only the first two admission lines is fixed: the medical check, then the release
  // to the line. The licence, the odometer at the change of driver and the OGRN with the phone
  // only need to appear somewhere.
  const QStringList admission = boxes.value(QStringLiteral("admission")).split(u'\n');
  EXPECT_EQ(admission.value(0),
            QStringLiteral("Предрейсовый медосмотр: 15.05.2024 06:50, допущен, Орлова О.О."));
  EXPECT_EQ(admission.value(1), QStringLiteral("Выпуск на линию: 15.05.2024 06:55, Кузнецов К.К."));
  EXPECT_TRUE(admission.contains(QStringLiteral("ВУ: 56 10 142542 от 04.04.2020")));
  EXPECT_TRUE(admission.contains(QStringLiteral("Одометр при смене водителя: 1200 км")));
  EXPECT_TRUE(admission.contains(QStringLiteral("ОГРН 1025600001239, тел. 123-45-67")));
}

TEST(TruckForm, IsTheDrawnTruckPair) {
  for (const bool reverse : {false, true}) {
    const std::optional<DrawnForm> drawn = drawnForm(waybillprint::kTruck, reverse);
    ASSERT_TRUE(drawn.has_value()) << reverse;
    // The pointers are compared, so drawnForm must hand back the very page objects that
    // truckFront() and truckReverse() return, not copies.
    EXPECT_EQ(&drawn->page(), reverse ? &truckReverse() : &truckFront());
    EXPECT_EQ(drawn->page().orientation(), report::Orientation::Landscape);
  }
}

class TruckFormDb : public testsupport::FrameworkFixture {};

TEST_F(TruckFormDb, TheTrailerAndTheDispatcherAreReadWithTheWaybill) {
  // Car 2 stands as the trailer, and its state number ends in spaces to check trimming. Waybill 2
  // points at trailer 77, which no row of AVCAR has. The "update or insert ... matching" statement
  // replaces MAINCHIEF if the fixture already holds it.
  for (const char* s : {
           "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
           "insert into AVMARK (MARK, NAME) values (2, 'ГКБ-8350')",
           "insert into AVCAR (CAR, DISMISS, MARK, STNUMBER) values (1, 0, 1, 'В222ВВ')",
           "insert into AVCAR (CAR, DISMISS, MARK, STNUMBER) values (2, 0, 2, 'АА1234  ')",
           "update or insert into SPCONST (IDCONST, NAME, CNST) values ('MAINCHIEF', ' ', "
           "'Сидоров С.С.') matching (IDCONST)",
           "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, TRAILER) values (1, 'N1', 1, 2)",
           "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, TRAILER) values (2, 'N2', 1, 77)",
       })
    sql(QString::fromUtf8(s));
  // readWaybill fills MARKNAME from the car's mark, the trailer fields from the car named by
  // TRAILER, and the dispatcher from MAINCHIEF.
  const WaybillData w = readWaybill(base_.db(), base_.tr(), 1);
  EXPECT_EQ(w.waybill.text(QStringLiteral("MARKNAME")), QStringLiteral("КамАЗ-5511"));
  EXPECT_EQ(w.waybill.text(QStringLiteral("TRMARKNAME")), QStringLiteral("ГКБ-8350"));
  EXPECT_EQ(w.waybill.text(QStringLiteral("TRSTNUMBER")), QStringLiteral("АА1234"));
  EXPECT_EQ(w.dispatcher, QStringLiteral("Сидоров С.С."));
  // A trailer that points nowhere empties its boxes only.
  const WaybillData lost = readWaybill(base_.db(), base_.tr(), 2);
  // The waybill is still read through a trailer that points nowhere: only the trailer's fields
  // come back empty, and the car's own state number is still there.
  EXPECT_EQ(lost.waybill.text(QStringLiteral("TRMARKNAME")), QString());
  EXPECT_EQ(lost.waybill.text(QStringLiteral("STNUMBER")), QStringLiteral("В222ВВ"));
}

}  // namespace

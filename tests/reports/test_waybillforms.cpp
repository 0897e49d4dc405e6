// The paper waybill forms drawn by the program: the rules every form prints by, the passenger
// car pair on its page model, reading a waybill whose references point nowhere, and the run of a
// plan of printing with its messages and preview.

#include "formtesting.h"
#include "platform/report/pagemodel.h"
#include "platform/report/reporterror.h"
#include "platform/report/runner.h"
#include "platform/report/ui/reportpreview.h"
#include "reports/waybillforms/forms.h"
#include "reports/waybillforms/passengercar.h"
#include "reports/waybillforms/printrules.h"
#include "reports/waybillforms/ui/formprinter.h"
#include "reports/waybillforms/waybilldata.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybills/journal/printplan.h"

#include <gtest/gtest.h>

namespace {

using namespace waybillforms;
using formtesting::boxesOf;
using formtesting::dec;

// Each case pairs what a formatting helper made with what the paper should show. Zero numbers,
// times of 0:00, a missing start date and month 13 all give an empty string, so that box is left
// for the pen, while 0:30 still prints as 00:30.
TEST(WaybillFormRules, PrintFiguresAsThePaperWantsThem) {
  struct Case {
    QString made;
    QString expected;
  };
  const Case cases[] = {
      {numberText(0), {}},
      {numberText(1260), QStringLiteral("1260")},
      {numberText(-3), QStringLiteral("-3")},
      {timeText(7, 5), QStringLiteral("07:05")},
      {timeText(0, 0), {}},
      {timeText(0, 30), QStringLiteral("00:30")},
      {timeText(12, 0), QStringLiteral("12:00")},
      {twoDigits(7), QStringLiteral("07")},
      {twoDigits(0), {}},
      {twoDigits(45), QStringLiteral("45")},
      {quantityText(dec("12.5")), QStringLiteral("12.5")},
      {quantityText(dec("40.49")), QStringLiteral("40.49")},
      {quantityText(dec("12.0")), QStringLiteral("12")},
      {quantityText(dec("0")), {}},
      {normText(dec("0.5")), QStringLiteral("00.50")},
      {normText(dec("27.5")), QStringLiteral("27.50")},
      {normText(dec("120.125")), QStringLiteral("120.13")},
      {normText(dec("0")), {}},
      {moneyText(dec("973.5")), QStringLiteral("973.50")},
      {moneyText(dec("0")), {}},
      {workTimeText(8, 5), QStringLiteral("8 ч. 05 мин.")},
      {workTimeText(28, 15), QStringLiteral("28 ч. 15 мин.")},
      {workTimeText(0, 0), {}},
      {workTimeText(0, 40), QStringLiteral("0 ч. 40 мин.")},
      {periodText({2024, 5, 15}, {2024, 5, 16}), QStringLiteral("15-16 мая 2024г.")},
      {periodText({2024, 5, 15}, {}), QStringLiteral("15 мая 2024г.")},
      {periodText({}, {2024, 5, 16}), {}},
      {genitiveMonth(1), QStringLiteral("января")},
      {genitiveMonth(12), QStringLiteral("декабря")},
      {genitiveMonth(13), {}},
      {fuelGrade(QStringLiteral("Бензин АИ-92")), QStringLiteral("АИ-92")},
      {fuelGrade(QStringLiteral("Дизтопливо")), QStringLiteral("ДИЗТОПЛИВО")},
      {fuelGrade(QStringLiteral("АИ-95 бензин")), QStringLiteral("АИ-95")},
      {trimmedText(QStringLiteral("  А111АА   ")), QStringLiteral("  А111АА")},
  };
  // The expected text goes into the failure output so a failing case can be told apart from the
  // rest.
  for (const Case& c : cases) EXPECT_EQ(c.made, c.expected) << c.expected.toStdString();
}

// saving gives the economy text first and the overrun text second. Norm 11 against fact 10.5 gives
// economy "00.50", norm 10.5 against fact 11 gives overrun "00.50", and equal values leave both
// parts empty.
TEST(WaybillFormRules, NormMinusFactGoesToEconomyOrOverrun) {
  struct Case {
    const char* norm;
    const char* fact;
    Saving expected;
  };
  const Case cases[] = {
      {"10.5", "11", {{}, QStringLiteral("00.50")}},
      {"11", "10.5", {QStringLiteral("00.50"), {}}},
      {"27.5", "34.5", {{}, QStringLiteral("07.00")}},
      {"12", "12", {}},
      {"0", "0", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(saving(dec(c.norm), dec(c.fact)), c.expected) << c.norm << " " << c.fact;
}

// The prices are 12.5 per km, 300 per hour for an inside client and 450 per hour for an outside
// one, and each line is hours, minutes, km and whether the client is inside. For 1 h 20 min, the
// hours are taken as 1.33 before multiplying, so the first line is 30 × 12.5 = 375 plus 1.33 × 300
// = 399, which gives 774.
TEST(WaybillFormRules, ClientServiceChargeRoundsEachPart) {
  const Prices prices{dec("12.5"), dec("300"), dec("450")};
  struct Case {
    ServiceLine line;
    const char* expected;
  };
  const Case cases[] = {
      {{1, 20, dec("30"), true}, "774"},     // 375.00 + 1.33 h × 300
      {{1, 20, dec("30"), false}, "973.5"},  // 375.00 + 1.33 h × 450
      {{0, 0, dec("7"), true}, "87.5"},     {{2, 0, dec("0"), false}, "900"},
      {{0, 1, dec("0"), true}, "6"},  // a minute counts as 0.02 h
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClientServiceCharge(c.line, prices), dec(c.expected)) << c.expected;
}

// A passenger car's trip over two days with everything the front prints.
WaybillData tripOverTwoDays() {
  // The two dates are a day apart so the period prints as a range. TN 0 and a return time of 0:00
  // are there to show boxes that stay blank.
  WaybillData w;
  // SNUMBER and STNUMBER carry trailing spaces that the front is expected to drop, and KMIN is
  // nonzero, which the odometer and fuel boxes depend on.
  w.waybill = Record{
      {QStringLiteral("SNUMBER"), QStringLiteral("N14 ")},
      {QStringLiteral("DATEIN"), QDate(2024, 5, 15)},
      {QStringLiteral("DATEOUT"), QDate(2024, 5, 16)},
      {QStringLiteral("MARKNAME"), QStringLiteral("ГАЗ-3110")},
      {QStringLiteral("STNUMBER"), QStringLiteral("А111АА    ")},
      {QStringLiteral("INVENT"), QStringLiteral("17")},
      {QStringLiteral("FULLINIT"), QStringLiteral("Иванов Иван Иванович")},
      {QStringLiteral("INITIALS"), QStringLiteral("Иванов И.И.")},
      {QStringLiteral("SERTIFICATE"), QStringLiteral("77АА")},
      {QStringLiteral("TN"), 0},
      {QStringLiteral("CLASS"), 2},
      {QStringLiteral("CLNAME"), QStringLiteral("Стройтрест")},
      {QStringLiteral("CLADDRESS"), QStringLiteral("ул. Строителей, 1")},
      {QStringLiteral("ROUTE"), 1},
      {QStringLiteral("RTNM"), QStringLiteral("База - Карьер")},
      {QStringLiteral("FLNAME"), QStringLiteral("Бензин АИ-92")},
      {QStringLiteral("HIN"), 7},
      {QStringLiteral("MINUTIN"), 5},
      {QStringLiteral("HOUT"), 0},
      {QStringLiteral("MOUT"), 0},
      {QStringLiteral("KMIN"), 1150},
      {QStringLiteral("KMOUT"), 1260},
      {QStringLiteral("LIT"), QVariant::fromValue(dec("50"))},
      {QStringLiteral("OSTIN"), QVariant::fromValue(dec("30"))},
      {QStringLiteral("OSTOUT"), QVariant::fromValue(dec("45.5"))},
      {QStringLiteral("NORM"), QVariant::fromValue(dec("10.5"))},
      {QStringLiteral("FACT"), QVariant::fromValue(dec("11"))},
      {QStringLiteral("KMCHANGE"), 1200},
      {QStringLiteral("MEDPRE"), QDateTime(QDate(2024, 5, 15), QTime(6, 50))},
      {QStringLiteral("MEDPRERES"), QStringLiteral("допущен")},
      {QStringLiteral("MEDPRENAME"), QStringLiteral("Орлова О.О.")},
      {QStringLiteral("TECHCHECK"), QDateTime(QDate(2024, 5, 15), QTime(6, 55))},
      {QStringLiteral("TECHNAME"), QStringLiteral("Кузнецов К.К.")},
      {QStringLiteral("LICSERIES"), QStringLiteral("77 12")},
      {QStringLiteral("LICNUMBER"), QStringLiteral("345678")},
      {QStringLiteral("LICDATE"), QDate(2020, 3, 1)},
      {QStringLiteral("COMMKIND"), 1},
      {QStringLiteral("CARRKIND"), 5},
  };
  // The first field is the division, which the front prints in the organisation box. The empty
  // third field is not checked by any box below.
  w.organisation = {QStringLiteral("Автобаза № 1"), QStringLiteral("г. Энск"), QString(),
                    QStringLiteral("1027700000000"), QStringLiteral("123-45-67")};
  // With both options on, the departure time 7:05 prints while the return time of 0:00 still stays
  // blank.
  w.printDeparture = true;
  w.printReturn = true;
  return w;
}

TEST(PassengerCarForm, FrontFillsItsBoxes) {
  // boxesOf lays the front page out with these values and reads back each box's text. value()
  // gives an empty string for a box it does not find, so only the names listed are really checked.
  const auto boxes = boxesOf(passengerCarFront(), passengerCarFrontValues(tripOverTwoDays()));
  const QHash<QString, QString> expected = {
      {QStringLiteral("number"), QStringLiteral("N14")},
      {QStringLiteral("period"), QStringLiteral("15-16 мая 2024г.")},
      {QStringLiteral("organisation"), QStringLiteral("Автобаза № 1")},
      {QStringLiteral("organisation_address"), QStringLiteral("г. Энск")},
      {QStringLiteral("ogrn"), QStringLiteral("1027700000000")},
      {QStringLiteral("phone"), QStringLiteral("123-45-67")},
      {QStringLiteral("mark"), QStringLiteral("ГАЗ-3110")},
      {QStringLiteral("state_number"), QStringLiteral("А111АА")},
      {QStringLiteral("garage_number"), QStringLiteral("17")},
      {QStringLiteral("driver"), QStringLiteral("Иванов Иван Иванович")},
      {QStringLiteral("personal_number"), QString()},  // zero is not printed
      {QStringLiteral("licence"), QStringLiteral("77АА")},
      {QStringLiteral("class"), QStringLiteral("2")},
      {QStringLiteral("customer"), QStringLiteral("Стройтрест")},
      {QStringLiteral("delivery_address"), QStringLiteral("База - Карьер")},
      {QStringLiteral("fuel"), QStringLiteral("АИ-92")},
      {QStringLiteral("departure_time"), QStringLiteral("07:05")},
      {QStringLiteral("return_time"), QString()},  // 0:00 stays empty with the option on
      {QStringLiteral("odometer_out"), QStringLiteral("1150")},
      {QStringLiteral("odometer_in"), QStringLiteral("1260")},
      {QStringLiteral("fuel_issued"), QStringLiteral("50")},
      {QStringLiteral("fuel_at_departure"), QStringLiteral("30")},
      {QStringLiteral("fuel_at_return"), QStringLiteral("45.5")},
      {QStringLiteral("norm"), QStringLiteral("10.50")},
      {QStringLiteral("fact"), QStringLiteral("11")},
      {QStringLiteral("economy"), QString()},
      {QStringLiteral("overrun"), QStringLiteral("00.50")},
      {QStringLiteral("odometer_change"), QStringLiteral("1200")},
      {QStringLiteral("driver_signature_1"), QStringLiteral("Иванов И.И.")},
      {QStringLiteral("driver_signature_2"), QStringLiteral("Иванов И.И.")},
      {QStringLiteral("medical_before_date"), QStringLiteral("15.05.2024")},
      {QStringLiteral("medical_before_time"), QStringLiteral("06:50")},
      {QStringLiteral("medical_before_result"), QStringLiteral("допущен")},
      {QStringLiteral("medical_before_person"), QStringLiteral("Орлова О.О.")},
      {QStringLiteral("medical_after_date"), QString()},
      {QStringLiteral("release_date"), QStringLiteral("15.05.2024")},
      {QStringLiteral("release_time"), QStringLiteral("06:55")},
      {QStringLiteral("release_person"), QStringLiteral("Кузнецов К.К.")},
      {QStringLiteral("licence_series"), QStringLiteral("77 12")},
      {QStringLiteral("licence_number"), QStringLiteral("345678")},
      {QStringLiteral("licence_date"), QStringLiteral("01.03.2020")},
      {QStringLiteral("communication"), QStringLiteral("городское")},
      {QStringLiteral("carriage"), QStringLiteral("для собственных нужд")},
  };
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_EQ(boxes.value(it.key()), it.value()) << it.key().toStdString();
}

// Each case changes one thing in a fresh copy of the full trip and checks only the boxes that
// change affects.
TEST(PassengerCarForm, FrontLeavesToThePenWhatTheWaybillDoesNotSay) {
  struct Case {
    const char* what;
    std::function<void(WaybillData&)> change;
    QHash<QString, QString> expected;
  };
  const QString empty;
  // With KMIN at 0, the odometer, fuel, norm, fact and overrun boxes all go blank, but the
  // departure time still prints.
  const Case cases[] = {
      {"no odometer at departure",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("KMIN"), 0); },
       {{QStringLiteral("odometer_out"), empty},
        {QStringLiteral("odometer_in"), empty},
        {QStringLiteral("fuel_issued"), empty},
        {QStringLiteral("fuel_at_departure"), empty},
        {QStringLiteral("fuel_at_return"), empty},
        {QStringLiteral("norm"), empty},
        {QStringLiteral("fact"), empty},
        {QStringLiteral("overrun"), empty},
        {QStringLiteral("departure_time"), QStringLiteral("07:05")}}},
      {"times not asked for",
       [](WaybillData& w) {
         // Turning printDeparture off hides the departure time. HOUT 17 shows that the return time
         // still prints as 17:00, because printReturn stays on.
         w.printDeparture = false;
         w.waybill.set(QStringLiteral("HOUT"), 17);
       },
       {{QStringLiteral("departure_time"), empty},
        {QStringLiteral("return_time"), QStringLiteral("17:00")}}},
      {"norm and fact equal",
       [](WaybillData& w) {
         // Fact equal to the norm of 10.5 leaves a difference of zero, which saving turns into two
         // empty boxes.
         w.waybill.set(QStringLiteral("FACT"), QVariant::fromValue(dec("10.5")));
       },
       {{QStringLiteral("economy"), empty}, {QStringLiteral("overrun"), empty}}},
      {"economy",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("FACT"), QVariant::fromValue(dec("9"))); },
       {{QStringLiteral("economy"), QStringLiteral("01.50")}, {QStringLiteral("overrun"), empty}}},
      {"one customer per waybill: the customer's address",
       [](WaybillData& w) { w.clientMode = 1; },
       {{QStringLiteral("delivery_address"), QStringLiteral("ул. Строителей, 1")}}},
      {"no route",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("ROUTE"), 0); },
       {{QStringLiteral("delivery_address"), empty}}},
      {"no departure date",
       [](WaybillData& w) { w.waybill.set(QStringLiteral("DATEIN"), {}); },
       {{QStringLiteral("period"), empty}}},
  };
  for (const Case& c : cases) {
    WaybillData w = tripOverTwoDays();
    // change edits only this copy, so one case cannot leak into the next.
    c.change(w);
    const auto boxes = boxesOf(passengerCarFront(), passengerCarFrontValues(w));
    for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
      EXPECT_EQ(boxes.value(it.key()), it.value()) << c.what << ": " << it.key().toStdString();
  }
}

Record clientLine(int n, bool internal) {
  return Record{{QStringLiteral("CLNAME"), QStringLiteral("Клиент %1").arg(n)},
                {QStringLiteral("RTNAME"), QStringLiteral("Маршрут %1").arg(n)},
                {QStringLiteral("INTERN"), internal ? 1 : 0},
                {QStringLiteral("HIN"), 8 + n},
                {QStringLiteral("MINUTIN"), n == 1 ? 0 : 5},
                {QStringLiteral("HOUT"), 9 + n},
                {QStringLiteral("MOUT"), 20},
                {QStringLiteral("HOURS"), 1},
                {QStringLiteral("MINUTES"), 20},
                {QStringLiteral("KM"), 30}};
}

// Seven inside clients are given, but only five lines are filled, so the total is 5 × 774 =
// 3870.00.
TEST(PassengerCarForm, ReverseShowsFiveClientsAndChargesThoseFive) {
  WaybillData w = tripOverTwoDays();
  w.waybill.set(QStringLiteral("HOURS"), 8);
  w.waybill.set(QStringLiteral("MINUTES"), 5);
  w.waybill.set(QStringLiteral("KM"), 110);
  for (int n = 1; n <= 7; ++n) w.clients << clientLine(n, true);
  w.prices = Prices{dec("12.5"), dec("300"), dec("450")};

  auto boxes = boxesOf(passengerCarReverse(), passengerCarReverseValues(w));
  EXPECT_EQ(boxes.value(QStringLiteral("line1_no")), QStringLiteral("1"));
  EXPECT_EQ(boxes.value(QStringLiteral("line1_client")), QStringLiteral("Клиент 1"));
  EXPECT_EQ(boxes.value(QStringLiteral("line1_route")), QStringLiteral("Маршрут 1"));
  // Arrival hour 9 prints as "09", and arrival minutes 0 leave their box blank, as twoDigits does.
  EXPECT_EQ(boxes.value(QStringLiteral("line1_arrival_hours")), QStringLiteral("09"));
  EXPECT_EQ(boxes.value(QStringLiteral("line1_arrival_minutes")), QString());
  EXPECT_EQ(boxes.value(QStringLiteral("line1_departure_hours")), QStringLiteral("10"));
  EXPECT_EQ(boxes.value(QStringLiteral("line1_departure_minutes")), QStringLiteral("20"));
  EXPECT_EQ(boxes.value(QStringLiteral("line1_km")), QStringLiteral("30"));
  EXPECT_EQ(boxes.value(QStringLiteral("line5_client")), QStringLiteral("Клиент 5"));
  EXPECT_EQ(boxes.value(QStringLiteral("line5_arrival_minutes")), QStringLiteral("05"));
  EXPECT_FALSE(boxes.contains(QStringLiteral("line6_client")));
  EXPECT_EQ(boxes.value(QStringLiteral("work_time")), QStringLiteral("8 ч. 05 мин."));
  EXPECT_EQ(boxes.value(QStringLiteral("km")), QStringLiteral("110"));
  EXPECT_EQ(boxes.value(QStringLiteral("hour_price")), QStringLiteral("300.00"));
  // The km price of 12.5 prints with two decimals, like the hour price.
  EXPECT_EQ(boxes.value(QStringLiteral("km_price")), QStringLiteral("12.50"));
  EXPECT_EQ(boxes.value(QStringLiteral("total")), QStringLiteral("3870.00"));  // 5 × 774.00

  // An outside client among the five: its line at the outside price, and that price shown.
  w.clients[2] = clientLine(3, false);
  // With client 3 outside, four lines at 774 and one at 973.5 give 3096 + 973.5 = 4069.50, and the
  // hour price shown switches to the outside 450.00.
  boxes = boxesOf(passengerCarReverse(), passengerCarReverseValues(w));
  EXPECT_EQ(boxes.value(QStringLiteral("hour_price")), QStringLiteral("450.00"));
  EXPECT_EQ(boxes.value(QStringLiteral("total")), QStringLiteral("4069.50"));
  // Among the two left off, it changes nothing.
  w.clients[2] = clientLine(3, true);
  w.clients[6] = clientLine(7, false);
  // Client 7 falls after the fifth line, so neither the hour price nor the total sees it.
  boxes = boxesOf(passengerCarReverse(), passengerCarReverseValues(w));
  EXPECT_EQ(boxes.value(QStringLiteral("hour_price")), QStringLiteral("300.00"));
  EXPECT_EQ(boxes.value(QStringLiteral("total")), QStringLiteral("3870.00"));

  // Without a price row nothing is charged.
  w.prices.reset();
  boxes = boxesOf(passengerCarReverse(), passengerCarReverseValues(w));
  // The price boxes and the total read as empty strings, not as zero.
  for (const char* name : {"hour_price", "km_price", "total"})
    EXPECT_EQ(boxes.value(QString::fromLatin1(name)), QString()) << name;
}

TEST(PassengerCarForm, AValueForABoxThePageLacksIsRefused) {
  // "nubmer" is a name no box on the front carries. formReport throws report::ReportError for it
  // instead of dropping the value.
  EXPECT_THROW(formReport(passengerCarFront(), {{QStringLiteral("nubmer"), QStringLiteral("1")}}),
               report::ReportError);
}

TEST(WaybillPrintPlan, TheEditorPrintsOneWaybillOnItsForm) {
  using waybillprint::Plan;
  using waybillprint::Step;
  // waybillPlan turns one waybill key and form into steps. The passenger car gets a front, a sheet
  // turn and a reverse. Truck crane K1 gets only a front. The two-per-page form gets the same plan
  // twoPerPagePlan builds for that single key.
  EXPECT_EQ(waybillprint::waybillPlan(5, waybillprint::kPassengerCar),
            (Plan{Step{Step::Front, 5, 1, {}}, Step{Step::TurnSheet, 0, 1, {}},
                  Step{Step::Reverse, 5, 1, {}}}));
  EXPECT_EQ(waybillprint::waybillPlan(5, waybillprint::kTruckCraneK1),
            (Plan{Step{Step::Front, 5, 8, {}}}));
  EXPECT_EQ(waybillprint::waybillPlan(5, waybillprint::kTwoPerPage),
            waybillprint::twoPerPagePlan({5}));
}

// A waybill in the database, for reading and for printing.
class WaybillFormsDb : public testsupport::FrameworkFixture {
 protected:
  // Fills the tables a waybill read touches: two vehicles of different kinds, one driver, one
  // client, a price row for vehicle 1 and print options for waybill 1. Waybill 1 names client,
  // route and fuel 99, none of which are inserted, and its client lines name client 77 and route
  // 99, likewise absent.
  WaybillFormsDb() {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'ГАЗ-3110')",
             "insert into AVKIND (KIND, NAME, TPL) values (1, 'ЛЕГКОВЫЕ', 0)",
             "insert into AVKIND (KIND, NAME, TPL) values (2, 'ГРУЗОВЫЕ', 0)",
             "insert into AVCAR (CAR, DISMISS, KIND, MARK, STNUMBER, INVENT) values "
             "(1, 0, 1, 1, 'А111АА', '17')",
             "insert into AVCAR (CAR, DISMISS, KIND, MARK, STNUMBER) values (2, 0, 2, 1, 'В222ВВ')",
             "insert into AVDRIVER (DRIVER, DISMISS, INITIALS, FULLINIT, TN, CLASS) values "
             "(1, 0, 'Иванов И.И.', 'Иванов Иван Иванович', 17, 1)",
             "insert into AVCLIENT (CLIENT, DISMISS, NAME, INTERN) values (1, 0, 'Стройтрест', 1)",
             "update or insert into AVPRICE (CAR, KM, HOURS, COEFF) values (1, 12.5, 300, 450) "
             "matching (CAR)",
             "insert into OPTPRINTRL (ROADLIST, MINUTIN, MINUTOUT) values (1, 1, 0)",
             "update or insert into SPCONST (IDCONST, NAME, CNST) values ('DIVISION', ' ', "
             "'Автобаза № 1') matching (IDCONST)",
             // The client, the route and the fuel point nowhere.
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, CLIENT, ROUTE, FUEL, DATEIN, "
             "DATEOUT, HIN, MINUTIN, HOUT, MOUT, KMIN, KMOUT, NORM, FACT) values (1, 'N1', 1, 1, "
             "99, "
             "99, 99, '2024-05-15', '2024-05-15', 8, 0, 17, 0, 1150, 1260, 12, 11)",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, DATEIN) values "
             "(2, 'N2', 2, 1, '2024-05-16')",
             "insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, ROUTE, HOURS, MINUTES, KM) "
             "values (2, 1, 1, 99, 1, 20, 30)",
             "insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, ROUTE, HOURS, MINUTES, KM) "
             "values (1, 1, 77, 99, 0, 0, 10)",
         })
      sql(QString::fromUtf8(s));
    // Committed before any test reads through base_.tr() or runs a plan.
    base_.tr().commit();
  }
  // Gathers the messages shown during a test; the tests compare its texts() and its messages list.
  testsupport::MessageRecorder messages_;
};

TEST_F(WaybillFormsDb, AReferenceThatPointsNowhereLeavesOnlyItsBoxEmpty) {
  // Reading key 1 fills the vehicle and driver fields from their rows and leaves CLNAME empty for
  // the absent client 99, without failing.
  const WaybillData w = readWaybill(base_.db(), base_.tr(), 1);
  EXPECT_EQ(w.waybill.text(QStringLiteral("STNUMBER")), QStringLiteral("А111АА"));
  EXPECT_EQ(w.waybill.text(QStringLiteral("FULLINIT")), QStringLiteral("Иванов Иван Иванович"));
  EXPECT_EQ(w.waybill.text(QStringLiteral("CLNAME")), QString());
  EXPECT_EQ(w.waybill.integer(QStringLiteral("KMIN")), 1150);
  EXPECT_EQ(w.organisation.division, QStringLiteral("Автобаза № 1"));
  // The OPTPRINTRL row (1, 1, 0) comes back as printDeparture on and printReturn off.
  EXPECT_TRUE(w.printDeparture);
  EXPECT_FALSE(w.printReturn);
  ASSERT_TRUE(w.prices.has_value());
  EXPECT_EQ(w.prices->outsideHour, dec("450"));
  // Both client lines, in the order they were entered; the one of an unknown client is there.
  ASSERT_EQ(w.clients.size(), 2);
  // clients[0] is the line with key 1, naming the absent client 77; clients[1] is the line with
  // key 2, for Стройтрест.
  EXPECT_EQ(w.clients[0].text(QStringLiteral("CLNAME")), QString());
  EXPECT_EQ(w.clients[1].text(QStringLiteral("CLNAME")), QStringLiteral("Стройтрест"));
  // The line for Стройтрест, an inside client, has 30 km and 1 h 20 min, which gives the 774
  // worked out in ClientServiceChargeRoundsEachPart.
  EXPECT_EQ(ClientServiceCharge(serviceLine(w.clients[1]), *w.prices), dec("774"));

  // Departure at 8:00 prints as 08:00, and norm 12 against fact 11 gives economy 01.00. The
  // customer box is blank because client 99 is absent.
  const FormValues front = passengerCarFrontValues(w);
  EXPECT_EQ(front.value(QStringLiteral("departure_time")), QStringLiteral("08:00"));
  EXPECT_EQ(front.value(QStringLiteral("economy")), QStringLiteral("01.00"));
  EXPECT_EQ(front.value(QStringLiteral("customer")), QString());

  // A key with no waybill gives empty data rather than an exception.
  const WaybillData none = readWaybill(base_.db(), base_.tr(), 404);
  EXPECT_EQ(none.waybill.text(QStringLiteral("SNUMBER")), QString());
  EXPECT_TRUE(none.clients.isEmpty());
}

TEST_F(WaybillFormsDb, APlanPreviewsTheDrawnSidesAndTellsOfTheOthers) {
  using waybillprint::Step;
  // The plan mixes a drawn passenger-car front, a special-vehicle front that is not drawn, a
  // turn-over prompt and the passenger-car reverse. This lets both previews and both messages be
  // checked in order.
  const waybillprint::Plan plan{Step{Step::Front, 1, waybillprint::kPassengerCar, {}},
                                Step{Step::Front, 2, waybillprint::kSpecialVehicle, {}},
                                Step{Step::TurnOver, 0, 0, {}},
                                Step{Step::Reverse, 1, waybillprint::kPassengerCar, {}}};
  QStringList shown;
  // Handles the next modal window: it requires a report preview, finishes its layout and reads the
  // number box on its first page for the first preview, or line1_km for the second. It then
  // records the title with that text and closes the preview. It captures itself by reference so it
  // can register again for the reverse.
  std::function<void(QWidget*)> look = [&shown, &look](QWidget* w) {
    auto* preview = qobject_cast<report::ReportPreview*>(w);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->finishLayout());
    const report::PageText* t = preview->model().pages.at(0).find(
        shown.isEmpty() ? QStringLiteral("number") : QStringLiteral("line1_km"));
    shown << preview->windowTitle() + QStringLiteral(": ") + (t ? t->text : QString());
    preview->reject();
    // The reverse opens after the messages between, which the recorder answers at once.
    if (shown.size() == 1) testsupport::onNextModal(look);
  };
  testsupport::onNextModal(look);
  // The reverse's line1_km is expected to read 10, taken from client line key 1, which carries 10
  // km.
  runPlan(ctx_, plan, true, nullptr);
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Путевой лист легкового автомобиля: N1"),
                                QStringLiteral("Путевой лист легкового автомобиля (обратная "
                                               "сторона): 10")}));
  // Only the special-vehicle front and the turn-over give messages, in plan order; the
  // passenger-car steps only open previews.
  EXPECT_EQ(messages_.texts(),
            (QStringList{QStringLiteral("Печать на форме \"Путевой лист специального "
                                        "автомобиля\" пока недоступна в этой версии программы."),
                         waybillprint::kTurnOverText}));

  // The workbook forms go to what prints them when it is plugged in; a report-page form not
  // drawn yet is still told, not handed on to be lost there.
  messages_.messages.clear();
  // Collects every plan passed to the handler that runPlan takes as its last argument.
  waybillprint::Plan handed;
  // The truck 4S front and the two-per-page step reach the handler together as one plan. The
  // service bus front, a report-page form with no drawing, gives its message and is not handed on.
  runPlan(ctx_,
          {Step{Step::Front, 2, waybillprint::kTruck4S, {}}, Step{Step::TwoPerPage, 0, 9, {1}},
           Step{Step::Front, 3, waybillprint::kServiceBus, {}}},
          true, nullptr, [&handed](FrameworkContext&, const waybillprint::Plan& p, bool, QWidget*) {
            handed << p;
          });
  EXPECT_EQ(messages_.texts(),
            QStringList{QStringLiteral("Печать на форме \"Путевой лист автобуса не общего "
                                       "пользования\" пока недоступна в этой версии программы.")});
  EXPECT_EQ(handed, (waybillprint::Plan{Step{Step::Front, 2, waybillprint::kTruck4S, {}},
                                        Step{Step::TwoPerPage, 0, 9, {1}}}));
}

TEST_F(WaybillFormsDb, AFailureIsToldOnceAndEndsThePlan) {
  // Dropping OPTPRINTRL makes reading waybill 1 fail.
  sql(QStringLiteral("drop table OPTPRINTRL"));
  base_.tr().commit();
  using waybillprint::Step;
  // Only one error message is expected, so neither the turn-over text nor anything from the
  // reverse step may follow the failure.
  runPlan(ctx_,
          {Step{Step::Front, 1, waybillprint::kPassengerCar, {}}, Step{Step::TurnOver, 0, 0, {}},
           Step{Step::Reverse, 1, waybillprint::kPassengerCar, {}}},
          true, nullptr);
  // Joining the texts into the failure output shows what any extra message said.
  ASSERT_EQ(messages_.messages.size(), 1u) << messages_.texts().join(u'|').toStdString();
  EXPECT_EQ(messages_.messages[0].kind, msg::Kind::Error);
  EXPECT_TRUE(messages_.messages[0].text.startsWith(QStringLiteral("Ошибка обработки данных.\n")));
  EXPECT_TRUE(messages_.messages[0].text.contains(QStringLiteral("OPTPRINTRL")))
      << messages_.messages[0].text.toStdString();
}

}  // namespace

// The workbook waybill forms filled from a small motor pool and read back cell by cell, at the
// addresses of the boxes of the paper forms.
#include "platform/workbook/validate.h"
#include "platform/workbook/workbook.h"
#include "reports/waybillforms/workbookforms.h"
#include "workbookfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using testsupport::WorkbookDocumentsFixture;
using Cells = std::map<QString, QVariant>;

// Builds an expected text cell from a UTF-8 literal, so the Cyrillic text keeps its characters
// when compared with what the sheet holds.
QVariant t(const char* text) {
  return QString::fromUtf8(text);
}

// Checks every address in the map and keeps going after a mismatch, since EXPECT_EQ does not stop
// the test. A failure names the case, the address and the text actually found. An empty QVariant
// in the map expects a blank cell.
void expectCells(const xlsx::Sheet& sheet, const Cells& cells, const std::string& where) {
  for (const auto& [cell, value] : cells)
    EXPECT_EQ(sheet.value(cell), value)
        << where << " " << cell.toStdString() << ": " << sheet.value(cell).toString().toStdString();
}

// Extends the fixture's pool with the organisation constants, the driver's papers, an inventory
// number, one internal client with an address and one outside client without, an object, a route
// and prices for car 5. It then adds waybill 31 with every field filled, waybill 32 that points at
// missing rows, and seven client lines of 31.
class WorkbookForms : public WorkbookDocumentsFixture {
 protected:
  void SetUp() override {
    WorkbookDocumentsFixture::SetUp();
    // The references go in before the waybills that name them. All statements run on the shared
    // transaction and are committed together at the end of SetUp.
    for (const char* s : {
             "update SPCONST set CNST='ООО Ромашка' where IDCONST='DIVISION'",
             "update SPCONST set CNST='г. Тверь, ул. Лесная, 1' where IDCONST='ADDRESS'",
             "update SPCONST set CNST='1026900000017' where IDCONST='OGRN'",
             "update AVDRIVER set SERTIFICATE='77АА', CLASS=2, LICSERIES='69 12', "
             "LICNUMBER='345678', LICDATE='2020-03-01' where DRIVER=1",
             "update AVCAR set INVENT='12' where CAR=5",
             "insert into AVCLIENT (CLIENT, NAME, ADDRESS, INTERN) values "
             "(3, 'СтройТрест', 'ул. Мира, 5', 1)",
             "insert into AVCLIENT (CLIENT, NAME, ADDRESS, INTERN) values (4, 'Мостострой', '', 0)",
             "insert into AVOBJ (AVOBJ, NAME) values (1, 'Мост через Тьмаку')",
             "insert into AVROUTE (ROUTE, NAME) values (1, 'Город')",
             "update AVPRICE set KM=12.5, HOURS=300, COEFF=450 where CAR=5",
         })
      sql(QString::fromUtf8(s));
    // The chief's full name, which the client-mode cells print as "Сидоров П.П.".
    bsp_.MainChief = QStringLiteral("Сидоров Пётр Петрович");
    // Starts with a comma because waybill() appends it right after DATEOUT. The values string
    // below also starts with a comma and must match it column by column.
    const QString all = QStringLiteral(
        ", HIN, MINUTIN, HOUT, MOUT, KMIN, KMOUT, OSTIN, OSTOUT, LIT, NORM, FACT, NUMREQ, "
        "CLIENT, ROUTE, HOURS, MINUTES, KM, MEDPRE, MEDPRERES, MEDPRENAME, COMMKIND, CARRKIND");
    // Departs 07:05 on 05.05, returns 18:00 on 06.05, odometer 1000 to 1250, fuel 40.5 at
    // departure and 30.25 at return, norm 10.5, fact 11, client 3, worked 8 h 5 min over 250 km.
    waybill(31, 5, "000031", "05.05.2024", "06.05.2024", all,
            QStringLiteral(", 7, 5, 18, 0, 1000, 1250, 40.5, 30.25, 20, 10.5, 11, 'З-17', 3, 1, "
                           "8, 5, 250, '2024-05-05 06:40', 'допущен', 'Петрова А.А.', 1, 4"));
    // Its vehicle and client point nowhere; no departure odometer reading.
    waybill(32, 99, "000032", "31.12.2023", "31.12.2023", QStringLiteral(", CLIENT, HIN"),
            QStringLiteral(", 77, 9"));
    // Seven clients served by the first waybill, more than any form has rows for.
    for (int n = 1; n <= 7; ++n)
      sql(QStringLiteral("insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, OBJECTB, ROUTE, HIN, "
                         "MINUTIN, HOUT, MOUT, KM, HOURS, MINUTES) values (%1, 31, %2, 1, 1, 9, "
                         "%3, 10, 20, 30, 1, 20)")
              .arg(n)
              .arg(n == 2 ? 4 : 3)
              .arg(n));
    // Everything above is committed before any form is made, so the forms see it.
    base_.tr().commit();
  }

  // Runs one form maker for waybill `key` into the same form.xlsx, so each case of a loop reads
  // only its own output. Any problem the package check finds fails the test without stopping it,
  // and the file is still opened for the cell checks.
  xlsx::Workbook make(const std::function<void(const reports::WorkbookJob&)>& maker, int key) {
    const QString out = file("form.xlsx");
    maker({base_.db(), bsp_, templates(), out, wait_, key});
    EXPECT_EQ(xlsx::packageProblems(out).join(QLatin1Char('\n')).toStdString(), "");
    return xlsx::Workbook::open(out);
  }
};

// One template filled four ways: waybill 31 in dispatch and in client mode, waybill 32 whose
// vehicle and client are missing, and key 999, which matches no waybill.
TEST_F(WorkbookForms, TruckCraneK1) {
  const Cells common = {
      {"B3", t("ООО Ромашка")}, {"C9", t("г. Тверь, ул. Лесная, 1")}, {"I48", t("1026900000017")}};
  const Cells full = {
      {"R2", t("000031")},
      {"H2", t("12")},
      {"H5", t("КамАЗ-5511")},
      {"H6", t("А123ВС")},
      {"L6", t("З-17")},
      {"L8", t("СтройТрест")},
      {"K10", t("5-6 мая 2024г.")},
      {"J13", t("Иванов Иван Иванович")},
      {"AD12", t("Иванов Иван Иванович")},
      {"D41", t("Иванов Иван Иванович")},
      {"L15", t("77АА")},
      {"M16", 2.0},
      {"L17", 17.0},
      {"AE5", 1000.0},
      {"AE20", 40.5},
      {"AE24", 30.25},
      {"AD35", 1250.0},
      {"B21", t("СтройТрест")},
      {"B22", t("Мостострой")},
      {"B26", t("СтройТрест")},
      {"B27", {}},
      {"I44", t("05.05.2024 06:40 допущен Петрова А.А.")},
      {"I47", t("69 12 345678 от 01.03.2020")},
      {"I49", t("городское")},
      {"X49", t("грузовая")},
  };
  // Dispatch mode prints the times: HIN 7 and MINUTIN 5 give "07:05". The return goes whole into
  // AH15 and split into "18" and "00" at AD32 and AH32. The chief's box and the object column stay
  // blank, and AG30 takes the driver's full name.
  Cells byDispatch = full;
  byDispatch.insert({{"AH13", t("07:05")},
                     {"AH15", t("18:00")},
                     {"AD32", t("18")},
                     {"AH32", t("00")},
                     {"AI14", {}},
                     {"F21", {}},
                     {"AG30", t("Иванов Иван Иванович")}});
  // Client mode leaves the times blank. The chief's initials come from MainChief ("Сидоров Пётр
  // Петрович" → "Сидоров П.П."). Each client line gets its object in column F, and AG30 takes the
  // driver's initials.
  Cells byClient = full;
  byClient.insert({{"AH13", {}},
                   {"AH15", {}},
                   {"AD32", {}},
                   {"AI14", t("Сидоров П.П.")},
                   {"AI16", t("Сидоров П.П.")},
                   {"F21", t("Мост через Тьмаку")},
                   {"F26", t("Мост через Тьмаку")},
                   {"AG30", t("Иванов И.И.")}});
  // With car 99 and client 77 missing, the number, the date and the driver still print. HIN 9 with
  // no minutes gives "09:00". The vehicle, inventory, client, odometer and client lines stay
  // blank. One day of departure and return gives "31 декабря 2023г.".
  const Cells broken = {{"R2", t("000032")},
                        {"K10", t("31 декабря 2023г.")},
                        {"J13", t("Иванов Иван Иванович")},
                        {"AH13", t("09:00")},
                        {"H5", {}},
                        {"H2", {}},
                        {"L8", {}},
                        {"AE5", {}},
                        {"B21", {}}};
  // No waybill found: the organisation cells stay blank too, which is why `common` is skipped for
  // this key.
  const Cells none = {{"R2", {}}, {"B3", {}}, {"J13", {}}, {"AH13", {}}};
  const struct {
    int key;
    int clientMode;
    Cells cells;
  } cases[] = {{31, 0, byDispatch}, {31, 1, byClient}, {32, 0, broken}, {999, 0, none}};
  // ClientMode lives on the shared parameters and carries to later cases. Every case sets it
  // before making its form.
  for (const auto& c : cases) {
    bsp_.ClientMode = c.clientMode;
    const xlsx::Workbook book = make(reports::makeTruckCraneK1, c.key);
    const std::string where =
        "key " + std::to_string(c.key) + " mode " + std::to_string(c.clientMode);
    expectCells(book.sheet(1), c.cells, where);
    if (c.key != 999) expectCells(book.sheet(1), common, where);
    // The title comes from the template, so it is there even when nothing was found.
    EXPECT_EQ(book.sheet(1).value("A1"), t("ПУТЕВОЙ ЛИСТ АВТОМОБИЛЬНОГО КРАНА (форма К-1)"));
  }
}

// The same waybills on the 4-С form. Day and month go to separate cells, and so do hours and
// minutes. Here return minute 0 leaves EH15 blank, where K-1 prints "00".
TEST_F(WorkbookForms, Truck4S) {
  const Cells full = {
      {"Q6", t("ООО Ромашка, г. Тверь, ул. Лесная, 1")},
      {"Q13", t("КамАЗ-5511")},
      {"AB14", t("А123ВС")},
      {"CW3", t("000031")},
      {"CI14", t("12")},
      {"CI15", 17.0},
      {"AS17", 2.0},
      {"AV5", t("5-6 мая 2024г.")},
      {"DM14", t("05")},
      {"DT14", t("05")},
      {"I15", t("Иванов Иван Иванович")},
      {"P17", t("77АА")},
      {"EV14", 1000.0},
      {"EV15", 1250.0},
      {"EA14", t("07")},
      {"EH14", t("05")},
      {"DM15", t("06")},
      {"DT15", t("05")},
      {"EA15", t("18")},
      {"EH15", {}},
      {"CX24", t("ДТ")},
      {"DY24", 40.5},
      {"DY26", 30.25},
      {"CO45", t("Иванов Иван Иванович")},
      {"CF51", t("Иванов Иван Иванович")},
      {"V45", t("Сидоров П.П.")},
      {"A36", t("СтройТрест")},
      {"A37", t("Мостострой")},
      {"A40", t("СтройТрест")},
      {"A41", {}},
      {"AI53", t("05.05.2024 06:40 допущен Петрова А.А.")},
  };
  // Without a departure odometer reading the times, odometer and fuel are left for the pen.
  const Cells broken = {{"CW3", t("000032")}, {"DM14", t("31")}, {"DT14", t("12")},
                        {"Q13", {}},          {"EA14", {}},      {"EH14", {}},
                        {"CX24", {}},         {"EV14", {}},      {"A36", {}}};
  for (const auto& [key, cells] : {std::pair{31, full}, std::pair{32, broken}}) {
    const xlsx::Workbook book = make(reports::makeTruck4S, key);
    expectCells(book.sheet(1), cells, "key " + std::to_string(key));
  }
}

// Fuel 1 is renamed three times. Its name alone picks the column that takes fact 11 in row 34 and
// norm 10.5 in row 35, leaving the other two columns blank. DV16 and ED16 hold real dates, not
// text.
TEST_F(WorkbookForms, Esm3PutsTheFuelIntoTheColumnOfItsKind) {
  const Cells common = {
      {"Q7", t("ООО Ромашка, г. Тверь, ул. Лесная, 1")},
      {"L11", t("КамАЗ-5511 А123ВС")},
      {"BO4", t("000031")},
      {"FF16", t("12")},
      {"FT16", 17.0},
      {"FN6", t("05")},
      {"FT6", t("05")},
      {"FZ6", t("2024")},
      {"DV16", QDate(2024, 5, 5)},
      {"ED16", QDate(2024, 5, 6)},
      {"EL16", t("Колонна 1")},
      {"P14", t("Иванов Иван Иванович")},
      {"EW16", t("КамАЗ-5511")},
      {"M9", t("СтройТрест")},
      {"CO45", t("Иванов Иван Иванович")},
      {"CF51", t("Иванов Иван Иванович")},
      {"V45", t("Сидоров П.П.")},
  };
  const struct {
    const char* fuel;
    const char* column;
  } cases[] = {{"Бензин АИ-92", "DC"}, {"ДИЗЕЛЬНОЕ ТОПЛИВО", "DQ"}, {"Газ пропан", "EH"}};
  for (const auto& c : cases) {
    // The rename is committed before the form is made, and it changes the fuel of every waybill
    // and car that names fuel 1.
    sql(QStringLiteral("update AVFUEL set NAME='%1' where FUEL=1").arg(QString::fromUtf8(c.fuel)));
    base_.tr().commit();
    const xlsx::Workbook book = make(reports::makeEsm3, 31);
    const xlsx::Sheet& front = book.sheet(1);
    expectCells(front, common, c.fuel);
    for (const char* column : {"DC", "DQ", "EH"}) {
      // The names are compared as QByteArray because == on two const char* would compare pointers.
      const bool its = QByteArray(column) == c.column;
      EXPECT_EQ(front.value(QString::fromLatin1(column) + "34"), its ? QVariant(11.0) : QVariant())
          << c.fuel << " " << column;
      EXPECT_EQ(front.value(QString::fromLatin1(column) + "35"), its ? QVariant(10.5) : QVariant())
          << c.fuel << " " << column;
    }
    expectCells(book.sheet(2), {{"AD37", t("Иванов Иван Иванович")}, {"ET40", t("Сидоров П.П.")}},
                c.fuel);
  }
  // A client key of nothing prints no client; a vehicle that is not there, no machine.
  const xlsx::Workbook book = make(reports::makeEsm3, 32);
  expectCells(book.sheet(1),
              {{"BO4", t("000032")}, {"M9", {}}, {"L11", {}}, {"DV16", QDate(2023, 12, 31)}},
              "key 32");
}

// Three keys asked in the order 33, 31, 32 come out as 31 and 32 on the first sheet and 33 on the
// second, two waybills to a sheet. Each waybill's reverse lies in the mirrored half below its
// front.
TEST_F(WorkbookForms, TwoPerPagePairsTheWaybillsWithMirroredReverses) {
  waybill(33, 6, "000033", "07.05.2024", "07.05.2024");
  // With this row for 31, E15 prints the departure "07:05" while E16, the return time, stays
  // blank.
  sql(QStringLiteral("insert into OPTPRINTRL (ROADLIST, MINUTIN, MINUTOUT) values (31, 1, 0)"));
  base_.tr().commit();
  const QString out = file("pairs.xlsx");
  // The job's own key is 0: the waybills come from the list.
  reports::makeTwoPerPage({base_.db(), bsp_, templates(), out, wait_, 0}, {33, 31, 32});
  EXPECT_EQ(xlsx::packageProblems(out).join(QLatin1Char('\n')).toStdString(), "");
  const xlsx::Workbook book = xlsx::Workbook::open(out);
  ASSERT_EQ(book.sheetCount(), 2);
  const xlsx::Sheet& first = book.sheet(1);
  const xlsx::Sheet& second = book.sheet(2);
  // Fronts: 31 left and 32 right on the first sheet, 33 left on the second.
  expectCells(first,
              {{"K1", t("000031")},
               {"AA1", t("000032")},
               {"A2", t("5-6 мая 2024г.")},
               {"E3", t("ООО Ромашка")},
               {"E6", t("КамАЗ-5511")},
               {"K7", t("ДИЗТОПЛИВО")},
               {"E11", t("СтройТрест")},
               {"E12", t("Город")},
               {"E15", t("07:05")},
               {"E16", {}},
               {"H15", 1000.0},
               {"A20", 20.0},
               {"J20", t("10.50")},
               {"L20", 11.0},
               {"N20", {}},
               {"P20", t("00.50")},
               {"E23", t("Иванов И.И.")},
               {"E27", t("05.05.2024 06:40 допущен Петрова А.А.")},
               {"U30", t("69 12 345678 от 01.03.2020")},
               {"E31", t("1026900000017")},
               {"U6", {}},
               {"U15", {}},
               {"Q20", {}}},
              "first sheet");
  expectCells(second, {{"K1", t("000033")}, {"E6", t("ГАЗ-3307")}, {"AA1", {}}, {"U6", {}}},
              "second sheet");
  // Reverses: 31's behind its front, in the right half; 32 has no lines.
  expectCells(first,
              {{"Q57", 1.0},
               {"R57", t("СтройТрест")},
               {"V57", t("Город")},
               {"Z57", t("09")},
               {"AA57", t("01")},
               {"AB57", t("10")},
               {"AC57", t("20")},
               {"AD57", 30.0},
               {"R58", t("Мостострой")},
               {"Q61", 5.0},
               {"R61", t("СтройТрест")},
               {"V63", t("8 ч. 05 мин.")},
               {"AD63", 250.0},
               // An outside client among the lines: the hour at the outside price.
               {"V64", t("450.00")},
               {"AB64", t("12.50")},
               // Four internal lines at 774.00 and one outside at 973.50.
               {"V65", t("4069.50")},
               {"B57", {}},
               {"F63", {}}},
              "first reverse");
  // 33 has no client lines, so the second sheet's reverse is blank.
  expectCells(second, {{"B57", {}}, {"R57", {}}}, "second reverse");
}

// When no key matches, one sheet of the blank template is written, with its title but no number.
TEST_F(WorkbookForms, TwoPerPageOfNothingFoundIsTheBlankForm) {
  const QString out = file("blank.xlsx");
  reports::makeTwoPerPage({base_.db(), bsp_, templates(), out, wait_, 0}, {999});
  const xlsx::Workbook book = xlsx::Workbook::open(out);
  ASSERT_EQ(book.sheetCount(), 1);
  EXPECT_EQ(book.sheet(1).value("A1"), t("ПУТЕВОЙ ЛИСТ ЛЕГКОВОГО АВТОМОБИЛЯ №"));
  EXPECT_EQ(book.sheet(1).value("K1"), QVariant());
}

}  // namespace

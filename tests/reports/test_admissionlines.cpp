/*
 * Tests admissionLines, which turns the admission details of a waybill into text lines, and
 * readAdmissionData, which fills those details from a waybill and the organisation's constants.
 * everything() fills every detail, and kEverything holds the seven lines it must give. The table
 * test changes one detail at a time and expects only the matching line to change or disappear. The
 * golden-pool test reads waybills from a prepared database, fills one of them and the constants,
 * and reads again.
 */
#include "platform/query.h"
#include "reports/waybillforms/admissionlines.h"
#include "support/goldenpool.h"

#include <gtest/gtest.h>

#include <functional>

using namespace reports;

namespace {

AdmissionData everything() {
  AdmissionData d;
  d.medicalBefore = {QDateTime(QDate(2026, 12, 13), QTime(7, 45)), QStringLiteral("допущен"),
                     QStringLiteral("Соколова Н.А.")};
  d.medicalAfter = {QDateTime(QDate(2026, 12, 13), QTime(18, 5)), QStringLiteral("прошел"),
                    QStringLiteral("Соколова Н.А.")};
  // The release has no result text, so its line holds only the time and the person.
  d.release = {QDateTime(QDate(2026, 12, 13), QTime(8, 0)), {}, QStringLiteral("Кузнецов А.П.")};
  d.licenceSeries = QStringLiteral("56 10");
  d.licenceNumber = QStringLiteral("142542");
  d.licenceDate = QDate(2020, 4, 4);
  d.communication = 1;
  d.carriage = 4;
  d.kmAtChange = 15320;
  d.ogrn = QStringLiteral("1025600001239");
  d.phone = QStringLiteral("+7 (3532) 45-12-07");
  return d;
}

// Communication 1 and carriage 4 appear under their names, and the lines keep this fixed order.
const QStringList kEverything{
    "Предрейсовый медосмотр: 13.12.2026 07:45, допущен, Соколова Н.А.",
    "Послерейсовый медосмотр: 13.12.2026 18:05, прошел, Соколова Н.А.",
    "Выпуск на линию: 13.12.2026 08:00, Кузнецов А.П.",
    "ВУ: 56 10 142542 от 04.04.2020",
    "Вид сообщения: городское; вид перевозки: грузовая",
    "Одометр при смене водителя: 15320 км",
    "ОГРН 1025600001239, тел. +7 (3532) 45-12-07",
};

TEST(AdmissionLines, EveryDetailFilled) {
  EXPECT_EQ(admissionLines(everything()), kEverything);
}

TEST(AdmissionLines, NothingFilledGivesNoLine) {
  EXPECT_TRUE(admissionLines(AdmissionData{}).isEmpty());
}

// Each detail taken away (or only partly filled), and what its line becomes; the other lines
// stay as they were.
TEST(AdmissionLines, EachDetailOnlyWhenFilled) {
  struct Case {
    const char* name;
    std::function<void(AdmissionData&)> change;
    int line;             // the line of kEverything that changes
    const char* becomes;  // nullptr: it goes
  };
  const Case cases[] = {
      {"no pre-trip check", [](AdmissionData& d) { d.medicalBefore = {}; }, 0, nullptr},
      {"pre-trip check without a time", [](AdmissionData& d) { d.medicalBefore.at = {}; }, 0,
       "Предрейсовый медосмотр: допущен, Соколова Н.А."},
      {"post-trip check with its time only",
       [](AdmissionData& d) {
         d.medicalAfter.result.clear();
         // A person made only of blanks is dropped just like an empty one, so only the time is
         // left.
         d.medicalAfter.person = QStringLiteral("  ");
       },
       1, "Послерейсовый медосмотр: 13.12.2026 18:05"},
      {"no release", [](AdmissionData& d) { d.release = {}; }, 2, nullptr},
      {"release without the mechanic", [](AdmissionData& d) { d.release.person.clear(); }, 2,
       "Выпуск на линию: 13.12.2026 08:00"},
      {"no licence",
       [](AdmissionData& d) {
         d.licenceSeries.clear();
         d.licenceNumber.clear();
         d.licenceDate = {};
       },
       3, nullptr},
      {"licence without series and date",
       [](AdmissionData& d) {
         d.licenceSeries.clear();
         d.licenceDate = {};
       },
       3, "ВУ: 142542"},
      {"licence date only",
       [](AdmissionData& d) {
         d.licenceSeries.clear();
         d.licenceNumber.clear();
       },
       3, "ВУ выдано 04.04.2020"},
      {"no kinds",
       [](AdmissionData& d) {
         d.communication = 0;
         d.carriage = 0;
       },
       4, nullptr},
      {"carriage only", [](AdmissionData& d) { d.communication = 0; }, 4,
       "Вид перевозки: грузовая"},
      {"communication only, carriage unknown", [](AdmissionData& d) { d.carriage = 9; }, 4,
       "Вид сообщения: городское"},
      {"no odometer at the change", [](AdmissionData& d) { d.kmAtChange.reset(); }, 5, nullptr},
      {"odometer left at nought", [](AdmissionData& d) { d.kmAtChange = 0; }, 5, nullptr},
      {"no registration",
       [](AdmissionData& d) {
         d.ogrn.clear();
         d.phone.clear();
       },
       6, nullptr},
      {"phone only", [](AdmissionData& d) { d.ogrn = QStringLiteral(" "); }, 6,
       "Тел. +7 (3532) 45-12-07"},
      {"registration number only", [](AdmissionData& d) { d.phone.clear(); }, 6,
       "ОГРН 1025600001239"},
  };
  // Building expected from kEverything means a case can affect one line only; removing a line
  // shifts the ones after it, which the comparison accepts because the order is otherwise kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdmissionData d = everything();
    c.change(d);
    QStringList expected = kEverything;
    if (c.becomes)
      expected[c.line] = QString::fromUtf8(c.becomes);
    else
      expected.removeAt(c.line);
    EXPECT_EQ(admissionLines(d), expected);
  }
}

class AdmissionOfGoldenPool : public testsupport::GoldenPool {
 protected:
  // Each statement is committed straight away so that the following readAdmissionData call sees
  // it.
  void exec(const QString& sql) {
    db::Query q(base_.db());
    q.setSql(sql);
    q.exec();
    base_.tr().commit();
  }
};

// The details as a waybill of the pool stores them, with the organisation's constants (blank
// in a new database, so a waybill without details has no line at all).
TEST_F(AdmissionOfGoldenPool, ReadsTheWaybillAndTheConstants) {
  // Waybill 13 exists but stores no details, and the constants start blank, so it gives a value
  // with no lines.
  std::optional<AdmissionData> bare = readAdmissionData(base_.db(), base_.tr(), 13);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(admissionLines(*bare).isEmpty());

  exec(QStringLiteral(
      "update AVROADLIST set MEDPRE = TIMESTAMP '2026-12-13 07:45:00', MEDPRERES = 'допущен', "
      "MEDPRENAME = 'Соколова Н.А.', MEDPOST = TIMESTAMP '2026-12-13 18:05:00', "
      "MEDPOSTRES = 'прошел', MEDPOSTNAME = 'Соколова Н.А.', "
      "TECHCHECK = TIMESTAMP '2026-12-13 08:00:00', TECHNAME = 'Кузнецов А.П.', "
      "LICSERIES = '56 10', LICNUMBER = '142542', LICDATE = DATE '2020-04-04', COMMKIND = 1, "
      "CARRKIND = 4, KMCHANGE = 15320 where ROADLIST = 14"));
  // The OGRN and phone come from SPCONST rows, not from the waybill, so both must be set before
  // the full line list can appear.
  exec(QStringLiteral("update SPCONST set CNST = '1025600001239' where IDCONST = 'OGRN'"));
  exec(QStringLiteral("update SPCONST set CNST = '+7 (3532) 45-12-07' where IDCONST = 'ORGPHONE'"));
  const std::optional<AdmissionData> full = readAdmissionData(base_.db(), base_.tr(), 14);
  ASSERT_TRUE(full);
  EXPECT_EQ(admissionLines(*full), kEverything);
  // Waybill 99 is not in the pool, so the result is empty rather than a blank set of details.
  EXPECT_FALSE(readAdmissionData(base_.db(), base_.tr(), 99));
}

}  // namespace

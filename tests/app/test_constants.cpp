/*
 * Tests how rows of constants become the settings in TBsp, how a wrongly stored value is reported
 * and replaced by its default, and that the table of constants agrees with what a new database
 * holds and with the initialisation and settings-window lists. It also checks the calendar
 * helpers, and how the data module reads constants and counts report use. Pure tests pass a row
 * list to loadConstants, which fills a TBsp and returns the problems that describeProblems turns
 * into text. The fixture tests use a test database through dm_, bsp_ and the recorded messages_.
 */
#include "app/bsp.h"
#include "app/calendar.h"
#include "app/constants.h"
#include "app/constanttable.h"
#include "app/datamodule.h"
#include "app/inisys.h"
#include "app/toolcnst.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/messagerecorder.h"
#include "support/testdatabase.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::MessageRecorder;
using testsupport::TestDatabase;

namespace {

// Loading with no rows overwrites what was set before with the missing values. Car and the night
// bounds go back to 0, while DecPl takes 2 and RoundMode takes 5 rather than zero.
TEST(Constants, NoRowsGiveTheMissingValues) {
  TBsp b;
  b.DecPl = 7;
  b.Car = 9;
  b.NightFrom = 5;
  const auto problems = loadConstants({}, b);
  EXPECT_TRUE(problems.isEmpty());
  EXPECT_EQ(b.MainChief, "");
  EXPECT_FALSE(b.WinTimeFrom.isValid());
  EXPECT_EQ(b.Car, 0);
  EXPECT_EQ(b.DecPl, 2);
  EXPECT_EQ(b.RoundMode, 5);
  EXPECT_EQ(b.NightFrom, 0);
  EXPECT_EQ(b.NightTo, 0);
  EXPECT_FALSE(b.CreateUch);
}

// Night bounds are minutes from midnight. From 23 h 30 min gives 23*60+30 = 1410. The to-hour "x"
// falls back to 6 hours and its null minutes add nothing, giving 6*60 = 360.
TEST(Constants, ConversionsAndTheNightRule) {
  const ConstantRows rows = {
      {"MAINCHIEF", QString("Иванов И.И.   ")},
      {"AVTWINTIMEFROM", QString("01.11.2024")},
      {"AVTWINTIMETO", QString("31.03.2025 23:59:00")},
      {"AVTWINEXTCHARGE", QString("7,5")},
      {"AVTCAR", QString(" 12 ")},
      {"CREATEUCH", QString("-1")},
      {"FACTEQNORM", QString("0")},
      {"TAKEONLYTNKM", QString("да")},  // lenient: false when not a number
      {"GSMFROMPL", QString("1")},
      {"NIGHTTIMEFROMH", QString("23")},
      {"NIGHTTIMEFROMM", QString("30")},
      {"NIGHTTIMETOH", QString("x")},  // not a number: 6 hours
      {"NIGHTTIMETOM", std::nullopt},  // null minutes are not added
      {"CLIENT", QString("1")},
      {"DECPL", QString("3")},
      {"avtdriver", QString("5")},  // identifiers are matched exactly
  };
  TBsp b;
  EXPECT_TRUE(loadConstants(rows, b).isEmpty());
  // Trailing spaces are trimmed from text constants.
  EXPECT_EQ(b.MainChief, "Иванов И.И.");
  // A date without a time reads as midnight; one with a time keeps it.
  EXPECT_EQ(b.WinTimeFrom, QDateTime(QDate(2024, 11, 1), QTime(0, 0)));
  EXPECT_EQ(b.WinTimeTo, QDateTime(QDate(2025, 3, 31), QTime(23, 59)));
  // The comma is taken as the decimal separator, so "7,5" gives 7.5.
  EXPECT_DOUBLE_EQ(b.WinExtCharge, 7.5);
  EXPECT_EQ(b.Car, 12);
  // The lower-case "avtdriver" row matches nothing, so Driver keeps 0.
  EXPECT_EQ(b.Driver, 0);
  // "-1" and "1" read as true, "0" as false.
  EXPECT_TRUE(b.CreateUch);
  EXPECT_FALSE(b.FactEqNorm);
  EXPECT_FALSE(b.TakeOnlyTnkm);
  EXPECT_TRUE(b.GsmFromPl);
  EXPECT_EQ(b.NightFrom, 1410);
  EXPECT_EQ(b.NightTo, 360);
  EXPECT_EQ(b.ClientMode, 1);
  EXPECT_EQ(b.DecPl, 3);

  // A from-hour that is not a number falls back to 22 hours, but its minutes are still added:
  // 22*60 + 15 = 1335.
  const ConstantRows notNumber = {{"NIGHTTIMEFROMH", QString("x")},
                                  {"NIGHTTIMEFROMM", QString("15")}};
  loadConstants(notNumber, b);
  EXPECT_EQ(b.NightFrom, 1320 + 15);
}

// Problems come in the order of the rows. The value found is kept for the message, and the faulty
// field gets the same default as when its row is missing.
TEST(Constants, AWronglyStoredConstantIsReportedAndTakesItsDefault) {
  const ConstantRows rows = {{"AVTSUMTIMEFROM", QString("весна")},
                             {"DECPL", QString("два")},
                             {"AVTCAR", QString("7")},
                             {"AVTDRIVER", QString("")}};  // blank: nothing to convert, no fault
  TBsp b;
  const auto problems = loadConstants(rows, b);
  ASSERT_EQ(problems.size(), 2);
  EXPECT_EQ(problems[0].id, "AVTSUMTIMEFROM");
  EXPECT_EQ(problems[0].found, "весна");
  EXPECT_EQ(problems[1].id, "DECPL");
  EXPECT_EQ(b.DecPl, 2);
  EXPECT_FALSE(b.SumTimeFrom.isValid());
  EXPECT_EQ(b.Car, 7);  // the others are loaded as usual
  const QString text = describeProblems(problems);
  EXPECT_TRUE(text.contains("AVTSUMTIMEFROM") && text.contains("весна") && text.contains("DECPL"));
}

// A new database starts with the rows the table of constants describes, and with no others.
TEST(ConstantTable, ANewDatabaseHoldsTheRowsOfTheTable) {
  // TestDatabase creates a new database. Every row must be in the table with its created value,
  // and its NAME must be null exactly when createdName is null. Equal counts then show there are
  // no extra rows.
  TestDatabase base;
  db::Query q(base.db());
  q.setSql("select IDCONST, NAME, CNST from SPCONST");
  QStringList ids;
  for (q.open(); !q.eof(); q.next()) {
    const QString id = q["IDCONST"].asString();
    ids << id;
    const constants::Constant* c = constants::find(id);
    ASSERT_NE(c, nullptr) << id.toStdString() << " is not in the table";
    EXPECT_EQ(q["CNST"].asString(), c->created) << id.toStdString();
    EXPECT_EQ(q["NAME"].isNull(), c->createdName.isNull()) << id.toStdString();
    EXPECT_EQ(q["NAME"].asString(), c->createdName) << id.toStdString();
  }
  EXPECT_EQ(ids.size(), qsizetype(constants::all().size()));
  base.tr().commit();
}

// The initialisation gives its constants the values a new database starts with; the window
// saves each of its fields once.
TEST(ConstantTable, TheInitialisationAndTheWindowTakeTheirConstantsFromTheTable) {
  QStringList initialised;
  for (const DefaultConstant& d : defaultConstants()) {
    const constants::Constant* c = constants::find(d.id);
    ASSERT_NE(c, nullptr) << d.id.toStdString();
    EXPECT_EQ(d.value, c->created) << d.id.toStdString();
    initialised << d.id;
  }
  // The initialised identifiers must come in exactly this order.
  EXPECT_EQ(initialised.join(' '),
            "AVTAVK AVTTIRE AVTAKB AVTCAR AVTCHIEF AVTCLIENT AVTDRIVER AVTRANK AVTSUBDIV "
            "AVTSUMTIMEFROM AVTSUMTIMETO NIGHTTIMEFROMH NIGHTTIMEFROMM NIGHTTIMETOH NIGHTTIMETOM "
            "AVTWINEXTCHARGE AVTWINTIMEFROM AVTWINTIMETO MAINCHIEF MAINRANK AVTDVD");
  QSet<QString> saved;
  for (const ConstantField& f : constantFields()) {
    // A repeated identifier would mean the window saves that constant twice.
    EXPECT_FALSE(saved.contains(f.id)) << f.id.toStdString();
    saved.insert(f.id);
    EXPECT_NE(f.group, constants::Group::None) << f.id.toStdString();
    EXPECT_FALSE(f.caption.isEmpty()) << f.id.toStdString();
  }
}

TEST(Calendar, WinterDateBoundsAndNames) {
  TBsp b;
  b.WinTimeFrom = QDateTime(QDate(2024, 11, 1), QTime(0, 0));
  b.WinTimeTo = QDateTime(QDate(2025, 3, 31), QTime(0, 0));
  // Both bounds count as winter. A date before the period, such as 1 December 2023, does not, so
  // the period does not repeat yearly.
  const std::pair<QDate, bool> cases[] = {
      {QDate(2024, 10, 31), false}, {QDate(2024, 11, 1), true}, {QDate(2025, 1, 15), true},
      {QDate(2025, 3, 31), true},   {QDate(2025, 4, 1), false}, {QDate(2023, 12, 1), false}};
  for (const auto& [d, winter] : cases)
    EXPECT_EQ(IsWinterDate(d, b), winter) << d.toString().toStdString();
  // Whole dates: a period stored with a time of day still holds its first and last day.
  b.WinTimeFrom = QDateTime(QDate(2024, 11, 1), QTime(12, 0));
  EXPECT_TRUE(IsWinterDate(QDate(2024, 11, 1), b));
  EXPECT_EQ(DayKindName(1), "БУДНИ");
  EXPECT_EQ(DayKindName(2), "СМЕНА");
  EXPECT_EQ(DayKindName(0), "");
  EXPECT_EQ(monthNames().at(0), "Январь");
  EXPECT_EQ(monthNamesGenitive().at(11), "декабря");
  // dayOfWeek gives 7 for Sunday, and % 7 maps it to index 0. The list therefore starts with
  // Sunday; 2 June 2024 is a Sunday.
  EXPECT_EQ(weekdayNames().at(QDate(2024, 6, 2).dayOfWeek() % 7), "Воскресенье");
}

class DataModuleConstants : public testsupport::DataModuleFixture {
 protected:
  // Reads the value in a transaction of its own, so only committed changes are seen. Returns
  // "none" when there is no row and optionally fills in the stored name.
  QString counter(const QString& id, QString* name = nullptr) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql("select NAME, CNST from SPCONST where IDCONST = :ID");
    q.param("ID").setString(id);
    q.open();
    if (name) *name = q["NAME"].asString();
    return q.isEmpty() ? QString("none") : q["CNST"].asString();
  }
};

TEST_F(DataModuleConstants, ReadDataOfANewDatabaseLoadsWithoutComplaint) {
  dm_.ReadData();
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
  EXPECT_EQ(bsp_.DecPl, 2);
  // A new database gives night from 22:00 to 06:00.
  EXPECT_EQ(bsp_.NightFrom, 22 * 60);
  EXPECT_EQ(bsp_.NightTo, 6 * 60);
  EXPECT_TRUE(bsp_.CreateUch);
}

TEST_F(DataModuleConstants, ReadDataReportsAWrongConstantAndGoesOn) {
  // 31 February is not a date. It gives exactly one warning quoting the text, the field stays
  // invalid, and the other constants still load.
  run("update SPCONST set CNST = '31.02.2024' where IDCONST = 'AVTWINTIMEFROM'");
  dm_.ReadData();
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].kind, msg::Kind::Warning);
  EXPECT_TRUE(messages_.messages[0].text.contains("31.02.2024"));
  EXPECT_FALSE(bsp_.WinTimeFrom.isValid());
  EXPECT_EQ(bsp_.NightFrom, 22 * 60);
}

TEST_F(DataModuleConstants, ReadConstWithoutCase) {
  // ReadConst matches the identifier regardless of case and trims trailing spaces; an unknown
  // identifier gives an empty string.
  run("update SPCONST set CNST = 'ООО \"Автобаза\"  ' where IDCONST = 'DIVISION'");
  EXPECT_EQ(dm_.ReadConst("division"), "ООО \"Автобаза\"");
  EXPECT_EQ(dm_.ReadConst("NOSUCHCONST"), "");
}

TEST_F(DataModuleConstants, CountReportUseCreatesThenCountsAndCommits) {
  // The first use creates the row with count 1. The next use raises it to 2 and replaces the name.
  // A counter that is not a number throws DbError and leaves the row as it was.
  dm_.CountReportUse("mmRjour", "Старое название");
  EXPECT_EQ(counter("mmRjour"), "1");  // seen from another transaction: committed
  dm_.CountReportUse("mmRjour", "Журнал движения автотранспорта");
  QString name;
  EXPECT_EQ(counter("mmRjour", &name), "2");
  EXPECT_EQ(name, "Журнал движения автотранспорта");

  run("insert into SPCONST values ('mmBad', 'Отчет', 'x')");
  EXPECT_THROW(dm_.CountReportUse("mmBad", "Отчет"), db::DbError);
  EXPECT_EQ(counter("mmBad"), "x");
}

}  // namespace

/*
 * Tests the fuel measured-remainders list and its editor against rows seeded in the fixture's
 * constructor. Pick opens the list modally, and the code registered with onNextModal runs while
 * that window is shown: it reads the window, then closes it, so Pick returns only after the
 * callback ends. An editor opened from the list is caught by a nested onNextModal, while a
 * standalone editor is driven through whileShown. stored() reads AVOSTF back, so the tests can
 * check what a save wrote and that a refused save wrote nothing.
 */
#include "app/bsp.h"
#include "app/datamodule.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "framework/ui/datefield.h"
#include "framework/ui/lookupbox.h"
#include "platform/database.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybills/fuel/ui/measuredremainders.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using testsupport::closeEditor;
using testsupport::onNextModal;
using testsupport::whileShown;

namespace {

// The working date of every test: rows 1 and 2 fall on it, and rows 3 and 4 fall on the days
// either side, so a list limited to this date shows two of the four rows.
const QDate kMay15(2024, 5, 15);

// The single message expected when the editor refuses a save.
const QString kRefused = QStringLiteral("Ошибка добавления/корректировки записи.");

// Subdivisions 1 and 2; the restricted user 2 is granted subdivision 1. Vehicles: 1 "А111АА"
// of subdivision 1, 2 "В222ВВ" of subdivision 2, 3 "Е333ЕЕ" of none. Measured remainders: 1
// vehicle 2 on 15.05 (40 l), 2 vehicle 1 on 15.05 (12,5 l), 3 vehicle 1 on 14.05 (7 l), 4
// vehicle 1 on 16.05 (9 l).
class MeasuredRemaindersTest : public testsupport::DataModuleFixture {
 protected:
  MeasuredRemaindersTest() {
    // The generator is set to the highest seeded key, so the next row added gets key 5, which the
    // add test expects both in the table and as the list's current key.
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'ГАЗ-3307')",
             "insert into AVMARK (MARK, NAME) values (2, 'КАМАЗ-5511')",
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (1, 0, 'Гараж')",
             "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (2, 0, 'Карьер')",
             "insert into USERS (USR, N, PASS, TYP, DEF) values (2, 'ПЕТРОВ', '', 1, '')",
             "insert into RIGHTS (USR, SUBDIV) values (2, 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(1, 0, 'А111АА', 1, 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(2, 0, 'В222ВВ', 2, 2)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values "
             "(3, 0, 'Е333ЕЕ', 1, NULL)",
             "insert into AVOSTF (OSTF, ACCDATE, CAR, LIT) values (1, DATE '2024-05-15', 2, 40)",
             "insert into AVOSTF (OSTF, ACCDATE, CAR, LIT) values (2, DATE '2024-05-15', 1, 12.5)",
             "insert into AVOSTF (OSTF, ACCDATE, CAR, LIT) values (3, DATE '2024-05-14', 1, 7)",
             "insert into AVOSTF (OSTF, ACCDATE, CAR, LIT) values (4, DATE '2024-05-16', 1, 9)",
             "set generator GEN_AVOSTF to 4",
         })
      run(QString::fromUtf8(s));
    // Registration and the working date are set here, before any test body calls Pick or builds an
    // editor.
    registerMeasuredRemainders();
    // A new row takes this date, and the list's date label shows it as 15.05.2024.
    bsp_.WorkDate = kMay15;
  }

  // The rows as the database holds them: key, date, vehicle, litres.
  QStringList stored() {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    // Ordering by key means value(i) is the row with key i+1 while keys stay consecutive, e.g.
    // value(4) is the added row 5.
    q.setSql("select OSTF, ACCDATE, CAR, LIT from AVOSTF order by OSTF");
    QStringList rows;
    for (q.open(); !q.eof(); q.next())
      rows << QStringLiteral("%1 %2 %3 %4")
                  .arg(q["OSTF"].asString(), q["ACCDATE"].asString(), q["CAR"].asString(),
                       q["LIT"].asString());
    return rows;
  }

  // The rows a list window shows, column by column.
  static QStringList shownRows(TfmAbstrLsRef0* list) {
    QStringList rows;
    QueryModel* m = list->grid()->queryModel();
    for (int r = 0; r < m->rowCount(); ++r)
      rows << QStringList{m->text(r, 0), m->text(r, 1), m->text(r, 2)}.join(QLatin1Char('|'));
    return rows;
  }
};

// Selects the item with the given key and emits activated, as a user's choice does. If keys
// repeat, the last match wins. The ASSERT ends only this helper, so callers continue after a
// missing key.
void choose(LookupBox* box, int key) {
  int at = -1;
  for (int i = 0; i < box->items().size(); ++i)
    if (box->items()[i].key == key) at = i;
  ASSERT_GE(at, 0) << key;
  box->combo()->setCurrentIndex(at);
  emit box->combo()->activated(at);
}

TEST_F(MeasuredRemaindersTest, ListsTheRemaindersOfTheWorkingDateOnly) {
  // Matches the seeded user 2, whose only right is subdivision 1, so only vehicle 1's row of the
  // working date stays visible.
  TUser restricted;
  restricted.usr = 2;
  restricted.typ = 1;
  struct Case {
    const char* who;
    TUser user;
    QStringList rows;
  };
  const Case cases[] = {
      {"administrator", TUser{}, {"А111АА|ГАЗ-3307|12,50", "В222ВВ|КАМАЗ-5511|40,00"}},
      {"restricted: vehicles of his subdivision", restricted, {"А111АА|ГАЗ-3307|12,50"}},
  };
  for (const Case& c : cases) {
    dm_.setUser(c.user);
    QString title;
    QString date;
    QStringList rows;
    onNextModal([&](QWidget* w) {
      auto* list = qobject_cast<TfmLsAostf*>(w);
      ASSERT_NE(list, nullptr);
      title = list->windowTitle();
      date = list->dateLabel()->text();
      rows = shownRows(list);
      list->reject();
    });
    // Pick returns -1 because the callback closes the list with reject and picks no row.
    EXPECT_EQ(Pick(pickers::kFuelRemainder, dm_.context(), 0, rights::kAll, false), -1) << c.who;
    EXPECT_EQ(title, "Фактические остатки в баках.") << c.who;
    EXPECT_EQ(date, "15.05.2024") << c.who;
    EXPECT_EQ(rows, c.rows) << c.who;
  }
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

TEST_F(MeasuredRemaindersTest, ANewRemainderStartsOnTheWorkingDateWithZeroLitres) {
  QString title;
  QString date;
  QString litres;
  QStringList rows;
  int current = -1;
  onNextModal([&](QWidget* w) {
    auto* list = qobject_cast<TfmLsAostf*>(w);
    ASSERT_NE(list, nullptr);
    onNextModal([&](QWidget* e) {
      auto* ed = qobject_cast<TfmEdAostf*>(e);
      ASSERT_NE(ed, nullptr);
      title = ed->windowTitle();
      date = static_cast<DateField*>(ed->dateBox())->text();
      litres = static_cast<QLineEdit*>(ed->litresBox())->text();
      // Vehicle 3 has no row on 15.05, so the save is not refused for a duplicate vehicle and day.
      choose(ed->vehicleBox(), 3);
      static_cast<QLineEdit*>(ed->litresBox())->setText("33,25");
      EXPECT_TRUE(ed->Save());
      closeEditor(ed);
    });
    // The add action opens the editor modally, so the nested callback runs and saves before the
    // next line reads the list.
    list->addAction_->trigger();
    rows = shownRows(list);
    // The list keeps the new row current, and its key 5 comes from the generator set in the
    // constructor.
    current = list->currentKey();
    list->reject();
  });
  Pick(pickers::kFuelRemainder, dm_.context(), 0, rights::kAll, false);
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
  EXPECT_EQ(title, "Фактические остатки в баках. Ввод новой записи.");
  EXPECT_EQ(date, "15.05.2024");
  EXPECT_EQ(litres, "0");
  EXPECT_EQ(stored().value(4), "5 15.05.2024 3 33,25");
  EXPECT_EQ(rows, QStringList({"А111АА|ГАЗ-3307|12,50", "В222ВВ|КАМАЗ-5511|40,00",
                               "Е333ЕЕ|ГАЗ-3307|33,25"}));
  EXPECT_EQ(current, 5);
}

// Traces: row 1 is vehicle 2 on 15.05, and choosing vehicle 1 collides with row 2. Row 3 is
// vehicle 1 on 14.05, and moving it to 15.05 also collides with row 2. Row 2 keeping its own
// vehicle and day is accepted.
TEST_F(MeasuredRemaindersTest, ARowWithoutAVehicleOrForAVehicleMeasuredThatDayIsRefused) {
  struct Case {
    const char* what;
    int key;  // 0: a new row
    int car;  // 0: left as it is
    const char* date;
    const char* litres;
    bool saved;
  };
  const Case cases[] = {
      {"new, without a vehicle", 0, 0, nullptr, "5", false},
      {"new, for a vehicle measured that day", 0, 1, nullptr, "5", false},
      {"edited onto a vehicle measured that day", 1, 1, nullptr, nullptr, false},
      {"edited onto a day its vehicle was measured", 3, 0, "15.05.2024", nullptr, false},
      {"edited litres of its own vehicle and day", 2, 0, nullptr, "13", true},
  };
  // Taken once. It still holds for every refused case, because the only case that writes is the
  // last one.
  const QStringList before = stored();
  ListSpec list = TfmLsAostf::describe(kMay15, nullptr, 2);
  list.Rights = rights::kAll;
  for (const Case& c : cases) {
    // Cleared so each case sees only the messages of its own save.
    messages_.messages.clear();
    // A fresh editor per case, so no choice or text carries over from the previous case.
    TfmEdAostf ed(dm_.context(), kMay15);
    bool saved = false;
    whileShown(
        ed, [&] { return ed.Execute(list, c.key); },
        [&] {
          // The focus a refusal gives back only shows in the active window.
          ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
          if (c.car) choose(ed.vehicleBox(), c.car);
          if (c.date) static_cast<DateField*>(ed.dateBox())->setText(c.date);
          if (c.litres) static_cast<QLineEdit*>(ed.litresBox())->setText(c.litres);
          saved = ed.Save();
          if (!saved) {
            // A refusal hands the focus back to the vehicle box.
            EXPECT_TRUE(ed.vehicleBox()->combo()->hasFocus()) << c.what;
          }
          closeEditor(&ed);
        });
    EXPECT_EQ(saved, c.saved) << c.what;
    if (c.saved) {
      EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
    } else {
      EXPECT_EQ(messages_.texts(), QStringList{kRefused}) << c.what;
      EXPECT_EQ(stored(), before) << c.what;
    }
  }
  // Only the accepted case changed the table: row 2 now holds 13 litres.
  EXPECT_EQ(stored().value(1), "2 15.05.2024 1 13");
}

}  // namespace

/*
 * Tests the vehicle books: the driver-pair rule on its own, then the vehicle, price and
 * vehicle-driver editors, the list windows and the menu commands against a test database.
 * VehicleTest adds sampleData, which commits two marks, two subdivisions, three drivers and two
 * vehicles. Editors run through whileShown: the first lambda calls Execute, and the second acts on
 * the shown window, calls Save and closes it. messages_ records every message shown, and its
 * answers list supplies replies to questions, so each case clears it first. Where the database is
 * read afterwards, the transaction is committed beforehand.
 */
#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "framework/ui/editwindow.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/listwindow.h"
#include "platform/database.h"
#include "platform/query.h"
#include "refs/ui/prices.h"
#include "refs/ui/registration.h"
#include "refs/ui/vehicledrivers.h"
#include "refs/ui/vehiclelists.h"
#include "refs/ui/vehicles.h"
#include "refs/vehiclerules.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using testsupport::closeEditor;
using testsupport::onNextModal;
using testsupport::whileShown;
using vehiclerules::DriverPair;
using vehiclerules::PairRefusal;

namespace {

class VehicleTest : public testsupport::FrameworkFixture {
 protected:
  // Two marks, two subdivisions, three drivers; vehicles 1 (Гараж) and 2 (Карьер).
  void sampleData() {
    sql("insert into AVMARK (MARK, NAME) values (1, 'ГАЗ-3307')");
    sql("insert into AVMARK (MARK, NAME) values (2, 'КАМАЗ-5511')");
    sql("insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (1, 0, 'Гараж')");
    sql("insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (2, 0, 'Карьер')");
    sql("insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
        "(1, 0, 1, 'Иванов И.И.', 'Иванов Иван Иванович')");
    sql("insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
        "(2, 0, 1, 'Петров П.П.', 'Петров Петр Петрович')");
    sql("insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
        "(3, 0, 2, 'Сидоров С.С.', 'Сидоров Сидор Сидорович')");
    sql("insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values (1, 0, 'А111АА', 1, 1)");
    sql("insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values (2, 0, 'В222ВВ', 2, 2)");
    // With the generator at 2, the next vehicle saved gets CAR 3, which the new-vehicle test
    // relies on.
    sql("set generator GEN_AVCAR to 2");
    base_.tr().commit();
  }
};

// Chooses a key in a lookup box as the person does.
void choose(QWidget* editor, const QString& field, int key) {
  // The box is found by the "dbe" prefix plus the field name; when several items share the key,
  // the last one is chosen.
  auto* box = editor->findChild<LookupBox*>(QStringLiteral("dbe") + field);
  ASSERT_NE(box, nullptr) << field.toStdString();
  int at = -1;
  for (int i = 0; i < box->items().size(); ++i)
    if (box->items()[i].key == key) at = i;
  ASSERT_GE(at, 0) << field.toStdString() << " " << key;
  box->combo()->setCurrentIndex(at);
  // setCurrentIndex does not emit activated, which Qt emits only for user interaction, so it is
  // emitted here to make the editor react as it would to a person.
  emit box->combo()->activated(at);
}

TEST(VehicleDriverRule, RefusesMissingSecondFirstAndRepeatedDrivers) {
  // The vehicle has driver 1 as its first driver (pair 10) and driver 2 as another (pair 11).
  const QList<DriverPair> pairs = {{10, 1, true}, {11, 2, false}};
  struct Case {
    const char* what;
    DriverPair pair;
    PairRefusal expected;
  };
  // For example, a new pair with driver 3 marked first is refused because pair 10 is already
  // first, whereas pair 10 saved again as first passes because the first driver is that same pair.
  const Case cases[] = {
      {"no driver", {0, 0, false}, PairRefusal::NoDriver},
      {"no driver, as first", {0, 0, true}, PairRefusal::NoDriver},
      {"a second first driver", {0, 3, true}, PairRefusal::SecondFirstDriver},
      {"another pair made first", {11, 2, true}, PairRefusal::SecondFirstDriver},
      {"a repeated driver", {0, 2, false}, PairRefusal::RepeatedDriver},
      {"a pair changed to a driver already attached", {11, 1, false}, PairRefusal::RepeatedDriver},
      {"a new other driver", {0, 3, false}, PairRefusal::None},
      {"the first pair saved again as first", {10, 1, true}, PairRefusal::None},
      {"the other pair given a new driver", {11, 3, false}, PairRefusal::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vehiclerules::checkDriverPair(c.pair, pairs), c.expected) << c.what;
  // With no pairs attached, nothing can conflict, so even a new first driver passes.
  EXPECT_EQ(vehiclerules::checkDriverPair({0, 1, true}, {}), PairRefusal::None);
}

TEST_F(VehicleTest, DriverPairEditorRefusesAndWritesThePairOfTheChosenVehicle) {
  sampleData();
  sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 1, 1, 1)");
  sql("set generator GEN_AVFASTENING to 1");
  base_.tr().commit();
  ListSpec list = vehiclebooks::vehicleDrivers(1);
  list.Rights = 15;
  struct Case {
    int driver;
    bool first;
    bool saved;
  };
  // Driver 2 as first is refused because driver 1 is first already, driver 1 again is refused as a
  // repeat, and driver 2 as another driver is saved.
  for (const Case c : {Case{2, true, false}, Case{1, false, false}, Case{2, false, true}}) {
    messages_.messages.clear();
    TfmEdAcarf ed(ctx_, 1);
    whileShown(
        ed, [&] { return ed.Execute(list, 0); },
        [&] {
          choose(&ed, "DRIVER", c.driver);
          // A second click undoes the first one, so only the first-driver cases leave the box
          // changed from its starting state.
          ed.firstDriverBox()->click();
          if (!c.first) ed.firstDriverBox()->click();
          EXPECT_EQ(ed.Save(), c.saved) << c.driver;
          closeEditor(&ed);
        });
    if (c.saved) {
      EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
    } else {
      // Both refusals show the same plain message, whatever the reason.
      ASSERT_EQ(messages_.texts(), QStringList{"Ошибка добавления/корректировки записи."});
      EXPECT_EQ(messages_.messages[0].kind, msg::Kind::Plain);
    }
  }
  base_.tr().commit();
  // Two pairs remain: the one inserted above and the single saved case.
  EXPECT_EQ(count("select count(*) from AVFASTENING"), 2);
  EXPECT_EQ(count("select count(*) from AVFASTENING where CAR=1 and DRIVER=2 and FIRSTDR=0"), 1);
}

TEST_F(VehicleTest, NewVehicleWithOnlyItsNumberGetsZerosAndTheTriggersRows) {
  sampleData();
  ListSpec list = vehiclebooks::vehicles(nullptr);
  list.Rights = 15;
  TfmEdAcar ed(ctx_);
  int key = 0;
  whileShown(
      ed, [&] { return ed.Execute(list, 0); },
      [&] {
        EXPECT_EQ(ed.windowTitle(), "Автомобили. Ввод новой записи.");
        ed.nameEdit()->setText("С333СС");
        EXPECT_TRUE(ed.Save()) << messages_.texts().join("|").toStdString();
        // The key is read before closing, while the editor still holds it; 3 follows from the
        // generator set in sampleData.
        key = ed.savedKey().toInt();
        closeEditor(&ed);
      });
  base_.tr().commit();
  ASSERT_EQ(key, 3);
  db::Query car(base_.db(), &base_.tr());
  car.setSql("select * from AVCAR where CAR = 3");
  car.open();
  ASSERT_FALSE(car.isEmpty());
  EXPECT_EQ(car["STNUMBER"].asString(), "С333СС");
  // Every numeric field not typed is stored as 0 and not null, and the text fields below as empty
  // strings.
  for (const char* field : {"SUBDIV", "CLIENT", "ROUTE",   "FUEL",   "CODFC",   "TRAILER", "KIND",
                            "MARK",   "HBREAK", "MBREAK",  "HIN",    "MINUTIN", "HOUT",    "MOUT",
                            "KMNORM", "HNORM",  "KMLIMIT", "HLIMIT", "STKM",    "STHOURS", "ZDNKOD",
                            "POWR",   "TWO",    "TMOTO",   "WEIGHT", "TONNAGE", "DISMISS"}) {
    EXPECT_FALSE(car[field].isNull()) << field;
    EXPECT_EQ(car[field].asDouble(), 0.0) << field;
  }
  for (const char* field : {"VIN", "MODELTC", "TYPETC", "CATEGORY"}) {
    EXPECT_FALSE(car[field].isNull()) << field;
    EXPECT_EQ(car[field].asString(), "") << field;
  }
  EXPECT_EQ(car["INVENT"].asString(), "-");
  car.close();
  // The trigger: the price row, the base norm row and a neutral row per coefficient ("Зима").
  EXPECT_EQ(count("select count(*) from AVPRICE where CAR = 3"), 1);
  EXPECT_EQ(count("select count(*) from AVNORMFUEL where CAR = 3 and KFN = 0"), 1);
  EXPECT_EQ(count("select count(*) from AVNORMFUEL where CAR = 3 and KFN = 1 and KF = 0"), 1);
}

TEST_F(VehicleTest, AVehicleIsNotItsOwnTrailer) {
  sampleData();
  ListSpec list = vehiclebooks::vehicles(nullptr);
  list.Rights = 15;
  struct Case {
    int trailer;
    bool saved;
    QString mark;
  };
  // The refused case runs first, so the check on TRAILER can rely on it still being 0 at that
  // point.
  for (const Case& c : {Case{1, false, "ГАЗ-3307"}, Case{2, true, "КАМАЗ-5511"}}) {
    messages_.messages.clear();
    TfmEdAcar ed(ctx_);
    whileShown(
        ed, [&] { return ed.Execute(list, 1); },
        [&] {
          choose(&ed, "TRAILER", c.trailer);
          // The mark shown belongs to the chosen trailer, so it changes even when the save is then
          // refused.
          EXPECT_EQ(ed.trailerMarkText(), c.mark);
          EXPECT_EQ(ed.Save(), c.saved);
          closeEditor(&ed);
        });
    base_.tr().commit();
    if (c.saved) {
      EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
    } else {
      EXPECT_EQ(messages_.texts(), QStringList{vehiclerules::kOwnTrailer});
    }
    // A refused save leaves TRAILER at 0, which is what sampleData leaves it at.
    EXPECT_EQ(scalar("select TRAILER from AVCAR where CAR = 1").toInt(), c.saved ? c.trailer : 0);
  }
}

TEST_F(VehicleTest, TheScheduleTakesHoursAndMinutesOfADayOnly) {
  sampleData();
  ListSpec list = vehiclebooks::vehicles(nullptr);
  list.Rights = 15;
  // Minutes must lie from 0 to 59 and hours from 0 to 23; for example, 60 minutes and 24 hours are
  // refused, while 59 and 23 are taken.
  const struct {
    const char* field;
    const char* typed;
    bool saved;
  } cases[] = {
      {"MINUTIN", "75", false}, {"MOUT", "60", false}, {"MBREAK", "59", true},
      {"HIN", "24", false},     {"HOUT", "23", true},  {"HBREAK", "-1", false},
      {"MINUTIN", "0", true},
  };
  for (const auto& c : cases) {
    messages_.messages.clear();
    TfmEdAcar ed(ctx_);
    whileShown(
        ed, [&] { return ed.Execute(list, 1); },
        [&] {
          auto* box = qobject_cast<QLineEdit*>(ed.fieldWidget(c.field));
          ASSERT_NE(box, nullptr) << c.field;
          box->setFocus();
          box->setText(c.typed);
          EXPECT_EQ(ed.Save(), c.saved) << c.field << " " << c.typed;
          if (!c.saved) {
            // After a refusal, focus goes back to the wrong box; the check is skipped when the
            // window is not active and so cannot hold focus.
            EXPECT_TRUE(box->hasFocus() || !ed.isActiveWindow()) << c.field;
          }
          closeEditor(&ed);
        });
    base_.tr().commit();
    EXPECT_EQ(messages_.messages.empty(), c.saved) << c.field << " " << c.typed;
    if (!c.saved && !messages_.messages.empty()) {
      // The refusal message quotes the typed value.
      EXPECT_TRUE(messages_.messages[0].text.contains(c.typed)) << c.field;
    }
    const QVariant stored = scalar(QString("select %1 from AVCAR where CAR = 1").arg(c.field));
    // Each case opens vehicle 1 afresh and checks only its own field, so the stored value equals
    // the typed text exactly when the save went through.
    EXPECT_EQ(stored.isValid() && stored.toString() == c.typed, c.saved) << c.field;
  }
}

TEST_F(VehicleTest, ASecondVehicleInServiceUnderTheSameNumberIsAskedAbout) {
  sampleData();
  // Vehicle 3 is out of service (DISMISS 1), so its number must not raise the question.
  sql("insert into AVCAR (CAR, DISMISS, STNUMBER, MARK, SUBDIV) values (3, 1, 'Е555ЕЕ', 1, 1)");
  sql("set generator GEN_AVCAR to 3");
  base_.tr().commit();
  ListSpec list = vehiclebooks::vehicles(nullptr);
  list.Rights = 15;
  const struct {
    const char* number;
    std::optional<msg::Button> asked;  // the answer given, when there is a question
    bool saved;
  } cases[] = {
      {"в222вв ", msg::No, false},  // letter case and blanks do not make another number
      {"В222ВВ", msg::Yes, true},
      {"Е555ЕЕ", std::nullopt, true},  // taken out of the list: not in service
  };
  for (const auto& c : cases) {
    messages_.messages.clear();
    // The answer is queued before the editor opens so that the confirmation shown during Save
    // takes it.
    if (c.asked) messages_.answers = {*c.asked};
    TfmEdAcar ed(ctx_);
    bool saved = false;
    whileShown(
        ed, [&] { return ed.Execute(list, 0); },
        [&] {
          ed.nameEdit()->setText(c.number);
          saved = ed.Save();
          closeEditor(&ed);
        });
    base_.tr().commit();
    EXPECT_EQ(saved, c.saved) << c.number;
    if (c.asked) {
      ASSERT_EQ(messages_.messages.size(), 1u) << c.number;
      EXPECT_EQ(messages_.messages[0].kind, msg::Kind::Confirmation);
      EXPECT_EQ(messages_.messages[0].text, vehiclerules::duplicateStateNumberQuestion(c.number));
    } else {
      EXPECT_TRUE(messages_.messages.empty()) << c.number;
    }
  }
  // Vehicle 2 and the vehicle saved after the Yes answer are both in service under the same
  // number.
  EXPECT_EQ(count("select count(*) from AVCAR where DISMISS=0 and STNUMBER='В222ВВ'"), 2);
  // Saving the vehicle again without touching its number asks nothing.
  messages_.messages.clear();
  // This opens the existing vehicle 2 and changes only its weight, so the duplicate number is not
  // asked about again.
  TfmEdAcar ed(ctx_);
  whileShown(
      ed, [&] { return ed.Execute(list, 2); },
      [&] {
        auto* weight = qobject_cast<QLineEdit*>(ed.fieldWidget("WEIGHT"));
        weight->setText("7,5");
        EXPECT_TRUE(ed.Save());
        closeEditor(&ed);
      });
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

TEST_F(VehicleTest, MoneyAndTheDepreciationRateShowTwoDecimals) {
  sampleData();
  sql("update AVCAR set NORMA = 12.5 where CAR = 1");
  sql("update AVPRICE set HOURS = 350, KM = 12.3 where CAR = 1");
  base_.tr().commit();
  ListSpec vehicles = vehiclebooks::vehicles(nullptr);
  vehicles.Rights = 15;
  TfmEdAcar car(ctx_);
  whileShown(
      car, [&] { return car.Execute(vehicles, 1); },
      [&] {
        // The stored 12.5 is shown with two decimals and a comma, as are the price fields below.
        EXPECT_EQ(qobject_cast<QLineEdit*>(car.fieldWidget("NORMA"))->text(), "12,50");
        closeEditor(&car);
      });
  ListSpec prices = vehiclebooks::prices();
  prices.Rights = 5;
  TfmEdAcarp price(ctx_);
  whileShown(
      price, [&] { return price.Execute(prices, 1); },
      [&] {
        EXPECT_EQ(qobject_cast<QLineEdit*>(price.fieldWidget("HOURS"))->text(), "350,00");
        EXPECT_EQ(qobject_cast<QLineEdit*>(price.fieldWidget("KM"))->text(), "12,30");
        closeEditor(&price);
      });
}

// The kinds of communication and carriage a new waybill of the vehicle starts with: chosen by
// name, stored as their numbers (0: not chosen), shown again by name.
TEST_F(VehicleTest, TheKindsOfCommunicationAndCarriageAreSavedAndReadAgain) {
  sampleData();
  ListSpec vehicles = vehiclebooks::vehicles(nullptr);
  vehicles.Rights = 15;
  const struct {
    int communication;
    int carriage;
    const char* shownCommunication;
    const char* shownCarriage;
  } cases[] = {
      {3, 3, "междугородное", "такси"},
      {0, 5, "не выбран", "для собственных нужд"},
      {4, 1, "международное", "регулярная"},
  };
  {
    TfmEdAcar car(ctx_);
    whileShown(
        car, [&] { return car.Execute(vehicles, 1); },
        [&] {
          auto* communication = qobject_cast<QComboBox*>(car.fieldWidget("COMMKIND"));
          auto* carriage = qobject_cast<QComboBox*>(car.fieldWidget("CARRKIND"));
          ASSERT_TRUE(communication && carriage);
          // A null COMMKIND leaves the box with no current item instead of showing the 0 item.
          EXPECT_EQ(communication->currentIndex(), -1);  // null: nothing shown
          QStringList names;
          for (int i = 0; i < carriage->count(); ++i) names << carriage->itemText(i);
          EXPECT_EQ(names.join('|'),
                    "не выбран|регулярная|заказная|такси|грузовая|для собственных нужд");
          closeEditor(&car);
        });
  }
  // Each case overwrites the previous one on vehicle 1 and then reopens it, so the names shown are
  // read back from the stored numbers; communication 0 is shown as the not-chosen item.
  for (const auto& c : cases) {
    TfmEdAcar car(ctx_);
    whileShown(
        car, [&] { return car.Execute(vehicles, 1); },
        [&] {
          auto* communication = qobject_cast<QComboBox*>(car.fieldWidget("COMMKIND"));
          auto* carriage = qobject_cast<QComboBox*>(car.fieldWidget("CARRKIND"));
          communication->setCurrentIndex(communication->findData(c.communication));
          carriage->setCurrentIndex(carriage->findData(c.carriage));
          EXPECT_TRUE(car.Save()) << messages_.texts().join("|").toStdString();
          closeEditor(&car);
        });
    EXPECT_EQ(
        count("select count(*) from AVCAR where CAR = 1 and COMMKIND = " +
              QString::number(c.communication) + " and CARRKIND = " + QString::number(c.carriage)),
        1)
        << c.shownCarriage;
    TfmEdAcar again(ctx_);
    whileShown(
        again, [&] { return again.Execute(vehicles, 1); },
        [&] {
          EXPECT_EQ(qobject_cast<QComboBox*>(again.fieldWidget("COMMKIND"))->currentText(),
                    QString::fromUtf8(c.shownCommunication));
          EXPECT_EQ(qobject_cast<QComboBox*>(again.fieldWidget("CARRKIND"))->currentText(),
                    QString::fromUtf8(c.shownCarriage));
          closeEditor(&again);
        });
  }
}

TEST_F(VehicleTest, VehicleListShowsTheCurrentRowAndDeleteTakesTheVehicleOut) {
  sampleData();
  sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 1, 1, 1)");
  sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (2, 2, 1, 0)");
  base_.tr().commit();
  TfmLsAcar w(ctx_, nullptr);
  whileShown(
      w, [&] { return w.Execute(1, 15, false); },
      [&] {
        EXPECT_EQ(w.windowTitle(), "Автомобили.");
        EXPECT_EQ(w.grid()->queryModel()->rowCount(), 2);
        EXPECT_EQ(w.subdivisionText(), "Гараж");
        EXPECT_EQ(w.firstDriverText(), "Иванов Иван Иванович");
        EXPECT_EQ(w.otherDriverText(), "Петров Петр Петрович");
        EXPECT_EQ(w.grid()->queryModel()->text(0, 1), "ГАЗ-3307");
        messages_.answers = {msg::Yes};
        // The queued Yes answers the delete question; afterwards the row list, the current key and
        // the detail texts must all follow on to vehicle 2, which has no first driver.
        w.DelActionExecute();
        EXPECT_EQ(w.grid()->queryModel()->rowCount(), 1);
        EXPECT_EQ(w.currentKey(), 2);
        EXPECT_EQ(w.subdivisionText(), "Карьер");
        EXPECT_EQ(w.firstDriverText(), "");
      });
  // Deleting only sets DISMISS to 1: the vehicle row and its price row both stay.
  EXPECT_EQ(count("select DISMISS from AVCAR where CAR = 1"), 1);
  EXPECT_EQ(count("select count(*) from AVPRICE where CAR = 1"), 1);
}

TEST_F(VehicleTest, RestrictedUserSeesTheVehiclesOfHisSubdivisions) {
  sampleData();
  // The restricted user is given subdivision 2 here, so only vehicle 2 is expected for him, while
  // the null user and the administrator see both vehicles.
  sql("insert into RIGHTS (USR, SUBDIV) values (2, 2)");
  base_.tr().commit();
  TUser administrator;
  administrator.usr = 1;
  TUser restricted;
  restricted.usr = 2;
  restricted.typ = 1;
  struct Case {
    const TUser* user;
    QStringList numbers;
  };
  for (const Case& c :
       {Case{nullptr, {"А111АА", "В222ВВ"}}, Case{&administrator, {"А111АА", "В222ВВ"}},
        Case{&restricted, {"В222ВВ"}}}) {
    TfmLsAcar w(ctx_, c.user);
    whileShown(
        w, [&] { return w.Execute(0, 1, false); },
        [&] {
          QStringList shown;
          QueryModel* m = w.grid()->queryModel();
          for (int r = 0; r < m->rowCount(); ++r) shown << m->text(r, 0);
          EXPECT_EQ(shown, c.numbers);
        });
  }
}

TEST_F(VehicleTest, PriceListEditsOnlyPricesAndNeverAddsOrDeletes) {
  sampleData();
  // The books are registered so that PickPrice opens the registered price list window.
  registerVehicleBooks();
  int rows = -1;
  onNextModal([&](QWidget* modal) {
    auto* w = qobject_cast<TfmAbstrLsRef*>(modal);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Расценки на работу автотранспорта.");
    rows = w->grid()->queryModel()->rowCount();
    EXPECT_FALSE(w->addAction_->isEnabled());
    EXPECT_FALSE(w->delAction_->isEnabled());
    EXPECT_TRUE(w->editAction_->isEnabled());
    // Delete is disabled, so this call only produces the no-access message checked after the
    // picker returns; the counts below show nothing was removed.
    w->DelActionExecute();  // with the right to delete it would take the vehicle itself
    onNextModal([&](QWidget* editor) {
      // The cast relies on the next modal being the price editor opened by EditActionExecute.
      auto* ed = static_cast<TfmEdAcarp*>(editor);
      EXPECT_EQ(ed->vehicleText(), "А111АА ГАЗ-3307");
      static_cast<QLineEdit*>(ed->fieldWidget("HOURS"))->setText("250,5");
      EXPECT_TRUE(ed->Save()) << messages_.texts().join("|").toStdString();
      closeEditor(ed);
    });
    w->EditActionExecute();
    // After saving, the grid shows the new hours value with two decimals.
    EXPECT_EQ(w->grid()->queryModel()->text(0, 2), "250,50");
    EXPECT_EQ(w->grid()->queryModel()->text(0, 3), "0,00");  // empty prices are stored as 0
    w->reject();
  });
  // The list is rejected in the callback, so no key is picked; there are 2 rows, one price row per
  // vehicle in sampleData.
  EXPECT_EQ(PickPrice(ctx_, 0, 15, false), -1);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(messages_.texts(), QStringList({"Нет доступа к выполнению операции."}));
  EXPECT_EQ(count("select count(*) from AVCAR"), 2);
  EXPECT_EQ(count("select count(*) from AVPRICE"), 2);
  EXPECT_EQ(scalar("select HOURS from AVPRICE where CAR = 1").toDouble(), 250.5);
  EXPECT_EQ(scalar("select STNUMBER from AVCAR where CAR = 1").toString().trimmed(), "А111АА");
}

TEST_F(VehicleTest, VehicleDriverListOpensOnTheChosenVehicle) {
  sampleData();
  sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 1, 1, 1)");
  sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (2, 2, 1, 0)");
  sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (3, 3, 2, 1)");
  base_.tr().commit();
  TfmLsAcarf w(ctx_, 1);
  whileShown(
      w, [&] { return w.Execute(0, 15, false); },
      [&] {
        EXPECT_EQ(w.windowTitle(), "Машина-Водитель.");
        EXPECT_EQ(w.vehicleText(), "А111АА ГАЗ-3307");
        QueryModel* m = w.grid()->queryModel();
        // Only the two pairs of vehicle 1 are listed; pair 3 belongs to vehicle 2.
        ASSERT_EQ(m->rowCount(), 2);
        EXPECT_EQ(m->text(0, 0), "Иванов Иван Иванович");
        auto* marks = qobject_cast<QStyledItemDelegate*>(w.grid()->itemDelegateForColumn(1));
        ASSERT_NE(marks, nullptr);
        // The text is taken from the column's delegate, not from the model, because the delegate
        // turns the stored first-driver flag into a mark for the first driver and into nothing for
        // the others.
        auto shown = [&](int row) {
          return marks->displayText(w.grid()->model()->index(row, 1).data(), QLocale());
        };
        EXPECT_EQ(shown(0), QString(QChar(0x2713)));
        EXPECT_EQ(shown(1), "");
      });
}

TEST_F(VehicleTest, MenuItemsOpenTheListsOfTheChosenVehicleAndUser) {
  sampleData();
  sql("insert into RIGHTS (USR, SUBDIV) values (2, 2)");
  sql("insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 3, 2, 1)");
  sql("insert into AVDOPNORM (DNORM, CAR, LIT, N) values (1, 2, 1.5, 'Отопитель')");
  sql("insert into AVDOPNORM (DNORM, CAR, LIT, N) values (2, 1, 2, 'Насос')");
  sql("insert into AVWINTIRE (WINTIRE, CAR, TIMEFROM) values (1, 2, '2024-11-01')");
  base_.tr().commit();
  registerVehicleBooks();
  // The menu asks for the vehicle first; here it is chosen already.
  commands::ScopedTarget ask(commands::targets::kAskTaskParams,
                             [](const commands::CommandContext&) { return true; });
  TBsp bsp;
  bsp.Car = 2;
  // A separate data module is built on the local bsp and connected to the test database, because
  // runCommand takes a data module and a bsp of its own.
  TDM dm(dir_.filePath("dm.ini"), bsp);
  const testsupport::Target server = testsupport::target();
  dm.DB.setDatabaseName(base_.path());
  dm.DB.setLogin(server.user, server.password);
  dm.DB.connect();
  TUser administrator;
  administrator.usr = 1;
  TUser restricted;
  restricted.usr = 2;
  restricted.typ = 1;
  struct Case {
    const char* target;
    const TUser* user;
    QString caption;
    QString firstRow;
    int rows;
  };
  // Each list must be narrowed to vehicle 2: its single driver pair, its additional norm and not
  // vehicle 1's, and its winter period; the restricted user's vehicle list holds only vehicle 2.
  const Case cases[] = {
      {"PickVehicleDriver", &administrator, "Машина-Водитель.", "Сидоров Сидор Сидорович", 1},
      {"PickAdditionalNorm", &administrator,
       "Дополнительные нормы расхода ГСМ для КАМАЗ-5511 В222ВВ", "Отопитель", 1},
      {"PickWinterPeriod", &administrator, "Работа зимних шин", "01.11.2024", 1},
      {"PickVehicle", &administrator, "Автомобили.", "А111АА", 2},
      {"PickVehicle", &restricted, "Автомобили.", "В222ВВ", 1},
  };
  for (const Case& c : cases) {
    const commands::CommandDef* item = nullptr;
    // Commands are found by target name; if several share a name, the last one is used.
    for (const commands::CommandDef& d : commands::commandTable())
      if (d.target.name() == QLatin1String(c.target)) item = &d;
    ASSERT_NE(item, nullptr) << c.target;
    int rows = -1;
    onNextModal([&](QWidget* modal) {
      auto* w = qobject_cast<TfmAbstrLsRef*>(modal);
      ASSERT_NE(w, nullptr) << c.target;
      EXPECT_EQ(w->windowTitle(), c.caption);
      rows = w->grid()->queryModel()->rowCount();
      EXPECT_EQ(w->grid()->queryModel()->text(0, 0), c.firstRow) << c.target;
      w->reject();
    });
    EXPECT_EQ(commands::runCommand(*item, dm, bsp, *c.user, nullptr), commands::Outcome::Done)
        << c.target;
    EXPECT_EQ(rows, c.rows) << c.target;
  }
  // None of the commands may show a message.
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

}  // namespace

#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/ui/fmtools.h"
#include "app/user.h"
#include "framework/ui/fieldbinding.h"
#include "platform/query.h"
#include "shell/registration.h"
#include "support/datamodulefixture.h"
#include "support/messagerecorder.h"
#include "support/modal.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include <optional>

using testsupport::MessageRecorder;
using testsupport::onNextModal;
using testsupport::TestDatabase;
using F = TaskField;

namespace {

// ------------------------------------------------------------------------------ the mask

QList<F> enabledFields(const ParamMask& m) {
  QList<F> out;
  for (F f : allTaskFields())
    if (m.enabled(f)) out << f;
  return out;
}

// A set holds the fields it is made of, in the order of the window whatever the order written,
// and offers their keys.
TEST(ParamMask, EachFieldSwitchesItsOwn) {
  using namespace commands;
  const struct {
    ParamMask mask;
    QList<F> enabled;
    unsigned keys;
  } cases[] = {
      {{F::Car}, {F::Car}, kCar},
      {{F::PeriodTo, F::PeriodFrom}, {F::PeriodFrom, F::PeriodTo}, 0},
      {{F::WorkDate}, {F::WorkDate}, 0},
      {{F::Subdivision, F::Car, F::VehicleType, F::WorkDate},
       {F::WorkDate, F::Car, F::VehicleType, F::Subdivision},
       kCar | kAvk | kSubdiv},
      {{F::Object, F::FillKind, F::Fuel, F::Client, F::Subdivision, F::VehicleType, F::Car,
        F::Driver, F::PeriodTo, F::PeriodFrom, F::WorkDate},
       {F::WorkDate, F::PeriodFrom, F::PeriodTo, F::Driver, F::Car, F::VehicleType, F::Subdivision,
        F::Client, F::Fuel, F::FillKind, F::Object},
       kDriver | kCar | kAvk | kSubdiv | kClient | kFuel | kGsmT | kObj},
      {{F::Battery, F::Tire}, {F::Tire, F::Battery}, kTire | kAkb},
      {ParamMask::all(), QList<F>(allTaskFields().begin(), allTaskFields().end()),
       kDriver | kCar | kAvk | kSubdiv | kClient | kTire | kAkb | kFuel | kGsmT | kObj},
      // Two sets joined; a field written twice is there once.
      {ParamMask{F::PeriodFrom} | ParamMask{F::WorkDate}, {F::WorkDate, F::PeriodFrom}, 0},
      {{}, {}, 0},
      {{F::Object, F::Object}, {F::Object}, kObj},
  };
  for (const auto& c : cases) {
    const ParamMask& m = c.mask;
    EXPECT_EQ(enabledFields(m), c.enabled) << c.mask.text().toStdString();
    EXPECT_EQ(m.offeredKeys(), c.keys) << c.mask.text().toStdString();
  }
}

TEST(ParamMask, EveryCommandCanChooseTheKeysItRequires) {
  const ProgramRegistration registered;  // the reports declare their parameters
  int withMask = 0;
  for (const commands::CommandDef& c : commands::commandTable()) {
    const unsigned required = c.requiredAll | c.requiredAny;
    if (required == 0) continue;
    ASSERT_FALSE(c.mask().isEmpty()) << c.name.toStdString();
    ++withMask;
    const ParamMask m(c.mask());
    EXPECT_EQ(m.offeredKeys() & required, required) << c.name.toStdString();
    // The dispatcher reads the same mask the same way.
    for (unsigned bit = commands::kDriver; bit <= commands::kObj; bit <<= 1)
      EXPECT_EQ(commands::maskOffers(c.mask(), commands::Key(bit)), (m.offeredKeys() & bit) != 0)
          << c.name.toStdString() << " " << bit;
  }
  EXPECT_GT(withMask, 0);
}

TEST(ParamMask, PickersAndTheirRights) {
  const struct {
    F field;
    const char* picker;
    int rights;
    const char* constant;
  } cases[] = {
      {F::Driver, "PickDriver", 15, "AVTDRIVER"},
      {F::Car, "PickVehicle", 15, "AVTCAR"},
      {F::VehicleType, "PickVehicleType", 15, "AVTAVK"},
      {F::Subdivision, "PickSubdivision", 15, "AVTSUBDIV"},
      {F::Client, "PickClient", 15, "AVTCLIENT"},
      {F::Tire, "PickTire", 15, "AVTTIRE"},
      {F::Battery, "PickBattery", 15, "AVTAKB"},
      {F::Fuel, "PickFuel", 15, "AVTFUEL"},
      {F::FillKind, "PickFillKind", 1, "AVTGSMT"},
      {F::Object, "PickObject", 1, "AVTOBJ"},
  };
  for (const auto& c : cases) {
    const TaskFieldInfo& info = taskFieldInfo(c.field);
    EXPECT_EQ(info.picker.name(), c.picker);
    EXPECT_EQ(info.pickerRights, c.rights) << c.picker;
    EXPECT_EQ(info.constant, c.constant) << c.picker;
  }
}

// ------------------------------------------------------------------------------ with a database

// Subdivisions 1 and 2; the restricted user 2 may see 1. Vehicle 2 (subdivision 1) has driver 3
// as its first driver (driver 2 is attached but not first); vehicle 1 has none. Tires 1 and 2
// are on vehicle 2, tire 3 on vehicle 1, tire 4 on vehicle 2 written off.
const char* const kFixture[] = {
    "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (1, 0, 'Цех 1')",
    "insert into AVSUBDIV (SUBDIV, DISMISS, NAME) values (2, 0, 'Цех 2')",
    "insert into USERS (USR, N, PASS, TYP, DEF) values (2, 'Петров', '', 1, 'Механик')",
    "insert into USERS (USR, N, PASS, TYP, DEF) values (3, 'Сидоров', '', 1, 'Диспетчер')",
    "insert into RIGHTS (USR, SUBDIV) values (2, 1)",
    "insert into AVMARK (MARK, NAME) values (1, 'ГАЗ-3307')",
    "insert into AVMARK (MARK, NAME) values (2, 'КАМАЗ-5511')",
    "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER) values (1, 0, 2, 1, 'А001АА')",
    "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER) values (2, 0, 1, 2, 'В002ВВ')",
    "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER) values (3, 0, null, null, 'С003СС')",
    "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
    "(1, 0, 2, 'Иванов', 'Иванов Иван')",
    "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
    "(2, 0, 1, 'Петров', 'Петров Петр')",
    "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
    "(3, 0, 0, 'Сидоров', 'Сидоров Сидор')",
    "insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 2, 2, 0)",
    "insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (2, 3, 2, 1)",
    "insert into AVTIRE (TIRE, CAR, NAME, SERIAL, DISMISS) values (1, 2, 'Кама-310', 'S1', 0)",
    "insert into AVTIRE (TIRE, CAR, NAME, SERIAL, DISMISS) values (2, 2, 'Кама-310', 'S2', 0)",
    "insert into AVTIRE (TIRE, CAR, NAME, SERIAL, DISMISS) values (3, 1, 'Я-245', 'S3', 0)",
    "insert into AVTIRE (TIRE, CAR, NAME, SERIAL, DISMISS) values (4, 2, 'Я-245', 'S4', 1)",
    "insert into AVAKB (AKB, CAR, NAME, NUMBER, DISMISS) values (1, 2, '6СТ-190', 'N1', 0)",
    "insert into AVOBJ (AVOBJ, NAME) values (1, 'Котельная')",
    "insert into AVOBJ (AVOBJ, NAME) values (11, 'Склад')",
};

class TaskParamsTest : public testsupport::DataModuleFixture {
 protected:
  TaskParamsTest() {
    for (const char* s : kFixture) run(s);
    admin_.usr = 1;
    restricted_.usr = 2;
    restricted_.typ = 1;
    bsp_.WorkDate = QDate(2024, 3, 15);
    bsp_.Dt1 = QDate(2024, 3, 1);
    bsp_.Dt2 = QDate(2024, 3, 31);
  }

  // A choice as this workstation keeps it in its settings file; nullopt when none is kept.
  std::optional<QString> kept(const QString& id) {
    IniFile own(dm_.ini().path());
    if (!own.hasKey(kChoicesSection, id)) return std::nullopt;
    return own.readString(kChoicesSection, id);
  }
  // A constant as another workstation reads it; nullopt when there is no row.
  std::optional<QString> constant(const QString& id) {
    db::Query q(base_.db());
    q.setSql("select CNST from SPCONST where IDCONST=:ID");
    q.param("ID").setString(id);
    q.open();
    std::optional<QString> v;
    if (!q.isEmpty()) v = q.field(0).asString();
    base_.tr().commit();
    return v;
  }
  QList<int> keys(const QList<LookupItem>& items) {
    QList<int> out;
    for (const LookupItem& i : items) out << i.key;
    return out;
  }
  QList<int> listKeys(F f, const TUser& u) {
    db::Query q(base_.db());
    q.setSql(taskListSql(f, u));
    q.open();
    const FieldSpec spec = taskLookupSpec(f, u);
    const QList<int> out = keys(lookup::items(q, spec.lookupKeyField, spec.lookupNameField));
    base_.tr().commit();
    return out;
  }
  QList<int> searchKeys(F f, const TUser& u) {
    const FieldSpec spec = taskLookupSpec(f, u);
    db::Query q(base_.db());
    q.setSql(lookup::searchSql(spec.lookupTable, spec.lookupKeyField, spec.lookupNameField,
                               spec.lookupCondition));
    for (const QString& name : q.paramNames()) q.param(name).setString("%");
    q.open();
    const QList<int> out = keys(lookup::items(q, spec.lookupKeyField, spec.lookupNameField));
    base_.tr().commit();
    return out;
  }

  TUser admin_;
  TUser restricted_;
};

TEST_F(TaskParamsTest, ListsAndSearchesFollowTheRightsRule) {
  TUser noRights;
  noRights.usr = 3;
  noRights.typ = 1;
  const struct {
    const char* who;
    TUser user;
    QList<int> subdivs, cars, drivers;
  } cases[] = {
      // The first item of every list is "Hет данных" (key 0). Vehicle 3 has no mark.
      {"administrator", admin_, {0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"restricted with rights", restricted_, {0, 1}, {0, 2, 3}, {0, 2, 3}},
      {"restricted without rights", noRights, {0}, {0, 3}, {0, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listKeys(F::Subdivision, c.user), c.subdivs) << c.who;
    EXPECT_EQ(listKeys(F::Car, c.user), c.cars) << c.who;
    EXPECT_EQ(listKeys(F::Driver, c.user), c.drivers) << c.who;
    // Typing a name finds no more than the list shows.
    EXPECT_EQ(searchKeys(F::Subdivision, c.user), c.subdivs) << c.who;
    EXPECT_EQ(searchKeys(F::Car, c.user), c.cars) << c.who;
    EXPECT_EQ(searchKeys(F::Driver, c.user), c.drivers) << c.who;
  }
}

TEST_F(TaskParamsTest, AChoiceGoesToTheSettingsAndItsConstant) {
  TaskParams p(dm_.DB, dm_.ini(), bsp_, admin_, ParamMask::all());
  run("delete from SPCONST where IDCONST='AVTOBJ'");  // an older database without the row
  const struct {
    F field;
    int key;
    const char* constant;
    int TBsp::*member;
  } cases[] = {
      {F::Subdivision, 2, "AVTSUBDIV", &TBsp::Subdiv}, {F::Client, 7, "AVTCLIENT", &TBsp::Client},
      {F::VehicleType, 4, "AVTAVK", &TBsp::Avk},       {F::Fuel, 5, "AVTFUEL", &TBsp::Fuel},
      {F::FillKind, 8, "AVTGSMT", &TBsp::GsmT},        {F::Object, 11, "AVTOBJ", &TBsp::Obj},
      {F::Driver, 1, "AVTDRIVER", &TBsp::Driver},      {F::Tire, 3, "AVTTIRE", &TBsp::Tire},
      {F::Battery, 1, "AVTAKB", &TBsp::Akb},
  };
  for (const auto& c : cases) {
    const TaskParams::Change change = p.choose(c.field, c.key);
    EXPECT_TRUE(change.changed) << c.constant;
    EXPECT_TRUE(change.error.isEmpty()) << c.constant;
    EXPECT_EQ(bsp_.*c.member, c.key) << c.constant;
    EXPECT_EQ(kept(c.constant), QString::number(c.key)) << c.constant;
    // The shared constant is not another workstation's choice any more.
    EXPECT_NE(constant(c.constant), QString::number(c.key)) << c.constant;
  }
  // The same key again changes nothing; a tire or battery of key 0 is no choice.
  EXPECT_FALSE(p.choose(F::Client, 7).changed);
  EXPECT_FALSE(p.choose(F::Tire, 0).changed);
  EXPECT_EQ(bsp_.Tire, 3);
  // An object of key 0 is one.
  EXPECT_TRUE(p.choose(F::Object, 0).changed);
  EXPECT_EQ(kept("AVTOBJ"), "0");
  EXPECT_TRUE(messages_.messages.empty());
}

// Two workstations on one database, each with its own settings file: a vehicle chosen on one
// comes back at its own next start and filters nothing on the other, whatever the shared
// constants held before.
TEST_F(TaskParamsTest, TheLastChoicesAreTheWorkstationsOwn) {
  run("update SPCONST set CNST='1' where IDCONST='AVTCAR'");  // an older program's shared choice
  const auto start = [this](const QString& ini, TBsp& bsp) {
    auto dm = std::make_unique<TDM>(ini, bsp);
    const testsupport::Target t = testsupport::target();
    dm->DB.setDatabaseName(base_.path());
    dm->DB.setLogin(t.user, t.password);
    dm->DB.connect();
    dm->ReadData();
    return dm;
  };
  QTemporaryDir other;
  {
    TBsp mine;
    auto dm = start(dir_.filePath("Mine.ini"), mine);
    EXPECT_EQ(mine.Car, 0) << "another workstation's choice came in";
    TaskParams p(dm->DB, dm->ini(), mine, admin_, ParamMask{F::Car});
    EXPECT_TRUE(p.choose(F::Car, 2).error.isEmpty());
  }
  TBsp theirs;
  auto theirDm = start(other.filePath("Ini.ini"), theirs);
  EXPECT_EQ(theirs.Car, 0);
  EXPECT_EQ(theirs.Driver, 0);
  theirDm.reset();
  TBsp mineAgain;
  auto dm = start(dir_.filePath("Mine.ini"), mineAgain);
  EXPECT_EQ(mineAgain.Car, 2);
  EXPECT_EQ(mineAgain.Driver, 3);      // the vehicle's first driver came with it
  EXPECT_EQ(constant("AVTCAR"), "1");  // the shared row is not written any more
}

TEST_F(TaskParamsTest, TheVehicleBringsItsFirstDriverAndDropsTireAndBattery) {
  TaskParams p(dm_.DB, dm_.ini(), bsp_, admin_, ParamMask{F::Car});
  const struct {
    int car;
    int driver;
  } cases[] = {{2, 3}, {1, 0}, {3, 0}, {2, 3}};
  for (const auto& c : cases) {
    bsp_.Tire = 9;
    bsp_.Akb = 8;
    const TaskParams::Change change = p.choose(F::Car, c.car);
    EXPECT_TRUE(change.vehicleChanged) << c.car;
    EXPECT_TRUE(change.error.isEmpty()) << c.car;
    EXPECT_EQ(bsp_.Car, c.car);
    EXPECT_EQ(bsp_.Driver, c.driver) << c.car;
    EXPECT_EQ(bsp_.Tire, 0) << c.car;
    EXPECT_EQ(bsp_.Akb, 0) << c.car;
    EXPECT_EQ(kept("AVTCAR"), QString::number(c.car));
    EXPECT_EQ(kept("AVTDRIVER"), QString::number(c.driver)) << c.car;
  }
  EXPECT_EQ(p.markName(2), "КАМАЗ-5511");
  EXPECT_EQ(p.markName(3), "");
}

TEST_F(TaskParamsTest, FieldsSwitchedOffCannotBeChanged) {
  TaskParams p(dm_.DB, dm_.ini(), bsp_, admin_, ParamMask{F::Car});
  bsp_.Driver = 1;
  bsp_.Subdiv = 1;
  for (F f : {F::Driver, F::Subdivision, F::Tire, F::Object})
    EXPECT_FALSE(p.choose(f, 2).changed) << int(f);
  EXPECT_FALSE(p.setDate(F::WorkDate, QDate(2000, 1, 1)));
  EXPECT_EQ(bsp_.Driver, 1);
  EXPECT_EQ(bsp_.Subdiv, 1);
  EXPECT_EQ(bsp_.WorkDate, QDate(2024, 3, 15));
  EXPECT_EQ(kept("AVTDRIVER"), std::nullopt);
  EXPECT_EQ(kept("AVTSUBDIV"), std::nullopt);

  // Picker buttons: on with their field, none for the object, and a restricted user's tire and
  // battery buttons are off.
  const ParamMask vehicleOnly{F::Car};
  const ParamMask all = ParamMask::all();
  const struct {
    F field;
    const ParamMask& mask;
    const TUser& user;
    bool enabled;
  } buttons[] = {
      {F::Car, vehicleOnly, admin_, true},   {F::Driver, vehicleOnly, admin_, false},
      {F::Driver, all, admin_, true},        {F::Tire, all, admin_, true},
      {F::Battery, all, admin_, true},       {F::Tire, all, restricted_, false},
      {F::Battery, all, restricted_, false}, {F::Fuel, all, restricted_, true},
      {F::Object, all, admin_, false},       {F::WorkDate, all, admin_, false},
  };
  for (const auto& b : buttons) {
    const TaskParams q(dm_.DB, dm_.ini(), bsp_, b.user, b.mask);
    EXPECT_EQ(q.pickerButtonEnabled(b.field), b.enabled) << int(b.field);
  }
}

TEST_F(TaskParamsTest, TireBatteryAndObjectLists) {
  TaskParams p(dm_.DB, dm_.ini(), bsp_, admin_, ParamMask::all());
  auto texts = [](const QList<LookupItem>& items) {
    QStringList out;
    for (const LookupItem& i : items) out << QString("%1:%2").arg(i.key).arg(i.name);
    return out;
  };
  EXPECT_EQ(texts(p.vehicleItems(F::Tire, 2, 0)), QStringList({"1:Кама-310 S1", "2:Кама-310 S2"}));
  // A tire chosen from the journal, of another vehicle, is shown after the vehicle's own.
  EXPECT_EQ(texts(p.vehicleItems(F::Tire, 2, 3)),
            QStringList({"1:Кама-310 S1", "2:Кама-310 S2", "3:Я-245 S3"}));
  EXPECT_EQ(texts(p.vehicleItems(F::Battery, 2, 0)), QStringList({"1:6СТ-190 N1"}));
  EXPECT_TRUE(p.vehicleItems(F::Battery, 1, 0).isEmpty());
  QStringList lines = p.objectLines();
  lines.sort();
  EXPECT_EQ(lines, QStringList({"1  Котельная", "11  Склад"}));
}

// ------------------------------------------------------------------------------ the window

// What the stand-in pickers were asked, and what they answer.
struct PickerStandIn {
  QStringList asked;  // "name/rights"
  QHash<QString, int> answers;
  TfmTools::Picker function() {
    return [this](const PickerId& picker, int rights) {
      asked << QString("%1/%2").arg(picker.name()).arg(rights);
      return answers.value(picker.name(), -1);
    };
  }
};

TEST_F(TaskParamsTest, OnlyTheVehicleIsOfferedAndItsChoiceIsWrittenThrough) {
  PickerStandIn pickers;
  pickers.answers = {{"PickVehicle", 2}, {"PickDriver", 1}, {"PickSubdivision", 1}};
  bsp_.Car = 1;
  bsp_.Driver = 1;
  bool checked = false;
  onNextModal([&](QWidget* modal) {
    auto* w = qobject_cast<TfmTools*>(modal);
    ASSERT_NE(w, nullptr);
    w->setPicker(pickers.function());
    EXPECT_TRUE(w->windowTitle().startsWith("Настройка параметров задач   "));
    for (F f : allTaskFields()) {
      const bool on = f == F::Car;
      EXPECT_EQ(w->fieldWidget(f)->isEnabled(), on) << int(f);
      EXPECT_EQ(w->captionLabel(f)->isEnabled(), on) << int(f);
      if (QToolButton* b = w->pickerButton(f)) {
        EXPECT_EQ(b->isEnabled(), on) << int(f);
      }
      if (isDateField(f)) {
        // Covered by a blank field that cannot be typed into.
        EXPECT_TRUE(w->dateCover(f)->isVisible()) << int(f);
        EXPECT_FALSE(w->dateCover(f)->isEnabled());
        EXPECT_TRUE(w->dateCover(f)->text().isEmpty());
        EXPECT_FALSE(w->fieldWidget(f)->isVisible());
      }
    }
    // The driver and the vehicle are shown though the driver is off; the others are blank.
    EXPECT_EQ(w->comboBox(F::Driver)->currentText(), "Иванов Иван");
    EXPECT_EQ(w->comboBox(F::Car)->currentText(), "А001АА");
    EXPECT_EQ(w->markLabel()->text(), "ГАЗ-3307");
    EXPECT_EQ(w->comboBox(F::Subdivision)->count(), 0);

    // The picker keys of fields that are off do nothing.
    for (F f : {F::Driver, F::Subdivision, F::Tire, F::Object}) {
      QTest::keyClick(w->comboBox(f), Qt::Key_Space, Qt::AltModifier);
      w->pickField(f);
    }
    EXPECT_TRUE(pickers.asked.isEmpty());
    EXPECT_EQ(bsp_.Driver, 1);
    EXPECT_EQ(bsp_.Subdiv, 0);

    // Alt+Space in the vehicle box: the vehicle with its first driver.
    QTest::keyClick(w->comboBox(F::Car), Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(pickers.asked, QStringList({"PickVehicle/15"}));
    EXPECT_EQ(w->comboBox(F::Car)->currentText(), "В002ВВ");
    EXPECT_EQ(w->comboBox(F::Driver)->currentText(), "Сидоров Сидор");
    EXPECT_EQ(w->markLabel()->text(), "КАМАЗ-5511");
    checked = true;
    w->continueButton()->click();
  });
  EXPECT_TRUE(AskTaskParams(dm_, bsp_, admin_, ParamMask{F::Car}));
  EXPECT_TRUE(checked);
  EXPECT_EQ(bsp_.Car, 2);
  EXPECT_EQ(bsp_.Driver, 3);
  EXPECT_EQ(kept("AVTCAR"), "2");
  EXPECT_EQ(kept("AVTDRIVER"), "3");
  EXPECT_EQ(bsp_.WorkDate, QDate(2024, 3, 15));
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(TaskParamsTest, NoKeepsWhatWasChosenAndEveryPickerHasItsRights) {
  PickerStandIn pickers;
  pickers.answers = {{"PickFillKind", 3}};
  bsp_.Car = 2;
  bsp_.Obj = 1;
  onNextModal([&](QWidget* modal) {
    auto* w = qobject_cast<TfmTools*>(modal);
    ASSERT_NE(w, nullptr);
    w->setPicker(pickers.function());
    // Object 1 is the line of object 1, not of object 11.
    EXPECT_EQ(w->comboBox(F::Object)->currentText(), "1  Котельная");
    // The vehicle's first tire is shown while none is chosen.
    EXPECT_EQ(w->comboBox(F::Tire)->currentText(), "Кама-310 S1");
    for (F f : allTaskFields())
      if (!isDateField(f)) w->pickField(f);
    EXPECT_EQ(pickers.asked,
              QStringList({"PickDriver/15", "PickVehicle/15", "PickVehicleType/15",
                           "PickSubdivision/15", "PickClient/15", "PickTire/15", "PickBattery/15",
                           "PickFuel/15", "PickFillKind/1", "PickObject/1"}));
    EXPECT_EQ(w->comboBox(F::FillKind)->currentText(), "склад 2");
    // The button of a box opens the same picker, with the same rights, and nothing else.
    w->pickerButton(F::FillKind)->click();
    EXPECT_EQ(pickers.asked.size(), 11);
    EXPECT_EQ(pickers.asked.last(), "PickFillKind/1");
    // Enter in a date moves on; it does not close the window.
    QTest::keyClick(w->fieldWidget(F::WorkDate), Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->fieldWidget(F::PeriodFrom)->isVisible());
    EXPECT_FALSE(w->dateCover(F::PeriodFrom)->isVisible());
    qobject_cast<QDateEdit*>(w->fieldWidget(F::PeriodFrom))->setDate(QDate(2024, 2, 1));
    w->noButton()->click();
  });
  EXPECT_FALSE(AskTaskParams(dm_, bsp_, admin_, ParamMask::all()));
  // "Нет" undoes nothing: the fill kind and the period stay; the tire shown was not confirmed.
  EXPECT_EQ(bsp_.GsmT, 3);
  EXPECT_EQ(kept("AVTGSMT"), "3");
  EXPECT_EQ(bsp_.Dt1, QDate(2024, 2, 1));
  EXPECT_EQ(bsp_.Tire, 0);

  onNextModal([&](QWidget* modal) { qobject_cast<TfmTools*>(modal)->continueButton()->click(); });
  EXPECT_TRUE(AskTaskParams(dm_, bsp_, admin_, ParamMask::all()));
  // What the tire and battery boxes showed is confirmed.
  EXPECT_EQ(bsp_.Tire, 1);
  EXPECT_EQ(bsp_.Akb, 1);
  EXPECT_EQ(kept("AVTTIRE"), "1");
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(TaskParamsTest, ARestrictedUserPicksTiresOnlyByKey) {
  PickerStandIn pickers;
  pickers.answers = {{"PickTire", 3}};
  bsp_.Car = 2;
  onNextModal([&](QWidget* modal) {
    auto* w = qobject_cast<TfmTools*>(modal);
    w->setPicker(pickers.function());
    EXPECT_TRUE(w->comboBox(F::Tire)->isEnabled());
    EXPECT_FALSE(w->pickerButton(F::Tire)->isEnabled());
    EXPECT_FALSE(w->pickerButton(F::Battery)->isEnabled());
    EXPECT_TRUE(w->pickerButton(F::Car)->isEnabled());
    // Only the subdivision the user may see, after "Hет данных".
    EXPECT_EQ(w->comboBox(F::Subdivision)->count(), 2);
    QTest::keyClick(w->comboBox(F::Tire), Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(w->comboBox(F::Tire)->currentText(), "Я-245 S3");
    w->continueButton()->click();
  });
  EXPECT_TRUE(AskTaskParams(dm_, bsp_, restricted_, ParamMask::all()));
  // He chooses there, but changes nothing in the journal.
  EXPECT_EQ(pickers.asked, QStringList({"PickTire/1"}));
  EXPECT_EQ(bsp_.Tire, 3);
  EXPECT_EQ(kept("AVTTIRE"), "3");
}

TEST_F(TaskParamsTest, ARestrictedUserOpensEveryPickerOnlyToChoose) {
  TaskParams admin(dm_.DB, dm_.ini(), bsp_, admin_, ParamMask::all());
  TaskParams restricted(dm_.DB, dm_.ini(), bsp_, restricted_, ParamMask::all());
  for (F f : allTaskFields()) {
    if (isDateField(f)) continue;
    EXPECT_EQ(admin.pickerRights(f), taskFieldInfo(f).pickerRights) << int(f);
    EXPECT_EQ(restricted.pickerRights(f), 1) << int(f);
  }
}

TEST_F(TaskParamsTest, APeriodEndingBeforeItBeginsIsRefused) {
  const struct {
    ParamMask mask;
    QDate from, to;
    bool refused;
  } cases[] = {
      {{F::PeriodFrom, F::PeriodTo}, {2024, 3, 31}, {2024, 3, 1}, true},
      {{F::PeriodTo}, {2024, 3, 31}, {2024, 3, 1}, true},                 // only the end offered
      {{F::PeriodFrom, F::PeriodTo}, {2024, 3, 1}, {2024, 3, 1}, false},  // one day
      {{F::Car}, {2024, 3, 31}, {2024, 3, 1}, false},                     // no period asked
  };
  for (const auto& c : cases) {
    bsp_.Dt1 = c.from;
    bsp_.Dt2 = c.to;
    TaskParams p(dm_.DB, dm_.ini(), bsp_, admin_, c.mask);
    EXPECT_EQ(p.periodProblem().isEmpty(), !c.refused) << c.mask.text().toStdString();
  }

  // In the window: the message, the window stays open on the end of the period, and the period
  // is taken once it is put right.
  bsp_.Dt1 = QDate(2024, 3, 1);
  bsp_.Dt2 = QDate(2024, 3, 31);
  bool stayed = false;
  onNextModal([&](QWidget* modal) {
    auto* w = qobject_cast<TfmTools*>(modal);
    ASSERT_NE(w, nullptr);
    auto* to = qobject_cast<QDateEdit*>(w->fieldWidget(F::PeriodTo));
    to->setDate(QDate(2024, 2, 1));
    w->continueButton()->click();
    stayed = w->isVisible();
    to->setDate(QDate(2024, 4, 30));
    w->continueButton()->click();
    if (w->isVisible()) w->reject();
  });
  EXPECT_TRUE(AskTaskParams(dm_, bsp_, admin_, ParamMask{F::PeriodFrom, F::PeriodTo}));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(messages_.texts(), QStringList{kPeriodReversed});
  EXPECT_EQ(bsp_.Dt1, QDate(2024, 3, 1));
  EXPECT_EQ(bsp_.Dt2, QDate(2024, 4, 30));
}

TEST_F(TaskParamsTest, NoMarkBesideAVehicleTheBoxCannotShow) {
  // Vehicle 4 has been taken out of the list since it was chosen.
  run("insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER) values (4, 1, 1, 2, 'Е004ЕЕ')");
  PickerStandIn pickers;
  pickers.answers = {{"PickVehicle", 2}};
  bsp_.Car = 4;
  QStringList marks;
  onNextModal([&](QWidget* modal) {
    auto* w = qobject_cast<TfmTools*>(modal);
    ASSERT_NE(w, nullptr);
    w->setPicker(pickers.function());
    marks << w->comboBox(F::Car)->currentText() + "|" + w->markLabel()->text();
    w->pickField(F::Car);
    marks << w->comboBox(F::Car)->currentText() + "|" + w->markLabel()->text();
    w->noButton()->click();
  });
  AskTaskParams(dm_, bsp_, admin_, ParamMask{F::Car});
  EXPECT_EQ(marks, QStringList({"Hет данных|", "В002ВВ|КАМАЗ-5511"}));
}

}  // namespace

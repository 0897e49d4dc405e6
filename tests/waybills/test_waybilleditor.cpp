#include "framework/ui/datefield.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/lookupbox.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybilleditor.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/journal/ui/journal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// What the journal hands to its editor.
TEdRefParams waybillParams() {
  TEdRefParams p = TfmLsApl::describe();
  p.Rights = rights::kAll;
  return p;
}

class WaybillEditorTest : public testsupport::FrameworkFixture {
 protected:
  // A vehicle on a schedule 08:00-17:00 with a break of an hour, its first driver, and its
  // previous waybill ending at 1000 km with 35,5 l of diesel left.
  void pool() {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL, HIN, MINUTIN, HOUT, "
             "MOUT, HBREAK, MBREAK, TWO, NORMA) values (5, 0, 0, 1, 'А123ВС', 1, 8, 0, 17, 0, 1, "
             "0, "
             "0, 25)",
             "insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 3, 5, 1)",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, "
             "ACCDATE, HIN, MINUTIN, KMIN, KMOUT) values (1, '7', 5, 3, 1, '30.11.2026', "
             "'30.11.2026', '30.11.2026', 8, 0, 900, 1000)",
             "insert into AVGSM (GSM, ROADLIST, FUEL, TYP, LIT) values (1, 1, 1, 2, 35.5)",
             "set generator GEN_AVROADLIST to 10",
         })
      sql(s);
    base_.tr().commit();
  }
  headerrules::HeaderSettings settings() {
    headerrules::HeaderSettings s;
    s.workDate = QDate(2026, 12, 1);
    s.night = {22 * 60, 6 * 60};
    s.winter = {QDate(2026, 11, 1), QDate(2027, 3, 31)};
    return s;
  }
  // Chooses an entry of a lookup box by its name and leaves the box, as a person does.
  static void choose(TfmEdApl& ed, const QString& field, const QString& name, QWidget* next) {
    auto* box = static_cast<LookupBox*>(ed.control(field));
    box->combo()->setFocus();
    box->combo()->setEditText(name);
    next->setFocus();
  }
  static QLineEdit* line(TfmEdApl& ed, const QString& field) {
    return static_cast<QLineEdit*>(ed.control(field));
  }
};

TEST_F(WaybillEditorTest, ANewWaybillInTwoStepsTakesTheCardAndThePreviousWaybill) {
  pool();
  TfmEdApl ed(ctx_);
  ed.setOwnerList(true);
  ed.setHeaderSettings(settings());
  bool ran = false;
  testsupport::whileShown(
      ed, [&] { return ed.Execute(waybillParams(), 0); },
      [&] {
        ran = true;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
        EditRecord& rec = ed.controller().record();
        EXPECT_EQ(line(ed, "SNUMBER")->text(), "8");  // the largest number plus one
        EXPECT_EQ(rec.value("DATEIN").toDate(), QDate(2026, 12, 1));
        EXPECT_EQ(rec.value("WINTER").toInt(), 1);
        EXPECT_FALSE(ed.tabs()->isTabVisible(1));
        EXPECT_FALSE(ed.numberAccepted());
        auto* car = static_cast<LookupBox*>(ed.control("CAR"));
        EXPECT_FALSE(car->button()->isEnabled());
        EXPECT_FALSE(ed.control("KMOUT")->isEnabled());  // only the first fields, at first

        // The number accepted: the driver and vehicle pickers come on.
        QLineEdit* number = line(ed, "SNUMBER");
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, "15");
        ed.control("DATEIN")->setFocus();
        EXPECT_TRUE(ed.numberAccepted());
        EXPECT_TRUE(car->button()->isEnabled());
        EXPECT_FALSE(ed.headerComplete());

        // The vehicle: its card, its first driver, the previous waybill's odometer and fuel. Tab
        // goes on to the trailer, which the complete header has just switched on.
        QComboBox* carBox = car->combo();
        carBox->setFocus();
        carBox->setEditText("А123ВС");
        QTest::keyClick(carBox, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(),
                  static_cast<LookupBox*>(ed.control("TRAILER"))->combo());
        EXPECT_EQ(rec.value("CAR").toInt(), 5);
        EXPECT_EQ(rec.value("DRIVER").toInt(), 3);
        EXPECT_EQ(rec.value("KMIN").toInt(), 1000);
        EXPECT_EQ(rec.value("OSTIN").value<Decimal4>(), Decimal4::fromRaw(355000));
        EXPECT_EQ(rec.value("HIN").toInt(), 8);
        EXPECT_EQ(rec.value("HOURS").toInt(), 8);  // 08:00-17:00 less the break
        EXPECT_EQ(rec.value("MINUTES").toInt(), 0);
        EXPECT_TRUE(ed.headerComplete());
        EXPECT_TRUE(ed.control("KMOUT")->isEnabled());

        EXPECT_EQ(static_cast<LookupBox*>(ed.control("DRIVER"))->combo()->currentText(),
                  "Петров Петр Петрович");

        QLineEdit* kmout = line(ed, "KMOUT");
        kmout->setFocus();
        QTest::keyClicks(kmout, "1180");
        ASSERT_TRUE(ed.Save());  // the odometer still in its box: its rule runs at the save
        EXPECT_EQ(rec.value("KM").toInt(), 180);
        EXPECT_TRUE(ed.tabs()->isTabVisible(1));
      });
  EXPECT_TRUE(ran);
  EXPECT_EQ(count("select count(*) from AVROADLIST where SNUMBER = '15' and KM = 180 and "
                  "KMIN = 1000 and DRIVER = 3 and HOURS = 8"),
            1);
  EXPECT_EQ(scalar("select OSTIN from AVROADLIST where SNUMBER = '15'").toDouble(), 35.5);
}

TEST_F(WaybillEditorTest, AnIncompleteWaybillIsRefusedAtTheSave) {
  pool();
  const struct {
    const char* what;
    const char* field;
    QVariant value;
    const char* said;
  } cases[] = {
      {"no number", "SNUMBER", QString(), "«Номер путевого листа»: не указан."},
      {"number 0", "SNUMBER", QString("0"), "«Номер путевого листа»: не указан."},
      {"no vehicle", "CAR", 0, "«Машина»: не выбрана."},
      {"no driver", "DRIVER", 0, "«Водитель»: не выбран."},
      {"no departure date", "DATEIN", QVariant(), "«Дата выезда»: не указана."},
      {"no accounting date", "ACCDATE", QVariant(), "«Дата отношения»: не указана."},
      {"negative consumption", "FACT", QVariant::fromValue(Decimal4::fromRaw(-100)),
       "«Фактически»: -0,01 — не может быть меньше нуля."},
      {"negative norm", "NORM", QVariant::fromValue(Decimal4::fromRaw(-1)),
       "«По норме»: -0,0001 — не может быть меньше нуля."},
      {"negative days", "DAYS", -1, "«Отраб., дней»: -1 — не может быть меньше нуля."},
      {"return odometer below the departure", "KMOUT", 937,
       "«Спидометр, возвр.»: 937 км — меньше показания при выезде 1000 км. Если спидометр "
       "заменили, укажите при выезде показание нового спидометра."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.messages.clear();
    TfmEdApl ed(ctx_);
    ed.setOwnerList(true);
    ed.setHeaderSettings(settings());
    testsupport::whileShown(
        ed, [&] { return ed.Execute(waybillParams(), 0); },
        [&] {
          ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
          // Away from the number first: its own rule gives back a number typed as 0 or empty.
          ed.control("DATEOUT")->setFocus();
          EditRecord& rec = ed.controller().record();
          rec.setValue("SNUMBER", "16");
          rec.setValue("CAR", 5);
          rec.setValue("DRIVER", 3);
          rec.setValue("KMIN", 1000);
          rec.setValue("KMOUT", 1100);
          rec.setValue(c.field, c.value);
          ed.refreshFields();
          EXPECT_FALSE(ed.Save());
          // The fixed sentence, then the field that is wrong.
          const QStringList lines = messages_.texts().value(0).split('\n');
          ASSERT_GE(lines.size(), 2);
          EXPECT_EQ(lines[0], "Не могу записать данные. Путевой лист заполнен неправильно !");
          EXPECT_EQ(lines[1], QString::fromUtf8(c.said));
          messages_.answers = {msg::No};  // the close question: drop it
        });
  }
  EXPECT_EQ(count("select count(*) from AVROADLIST"), 1);
}

// A saved waybill of the vehicle on 01.12.2026, 08:00 to 17:00 the same day.
class WaybillTimesTest : public WaybillEditorTest {
 protected:
  void SetUp() override {
    pool();
    sql("insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, ACCDATE, "
        "HIN, MINUTIN, HOUT, MOUT, DAYS, HOURS, MINUTES, KMIN, KMOUT, KM) values (2, '8', 5, 3, 1, "
        "'01.12.2026', '01.12.2026', '01.12.2026', 8, 0, 17, 0, 1, 8, 0, 1000, 1100, 100)");
    base_.tr().commit();
  }
  // Types into a box and leaves it with Tab, as a person does.
  static void type(TfmEdApl& ed, const char* field, const QString& text) {
    QWidget* w = ed.control(field);
    QLineEdit* e = qobject_cast<QLineEdit*>(w);
    if (auto* date = qobject_cast<DateField*>(w)) e = date->lineEdit();
    ASSERT_NE(e, nullptr) << field;
    e->setFocus();
    if (qobject_cast<DateField*>(w)) {
      e->setText(text);  // the date box's mask takes the digits as they come
    } else {
      e->selectAll();
      QTest::keyClicks(e, text);
    }
    QTest::keyClick(e, Qt::Key_Tab);
  }
  QString stored(const char* what) {
    return scalar(QString("select %1 from AVROADLIST where ROADLIST = 2").arg(what)).toString();
  }
};

// Return date a day on, departure 17, return date back: whatever the order, Ctrl+S does not
// store a return before the departure, and says which fields.
TEST_F(WaybillTimesTest, AReturnBeforeTheDepartureIsRefusedAtTheSaveHoweverItWasTyped) {
  testsupport::withWaybillEditor(ctx_, 2, [&](TfmEdApl& ed) {
    ed.setHeaderSettings(settings());
    type(ed, "DATEOUT", "02.12.2026");
    type(ed, "HIN", "17");
    type(ed, "HOUT", "8");
    type(ed, "DATEOUT", "01.12.2026");
    EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join('|').toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.texts()[0],
              "Не могу записать данные. Путевой лист заполнен неправильно !\n"
              "«Возвр.»: 08:00 — раньше выезда в 17:00 того же дня. Если машина вернулась на "
              "другой день, исправьте дату возвращения.");
    EXPECT_TRUE(line(ed, "HOUT")->hasFocus());  // at the field named first
    EXPECT_TRUE(ed.postAction()->isEnabled());  // the edits stay to be corrected
    EXPECT_EQ(stored("HIN"), "8");
    messages_.answers = {msg::No};  // closing: drop them
  });
}

// Departure time first, then the return date and time: the departure typed while the return
// still reads the same day is kept, and the night trip is saved as typed.
TEST_F(WaybillTimesTest, ANightTripTypedInTheNaturalOrderIsSaved) {
  testsupport::withWaybillEditor(ctx_, 2, [&](TfmEdApl& ed) {
    ed.setHeaderSettings(settings());
    type(ed, "HIN", "17");
    EXPECT_EQ(line(ed, "HIN")->text(), "17");  // not put back
    EXPECT_EQ(ed.controller().record().value("HIN").toInt(), 17);
    type(ed, "DATEOUT", "02.12.2026");
    type(ed, "HOUT", "8");
    type(ed, "MOUT", "30");
    EXPECT_TRUE(ed.Save());
    EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join('|').toStdString();
  });
  EXPECT_EQ(stored("HIN") + " " + stored("HOUT") + ":" + stored("MOUT") + " " + stored("DAYS"),
            "17 8:30 2");
  EXPECT_EQ(stored("DATEOUT"), QDate(2026, 12, 2).toString(Qt::ISODate));
  // 15 h 30 min over midnight, the break taken off as the vehicle's schedule is passed.
  EXPECT_EQ(stored("HOURS") + ":" + stored("MINUTES"), "14:30");
}

// A minute 75 or a negative odometer is given back with one message that says why.
TEST_F(WaybillTimesTest, AValueGivenBackSaysWhyOnce) {
  const struct {
    const char* field;
    const char* typed;
    const char* said;
    const char* kept;
  } cases[] = {
      {"MINUTIN", "75", "«Выезд, мин»: 75 — минуты бывают от 0 до 59. Возвращено прежнее значение.",
       "0"},
      {"KMOUT", "-5",
       "«Спидометр, возвр.»: -5 — показание спидометра не бывает меньше нуля. Возвращено прежнее "
       "значение.",
       "1100"},
      {"KMOUT", "11oo", "«Спидометр, возвр.»: \"11oo\" не является целым числом.", "11oo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field + std::string(" ") + c.typed);
    messages_.messages.clear();
    testsupport::withWaybillEditor(ctx_, 2, [&](TfmEdApl& ed) {
      ed.setHeaderSettings(settings());
      type(ed, c.field, QString::fromUtf8(c.typed));
      EXPECT_EQ(messages_.texts(), QStringList{QString::fromUtf8(c.said)});
      EXPECT_EQ(line(ed, c.field)->text(), QString::fromUtf8(c.kept));
      EXPECT_TRUE(ed.control(c.field)->hasFocus());
      messages_.answers = {msg::No};
    });
  }
}

TEST_F(WaybillEditorTest, APrintOptionChangedIsAskedAboutAndStoredWithTheWaybill) {
  pool();
  TfmEdApl ed(ctx_);
  ed.setOwnerList(true);
  ed.setHeaderSettings(settings());
  testsupport::whileShown(
      ed, [&] { return ed.Execute(waybillParams(), 1); },
      [&] {
        EXPECT_TRUE(ed.tabs()->isTabVisible(5));
        EXPECT_FALSE(ed.printDeparture()->isChecked());
        ed.tabs()->setCurrentIndex(5);
        ed.printDeparture()->click();
        EXPECT_TRUE(ed.postAction()->isEnabled());
        EXPECT_EQ(ed.tabs()->currentIndex(), 0);  // a pending change: the face alone
        messages_.answers = {msg::Yes};
        ed.reject();
        EXPECT_FALSE(ed.isVisible());
      });
  EXPECT_EQ(messages_.texts().value(0), "Сохранить изменения ?");
  EXPECT_EQ(count("select count(*) from OPTPRINTRL where ROADLIST = 1 and MINUTIN = 1 and "
                  "MINUTOUT = 0"),
            1);
}

}  // namespace

namespace {

class WaybillRoutePartTest : public testsupport::DataModuleFixture {};

// With the automatic route part on, the first save of a waybill with its odometer makes one part
// over the whole mileage, carrying the winter kind in the winter; a second save makes no more.
TEST_F(WaybillRoutePartTest, TheFirstSaveMakesOnePartWithTheWinterKind) {
  for (const char* s : {
           "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
           "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, FULLINIT) values (3, 0, 0, 'Петров')",
           "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER) values (5, 0, 0, 1, 'А1')",
           "insert into AVKFNORMS (KFN, N, ZIMN) values (4, 'Зимняя надбавка', 1)",
           "insert into AVKFNORMS (KFN, N, ZIMN) values (6, 'ЗИМА', 0)",
       })
    run(s);
  bsp_.CreateUch = true;
  bsp_.WorkDate = QDate(2026, 12, 1);
  bsp_.WinTimeFrom = QDateTime(QDate(2026, 11, 1), QTime(0, 0));
  bsp_.WinTimeTo = QDateTime(QDate(2027, 3, 31), QTime(0, 0));
  TfmEdApl ed(dm_.context());
  ed.setOwnerList(true);
  testsupport::whileShown(
      ed, [&] { return ed.Execute(waybillParams(), 0); },
      [&] {
        EditRecord& rec = ed.controller().record();
        for (const auto& [field, value] : QList<QPair<QString, QVariant>>{
                 {"SNUMBER", "21"}, {"CAR", 5}, {"DRIVER", 3}, {"KMIN", 1000}, {"KMOUT", 1250}})
          rec.setValue(field, value);
        ed.refreshFields();
        ed.control("DATEOUT")->setFocus();
        ASSERT_TRUE(ed.Save());
        rec.setValue("KMOUT", 1300);
        ed.refreshFields();
        ASSERT_TRUE(ed.Save());
      });
  db::Transaction tr(base_.db());
  db::Query q(base_.db(), &tr);
  q.setSql(
      "select p.KMIN, p.KMOUT, k.KFN from AVRLPARTS p left join AVPARTSKF k on k.PART = "
      "p.PART");
  q.open();
  ASSERT_EQ(q.recordCount(), 1);
  q.first();
  EXPECT_EQ(q.field(0).asInt(), 1000);
  EXPECT_EQ(q.field(1).asInt(), 1250);
  EXPECT_EQ(q.field(2).asInt(), 4);  // the kind marked as winter, before the name
}

}  // namespace

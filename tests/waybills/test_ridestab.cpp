/*
 * Drives the waybill editor's rides, client-lines and tonne-km screens through real widgets and
 * key presses over a seeded database, then checks both the editor's record and the stored rows.
 * SetUp seeds a truck, its trailer, a driver, a client, a cargo, a route, waybill 2 and one
 * hand-entered tonne-km row, sets the working settings and registers the waybill screens.
 * withEditor opens waybill 2, showTab selects a tab by its caption and returns that tab's list,
 * and inLineEditor presses a key on the list and runs a callback inside the line editor that
 * opens. type enters text as keystrokes so the boxes' own rules run; value, decimal, figure,
 * scalar and count read back the record, labels and tables.
 */
#include "framework/querymodel.h"
#include "framework/ui/datefield.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/listpanel.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybilleditor.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/journal/ui/journal.h"
#include "waybills/rides/ui/fmedaplcli.h"
#include "waybills/rides/ui/fmedaplrideline.h"
#include "waybills/rides/ui/fmtonnekm.h"
#include "waybills/ui/registration.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A truck working 08:00 to 17:00 at 20 l per 100 km, 2 l per 100 tonne-km and 4 l per motor
// hour, with a trailer; its waybill 2 of Tuesday 01.12.2026, 08:00 to 17:00, odometer 1000 to
// 1150, 300 tonne-km, 2,5 motor hours, an hour of repair, 1 h 30 min of loading for client 7, the
// engine running in; and one load entered by hand in its tonne-km lines.
class RidesTabTest : public testsupport::DataModuleFixture {
 protected:
  // The stored NORM 46 is 150 km * 0,2 + 300 tonne-km * 0,02 + 2,5 motor hours * 4 = 30 + 6 + 10.
  // Car 5 has the 08:00 to 17:00 schedule, car 7 is the trailer, and tonne-km row 1 holds a load
  // of 10 entered by hand. The generator is moved to 100 so that generated tonne-km keys come
  // after the keys 1 to 3 these tests insert.
  void SetUp() override {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL, TWO, HIN, MINUTIN, "
             "HOUT, MOUT) values (5, 0, 0, 1, 'А123ВС', 1, 0, 8, 0, 17, 0)",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL, TWO) values "
             "(7, 0, 0, 1, 'ВА7777', 1, 0)",
             "update AVNORMFUEL set SUM100 = 20, TNKM = 2, MOTOH = 4 where CAR = 5 and KFN = 0",
             "insert into AVCLIENT (CLIENT, DISMISS, NAME) values (7, 0, 'ООО \"Стройка\"')",
             "insert into AVCARGO (CARGO, NAME) values (1, 'Щебень')",
             "insert into AVROUTE (ROUTE, NAME) values (1, 'Карьер - Стройка')",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, TRAILER, DRIVER, FUEL, CLIENT, "
             "DATEIN, DATEOUT, ACCDATE, HIN, MINUTIN, HOUT, MOUT, DAYS, HOURS, MINUTES, KMIN, "
             "KMOUT, KM, OSTIN, LIT, OSTOUT, FACT, NORM, TNKM, MOTOH, HREP, MREP, HSHIP, MSHIP, "
             "SAIL, PRWINTER) values (2, '8', 5, 7, 3, 1, 7, '01.12.2026', '01.12.2026', "
             "'01.12.2026', 8, 0, 17, 0, 1, 8, 0, 1000, 1150, 150, 100, 0, 64, 36, 46, 300, 2.5, "
             "1, 0, 1, 30, 1, 0)",
             "insert into AVTONNOKM (TONNOKM, ROADLIST, TONN, KM, NRIDES, TONNFL) values "
             "(1, 2, 0, 20, 2, 10)",
             "set generator GEN_AVTONNOKM to 100",
         })
      run(QString::fromUtf8(s));
    bsp_.WorkDate = QDate(2026, 12, 1);
    // Two decimal places: this is why norms show as 32,01 or 42,44 and the tonne-km list shows
    // "100,00".
    bsp_.DecPl = 2;
    bsp_.NightFrom = 22 * 60;
    bsp_.NightTo = 6 * 60;
    bsp_.WinTimeFrom = QDateTime(QDate(2026, 11, 1), QTime());
    bsp_.WinTimeTo = QDateTime(QDate(2027, 3, 31), QTime());
    registerWaybills();
  }

  void withEditor(const std::function<void(TfmEdApl&)>& f) {
    // Opens the editor of waybill 2 and runs f in it.
    testsupport::withWaybillEditor(dm_.context(), 2, f);
  }
  static ListPanel* showTab(TfmEdApl& ed, const QString& caption) {
    // The tab is picked by its visible caption; the EXPECT reports a caption that no tab has.
    for (int i = 0; i < ed.tabs()->count(); ++i)
      if (ed.tabs()->tabText(i) == caption) ed.tabs()->setCurrentIndex(i);
    EXPECT_EQ(ed.tabs()->tabText(ed.tabs()->currentIndex()), caption);
    // The returned list belongs to the page now shown, so this must follow the switch.
    return ed.editorPages()->currentList();
  }
  // Runs f in the line editor that the key opens on the list, then closes the editor; a change
  // left unsaved is dropped.
  template <typename Editor>
  void inLineEditor(ListPanel* list, int key, const std::function<void(Editor&)>& f,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // opened reports a key press that brought up no editor, or the wrong kind.
    bool opened = false;
    // Set before the key click so that the editor is caught when it appears.
    testsupport::onNextModal([&](QWidget* w) {
      auto* editor = qobject_cast<Editor*>(w);
      ASSERT_NE(editor, nullptr);
      opened = true;
      editor->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
      // The window system has made it active; the application hears of it through the queue.
      QApplication::processEvents();
      ASSERT_EQ(QApplication::activeWindow(), editor);
      f(*editor);
      // Rejecting after f drops whatever f left unsaved; if the editor is still up, closeEditor
      // shuts it.
      editor->reject();
      if (editor->isVisible()) testsupport::closeEditor(editor);  // never leave the test waiting
    });
    QTest::keyClick(list->grid(), static_cast<Qt::Key>(key), modifiers);
    EXPECT_TRUE(opened);
  }
  // Text goes in as keystrokes, so the box's input handling and its rules run as they would for a
  // user.
  static void type(TfmAbstrEdRef& ed, const char* field, const QString& text) {
    QWidget* w = ed.fieldWidget(QString::fromLatin1(field));
    ASSERT_NE(w, nullptr) << field;
    QLineEdit* e = qobject_cast<QLineEdit*>(w);
    // A DateField takes its keys through its inner line edit.
    if (auto* date = qobject_cast<DateField*>(w)) e = date->lineEdit();
    ASSERT_NE(e, nullptr) << field;
    e->setFocus();
    e->selectAll();
    // The text is selected first so typing replaces it; an empty text is a Backspace over the
    // selection, which clears the box.
    if (text.isEmpty())
      QTest::keyClick(e, Qt::Key_Backspace);
    else
      QTest::keyClicks(e, text);
  }
  static QVariant value(TfmAbstrEdRef& ed, const char* field) {
    // Reads the editor's record, not the widget's text, so it shows what the rules made of the
    // input.
    return ed.controller().record().value(QString::fromLatin1(field));
  }
  static Decimal4 decimal(TfmAbstrEdRef& ed, const char* field) {
    return value(ed, field).value<Decimal4>();
  }
  static QString figure(QWidget& w, const char* name) {
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
  }
  QVariant scalar(const QString& sql) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(sql);
    q.open();
    // The first column of the first row, or an invalid QVariant when nothing is found; count turns
    // that into 0.
    return q.isEmpty() ? QVariant() : q.field(0).asVariant();
  }
  int count(const QString& sql) { return scalar(sql).toInt(); }
};

Decimal4 dec(const char* text) {
  return *Decimal4::parse(QString::fromLatin1(text));
}

TEST_F(RidesTabTest, ThreeRidesCarryTheirTotalsIntoTheHeader) {
  withEditor([&](TfmEdApl& ed) {
    ListPanel* list = showTab(ed, QStringLiteral("Обратная сторона"));
    // No rides yet, so the rides' total kilometres start at 0.
    EXPECT_EQ(figure(ed, "lblRidesKM"), QStringLiteral("0"));
    // The first ride takes the whole waybill; it ends at 11:30 at 1060 with 120 km of the load.
    inLineEditor<TfmEdAplRides>(list, Qt::Key_Insert, [&](TfmEdAplRides& ride) {
      EXPECT_EQ(ride.windowTitle(), QStringLiteral("Обратная сторона. Ввод новой записи."));
      EXPECT_EQ(value(ride, "KMIN").toInt(), 1000);
      EXPECT_EQ(value(ride, "KMOUT").toInt(), 1150);
      EXPECT_EQ(decimal(ride, "TONN"), dec("1"));
      EXPECT_EQ(value(ride, "KMCARGO").toInt(), 300);
      EXPECT_EQ(decimal(ride, "MOTOH"), dec("2.5"));
      EXPECT_EQ(value(ride, "SAIL").toInt(), 1);
      EXPECT_EQ(value(ride, "ISTRAIL").toInt(), 1);
      EXPECT_EQ(value(ride, "REPHOURS").toInt(), 1);
      type(ride, "KMOUT", QStringLiteral("1060"));
      type(ride, "HOUT", QStringLiteral("11"));
      type(ride, "MOUT", QStringLiteral("30"));
      type(ride, "KMCARGO", QStringLiteral("120"));
      type(ride, "MOTOH", QStringLiteral("1,25"));
      ride.postAction()->trigger();
      // KM 1060 - 1000 = 60; 08:00 to 11:30 is shorter than the day, so no break is taken off.
      EXPECT_EQ(value(ride, "KM").toInt(), 60);
      EXPECT_EQ(value(ride, "HOURS").toInt(), 3);
      EXPECT_EQ(value(ride, "MINUTES").toInt(), 30);
      // 60 km at 20 l, 300 tonne-km of the waybill at 2 l, 1,25 motor hours at 4 l.
      EXPECT_EQ(decimal(ride, "NORM"), dec("23"));
    });
    // The second continues from the first with what is left; it ends at 15:00 at 1120.
    inLineEditor<TfmEdAplRides>(list, Qt::Key_Insert, [&](TfmEdAplRides& ride) {
      EXPECT_EQ(value(ride, "KMIN").toInt(), 1060);
      EXPECT_EQ(value(ride, "HIN").toInt(), 11);
      EXPECT_EQ(value(ride, "MINUTIN").toInt(), 30);
      // What is left: 300 - 120 = 180 tonne-km and 2,5 - 1,25 = 1,25 motor hours.
      EXPECT_EQ(value(ride, "KMCARGO").toInt(), 180);
      EXPECT_EQ(decimal(ride, "TONN"), dec("1"));
      EXPECT_EQ(decimal(ride, "MOTOH"), dec("1.25"));
      EXPECT_EQ(value(ride, "REPHOURS").toInt(), 0);  // the first one took the hour
      EXPECT_EQ(value(ride, "REPMIN").toInt(), 0);
      EXPECT_EQ(value(ride, "SAIL").toInt(), 0);
      EXPECT_EQ(value(ride, "ISTRAIL").toInt(), 0);
      type(ride, "KMOUT", QStringLiteral("1120"));
      type(ride, "HOUT", QStringLiteral("15"));
      type(ride, "MOUT", QStringLiteral("0"));
      ride.postAction()->trigger();
    });
    // The third: a thousandth of a tonne is no load; a few motor hours more.
    inLineEditor<TfmEdAplRides>(list, Qt::Key_Insert, [&](TfmEdAplRides& ride) {
      // All 300 tonne-km went to the first two rides, so the third starts unloaded.
      EXPECT_EQ(value(ride, "KMIN").toInt(), 1120);
      EXPECT_EQ(decimal(ride, "TONN"), dec("0"));
      type(ride, "TONN", QStringLiteral("0,001"));
      type(ride, "KMCARGO", QStringLiteral("30"));
      type(ride, "MOTOH", QStringLiteral("0,75"));
      ride.postAction()->trigger();
    });
    // Totals traced: KM 60 + 60 + 30 = 150; time 3:30 + 3:30 + 2:00 = 9:00; tonne-km 120 + 180 =
    // 300; motor hours 1,25 + 1,25 + 0,75 = 3,25.
    EXPECT_EQ(list->grid()->model()->rowCount(), 3);
    EXPECT_TRUE(ed.ridesChanged());
    EXPECT_EQ(figure(ed, "lblRidesKM"), QStringLiteral("150"));
    EXPECT_EQ(figure(ed, "lblRidesTIME"), QStringLiteral("9 ч 00 м"));
    EXPECT_EQ(figure(ed, "lblRidesTNKM"), QStringLiteral("300"));
    EXPECT_EQ(figure(ed, "lblRidesMOTOH"), QStringLiteral("3,25"));
    const QueryModel* rows = list->grid()->queryModel();
    // Grid column 0 shows the period, column 1 the odometer and column 8 the worked time.
    EXPECT_EQ(rows->text(0, 0), QStringLiteral("01.12.2026 08:00 - 01.12.2026 11:30"));
    EXPECT_EQ(rows->text(0, 1), QStringLiteral("1000 --- 1060"));
    EXPECT_EQ(rows->text(0, 8), QStringLiteral("3 ч 30 м"));

    // Going back to the face takes the totals into the header; the repair hour and loading time
    // come from the first ride.
    ed.editorPages()->backToFace();
    EXPECT_FALSE(ed.pending());
    EXPECT_EQ(value(ed, "KM").toInt(), 150);
    EXPECT_EQ(value(ed, "HOURS").toInt(), 9);
    EXPECT_EQ(value(ed, "MINUTES").toInt(), 0);
    EXPECT_EQ(value(ed, "HREP").toInt(), 1);
    EXPECT_EQ(value(ed, "HSHIP").toInt(), 1);
    EXPECT_EQ(value(ed, "MSHIP").toInt(), 30);
    EXPECT_EQ(decimal(ed, "MOTOH"), dec("3.25"));
    EXPECT_EQ(decimal(ed, "TNKM"), dec("300"));
    // The waybill's own norm: 150 km at 20 l, 300 tonne-km at 2 l, 3,25 motor hours at 4 l.
    EXPECT_EQ(decimal(ed, "NORM"), dec("49"));
  });
  // The stored waybill already holds the new motor hours and norm.
  EXPECT_EQ(scalar("select MOTOH from AVROADLIST where ROADLIST = 2").toDouble(), 3.25);
  EXPECT_EQ(scalar("select NORM from AVROADLIST where ROADLIST = 2").toDouble(), 49);
  // One tonne-km line per loaded ride; the load entered by hand stays.
  EXPECT_EQ(count("select count(*) from AVTONNOKM where ROADLIST = 2 and NRIDES is null and "
                  "TONNFL is null and TONN = 1 and KM in (120, 180)"),
            2);
  EXPECT_EQ(count("select count(*) from AVTONNOKM where ROADLIST = 2"), 3);
  // The hand-entered load keeps its TONNFL 10.
  EXPECT_EQ(count("select count(*) from AVTONNOKM where TONNOKM = 1 and TONNFL = 10"), 1);
}

TEST_F(RidesTabTest, ARideSavedEarlierReachesTheHeaderAfterALaterCallWithoutSaving) {
  // With no tonne-km on the waybill the norm below holds only kilometres and motor hours.
  run("update AVROADLIST set TNKM = 0 where ROADLIST = 2");
  withEditor([&](TfmEdApl& ed) {
    // In and out without a change: the header stays as it is.
    showTab(ed, QStringLiteral("Обратная сторона"));
    ed.editorPages()->backToFace();
    // Entering and leaving with no change to the rides leaves the header as stored.
    EXPECT_FALSE(ed.pending());
    EXPECT_EQ(value(ed, "KM").toInt(), 150);

    ListPanel* list = showTab(ed, QStringLiteral("Обратная сторона"));
    inLineEditor<TfmEdAplRides>(list, Qt::Key_Insert, [&](TfmEdAplRides& ride) {
      type(ride, "KMOUT", QStringLiteral("1100"));
      ride.postAction()->trigger();
    });
    ASSERT_EQ(count("select count(*) from AVRIDES where ROADLIST = 2"), 1);
    // The same ride again: changed, then left without saving it.
    messages_.answers.push_back(msg::No);  // "Сохранить изменения ?"
    inLineEditor<TfmEdAplRides>(
        list, Qt::Key_Return,
        [&](TfmEdAplRides& ride) {
          EXPECT_EQ(ride.windowTitle(), QStringLiteral("Обратная сторона. Редактирование."));
          type(ride, "KMOUT", QStringLiteral("1140"));
        },
        Qt::ShiftModifier);
    EXPECT_TRUE(ed.ridesChanged());
    ed.editorPages()->backToFace();
    // The header takes the saved ride, 1100 - 1000 = 100 km, not the 1140 left unsaved.
    EXPECT_EQ(value(ed, "KM").toInt(), 100);
    EXPECT_EQ(decimal(ed, "NORM"), dec("30"));  // 100 km at 20 l, 2,5 motor hours at 4 l
  });
  EXPECT_EQ(scalar("select KM from AVROADLIST where ROADLIST = 2").toInt(), 100);
}

TEST_F(RidesTabTest, DeletingEveryRideLeavesTheTotalsAndOnlyTheNormIsRecomputed) {
  run("insert into AVRIDES (RIDES, ROADLIST, DATEIN, DATEOUT, KMIN, KMOUT, KM, TONN, KMCARGO) "
      "values (1, 2, '01.12.2026', '01.12.2026', 1000, 1010, 10, 1, 5)");
  withEditor([&](TfmEdApl& ed) {
    ListPanel* list = showTab(ed, QStringLiteral("Обратная сторона"));
    // Ok answers the delete question.
    messages_.answers.push_back(msg::Ok);
    QTest::keyClick(list->grid(), Qt::Key_Delete);
    EXPECT_EQ(count("select count(*) from AVRIDES"), 0);
    EXPECT_TRUE(ed.ridesChanged());
    ed.editorPages()->backToFace();
    EXPECT_EQ(value(ed, "KM").toInt(), 150);
    // With no rides left the header keeps its totals; only the norm is computed again.
    EXPECT_EQ(decimal(ed, "TNKM"), dec("300"));
    EXPECT_EQ(decimal(ed, "NORM"), dec("46"));  // 30 + 6 + 10: as stored
  });
  // Only the hand-entered tonne-km row stays.
  EXPECT_EQ(count("select count(*) from AVTONNOKM where ROADLIST = 2"), 1);
}

TEST_F(RidesTabTest, ARideWithoutItsStartDateIsNotSaved) {
  withEditor([&](TfmEdApl& ed) {
    ListPanel* list = showTab(ed, QStringLiteral("Обратная сторона"));
    inLineEditor<TfmEdAplRides>(list, Qt::Key_Insert, [&](TfmEdAplRides& ride) {
      type(ride, "DATEIN", QString());
      messages_.messages.clear();
      ride.postAction()->trigger();
      // The save is refused with the empty-date message and the focus goes back to the date box.
      EXPECT_EQ(messages_.texts(), QStringList{QStringLiteral("Не заполнена дата начала работы.")});
      EXPECT_EQ(QApplication::focusWidget(),
                static_cast<DateField*>(ride.fieldWidget(QStringLiteral("DATEIN")))->lineEdit());
      // No answers the save question asked when the editor is rejected, so nothing is stored.
      messages_.answers.push_back(msg::No);  // "Сохранить изменения ?"
    });
  });
  EXPECT_EQ(count("select count(*) from AVRIDES"), 0);
}

TEST_F(RidesTabTest, ClientLinesContinueAndALineWithoutItsCargoStillShows) {
  // Saved once with a cargo that has no row: it shows, and it can be put right or deleted.
  run("insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, KM, HOURS, MINUTES, HSHIP, MSHIP, ROUTE, CARGO, OBJECTB) values (1, 2, "
      "7, '01.12.2026', '01.12.2026', 8, 0, 11, 30, 1000, 1060, 60, 3, 30, 0, 40, 1, 99, 0)");
  withEditor([&](TfmEdApl& ed) {
    ListPanel* list = showTab(ed, QStringLiteral("Услуги клиентам"));
    ASSERT_EQ(list->grid()->model()->rowCount(), 1);
    const QueryModel* rows = list->grid()->queryModel();
    EXPECT_EQ(rows->text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(rows->text(0, 1), QStringLiteral("ООО \"Стройка\""));
    EXPECT_EQ(rows->text(0, 4), QStringLiteral("1000 --- 1060 км"));
    EXPECT_EQ(rows->text(0, 7), QString());
    EXPECT_EQ(figure(ed, "lblClientWaybillKm"), QStringLiteral("150"));
    EXPECT_EQ(figure(ed, "lblClientsKM"), QStringLiteral("60"));

    inLineEditor<TfmEdAplCli>(list, Qt::Key_Insert, [&](TfmEdAplCli& line) {
      EXPECT_EQ(line.windowTitle(), QStringLiteral("Ездки(клиенты). Ввод новой записи."));
      EXPECT_EQ(value(line, "CLIENT").toInt(), 7);
      // The new line continues from the stored one: 1060 km, 11:30, and 90 - 40 = 50 minutes of
      // loading left.
      EXPECT_EQ(value(line, "KMIN").toInt(), 1060);
      EXPECT_EQ(value(line, "HIN").toInt(), 11);
      EXPECT_EQ(value(line, "MINUTIN").toInt(), 30);
      EXPECT_EQ(value(line, "HSHIP").toInt(), 0);
      EXPECT_EQ(value(line, "MSHIP").toInt(), 50);
      EXPECT_EQ(figure(line, "lblLinesKm"), QStringLiteral("60"));
      // An hour of 24 is refused as in the header: the box gets its hour back.
      type(line, "HOUT", QStringLiteral("24"));
      type(line, "MOUT", QStringLiteral("0"));
      // 24 is refused: the box gets back the hour it had, 17, and keeps the focus.
      EXPECT_EQ(value(line, "HOUT").toInt(), 17);
      EXPECT_EQ(QApplication::focusWidget(), line.fieldWidget(QStringLiteral("HOUT")));
      type(line, "HOUT", QStringLiteral("16"));
      type(line, "MOUT", QStringLiteral("0"));
      line.postAction()->trigger();
      // 11:30 to 16:00 is 4 hours 30 minutes.
      EXPECT_EQ(value(line, "HOURS").toInt(), 4);
      EXPECT_EQ(value(line, "MINUTES").toInt(), 30);
    });
    EXPECT_EQ(list->grid()->model()->rowCount(), 2);
    // 60 + 90 = 150 km and 3:30 + 4:30 = 8:00 across the two lines.
    EXPECT_EQ(figure(ed, "lblClientsKM"), QStringLiteral("150"));
    EXPECT_EQ(figure(ed, "lblClientsTIME"), QStringLiteral("8 ч 00 мин"));

    // Puts the list on the line with key 1, which the Delete below removes.
    ASSERT_TRUE(list->reopenOn(1));
    messages_.answers.push_back(msg::Ok);
    QTest::keyClick(list->grid(), Qt::Key_Delete);
    EXPECT_EQ(list->grid()->model()->rowCount(), 1);
    EXPECT_EQ(value(ed, "KM").toInt(), 150);  // client lines never change the header
  });
  EXPECT_EQ(count("select count(*) from AVRIDESCLI where RIDESCLI = 1"), 0);
}

TEST_F(RidesTabTest, TheTonneKmListGivesTheHeaderItsTotalWhenALineIsChosen) {
  // Row 2 holds a load of 5,5 over 4 km in 1 trip; row 3, with TONN set and no TONNFL, is shown as
  // made from a ride.
  run("insert into AVTONNOKM (TONNOKM, ROADLIST, TONN, KM, NRIDES, TONNFL) values "
      "(2, 2, 0, 4, 1, 5.5)");
  run("insert into AVTONNOKM (TONNOKM, ROADLIST, TONN, KM) values (3, 2, 3, 40)");
  withEditor([&](TfmEdApl& ed) {
    QWidget* tnkm = ed.control(QStringLiteral("TNKM"));
    tnkm->setFocus();
    // Left with Esc: nothing changes.
    testsupport::onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QTest::keyClick(tnkm, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(decimal(ed, "TNKM"), dec("300"));

    bool shown = false;
    testsupport::onNextModal([&](QWidget* w) {
      auto* list = qobject_cast<TfmLsATnkm*>(w);
      ASSERT_NE(list, nullptr);
      shown = true;
      EXPECT_EQ(list->windowTitle(), QStringLiteral("Тоннокилометры."));
      const QueryModel* rows = list->grid()->queryModel();
      ASSERT_EQ(rows->rowCount(), 3);
      // Column 3: 100,00 for the hand row and 22,00 for 5,5 t over 4 km; the row made from a ride
      // shows 0,00 and has no number in column 0.
      EXPECT_EQ(rows->text(0, 3), QStringLiteral("100,00"));
      EXPECT_EQ(rows->text(1, 3), QStringLiteral("22,00"));
      EXPECT_EQ(rows->text(2, 0), QString());  // made from a ride
      EXPECT_EQ(rows->text(2, 3), QStringLiteral("0,00"));
      // Totals of the list: 10 + 5,5 = 15,50 t and 100 + 22 = 122,00 tonne-km.
      EXPECT_EQ(list->tonnesLabel()->text(), QStringLiteral("15,50"));
      EXPECT_EQ(list->tonneKmLabel()->text(), QStringLiteral("122,00"));
      list->choiceAction_->trigger();
    });
    QTest::keyClick(tnkm, Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(shown);
    EXPECT_EQ(decimal(ed, "TNKM"), dec("122"));
    // 150 km * 0,2 + 122 * 0,02 + 2,5 * 4 = 30 + 2,44 + 10.
    EXPECT_EQ(decimal(ed, "NORM"), dec("42.44"));  // 30 + 2,44 + 10
    EXPECT_TRUE(ed.pending());
    // Choosing left the header pending; posting stores TNKM 122.
    ed.postAction()->trigger();
  });
  EXPECT_EQ(scalar("select TNKM from AVROADLIST where ROADLIST = 2").toDouble(), 122);
}

TEST_F(RidesTabTest, TheTonneKmEditorSavesALoadWithAtLeastOneTrip) {
  bsp_.TnkmWaybill = 2;
  TfmLsATnkm list(dm_.context(), 2);
  // The list is opened on its own; the body runs while it is shown.
  testsupport::whileShown(
      list, [&] { return list.Execute(0, rights::kAll, false); },
      [&] {
        testsupport::onNextModal([&](QWidget* w) {
          auto* ed = qobject_cast<TfmEdATnkm*>(w);
          ASSERT_NE(ed, nullptr);
          ed->activateWindow();
          ASSERT_TRUE(QTest::qWaitForWindowActive(ed));
          EXPECT_EQ(ed->windowTitle(), QStringLiteral("Тоннокилометры. Ввод новой записи."));
          // The focus reaches the first box through the event queue.
          const bool focused = QTest::qWaitFor(
              [&] {
                return QApplication::focusWidget() == ed->fieldWidget(QStringLiteral("TONNFL"));
              },
              1000);
          EXPECT_TRUE(focused);
          EXPECT_EQ(QApplication::focusWidget(), ed->fieldWidget(QStringLiteral("TONNFL")));
          type(*ed, "TONNFL", QStringLiteral("5,5"));
          type(*ed, "KM", QStringLiteral("4"));
          // 0 trips are entered; the query below finds the load stored with NRIDES 1.
          type(*ed, "NRIDES", QStringLiteral("0"));
          ed->postAction()->trigger();
          ed->reject();
        });
        list.addAction_->trigger();
        // The hand row's 100 plus 5,5 * 4 = 22 for the new load.
        EXPECT_EQ(list.tonneKmLabel()->text(), QStringLiteral("122,00"));
      });
  EXPECT_EQ(count("select count(*) from AVTONNOKM where ROADLIST = 2 and TONN = 0 and NRIDES = 1 "
                  "and KM = 4 and TONNFL = 5.5"),
            1);
}

}  // namespace

#include "framework/editorpages.h"
#include "framework/fieldbinding.h"
#include "framework/listpanel.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybilleditor.h"
#include "waybills/fmedapl.h"
#include "waybills/fmedaplgsm.h"
#include "waybills/journal.h"
#include "waybills/registration.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A diesel truck whose waybill 1 ended with 12,5 l of petrol and 3 l of oil left in its tanks
// (lines of its driver 4), and its next waybill 2 of driver 3: 40 l filled, 30 l spent.
class FuelTabTest : public testsupport::DataModuleFixture {
 protected:
  void SetUp() override {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (2, 1, 'Бензин')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (3, 1, 'Масло')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(4, 0, 0, 'Сидоров С.С.', 'Сидоров Семен Семенович')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL, TWO, NORMA) values "
             "(5, 0, 0, 1, 'А123ВС', 1, 0, 25)",
             "update AVNORMFUEL set SUM100 = 25 where CAR = 5 and KFN = 0",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, "
             "ACCDATE, HIN, MINUTIN, KMIN, KMOUT, KM) values (1, '7', 5, 4, 1, '30.11.2026', "
             "'30.11.2026', '30.11.2026', 8, 0, 900, 1000, 100)",
             "insert into AVGSM (GSM, ROADLIST, CAR, DRIVER, FUEL, TYP, TYPG, SUBDIV, LIT) values "
             "(1, 1, 5, 4, 2, 2, 4, 0, 12.5)",
             "insert into AVGSM (GSM, ROADLIST, CAR, DRIVER, FUEL, TYP, TYPG, SUBDIV, LIT) values "
             "(2, 1, 5, 4, 3, 2, 1, 0, 3)",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, "
             "ACCDATE, HIN, MINUTIN, KMIN, KMOUT, KM, OSTIN, LIT, OSTOUT, FACT, NORM, TNKM, "
             "PRWINTER) values (2, '8', 5, 3, 1, '01.12.2026', '01.12.2026', '01.12.2026', 8, "
             "0, 1000, 1120, 120, 0, 40, 10, 30, 30, 0, 0)",
             "set generator GEN_AVGSM to 1000",
         })
      run(QString::fromUtf8(s));
    bsp_.WorkDate = QDate(2026, 12, 1);
    bsp_.DecPl = 2;
    registerWaybills();
  }

  // Opens waybill 2 in the editor and runs f while it is shown.
  void withEditor(const std::function<void(TfmEdApl&)>& f) {
    testsupport::withWaybillEditor(dm_.context(), 2, f);
  }
  static void showFuelTab(TfmEdApl& ed) {
    testsupport::showTab(ed, QStringLiteral("Заправки"));
    ASSERT_EQ(ed.tabs()->tabText(ed.tabs()->currentIndex()), QStringLiteral("Заправки"));
  }
  static QString total(TfmEdApl& ed, int typ) {
    return ed.findChild<QLabel*>(QStringLiteral("lblFuelTotal%1").arg(typ))->text();
  }
  QVariant scalar(const QString& sql) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).asVariant();
  }
  // The litres of the waybill's lines of a fuel and type.
  double litres(int fuel, int typ, int roadlist = 2) {
    return scalar(QStringLiteral("select coalesce(sum(LIT), 0) from AVGSM where ROADLIST = %1 "
                                 "and FUEL = %2 and TYP = %3")
                      .arg(roadlist)
                      .arg(fuel)
                      .arg(typ))
        .toDouble();
  }
  int lineCount(const QString& where) {
    return scalar(QStringLiteral("select count(*) from AVGSM where ") + where).toInt();
  }
};

TEST_F(FuelTabTest, EnteringCarriesThePreviousRemaindersAndMatchesTheHeader) {
  withEditor([&](TfmEdApl& ed) {
    showFuelTab(ed);
    // Petrol and oil carried for this waybill's driver, diesel from nothing; then the header's
    // fill, consumption and end remainder as lines.
    EXPECT_EQ(litres(2, 0), 12.5);
    EXPECT_EQ(litres(3, 0), 3);
    EXPECT_EQ(lineCount("ROADLIST = 2 and TYP = 0 and FUEL = 1 and LIT = 0"), 1);
    EXPECT_EQ(lineCount("ROADLIST = 2 and TYP = 0 and NORMLIT = LIT"), 3);
    EXPECT_EQ(lineCount("ROADLIST = 2 and DRIVER <> 3"), 0);
    EXPECT_EQ(lineCount("ROADLIST = 2 and TYP = 0 and FUEL = 2 and TYPG = 4"), 1);
    EXPECT_EQ(litres(1, 1), 40);
    EXPECT_EQ(litres(1, 3), 30);
    EXPECT_EQ(litres(1, 2), 10);
    EXPECT_EQ(total(ed, 0), QStringLiteral("15,5000"));
    EXPECT_EQ(total(ed, 1), QStringLiteral("40,0000"));
    EXPECT_EQ(ed.editorPages()->currentList()->grid()->model()->rowCount(), 6);

    // Made once: entering again changes nothing; Ctrl+F2 makes them again from the previous
    // waybill.
    ed.editorPages()->backToFace();
    run("update AVGSM set LIT = 20 where GSM = 1");
    showFuelTab(ed);
    EXPECT_EQ(litres(2, 0), 12.5);
    QTest::keySequence(&ed, QKeySequence(Qt::CTRL | Qt::Key_F2));
    EXPECT_EQ(litres(2, 0), 20);
    EXPECT_EQ(total(ed, 0), QStringLiteral("23,0000"));
  });
  EXPECT_EQ(lineCount("ROADLIST = 2 and TYP = 0"), 3);  // committed as they were made
}

TEST_F(FuelTabTest, AFillAddedBalancesTheEndAndTheHeaderTakesItOnLeaving) {
  run("update AVROADLIST set OSTIN = 12.5, LIT = 0, OSTOUT = 10, FACT = 30 where ROADLIST = 2");
  run("update AVGSM set FUEL = 1 where GSM = 1");  // the previous waybill left 12,5 l of diesel
  withEditor([&](TfmEdApl& ed) {
    showFuelTab(ed);
    EXPECT_EQ(litres(1, 0), 12.5);
    // The line editor: a fill of 40 l.
    testsupport::onNextModal([](QWidget* w) {
      auto* line = qobject_cast<TfmEdAplGsm*>(w);
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->controller().record().value(QStringLiteral("TYP")).toInt(), 1);
      EXPECT_EQ(line->controller().record().value(QStringLiteral("DRIVER")).toInt(), 3);
      auto* lit = static_cast<QLineEdit*>(line->fieldWidget(QStringLiteral("LIT")));
      lit->setFocus();
      lit->selectAll();
      QTest::keyClicks(lit, "40");
      line->postAction()->trigger();  // saves and closes
    });
    QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_Insert);
    // 12,5 + 40 - 30.
    EXPECT_EQ(litres(1, 1), 40);
    EXPECT_EQ(litres(1, 2), 22.5);

    messages_.messages.clear();
    ed.editorPages()->backToFace();
    // LIT was 0: taken without a question. OSTOUT differs and was not 0: kept, with a warning.
    // The fact follows what the header now holds: 12,5 + 40 - 10.
    EditRecord& rec = ed.controller().record();
    EXPECT_EQ(rec.value(QStringLiteral("LIT")).value<Decimal4>(), Decimal4::fromInt(40));
    EXPECT_EQ(rec.value(QStringLiteral("OSTOUT")).value<Decimal4>(), Decimal4::fromInt(10));
    EXPECT_EQ(rec.value(QStringLiteral("FACT")).value<Decimal4>(), Decimal4::fromRaw(425000));
    EXPECT_EQ(messages_.texts(),
              QStringList{QStringLiteral(
                  "Данные по остаткам на конец заправок не совпадают с данными в п/л")});
    EXPECT_FALSE(ed.pending());
  });
  EXPECT_EQ(scalar("select LIT from AVROADLIST where ROADLIST = 2").toDouble(), 40);
  EXPECT_EQ(scalar("select FACT from AVROADLIST where ROADLIST = 2").toDouble(), 42.5);
}

TEST_F(FuelTabTest, AHeaderFigureThatDiffersIsKeptWithAWarning) {
  withEditor([&](TfmEdApl& ed) {
    showFuelTab(ed);
    run("update AVGSM set LIT = 45 where ROADLIST = 2 and TYP = 1");
    messages_.messages.clear();
    ed.editorPages()->backToFace();
    EXPECT_EQ(
        messages_.texts(),
        QStringList{QStringLiteral("Данные по выдаче заправок не совпадают с данными в п/л")});
    EXPECT_EQ(ed.controller().record().value(QStringLiteral("LIT")).value<Decimal4>(),
              Decimal4::fromInt(40));
  });
}

TEST_F(FuelTabTest, WriteOffLeavesOneLineOfTheFactAndTheEndFollows) {
  run("update AVROADLIST set OSTIN = 12.5 where ROADLIST = 2");
  run("update AVGSM set FUEL = 1 where GSM = 1");
  withEditor([&](TfmEdApl& ed) {
    showFuelTab(ed);
    ed.editorPages()->backToFace();
    // Two written-off lines of diesel and one of another waybill.
    run("update AVGSM set LIT = 10 where ROADLIST = 2 and TYP = 3");
    run("insert into AVGSM (GSM, ROADLIST, CAR, DRIVER, FUEL, TYP, TYPG, SUBDIV, LIT) values "
        "(90, 2, 5, 3, 1, 3, 1, 0, 5)");
    run("insert into AVGSM (GSM, ROADLIST, CAR, DRIVER, FUEL, TYP, TYPG, SUBDIV, LIT) values "
        "(91, 1, 5, 4, 1, 3, 1, 0, 7)");
    ed.press(QStringLiteral("btnSpis"));
    EXPECT_TRUE(ed.editorPages()->onFace());
    EXPECT_EQ(QApplication::focusWidget(), ed.control(QStringLiteral("NORM")));
    EXPECT_EQ(lineCount("ROADLIST = 2 and TYP = 3 and FUEL = 1"), 1);
    EXPECT_EQ(litres(1, 3), 30);
    EXPECT_EQ(litres(1, 2), 22.5);  // 12,5 + 40 - 30
    EXPECT_EQ(lineCount("GSM = 91 and LIT = 7"), 1);
    // The header took the end remainder from the lines the button asked for.
    EXPECT_EQ(ed.controller().record().value(QStringLiteral("OSTOUT")).value<Decimal4>(),
              Decimal4::fromRaw(225000));
  });
}

TEST_F(FuelTabTest, EditingTheStartRemainderSetsOstinAndTheBalance) {
  run("update AVROADLIST set OSTIN = 12.5, OSTOUT = 22.5 where ROADLIST = 2");
  run("update AVGSM set FUEL = 1 where GSM = 1");
  withEditor([&](TfmEdApl& ed) {
    showFuelTab(ed);
    const int start =
        scalar("select GSM from AVGSM where ROADLIST = 2 and TYP = 0 and FUEL = 1").toInt();
    ASSERT_GT(start, 0);
    QueryGrid* grid = ed.editorPages()->currentList()->grid();
    ASSERT_TRUE(ed.editorPages()->currentList()->reopenOn(start));
    testsupport::onNextModal([](QWidget* w) {
      auto* line = qobject_cast<TfmEdAplGsm*>(w);
      ASSERT_NE(line, nullptr);
      auto* lit = static_cast<QLineEdit*>(line->fieldWidget(QStringLiteral("LIT")));
      lit->setFocus();
      lit->selectAll();
      QTest::keyClicks(lit, "10");
      line->postAction()->trigger();
    });
    QTest::keyClick(grid, Qt::Key_Return, Qt::ShiftModifier);
    EditRecord& rec = ed.controller().record();
    EXPECT_EQ(rec.value(QStringLiteral("OSTIN")).value<Decimal4>(), Decimal4::fromInt(10));
    // Without the norm as the fact, the fact is what the tank lost: 10 + 40 - 22,5.
    EXPECT_EQ(rec.value(QStringLiteral("FACT")).value<Decimal4>(), Decimal4::fromRaw(275000));
    EXPECT_FALSE(ed.pending());
  });
  EXPECT_EQ(scalar("select OSTIN from AVROADLIST where ROADLIST = 2").toDouble(), 10);
}

TEST_F(FuelTabTest, ALineEditorCancelledAfterAddChangesNothing) {
  withEditor([&](TfmEdApl& ed) {
    showFuelTab(ed);
    const int before = lineCount("ROADLIST = 2");
    testsupport::onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    messages_.answers.push_back(msg::No);  // "Сохранить изменения ?"
    QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_Insert);
    EXPECT_EQ(lineCount("ROADLIST = 2"), before);
  });
}

TEST_F(FuelTabTest, DeletingAFillBalancesTheEnd) {
  run("update AVROADLIST set OSTIN = 12.5, OSTOUT = 22.5 where ROADLIST = 2");
  run("update AVGSM set FUEL = 1 where GSM = 1");
  withEditor([&](TfmEdApl& ed) {
    showFuelTab(ed);
    run("insert into AVGSM (GSM, ROADLIST, CAR, DRIVER, FUEL, TYP, TYPG, SUBDIV, LIT) values "
        "(95, 2, 5, 3, 1, 1, 1, 0, 5)");
    ListPanel* list = ed.editorPages()->currentList();
    ASSERT_TRUE(list->reopenOn(95));
    messages_.answers.push_back(msg::Ok);
    QTest::keyClick(list->grid(), Qt::Key_Delete);
    EXPECT_EQ(lineCount("GSM = 95"), 0);
    EXPECT_EQ(litres(1, 2), 22.5);  // balanced again without the 5 l: 12,5 + 40 - 30
    // A fill deleted that the consumption needed: said, the end not made negative.
    const int fill = scalar("select GSM from AVGSM where ROADLIST = 2 and TYP = 1").toInt();
    ASSERT_TRUE(list->reopenOn(fill));
    messages_.messages.clear();
    messages_.answers.push_back(msg::Ok);
    QTest::keyClick(list->grid(), Qt::Key_Delete);
    EXPECT_EQ(lineCount("ROADLIST = 2 and TYP = 1"), 0);
    EXPECT_EQ(litres(1, 2), 22.5);
    ASSERT_FALSE(messages_.messages.empty());
    EXPECT_TRUE(
        messages_.messages.back().text.startsWith(QStringLiteral("Остатки ГСМ не сходятся")))
        << messages_.messages.back().text.toStdString();
  });
}

}  // namespace

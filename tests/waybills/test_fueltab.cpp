#include "framework/ui/editorpages.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/listpanel.h"
#include "framework/ui/querygrid.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybilleditor.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/fuel/normdata.h"
#include "waybills/fuel/ui/fmedaplgsm.h"
#include "waybills/journal/ui/journal.h"
#include "waybills/ui/registration.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A diesel truck whose waybill 1 ended with 12,5 l of petrol and 3 l of oil left in its tanks
// (lines of its driver 4), and its next waybill 2 of driver 3: 40 l filled, 30 l spent.
class FuelTabTest : public testsupport::DataModuleFixture {
 public:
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
             "ACCDATE, HIN, MINUTIN, HOUT, MOUT, KMIN, KMOUT, KM, OSTIN, LIT, OSTOUT, FACT, NORM, "
             "TNKM, PRWINTER) values (2, '8', 5, 3, 1, '01.12.2026', '01.12.2026', '01.12.2026', "
             "8, 0, 17, 0, 1000, 1120, 120, 0, 40, 10, 30, 30, 0, 0)",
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
  // A statement of another workstation, committed; what the program has said.
  void elsewhere(const QString& sql) { run(sql); }
  testsupport::MessageRecorder& said() { return messages_; }
  // The stored lines of a waybill, one text per line in the order of their keys.
  QStringList storedLines(int roadlist = 2) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(
        QStringLiteral("select GSM, TYP, FUEL, LIT from AVGSM where ROADLIST = %1 order by GSM")
            .arg(roadlist));
    q.open();
    QStringList out;
    for (; !q.eof(); q.next())
      out << QStringLiteral("%1 %2/%3: %4")
                 .arg(q.field(0).asInt())
                 .arg(q.field(1).asInt())
                 .arg(q.field(2).asInt())
                 .arg(q.field(3).asDecimal().toString(4));
    return out;
  }
  static Decimal4 header(TfmEdApl& ed, const char* field) {
    return ed.controller().record().value(QString::fromLatin1(field)).value<Decimal4>();
  }
  // The line editor, the next time it opens: litres typed, then saved.
  static void saveLineWith(const char* litres) {
    testsupport::onNextModal([litres](QWidget* w) {
      auto* line = qobject_cast<TfmEdAplGsm*>(w);
      ASSERT_NE(line, nullptr);
      auto* lit = static_cast<QLineEdit*>(line->fieldWidget(QStringLiteral("LIT")));
      lit->setFocus();
      lit->selectAll();
      QTest::keyClicks(lit, litres);
      line->postAction()->trigger();  // saves and closes
      if (line->isVisible()) {
        ADD_FAILURE() << "the line was not saved";
        line->controller().cancel();
        line->reject();
      }
    });
  }
  // On the fuel tab: a new fill, a line changed, a line deleted, as the person does them.
  static void addFill(TfmEdApl& ed, const char* litres) {
    saveLineWith(litres);
    QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_Insert);
  }
  static void editLine(TfmEdApl& ed, int gsm, const char* litres) {
    ASSERT_TRUE(ed.editorPages()->currentList()->reopenOn(gsm));
    saveLineWith(litres);
    QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_Return, Qt::ShiftModifier);
  }
  // Deletes the line of that key; the grid stands on it without reading the lines again.
  void deleteLine(TfmEdApl& ed, int gsm) {
    ASSERT_TRUE(ed.editorPages()->currentList()->grid()->locate(QStringLiteral("GSM"), gsm));
    messages_.answers.push_back(msg::Ok);
    QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_Delete);
  }
  // The grid of the fuel tab: the rows it shows, as "type/fuel: litres".
  static QStringList shownLines(TfmEdApl& ed) {
    QueryModel* m = ed.editorPages()->currentList()->currentModel();
    m->fetchAll();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
      const QVariant lit = m->value(r, QStringLiteral("LIT"));
      out << QStringLiteral("%1/%2: %3")
                 .arg(m->value(r, QStringLiteral("TYP")).toInt())
                 .arg(m->value(r, QStringLiteral("FUEL")).toInt())
                 .arg((lit.userType() == qMetaTypeId<Decimal4>()
                           ? lit.value<Decimal4>()
                           : Decimal4::fromDouble(lit.toDouble()))
                          .toString(4));
    }
    return out;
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
    EXPECT_EQ(total(ed, 0), QStringLiteral("15,50"));
    EXPECT_EQ(total(ed, 1), QStringLiteral("40,00"));
    EXPECT_EQ(ed.editorPages()->currentList()->grid()->model()->rowCount(), 6);

    // Made once: entering again changes nothing; Ctrl+F2 makes them again from the previous
    // waybill.
    ed.editorPages()->backToFace();
    run("update AVGSM set LIT = 20 where GSM = 1");
    showFuelTab(ed);
    EXPECT_EQ(litres(2, 0), 12.5);
    QTest::keySequence(&ed, QKeySequence(Qt::CTRL | Qt::Key_F2));
    EXPECT_EQ(litres(2, 0), 20);
    EXPECT_EQ(total(ed, 0), QStringLiteral("23,00"));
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
    // The fill is the person's own: the header takes the fills and the end remainder without a
    // question, and the fact follows them: 12,5 + 40 - 22,5.
    EditRecord& rec = ed.controller().record();
    EXPECT_EQ(rec.value(QStringLiteral("LIT")).value<Decimal4>(), Decimal4::fromInt(40));
    EXPECT_EQ(rec.value(QStringLiteral("OSTOUT")).value<Decimal4>(), Decimal4::fromRaw(225000));
    EXPECT_EQ(rec.value(QStringLiteral("FACT")).value<Decimal4>(), Decimal4::fromInt(30));
    EXPECT_EQ(messages_.texts(), QStringList());
    EXPECT_FALSE(ed.pending());
  });
  EXPECT_EQ(scalar("select LIT from AVROADLIST where ROADLIST = 2").toDouble(), 40);
  EXPECT_EQ(scalar("select OSTOUT from AVROADLIST where ROADLIST = 2").toDouble(), 22.5);
  EXPECT_EQ(scalar("select FACT from AVROADLIST where ROADLIST = 2").toDouble(), 30);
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

// A slip of the keys is refused in the line editor, which stays open with the box named and
// writes nothing; corrected, the line is saved.
TEST_F(FuelTabTest, AnImpossibleFillIsRefusedAndCanBeCorrected) {
  withEditor([&](TfmEdApl& ed) {
    showFuelTab(ed);
    const int before = lineCount("ROADLIST = 2");
    messages_.messages.clear();
    bool stayedOpen = false;
    int linesWhileOpen = -1;
    testsupport::onNextModal([&](QWidget* w) {
      auto* line = qobject_cast<TfmEdAplGsm*>(w);
      ASSERT_NE(line, nullptr);
      auto* lit = static_cast<QLineEdit*>(line->fieldWidget(QStringLiteral("LIT")));
      for (const char* typed : {"999999999", "40"}) {
        lit->setFocus();
        lit->selectAll();
        QTest::keyClicks(lit, typed);
        line->postAction()->trigger();
        if (linesWhileOpen < 0) {
          stayedOpen = line->isVisible();
          linesWhileOpen = lineCount("ROADLIST = 2");
        }
      }
    });
    QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_Insert);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(linesWhileOpen, before);
    ASSERT_FALSE(messages_.texts().isEmpty());
    EXPECT_TRUE(messages_.texts().front().startsWith(QStringLiteral("«Литров»: 999")))
        << messages_.texts().front().toStdString();
    EXPECT_TRUE(messages_.texts().front().contains(QStringLiteral("больше 100000 л")));
    EXPECT_EQ(lineCount("ROADLIST = 2 and TYP = 1 and LIT = 40"), 2);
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

using TabAction = std::function<void(FuelTabTest&, TfmEdApl&)>;

// A fill the person adds, changes or deletes on the tab makes the lines the source: leaving the
// tab, the header takes the fills and the end remainder without a warning, the balance follows
// by the enterprise's rule (the fact from the tank, or the norm as the fact), and entering again
// leaves every fill as the person made it.
struct OwnFillCase {
  const char* name;
  TabAction change;
  bool factEqNorm;
  double lit, ostout, fact;
  const char* fillsAfter;
};

const OwnFillCase kOwnFills[] = {
    {"FillAdded", [](FuelTabTest&, TfmEdApl& ed) { FuelTabTest::addFill(ed, "50"); }, false, 170,
     92.5, 90, "100,0000 20,0000 50,0000"},
    {"FillAddedWithTheNormAsTheFact",
     [](FuelTabTest&, TfmEdApl& ed) { FuelTabTest::addFill(ed, "50"); }, true, 170, 152.5, 30,
     "100,0000 20,0000 50,0000"},
    {"FillChanged", [](FuelTabTest&, TfmEdApl& ed) { FuelTabTest::editLine(ed, 11, "130"); }, false,
     150, 72.5, 90, "130,0000 20,0000"},
    {"FillDeleted", [](FuelTabTest& t, TfmEdApl& ed) { t.deleteLine(ed, 12); }, false, 100, 22.5,
     90, "100,0000"},
};

// The waybill's lines agree with its header: 12,5 l carried, fills of 100 and 20, 90 written
// off, 42,5 left; the norm of its 120 km is 30.
class OwnFillTest : public FuelTabTest, public ::testing::WithParamInterface<OwnFillCase> {
 public:
  void SetUp() override {
    FuelTabTest::SetUp();
    run("update AVROADLIST set OSTIN = 12.5, LIT = 120, FACT = 90, OSTOUT = 42.5, NORM = 30 "
        "where ROADLIST = 2");
    const struct {
      int gsm, typ;
      const char *lit, *normlit;
    } lines[] = {{10, 0, "12.5", "12.5"},
                 {11, 1, "100", "0"},
                 {12, 1, "20", "0"},
                 {13, 3, "90", "0"},
                 {14, 2, "42.5", "0"}};
    for (const auto& l : lines)
      run(QStringLiteral(
              "insert into AVGSM (GSM, ROADLIST, CAR, DRIVER, FUEL, TYPG, SUBDIV, VDATE, "
              "ACCDATE, TYP, LIT, NORMLIT) values (%1, 2, 5, 3, 1, 1, 0, '01.12.2026', "
              "'01.12.2026', %2, %3, %4)")
              .arg(l.gsm)
              .arg(l.typ)
              .arg(QString::fromLatin1(l.lit), QString::fromLatin1(l.normlit)));
  }
  // The litres of the waybill's fills in the order of their keys.
  QString fills() {
    QStringList out;
    for (const QString& l : storedLines())
      if (l.section(QLatin1Char(' '), 1, 1) == QStringLiteral("1/1:"))
        out << l.section(QLatin1Char(' '), 2);
    return out.join(QLatin1Char(' '));
  }
};

TEST_P(OwnFillTest, TheHeaderTakesThemOnLeavingWithoutAWarning) {
  const OwnFillCase& c = GetParam();
  bsp_.FactEqNorm = c.factEqNorm;
  withEditor([&](TfmEdApl& ed) {
    showFuelTab(ed);
    ASSERT_EQ(fills(), "100,0000 20,0000");  // entering found nothing to change
    c.change(*this, ed);
    messages_.messages.clear();
    ed.editorPages()->backToFace();
    EXPECT_EQ(messages_.texts(), QStringList());
    EXPECT_EQ(header(ed, "LIT").toDouble(), c.lit);
    EXPECT_EQ(header(ed, "OSTOUT").toDouble(), c.ostout);
    EXPECT_EQ(header(ed, "FACT").toDouble(), c.fact);
    EXPECT_FALSE(ed.pending());
    showFuelTab(ed);
    EXPECT_EQ(fills(), c.fillsAfter);
    ed.editorPages()->backToFace();
    EXPECT_EQ(messages_.texts(), QStringList());
  });
  EXPECT_EQ(scalar("select LIT from AVROADLIST where ROADLIST = 2").toDouble(), c.lit);
  EXPECT_EQ(scalar("select OSTOUT from AVROADLIST where ROADLIST = 2").toDouble(), c.ostout);
  EXPECT_EQ(scalar("select FACT from AVROADLIST where ROADLIST = 2").toDouble(), c.fact);
  EXPECT_EQ(fills(), c.fillsAfter);
}

INSTANTIATE_TEST_SUITE_P(FuelTab, OwnFillTest, ::testing::ValuesIn(kOwnFills),
                         [](const auto& info) { return std::string(info.param.name); });

// A new waybill of vehicle 5 on the first of December, 250 km, 100 l at departure and 30 at
// return; the previous one (waybill 1) left petrol and oil.
class NewWaybillFuelTest : public FuelTabTest {
 public:
  void SetUp() override {
    FuelTabTest::SetUp();
    run("delete from AVROADLIST where ROADLIST = 2");
    run("set generator GEN_AVROADLIST to 10");
  }
  // Opens a new waybill, fills its header as the person and the leave rules would have, saves it
  // once and runs f in the same window.
  void withFirstSave(const std::function<void(TfmEdApl&)>& f) {
    TfmEdApl ed(dm_.context());
    ed.setOwnerList(true);
    TEdRefParams params = TfmLsApl::describe();
    params.Rights = rights::kAll;
    testsupport::whileShown(
        ed, [&] { return ed.Execute(params, 0); },
        [&] {
          EditRecord& rec = ed.controller().record();
          const QDate day(2026, 12, 1);
          const auto litres = [](qint64 raw) {
            return QVariant::fromValue(Decimal4::fromRaw(raw));
          };
          const QList<QPair<QString, QVariant>> header = {
              {"SNUMBER", "21"},
              {"CAR", 5},
              {"DRIVER", 3},
              {"FUEL", 1},
              {"DATEIN", day},
              {"DATEOUT", day},
              {"ACCDATE", day},
              {"HIN", 8},
              {"MINUTIN", 0},
              {"HOUT", 17},
              {"MOUT", 0},
              {"DAYS", 1},
              {"HOURS", 9},
              {"MINUTES", 0},
              {"KMIN", 1120},
              {"KMOUT", 1370},
              {"KM", 250},
              {"OSTIN", litres(1000000)},
              {"LIT", litres(0)},
              {"OSTOUT", litres(300000)},
              {"FACT", litres(700000)},
              // the norm of the mileage as the leave rules give it while there are no parts
              {"NORM", litres(625000)}};
          for (const auto& [field, value] : header) rec.setValue(field, value);
          ed.refreshFields();
          ed.control(QStringLiteral("DATEOUT"))->setFocus();
          ASSERT_TRUE(ed.Save());
          ASSERT_FALSE(rec.isNew());
          f(ed);
          testsupport::closeEditor(&ed);
        });
  }
  int saved() { return scalar("select max(ROADLIST) from AVROADLIST").toInt(); }
  double stored(const char* column, int key) {
    return scalar(QStringLiteral("select %1 from AVROADLIST where ROADLIST = %2")
                      .arg(QString::fromLatin1(column))
                      .arg(key))
        .toDouble();
  }
};

// Right after the first save the fuel tab shows the waybill's lines, in the same window: what
// was carried from the previous waybill, and the fills added, changed and deleted there.
TEST_F(NewWaybillFuelTest, TheFuelTabShowsTheLinesRightAfterTheFirstSave) {
  withFirstSave([&](TfmEdApl& ed) {
    showFuelTab(ed);
    const int key = saved();
    ASSERT_GT(key, 2);
    // Petrol and oil carried; diesel as the header says: 100 at departure, 30 left.
    const QStringList shown = shownLines(ed);
    EXPECT_EQ(shown.size(), storedLines(key).size());
    for (const char* line : {"0/2: 12,5000", "0/3: 3,0000", "0/1: 100,0000", "2/1: 30,0000"})
      EXPECT_TRUE(shown.contains(QString::fromLatin1(line))) << line;

    addFill(ed, "40");
    EXPECT_TRUE(shownLines(ed).contains(QStringLiteral("1/1: 40,0000")));
    EXPECT_TRUE(shownLines(ed).contains(QStringLiteral("2/1: 70,0000")));  // 100 + 40 - 70
    const int fill = scalar(QStringLiteral("select GSM from AVGSM where ROADLIST = %1 and TYP = "
                                           "1 and LIT = 40")
                                .arg(key))
                         .toInt();
    ASSERT_GT(fill, 0);
    editLine(ed, fill, "45");
    EXPECT_TRUE(shownLines(ed).contains(QStringLiteral("1/1: 45,0000")));
    deleteLine(ed, fill);
    EXPECT_FALSE(shownLines(ed).contains(QStringLiteral("1/1: 45,0000")));
    EXPECT_EQ(shownLines(ed).size(), storedLines(key).size());
  });
}

// The first save makes the route part over the whole mileage with the winter kind, and the norm
// it stores is the norm with that part (250 km at 25 l + 10 % = 68,75, not 62,5), with the
// balance after it by the enterprise's rule, in the same save.
struct FirstSaveCase {
  const char* name;
  bool factEqNorm;
  double fact, ostout;
};

class FirstSaveNormTest : public NewWaybillFuelTest,
                          public ::testing::WithParamInterface<FirstSaveCase> {};

TEST_P(FirstSaveNormTest, TheNormStoredIncludesTheWinterPart) {
  const FirstSaveCase& c = GetParam();
  run("insert into AVKFNORMS (KFN, N, ZIMN) values (6, 'Зимняя надбавка', 1)");
  run("insert into AVNORMFUEL (CAR, KFN, KF) values (5, 6, 0.1)");
  bsp_.CreateUch = true;
  bsp_.FactEqNorm = c.factEqNorm;
  bsp_.WinTimeFrom = QDateTime(QDate(2026, 11, 1), QTime(0, 0));
  bsp_.WinTimeTo = QDateTime(QDate(2027, 3, 31), QTime(0, 0));
  withFirstSave([&](TfmEdApl& ed) {
    EXPECT_EQ(header(ed, "NORM").toDouble(), 68.75);  // as stored, read back
    EXPECT_FALSE(ed.pending());
  });
  const int key = saved();
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from AVRLPARTS p join AVPARTSKF k on k.PART = "
                                  "p.PART and k.KFN = 6 where p.ROADLIST = %1")
                       .arg(key))
                .toInt(),
            1);
  EXPECT_EQ(stored("NORM", key), 68.75);
  EXPECT_EQ(stored("FACT", key), c.fact);
  EXPECT_EQ(stored("OSTOUT", key), c.ostout);
  // The recalculation of the stored waybill finds nothing left to correct.
  db::Transaction tr(base_.db());
  const auto again = norm::recomputeStoredWaybill(base_.db(), tr, key, {2, c.factEqNorm});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->norm.toDouble(), 68.75);
  EXPECT_EQ(again->balance.fact.toDouble(), c.fact);
}

INSTANTIATE_TEST_SUITE_P(FuelTab, FirstSaveNormTest,
                         ::testing::Values(FirstSaveCase{"FactFromTheTank", false, 70, 30},
                                           FirstSaveCase{"NormAsTheFact", true, 68.75, 31.25}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another workstation (the test's own connection) changes the waybill or its lines while this
// editor shows it: the tab's next write of the lines is refused, said, and the window reads the
// waybill and its lines again; nothing it would have written from what it showed is written.
// Once read again, the window writes as before.
struct StaleCase {
  const char* name;
  bool onTabFirst;  // the change elsewhere comes while the tab shows the lines
  QStringList elsewhere;
  TabAction action;
  QStringList told;
};

const QString kStale = QStringLiteral(
    "Путевой лист изменен на другом рабочем месте после того, как вы его открыли. Заправки не "
    "записаны: путевой лист и его заправки прочитаны заново.");
const QStringList kFillOf45Elsewhere = {
    "insert into AVGSM (GSM, ROADLIST, CAR, DRIVER, FUEL, TYP, TYPG, SUBDIV, LIT) values (500, 2, "
    "5, 3, 1, 1, 1, 0, 45)",
    "update AVROADLIST set LIT = 45, OSTOUT = 15 where ROADLIST = 2"};
const QStringList kLineChanged = {"update AVGSM set LIT = 45 where ROADLIST = 2 and TYP = 1"};
const QStringList kRecalculated = {
    "update AVROADLIST set FACT = 31, OSTOUT = 9 where ROADLIST = 2"};

TabAction pressOnLines(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
  return [k, m](FuelTabTest&, TfmEdApl& ed) {
    QTest::keyClick(ed.editorPages()->currentList()->grid(), k, m);
  };
}

const StaleCase kStaleCases[] = {
    {"EnteringAfterAFillElsewhere",
     false,
     kFillOf45Elsewhere,
     [](FuelTabTest&, TfmEdApl& ed) { testsupport::showTab(ed, QStringLiteral("Заправки")); },
     {kStale}},
    {"EnteringAfterARecalculation",
     false,
     kRecalculated,
     [](FuelTabTest&, TfmEdApl& ed) { testsupport::showTab(ed, QStringLiteral("Заправки")); },
     {kStale}},
    {"EndRemainderAfterALineChanged", true, kLineChanged, pressOnLines(Qt::Key_F2), {kStale}},
    {"StartRemaindersAfterARecalculation",
     true,
     kRecalculated,
     pressOnLines(Qt::Key_F2, Qt::ControlModifier),
     {kStale}},
    {"AddAfterARecalculation",
     true,
     kRecalculated,
     [](FuelTabTest&, TfmEdApl& ed) {
       // The line editor is not opened on a stale window.
       auto opened = std::make_shared<bool>(false);
       testsupport::onNextModal([opened](QWidget* w) {
         if (auto* line = qobject_cast<TfmEdAplGsm*>(w)) {
           *opened = true;
           line->reject();
         }
       });
       QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_Insert);
       EXPECT_FALSE(*opened);
     },
     {kStale}},
    {"DeleteAfterALineChanged",
     true,
     kLineChanged,
     [](FuelTabTest& t, TfmEdApl& ed) {
       t.deleteLine(ed, t.scalar("select GSM from AVGSM where ROADLIST = 2 and FUEL = 3").toInt());
     },
     {QStringLiteral("Действительно удалить запись ?"),
      QStringLiteral("Ошибка удаления записи. Удаление данных отменено.\n") +
          db::describe(db::ErrorKind::RowChanged)}},
};

class StaleWindowTest : public FuelTabTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleWindowTest, WritesNoLinesAndReadsAgain) {
  const StaleCase& c = GetParam();
  withEditor([&](TfmEdApl& ed) {
    if (c.onTabFirst) showFuelTab(ed);
    for (const QString& s : c.elsewhere) run(s);
    const QStringList before = storedLines();
    messages_.messages.clear();
    c.action(*this, ed);
    EXPECT_EQ(messages_.texts(), c.told);
    EXPECT_EQ(storedLines(), before);
    // Read again: the header as stored, the grid as stored.
    EXPECT_EQ(header(ed, "LIT").toDouble(),
              scalar("select LIT from AVROADLIST where ROADLIST = 2").toDouble());
    EXPECT_EQ(header(ed, "FACT").toDouble(),
              scalar("select FACT from AVROADLIST where ROADLIST = 2").toDouble());
    ASSERT_EQ(ed.tabs()->tabText(ed.tabs()->currentIndex()), QStringLiteral("Заправки"));
    EXPECT_EQ(shownLines(ed).size(), before.size());
    // Current again: its writes go through (entering the tab carries and matches the lines,
    // Ctrl+F2 carries the start remainders anew).
    messages_.messages.clear();
    if (c.onTabFirst) {
      QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_F2, Qt::ControlModifier);
    } else {
      ed.editorPages()->backToFace();
      showFuelTab(ed);
    }
    EXPECT_FALSE(messages_.texts().contains(kStale));
    EXPECT_NE(storedLines(), before);
  });
}

INSTANTIATE_TEST_SUITE_P(FuelTab, StaleWindowTest, ::testing::ValuesIn(kStaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The waybill deleted on another workstation: the editor says so once, writes no line for it,
// and offers only to close (the lines hidden, Save off, the face not editable, no question on
// closing).
struct GoneCase {
  const char* name;
  TabAction action;
};

const GoneCase kGoneCases[] = {
    {"SavingTheHeader",
     [](FuelTabTest& t, TfmEdApl& ed) {
       t.elsewhere("delete from AVROADLIST where ROADLIST = 2");
       ed.controller().record().setValue(QStringLiteral("TNKM"), 5);
       ed.refreshFields();
       EXPECT_FALSE(ed.Save());
     }},
    {"EnteringTheFuelTab",
     [](FuelTabTest& t, TfmEdApl& ed) {
       t.elsewhere("delete from AVROADLIST where ROADLIST = 2");
       testsupport::showTab(ed, QStringLiteral("Заправки"));
     }},
    {"AddingAFill",
     [](FuelTabTest& t, TfmEdApl& ed) {
       FuelTabTest::showFuelTab(ed);
       t.elsewhere("delete from AVROADLIST where ROADLIST = 2");
       QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_Insert);
     }},
    {"SavingAFillInALineEditorOpenedBefore",
     [](FuelTabTest& t, TfmEdApl& ed) {
       FuelTabTest::showFuelTab(ed);
       testsupport::onNextModal([&t](QWidget* w) {
         auto* line = qobject_cast<TfmEdAplGsm*>(w);
         ASSERT_NE(line, nullptr);
         t.elsewhere("delete from AVROADLIST where ROADLIST = 2");
         auto* lit = static_cast<QLineEdit*>(line->fieldWidget(QStringLiteral("LIT")));
         lit->setFocus();
         lit->selectAll();
         QTest::keyClicks(lit, "40");
         EXPECT_FALSE(line->Save());
         t.said().answers.push_back(msg::No);  // "Сохранить изменения ?"
         line->reject();
       });
       QTest::keyClick(ed.editorPages()->currentList()->grid(), Qt::Key_Insert);
     }},
};

class GoneWaybillTest : public FuelTabTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GoneWaybillTest, GetsNoLinesAndCanOnlyBeClosed) {
  withEditor([&](TfmEdApl& ed) {
    messages_.messages.clear();
    GetParam().action(*this, ed);
    EXPECT_EQ(messages_.texts().count(db::describe(db::ErrorKind::RowDeleted)), 1)
        << messages_.texts().join(" | ").toStdString();
    EXPECT_TRUE(ed.editorPages()->onFace());
    EXPECT_TRUE(ed.editorPages()->linesHidden());
    EXPECT_FALSE(ed.postAction()->isEnabled());
    EXPECT_FALSE(ed.control(QStringLiteral("KMOUT"))->isEnabled());
    EXPECT_FALSE(ed.findChild<QPushButton*>(QStringLiteral("btnGsm"))->isEnabled());
    messages_.messages.clear();
    ed.reject();
    EXPECT_FALSE(ed.isVisible());
    EXPECT_EQ(messages_.texts(), QStringList());
  });
  EXPECT_EQ(lineCount("ROADLIST = 2"), 0);
}

INSTANTIATE_TEST_SUITE_P(FuelTab, GoneWaybillTest, ::testing::ValuesIn(kGoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

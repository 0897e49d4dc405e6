#include "framework/querymodel.h"
#include "framework/ui/datefield.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/editwindow.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/listpanel.h"
#include "platform/query.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEdRefParams waybills() {
  TEdRefParams p;
  p.Rights = 15;
  p.TableName = "AVROADLIST";
  p.KeyField = "ROADLIST";
  p.NameField = "";  // laid out by hand: no name box
  p.SelectList = "*";
  p.EditorCaption = "Путевой лист.";
  p.InsertSql =
      "insert into AVROADLIST (ROADLIST, SNUMBER, DATEIN, KMIN, KMOUT, KM, OSTIN) "
      "values (:ROADLIST, :SNUMBER, :DATEIN, :KMIN, :KMOUT, :KM, :OSTIN)";
  p.ModifySql =
      "update AVROADLIST set SNUMBER = :SNUMBER, DATEIN = :DATEIN, KMIN = :KMIN, "
      "KMOUT = :KMOUT, KM = :KM, OSTIN = :OSTIN where ROADLIST = :OLD_ROADLIST";
  p.KeyProcName = "GET_ROADLIST_ID";
  return p;
}

// A small editor laid out by hand the way the waybill is: its own widgets bound to the record,
// leave rules on the odometer, a computed mark, a fixed-point remainder, and a tab of lines.
class TestWaybill : public TfmAbstrEdRef {
 public:
  explicit TestWaybill(FrameworkContext& ctx) : TfmAbstrEdRef(ctx, "fmEdTestWaybill") {
    tabs = new QTabWidget(this);
    body()->insertWidget(0, tabs, 1);
    auto* face = new QWidget;
    number = new QLineEdit(face);
    datein = new DateField(face);
    kmin = new QLineEdit(face);
    kmout = new QLineEdit(face);
    ostin = new QLineEdit(face);
    kmMark = new QLabel(face);
    bindWidget(FieldSpec::text("SNUMBER", {}), number);
    bindWidget(FieldSpec::of(FieldSpec::Date, "DATEIN", {}), datein);
    bindWidget(FieldSpec::of(FieldSpec::Integer, "KMIN", {}), kmin);
    bindWidget(FieldSpec::of(FieldSpec::Integer, "KMOUT", {}), kmout);
    FieldSpec ost = FieldSpec::of(FieldSpec::Number, "OSTIN", {});
    ost.fixedPoint = true;
    bindWidget(ost, ostin);
    bindWidget(FieldSpec::computed("KM",
                                   [](const EditRecord& r) {
                                     return r.value("KM").isNull() ? QString("—")
                                                                   : r.text("KM") + " км";
                                   }),
               kmMark);
    // Mileage from the odometer, only when a reading changed.
    setLeaveRule("KMOUT", {[this](const LeaveEvent& e) {
                             ++kmoutRuns;
                             lastTo = e.to;
                             const int in = controller().record().value("KMIN").toInt();
                             const int out = e.left.toInt();
                             controller().record().setValue("KM", out >= in ? out - in : 0);
                             return LeaveResult::Accept;
                           },
                           false, false});
    // A negative reading is given back and the field kept, without a word.
    setLeaveRule("KMIN", {[](const LeaveEvent& e) {
                            return e.left.toInt() < 0 ? LeaveResult::Restore : LeaveResult::Accept;
                          },
                          false, false});

    pages = new EditorPages(tabs, this);
    pages->addFace(face, "Лицевая сторона", {postAction(), cancelAction()});
    lines = new ListPanel(ctx, nullptr);
    auto* add = new QAction("Добавить", this);
    auto* edit = new QAction("Изменить", this);
    auto* del = new QAction("Удалить", this);
    pages->addLines(lines, "Участки", {add, edit, del}, lines);
    pages->setListActions(add, edit, del);
    setPages(pages);
    listActions = {add, edit, del};
  }

  bool BeforeSave() override { return runFocusedLeaveRule(); }

  QTabWidget* tabs;
  QLineEdit* number;
  DateField* datein;
  QLineEdit* kmin;
  QLineEdit* kmout;
  QLineEdit* ostin;
  QLabel* kmMark;
  EditorPages* pages;
  ListPanel* lines;
  QList<QAction*> listActions;
  int kmoutRuns = 0;
  QWidget* lastTo = nullptr;
};

class HandLaidEditorTest : public testsupport::FrameworkFixture {
 protected:
  int waybill(int km_in = 1000) {
    sql(QString("insert into AVROADLIST (ROADLIST, SNUMBER, DATEIN, KMIN, KMOUT, KM, OSTIN) "
                "values (7, '15', '01.12.2026', %1, %1, 0, 10.5)")
            .arg(km_in));
    base_.tr().commit();
    return 7;
  }
  // Types into a box as a person does: the box gets the focus, the text is typed.
  static void type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
  }
};

TEST_F(HandLaidEditorTest, LeaveRuleRunsOnChangeSkipsAfterEscAndMayKeepTheField) {
  const int key = waybill();
  TestWaybill ed(ctx_);
  ed.setOwnerList(true);
  bool ran = false;
  testsupport::whileShown(
      ed, [&] { return ed.Execute(waybills(), key); },
      [&] {
        ran = true;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
        EXPECT_EQ(ed.kmMark->text(), "0 км");

        type(ed.kmout, "1250");
        ed.number->setFocus();
        EXPECT_EQ(ed.kmoutRuns, 1);
        EXPECT_EQ(ed.lastTo, ed.number);
        EXPECT_EQ(ed.controller().record().value("KM").toInt(), 250);
        EXPECT_EQ(ed.kmMark->text(), "250 км");  // refreshed without reading the row again

        // Entered and left without a change: nothing runs.
        ed.kmout->setFocus();
        ed.number->setFocus();
        EXPECT_EQ(ed.kmoutRuns, 1);

        // Left after Esc: the rule does not run; a mouse click forgets the Esc. (Esc would close
        // this window; with Exit off it stays, as in a box that takes Esc for itself.)
        type(ed.kmout, "1300");
        ed.exitAction()->setEnabled(false);
        QTest::keyClick(ed.kmout, Qt::Key_Escape);
        ASSERT_TRUE(ed.isVisible());
        ed.number->setFocus();
        EXPECT_EQ(ed.kmoutRuns, 1);
        EXPECT_EQ(ed.controller().record().value("KMOUT").toInt(), 1300);  // the value is taken
        QTest::mouseClick(ed.kmout, Qt::LeftButton);
        QTest::keyClicks(ed.kmout, "0");  // 13000
        QTest::mouseClick(ed.number, Qt::LeftButton);
        EXPECT_EQ(ed.kmoutRuns, 2);
        EXPECT_EQ(ed.controller().record().value("KM").toInt(), 12000);

        // A refusal gives the value back and keeps the field, without a message.
        type(ed.kmin, "-5");
        ed.kmout->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), ed.kmin);
        EXPECT_EQ(ed.kmin->text(), "1000");
        EXPECT_EQ(ed.controller().record().value("KMIN").toInt(), 1000);
        EXPECT_TRUE(messages_.texts().isEmpty());
      });
  EXPECT_TRUE(ran);
}

TEST_F(HandLaidEditorTest, SaveAppliesTheRuleOfTheFieldNotYetLeft) {
  const int key = waybill();
  TestWaybill ed(ctx_);
  ed.setOwnerList(true);
  bool ran = false;
  testsupport::whileShown(
      ed, [&] { return ed.Execute(waybills(), key); },
      [&] {
        ran = true;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
        type(ed.kmout, "1320");  // still in the box
        ASSERT_TRUE(ed.Save());
        EXPECT_EQ(ed.kmoutRuns, 1);
        EXPECT_EQ(QApplication::focusWidget(), ed.kmout);
        // The enter step ran again: leaving now changes nothing more.
        ed.number->setFocus();
        EXPECT_EQ(ed.kmoutRuns, 1);
      });
  EXPECT_TRUE(ran);
  trList_.commit();
  EXPECT_EQ(count("select KM from AVROADLIST where ROADLIST = 7"), 320);
}

TEST_F(HandLaidEditorTest, FixedPointQuantitiesRoundTripExactly) {
  const struct {
    QString typed;
    qint64 raw;  // in 1/10000
    QString shown;
  } cases[] = {{"12,3456", 123456, "12,3456"},
               {"0.0001", 1, "0,0001"},
               {"-3,5", -35000, "-3,5"},
               {"7", 70000, "7"}};
  const int key = waybill();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    {
      TestWaybill ed(ctx_);
      ed.setOwnerList(true);
      testsupport::whileShown(
          ed, [&] { return ed.Execute(waybills(), key); },
          [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
            type(ed.ostin, c.typed);
            ed.number->setFocus();
            EXPECT_EQ(ed.controller().record().value("OSTIN").value<Decimal4>().raw(), c.raw);
            ASSERT_TRUE(ed.Save());
            // Read back after the save as exactly as it was opened.
            EXPECT_EQ(ed.controller().record().value("OSTIN").value<Decimal4>().raw(), c.raw);
          });
    }
    trList_.commit();
    {
      db::Transaction tr(base_.db());
      db::Query q(base_.db(), &tr);
      q.setSql("select OSTIN from AVROADLIST where ROADLIST = 7");
      q.open();
      EXPECT_EQ(q.field(0).asDecimal().raw(), c.raw);
    }
    TestWaybill again(ctx_);
    again.setOwnerList(true);
    testsupport::whileShown(
        again, [&] { return again.Execute(waybills(), key); },
        [&] { EXPECT_EQ(again.ostin->text(), c.shown); });
    trList_.commit();
  }
}

TEST_F(HandLaidEditorTest, LineTabsShowOnlyOnASavedUnchangedRecordAndListTheirLines) {
  TestWaybill ed(ctx_);
  ed.setOwnerList(true);
  bool ran = false;
  int added = 0;
  testsupport::whileShown(
      ed, [&] { return ed.Execute(waybills(), 0); },
      [&] {
        ran = true;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
        // A new record: the face alone.
        EXPECT_FALSE(ed.tabs->isTabVisible(1));
        type(ed.number, "21");
        ed.datein->setFocus();
        QTest::keyClicks(ed.datein->lineEdit(), "05122026");
        EXPECT_EQ(ed.datein->text(), "05.12.2026");
        type(ed.kmin, "100");
        type(ed.kmout, "180");
        ed.number->setFocus();
        ASSERT_TRUE(ed.Save());
        EXPECT_TRUE(ed.tabs->isTabVisible(1));
        const int key = ed.savedKey().toInt();
        ASSERT_GT(key, 0);
        EXPECT_EQ(ed.controller().record().value("DATEIN").toDate(), QDate(2026, 12, 5));

        // A pending change hides the lines again; cancelling it shows them.
        type(ed.kmout, "190");
        EXPECT_FALSE(ed.tabs->isTabVisible(1));
        ed.Cancel();
        EXPECT_TRUE(ed.tabs->isTabVisible(1));

        // The line tab: its own actions, and its list.
        ed.lines->keyField = "PART";
        ed.lines->tableName = "AVRLPARTS";
        ed.lines->rights = rights::kAll;
        ed.lines->askOkCancel = true;
        ed.lines->setColumns({{"KMIN", "Начало", 8, {}}, {"KMOUT", "Окончание", 8, {}}});
        ed.lines->listQuery().setSql(
            QString("select * from AVRLPARTS where ROADLIST = %1 order by KMIN").arg(key));
        ed.lines->addRow = [&] {
          ++added;
          db::Query ins(base_.db(), &trList_);
          ins.setSql("insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (:P, :R, :I, :O)");
          ins.param("P").setInt(100 + added);
          ins.param("R").setInt(key);
          ins.param("I").setInt(100 + 40 * (added - 1));
          ins.param("O").setInt(100 + 40 * added);
          ins.exec();
          return QVariant(100 + added);
        };
        ed.lines->open();
        ed.tabs->setCurrentIndex(1);
        EXPECT_FALSE(ed.postAction()->isVisible());
        EXPECT_TRUE(ed.listActions[0]->isVisible());
        EXPECT_FALSE(ed.listActions[1]->isEnabled());  // no row yet

        ed.listActions[0]->trigger();
        ed.listActions[0]->trigger();
        EXPECT_EQ(ed.lines->currentKey(), 102);
        EXPECT_EQ(ed.lines->currentModel()->rowCount(), 2);
        EXPECT_TRUE(ed.listActions[2]->isEnabled());

        // Declined with Cancel: nothing goes, and it is said so.
        messages_.answers.push_back(msg::Cancel);
        ed.listActions[2]->trigger();
        EXPECT_EQ(ed.lines->currentModel()->rowCount(), 2);
        ASSERT_EQ(messages_.messages.size(), 2u);
        EXPECT_EQ(messages_.messages[0].text, "Действительно удалить запись ?");
        EXPECT_EQ(messages_.messages[0].caption, "Запрос на удаление");
        EXPECT_EQ(messages_.messages[0].buttons, msg::Ok | msg::Cancel);
        EXPECT_EQ(messages_.messages[1].text, "Удаление данных отменено.");
        // Confirmed: the last row goes and the cursor stands on the one before.
        ed.listActions[2]->trigger();
        EXPECT_EQ(ed.lines->currentModel()->rowCount(), 1);
        EXPECT_EQ(ed.lines->currentKey(), 101);

        // Esc on a line tab goes back to the face first.
        ed.reject();
        EXPECT_TRUE(ed.isVisible());
        EXPECT_EQ(ed.tabs->currentIndex(), 0);
        EXPECT_TRUE(ed.postAction()->isVisible());
      });
  EXPECT_TRUE(ran);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(count("select count(*) from AVRLPARTS"), 1);
}

}  // namespace

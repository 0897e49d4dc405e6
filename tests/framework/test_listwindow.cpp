/*
 * Tests the list window TfmAbstrLsRef over the AVMARK table: opening on a key, rights on actions,
 * quick search as the user types, Ctrl+End over a list read in parts, literal find and filter,
 * where the cursor lands after a delete, adding through the editor, and the window's size coming
 * back from the ini file. Each test fills the table with addMarks, builds a window from marks()
 * and drives it through runList. runList queues a handler for the next modal loop and then calls
 * Execute, so the checks run while the window is shown. The fixture's messages_ records every
 * message shown and supplies scripted answers to questions.
 */
#include "framework/context.h"
#include "framework/querymodel.h"
#include "framework/ui/editwindow.h"
#include "framework/ui/listwindow.h"
#include "platform/inifile.h"
#include "platform/query.h"
#include "support/frameworkfixture.h"
#include "support/messagerecorder.h"
#include "support/modal.h"
#include "support/testdatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::MessageRecorder;
using testsupport::onNextModal;
using testsupport::TestDatabase;

namespace {

ListSpec marks() {
  ListSpec s;
  // This name is also the ini section the window's size and column state are saved under and read
  // back from.
  s.windowName = "fmLsAvm";
  s.caption = "Марки транспорта";
  s.TableName = "AVMARK";
  s.KeyField = "MARK";
  s.EditorCaption = "Марка.";
  s.InsertSql = "insert into AVMARK (MARK, NAME) values (:MARK, :NAME)";
  s.ModifySql = "update AVMARK set NAME = :NAME where MARK = :OLD_MARK";
  s.KeyProcName = "GET_AVMARK_ID";
  return s;
}

class ListWindowTest : public testsupport::FrameworkFixture {
 protected:
  // Keys follow the order of names, so names[0] gets key 1. For example, {"ГАЗ", "ЗИЛ", "КАМАЗ"}
  // makes КАМАЗ key 3. The one commit at the end covers both the inserts and the generator change.
  void addMarks(const QStringList& names) {
    db::Query q(base_.db());
    q.setSql("insert into AVMARK (MARK, NAME) values (:MARK, :NAME)");
    for (int i = 0; i < names.size(); ++i) {
      q.param("MARK").setInt(i + 1);
      q.param("NAME").setString(names[i]);
      q.exec();
    }
    // New keys come after these, as after the initialisation of a real database.
    db::Query gen(base_.db());
    gen.setSql(QStringLiteral("set generator GEN_AVMARK to %1").arg(names.size()));
    gen.exec();
    base_.tr().commit();
  }
  // Each test checks the cursor position by the NAME of the current row rather than by a row
  // index.
  QString currentName(TfmAbstrLsRef& w) { return w.currentValue("NAME").toString(); }
};

// Types text as key presses (QTest's own typing knows only ASCII).
void type(QWidget* w, const QString& text) {
  // Each character goes as a single KeyPress with key code 0 and the character as its text, with
  // no release. The widget therefore acts on the text alone.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

// Runs the window modally and calls f while it is shown; returns what Execute returned.
int runList(TfmAbstrLsRef& w, int key, int rights, bool selectMode, std::function<void()> f) {
  // The handler must be queued before Execute, because Execute blocks in the modal loop and the
  // handler runs inside it.
  onNextModal([&](QWidget*) {
    // Shortcuts reach only the active window.
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    f();
    // If f has already closed the window, for example by choosing a row, reject is skipped.
    // Otherwise reject ends Execute.
    if (w.isVisible()) w.reject();
  });
  return w.Execute(key, rights, selectMode);
}

TEST_F(ListWindowTest, OpensOnTheKeyOrTheFirstRowAndShowsTheStatus) {
  addMarks({"ГАЗ", "ЗИЛ", "КАМАЗ"});
  struct Case {
    int key;
    QString expect;
  };
  // Key 3 is КАМАЗ, the third row inserted. Key 99 matches no row and falls back to the first row,
  // as key 0 does.
  for (const Case& c : {Case{0, "ГАЗ"}, Case{3, "КАМАЗ"}, Case{99, "ГАЗ"}}) {
    TfmAbstrLsRef w(ctx_, marks());
    runList(w, c.key, 15, false, [&] {
      EXPECT_EQ(currentName(w), c.expect) << c.key;
      EXPECT_TRUE(w.statusText().startsWith("Код= ")) << c.key;
    });
  }
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(ListWindowTest, EmptyListAndRights) {
  TfmAbstrLsRef w(ctx_, marks());
  // On an empty table with add and view rights, only Add is enabled.
  runList(w, 0, rights::kAdd | rights::kView, false, [&] {
    EXPECT_EQ(w.statusText(), "Нет записей");
    EXPECT_TRUE(w.addAction_->isEnabled());
    EXPECT_FALSE(w.editAction_->isEnabled());
    EXPECT_FALSE(w.delAction_->isEnabled());
  });

  addMarks({"ГАЗ"});
  TfmAbstrLsRef view(ctx_, marks());
  // With view rights only, both Return and Delete are refused. Each refusal shows the access
  // message once, which gives the two identical texts checked below.
  runList(view, 0, rights::kView, false, [&] {
    EXPECT_FALSE(view.addAction_->isEnabled());
    QTest::keyClick(view.grid(), Qt::Key_Return);  // browse mode: Choose means Edit
    view.DelActionExecute();
  });
  EXPECT_EQ(messages_.texts(), QStringList({"Нет доступа к выполнению операции.",
                                            "Нет доступа к выполнению операции."}));
  EXPECT_EQ(messages_.messages[0].caption, "Внимание");

  // In select mode, Return accepts the dialog instead of editing, even with view rights only. The
  // chosen key is the first row's, 1.
  TfmAbstrLsRef pick(ctx_, marks());
  onNextModal([&](QWidget*) { QTest::keyClick(pick.grid(), Qt::Key_Return); });
  EXPECT_EQ(pick.Execute(0, rights::kView, true), QDialog::Accepted);
  EXPECT_EQ(pick.currentKey(), 1);
}

TEST_F(ListWindowTest, QuickSearchAsYouType) {
  addMarks({"Бобр", "Ивеко", "Ивушка", "Камаз", "Яуза"});
  TfmAbstrLsRef w(ctx_, marks());
  runList(w, 0, 15, false, [&] {
    // The search is by the start of the name and ignores case, so "ив" lands on Ивеко. Adding "у"
    // narrows the match to Ивушка.
    type(w.grid(), "ив");
    EXPECT_EQ(currentName(w), "Ивеко");
    EXPECT_EQ(w.quickSearchText(), "ив");
    type(w.grid(), "у");
    EXPECT_EQ(currentName(w), "Ивушка");
    type(w.grid(), "ё");  // not taken
    EXPECT_EQ(w.quickSearchText(), "иву");
    // Three backspaces erase all of "иву". An empty search text puts the cursor back on the first
    // row, Бобр.
    for (int i = 0; i < 3; ++i) QTest::keyClick(w.grid(), Qt::Key_Backspace);
    EXPECT_EQ(currentName(w), "Бобр");
    type(w.grid(), "я");
    EXPECT_EQ(currentName(w), "Яуза");
    type(w.grid(), "яяя");  // nothing at or after: the last row
    EXPECT_EQ(currentName(w), "Яуза");
  });
}

TEST_F(ListWindowTest, QuickSearchStartsAfreshAfterAPauseOrAClick) {
  addMarks({"Бобр", "Ивеко", "Ивушка", "Камаз", "Яуза"});
  qint64 now = 0;
  TfmAbstrLsRef w(ctx_, marks());
  // The search's clock is replaced by the counter now, so a pause is made by adding to now instead
  // of waiting. An advance of exactly kQuickSearchPauseMs already counts as a pause.
  w.setQuickSearchClock([&] { return now; });
  runList(w, 0, 15, false, [&] {
    type(w.grid(), "ка");
    EXPECT_EQ(currentName(w), "Камаз");
    now += TfmAbstrLsRef::kQuickSearchPauseMs;
    type(w.grid(), "и");
    EXPECT_EQ(w.quickSearchText(), "и") << "not \"каи\"";
    EXPECT_EQ(currentName(w), "Ивеко");
    // A click on the first row clears the search text, so the next letter starts a new search.
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {},
                      w.grid()->visualRect(w.grid()->model()->index(0, 0)).center());
    EXPECT_EQ(w.quickSearchText(), "");
    type(w.grid(), "я");
    EXPECT_EQ(currentName(w), "Яуза");
  });
}

TEST_F(ListWindowTest, CtrlEndGoesToTheLastRowOfTheWholeList) {
  QStringList names;
  // Zero-padding to three digits makes the text order of the names match their key order. "Марка
  // 299" is then last either way.
  for (int i = 0; i < 300; ++i) names << QStringLiteral("Марка %1").arg(i, 3, 10, QLatin1Char('0'));
  addMarks(names);
  TfmAbstrLsRef w(ctx_, marks());
  runList(w, 0, 15, false, [&] {
    // If the model had already fetched all 300 rows, reaching the last row would prove nothing
    // about fetching the rest.
    ASSERT_LT(w.grid()->queryModel()->rowCount(), 300) << "the list is read in parts";
    QTest::keyClick(w.grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(currentName(w), "Марка 299");
  });
}

TEST_F(ListWindowTest, FindAndFilterTakeTypedTextLiterally) {
  addMarks({"O'Brien", "Sale 50%", "Sale 500", "Газель", "Drop table AVMARK"});
  TfmAbstrLsRef w(ctx_, marks());
  auto find = [&](const QString& text) {
    // The find dialog is modal, so its answer is queued before FindActionExecute. The handler
    // fills the dialog's first line edit and accepts.
    onNextModal([text](QWidget* dialog) {
      dialog->findChild<QLineEdit*>()->setText(text);
      static_cast<QDialog*>(dialog)->accept();
    });
    w.FindActionExecute();
  };
  runList(w, 0, 15, false, [&] {
    // The match ignores case and may lie inside the name: "0%" finds "Sale 50%". Find Next is
    // enabled only when more than one row matches. "sale" matches two rows, and F3 moves to the
    // second and disables it again.
    find("o'b");
    EXPECT_EQ(currentName(w), "O'Brien");
    EXPECT_FALSE(w.findNextAction_->isEnabled());
    find("0%");
    EXPECT_EQ(currentName(w), "Sale 50%");  // % is a character here, not a wildcard
    EXPECT_FALSE(w.findNextAction_->isEnabled());
    find("sale");
    EXPECT_EQ(currentName(w), "Sale 50%");
    EXPECT_TRUE(w.findNextAction_->isEnabled());
    QTest::keyClick(w.grid(), Qt::Key_F3);
    EXPECT_EQ(currentName(w), "Sale 500");
    EXPECT_FALSE(w.findNextAction_->isEnabled());
    find("'; delete from AVMARK; --");
    EXPECT_EQ(messages_.texts().value(0),
              "Не найдена ни одна запись, удовлетворяющая заданным условиям.");

    onNextModal([](QWidget* dialog) {
      dialog->findChild<QLineEdit*>()->setText("ГАЗ");
      static_cast<QDialog*>(dialog)->accept();
    });
    w.FilterActionExecute();
    EXPECT_TRUE(w.filterOn());
    EXPECT_EQ(w.grid()->queryModel()->rowCount(), 1);
    EXPECT_EQ(currentName(w), "Газель");
    // A second FilterActionExecute while the filter is on turns it off without opening a dialog.
    w.FilterActionExecute();  // off: the whole list, still on the same row
    EXPECT_FALSE(w.filterOn());
    EXPECT_EQ(currentName(w), "Газель");
    EXPECT_EQ(w.grid()->queryModel()->rowCount(), 5);

    onNextModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    w.FilterActionExecute();  // cancelled: the button stays pressed, the whole list shown
    EXPECT_TRUE(w.filterAction_->isChecked());
    EXPECT_EQ(w.grid()->queryModel()->rowCount(), 5);
  });
  // After the window closes, all five rows are still there, so none of the typed texts changed
  // data.
  db::Query count(base_.db());
  count.setSql("select count(*) from AVMARK");
  count.open();
  EXPECT_EQ(count.field(0).asInt(), 5);
}

TEST_F(ListWindowTest, TextTheCodePageCannotHoldIsSaidSoAndTheFilterStaysOff) {
  addMarks({"Газель", "КамАЗ"});
  TfmAbstrLsRef w(ctx_, marks());
  const auto answer = [](QWidget* dialog) {
    dialog->findChild<QLineEdit*>()->setText("100 ₽");
    static_cast<QDialog*>(dialog)->accept();
  };
  // Each action opens its own dialog, so the answer is queued once before each call. Both must end
  // in a warning that names the character, and the filter must stay off and unchecked.
  runList(w, 0, 15, false, [&] {
    onNextModal(answer);
    w.FindActionExecute();
    onNextModal(answer);
    w.FilterActionExecute();
    EXPECT_FALSE(w.filterOn());
    EXPECT_FALSE(w.filterAction_->isChecked());
    EXPECT_EQ(w.grid()->queryModel()->rowCount(), 2);
  });
  ASSERT_EQ(messages_.messages.size(), 2u);
  for (const auto& m : messages_.messages) {
    EXPECT_EQ(m.kind, msg::Kind::Warning);
    EXPECT_TRUE(m.text.contains("₽")) << m.text.toStdString();
    EXPECT_NE(m.text, "Ошибка в SQL - запросе");
  }
}

TEST_F(ListWindowTest, DeleteStandsOnTheNextRowOrTheOneBefore) {
  addMarks({"А", "Б", "В"});
  TfmAbstrLsRef w(ctx_, marks());
  // The window opens on key 2, the row Б.
  runList(w, 2, 15, false, [&] {
    messages_.answers = {msg::Yes};
    w.DelActionExecute();
    EXPECT_EQ(currentName(w), "В");
    messages_.answers = {msg::Yes};
    w.DelActionExecute();  // the last row: the one before
    EXPECT_EQ(currentName(w), "А");
    messages_.answers = {msg::No};
    w.DelActionExecute();
    EXPECT_EQ(messages_.texts().last(), "Удаление данных отменено.");
    messages_.answers = {msg::Yes};
    w.DelActionExecute();  // the only row
    EXPECT_EQ(w.statusText(), "Нет записей");
    EXPECT_FALSE(w.delAction_->isEnabled());
  });
}

TEST_F(ListWindowTest, AddThroughThePlainEditorAndReturnToTheNewRow) {
  addMarks({"Б", "Г"});
  TfmAbstrLsRef w(ctx_, marks());
  runList(w, 0, 15, false, [&] {
    // The editor runs modally inside the list's modal loop, so it gets its own handler. Save stays
    // disabled until something is typed, and Exit is disabled once there is unsaved text. Ctrl+S
    // saves, and the title changes to edit mode. The recorded messages are printed if that fails.
    onNextModal([&](QWidget* editor) {
      auto* ed = static_cast<TfmAbstrEdRef*>(editor);
      ed->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(ed));
      EXPECT_EQ(ed->windowTitle(), "Марка. Ввод новой записи.");
      ed->nameEdit()->setFocus();
      EXPECT_FALSE(ed->postAction()->isEnabled());
      type(ed->nameEdit(), "В новая");
      EXPECT_TRUE(ed->postAction()->isEnabled());  // typing enables Save at once
      EXPECT_FALSE(ed->exitAction()->isEnabled());
      QTest::keyClick(ed->nameEdit(), Qt::Key_S, Qt::ControlModifier);
      EXPECT_EQ(ed->windowTitle(), "Марка. Редактирование.")
          << messages_.texts().join("|").toStdString();
      ed->reject();
      if (ed->isVisible()) ed->Cancel(), ed->reject();  // never leave the test waiting
    });
    w.AddActionExecute();
    EXPECT_EQ(currentName(w), "В новая");
    // addMarks set GEN_AVMARK to 2, so the new key comes after the two existing ones.
    EXPECT_GT(w.currentKey(), 2);
  });
}

TEST_F(ListWindowTest, WindowStateComesBack) {
  addMarks({"А"});
  {
    // The block ends this window's life before the ini is read. The saved size and the _wndHeadS0
    // key are checked only after the window has been destroyed.
    TfmAbstrLsRef w(ctx_, marks());
    runList(w, 0, 15, false, [&] {
      w.resize(520, 480);
      w.move(40, 50);
    });
  }
  EXPECT_EQ(ini_.readInteger("fmLsAvm", "Width", 0), 520);
  EXPECT_EQ(ini_.readInteger("fmLsAvm", "Height", 0), 480);
  EXPECT_TRUE(ini_.hasKey("fmLsAvm", "_wndHeadS0"));
  TfmAbstrLsRef again(ctx_, marks());
  // A new window built from the same ListSpec reads the saved section and opens 520 wide.
  runList(again, 0, 15, false, [&] { EXPECT_EQ(again.width(), 520); });
}

}  // namespace

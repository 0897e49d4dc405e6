#include "framework/context.h"
#include "framework/editcontroller.h"
#include "framework/ui/editwindow.h"
#include "framework/ui/lookupbox.h"
#include "platform/inifile.h"
#include "platform/query.h"
#include "support/frameworkfixture.h"
#include "support/messagerecorder.h"
#include "support/modal.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::MessageRecorder;
using testsupport::onNextModal;
using testsupport::TestDatabase;

namespace {

class EditTest : public testsupport::FrameworkFixture {
 protected:
  QString routeName(int key) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql("select NAME, KM from AVROUTE where ROUTE = :R");
    q.param("R").setInt(key);
    q.open();
    return q.isEmpty() ? QString("none") : q["NAME"].asString() + "/" + q["KM"].asString();
  }
};

TEST_F(EditTest, NewRecordTakesItsKeyAndAnUpdateUsesTheOldKey) {
  EditController c(ctx_);
  c.open(testsupport::routeParams(), 0);
  EXPECT_TRUE(c.record().isNew());
  EXPECT_EQ(c.caption(), "Маршрут. Ввод новой записи.");
  EXPECT_EQ(c.save(), EditController::SaveResult::Refused);  // no name
  EXPECT_EQ(messages_.texts(), QStringList({"Необходимо ввести наименование."}));
  EXPECT_EQ(messages_.messages[0].caption, "Внимание");

  ASSERT_TRUE(c.record().setText("NAME", "Гараж - Карьер"));
  ASSERT_TRUE(c.record().setText("KM", "42"));
  EXPECT_EQ(c.save(), EditController::SaveResult::Saved);
  const int key = c.savedKey().toInt();
  EXPECT_GT(key, 0);
  EXPECT_EQ(c.caption(), "Маршрут. Редактирование.");
  base_.tr().commit();
  EXPECT_EQ(routeName(key), "Гараж - Карьер/42");

  // Two saves in one show: the update each time, with the same key.
  for (const char* name : {"Гараж - Карьер 2", "Гараж - Карьер 3"}) {
    ASSERT_TRUE(c.record().setText("NAME", name));
    EXPECT_EQ(c.save(), EditController::SaveResult::Saved);
  }
  base_.tr().commit();
  EXPECT_EQ(routeName(key), "Гараж - Карьер 3/42");
  EXPECT_EQ(c.savedKey().toInt(), key);
  EXPECT_EQ(c.save(), EditController::SaveResult::NothingToSave);
}

TEST_F(EditTest, TypedTextIsCheckedAgainstTheColumn) {
  EditController c(ctx_);
  c.open(testsupport::routeParams(), 0);
  struct Case {
    const char* field;
    QString text;
    bool ok;
  };
  const Case cases[] = {{"KM", "12", true},
                        {"KM", "12,5", false},
                        {"KM", "", true},
                        {"KM", "сто", false},
                        {"NAME", QString(100, 'x'), true},
                        {"NAME", QString(101, 'x'), false}};
  for (const Case& k : cases) {
    EXPECT_EQ(c.record().conversionProblem(k.field, k.text).isEmpty(), k.ok)
        << k.field << " " << k.text.size();
    EXPECT_EQ(c.record().setText(k.field, k.text), k.ok);
  }
  EXPECT_TRUE(c.record().value("KM").isNull());  // an empty number is null
}

TEST_F(EditTest, AFailedWriteKeepsTheEditsAndSaysWhy) {
  TEdRefParams p = testsupport::routeParams();
  p.InsertSql = "insert into AVROUTE (ROUTE, NAME, KM) values (:ROUTE, :NAME, :KM / 0)";
  EditController c(ctx_);
  c.open(p, 0);
  c.record().setText("NAME", "Никуда");
  c.record().setText("KM", "5");
  EXPECT_EQ(c.save(), EditController::SaveResult::Failed);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_TRUE(messages_.messages[0].text.startsWith("Ошибка добавления/корректировки записи.\n\r"));
  EXPECT_TRUE(messages_.messages[0].text.endsWith("."));
  EXPECT_EQ(messages_.messages[0].caption, "Ошибка");
  EXPECT_TRUE(c.record().modified());
  EXPECT_EQ(c.record().text("NAME"), "Никуда");
  EXPECT_FALSE(c.saved());
}

TEST_F(EditTest, TheWindowAsksOnCloseAndStaysOpenWhenTheSaveFails) {
  TfmAbstrEdRef w(ctx_);
  TEdRefParams p = testsupport::routeParams();
  // An insert the engine refuses: the name is no number.
  p.InsertSql = "insert into AVROUTE (ROUTE, NAME) values (:ROUTE, cast(:NAME as integer))";
  int result = -1;
  bool stayedOpen = false;
  onNextModal([&](QWidget*) {
    w.activateWindow();
    w.nameEdit()->setText("Маршрут 1");
    emit w.nameEdit()->textEdited("Маршрут 1");
    EXPECT_FALSE(w.exitAction()->isEnabled());  // Esc does nothing while a change is pending
    QTest::keyClick(w.nameEdit(), Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // Closing: "Сохранить изменения ?" - Yes - the write fails - the window stays with the text.
    messages_.answers = {msg::Yes};
    w.reject();
    stayedOpen = w.isVisible();
    EXPECT_EQ(w.nameEdit()->text(), "Маршрут 1");
    // Closing again and answering No drops the change.
    messages_.answers = {msg::No};
    w.reject();
  });
  result = w.Execute(p, 0);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(result, QDialog::Rejected);
  const QStringList texts = messages_.texts();
  ASSERT_GE(texts.size(), 3);
  EXPECT_EQ(texts[0], "Сохранить изменения ?");
  EXPECT_TRUE(texts[1].startsWith("Ошибка добавления/корректировки записи."));
  EXPECT_EQ(texts[2], "Сохранить изменения ?");
  EXPECT_EQ(routeName(1), "none");
}

TEST_F(EditTest, SavedWindowReturnsOkAndCancelOfANewRecordCloses) {
  TfmAbstrEdRef w(ctx_);
  onNextModal([&](QWidget*) {
    w.nameEdit()->setText("Маршрут 2");
    emit w.nameEdit()->textEdited("Маршрут 2");
    EXPECT_TRUE(w.Save());
    w.reject();
  });
  EXPECT_EQ(w.Execute(testsupport::routeParams(), 0), QDialog::Accepted);
  const int key = w.savedKey().toInt();
  EXPECT_GT(key, 0);

  TfmAbstrEdRef fresh(ctx_);
  onNextModal([&](QWidget*) {
    fresh.nameEdit()->setText("Не нужен");
    emit fresh.nameEdit()->textEdited("Не нужен");
    fresh.Cancel();  // a new record's window closes on Cancel
  });
  EXPECT_EQ(fresh.Execute(testsupport::routeParams(), 0), QDialog::Rejected);
  EXPECT_FALSE(fresh.savedKey().isValid());
}

}  // namespace

namespace {

class EditChoiceTest : public testsupport::FrameworkFixture {};

TEST_F(EditChoiceTest, UntouchedChoicesAndSwitchesChangeNothing) {
  TEdRefParams p;
  p.Rights = 15;
  p.TableName = "AVKIND";
  p.KeyField = "KIND";
  p.NameField = "NAME";
  p.EditorCaption = "Тип.";
  p.InsertSql = "insert into AVKIND (KIND, NAME, TPL) values (:KIND, :NAME, :TPL)";
  p.ModifySql = "update AVKIND set NAME = :NAME, TPL = :TPL where KIND = :OLD_KIND";
  p.KeyProcName = "GET_AVKIND_ID";
  TfmAbstrEdRefTypAvt w(ctx_);
  bool pendingAfterOpen = true;
  onNextModal([&](QWidget*) {
    pendingAfterOpen = w.postAction()->isEnabled();
    w.reject();  // no question: nothing was touched
  });
  w.Execute(p, 0);
  EXPECT_FALSE(pendingAfterOpen);
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

}  // namespace

namespace {

TEST_F(EditChoiceTest, NumbersShownWithTheirDecimalsAreNoChange) {
  db::Query ins(base_.db());
  ins.setSql(
      "insert into AVTONNOKM (TONNOKM, ROADLIST, TONNFL, KM, NRIDES) values (1, 0, 12, 5, 1)");
  ins.exec();
  base_.tr().commit();
  TEdRefParams p;
  p.TableName = "AVTONNOKM";
  p.KeyField = "TONNOKM";
  p.ModifySql = "update AVTONNOKM set TONNFL = :TONNFL where TONNOKM = :OLD_TONNOKM";
  TfmAbstrEdRef w(ctx_);
  FieldSpec tonnes = FieldSpec::of(FieldSpec::Number, "TONNFL", "Перевезено тонн :");
  tonnes.decimals = 2;
  auto* box = qobject_cast<QLineEdit*>(w.addField(tonnes));
  ASSERT_NE(box, nullptr);
  QString shown;
  bool pending = true;
  onNextModal([&](QWidget*) {
    shown = box->text();
    w.Save();  // takes every box: 12,00 is the 12 stored
    pending = w.controller().record().modified();
    w.reject();
    if (w.isVisible()) w.Cancel(), w.reject();  // never leave the test waiting
  });
  w.Execute(p, 1);
  EXPECT_EQ(shown, "12,00");
  EXPECT_FALSE(pending);
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

}  // namespace

namespace {

class EditReuseTest : public testsupport::FrameworkFixture {};

// One editor serves every Add and Edit of its list: a name typed in full into a lookup box and
// saved at once with Ctrl+S is taken; a saved window closes without asking; the editor makes
// no new widgets for each record.
TEST_F(EditReuseTest, TypedLookupNameIsSavedAndTheEditorIsReusedAsIs) {
  sql("insert into AVSUBDIV (SUBDIV, NAME, DISMISS) values (1, 'Гараж', 0)");
  sql("insert into AVSUBDIV (SUBDIV, NAME, DISMISS) values (2, 'Карьер', 0)");
  base_.tr().commit();
  TEdRefParams p;
  p.Rights = 15;
  p.TableName = "AVDRIVER";
  p.KeyField = "DRIVER";
  p.NameField = "FULLINIT";
  p.EditorCaption = "Водитель.";
  p.InsertSql =
      "insert into AVDRIVER (DRIVER, FULLINIT, SUBDIV) values (:DRIVER, :FULLINIT, :SUBDIV)";
  p.ModifySql =
      "update AVDRIVER set FULLINIT = :FULLINIT, SUBDIV = :SUBDIV where DRIVER = :OLD_DRIVER";
  p.KeyProcName = "GET_AVDRIVER_ID";
  TfmAbstrEdRef w(ctx_);
  w.setOwnerList(true);
  FieldSpec subdiv = FieldSpec::of(FieldSpec::Lookup, "SUBDIV", "Подразделение :");
  subdiv.lookupSql = "select * from AVSUBDIV where DISMISS=0 order by NAME";
  subdiv.lookupKeyField = "SUBDIV";
  subdiv.lookupTable = "AVSUBDIV";
  subdiv.lookupCondition = "DISMISS=0";
  auto* box = qobject_cast<LookupBox*>(w.addField(subdiv));
  ASSERT_NE(box, nullptr);

  int objects = -1;
  for (const char* name : {"Петров П.П.", "Сидоров С.С."}) {
    SCOPED_TRACE(name);
    testsupport::whileShown(
        w, [&] { return w.Execute(p, 0); },
        [&] {
          ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
          w.nameEdit()->setFocus();
          w.nameEdit()->setText(QString::fromUtf8(name));
          emit w.nameEdit()->textEdited(w.nameEdit()->text());
          box->combo()->setFocus();
          box->combo()->setEditText("Карьер");  // typed in full, not left
          QTest::keyClick(box->combo()->lineEdit(), Qt::Key_S, Qt::ControlModifier);
          EXPECT_FALSE(w.postAction()->isEnabled());
          w.reject();  // saved: closes without a question
          EXPECT_FALSE(w.isVisible());
        });
    const int children = w.findChildren<QObject*>().size();
    if (objects >= 0) {
      EXPECT_EQ(children, objects);
    }
    objects = children;
  }
  trList_.commit();
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
  EXPECT_EQ(count("select count(*) from AVDRIVER where SUBDIV = 2"), 2);
}

}  // namespace

namespace {

// Every message becomes a real modal box that takes the focus from the editor, as the program's
// boxes do, and is closed as soon as it shows; the texts are recorded.
class ModalBoxes : public msg::Sink {
 public:
  ModalBoxes() : previous_(msg::sink()) { msg::setSink(this); }
  ~ModalBoxes() override { msg::setSink(previous_); }
  msg::Button show(msg::Kind, const QString&, const QString& text, int,
                   msg::Button defaultButton) override {
    texts << text;
    QMessageBox box(QApplication::activeWindow());
    box.setText(text);
    QTimer::singleShot(30, &box, [&box] { box.accept(); });
    box.exec();
    return defaultButton;
  }
  QStringList texts;

 private:
  msg::Sink* previous_;
};

class EditMistakeTest : public testsupport::FrameworkFixture {};

// What does not fit a box is said once, whichever way the box is left, with what is wrong with
// it; a text longer than its column is not cut without a word.
TEST_F(EditMistakeTest, EachMistakeIsSaidOnceAndSaysWhatIsWrong) {
  struct Case {
    const char* what;
    const char* field;
    QString typed;
    int key;  // the key that leaves the box
    QString said;
  };
  const Case cases[] = {
      {"letters in a whole number, Tab", "KM", "12а", Qt::Key_Tab,
       "«Пробег :»: \"12а\" не является целым числом."},
      {"letters in a whole number, Enter", "KM", "сто", Qt::Key_Return,
       "«Пробег :»: \"сто\" не является целым числом."},
      {"a number too large for the column", "KM", "99999999999", Qt::Key_Tab,
       "«Пробег :»: Число 99999999999 слишком велико: здесь допустимо не больше 2147483647."},
      {"a number too large for any column", "KM", "999999999999999999999", Qt::Key_Tab,
       "«Пробег :»: Число 999999999999999999999 слишком велико: здесь допустимо не больше "
       "2147483647."},
      {"a name longer than its column", "NAME", QString(200, QChar(0x0416)), Qt::Key_Tab,
       "Текст длиннее 100 символов (набрано 200): сократите его."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModalBoxes boxes;
    TfmAbstrEdRef w(ctx_);
    w.addField(FieldSpec::of(FieldSpec::Integer, "KM", "Пробег :"));
    testsupport::whileShown(
        w, [&] { return w.Execute(testsupport::routeParams(), 0); },
        [&] {
          ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
          auto* box = qobject_cast<QLineEdit*>(
              QString::fromLatin1(c.field) == "NAME" ? w.nameEdit() : w.fieldWidget(c.field));
          ASSERT_NE(box, nullptr);
          box->setFocus();
          box->selectAll();
          QApplication::clipboard()->setText(c.typed);
          box->paste();  // pasted: the box takes the whole text
          EXPECT_EQ(box->text(), c.typed);
          QTest::keyClick(box, Qt::Key(c.key));
          QTest::qWait(100);
          EXPECT_EQ(boxes.texts, QStringList{c.said});
          EXPECT_EQ(box->text(), c.typed);  // kept for the person to correct
          // The window comes back to the front as the box closes (the offscreen platform needs
          // to be told), with the focus in the box of the mistake.
          w.activateWindow();
          ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
          EXPECT_TRUE(box->hasFocus());
          // Left once more as it is: said once more, still once.
          boxes.texts.clear();
          QTest::keyClick(box, Qt::Key_Tab);
          QTest::qWait(100);
          w.activateWindow();
          ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
          EXPECT_EQ(boxes.texts.size(), 1);
          box->clear();
          w.Cancel();
        });
  }
}

}  // namespace

/*
 * Drives the reference-book lists and editors end to end against a test database. Each test seeds
 * rows through the fixture's exec, then opens a list through Pick or an editor through Execute. It
 * acts inside the modal window from a callback that onNextModal queues before the window's loop
 * starts. Results are read back with value in a fresh transaction. Warnings and questions land in
 * messages_, whose answers list supplies the replies in order. Rows stay in the database from one
 * case to the next within a test, so later cases see what earlier ones left unless a case deletes
 * it.
 */
#include "framework/editcontroller.h"
#include "framework/listsql.h"
#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "platform/query.h"
#include "refs/ui/dictionaryeditors.h"
#include "refs/ui/dictionarylists.h"
#include "refs/ui/dictionaryspecs.h"
#include "refs/ui/registration.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::onNextModal;

namespace {

// Registers the dictionary pickers on construction so that Pick(PickerId(...)) finds each list;
// exec seeds and value reads.
class DictionaryTest : public testsupport::FrameworkFixture {
 protected:
  DictionaryTest() { registerDictionaries(); }

  // Runs one statement and commits the base transaction at once, so the row is visible both to
  // lists and to value's own transaction. :K and :N are bound only when the statement names them,
  // so plain SQL passes with the defaults unused.
  void exec(const QString& sql, int key = 0, const QString& name = {}) {
    db::Query q(base_.db());
    q.setSql(sql);
    if (q.findParam("K")) q.param("K").setInt(key);
    if (q.findParam("N")) q.param("N").setString(name);
    q.exec();
    base_.tr().commit();
  }
  // Reads the first column of the first row in a separate transaction. An empty result gives the
  // string "none", so a missing row is told apart from a NULL column, which the fuel test expects
  // to come back as an invalid QVariant.
  QVariant value(const QString& sql) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QVariant(QStringLiteral("none")) : q.field(0).asVariant();
  }
};

// Types text as key presses (QTest's own typing knows only ASCII).
void type(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    // Each character goes as a press and a release with key code 0, so the widget can take the
    // letter only from the event text.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Runs the editor of a described list on a new record; f fills it in while it is shown.
template <class Editor>
QVariant saveNew(Editor& editor, const ListSpec& book, const std::function<void()>& f) {
  // Starts from the list's description with every right granted.
  TEdRefParams params = book;
  params.Rights = rights::kAll;
  onNextModal([&](QWidget*) {
    editor.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
    f();
    // Whether or not f saved and closed the editor, it is closed here so that Execute returns:
    // reject first, and Cancel only if reject left it open.
    if (editor.isVisible()) editor.reject();
    if (editor.isVisible()) editor.Cancel();  // never leave the test waiting
  });
  // Key 0 opens a new record; savedKey stays invalid when nothing was saved, which the callers
  // assert on.
  editor.Execute(params, 0);
  return editor.savedKey();
}

// Each case seeds a placeholder at key 0 and a real row at 55, then opens its picker twice. In
// browse mode, closing without a choice makes Pick return -1. In select mode, choosing row 55
// makes Pick return 55.
TEST_F(DictionaryTest, EveryListOpensWithItsCaptionAndListsItsRows) {
  struct Case {
    const char* picker;
    const char* caption;
    const char* insert;  // :K key, :N name
    int listed;          // rows with a key above 0 (the fill kinds of the schema among them)
  };
  const Case cases[] = {
      {"PickMark", "Марки автотранспорта.", "insert into AVMARK (MARK, NAME) values (:K, :N)", 1},
      {"PickVehicleType", "Типы автотранспорта.", "insert into AVKIND (KIND, NAME) values (:K, :N)",
       1},
      {"PickWorkKind", "Виды работ.", "insert into AVKINDWORK (WORKTYPE, NAME) values (:K, :N)", 1},
      {"PickSubdivision", "Подразделения.", "insert into AVSUBDIV (SUBDIV, NAME) values (:K, :N)",
       1},
      {"PickClient", "Клиенты-заказчики работ.",
       "insert into AVCLIENT (CLIENT, NAME) values (:K, :N)", 1},
      {"PickFuel", "Виды топлива.", "insert into AVFUEL (FUEL, NAME) values (:K, :N)", 1},
      {"PickCargo", "Виды грузов.", "insert into AVCARGO (CARGO, NAME) values (:K, :N)", 1},
      {"PickRoute", "Маршруты.", "insert into AVROUTE (ROUTE, NAME, KM) values (:K, :N, 7)", 1},
      {"PickTireDefect", "Наименования дефектов.", "insert into AVDEF (DEF, NAME) values (:K, :N)",
       1},
      {"PickTireConclusion", "Заключения.", "insert into AVZK (ZK, NAME) values (:K, :N)", 1},
      {"PickBatteryDefect", "Наименования дефектов.",
       "insert into AVACDEF (ACDEF, NAME) values (:K, :N)", 1},
      {"PickBatteryConclusion", "Заключения.", "insert into AVACZK (ACZK, NAME) values (:K, :N)",
       1},
      {"PickFillKind", "Виды заправок.",
       "insert into AVGSMT (AVGSMT, TYP, NAME) values (:K, 5, :N)", 10},
      {"PickObject", "Обьекты.", "insert into AVOBJ (AVOBJ, NAME) values (:K, :N)", 1},
      {"PickDriver", "Водители.",
       "insert into AVDRIVER (DRIVER, SUBDIV, INITIALS, FULLINIT) values (:K, 55, :N, :N)", 1},
  };
  for (const Case& c : cases) {
    // The placeholder row is never listed; fill kind 0 is a kind of the schema's own.
    if (QString(c.picker) != "PickFillKind") exec(c.insert, 0, "Hет данных");
    exec(c.insert, 55, "Проба");
  }

  for (const Case& c : cases) {
    QString title;
    int rows = -1;
    int key = -1;
    // Browse mode: record the caption, the row count and the row the list starts on, then close
    // without choosing.
    onNextModal([&](QWidget* w) {
      auto* list = static_cast<TfmAbstrLsRef0*>(w);
      title = list->windowTitle();
      rows = list->grid()->queryModel()->rowCount();
      key = list->currentKey();
      list->reject();
    });
    // Start key 0, select flag false; -1 means nothing was handed back.
    EXPECT_EQ(Pick(PickerId(c.picker), ctx_, 0, rights::kAll, false), -1) << c.picker;
    EXPECT_EQ(title, QString(c.caption)) << c.picker;
    EXPECT_EQ(rows, c.listed) << c.picker;
    // With a single listed row the cursor can only be on 55; the fill-kind list has ten rows, so
    // its start row is not checked.
    if (c.listed == 1) {
      EXPECT_EQ(key, 55) << c.picker;
    }

    // In select mode Enter hands the row back.
    onNextModal([&](QWidget* w) {
      auto* list = static_cast<TfmAbstrLsRef0*>(w);
      // locate moves to the row whose key field holds 55, and ChoiceActionExecute closes the list
      // with it; reject runs only if the choice left the list open.
      list->grid()->locate(list->spec().KeyField, 55);
      list->ChoiceActionExecute();
      if (list->isVisible()) list->reject();
    });
    EXPECT_EQ(Pick(PickerId(c.picker), ctx_, 0, rights::kAll, true), 55) << c.picker;
  }
  // Nothing along the way warned or asked; on failure the texts are printed joined by |.
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

// For each case a dictionary row at 55 is referred to from another table. Delete is refused with a
// warning before any question, and the row stays. Once the referring tables are emptied, Delete
// asks and, answered Yes, removes the row; a subdivision is dismissed instead, hence the DISMISS =
// 0 condition below.
TEST_F(DictionaryTest, ARowStillInUseIsNotRemoved) {
  struct Case {
    const char* picker;
    const char* table;
    const char* key;
    const char* use;  // a row that points to key 55
    const char* message;
  };
  const Case cases[] = {
      {"PickMark", "AVMARK", "MARK", "insert into AVCAR (CAR, MARK, DISMISS) values (1, 55, 1)",
       "Нельзя удалить марку! Есть автомобили этой марки."},
      {"PickVehicleType", "AVKIND", "KIND", "insert into AVCAR (CAR, KIND) values (1, 55)",
       "Нельзя удалить тип транспорта! Есть автомобили этого типа."},
      {"PickFuel", "AVFUEL", "FUEL", "insert into AVCAR (CAR, FUEL) values (1, 55)",
       "Нельзя удалить вид топлива! Есть автомобили, ссылающиеся на него."},
      {"PickFuel", "AVFUEL", "FUEL", "insert into AVROADLIST (ROADLIST, FUEL) values (1, 55)",
       "Нельзя удалить вид топлива! Есть путевые листы, ссылающиеся на него."},
      {"PickFuel", "AVFUEL", "FUEL", "insert into AVGSM (GSM, ROADLIST, FUEL) values (1, 7, 55)",
       "Нельзя удалить вид топлива! Есть путевые листы, ссылающиеся на него."},
      {"PickSubdivision", "AVSUBDIV", "SUBDIV", "insert into AVCAR (CAR, SUBDIV) values (1, 55)",
       "Нельзя удалить подразделение! В нем числятся автомобили."},
      {"PickSubdivision", "AVSUBDIV", "SUBDIV",
       "insert into AVDRIVER (DRIVER, SUBDIV, INITIALS) values (1, 55, 'Петров')",
       "Нельзя удалить подразделение! В нем числятся водители."},
  };
  // Every picker in these cases is cast to TfmLsRefInUse. The list opens positioned at key 55 in
  // browse mode, and Delete fires inside the modal.
  const auto remove = [&](const char* picker) {
    onNextModal([](QWidget* w) {
      auto* list = static_cast<TfmLsRefInUse*>(w);
      list->delAction_->trigger();
      list->reject();
    });
    Pick(PickerId(picker), ctx_, 55, rights::kAll, false);
  };
  for (const Case& c : cases) {
    // Each case inserts its own row 55 and empties its table at the end, so the three PickFuel
    // cases start alike.
    exec(QStringLiteral("insert into %1 (%2, NAME) values (55, :N)").arg(c.table, c.key), 0,
         "Проба");
    exec(c.use);
    // Cleared so that texts holds only what this delete produced.
    messages_.messages.clear();
    remove(c.picker);
    // Refused before the question, with the reason.
    EXPECT_EQ(messages_.texts(), QStringList{c.message}) << c.use;
    EXPECT_EQ(messages_.messages.front().kind, msg::Kind::Warning);
    const QString still =
        QStringLiteral("select count(*) from %1 where %2 = 55").arg(c.table, c.key);
    EXPECT_EQ(value(still).toInt(), 1) << c.use;
    // A refused delete must not dismiss the subdivision either.
    if (QString(c.table) == "AVSUBDIV") {
      EXPECT_EQ(value("select DISMISS from AVSUBDIV where SUBDIV = 55").toInt(), 0);
    }

    // Once nothing points to it, Delete asks and removes.
    for (const char* t : {"AVCAR", "AVNORMFUEL", "AVPRICE", "AVROADLIST", "AVGSM", "AVDRIVER"})
      exec(QStringLiteral("delete from %1").arg(t));
    messages_.messages.clear();
    // The queued Yes answers the confirmation question.
    messages_.answers = {msg::Yes};
    remove(c.picker);
    EXPECT_EQ(messages_.texts(), QStringList{"Действительно удалить запись ?"});
    // For AVSUBDIV only undismissed rows at 55 are counted, which must drop to 0; for the others
    // "1 = 1" leaves the plain count.
    EXPECT_EQ(
        value(still + " and " + (QString(c.table) == "AVSUBDIV" ? "DISMISS = 0" : "1 = 1")).toInt(),
        0)
        << c.use;
    // Leaves the table empty for the next case, which inserts 55 again.
    exec(QStringLiteral("delete from %1").arg(c.table));
  }
}

// Keys 1 and 2 are seeded and the list opens at 1. After Delete, answered Yes, only row 2 is
// listed, while row 1 still exists with DISMISS = 1.
TEST_F(DictionaryTest, RemovingASubdivisionOrAClientOnlyDismissesIt) {
  struct Case {
    const char* picker;
    const char* table;
    const char* key;
  };
  for (const Case& c :
       {Case{"PickSubdivision", "AVSUBDIV", "SUBDIV"}, Case{"PickClient", "AVCLIENT", "CLIENT"}}) {
    for (int k : {1, 2})
      exec(QStringLiteral("insert into %1 (%2, NAME) values (:K, :N)").arg(c.table, c.key), k,
           QStringLiteral("Запись %1").arg(k));
    int rowsAfter = -1;
    onNextModal([&](QWidget* w) {
      auto* list = static_cast<TfmAbstrLsRef0*>(w);
      // Set inside the modal, just before the trigger that asks.
      messages_.answers = {msg::Yes};
      list->delAction_->trigger();
      rowsAfter = list->grid()->queryModel()->rowCount();
      list->reject();
    });
    Pick(PickerId(c.picker), ctx_, 1, rights::kAll, false);
    EXPECT_EQ(rowsAfter, 1) << c.table;
    EXPECT_EQ(
        value(QStringLiteral("select DISMISS from %1 where %2 = 1").arg(c.table, c.key)).toInt(), 1)
        << c.table;
  }
}

// Types the name, HIN, the internal switch and the address, then saves with Ctrl+S from the
// address box. The stored HIN, MINUTIN, HOUT, MOUT, KMIN and KMOUT are concatenated, so every
// empty box must come out as 0.
TEST_F(DictionaryTest, ClientEditorStoresZerosAndTheInternalSwitch) {
  struct Case {
    QString name;
    bool internal;
    QString hin;  // typed; the other time and kilometre boxes are left empty
  };
  const Case cases[] = {{"ООО «Заказчик»", false, "1"}, {"Цех №3", true, ""}};
  for (const Case& c : cases) {
    TfmEdAclient editor(ctx_);
    const QVariant key = saveNew(editor, dictionaries::clients(), [&] {
      editor.nameEdit()->setFocus();
      type(editor.nameEdit(), c.name);
      auto* hin = static_cast<QLineEdit*>(editor.fieldWidget("HIN"));
      hin->setFocus();
      type(hin, c.hin);
      if (c.internal) editor.internalBox()->click();
      auto* address = static_cast<QLineEdit*>(editor.fieldWidget("ADDRESS"));
      address->setFocus();
      type(address, "ул. Лесная, 1");
      QTest::keyClick(address, Qt::Key_S, Qt::ControlModifier);  // saved from inside the box
    });
    ASSERT_TRUE(key.isValid()) << messages_.texts().join("|").toStdString();
    const QString row =
        QStringLiteral(
            "select trim(NAME) || '/' || HIN || MINUTIN || HOUT || MOUT || KMIN || "
            "KMOUT || '/' || INTERN || '/' || ADDRESS from AVCLIENT where CLIENT=") +
        key.toString();
    // Case one expects "ООО «Заказчик»/100000/0/ул. Лесная, 1": HIN 1, then five zeros. Case two
    // has an empty HIN, so it expects "0" followed by "00000".
    EXPECT_EQ(value(row).toString(), c.name + "/" + (c.hin.isEmpty() ? "0" : c.hin) + "00000/" +
                                         (c.internal ? "1" : "0") + "/ул. Лесная, 1");
  }

  // The list shows the current client's zero time and kilometres.
  exec("update AVCLIENT set HIN = 1, MINUTIN = 15, KMIN = 3, KMOUT = 4 where INTERN = 1");
  onNextModal([&](QWidget* w) {
    auto* list = static_cast<TfmLsAclient*>(w);
    // Moves to that client so the panel texts describe it.
    list->grid()->locate("INTERN", 1);
    EXPECT_EQ(list->zeroTimeText(), "Нулевое время у клиента: выезд 1 ч 15 мин, возврат 0 ч 0 мин");
    EXPECT_EQ(list->zeroKmText(), "Нулевой килом.: выезд 3 км, возврат 4 км");
    EXPECT_TRUE(list->internalBox()->isChecked());
    list->reject();
  });
  Pick(pickers::kClient, ctx_, 0, rights::kAll, false);
}

// The type box opens with no choice, and TYP stays NULL unless a key press made one. In these
// cases the stored value is one less than the presses: 1 stores 0 and 4 stores 3.
TEST_F(DictionaryTest, FuelTypeIsWrittenOnlyWhenChosen) {
  struct Case {
    const char* name;
    int downPresses;  // in the type box, from no choice: 1 is the empty entry, 4 "Дизтопливо"
    QVariant typ;
  };
  const Case cases[] = {{"АИ-92", 0, QVariant()}, {"ДТ", 4, 3}, {"Смесь", 1, 0}};
  for (const Case& c : cases) {
    TfmEdAfuel editor(ctx_);
    const QVariant key = saveNew(editor, dictionaries::fuels(), [&] {
      type(editor.nameEdit(), c.name);
      for (int i = 0; i < c.downPresses; ++i) QTest::keyClick(editor.typeBox(), Qt::Key_Down);
      auto* code = static_cast<QLineEdit*>(editor.fieldWidget("ZDNKOD"));
      code->setFocus();
      type(code, "7");
      QTest::keyClick(code, Qt::Key_S, Qt::ControlModifier);
    });
    ASSERT_TRUE(key.isValid()) << c.name;
    const QVariant typ = value("select TYP from AVFUEL where FUEL=" + key.toString());
    // A NULL result compares as an invalid QVariant; any other result is turned into an int so
    // that 3 matches whatever numeric type the query returns.
    EXPECT_EQ(typ.isValid() ? QVariant(typ.toInt()) : QVariant(), c.typ) << c.name;
    EXPECT_EQ(value("select ZDNKOD from AVFUEL where FUEL=" + key.toString()).toInt(), 7);
  }

  // A stored fuel without a type is shown without one and left alone when nothing is typed.
  exec("insert into AVFUEL (FUEL, NAME) values (:K, :N)", 77, "Керосин");
  TfmEdAfuel editor(ctx_);
  TEdRefParams params = dictionaries::fuels();
  params.Rights = rights::kAll;
  onNextModal([&](QWidget*) {
    EXPECT_EQ(editor.typeBox()->currentIndex(), -1);
    EXPECT_EQ(editor.windowTitle(), "Виды топлива. Редактирование.");
    editor.reject();
  });
  // A nonzero key opens the existing row, so the caption carries "Редактирование."
  editor.Execute(params, 77);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_FALSE(value("select TYP from AVFUEL where FUEL=77").isValid());
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

TEST_F(DictionaryTest, RouteAndSubdivisionEditorsWriteTheirColumns) {
  // The route editor is built directly; the subdivision editor comes from the list description's
  // factory and goes through the same saveNew.
  TfmEdAroute route(ctx_);
  const QVariant r = saveNew(route, dictionaries::routes(), [&] {
    type(route.nameEdit(), "Гараж - карьер");
    for (const auto& [field, text] : {std::pair{"KM", "24"}, std::pair{"POINT2", "Развилка"}}) {
      auto* box = static_cast<QLineEdit*>(route.fieldWidget(field));
      box->setFocus();
      type(box, text);
    }
    // Ctrl+S goes to POINT2, the box still being typed into.
    QTest::keyClick(route.fieldWidget("POINT2"), Qt::Key_S, Qt::ControlModifier);
  });
  ASSERT_TRUE(r.isValid());
  EXPECT_EQ(
      value("select NAME || '/' || KM || '/' || POINT2 from AVROUTE where ROUTE=" + r.toString())
          .toString(),
      "Гараж - карьер/24/Развилка");

  const ListSpec book = dictionaries::subdivisions();
  auto made = book.editor(ctx_, nullptr);
  // A reference dynamic_cast throws std::bad_cast if the factory built some other kind of window.
  auto& subdiv = dynamic_cast<TfmAbstrEdRef&>(*made);
  EXPECT_EQ(subdiv.objectName(), "fmEdAsubd");
  const QVariant s = saveNew(subdiv, book, [&] {
    type(subdiv.nameEdit(), "РММ");
    auto* full = static_cast<QLineEdit*>(subdiv.fieldWidget("FNAME"));
    full->setFocus();
    type(full, "Ремонтная мастерская");
    QTest::keyClick(full, Qt::Key_S, Qt::ControlModifier);
  });
  ASSERT_TRUE(s.isValid());
  // A new subdivision is saved with DISMISS 0.
  EXPECT_EQ(value("select trim(NAME) || '/' || trim(FNAME) || '/' || DISMISS from AVSUBDIV "
                  "where SUBDIV=" +
                  s.toString())
                .toString(),
            "РММ/Ремонтная мастерская/0");
}

// No window is shown. For each description, an EditController saves a new row and then renames it
// through the same controller. The list SQL, narrowed to that key, must find the row once. The
// description's DeleteSql must then take it out of that listing.
TEST_F(DictionaryTest, EveryDescribedStatementRunsAgainstTheSchema) {
  // Subdivision 0 must exist, since the driver row below is given SUBDIV 0.
  exec("insert into AVSUBDIV (SUBDIV, NAME) values (0, 'Hет данных')");
  const ListSpec books[] = {dictionaries::marks(),          dictionaries::vehicleTypes(),
                            dictionaries::workKinds(),      dictionaries::subdivisions(),
                            dictionaries::clients(),        dictionaries::fuels(),
                            dictionaries::cargo(),          dictionaries::routes(),
                            dictionaries::tireDefects(),    dictionaries::tireConclusions(),
                            dictionaries::batteryDefects(), dictionaries::batteryConclusions(),
                            dictionaries::fillKinds(),      dictionaries::objects(),
                            dictionaries::drivers()};
  for (const ListSpec& book : books) {
    TEdRefParams params = book;
    params.Rights = rights::kAll;
    EditController c(ctx_);
    c.open(params, 0);
    ASSERT_TRUE(c.record().setText(book.NameField, "Проба")) << book.TableName.toStdString();
    // What the driver's editor makes of no subdivision (its own test shows it).
    if (book.TableName == "AVDRIVER") c.record().setValue("SUBDIV", 0);
    ASSERT_EQ(c.save(), EditController::SaveResult::Saved)
        << book.TableName.toStdString() << messages_.texts().join("|").toStdString();
    const int key = c.savedKey().toInt();
    ASSERT_TRUE(c.record().setText(book.NameField, "Проба 2"));
    // Key was taken after the first save, so reading "Проба 2" under it shows that the second save
    // updated the same row.
    ASSERT_EQ(c.save(), EditController::SaveResult::Saved) << book.TableName.toStdString();
    // Committed so that value's separate transaction sees the rename.
    base_.tr().commit();
    const QString read = QStringLiteral("select trim(%1) from %2 where %3 = %4")
                             .arg(book.NameField, book.TableName, book.KeyField)
                             .arg(key);
    EXPECT_EQ(value(read).toString(), "Проба 2") << book.TableName.toStdString();
    // Listed, then removed (or dismissed) by the list's own statement.
    const QStringList lines = listsql::withCondition(
        book.listSql.isEmpty() ? listsql::build(book.SelectList, book.TableName, book.WherePrefix,
                                                book.KeyField, book.NameField)
                               : book.listSql,
        QStringLiteral(" and %1 = %2").arg(book.KeyField).arg(key));
    // Each call opens a fresh transaction, so the count after the delete reflects the commit.
    const auto listed = [&] {
      db::Transaction tr(base_.db());
      db::Query q(base_.db(), &tr);
      q.sql() = lines;
      q.open();
      return q.recordCount();
    };
    EXPECT_EQ(listed(), 1) << book.TableName.toStdString();
    // DeleteSql takes its parameter under the key field's name; whether it deletes or dismisses,
    // the row must drop out of the listing.
    db::Query del(base_.db());
    del.setSql(book.DeleteSql);
    del.param(book.KeyField).setInt(key);
    del.exec();
    base_.tr().commit();
    EXPECT_EQ(listed(), 0) << book.TableName.toStdString();
  }
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

}  // namespace

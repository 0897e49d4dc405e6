/*
 * Tests the object lines of a waybill, first as pure functions and then through the TfmObjPl
 * dialog and the editor's objects tab. The pure tests use tables of cases: objectNorm splits a
 * waybill's fuel norm by kilometres, newLineDefaults fills a new line, and typed/backspace/cleared
 * move a prefix search over fuel names. ObjectLinesTest seeds one waybill (key 7, 150 km, 32 l,
 * diesel) and then drives the dialogs with keystrokes. It checks what they show and what they
 * leave in AVOBJPL, which it reads back through scalar.
 */
#include "framework/querymodel.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/listpanel.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybilleditor.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/journal/ui/journal.h"
#include "waybills/parts/objectlines.h"
#include "waybills/parts/ui/fmobjpl.h"
#include "waybills/ui/registration.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Dereferences the parse result without a check, so it is only for literals that are known to
// parse; the decimal separator is a comma, as in "5,10".
Decimal4 dec(const char* text) {
  return *Decimal4::parse(QString::fromLatin1(text));
}

// Sets only km and norm; every other field of the Waybill keeps its default.
objects::Waybill waybill(int km, const char* norm) {
  objects::Waybill w;
  w.km = km;
  w.norm = dec(norm);
  return w;
}

// Worked cases: 32 l over 150 km gives 75 km → 16; 30 l over 100 km gives 17 km → 5,10; 20 l over
// 3 km gives 1 km → 6.666… → 6,66, because the result is cut, not rounded.
TEST(ObjectNorm, ShareOfTheWaybillsNormCutToTwoDecimals) {
  struct {
    int waybillKm;
    const char* waybillNorm;
    const char* km;
    std::optional<const char*> norm;
  } cases[] = {
      {150, "32", "75", "16"},
      {100, "30", "17", "5,10"},  // exact: not 5.09 as 0.3 in binary would give
      {3, "10", "1", "3,33"},
      {3, "20", "1", "6,66"},  // cut, not rounded
      {150, "32", "0,01", std::nullopt},
      {150, "32", "0,02", "0"},
      {150, "0", "50", "0"},
      // Without mileage there is no rate: the kilometres give no norm.
      {0, "32", "75", std::nullopt},
  };
  // Each case turns the waybill into a rate first and then applies the kilometres, so a waybill of
  // 0 km yields no norm at all rather than zero.
  for (const auto& c : cases) {
    const std::optional<Decimal4> got =
        objects::objectNorm(objects::rateOf(waybill(c.waybillKm, c.waybillNorm)), dec(c.km));
    const std::optional<Decimal4> want =
        c.norm ? std::optional<Decimal4>(dec(*c.norm)) : std::nullopt;
    EXPECT_EQ(got, want) << c.waybillNorm << " l / " << c.waybillKm << " km, " << c.km << " km";
  }
  // objectNorm also takes kilometres as text: "37,5" gives 32 × 37.5 / 150 = 8, and text that is
  // not a number gives nullopt.
  EXPECT_EQ(objects::objectNorm(objects::rateOf(waybill(150, "32")), QStringLiteral("37,5")),
            dec("8"));
  EXPECT_EQ(objects::objectNorm(objects::rateOf(waybill(150, "32")), QStringLiteral("км")),
            std::nullopt);
}

TEST(ObjectNorm, OnlyTheFirstLineTakesTheWaybillsFigures) {
  objects::Waybill w = waybill(150, "32");
  w.fuel = 4;
  // With false (the first line), the line takes the fuel, kilometres and norm of the waybill; with
  // true (a later line), every one of the three stays empty.
  const objects::LineDefaults first = objects::newLineDefaults(w, false);
  EXPECT_EQ(first.fuel, 4);
  EXPECT_EQ(first.km, dec("150"));
  EXPECT_EQ(first.norm, dec("32"));
  const objects::LineDefaults later = objects::newLineDefaults(w, true);
  EXPECT_FALSE(later.fuel || later.km || later.norm);
}

TEST(FuelPrefixSearch, WalksToTheNameTyped) {
  // The names are in sorted order, which the expected rows rely on: 0 А-76, 1 АИ-92, 2 АИ-95, 3
  // Бензин, 4 Дизтопливо, 5 Керосин.
  const QStringList names = {"А-76", "АИ-92", "АИ-95", "Бензин", "Дизтопливо", "Керосин"};
  using objects::PrefixSearch;
  struct {
    const char* name;
    PrefixSearch from;
    // A null QChar picks the backspace branch at the call below; letters typed in lower case come
    // back upper case in the prefix.
    QChar key;  // QChar() for Backspace
    QString prefix;
    int row;
  } cases[] = {
      {"first letter, no row current", {"", -1}, QChar(u'а'), "А", 0},
      {"second letter", {"А", 0}, QChar(u'и'), "АИ", 1},
      // "АИ9" lies past both "АИ-" names: a row before the first name beyond it.
      {"a prefix no name begins with", {"АИ", 1}, QChar(u'9'), "АИ9", 2},
      {"a letter between names stops before the next", {"", 0}, QChar(u'в'), "В", 3},
      {"beyond every name: the last row", {"", 0}, QChar(u'я'), "Я", 5},
      {"backspace walks back", {"АИ9", 2}, QChar(), "АИ", 1},
      {"backspace to nothing: the first row", {"Д", 4}, QChar(), "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PrefixSearch s =
        c.key.isNull() ? objects::backspace(names, c.from) : objects::typed(names, c.from, c.key);
    EXPECT_EQ(s.prefix, c.prefix);
    EXPECT_EQ(s.row, c.row);
  }
  // Clearing drops the prefix and puts the row back on the first name, whatever the state was.
  const PrefixSearch cleared = objects::cleared(names);
  EXPECT_EQ(cleared.prefix, QString());
  EXPECT_EQ(cleared.row, 0);
}

// A waybill of 150 km with a norm of 32 l of diesel; objects 1 and 11, object 11 chosen in the
// task parameters.
class ObjectLinesTest : public testsupport::DataModuleFixture {
 protected:
  void SetUp() override {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (2, 1, 'АИ-92')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (3, 1, 'АИ-95')",
             "insert into AVOBJ (AVOBJ, NAME) values (1, 'Школа на Садовой')",
             "insert into AVOBJ (AVOBJ, NAME) values (11, 'Мост через Каменку')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL, TWO, NORMA) values "
             "(5, 0, 0, 1, 'А123ВС', 1, 0, 20)",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, "
             "ACCDATE, HIN, MINUTIN, KMIN, KMOUT, KM, OSTIN, LIT, OSTOUT, FACT, NORM, TNKM, "
             "PRWINTER) values (7, '7', 5, 3, 1, '10.06.2026', '10.06.2026', '10.06.2026', 8, 0, "
             "1000, 1150, 150, 100, 0, 68, 32, 32, 0, 0)",
         })
      run(QString::fromUtf8(s));
    // The settings are set after the inserts and before registerWaybills. DecPl = 2 is why the
    // dialog shows "150,00", and Obj = 11 is the object the dialog preselects.
    bsp_.WorkDate = QDate(2026, 6, 10);
    bsp_.DecPl = 2;
    bsp_.Obj = 11;
    registerWaybills();
  }

  // Opens its own transaction for each call and returns a null QVariant when the query finds no
  // row.
  QVariant scalar(const QString& sql) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).asVariant();
  }
  static void typeKm(TfmObjPl& d, const char* km) {
    // selectAll makes the typed text replace the current value instead of being appended to it.
    auto* box = static_cast<QLineEdit*>(d.fieldWidget("KM"));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::fromUtf8(km));
  }
  // Typed letter by letter, Cyrillic ones too.
  static void typeInto(QWidget* w, const QString& text) {
    for (const QChar c : text) {
      // The character travels only in the event's text, with Key_unknown as the key, so Cyrillic
      // letters reach the box unchanged.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
    }
  }
  static QString normShown(TfmObjPl& d) {
    return static_cast<QLineEdit*>(d.fieldWidget("NORM"))->text();
  }
};

TEST_F(ObjectLinesTest, TheFirstObjectTakesTheWaybillAndItsNormFollowsTheKilometres) {
  // NORM is marked fixed-point before the record is loaded, so the waybill's norm is read as an
  // exact decimal.
  objects::Waybill w = objects::waybillOf([&] {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql("select * from AVROADLIST where ROADLIST = 7");
    q.open();
    EditRecord r;
    r.setFixedPoint("NORM");
    r.load(q);
    return r;
  }());
  TfmObjPl dialog(dm_.context());
  // whileShown runs ExecuteLine and interacts with the dialog while it is open; the result is the
  // key of the saved line, or -1 when nothing was saved.
  const int key = testsupport::whileShown(
      dialog, [&] { return dialog.ExecuteLine(w, TfmObjPl::Mode::Add); },
      [&] {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавляем объект"));
        EXPECT_EQ(dialog.objectBox()->currentText(), QStringLiteral("11  Мост через Каменку"));
        EXPECT_EQ(dialog.fuelBox()->currentText(), QStringLiteral("Дизтопливо"));
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.fieldWidget("KM"))->text(),
                  QStringLiteral("150,00"));
        EXPECT_EQ(normShown(dialog), QStringLiteral("32,00"));
        typeKm(dialog, "75");
        // The norm follows the kilometres at once: 32 × 75 / 150 = 16.
        EXPECT_EQ(normShown(dialog), QStringLiteral("16,00"));
        typeKm(dialog, "17");
        EXPECT_EQ(normShown(dialog), QStringLiteral("3,62"));  // 3.6266... cut
        // The fuel box searches by what is typed (a blank is not searched), from the current
        // name on; Delete starts again from the first.
        dialog.fuelBox()->setFocus();
        // Delete resets the search. In "а и" the blank is skipped, giving the prefix "АИ" and the
        // row АИ-92.
        QTest::keyClick(dialog.fuelBox(), Qt::Key_Delete);
        typeInto(dialog.fuelBox(), QStringLiteral("а и"));
        EXPECT_EQ(dialog.fuelBox()->prefix(), QStringLiteral("АИ"));
        EXPECT_EQ(dialog.fuelBox()->currentText(), QStringLiteral("АИ-92"));
        QTest::keyClick(dialog.fuelBox(), Qt::Key_Backspace);
        EXPECT_EQ(dialog.fuelBox()->prefix(), QStringLiteral("А"));
        // After Backspace the prefix is "А", and "д" makes "АД". The search goes on from the
        // current name, so АИ-92 stays current.
        typeInto(dialog.fuelBox(), QStringLiteral("д"));
        EXPECT_EQ(dialog.fuelBox()->currentText(), QStringLiteral("АИ-92"));
        // A fresh Delete starts the search from the first name, so the same "д" now lands on
        // Дизтопливо.
        QTest::keyClick(dialog.fuelBox(), Qt::Key_Delete);
        typeInto(dialog.fuelBox(), QStringLiteral("д"));
        EXPECT_EQ(dialog.fuelBox()->currentText(), QStringLiteral("Дизтопливо"));
        QTest::keyClick(dialog.fuelBox(), Qt::Key_Delete);
        typeInto(dialog.fuelBox(), QStringLiteral("аи"));
        EXPECT_EQ(dialog.fuelBox()->currentText(), QStringLiteral("АИ-92"));
        dialog.postAction()->trigger();
      });
  // The saved row holds fuel 2 because АИ-92 was the last choice, and KM holds the 17 typed last.
  ASSERT_GT(key, 0);
  // Committed by the dialog's save: nothing the editor does later takes it back.
  EXPECT_EQ(scalar(QStringLiteral("select OBJ || ' ' || ROADLIST || ' ' || CAR || ' ' || FUEL || "
                                  "' ' || cast(KM as integer) || ' ' || DATEIN from AVOBJPL "
                                  "where OBJPL = %1")
                       .arg(key))
                .toString(),
            QStringLiteral("11 7 5 2 17 2026-06-10"));
  // 32 × 17 / 150 = 3.6266…, stored cut to 3.62, matching what the dialog showed.
  EXPECT_EQ(scalar(QStringLiteral("select NORM from AVOBJPL where OBJPL = %1").arg(key)).toDouble(),
            3.62);

  // A second object starts empty; leaving without Save drops it without a question.
  TfmObjPl second(dm_.context());
  // A second line in Add mode gets none of the waybill's figures: 20 km gives 32 × 20 / 150 =
  // 4.266… → 4,26. Rejecting returns -1 without a message and leaves one stored row.
  const int none = testsupport::whileShown(
      second, [&] { return second.ExecuteLine(w, TfmObjPl::Mode::Add); },
      [&] {
        EXPECT_EQ(static_cast<QLineEdit*>(second.fieldWidget("KM"))->text(), QString());
        typeKm(second, "20");
        EXPECT_EQ(normShown(second), QStringLiteral("4,26"));
        second.reject();
      });
  EXPECT_EQ(none, -1);
  EXPECT_TRUE(messages_.texts().isEmpty());
  EXPECT_EQ(scalar("select count(*) from AVOBJPL").toInt(), 1);
}

// The editor's objects tab: the lines with their object and fuel; Add, Edit and Delete.
TEST_F(ObjectLinesTest, TheObjectsTabOfTheEditor) {
  // One stored line for waybill 7, which the tab shows as Школа на Садовой with diesel.
  run("insert into AVOBJPL values (1, 7, 1, '10.06.2026', 5, 1, 100, 21.33)");
  testsupport::withWaybillEditor(dm_.context(), 7, [&](TfmEdApl& ed) {
    // The tab is found by its caption; if no tab had that caption, currentList could point at
    // another tab.
    for (int i = 0; i < ed.tabs()->count(); ++i)
      if (ed.tabs()->tabText(i) == QStringLiteral("Объекты")) ed.tabs()->setCurrentIndex(i);
    ListPanel* list = ed.editorPages()->currentList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ed.findChild<QLabel*>("lblObjKm")->text(), QStringLiteral("150"));
    EXPECT_EQ(list->currentValue("OBJN").toString(), QStringLiteral("Школа на Садовой"));
    EXPECT_EQ(list->currentValue("FUELN").toString(), QStringLiteral("Дизтопливо"));

    // Edit: the line's object chosen; 50 km of 150 give a third of 32 l.
    testsupport::onNextModal([&](QWidget* w) {
      auto* d = qobject_cast<TfmObjPl*>(w);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Редактируем объект"));
      EXPECT_EQ(d->objectBox()->currentText(), QStringLiteral("1  Школа на Садовой"));
      typeKm(*d, "50");
      d->postAction()->trigger();
      EXPECT_FALSE(d->isVisible()) << messages_.texts().join(" | ").toStdString();
      // Rejecting a dialog that is still open ends the modal loop, so edit() returns even when the
      // save failed.
      if (d->isVisible()) d->reject();
    });
    list->edit();
    EXPECT_EQ(list->currentValue("KM").toDouble(), 50);
    // 32 × 50 / 150 = 10.666… cut to 10.66.
    EXPECT_EQ(list->currentValue("NORM").toDouble(), 10.66);

    // Delete asks; a refusal says nothing more.
    messages_.answers.push_back(msg::Cancel);
    list->remove();
    EXPECT_EQ(messages_.texts(), QStringList{"Действительно удалить запись ?"});
    EXPECT_EQ(messages_.messages.front().caption, QStringLiteral("Запрос на удаление"));
    // With Ok, the same question deletes the only line, leaving the count at zero.
    messages_.answers.push_back(msg::Ok);
    list->remove();
    EXPECT_EQ(scalar("select count(*) from AVOBJPL").toInt(), 0);
    // On a line tab Esc goes back to the face first.
    testsupport::closeEditor(&ed);
  });
}

}  // namespace

/*
 * Tests the driver list and editor against a test database seeded with subdivisions 0, 1 and 2.
 * Editors are driven by key events from a callback that onNextModal queues before Execute shows
 * the window. Lists are opened through Pick, or directly with a user to check which drivers his
 * subdivision rights let him see. Saved rows are read back through row, which joins one result
 * row's columns with '/'.
 */
#include "app/commands.h"
#include "app/user.h"
#include "framework/pickers.h"
#include "framework/querymodel.h"
#include "framework/ui/datefield.h"
#include "framework/ui/fieldbinding.h"
#include "platform/query.h"
#include "refs/ui/dictionaryspecs.h"
#include "refs/ui/drivers.h"
#include "refs/ui/registration.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::onNextModal;

namespace {

class DriverTest : public testsupport::FrameworkFixture {
 protected:
  // Subdivision 1 is the first after 0, so one Down press in the lookup chooses it.
  DriverTest() {
    registerDictionaries();
    exec("insert into AVSUBDIV (SUBDIV, NAME) values (0, 'Hет данных')");
    exec("insert into AVSUBDIV (SUBDIV, NAME) values (1, 'Автоколонна №1')");
    exec("insert into AVSUBDIV (SUBDIV, NAME) values (2, 'Автоколонна №2')");
  }
  // Commits at once so lists and row's own transaction see the statement.
  void exec(const QString& sql) {
    db::Query q(base_.db());
    q.setSql(sql);
    q.exec();
    base_.tr().commit();
  }
  // Only the first row is read; "none" stands for an empty result.
  QString row(const QString& sql) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(sql);
    q.open();
    if (q.isEmpty()) return "none";
    QStringList values;
    for (int i = 0; i < q.fieldCount(); ++i) values << q.field(i).asString();
    return values.join('/');
  }
};

// Types text as key presses (QTest's own typing knows only ASCII).
void type(QWidget* w, const QString& text) {
  // Only presses are sent.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

TEST_F(DriverTest, EveryTypedFieldIsSavedWhereverTheSaveKeyIsPressed) {
  // Each field in turn is the one still being typed into when Ctrl+S is pressed: it has not
  // been left, so nothing but the save takes its text into the record.
  const char* lastBoxes[] = {"INITIALS", "FULLINIT", "SUBDIV", "SERTIFICATE", "TN", "CLASS"};
  // n keeps each run's values distinct; for example n = 1 gives licence "5610000001" (arg pads to
  // six digits) and TN 1001.
  int n = 0;
  for (const char* last : lastBoxes) {
    ++n;
    TfmEdAdriver editor(ctx_);
    TEdRefParams params = dictionaries::drivers();
    params.Rights = rights::kAll;
    const QString initials = QStringLiteral("Петров %1.И.").arg(QChar(0x0410 + n));
    const QString full = QStringLiteral("Петров Иван Ильич %1").arg(n);
    const QString licence = QStringLiteral("5610%1").arg(n, 6, 10, QLatin1Char('0'));
    onNextModal([&](QWidget*) {
      editor.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
      // INITIALS is the editor's name box; every other field is reached through fieldWidget.
      const auto box = [&](const char* field) -> QWidget* {
        return QString(field) == "INITIALS" ? editor.nameEdit() : editor.fieldWidget(field);
      };
      const std::pair<const char*, QString> typed[] = {{"INITIALS", initials},
                                                       {"FULLINIT", full},
                                                       {"SUBDIV", {}},
                                                       {"SERTIFICATE", licence},
                                                       {"TN", QString::number(1000 + n)},
                                                       {"CLASS", "2"}};
      for (const auto& [field, text] : typed) {
        // The chosen field is skipped here and typed after all the others.
        if (QString(field) == last) continue;  // typed last
        box(field)->setFocus();
        if (QString(field) == "SUBDIV") {
          // The first subdivision after "Hет данных", chosen with the keyboard.
          QTest::keyClick(static_cast<LookupBox*>(box(field))->combo(), Qt::Key_Down);
        } else {
          type(box(field), text);
        }
      }
      // The last field gets focus and text only now, and Ctrl+S goes to that same widget. For
      // SUBDIV that is the combo inside the LookupBox, so the save alone must carry the
      // not-yet-left value into the record.
      QWidget* w = box(last);
      w->setFocus();
      if (QString(last) == "SUBDIV") {
        QTest::keyClick(static_cast<LookupBox*>(w)->combo(), Qt::Key_Down);
        w = static_cast<LookupBox*>(w)->combo();
      } else {
        for (const auto& [field, text] : typed)
          if (QString(field) == last) type(w, text);
      }
      QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
      // The editor stays open after Ctrl+S, captioned as editing a saved record.
      EXPECT_EQ(editor.windowTitle(), "Водители. Редактирование.") << last;
      editor.reject();
      if (editor.isVisible()) editor.Cancel();
    });
    editor.Execute(params, 0);
    const QVariant key = editor.savedKey();
    ASSERT_TRUE(key.isValid()) << last;
    // SUBDIV is 1 from the single Down press, and DISMISS is 0 for a new driver.
    EXPECT_EQ(
        row("select INITIALS, FULLINIT, SUBDIV, SERTIFICATE, TN, CLASS, DISMISS from "
            "AVDRIVER where DRIVER=" +
            key.toString()),
        QStringList({initials, full, "1", licence, QString::number(1000 + n), "2", "0"}).join('/'))
        << last;
  }
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

// Only the name is typed, and Save is called directly; SUBDIV is stored as "0".
TEST_F(DriverTest, ADriverSavedWithoutASubdivisionGetsZero) {
  TfmEdAdriver editor(ctx_);
  TEdRefParams params = dictionaries::drivers();
  params.Rights = rights::kAll;
  onNextModal([&](QWidget*) {
    type(editor.nameEdit(), "Сидоров А.А.");
    EXPECT_TRUE(editor.Save());
    editor.reject();
  });
  editor.Execute(params, 0);
  ASSERT_TRUE(editor.savedKey().isValid());
  EXPECT_EQ(row("select SUBDIV from AVDRIVER where DRIVER=" + editor.savedKey().toString()), "0");
}

// Driver 1 has a waybill. Deleting him with Yes dismisses him: the list then shows only driver 2,
// DISMISS becomes 1, and the waybill still names driver 1.
TEST_F(DriverTest, DismissingADriverHidesHimAndKeepsHisWaybills) {
  exec(
      "insert into AVDRIVER (DRIVER, SUBDIV, INITIALS, FULLINIT) values (1, 1, 'Авдеев П.П.', "
      "'Авдеев Петр Петрович')");
  exec(
      "insert into AVDRIVER (DRIVER, SUBDIV, INITIALS, FULLINIT) values (2, 2, 'Борисов С.С.', "
      "'Борисов Семен Семенович')");
  exec("insert into AVROADLIST (ROADLIST, DRIVER) values (10, 1)");
  QStringList shown;
  onNextModal([&](QWidget* w) {
    auto* list = static_cast<TfmLsAdriver*>(w);
    messages_.answers = {msg::Yes};
    list->delAction_->trigger();
    QueryModel* m = list->grid()->queryModel();
    // Names are compared trimmed.
    for (int r = 0; r < m->rowCount(); ++r) shown << m->value(r, "INITIALS").toString().trimmed();
    list->reject();
  });
  Pick(pickers::kDriver, ctx_, 1, rights::kAll, false);
  EXPECT_EQ(shown, QStringList{"Борисов С.С."});
  EXPECT_EQ(row("select DISMISS from AVDRIVER where DRIVER=1"), "1");
  EXPECT_EQ(row("select DRIVER from AVROADLIST where ROADLIST=10"), "1");

  // A dismissed driver cannot be chosen any more.
  onNextModal([&](QWidget* w) {
    auto* list = static_cast<TfmLsAdriver*>(w);
    // The list is asked to start at driver 1, who is no longer listed, so choosing takes the
    // current row, driver 2.
    list->ChoiceActionExecute();
    if (list->isVisible()) list->reject();
  });
  EXPECT_EQ(Pick(pickers::kDriver, ctx_, 1, rights::kAll, true), 2);
}

// driverVehicle with true gives the car fastened with FIRSTDR = 1 as "STNUMBER MARK name", and
// with false the other car. Driver 3 has no fastening and gets empty strings. The list's panel
// must show the same, with the full name and the subdivision.
TEST_F(DriverTest, TheListShowsTheDriversVehicles) {
  exec("insert into AVMARK (MARK, NAME) values (1, 'КАМАЗ-65115')");
  exec("insert into AVMARK (MARK, NAME) values (2, 'ГАЗ-3309')");
  exec("insert into AVCAR (CAR, MARK, STNUMBER) values (1, 1, 'А123ВС56')");
  exec("insert into AVCAR (CAR, MARK, STNUMBER) values (2, 2, 'К456МН56')");
  struct Case {
    int driver;
    const char* attachments;  // statements
    QString first;
    QString other;
  };
  const Case cases[] = {
      {1, "insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 1, 1, 1)",
       "А123ВС56 КАМАЗ-65115", ""},
      {2, "insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (2, 2, 2, 0)", "",
       "К456МН56 ГАЗ-3309"},
      {3, "", "", ""},
  };
  for (const Case& c : cases) {
    exec(QStringLiteral("insert into AVDRIVER (DRIVER, SUBDIV, INITIALS, FULLINIT) values (%1, "
                        "1, 'Водитель %1', 'Водитель номер %1')")
             .arg(c.driver));
    // An empty statement means no fastening row for that driver.
    if (*c.attachments) exec(c.attachments);
  }
  for (const Case& c : cases) {
    db::Transaction tr(base_.db());
    EXPECT_EQ(driverVehicle(base_.db(), tr, c.driver, true), c.first) << c.driver;
    EXPECT_EQ(driverVehicle(base_.db(), tr, c.driver, false), c.other) << c.driver;

    QStringList panel;
    onNextModal([&](QWidget* w) {
      auto* list = static_cast<TfmLsAdriver*>(w);
      panel << list->fullNameLabel()->text() << list->subdivisionLabel()->text()
            << list->firstVehicleLabel()->text() << list->otherVehicleLabel()->text();
      list->reject();
    });
    // View rights, browse mode, positioned at the case's driver.
    Pick(pickers::kDriver, ctx_, c.driver, rights::kView, false);
    EXPECT_EQ(panel, QStringList({QStringLiteral("Водитель номер %1").arg(c.driver),
                                  "Автоколонна №1", c.first, c.other}));
  }
}

// Drivers sit in subdivisions 1, 2 and 0, and RIGHTS gives user 5 subdivision 1. The administrator
// case (last value 0) sees all three. Users with last value 1 see the drivers of their RIGHTS
// subdivisions plus the one in subdivision 0, so user 6, with no RIGHTS rows, sees only driver 3.
TEST_F(DriverTest, ARestrictedUserSeesTheDriversOfHisSubdivisions) {
  exec("insert into AVDRIVER (DRIVER, SUBDIV, INITIALS) values (1, 1, 'Авдеев П.П.')");
  exec("insert into AVDRIVER (DRIVER, SUBDIV, INITIALS) values (2, 2, 'Борисов С.С.')");
  exec("insert into AVDRIVER (DRIVER, SUBDIV, INITIALS) values (3, 0, 'Власов И.И.')");
  exec("insert into RIGHTS (USR, SUBDIV) values (5, 1)");
  struct Case {
    TUser user;
    QList<int> shown;
  };
  const Case cases[] = {
      {{1, "Администратор", "ADMIN", 0}, {1, 2, 3}},
      {{5, "Диспетчер колонны 1", "DISP", 1}, {1, 3}},  // and the driver of no subdivision
      {{6, "Без прав", "NONE", 1}, {3}},
  };
  for (const Case& c : cases) {
    TfmLsAdriver list(ctx_, &c.user);
    QList<int> shown;
    onNextModal([&](QWidget*) {
      QueryModel* m = list.grid()->queryModel();
      for (int r = 0; r < m->rowCount(); ++r) shown << m->value(r, "DRIVER").toInt();
      list.reject();
    });
    // Opened directly, with the user passed to the constructor rather than taken from the context.
    list.Execute(0, rights::kView, false);
    EXPECT_EQ(shown, c.shown) << c.user.usr;
  }
  // Opened through its picker (from the menu or an editor's button), the list narrows for the
  // user the context carries.
  registerDictionaries();
  // User 6 of kind 1 has no RIGHTS rows, so the picker must list driver 3 alone.
  ctx_.userKey = 6;
  ctx_.userKind = 1;
  QList<int> picked;
  onNextModal([&](QWidget* w) {
    auto* list = static_cast<TfmLsAdriver*>(w);
    QueryModel* m = list->grid()->queryModel();
    for (int r = 0; r < m->rowCount(); ++r) picked << m->value(r, "DRIVER").toInt();
    list->reject();
  });
  Pick(pickers::kDriver, ctx_, 0, rights::kView, true);
  EXPECT_EQ(picked, QList<int>({3}));
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

// The licence as today's waybill names it is saved and read again; the one box of older
// versions and the series and number are each filled from the other when only one is typed.
TEST_F(DriverTest, TheLicenceIsSavedAndReadAgain) {
  // Case one joins series and number into "9912345678". Case two splits "7700123456" into "77 00"
  // and "123456". Case three's "АБ123" gives no series and goes whole into the number. In case
  // four both are kept as typed. Case five's eleven characters leave SERTIFICATE empty. Dates are
  // stored as dates and shown here in ISO form.
  const struct {
    const char* certificate;
    const char* series;
    const char* number;
    const char* issued;
    const char* stored;  // SERTIFICATE/LICSERIES/LICNUMBER/LICDATE as saved
  } cases[] = {
      {"", "99 12", "345678", "15.03.2019", "9912345678/99 12/345678/2019-03-15"},
      {"7700123456", "", "", "", "7700123456/77 00/123456/"},
      {"АБ123", "", "", "01.02.2010", "АБ123//АБ123/2010-02-01"},
      {"1234567890", "77 АВ", "000111", "", "1234567890/77 АВ/000111/"},  // both kept as typed
      {"", "5500", "1234567", "", "/5500/1234567/"},  // eleven characters: too long for the box
  };
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    const QString initials = QStringLiteral("Орлов %1.В.").arg(QChar(0x0410 + n));
    const std::pair<const char*, QString> typed[] = {{"SERTIFICATE", c.certificate},
                                                     {"LICSERIES", c.series},
                                                     {"LICNUMBER", c.number},
                                                     {"LICDATE", c.issued}};
    TfmEdAdriver editor(ctx_);
    TEdRefParams params = dictionaries::drivers();
    params.Rights = rights::kAll;
    onNextModal([&](QWidget*) {
      type(editor.nameEdit(), initials);
      for (const auto& [field, text] : typed) {
        QWidget* box = editor.fieldWidget(field);
        ASSERT_NE(box, nullptr) << field;
        // A DateField is typed into through its inner line edit.
        if (auto* date = qobject_cast<DateField*>(box)) box = date->lineEdit();
        box->setFocus();
        type(box, text);
      }
      // Focus returns to the name box, so the last licence box has been left before Save.
      editor.nameEdit()->setFocus();
      EXPECT_TRUE(editor.Save()) << messages_.texts().join("|").toStdString();
      editor.reject();
    });
    editor.Execute(params, 0);
    const QVariant key = editor.savedKey();
    ASSERT_TRUE(key.isValid()) << n;
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql("select SERTIFICATE, LICSERIES, LICNUMBER, LICDATE from AVDRIVER where DRIVER=" +
             key.toString());
    q.open();
    ASSERT_FALSE(q.isEmpty());
    // SERTIFICATE is trimmed, the other columns are taken as stored, and a NULL date gives an
    // empty part.
    const QString stored =
        QStringList({q.field(0).asString().trimmed(), q.field(1).asString(), q.field(2).asString(),
                     q.field(3).isNull() ? QString() : q.field(3).asDate().toString(Qt::ISODate)})
            .join('/');
    EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << n;
    // The read transaction ends before the editor opens the row again.
    q.close();
    tr.commit();

    // Read again: the boxes show what was saved.
    TfmEdAdriver again(ctx_);
    onNextModal([&](QWidget*) {
      // An empty date part makes QDate::fromString give an invalid date, which the empty field's
      // date() must match.
      const QStringList parts = QString::fromUtf8(c.stored).split('/');
      EXPECT_EQ(qobject_cast<QLineEdit*>(again.fieldWidget("LICSERIES"))->text(), parts[1]) << n;
      EXPECT_EQ(qobject_cast<QLineEdit*>(again.fieldWidget("LICNUMBER"))->text(), parts[2]) << n;
      EXPECT_EQ(qobject_cast<DateField*>(again.fieldWidget("LICDATE"))->date(),
                QDate::fromString(parts[3], Qt::ISODate))
          << n;
      again.reject();
    });
    again.Execute(params, key.toInt());
  }
  EXPECT_TRUE(messages_.messages.empty()) << messages_.texts().join("|").toStdString();
}

}  // namespace

/*
 * Drives the main window against a real test database: menu visibility by user kind and by the
 * CLIENT constant, the start-up checks of the database version, the menu tree with its captions
 * and hints, the window's size, place and status panels, the tool bar, help and exit actions, the
 * usage statistics and the help pages. The fixture builds a data module over a settings file in a
 * temporary directory, and connect() then points its own connection at the test database. The
 * window reads the constants when it is first shown, so execute() must commit every change to
 * SPCONST before the window is made. Tests use ScopedTarget to swap command targets for stubs that
 * record what they are given.
 */
#include "app/bsp.h"
#include "app/commands.h"
#include "app/datamodule.h"
#include "app/usagestatistics.h"
#include "app/user.h"
#include "platform/query.h"
#include "shell/fmavtmain.h"
#include "shell/helpwindow.h"
#include "shell/registration.h"
#include "support/messagerecorder.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include <gtest/gtest.h>

using commands::ScopedTarget;
using testsupport::MessageRecorder;
using testsupport::TestDatabase;

namespace {

// Menu items expected visible only when CLIENT is 1; mmRaznar2 is checked apart from them because
// it shows in exactly the opposite case.
const QStringList kClientModeItems = {"mmVedGsmTKart2",   "mmFuelCard",     "mmTabel",
                                      "mmZapNumPL",       "mmVedGsmRazd",   "mmSprPerGSM",
                                      "mmVedGsmRashodSv", "mmVedGsmRazdSv", "mmRaznar"};

// Members are built in declaration order, so dir_ and bsp_ already exist when dm_ takes the
// settings file path and the parameters block. base_ holds a connection of its own beside the data
// module's.
class MainWindowTest : public ::testing::Test {
 protected:
  // The window reaches the commands the program registers.
  const ProgramRegistration registered_;
  MainWindowTest() : dm_(dir_.filePath("Ini.ini"), bsp_) {}

  // Opens the data module's connection, which is separate from base_'s. base_'s connection stays
  // open unless a test closes it, and the version-33 case relies on that.
  void connect() {
    const testsupport::Target t = testsupport::target();
    dm_.DB.setDatabaseName(base_.path());
    dm_.DB.setLogin(t.user, t.password);
    dm_.DB.connect();
  }
  // Runs the statement on base_'s connection and commits at once, so the data module's separate
  // connection sees the change.
  void execute(const QString& sql) {
    db::Query q(base_.db());
    q.setSql(sql);
    q.exec();
    base_.tr().commit();
  }
  void setClientMode(int mode) {
    execute(QString("update SPCONST set CNST = '%1' where IDCONST = 'CLIENT'").arg(mode));
  }

  // The window after its first showing.
  std::unique_ptr<TfmAvtMain> shownWindow() {
    // Waiting for exposure lets the work of the first showing, such as reading the constants and
    // upgrading the database, finish before the caller checks anything.
    auto w = std::make_unique<TfmAvtMain>(dm_, bsp_, user_);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

  TestDatabase base_;
  QTemporaryDir dir_;
  TBsp bsp_;
  TUser user_;
  TDM dm_;
  MessageRecorder messages_;
};

// Each of the four kind and mode combinations gets a fresh window, because the constants and the
// user kind take effect only at the first showing.
TEST_F(MainWindowTest, MenuByUserKindAndInstallationVariant) {
  connect();
  for (const int kind : {0, 1}) {
    for (const int mode : {0, 1}) {
      setClientMode(mode);
      user_.typ = kind;
      auto w = shownWindow();
      const std::string what = "kind " + std::to_string(kind) + " mode " + std::to_string(mode);
      EXPECT_EQ(bsp_.ClientMode, mode) << what;  // the constants were read at the first showing
      for (const QString& name : kClientModeItems) {
        ASSERT_NE(w->commandAction(name), nullptr) << name.toStdString();
        EXPECT_EQ(w->commandAction(name)->isVisible(), mode == 1)
            << what << " " << name.toStdString();
      }
      EXPECT_EQ(w->commandAction("mmRaznar2")->isVisible(), mode != 1) << what;
      for (const char* name : {"mmAccess", "mmTire", "mmAkb", "mmiConst", "mmIni"})
        EXPECT_EQ(w->commandAction(name)->isVisible(), kind == 0) << what << " " << name;
      // The separator above mmAccess must hide together with the administrator items; otherwise a
      // kind-1 menu would show a stray line.
      ASSERT_NE(w->separatorAbove("mmAccess"), nullptr);
      EXPECT_TRUE(w->separatorAbove("mmAccess")->isSeparator());
      EXPECT_EQ(w->separatorAbove("mmAccess")->isVisible(), kind == 0) << what;
      for (const char* name : {"mmaTire", "mmaAkb", "mmDriver", "mmObj", "mmVedGsmTKart", "N18"})
        EXPECT_TRUE(w->commandAction(name)->isVisible()) << what << " " << name;
      EXPECT_TRUE(messages_.messages.empty()) << what;
    }
  }
}

// The version the database records, read through a connection of its own.
QString recordedVersion(const TestDatabase& base) {
  // A connection of its own sees only what was committed, so the check reflects what the program
  // left in the database.
  auto other = base.connectAgain();
  db::Transaction tr(*other);
  db::Query q(*other, &tr);
  q.setSql("select CNST from SPCONST where IDCONST = 'BASEVER'");
  q.open();
  return q.field(0).asString().trimmed();
}

// Version 35 is above the program's 34 and is refused outright. Version 33 needs a conversion,
// which is refused because base_'s connection is still open. Either way the recorded version must
// stay as the test set it.
TEST_F(MainWindowTest, ANewerDatabaseOrOneInUseElsewhereEndsTheStartUntouched) {
  const struct {
    const char* version;
    const char* caption;
    const char* text;
  } cases[] = {
      {"35", "Ошибка!!!", "Версия базы больше версии программы"},
      // The fixture's own connection stands for another workstation.
      {"33", "Ошибка конвертации", "другие подключения"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    execute(QString("update SPCONST set CNST = '%1' where IDCONST = 'BASEVER'").arg(c.version));
    connect();
    messages_.messages.clear();
    auto w = std::make_unique<TfmAvtMain>(dm_, bsp_, user_);
    w->show();
    // Gives the start-up checks triggered by showing a chance to run before the messages are read.
    QCoreApplication::processEvents();
    ASSERT_FALSE(messages_.messages.empty());
    EXPECT_EQ(messages_.messages.front().kind, msg::Kind::Error);
    EXPECT_EQ(messages_.messages.front().caption, c.caption);
    EXPECT_TRUE(messages_.messages.front().text.contains(c.text))
        << messages_.messages.front().text.toStdString();
    EXPECT_FALSE(w->isVisible()) << "the program goes no further";
    w.reset();
    // The program's connection is closed first, so recordedVersion reads the final committed
    // state.
    dm_.DB.disconnect();
    EXPECT_EQ(recordedVersion(base_), c.version);
  }
}

TEST_F(MainWindowTest, AnOlderDatabaseIsUpgradedBeforeTheMenuIsUsable) {
  execute("update SPCONST set CNST = '33' where IDCONST = 'BASEVER'");
  // With base_'s connection closed, the program's connection is the only one, so the upgrade from
  // 33 to 34 may go ahead.
  base_.db().disconnect();  // the only connection is the program's
  connect();
  auto w = shownWindow();
  EXPECT_TRUE(messages_.texts().contains("База данных обновлена с версии 33 до версии 34."))
      << messages_.texts().join(" | ").toStdString();
  // Panel 2 shows the database version, here the version after the upgrade.
  EXPECT_EQ(w->statusPanel(2)->text(), "34");
  EXPECT_TRUE(w->isVisible());
  w.reset();
  dm_.DB.disconnect();
  EXPECT_EQ(recordedVersion(base_), "34");
}

TEST_F(MainWindowTest, MenuTreeCarriesTheNamesCaptionsAndHints) {
  connect();
  auto w = shownWindow();
  // Each entry of the command table must exist as a QAction named after it, with its caption and
  // its hint as the status tip. A menu is attached only for the Submenu pattern.
  for (const commands::CommandDef& c : commands::commandTable()) {
    QAction* a = w->findChild<QAction*>(c.name);
    ASSERT_NE(a, nullptr) << c.name.toStdString();
    EXPECT_EQ(a->text(), c.caption) << c.name.toStdString();
    EXPECT_EQ(a->statusTip(), c.hint) << c.name.toStdString();
    EXPECT_EQ(a->menu() != nullptr, c.pattern == commands::Pattern::Submenu)
        << c.name.toStdString();
  }
  QStringList bar;
  for (QAction* a : w->menuBar()->actions()) bar << a->objectName();
  EXPECT_EQ(bar, QStringList({"mmNastr", "mmRabota", "mmSprav", "mmOtchet", "mmHelp", "mmExit"}));
  EXPECT_EQ(w->commandAction("mmNastr")->statusTip(), "Настройка параметров приложения");
  EXPECT_EQ(w->commandAction("mmExit")->text(), "Вы&xод");
  EXPECT_EQ(w->commandAction("mmExit")->statusTip(), "Завершить работу приложения");

  // The hint of the item under the mouse goes to the first panel.
  w->commandAction("mmRjour")->showStatusText(w->menuBar());
  EXPECT_EQ(w->statusPanel(0)->text(), "Журнал движения автотранспорта");
  w->commandAction("mmNastr")->showStatusText(w->menuBar());
  EXPECT_EQ(w->statusPanel(0)->text(), "Настройка параметров приложения");
  // A hint is read whole: a long one borrows the next panel while it shows.
  QLabel* hint = w->statusPanel(0);
  // The hint must fit its label in full. While it shows, panel 1 is hidden so that panel 0 can
  // take its room.
  EXPECT_LE(hint->fontMetrics().horizontalAdvance(hint->text()), hint->contentsRect().width());
  EXPECT_FALSE(w->statusPanel(1)->isVisible());
  // An empty status tip ends the hint: panel 0 goes back to 120 pixels and panel 1 shows again.
  QStatusTipEvent none(QString{});
  QApplication::sendEvent(w.get(), &none);
  EXPECT_EQ(hint->width(), 120);
  EXPECT_TRUE(w->statusPanel(1)->isVisible());
}

TEST_F(MainWindowTest, WindowCaptionSizePlaceAndStatusPanels) {
  connect();
  struct Case {
    const char* what;
    const char* baseId;  // NAME of the BASEID row; nullptr: no row
    QString panel1;
  };
  const Case cases[] = {
      {"without BASEID", nullptr, ""},
      {"with BASEID", "Автобаза №3, г. Нижний", "Автобаза №3, г. Нижний"},
  };
  for (const Case& c : cases) {
    // BASEID is deleted on every pass, so the case without a row does not see the row inserted by
    // the other case.
    execute("delete from SPCONST where IDCONST = 'BASEID'");
    if (c.baseId)
      execute(QString("insert into SPCONST (IDCONST, NAME, CNST) values ('BASEID', '%1', '7')")
                  .arg(c.baseId));
    auto w = shownWindow();
    EXPECT_EQ(w->windowTitle(), "ППП \"Ведомир\"") << c.what;
    // Equal minimum and maximum sizes mean the window has a fixed size. The size must lie within
    // about 360 to 380 by 250 to 280 pixels, and the window sits at the top left of the screen's
    // available area.
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << c.what;
    EXPECT_GE(w->width(), 360) << c.what;
    EXPECT_LE(w->width(), 380) << c.what;
    EXPECT_GE(w->height(), 250) << c.what;
    EXPECT_LE(w->height(), 280) << c.what;
    EXPECT_EQ(w->pos(), w->screen()->availableGeometry().topLeft()) << c.what;
    EXPECT_EQ(w->statusPanel(1)->text(), c.panel1) << c.what;
    EXPECT_EQ(w->statusPanel(2)->text(), "34") << c.what;
    EXPECT_EQ(w->statusPanel(0)->width(), 120) << c.what;
    EXPECT_EQ(w->statusPanel(1)->width(), 200) << c.what;
    EXPECT_EQ(w->statusPanel(2)->width(), 25) << c.what;
  }
}

TEST_F(MainWindowTest, ToolBarAndHelpRunTheirCommands) {
  connect();
  QStringList masks;
  int helpShown = 0;
  // Stands in for the task-parameters dialog and records the mask each caller passes.
  ScopedTarget ask(commands::targets::kAskTaskParams, [&](const commands::CommandContext& c) {
    masks << c.mask.text();
    return true;
  });
  ScopedTarget help(commands::targets::kHelpContents, [&](const commands::CommandContext& c) {
    EXPECT_NE(c.parent, nullptr);
    ++helpShown;
    return true;
  });
  auto w = shownWindow();
  QStringList texts;
  QList<bool> enabled;
  for (QAction* a : w->toolBar()->actions()) {
    texts << (a->isSeparator() ? QString("|") : a->text());
    enabled << a->isEnabled();
  }
  EXPECT_EQ(texts, QStringList({"Каскадом", "Упорядочить горизонтально", "Упорядочить вертикально",
                                "|", "Настройка параметров задач", "Помощь", "Выход"}));
  // The three window-arrangement actions start out disabled; the separator reports itself as
  // enabled.
  EXPECT_EQ(enabled, QList<bool>({false, false, false, true, true, true, true}));

  w->findChild<QAction*>("tbBsp")->trigger();
  w->commandAction("mmiBsp")->trigger();
  // The tool button and the menu item must hand over the same mask, with all 13 positions set.
  EXPECT_EQ(masks, QStringList({"1111111111111", "1111111111111"}));
  w->findChild<QAction*>("tbHelp")->trigger();
  w->commandAction("mmHelp")->trigger();
  EXPECT_EQ(helpShown, 2);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(MainWindowTest, ExitClosesTheWindow) {
  connect();
  struct Case {
    const char* what;
    std::function<void(TfmAvtMain&)> act;
  };
  const Case cases[] = {
      {"menu", [](TfmAvtMain& w) { w.commandAction("mmExit")->trigger(); }},
      {"tool bar", [](TfmAvtMain& w) { w.findChild<QAction*>("tbExit")->trigger(); }},
      {"Alt+X", [](TfmAvtMain& w) { QTest::keyClick(&w, Qt::Key_X, Qt::AltModifier); }},
  };
  for (const Case& c : cases) {
    auto w = shownWindow();
    // Makes the window active so that the Alt+X case's shortcut can reach it.
    w->activateWindow();
    ASSERT_TRUE(w->isVisible()) << c.what;
    c.act(*w);
    EXPECT_FALSE(w->isVisible()) << c.what;
  }
}

// Without connect() the constants cannot be read, so showing the window must end it with exactly
// one error message.
TEST_F(MainWindowTest, AStartUpThatCannotReadTheConstantsEndsWithItsMessage) {
  // No connection: reading the constants fails.
  TfmAvtMain w(dm_, bsp_, user_);
  w.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].kind, msg::Kind::Error);
  EXPECT_FALSE(messages_.messages[0].text.isEmpty());
}

TEST_F(MainWindowTest, UsageStatisticsListTheNamedRows) {
  connect();
  ScopedTarget ask(commands::targets::kAskTaskParams, [](const commands::CommandContext& c) {
    c.bsp.Car = 5;
    return true;
  });
  ScopedTarget report(commands::targets::kVehicleJournal,
                      [](const commands::CommandContext&) { return true; });
  const commands::CommandDef* jour = commands::findCommand("mmRjour");
  // Two runs of mmRjour, with both targets stubbed, should leave its usage count at 2.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(commands::runCommand(*jour, dm_, bsp_, user_, nullptr), commands::Outcome::Done);
  // Test rows: one with a null name, one whose name is a single blank and whose value is -1, one
  // named menu item with count 5, and a named BASEID row. Only the named menu item may be listed.
  execute("insert into SPCONST (IDCONST, NAME, CNST) values ('ZZUNNAMED', NULL, '777')");
  execute("insert into SPCONST (IDCONST, NAME, CNST) values ('ZZSWITCH', ' ', '-1')");
  execute(
      "insert into SPCONST (IDCONST, NAME, CNST) values ('mmVedGsmTKart', 'Ведомость ГСМ', '5')");
  execute("insert into SPCONST (IDCONST, NAME, CNST) values ('BASEID', 'Автобаза', '1')");

  const QList<UsageRow> rows = readUsageStatistics(dm_.qryTemp);
  auto has = [&](const QString& name, const QString& count) {
    for (const UsageRow& r : rows)
      if (r.name == name && r.count == count) return true;
    return false;
  };
  EXPECT_TRUE(has("Журнал движения автотранспорта", "2"));
  EXPECT_TRUE(has("Ведомость ГСМ", "5"));
  // Only menu items and their counts: no constant without a caption (BASEVER, the switches,
  // a row without a name), none whose value is no count (the organisation's address), no
  // other constant.
  for (const UsageRow& r : rows) {
    EXPECT_FALSE(r.name.trimmed().isEmpty()) << r.count.toStdString();
    bool isCount = false;
    EXPECT_GE(r.count.toInt(&isCount), 0) << r.name.toStdString();
    EXPECT_TRUE(isCount) << r.name.toStdString();
  }
  EXPECT_FALSE(has("Адрес организации", ""));
  EXPECT_FALSE(has("Автобаза", "1"));  // the database's own name is no menu item
  // The most used first.
  for (int i = 1; i < rows.size(); ++i)
    EXPECT_GE(rows[i - 1].count.toInt(), rows[i].count.toInt()) << i;
}

TEST(HelpWindow, ContentsLeadToEveryPage) {
  HelpWindow w;
  EXPECT_EQ(w.browser()->source(), HelpWindow::contentsUrl());
  EXPECT_TRUE(w.browser()->toPlainText().contains("Содержание"));

  QFile index(":/help/index.html");
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(index.readAll());
  QStringList pages;
  // Captures relative links to .html pages. A value containing '#' or ':' does not match: for
  // example, href="a.html" gives a.html, while href="qrc:/a.html" and href="a.html#s" are skipped.
  const QRegularExpression href("href=\"([^\"#:]+\\.html)\"");
  for (auto it = href.globalMatch(html); it.hasNext();) pages << it.next().captured(1);
  // Every page shipped is reached from the contents.
  QStringList shipped = QDir(":/help").entryList({"*.html"});
  shipped.removeAll("index.html");
  QStringList linked = pages;
  linked.sort();
  shipped.sort();
  // A page linked twice makes linked longer than shipped, so this also rules out duplicate links
  // in the contents.
  EXPECT_EQ(linked, shipped);
  for (const QString& page : pages) {
    ASSERT_TRUE(QFile::exists(":/help/" + page)) << page.toStdString();
    w.browser()->setSource(QUrl("qrc:/help/" + page));
    // Each page must load with a title and more than 200 characters of text, which rules out empty
    // or broken pages.
    EXPECT_FALSE(w.browser()->documentTitle().isEmpty()) << page.toStdString();
    EXPECT_GT(w.browser()->toPlainText().size(), 200) << page.toStdString();
  }
}

}  // namespace

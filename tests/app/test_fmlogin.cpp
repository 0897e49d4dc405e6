/*
 * Tests the login dialog, which takes the user name, database path, path count and font size from
 * the "MorvelAvt" section of an ini file into the edits and TBsp. With a known name it focuses the
 * password, otherwise the name. Return accepts and writes the settings back, and Escape rejects. A
 * command-line path overrides the stored one. The browse button uses an injected file picker,
 * where an empty answer keeps the old path, and F7 uses an injected base chooser. TfmGetBase lists
 * alternative paths and Return picks the selected one.
 */
#include "app/bsp.h"
#include "platform/inifile.h"
#include "shell/fmlogin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class FmLoginTest : public ::testing::Test {
 protected:
  // dir_ is declared before ini_, so the temporary directory exists before ini_ takes a path
  // inside it. The two stored paths give CountNumber 2.
  FmLoginTest() : ini_(dir_.filePath("Ini.ini")) {
    ini_.writeString("MorvelAvt", "ib_pathUMN", "/data/main.fdb");
    ini_.writeString("MorvelAvt", "ib_pathUMN1", "/data/other.fdb");
    ini_.writeString("MorvelAvt", "User", "ПЕТРОВ");
    ini_.writeString("MorvelAvt", "FontSize", "10");
  }
  QTemporaryDir dir_;
  IniFile ini_;
  TBsp bsp_;
};

TEST_F(FmLoginTest, ShowsTheSettingsAndWritesThemBackOnClose) {
  TfmLogin w(ini_, bsp_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "ППП \"Ведомир\"");
  EXPECT_EQ(w.nameEdit()->text(), "ПЕТРОВ");
  EXPECT_EQ(w.dbPathEdit()->text(), "/data/main.fdb");
  EXPECT_EQ(w.pages()->currentIndex(), 0);
  EXPECT_TRUE(w.passwordEdit()->hasFocus());  // the name is known: straight to the password
  EXPECT_EQ(bsp_.FontSize, 10);
  EXPECT_EQ(bsp_.CountNumber, 2);

  QTest::keyClicks(w.passwordEdit(), "secret");
  // The name changed after the password is typed is still the one taken, since the entry is read
  // on accepting.
  w.nameEdit()->setText("сидоров");
  QTest::keyClick(w.passwordEdit(), Qt::Key_Return);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(w.entry().name, "сидоров");
  EXPECT_EQ(w.entry().password, "secret");
  // Reopening the file shows the settings reached the disk; the count is stored under the key
  // "CountNubber".
  IniFile again(ini_.path());
  EXPECT_EQ(again.readString("MorvelAvt", "User"), "сидоров");
  EXPECT_EQ(again.readString("MorvelAvt", "CountNubber"), "2");
  EXPECT_EQ(again.readString("MorvelAvt", "ib_pathUMN"), "/data/main.fdb");
}

TEST_F(FmLoginTest, EscapeCancelsAndAnEmptyNameGetsTheFocus) {
  ini_.writeString("MorvelAvt", "User", "");
  TfmLogin w(ini_, bsp_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(w.nameEdit()->hasFocus());
  QTest::keyClick(w.nameEdit(), Qt::Key_Escape);
  EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(FmLoginTest, PathButtonsF7AndTheCommandLine) {
  TfmLogin w(ini_, bsp_, "/from/command/line.fdb");
  QStringList offeredFilters;
  QString answer;
  w.setFilePicker([&](const QString&, const QStringList& filters) {
    offeredFilters = filters;
    return answer;
  });
  w.setBaseChooser([] { return QString("/data/other.fdb"); });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.dbPathEdit()->text(), "/from/command/line.fdb");

  // A cancelled file dialog keeps the path that was there.
  auto* button = w.pages()->widget(1)->findChildren<QWidget*>().at(2);
  w.pages()->setCurrentIndex(1);
  QTest::mouseClick(button, Qt::LeftButton);
  // The picker's answer is still empty here, which stands for a cancelled dialog.
  EXPECT_EQ(offeredFilters.value(0), "База данных InterBase (*.gdb)");
  EXPECT_EQ(w.dbPathEdit()->text(), "/from/command/line.fdb");
  answer = "/picked/base.gdb";
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(w.dbPathEdit()->text(), "/picked/base.gdb");
  EXPECT_EQ(bsp_.DbPath, "/picked/base.gdb");

  QTest::keyClick(w.passwordEdit(), Qt::Key_F7);
  EXPECT_EQ(w.dbPathEdit()->text(), "/data/other.fdb");
  EXPECT_EQ(bsp_.DbPath, "/data/other.fdb");
  // Even after rejecting, the chosen path has been written to the ini file.
  w.reject();
  EXPECT_EQ(IniFile(ini_.path()).readString("MorvelAvt", "ib_pathUMN"), "/data/other.fdb");
}

TEST_F(FmLoginTest, GetBaseListsTheAlternativesAndEnterPicksOne) {
  TfmGetBase w({"/a.fdb", "/b.fdb"});
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.list()->setCurrentRow(1);
  QTest::keyClick(&w, Qt::Key_Return);
  EXPECT_EQ(w.picked(), "/b.fdb");

  // With no alternatives, Return picks nothing and picked stays empty.
  TfmGetBase empty({});
  empty.show();
  QTest::keyClick(&empty, Qt::Key_Return);
  QTest::keyClick(&empty, Qt::Key_Escape);
  EXPECT_EQ(empty.picked(), "");
}

}  // namespace

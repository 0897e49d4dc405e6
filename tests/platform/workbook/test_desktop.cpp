#include "platform/workbook/desktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The desktop as the program finds it: a search path holding (or not) the desktop's query tool,
// and the folders of installed desktop entries.
class DesktopHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    for (const char* name : {"PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
      saved_.append({name, qgetenv(name)});
    ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("data/applications")));
    qputenv("PATH", QFile::encodeName(root_.filePath(QStringLiteral("bin"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root_.filePath(QStringLiteral("data"))));
    // The system's folders stay: they tell the kind of a file by its name.
    qputenv("XDG_DATA_DIRS",
            QFile::encodeName(root_.filePath(QStringLiteral("none"))) + ":" +
                (saved_.last().second.isEmpty() ? QByteArray("/usr/local/share:/usr/share")
                                                : saved_.last().second));
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) qputenv(name, value);
  }
  // The query tool answering with the script's body, its arguments being $1 $2 $3.
  void tool(const QString& body) {
    QFile f(root_.filePath(QStringLiteral("bin/xdg-mime")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  void installEntry(const QString& name) {
    QFile f(root_.filePath(QStringLiteral("data/applications/") + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nName=Calc\nExec=calc %U\n");
  }

  QTemporaryDir root_;
  QList<QPair<const char*, QByteArray>> saved_;
};

// Only an installed program that the desktop names for spreadsheets opens the document; in every
// other case the person has to be told where it was saved.
TEST_F(DesktopHandler, OnlyAnInstalledProgramForTheKindOfTheFileCounts) {
  const QString sheetKind =
      QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  struct Case {
    const char* what;
    QString script;  // empty: no query tool at all
    bool installed;
    QString expected;
  };
  const QList<Case> cases = {
      {"no query tool", {}, true, {}},
      {"no program set", QStringLiteral("exit 0"), true, {}},
      {"the tool fails", QStringLiteral("echo vedomir-test-calc.desktop; exit 4"), true, {}},
      {"a program of a removed package",
       QStringLiteral("echo vedomir-test-calc.desktop"),
       false,
       {}},
      {"a program for another kind",
       QStringLiteral(
           "[ \"$1 $2 $3\" = \"query default text/plain\" ] && echo vedomir-test-calc.desktop"),
       true,
       {}},
      {"the spreadsheet program",
       QStringLiteral("[ \"$1 $2 $3\" = \"query default %1\" ] && echo vedomir-test-calc.desktop")
           .arg(sheetKind),
       true, QStringLiteral("vedomir-test-calc.desktop")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(root_.filePath(QStringLiteral("bin/xdg-mime")));
    QFile::remove(root_.filePath(QStringLiteral("data/applications/vedomir-test-calc.desktop")));
    if (!c.script.isEmpty()) tool(c.script);
    if (c.installed) installEntry(QStringLiteral("vedomir-test-calc.desktop"));
    EXPECT_EQ(xlsx::desktopHandler(root_.filePath(QStringLiteral("rep00.xlsx"))), c.expected);
  }
}

}  // namespace

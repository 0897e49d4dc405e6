/*
 * Checks two startup decisions: which database file the program opens or offers to create, and
 * whether Qt's own Russian translations load so that standard dialog buttons read in Russian. The
 * cases create and remove files in a temporary folder, so each choice sees only the files it
 * names.
 */
#include "shell/startup.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StartDatabase, ChoosesWhatExistsAndOffersToCreateOtherwise) {
  QTemporaryDir dir;
  const QString existing = dir.filePath("work.fdb");
  const QString missing = dir.filePath("gone.fdb");
  const QString def = dir.filePath("default.fdb");
  QFile(existing).open(QIODevice::WriteOnly);
  struct Case {
    QString configured;
    bool defaultExists;
    StartDatabase::Action action;
    QString path;
  };
  // A configured path is kept when its file exists, and so is the server form, though no such
  // local file exists. Otherwise the default is used if present and offered for creation if not.
  const Case cases[] = {
      {existing, false, StartDatabase::UseConfigured, existing},
      {"server:/db/work.fdb", false, StartDatabase::UseConfigured, "server:/db/work.fdb"},
      {"", false, StartDatabase::CreateDefault, def},
      {missing, false, StartDatabase::CreateDefault, def},
      {"", true, StartDatabase::UseDefault, def},
      {missing, true, StartDatabase::UseDefault, def},
  };
  for (const Case& c : cases) {
    // Removing the default first keeps a file made for an earlier case from deciding a later one.
    QFile::remove(def);
    if (c.defaultExists) QFile(def).open(QIODevice::WriteOnly);
    const StartDatabase s = chooseStartDatabase(c.configured, def);
    EXPECT_EQ(s.action, c.action) << c.configured.toStdString();
    EXPECT_EQ(s.path, c.path) << c.configured.toStdString();
  }
}

}  // namespace

namespace {

TEST(QtTexts, StandardButtonsSpeakRussian) {
  ASSERT_TRUE(loadQtTranslations()) << "Qt's Russian translations are not installed";
  EXPECT_TRUE(loadQtTranslations());  // a second call installs nothing twice
  QDialogButtonBox box(QDialogButtonBox::Close | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), "Закрыть");
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Отмена");
  EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), "Сохранить");
}

}  // namespace

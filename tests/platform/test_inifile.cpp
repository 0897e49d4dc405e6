#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(IniFile, ReadsKeysWithoutCaseAndKeepsOtherLinesOnWrite) {
  QTemporaryDir dir;
  const QString path = dir.filePath("INI.INI");
  writeFile(path,
            "; comment\n[MorvelAvt]\nib_pathUMN=/data/a.fdb\nib_pathUMN1 = /data/b.fdb\n"
            "FontSize=9\n\n[IDCONST]\ndt1=01.02.2024\n");
  EXPECT_EQ(IniFile::findNoCase(dir.path(), "Ini.ini"), path);
  IniFile ini(path);
  EXPECT_EQ(ini.readString("morvelavt", "IB_PATHUMN"), "/data/a.fdb");
  EXPECT_EQ(ini.readInteger("MorvelAvt", "FontSize", 8), 9);
  EXPECT_EQ(ini.readInteger("MorvelAvt", "CountNubber", 2), 2);
  EXPECT_EQ(ini.readDate("IDCONST", "dt1", {}), QDate(2024, 2, 1));
  EXPECT_EQ(ini.readDate("IDCONST", "dt2", QDate(2005, 1, 31)), QDate(2005, 1, 31));
  EXPECT_EQ(ini.sectionLines("MorvelAvt"),
            QStringList({"ib_pathUMN=/data/a.fdb", "ib_pathUMN1 = /data/b.fdb", "FontSize=9"}));

  ini.writeString("MorvelAvt", "User", "ИВАНОВ");
  ini.writeDate("IDCONST", "dt1", QDate(2025, 3, 1));
  ini.writeString("NewSection", "Key", "v");
  IniFile again(path);
  EXPECT_EQ(again.readString("MorvelAvt", "User"), "ИВАНОВ");
  EXPECT_EQ(again.readString("IDCONST", "dt1"), "01.03.2025");
  EXPECT_EQ(again.readString("MorvelAvt", "ib_pathUMN1"), "/data/b.fdb");
  EXPECT_EQ(again.readString("NewSection", "key"), "v");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("; comment\n[MorvelAvt]\n"));
}

TEST(IniFile, ReadsAFileWrittenInTheWindowsCodePage) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ini.ini");
  writeFile(path, "[MorvelAvt]\r\nUser=\xC8\xC2\xC0\xCD\xCE\xC2\r\n");  // ИВАНОВ in WIN1251
  EXPECT_EQ(IniFile(path).readString("MorvelAvt", "User"), "ИВАНОВ");
}

// Each person has a file of his own: the one beside the program, shared by everyone who starts
// it from there, only starts it and is never written.
TEST(IniFile, EachPersonHasAFileOfHisOwnStartedFromTheOneBesideTheProgram) {
  QTemporaryDir program, anna, boris;
  const QString besidePath = QDir(program.path()).filePath("ini.INI");
  // Nothing anywhere: a new file of the person's own; nothing is put beside the program.
  EXPECT_EQ(IniFile::locate(program.path(), anna.path()), QDir(anna.path()).filePath("Ini.ini"));
  EXPECT_FALSE(QFile::exists(QDir(program.path()).filePath("Ini.ini")));

  writeFile(besidePath, "[MorvelAvt]\nib_pathUMN=server:/data/pool.fdb\n");
  const struct {
    const char* who;
    QString config;
    const char* period;
  } people[] = {{"Анна", anna.path(), "01.02.2026"}, {"Борис", boris.path(), "01.03.2026"}};
  for (const auto& p : people) {
    // Anna's folder holds no file yet either (locate only names it): both start from the copy.
    const QString path = IniFile::locate(program.path(), p.config);
    EXPECT_EQ(path, QDir(p.config).filePath("Ini.ini")) << p.who;
    IniFile ini(path);
    EXPECT_EQ(ini.readString("MorvelAvt", "ib_pathUMN"), "server:/data/pool.fdb") << p.who;
    ini.writeString("IDCONST", "dt1", p.period);
  }
  // Each keeps what he wrote; the file beside the program is as it was.
  for (const auto& p : people) {
    const QString path = IniFile::locate(program.path(), p.config);
    EXPECT_EQ(IniFile(path).readString("IDCONST", "dt1"), p.period) << p.who;
  }
  EXPECT_FALSE(IniFile(besidePath).hasKey("IDCONST", "dt1"));
  // A file of the person's own is found without regard to case and wins over the one beside.
  QFile::remove(QDir(boris.path()).filePath("Ini.ini"));
  writeFile(QDir(boris.path()).filePath("INI.ini"), "[MorvelAvt]\nUser=BORIS\n");
  const QString borisPath = IniFile::locate(program.path(), boris.path());
  EXPECT_EQ(borisPath, QDir(boris.path()).filePath("INI.ini"));
  EXPECT_FALSE(IniFile(borisPath).hasKey("MorvelAvt", "ib_pathUMN"));
}

}  // namespace

/*
 * Checks the workbook layer's files as packages: saved workbooks pass packageProblems, parts the
 * layer does not model survive an open-and-save while a calculation chain is dropped, the check
 * reports each kind of damage, and opening or saving fails with a readable cause. Tests read and
 * rewrite the zip parts directly through zipparts to build or damage files, and the save-failure
 * test limits the process's file size so writing fails partway.
 */
#include "platform/workbook/validate.h"
#include "platform/workbook/workbook.h"
#include "zipparts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <functional>

namespace {

std::string lines(const QStringList& list) {
  // Joins the problems so an empty list compares equal to "" and a failure prints every problem,
  // one per line.
  return list.join(QLatin1Char('\n')).toStdString();
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  // A workbook that uses most of what the layer writes.
  static xlsx::Workbook sample() {
    xlsx::Workbook book = xlsx::Workbook::create();
    xlsx::Sheet& s = book.sheet(1);
    s.setValue("A1", QStringLiteral("Ведомость"));
    s.merge({1, 1, 1, 4});
    s.setBorders({3, 1, 6, 4});
    s.setFormula("D7", QStringLiteral("=SUM(D3:D6)"));
    s.setValue("B3", QDate(2024, 5, 5));
    s.addPageBreak(5);
    s.setPrintArea({1, 1, 7, 4});
    s.setPrintTitleRows(2, 2);
    s.setOrientation(xlsx::Orientation::Landscape);
    book.addSheet(QStringLiteral("Второй"));
    // Copying sheet 1 after sheet 2 makes a third sheet, which is why the first test looks for
    // sheet3.xml.
    book.copySheetAfter(1, 2);
    return book;
  }

  QTemporaryDir dir_;
};

TEST_F(Package, WrittenWorkbooksAreSoundPackages) {
  xlsx::Workbook book = sample();
  book.saveAs(path("a.xlsx"));
  EXPECT_EQ(lines(xlsx::packageProblems(path("a.xlsx"))), "");
  const auto parts = zipparts::read(path("a.xlsx"));
  EXPECT_TRUE(parts.contains("xl/worksheets/sheet3.xml"));
  EXPECT_FALSE(parts.contains("xl/calcChain.xml"));
  // In place of a calculation chain the workbook asks for a full recalculation when it is opened.
  EXPECT_TRUE(parts.value("xl/workbook.xml").contains("fullCalcOnLoad=\"1\""));

  // Opened, changed and saved in place, with a sheet gone.
  xlsx::Workbook again = xlsx::Workbook::open(path("a.xlsx"));
  again.deleteSheet(2);
  again.sheet(1).copyRows(3, 3, 4);
  again.save();
  EXPECT_EQ(lines(xlsx::packageProblems(path("a.xlsx"))), "");
  // Two sheets remain yet there is no sheet2.xml, so the others are not renumbered into the
  // deleted sheet's part name.
  EXPECT_FALSE(zipparts::read(path("a.xlsx")).contains("xl/worksheets/sheet2.xml"));
}

TEST_F(Package, PartsTheLayerDoesNotKnowAreKeptAndACalculationChainDropped) {
  sample().saveAs(path("a.xlsx"));
  auto parts = zipparts::read(path("a.xlsx"));
  // A theme and a printer's settings as spreadsheet programs leave them, and a stale chain.
  parts["xl/theme/theme1.xml"] =
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"t\"/>";
  parts["xl/printerSettings/printerSettings1.bin"] = QByteArray("\x01\x02\x03", 3);
  parts["xl/calcChain.xml"] =
      "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c r=\"D7\" "
      "i=\"1\"/></calcChain>";
  QByteArray types = parts["[Content_Types].xml"];
  types.replace("</Types>",
                "<Default Extension=\"bin\" "
                "ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\"/>"
                "<Override PartName=\"/xl/theme/theme1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
                "<Override PartName=\"/xl/calcChain.xml\" "
                "ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
  parts["[Content_Types].xml"] = types;
  QByteArray rels = parts["xl/_rels/workbook.xml.rels"];
  rels.replace("</Relationships>",
               "<Relationship Id=\"rId90\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
               "Target=\"theme/theme1.xml\"/>"
               "<Relationship Id=\"rId91\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "calcChain\" Target=\"calcChain.xml\"/></Relationships>");
  parts["xl/_rels/workbook.xml.rels"] = rels;
  parts["xl/worksheets/_rels/sheet1.xml.rels"] =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "printerSettings\" Target=\"../printerSettings/printerSettings1.bin\"/></Relationships>";
  ASSERT_TRUE(zipparts::write(path("b.xlsx"), parts));
  // The hand-made file must pass the check before the layer touches it, so any later problem comes
  // from the layer.
  ASSERT_EQ(lines(xlsx::packageProblems(path("b.xlsx"))), "");

  xlsx::Workbook book = xlsx::Workbook::open(path("b.xlsx"));
  // Copying sheet 1 before itself duplicates a sheet whose relationships point at printer
  // settings.
  book.copySheetBefore(1, 1);
  book.save();
  EXPECT_EQ(lines(xlsx::packageProblems(path("b.xlsx"))), "");
  const auto saved = zipparts::read(path("b.xlsx"));
  // The theme the layer never reads comes back byte for byte.
  EXPECT_EQ(saved.value("xl/theme/theme1.xml"), parts["xl/theme/theme1.xml"]);
  EXPECT_FALSE(saved.contains("xl/calcChain.xml"));
  EXPECT_FALSE(saved.value("[Content_Types].xml").contains("calcChain"));
  // The copied sheet has printer settings of its own.
  EXPECT_EQ(saved.value("xl/printerSettings/printerSettings1.bin"), QByteArray("\x01\x02\x03", 3));
  EXPECT_EQ(saved.value("xl/printerSettings/printerSettings2.bin"), QByteArray("\x01\x02\x03", 3));
}

TEST_F(Package, TheCheckFindsWhatIsWrong) {
  sample().saveAs(path("a.xlsx"));
  const auto parts = zipparts::read(path("a.xlsx"));
  const struct {
    const char* what;
    std::function<void(QMap<QString, QByteArray>&)> damage;
  } cases[] = {
      {"a part without a type", [](auto& p) { p["xl/media/image1.png"] = "png"; }},
      {"a missing target", [](auto& p) { p.remove("xl/styles.xml"); }},
      {"broken XML", [](auto& p) { p["xl/workbook.xml"].chop(5); }},
      {"a string index beyond the strings",
       [](auto& p) {
         // An empty string table leaves the sample's text cells pointing at indexes it does not
         // have.
         p["xl/sharedStrings.xml"] =
             "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
       }},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy of the good parts, so d.xlsx carries one fault at a time.
    auto damaged = parts;
    c.damage(damaged);
    ASSERT_TRUE(zipparts::write(path("d.xlsx"), damaged));
    EXPECT_FALSE(xlsx::packageProblems(path("d.xlsx")).isEmpty()) << c.what;
  }
}

TEST_F(Package, DamagedOrMissingFilesAreRefusedWithTheirCause) {
  // A file with the right extension but no zip inside stands for a damaged workbook; missing.xlsx
  // is never created.
  QFile junk(path("junk.xlsx"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a zip");
  junk.close();
  const struct {
    QString file;
    QString cause;
  } cases[] = {
      {path("junk.xlsx"), QStringLiteral("поврежден")},
      {path("missing.xlsx"), QStringLiteral("не найден")},
  };
  for (const auto& c : cases) {
    try {
      xlsx::Workbook::open(c.file);
      ADD_FAILURE() << c.file.toStdString();
    } catch (const xlsx::Error& e) {
      // Only the cause word is checked, so the rest of the message may name the file in any form.
      EXPECT_TRUE(e.message().contains(c.cause)) << e.what();
    }
  }
}

// The disk fills up while the workbook is written: the file keeps what it had, and nothing
// half-written is left beside it.
TEST_F(Package, AFailedSaveLeavesTheFileAsItWas) {
  xlsx::Workbook book = xlsx::Workbook::create();
  book.sheet(1).setValue("A1", QStringLiteral("old"));
  book.saveAs(path("rep00.xlsx"));
  QFile f(path("rep00.xlsx"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray old = f.readAll();
  f.close();
  for (int r = 1; r <= 2000; ++r) book.sheet(1).setValue(r, 2, QStringLiteral("строка %1").arg(r));

  // A full disk stands in as a limit on the size of files this process writes.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ is ignored just above, so a write past the limit fails with an error instead of ending
  // the process; the old limit is kept to be put back.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // The limit is a little over the old file's size; the test relies on the 2000 rows added above
  // pushing the new file past it, for both save() and saveAs().
  small.rlim_cur = rlim_t(old.size() + 1000);
  setrlimit(RLIMIT_FSIZE, &small);
  QString error;
  try {
    book.save();
  } catch (const xlsx::Error& e) {
    error = e.message();
  }
  try {
    book.saveAs(path("rep01.xlsx"));
  } catch (const xlsx::Error&) {
  }
  // Put back before any assertion, since a failed ASSERT returns early and would leave the rest of
  // the process under the limit.
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_TRUE(error.contains(QStringLiteral("Не удается записать файл"))) << error.toStdString();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), old);
  // The failed saveAs leaves neither its file nor any temporary file, so the listing holds only
  // the original.
  EXPECT_FALSE(QFile::exists(path("rep01.xlsx")));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"rep00.xlsx"});

  // With room again the same workbook is written.
  book.save();
  // The failed saveAs did not change where save() writes: the 2000 rows land in rep00.xlsx.
  EXPECT_EQ(xlsx::Workbook::open(path("rep00.xlsx")).sheet(1).value("B2000"),
            QVariant(QStringLiteral("строка 2000")));
}

TEST_F(Package, SavingIntoAFolderThatIsNotThereSaysSo) {
  xlsx::Workbook book = xlsx::Workbook::create();
  try {
    book.saveAs(path("no/such/folder/a.xlsx"));
    ADD_FAILURE();
  } catch (const xlsx::Error& e) {
    // A missing folder gives the same opening text as a full disk.
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удается записать файл"))) << e.what();
  }
}

}  // namespace

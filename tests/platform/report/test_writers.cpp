// Saving a report: plain text, HTML, PDF, and the registry that picks the writer by suffix.
#include "platform/report/htmlwriter.h"
#include "platform/report/reporterror.h"
#include "platform/report/runner.h"
#include "platform/report/textwriter.h"
#include "platform/report/writers.h"
#include "reportfixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace report;
using reporttest::numberedRows;
using reporttest::tableReport;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// A short table whose texts hold characters that mean something in HTML.
class WriterTest : public testing::Test {
 protected:
  void SetUp() override {
    rows_ = MemorySource({"NUM", "NAME"});
    rows_.addRow({1, "Масло <М-8В> & \"Ко\""});
    rows_.addRow({2, "Бензин АИ-92"});
    rows_.addRow({125, "Дизельное топливо"});
    report_ = tableReport(&rows_);
    model_ = run(report_);
  }
  QString path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  MemorySource rows_;
  Report report_;
  PageModel model_;
};

// Every text on its line, the numbers of a right-aligned column ending in one column, the
// Cyrillic letters intact in UTF-8 when read back from the file.
TEST_F(WriterTest, PlainTextPutsTheTextsOnAGrid) {
  const QString file = path("r.txt");
  save(model_, file);
  const QString text = QString::fromUtf8(readAll(file));
  EXPECT_EQ(text, pagesAsText(model_));
  EXPECT_FALSE(text.contains('\f'));  // one page

  const QStringList lines = text.split('\n');
  auto lineWith = [&](const QString& what) -> QString {
    for (const QString& l : lines)
      if (l.contains(what)) return l;
    return {};
  };
  EXPECT_TRUE(lineWith("Лист 1").endsWith("Лист 1"));
  const QString header = lineWith("Наименование");
  EXPECT_TRUE(header.contains("№"));
  const int nameColumn = static_cast<int>(header.indexOf("Наименование"));
  int numberEnd = -1;
  for (const auto& [num, name] :
       {std::pair{"1", "Масло <М-8В> & \"Ко\""}, std::pair{"2", "Бензин АИ-92"},
        std::pair{"125", "Дизельное топливо"}}) {
    const QString line = lineWith(name);
    ASSERT_FALSE(line.isEmpty()) << name;
    EXPECT_EQ(line.indexOf(name), nameColumn) << name;
    const QString before = line.left(nameColumn).trimmed();
    EXPECT_EQ(before, QString::fromUtf8(num));
    const int end = static_cast<int>(line.indexOf(before) + before.size());
    if (numberEnd >= 0) {
      EXPECT_EQ(end, numberEnd);
    }
    numberEnd = end;
  }
  for (const QString& l : lines) EXPECT_FALSE(l.endsWith(' '));
}

// Pages are separated by a form feed, each page's lines in their own block.
TEST_F(WriterTest, PlainTextSeparatesPagesByFormFeed) {
  auto rows = numberedRows(60);
  const PageModel m = run(tableReport(&rows, 10));
  ASSERT_GT(m.pageCount(), 2);
  const QStringList pages = pagesAsText(m).split('\f');
  ASSERT_EQ(pages.size(), m.pageCount());
  for (int i = 0; i < m.pageCount(); ++i) {
    EXPECT_TRUE(pages[i].contains(QStringLiteral("Лист %1\n").arg(i + 1)));
    for (const QString& t : m.pages[i].textsOf(BandKind::Detail)) EXPECT_TRUE(pages[i].contains(t));
  }
}

// One self-contained document: a block per page, every text escaped, nothing raw.
TEST_F(WriterTest, HtmlEscapesTextsAndPlacesEveryPage) {
  const QString file = path("r.html");
  save(model_, file);
  const QString html = QString::fromUtf8(readAll(file));
  EXPECT_EQ(html, pagesAsHtml(model_));
  EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
  EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
  EXPECT_TRUE(html.contains("<title>Проверочный отчет</title>"));
  EXPECT_TRUE(html.contains("Масло &lt;М-8В&gt; &amp; &quot;Ко&quot;"));
  EXPECT_FALSE(html.contains("<М-8В>"));
  EXPECT_FALSE(html.contains("& \"Ко"));
  EXPECT_EQ(html.count("class=\"page\""), model_.pageCount());
  for (const QString& t : model_.pages[0].textsOf(BandKind::ColumnHeader))
    EXPECT_TRUE(html.contains(">" + t + "<")) << t.toStdString();
  EXPECT_FALSE(html.contains("src=") || html.contains("href="));  // nothing outside the file
}

// The PDF holds as many pages as the model.
TEST_F(WriterTest, PdfHasOnePagePerPage) {
  auto rows = numberedRows(60);
  const PageModel m = run(tableReport(&rows, 10));
  const QString file = path("r.pdf");
  save(m, file);
  const QByteArray pdf = readAll(file);
  ASSERT_TRUE(pdf.startsWith("%PDF"));
  const auto pages = QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page(?!s)"));
  EXPECT_EQ(pages, m.pageCount());
}

class FakeWriter : public Writer {
 public:
  explicit FakeWriter(QString content) : content_(std::move(content)) {}
  QString suffix() const override { return ".xlsx"; }
  QString title() const override { return "Книга"; }
  void write(const PageModel& model, const QString& path) const override {
    writeFile(path, (content_ + QString::number(model.detailRows().size())).toUtf8());
  }

 private:
  QString content_;
};

// Another layer adds a format; the suffix picks the writer in any case; an unknown suffix or a
// place that cannot be written is an error and leaves no file.
TEST_F(WriterTest, TheRegistryPicksTheWriterBySuffix) {
  WriterRegistry registry;
  registry.add(std::make_unique<TextWriter>());
  registry.add(std::make_unique<FakeWriter>("первый"));
  registry.add(std::make_unique<FakeWriter>("строк: "));  // takes the first one's place
  EXPECT_EQ(registry.all().size(), 2u);
  EXPECT_EQ(registry.filters(), "Текстовый файл (*.txt);;Книга (*.xlsx)");
  EXPECT_EQ(registry.forFilter("Книга (*.xlsx)"), registry.find("xlsx"));

  save(model_, path("a.XLSX"), registry);
  EXPECT_EQ(QString::fromUtf8(readAll(path("a.XLSX"))), "строк: 3");

  for (const QString& bad : {path("a.doc"), path("no-suffix"), path("missing/dir/a.txt")}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_THROW(save(model_, bad, registry), ReportError);
    EXPECT_FALSE(QFile::exists(bad));
  }
  // The program's registry knows the three built-in formats.
  for (const char* suffix : {".pdf", ".html", ".txt"}) EXPECT_NE(writers().find(suffix), nullptr);
}

// The detail rows and the column header as a table, for writers that want one.
TEST_F(WriterTest, DetailRowsComeBackAsATable) {
  EXPECT_EQ(model_.columnHeaderTexts(), (QStringList{"№", "Наименование"}));
  const auto rows = model_.detailRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].texts, (QStringList{"125", "Дизельное топливо"}));
  EXPECT_EQ(rows[2].names, (QStringList{"NUM", "NAME"}));
  EXPECT_EQ(rows[2].instance, 2);
}

}  // namespace

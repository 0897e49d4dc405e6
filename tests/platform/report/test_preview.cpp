// The preview window on the offscreen platform: turning pages, the page box, saving, failures.
#include "platform/report/htmlwriter.h"
#include "platform/report/reporterror.h"
#include "platform/report/textwriter.h"
#include "platform/report/ui/reportpreview.h"
#include "reportfixture.h"
#include "support/messagerecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace report;
using reporttest::numberedRows;
using reporttest::tableReport;

namespace {

// Spins the event loop until layout either completes or fails, so the failure test below returns
// instead of waiting for a finish that never comes.
void waitUntilLaidOut(const ReportPreview& p) {
  while (!p.isFinished() && !p.failed()) QCoreApplication::processEvents();
}

QString readText(const QString& path) {
  QFile f(path);
  // An unreadable file gives an empty string, which then fails any comparison with written output
  // instead of crashing the test.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(ReportPreviewWindow, TurnsPagesByKeysAndByThePageBox) {
  auto rows = numberedRows(120);
  const Report r = tableReport(&rows, 10);
  ReportPreview p(r);
  // Seven rows a step over 120 rows leaves many event-loop passes where layout is still in
  // progress, which the loop below needs to observe.
  p.setRowsPerStep(7);
  EXPECT_EQ(p.windowTitle(), r.title);
  EXPECT_EQ(p.currentPage(), 0);
  EXPECT_EQ(p.statusText(), "Формирование: 0 строк");
  p.show();
  p.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
  // The first page shows while the rest is being laid out, the status line telling how far.
  bool pageBeforeEnd = false;
  while (!p.isFinished()) {
    QCoreApplication::processEvents();
    // Re-checked after the events because, once finished, the status switches to the sheet count
    // and the progress text no longer applies.
    if (p.isFinished()) break;
    EXPECT_EQ(p.statusText(), QStringLiteral("Формирование: %1 строк из 120").arg(p.rowsDone()));
    if (p.pageCount() > 0) {
      pageBeforeEnd = true;
      EXPECT_EQ(p.currentPage(), 1);
    }
  }
  EXPECT_TRUE(pageBeforeEnd);
  const int n = p.pageCount();
  ASSERT_GT(n, 3);
  EXPECT_EQ(p.statusText(), QStringLiteral("Листов: %1").arg(n));
  EXPECT_EQ(p.currentPage(), 1);

  auto* box = p.findChild<QSpinBox*>("pageBox");
  ASSERT_NE(box, nullptr);
  struct Step {
    Qt::Key key;
    int page;
  };
  // Traced from page 1: PageDown gives 2 and 3, PageUp 2, End n, PageDown at n stays n, Home 1,
  // PageUp at 1 stays 1; the box must follow each move.
  for (const Step& s : {Step{Qt::Key_PageDown, 2}, Step{Qt::Key_PageDown, 3},
                        Step{Qt::Key_PageUp, 2}, Step{Qt::Key_End, n}, Step{Qt::Key_PageDown, n},
                        Step{Qt::Key_Home, 1}, Step{Qt::Key_PageUp, 1}}) {
    QTest::keyClick(&p, s.key);
    EXPECT_EQ(p.currentPage(), s.page) << s.key;
    EXPECT_EQ(box->value(), s.page);
  }
  bool ofShown = false;
  for (QLabel* l : p.findChildren<QLabel*>())
    ofShown |= l->text() == QStringLiteral("из %1").arg(n);
  EXPECT_TRUE(ofShown);

  box->setValue(3);
  EXPECT_EQ(p.currentPage(), 3);
  box->setValue(n + 5);  // the box keeps to the pages there are
  EXPECT_EQ(p.currentPage(), n);

  p.setZoom(ReportPreview::Zoom::Percent, 200);
  // Scale is pixels per millimetre: logical DPI over 25.4, doubled for 200%; at 96 DPI that is
  // about 3.78 × 2 ≈ 7.56.
  EXPECT_DOUBLE_EQ(p.scale(), p.logicalDpiX() / 25.4 * 2);
  p.setZoom(ReportPreview::Zoom::FitWidth);
  const double byWidth = p.scale();
  p.setZoom(ReportPreview::Zoom::FitPage);
  // Fitting the whole page must respect height as well as width, so it can never be larger than
  // fitting width alone.
  EXPECT_LE(p.scale(), byWidth);

  QTest::keyClick(&p, Qt::Key_Escape);
  EXPECT_FALSE(p.isVisible());
}

// Saving lays out what is left first; the file is what the writer makes of the whole report.
TEST(ReportPreviewWindow, SavesTheWholeReportIntoAFile) {
  QTemporaryDir dir;
  auto rows = numberedRows(90);
  const Report r = tableReport(&rows, 10);
  ReportPreview p(r);
  // Never shown, so no event loop has run layout yet; saveTo has to finish it itself before
  // writing.
  ASSERT_FALSE(p.isFinished());
  const QString txt = dir.filePath("r.txt");
  p.saveTo(txt);
  ASSERT_TRUE(p.isFinished());
  // The text writer joins pages with form feeds, so splitting on them yields exactly one piece per
  // page.
  EXPECT_EQ(readText(txt).split('\f').size(), p.pageCount());
  EXPECT_EQ(readText(txt), pagesAsText(p.model()));
  const QString html = dir.filePath("r.html");
  p.saveTo(html);
  EXPECT_EQ(readText(html), pagesAsHtml(p.model()));
  EXPECT_THROW(p.saveTo(dir.filePath("r.odt")), ReportError);
}

// Rows that fail half-way: "Ошибка обработки данных." with the cause, the pages made so far stay,
// nothing can be saved as if the report were whole.
class FailingRows : public MemorySource {
 public:
  FailingRows() : MemorySource(numberedRows(100)) {}
  void next() override {
    // Pre-increment makes the first call count 1, so the sixtieth advance throws and layout stops
    // partway through the 100 rows.
    if (++read_ == 60) throw ReportError("Соединение с базой данных потеряно.");
    MemorySource::next();
  }
  void first() override {
    // Resetting on first() makes every run fail at the same row rather than continuing the count.
    read_ = 0;
    MemorySource::first();
  }

 private:
  int read_ = 0;
};

TEST(ReportPreviewWindow, AFailureWhileLayingOutIsToldAndStops) {
  testsupport::MessageRecorder messages;
  FailingRows rows;
  const Report r = tableReport(&rows, 10);
  ReportPreview p(r);
  p.show();
  waitUntilLaidOut(p);
  ASSERT_TRUE(p.failed());
  EXPECT_EQ(messages.texts(),
            QStringList{"Ошибка обработки данных.\nСоединение с базой данных потеряно."});
  EXPECT_GT(p.pageCount(), 0);
  EXPECT_EQ(p.currentPage(), 1);
  QTemporaryDir dir;
  // A failed layout refuses to save, leaves no file behind, and adds no second message beside the
  // one already recorded.
  EXPECT_THROW(p.saveTo(dir.filePath("r.txt")), ReportError);
  EXPECT_FALSE(QFile::exists(dir.filePath("r.txt")));
  EXPECT_EQ(messages.messages.size(), 1u);
}

}  // namespace

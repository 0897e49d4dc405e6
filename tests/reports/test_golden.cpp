// Every registered report and workbook document made on one small motor pool and compared with
// its stored text in tests/reports/golden/<name>.txt. A report registered later is taken up by
// itself: until its text is written (scripts/update-golden.sh) it fails and says so. After an
// intended change the same script writes the texts anew, and the change shows as their diff.

#include "app/bsp.h"
#include "framework/waitsink.h"
#include "platform/database.h"
#include "platform/report/pagemodel.h"
#include "platform/report/runner.h"
#include "platform/report/textwriter.h"
#include "platform/workbook/workbook.h"
#include "reports/catalogue.h"
#include "reports/ui/registration.h"
#include "reports/waybillforms/forms.h"
#include "reports/workbookjob.h"
#include "support/goldenpool.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QString kUpdateVariable = QStringLiteral("VEDOMIR_UPDATE_GOLDEN");

// The day the reports are printed and worked on: not today, so that the texts stay as stored.
const QDate kPrintDay(2024, 6, 1);

enum class Kind { Banded, Workbook, Form };

struct Subject {
  Kind kind = Kind::Banded;
  QString target;
  reports::ReportId report;      // for a report
  reports::DocumentId document;  // for a document
  waybillforms::DrawnSide side;  // for a side of a waybill form
};
void PrintTo(const Subject& s, std::ostream* os) {
  static const char* const kinds[] = {"report ", "workbook ", "form "};
  *os << kinds[static_cast<int>(s.kind)] << s.target.toStdString();
}

// The parameters a report is made with beyond the fixture's period (May 2024): the vehicle of
// the parameters, the waybill of a document of one waybill. A report not named here is made for
// every vehicle and no waybill.
struct Parameters {
  int car = 0;
  int key = 0;
};
const QHash<QString, Parameters>& parameters() {
  static const QHash<QString, Parameters> table = {
      {QStringLiteral("TfmRepJour"), {.car = 1}},             // one vehicle's journal
      {QStringLiteral("PrintWaybillAppendix"), {.key = 14}},  // the waybill over two days
      {QStringLiteral("TfmRepR8"), {.key = 14}},
      {QStringLiteral("TfmRepR9"), {.key = 14}},
      {QStringLiteral("PrintTruck4S"), {.key = 14}},
      {QStringLiteral("PrintEsm3"), {.key = 14}},
      {QStringLiteral("TfmRepR1"), {.key = 14}},
      {QStringLiteral("TfmRepRr1"), {.key = 14}},
      {QStringLiteral("TfmRepR4"), {.key = 14}},
      {QStringLiteral("TfmRepRr4"), {.key = 14}},
      {QStringLiteral("TfmRepR3"), {.key = 14}},
      {QStringLiteral("TfmRepRr3"), {.key = 14}},
  };
  return table;
}

// The reports and documents of the catalogues. Called while the tests are listed, before any
// runs, so the catalogues are filled here, once.
std::vector<Subject> registeredSubjects() {
  static const bool registered = [] {
    registerReports();
    return true;
  }();
  (void)registered;
  std::vector<Subject> out;
  for (const reports::ReportId& t : reports::bandedTargets())
    out.push_back({Kind::Banded, t.name(), t, {}, {}});
  for (const reports::DocumentId& t : reports::workbookTargets())
    out.push_back({Kind::Workbook, t.name(), {}, t, {}});
  // The waybill forms drawn as pages, as the text writer lays them out.
  for (const waybillforms::DrawnSide& side : waybillforms::drawnSides())
    out.push_back({Kind::Form, side.name, {}, {}, side});
  return out;
}

QString goldenDir() {
  return QStringLiteral(VEDOMIR_GOLDEN_DIR);
}

QString oneLine(QString text) {
  text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return text;
}

// --- banded reports ---

QString orientationName(report::Orientation o) {
  return o == report::Orientation::Portrait ? QStringLiteral("portrait")
                                            : QStringLiteral("landscape");
}

// A placed band by its kind, its group level and the band a child follows. Its name is the
// report's own business and is left out: a report described anew under other names of bands
// makes the same text.
QString bandLabel(const report::PlacedBand& b) {
  QString label = report::bandKindName(b.kind);
  if (b.kind == report::BandKind::Child)
    label += QStringLiteral(" after ") + report::bandKindName(b.parentKind);
  if (b.level >= 0) label += QStringLiteral(" level %1").arg(b.level);
  if (b.clipped) label += QStringLiteral(" clipped");
  return label;
}

// The pages as the layout left them: page by page, each placed band on a line of its own with
// the words of its texts in reading order (by left edge, then top). Where the texts stand and
// how they wrap depend on the fonts of the machine and are left out; which band lands on which
// page stays in.
QString bandedText(const report::PageModel& model) {
  QStringList out;
  out << model.title;
  out << QStringLiteral("%1 x %2 mm, %3, printed %4")
             .arg(model.pageSize.width())
             .arg(model.pageSize.height())
             .arg(orientationName(model.orientation),
                  model.printDate.toString(QStringLiteral("dd.MM.yyyy")));
  for (const report::Page& page : model.pages) {
    out << QString() << QStringLiteral("=== page %1").arg(page.number);
    for (int band = 0; band < static_cast<int>(page.bands.size()); ++band) {
      std::vector<const report::PageText*> texts;
      for (const report::PageText& t : page.texts)
        if (t.band == band) texts.push_back(&t);
      std::stable_sort(texts.begin(), texts.end(), [](const auto* a, const auto* b) {
        if (std::abs(a->rect.left() - b->rect.left()) >= 0.1)
          return a->rect.left() < b->rect.left();
        return a->rect.top() < b->rect.top();
      });
      QStringList words;
      for (const report::PageText* t : texts) words << oneLine(t->text);
      out << bandLabel(page.bands[band]) + QStringLiteral(": ") + words.join(QStringLiteral(" | "));
    }
  }
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// --- workbook documents ---

QString valueText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QString:
      return QLatin1Char('"') + oneLine(v.toString()) + QLatin1Char('"');
    case QMetaType::Double:
      return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
      return QStringLiteral("date ") + v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
      return QStringLiteral("date ") + v.toDateTime().toString(Qt::ISODate);
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
      return v.toString();
  }
}

// What of a cell's look a document decides: its number format, bold and italic letters, wrapped
// text and the lines around it. Fonts and sizes come from the templates and are left out.
QString styleText(const xlsx::CellStyle& style) {
  QStringList out;
  if (!style.numberFormat.isEmpty() && style.numberFormat != QStringLiteral("General"))
    out << style.numberFormat;
  if (style.bold) out << QStringLiteral("bold");
  if (style.italic) out << QStringLiteral("italic");
  if (style.wrap) out << QStringLiteral("wrap");
  if ((style.borders & xlsx::Outline) == xlsx::Outline) {
    out << QStringLiteral("framed");
  } else if (style.borders != 0) {
    QString sides;
    if (style.borders & xlsx::EdgeLeft) sides += QLatin1Char('L');
    if (style.borders & xlsx::EdgeTop) sides += QLatin1Char('T');
    if (style.borders & xlsx::EdgeRight) sides += QLatin1Char('R');
    if (style.borders & xlsx::EdgeBottom) sides += QLatin1Char('B');
    out << QStringLiteral("lines ") + sides;
  }
  return out.join(QStringLiteral(", "));
}

// Each sheet: its page, its merged ranges row by row, then every cell holding a value or a
// formula, one a line, with its look.
QString workbookText(const xlsx::Workbook& book) {
  QStringList out;
  for (int i = 1; i <= book.sheetCount(); ++i) {
    const xlsx::Sheet& s = book.sheet(i);
    const xlsx::PageSetup page = s.pageSetup();
    if (i > 1) out << QString();
    out << QStringLiteral("=== sheet %1 \"%2\"").arg(i).arg(s.name());
    QString setup = page.orientation == xlsx::Orientation::Portrait ? QStringLiteral("portrait")
                                                                    : QStringLiteral("landscape");
    setup += page.fitToPage
                 ? QStringLiteral(", fit %1 x %2").arg(page.fitToWidth).arg(page.fitToHeight)
                 : QStringLiteral(", scale %1").arg(page.scale);
    if (const auto area = s.printArea())
      setup += QStringLiteral(", print area ") + xlsx::areaName(*area);
    if (const auto rows = s.printTitleRows())
      setup += QStringLiteral(", title rows %1-%2").arg(rows->first).arg(rows->second);
    QStringList breaks;
    for (int row : s.manualPageBreaks()) breaks << QString::number(row);
    if (!breaks.isEmpty())
      setup += QStringLiteral(", breaks above ") + breaks.join(QLatin1Char(' '));
    out << setup;
    QList<xlsx::Area> merges = s.merges();
    std::sort(merges.begin(), merges.end(), [](const xlsx::Area& a, const xlsx::Area& b) {
      return std::tie(a.row1, a.col1) < std::tie(b.row1, b.col1);
    });
    for (qsizetype m = 0; m < merges.size();) {
      const int row = merges[m].row1;
      QStringList merged;
      for (; m < merges.size() && merges[m].row1 == row; ++m) merged << xlsx::areaName(merges[m]);
      out << QStringLiteral("merged ") + merged.join(QLatin1Char(' '));
    }
    for (int r = 1; r <= s.lastRow(); ++r)
      for (int c = 1; c <= s.lastColumn(); ++c) {
        const QString formula = s.formula(r, c);
        const QVariant value = s.value(r, c);
        if (formula.isEmpty() && !value.isValid()) continue;
        QString line = xlsx::cellName(r, c) + QLatin1Char(' ') +
                       (formula.isEmpty() ? valueText(value) : formula);
        const QString look = styleText(s.style(r, c));
        if (!look.isEmpty()) line += QStringLiteral("  [") + look + QLatin1Char(']');
        out << line;
      }
  }
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The lines that differ, by the longest run of lines the two have in common: "-" a stored line
// gone, "+" a line made now, each with its line number.
QString difference(const QString& stored, const QString& made) {
  const QStringList a = stored.split(QLatin1Char('\n'));
  const QStringList b = made.split(QLatin1Char('\n'));
  const qsizetype n = a.size();
  const qsizetype m = b.size();
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (qsizetype i = n - 1; i >= 0; --i)
    for (qsizetype j = m - 1; j >= 0; --j)
      common[i][j] =
          a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  QString out;
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      ++i;
      ++j;
    } else if (j < m && (i == n || common[i][j + 1] > common[i + 1][j])) {
      out += QStringLiteral("+%1: %2\n").arg(j + 1).arg(b[j]);
      ++j;
    } else {
      out += QStringLiteral("-%1: %2\n").arg(i + 1).arg(a[i]);
      ++i;
    }
  }
  return out;
}

// --- the test ---

class Golden : public testsupport::GoldenPool, public ::testing::WithParamInterface<Subject> {
 protected:
  Golden() {
    bsp_.Dt1 = periodStart();
    bsp_.Dt2 = periodEnd();
    bsp_.WorkDate = kPrintDay;
    bsp_.MainRank = QStringLiteral("Диспетчер");
    bsp_.MainChief = QStringLiteral("Петрова А.А.");
    bsp_.AvtRank = QStringLiteral("Начальник автоучастка");
    bsp_.AvtChief = QStringLiteral("Сидоров С.С.");
    const Parameters p = parameters().value(GetParam().target);
    bsp_.Car = p.car;
    key_ = p.key;
  }

  // What the report of the subject makes, as text.
  QString made() {
    const Subject& s = GetParam();
    if (s.kind == Kind::Banded) {
      db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
      const auto made = reports::bandedMaker(s.report)({base_.db(), tr, bsp_, 0});
      report::Report description = made->report();
      description.printDate = kPrintDay;
      return bandedText(report::run(description));
    }
    if (s.kind == Kind::Form) {
      db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
      report::Report page = waybillforms::waybillPage(
          waybillforms::readWaybill(base_.db(), tr, key_), s.side.form, s.side.reverse);
      page.printDate = kPrintDay;
      return report::pagesAsText(report::run(page));
    }
    const QString out = QDir(dir_.path()).filePath(s.target + QStringLiteral(".xlsx"));
    NullWait wait;
    reports::workbookDocument(s.document)
        ->run({base_.db(), bsp_, QStringLiteral(VEDOMIR_TEMPLATES_DIR), out, wait, key_});
    return workbookText(xlsx::Workbook::open(out));
  }

  TBsp bsp_;
  int key_ = 0;
  QTemporaryDir dir_;
};

TEST_P(Golden, MakesWhatItsStoredTextHolds) {
  ASSERT_TRUE(dir_.isValid());
  const QString name = GetParam().target + QStringLiteral(".txt");
  const QString path = QDir(goldenDir()).filePath(name);
  const QString text = made();

  if (qEnvironmentVariableIntValue(qPrintable(kUpdateVariable)) == 1) {
    QDir().mkpath(goldenDir());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text.toUtf8());
    return;
  }

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly))
      << "No stored text for \"" << GetParam().target.toStdString() << "\" (" << path.toStdString()
      << "). Write it with scripts/update-golden.sh, read it through, and commit it.";
  const QString stored = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text == stored)
      << "\"" << GetParam().target.toStdString() << "\" no longer makes " << path.toStdString()
      << " (- stored, + made now):\n"
      << difference(stored, text).toStdString()
      << "If the change is meant, write the texts anew with scripts/update-golden.sh and commit "
         "them with it.";
}

INSTANTIATE_TEST_SUITE_P(Registered, Golden, ::testing::ValuesIn(registeredSubjects()),
                         [](const ::testing::TestParamInfo<Subject>& info) {
                           std::string name = info.param.target.toStdString();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A stored text whose report is gone (or renamed) would lie there unchecked.
TEST(GoldenFiles, EachBelongsToARegisteredReport) {
  QStringList names;
  for (const Subject& s : registeredSubjects()) names << s.target + QStringLiteral(".txt");
  const QStringList stored = QDir(goldenDir()).entryList({QStringLiteral("*.txt")}, QDir::Files);
  ASSERT_FALSE(stored.isEmpty()) << goldenDir().toStdString();
  for (const QString& file : stored)
    EXPECT_TRUE(names.contains(file)) << file.toStdString() << " names no registered report";
}

}  // namespace

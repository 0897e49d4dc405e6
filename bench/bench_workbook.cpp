// A template filled the way the workbook documents fill theirs: for each record the pattern row
// is copied above the current row (pushing the footer with its total down) and ten cells of the
// copy are written; then the workbook is saved. Timed for 1,000 and 10,000 records: the ratio
// shows whether the work grows in proportion to the records (10) or faster. The same cells
// written straight into rows that are already there, without copies, are the baseline.
//
// Usage: bench_workbook [records = 10000]

#include "platform/workbook/workbook.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr double kTargetMs = 2000;

template <typename F>
double milliseconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Heading, a pattern row with borders, a merge and a formula, a spare row, a footer with totals.
QString makeTemplate(const QString& folder) {
  xlsx::Workbook t = xlsx::Workbook::create();
  xlsx::Sheet& s = t.sheet(1);
  for (int c = 1; c <= 11; ++c) s.setValue(1, c, QStringLiteral("Графа %1").arg(c));
  s.setBorders({3, 1, 3, 12});
  s.setNumberFormat({3, 6, 3, 8}, QStringLiteral("0.00"));
  s.setFormula(3, 11, QStringLiteral("=F3*G3"));
  s.merge({3, 2, 3, 3});
  s.setValue(5, 1, QStringLiteral("Итого"));
  for (int c = 6; c <= 11; ++c)
    s.setFormula(5, c,
                 QStringLiteral("=SUM(%1:%2)").arg(xlsx::cellName(3, c), xlsx::cellName(4, c)));
  s.setPrintArea({1, 1, 7, 12});
  s.setPrintTitleRows(1, 1);
  const QString path = folder + QStringLiteral("/template.xlsx");
  t.saveAs(path);
  return path;
}

void writeRecord(xlsx::Sheet& s, int row, int k) {
  s.setValue(row, 1, k + 1);
  s.setValue(row, 2, QStringLiteral("А%1ВС").arg(k % 1000, 3, 10, QLatin1Char('0')));
  s.setValue(row, 4, QStringLiteral("Иванов И.И."));
  s.setValue(row, 5, QDate(2024, 1, 1).addDays(k % 365));
  s.setValue(row, 6, 12.5 + k % 7);
  s.setValue(row, 7, 3.25);
  s.setValue(row, 8, k % 13);
  s.setValue(row, 9, QStringLiteral("Дизтопливо"));
  s.setValue(row, 10, 100000 + k);
  s.setValue(row, 12, QStringLiteral("примечание %1").arg(k));
}

double fill(const QString& templatePath, const QString& out, int records) {
  return milliseconds([&] {
    xlsx::Workbook book = xlsx::Workbook::open(templatePath);
    xlsx::Sheet& s = book.sheet(1);
    int current = 4;
    for (int k = 0; k < records; ++k) {
      s.copyRows(3, 3, current);
      writeRecord(s, current, k);
      ++current;
    }
    s.deleteRows(3, 3);
    book.saveAs(out);
  });
}

double plain(const QString& templatePath, const QString& out, int records) {
  return milliseconds([&] {
    xlsx::Workbook book = xlsx::Workbook::open(templatePath);
    xlsx::Sheet& s = book.sheet(1);
    for (int k = 0; k < records; ++k) writeRecord(s, 10 + k, k);
    book.saveAs(out);
  });
}

double best(int runs, const std::function<double()>& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) t.push_back(f());
  return *std::min_element(t.begin(), t.end());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int large = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 10000;
  const int small = large / 10;
  QTemporaryDir dir;
  const QString templatePath = makeTemplate(dir.path());
  const QString out = dir.path() + QStringLiteral("/rep00.xlsx");

  const double fillSmall = best(3, [&] { return fill(templatePath, out, small); });
  const double fillLarge = best(3, [&] { return fill(templatePath, out, large); });
  const double plainLarge = best(3, [&] { return plain(templatePath, out, large); });

  std::printf("template filled with %d records (copy, insert, ten cells each) and saved: %.0f ms\n",
              small, fillSmall);
  std::printf("template filled with %d records and saved: %.0f ms (target under %.0f ms)\n", large,
              fillLarge, kTargetMs);
  std::printf("ratio %d / %d records: %.1f (in proportion: %.1f)\n", large, small,
              fillLarge / fillSmall, double(large) / small);
  std::printf("the same %d records written without copies: %.0f ms; copies cost %.2f x that\n",
              large, plainLarge, fillLarge / plainLarge);
  return fillLarge < kTargetMs ? 0 : 1;
}

/*
 * Saves a paged banded report as a single-sheet workbook. The sheet is named after the report's
 * title, and its column captions form a bold, framed, wrapped first row that repeats on printed
 * pages. Each detail row's texts are converted by cellValue, and the column widths grow to fit the
 * longest line seen. Workbook errors are rethrown as ReportError, so callers handle one error
 * type.
 */
#include "reports/reportxlsx.h"

#include "platform/decimal.h"
#include "platform/report/pagemodel.h"
#include "platform/report/reporterror.h"
#include "platform/workbook/workbook.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace reports {

QVariant cellValue(const QString& text) {
  const QString t = text.trimmed();
  // A blank text leaves the cell empty rather than writing an empty string.
  if (t.isEmpty()) return {};
  const QDate date = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
  if (date.isValid()) return date;
  // The pattern allows up to 15 integer digits and up to 4 after a comma: "-1234,5" becomes
  // -1234.5, while "1 234" or "8.30" stay text.
  static const QRegularExpression number(QStringLiteral("^-?\\d{1,15}(,\\d{1,4})?$"));
  if (number.match(t).hasMatch()) return Decimal4::parse(t)->toDouble();
  // The untrimmed text is returned, so leading blanks used for indentation survive.
  return text;
}

void XlsxReportWriter::write(const report::PageModel& model, const QString& path) const {
  try {
    xlsx::Workbook book = xlsx::Workbook::create();
    xlsx::Sheet& sheet = book.sheet(1);
    // A sheet's name holds at most 31 characters and none of []:*?/\ .
    QString name = model.title;
    name.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
    // A title made only of forbidden characters or blanks leaves the sheet's default name.
    if (!name.trimmed().isEmpty()) sheet.setName(name.left(31));

    const QStringList captions = model.columnHeaderTexts();
    std::vector<int> widths;
    const auto widen = [&](int col, const QString& text) {
      // New columns start at width 8. The widest line plus 2 is capped at 60, so "Итого" (5 + 2 =
      // 7) keeps 8, and a 100-character line gives 60.
      if (int(widths.size()) < col) widths.resize(size_t(col), 8);
      int longest = 0;
      for (const QString& line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, int(line.size()));
      widths[size_t(col - 1)] = std::max(widths[size_t(col - 1)], std::min(longest + 2, 60));
    };
    int row = 1;
    if (!captions.isEmpty()) {
      for (int c = 0; c < captions.size(); ++c) {
        // Header captions are flattened to one line; detail texts keep their line breaks.
        const QString caption = QString(captions[c]).replace(QLatin1Char('\n'), QLatin1Char(' '));
        sheet.setValue(row, c + 1, caption);
        widen(c + 1, caption);
      }
      const xlsx::Area header{row, 1, row, int(captions.size())};
      sheet.setBold(header);
      sheet.setWrapText(header);
      sheet.setBorders(header);
      ++row;
    }
    for (const report::BandRow& r : model.detailRows()) {
      for (int c = 0; c < r.texts.size(); ++c) {
        sheet.setValue(row, c + 1, cellValue(r.texts[c]));
        widen(c + 1, r.texts[c]);
      }
      ++row;
    }
    for (size_t c = 0; c < widths.size(); ++c) sheet.setColumnWidth(int(c) + 1, widths[c]);
    // The caption row repeats at the top of every printed page.
    if (!captions.isEmpty()) sheet.setPrintTitleRows(1, 1);
    book.saveAs(path);
  } catch (const xlsx::Error& e) {
    throw report::ReportError(e.message());
  }
}

}  // namespace reports

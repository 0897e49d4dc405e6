#pragma once

#include "platform/report/pagemodel.h"
#include "platform/report/writers.h"

#include <QString>

namespace report {

// The character grid a page is laid on when written as plain text.
struct TextGrid {
  double columnWidth = 2.0;  // mm per character
  double rowHeight = 4.0;    // mm per line
};

// The pages as plain text: each page on a grid of fixed columns measured from its margins, its
// texts where they stand (a text that does not fit its columns pushes the texts to its right
// rather than being cut), lines without trailing blanks, pages separated by a form feed.
QString pagesAsText(const PageModel& model, const TextGrid& grid = {});

// ".txt", UTF-8.
class TextWriter : public Writer {
 public:
  explicit TextWriter(TextGrid grid = {}) : grid_(grid) {}
  QString suffix() const override { return QStringLiteral(".txt"); }
  QString title() const override { return QStringLiteral("Текстовый файл"); }
  void write(const PageModel& model, const QString& path) const override;

 private:
  TextGrid grid_;
};

}  // namespace report

#pragma once

// The pages of a report as the layout leaves them: every text with its final words, broken into
// the lines it prints in, where it stands on the page and the band it came from. Drawing, the
// writers and tests read this and nothing else. Geometry in millimetres from the paper's corner.

#include "platform/report/report.h"

#include <QDate>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace report {

// One band as placed on a page. `instance` counts the placed bands of its kind through the whole
// report from 0 (the third detail row printed is Detail 2, on whatever page it lands).
struct PlacedBand {
  BandKind kind = BandKind::Detail;
  QString name;
  int instance = 0;
  BandKind parentKind = BandKind::Detail;  // the band a child band follows; the kind itself else
  int level = -1;                          // group level of group bands, 0 outermost
  QRectF rect;
  bool clipped = false;  // taller than a whole page: cut at the page's bottom
};

struct PageText {
  int band = 0;  // index into the page's bands
  BandKind bandKind = BandKind::Detail;
  QString bandName;
  int bandInstance = 0;
  QString name;
  QString text;       // the final words
  QStringList lines;  // as printed: wrapped to the width, cut where the rectangle ends
  QRectF rect;
  Font font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wordWrap = false;
  int frame = NoSides;
  double frameWidth = 0.2;
};

struct PageLine {
  int band = 0;
  QLineF line;
  double width = 0.2;
};

struct PageBox {
  int band = 0;
  QRectF rect;
  double width = 0.2;
};

struct Page {
  int number = 1;
  std::vector<PlacedBand> bands;
  std::vector<PageText> texts;
  std::vector<PageLine> lines;
  std::vector<PageBox> boxes;

  // The words of the page's texts of a kind of band, in the order they were placed.
  QStringList textsOf(BandKind kind) const;
  // The first text of that name on the page; nullptr when there is none.
  const PageText* find(const QString& name) const;
  int countOf(BandKind kind) const;
};

// The texts of one placed band, left to right (top to bottom where they share a left edge): the
// row of a table for a writer that wants one.
struct BandRow {
  BandKind kind = BandKind::Detail;
  QString name;
  int instance = 0;
  int level = -1;
  int page = 1;
  QStringList names;
  QStringList texts;
};

class PageModel {
 public:
  QString title;
  QSizeF pageSize{297, 210};
  Orientation orientation = Orientation::Landscape;
  QMarginsF margins{10, 10, 10, 10};
  QDate printDate;
  std::vector<Page> pages;

  int pageCount() const { return static_cast<int>(pages.size()); }
  // Every placed band of the kind through the report, in print order.
  std::vector<BandRow> bandRows(BandKind kind) const;
  // The rows of the detail band, each with the texts of its child bands after its own.
  std::vector<BandRow> detailRows() const;
  // The column header's texts, left to right, as on the first page that has one.
  QStringList columnHeaderTexts() const;
};

}  // namespace report

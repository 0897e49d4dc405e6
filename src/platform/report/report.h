#pragma once

// The description of a banded report: the page, the bands in their slots, the items of each band
// and the events that fill them. Reports declare it in code and hand it to the layout (runner.h),
// which turns it into pages (pagemodel.h); drawing, printing and saving come after (render.h,
// writers.h), and the preview window shows it (reportpreview.h).
//
// Geometry is in millimetres, fonts in points; positions of items are relative to their band.
// Laying out measures text with Qt's font machinery, so it needs a QGuiApplication (the offscreen
// platform will do); the result does not depend on the screen's resolution.

#include "platform/report/datasource.h"

#include <QDate>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace report {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// Sides of a text's frame; combine them with |.
enum Side : int {
  NoSides = 0,
  LeftSide = 1,
  TopSide = 2,
  RightSide = 4,
  BottomSide = 8,
  AllSides = 15
};

struct Font {
  QString family = QStringLiteral("DejaVu Sans");
  double size = 9;  // points
  bool bold = false;
  bool italic = false;
  bool operator==(const Font&) const = default;
};

// Where a text takes its words from.
enum class TextSource {
  Fixed,       // the caption given in the description
  Field,       // a field of the band's current row (or what `value` computes from it), through the
               // format when one is given
  Label,       // whatever the band's event writes into it (starts as the caption)
  PageNumber,  // the caption (prefix) followed by the number of the page it lands on
  PrintDate,   // the caption (prefix) followed by the date of printing, dd.mm.yyyy
  Total,       // a total of the report (Report::totals) named by `field`, through the format
};

using Format = std::function<QString(const QVariant&)>;
// A figure computed from a row, where a field will not do.
using RowValue = std::function<QVariant(const Values&)>;

// A text of a band. Made by one of the factories and adjusted by the modifiers, which return the
// text itself so they chain: Text::data("SNUMBER", {0, 0, 20, 5}).right().framed(AllSides).
struct Text {
  QString name;  // how events and tests find it; fields are named after their field by default
  QRectF rect;   // within the band, mm
  TextSource source = TextSource::Fixed;
  QString caption;  // the words of a fixed text, the start of a label, the prefix of a system text
  QString field;
  RowValue value;  // a Field text's value computed from the row instead of read from `field`
  Format format;
  Font font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  // Wrapped texts take as many lines as their width asks and stretch their band; others keep one
  // line (or the lines the text itself breaks) and are cut at their rectangle.
  bool wordWrap = false;
  int frame = NoSides;
  double frameWidth = 0.2;  // mm

  static Text fixed(const QRectF& rect, const QString& caption);
  static Text data(const QString& field, const QRectF& rect, Format format = {});
  // A value computed from the band's row, as a field's would be.
  static Text computed(const QString& name, const QRectF& rect, RowValue value, Format format = {});
  static Text label(const QString& name, const QRectF& rect, const QString& initial = {});
  static Text pageNumber(const QRectF& rect, const QString& prefix = QStringLiteral("Лист "));
  static Text printDate(const QRectF& rect, const QString& prefix = {});
  // The current value of the report's total `total`; the text is named after it.
  static Text total(const QString& total, const QRectF& rect, Format format = {});

  Text& named(const QString& n);
  Text& family(const QString& f);
  Text& size(double points);
  Text& bold(bool on = true);
  Text& italic(bool on = true);
  Text& align(HAlign h);
  Text& align(HAlign h, VAlign v);
  Text& left() { return align(HAlign::Left); }
  Text& center() { return align(HAlign::Center); }
  Text& right() { return align(HAlign::Right); }
  Text& wrap(bool on = true);
  Text& framed(int sides = AllSides, double width = 0.2);
};

// A straight line within the band, mm.
struct Line {
  QPointF from;
  QPointF to;
  double width = 0.2;
};

// A rectangle drawn as a frame, mm.
struct Box {
  QRectF rect;
  double width = 0.2;
};

enum class BandKind {
  Title,
  PageHeader,
  ColumnHeader,
  GroupHeader,
  GroupFooter,
  Detail,
  Child,
  SubDetailHeader,
  SubDetail,
  SubDetailFooter,
  Summary,
  PageFooter,
};
QString bandKindName(BandKind kind);

// What a band's event sees and changes.
class BandContext {
 public:
  BandContext(const Values& row, BandKind kind, const QString& band, int page, int level)
      : row_(row), kind_(kind), band_(band), page_(page), level_(level) {}
  virtual ~BandContext() = default;

  // The band's current row: the master row for the detail and the groups (for a group footer and
  // the summary, the last row before it), the sub-detail's own row for sub-detail bands; every
  // field is null when there is no row (an empty report's title and summary).
  QVariant value(const QString& field) const { return row_.value(field); }
  const Values& row() const { return row_; }

  // The band's texts by name. Asking for a name the band lacks throws ReportError: a misspelt
  // name is found at the first run, not by a blank in print.
  virtual QString text(const QString& name) const = 0;
  virtual void setText(const QString& name, const QString& text) = 0;
  // A total of the report (Report::totals) as it stands when the band prints; an unknown name
  // throws ReportError.
  virtual QVariant total(const QString& name) const = 0;

  // The page the band is about to go on; a band that then does not fit moves to the next page,
  // and only its page-number texts follow it.
  int pageNumber() const { return page_; }
  BandKind kind() const { return kind_; }
  const QString& bandName() const { return band_; }
  int groupLevel() const { return level_; }  // 0 outermost; -1 outside groups

 private:
  const Values& row_;
  BandKind kind_;
  const QString& band_;
  int page_;
  int level_;
};

// Called before the band prints; returning false leaves the band (and its child bands) out.
using BeforePrint = std::function<bool(BandContext&)>;

struct Band {
  Band() = default;
  Band(QString bandName, double bandHeight) : name(std::move(bandName)), height(bandHeight) {}

  QString name;
  double height = 5;  // mm; wrapped texts may make it taller
  std::vector<Text> texts;
  std::vector<Line> lines;
  std::vector<Box> boxes;
  // Printed right after this band, on the same page when together they fit; left out with it.
  std::vector<Band> children;
  BeforePrint beforePrint;

  // The reference is good until the next text is added.
  Text& add(Text text);
  void addLine(const QPointF& from, const QPointF& to, double width = 0.2);
  void addBox(const QRectF& rect, double width = 0.2);
  Band& addChild(const QString& name, double height);
};

// A group of consecutive rows with the same key. Its header prints before the first row of each
// group, its footer after the last; a change of an outer group's key restarts the inner groups.
struct Group {
  QString name;
  QString field;                               // the key is this field's value...
  std::function<QVariant(const Values&)> key;  // ...or what this function computes, when set
  std::optional<Band> header;
  std::optional<Band> footer;
};

// A band driven by a data set of its own for every master row, printed after the detail band.
struct SubDetail {
  QString name;
  DataSource* data = nullptr;
  // Makes `data` hold the rows of the given master row (reopens a query with its key). Without
  // it the same rows print under every master row.
  std::function<void(const Values& master)> open;
  std::optional<Band> header;  // printed only when there are rows
  Band detail;
  std::optional<Band> footer;
};

// A figure the engine keeps over the master rows, so that no report adds up by hand: the sum of a
// field, or the count of rows (of rows where the field is not null, when a field is given). It
// starts from zero at every run and again at each header of the group named in `resetAt` (each
// time that group's key changes, whether or not it has a header band); the footers of a group
// read it before it starts again, the summary at the end. A master row whose detail band is left
// out (its event says no) counts nowhere. Sums are exact: each value is taken to four decimals
// (Decimal4) as it comes, whatever its type, and the sum is a Decimal4; a count is a qint64.
struct Total {
  enum class Kind { Sum, Count };

  QString name;  // how texts (Text::total) and events (BandContext::total) find it
  Kind kind = Kind::Sum;
  QString field;
  // What is added up instead of a field, when set: a figure computed from the row.
  RowValue value;
  QString resetAt;  // a group's name; empty: over the whole report

  static Total sum(const QString& name, const QString& field, const QString& resetAt = {});
  static Total count(const QString& name, const QString& field = {}, const QString& resetAt = {});
  Total& of(RowValue computed);
  Total& resetAtGroup(const QString& group);
};

enum class Orientation { Portrait, Landscape };

struct PageSetup {
  Orientation orientation = Orientation::Landscape;
  QMarginsF margins{10, 10, 10, 10};  // mm: left, top, right, bottom
  bool firstPageHeader = true;        // the page header also on the first page
  bool lastPageFooter = true;         // the page footer also on the last page
  bool printIfEmpty = true;           // title, headers and summary even without rows

  QSizeF size() const;  // A4 in this orientation, mm
};

struct Report {
  QString title;  // the preview's caption and the saved files' title
  PageSetup page;
  // The master rows, driving the groups, the detail band and the sub-details; none prints
  // the bands around them only. Neither owned nor copied: it must live while the report runs.
  DataSource* data = nullptr;
  // Called at the start of every run, before any band: running totals start from zero again
  // whether the run is a preview, a print or a file.
  std::function<void()> onStart;
  // The date printed by the date texts; the day of the run when not set.
  QDate printDate;

  std::optional<Band> titleBand;  // first page only
  std::optional<Band> pageHeader;
  std::optional<Band> columnHeader;  // every page, under the page header (and the title)
  std::vector<Group> groups;         // outermost first
  std::vector<Total> totals;
  Band detail;
  std::vector<SubDetail> subDetails;
  std::optional<Band> summary;
  std::optional<Band> pageFooter;  // at the bottom of every page
};

}  // namespace report

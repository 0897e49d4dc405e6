#pragma once

#include "platform/workbook/address.h"
#include "platform/workbook/error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// Workbooks (.xlsx) read and written by the program itself: a working copy of a template is
// opened, filled cell by cell, rows and columns copied and inserted, formatted, and saved in
// place. Nothing here knows what the documents are about.
//
// Rows, columns and sheets are numbered from 1, as a spreadsheet program numbers them. Every
// failure throws xlsx::Error with a Russian cause.
namespace xlsx {

namespace detail {
struct WorkbookData;
struct SheetData;
}  // namespace detail

class Workbook;
// The workbook told as the text of a template (templatetext.h).
QString textFromWorkbook(const Workbook& book, QStringList* lost);

enum class HAlign { General, Left, Center, Right, Fill, Justify, CenterAcross, Distributed };
enum class VAlign { Top, Center, Bottom, Justify, Distributed };

// Sides of the cells of a range that get a thin line. The outer edges are those of the range;
// the inside lines run between its cells.
enum Edge : unsigned {
  EdgeLeft = 1u << 0,
  EdgeTop = 1u << 1,
  EdgeRight = 1u << 2,
  EdgeBottom = 1u << 3,
  InsideVertical = 1u << 4,
  InsideHorizontal = 1u << 5,
  Outline = EdgeLeft | EdgeTop | EdgeRight | EdgeBottom,
  AllEdges = Outline | InsideVertical | InsideHorizontal,
};

// How a cell looks, as read back.
struct CellStyle {
  QString fontName;
  double fontSize = 0;
  bool bold = false;
  bool italic = false;
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool wrap = false;
  unsigned borders = 0;  // EdgeLeft | EdgeTop | EdgeRight | EdgeBottom of this cell
  QString numberFormat;  // "General" when none
  QString fill;          // the background as "RRGGBB"; empty when the cell has none
  bool operator==(const CellStyle&) const = default;
};

enum class Orientation { Portrait, Landscape };

// Page margins in inches, as spreadsheet programs keep them.
struct Margins {
  double left = 0.7;
  double right = 0.7;
  double top = 0.75;
  double bottom = 0.75;
  double header = 0.3;
  double footer = 0.3;
  bool operator==(const Margins&) const = default;
};

struct PageSetup {
  Orientation orientation = Orientation::Portrait;
  Margins margins;
  int paperSize = 9;  // 9 is A4
  int scale = 100;    // per cent, used unless fitToPage
  bool fitToPage = false;
  int fitToWidth = 1;   // pages across; 0: as many as needed
  int fitToHeight = 1;  // pages down; 0: as many as needed
  // The texts printed at the top and the bottom of every page, in the spreadsheet programs'
  // own codes: "&L", "&C", "&R" begin the left, centre and right parts, "&P" is the page number,
  // "&N" the number of pages. Empty: none.
  QString headerText;
  QString footerText;
  bool operator==(const PageSetup&) const = default;
};

// The cells a name of the workbook stands for: a sheet (from 1) and a cell or a range.
struct NamedArea {
  int sheet = 0;
  Area area;
  bool operator==(const NamedArea&) const = default;
};

// A horizontal page break: the row that begins a new page.
struct PageBreak {
  int row = 0;
  bool manual = false;
  bool operator==(const PageBreak&) const = default;
};

class Sheet {
 public:
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  QString name() const;
  // Throws when another sheet has the name or the name is not allowed (empty, too long, []:*?/\).
  void setName(const QString& name);

  // --- values ---
  // QString is written as text (a text that begins with '=' stays text), numbers as numbers,
  // QDate as a date (a date serial formatted dd.mm.yyyy unless the cell already shows dates),
  // QDateTime likewise with the time, bool as a logical value; a null or invalid QVariant
  // clears the value and keeps the cell's format.
  void setValue(int row, int col, const QVariant& value);
  void setValue(const QString& cell, const QVariant& value);
  void setValue(const CellAddress& cell, const QVariant& value) {
    setValue(cell.row, cell.col, value);
  }
  // A formula in the A1 notation, with or without the leading '='.
  void setFormula(int row, int col, const QString& formula);
  void setFormula(const QString& cell, const QString& formula);
  // A formula in the R1C1 notation, relative to its own cell: "=SUM(R[-3]C:R[-1]C)".
  void setFormulaR1C1(int row, int col, const QString& formula);
  // The value: QString, double, QDate (or QDateTime) for numbers shown as dates, bool, or an
  // invalid QVariant for an empty cell and for a formula (whose value the spreadsheet program
  // computes when it opens the workbook).
  QVariant value(int row, int col) const;
  QVariant value(const QString& cell) const;
  QVariant value(const CellAddress& cell) const { return value(cell.row, cell.col); }
  // "=SUM(C5:C56)", or empty when the cell holds no formula.
  QString formula(int row, int col) const;
  QString formula(const QString& cell) const;
  // Values, formulas and formats of the cells of the area removed; merges inside it undone.
  void clear(const Area& area);

  // --- formats ---
  void setBold(const Area& area, bool bold = true);
  void setItalic(const Area& area, bool italic = true);
  void setFontSize(const Area& area, double points);
  void setFontName(const Area& area, const QString& name);
  void setHorizontalAlignment(const Area& area, HAlign align);
  void setVerticalAlignment(const Area& area, VAlign align);
  void setWrapText(const Area& area, bool wrap = true);
  // Thin lines on the given sides; other sides keep what they have.
  void setBorders(const Area& area, unsigned edges = AllEdges);
  void setNumberFormat(const Area& area, const QString& code);
  // A solid background of the colour "RRGGBB" (a leading '#' allowed); empty takes it away.
  void setFill(const Area& area, const QString& rgb);
  CellStyle style(int row, int col) const;
  CellStyle style(const QString& cell) const;

  void merge(const Area& area);
  void unmerge(const Area& area);
  QList<Area> merges() const;

  // Points; 0 gives the row back its default height.
  void setRowHeight(int row, double points);
  // The row's height, or the sheet's default height when it has none of its own.
  double rowHeight(int row) const;
  bool hasOwnHeight(int row) const;
  double defaultRowHeight() const;
  // The height of the rows without one of their own.
  void setDefaultRowHeight(double points);
  // Characters of the default font, as spreadsheet programs measure widths.
  void setColumnWidth(int col, double width);
  double columnWidth(int col) const;
  bool hasOwnWidth(int col) const;
  // Hidden rows and columns keep their contents and are not shown or printed.
  void setRowHidden(int row, bool hidden = true);
  bool isRowHidden(int row) const;
  void setColumnHidden(int col, bool hidden = true);
  bool isColumnHidden(int col) const;
  // Heights of the rows of the area fitted to their texts: wrapped texts are broken into lines
  // at the widths of their columns (of their merged range when it lies in one row).
  void autofitRows(const Area& area);

  // --- rows and columns ---
  // The last row and column holding a value or a format; 0 for an empty sheet.
  int lastRow() const;
  int lastColumn() const;
  // Empty rows inserted above row `at`, pushing that row and all below down.
  void insertRows(int at, int count = 1);
  // Copies of rows first..last (values, formulas, formats, heights, merges inside them)
  // inserted above row `at`. Formulas of the copies refer to the cells at the same distance
  // from them as the originals did; every formula, merge, page break, print area and print
  // title of the workbook that refers below `at` follows its rows down, and ranges that
  // straddle `at` grow.
  void copyRows(int first, int last, int at);
  // The same with rows of another sheet of the same workbook.
  void copyRows(const Sheet& from, int first, int last, int at);
  // Rows removed, the rows below moved up; references to removed cells become #REF!, ranges
  // shrink.
  void deleteRows(int first, int last);
  void insertColumns(int at, int count = 1);
  void copyColumns(int first, int last, int at);
  void deleteColumns(int first, int last);
  // Values and formats of the area written over the cells from (row, col) on, without moving
  // anything; the copies' formulas shifted as in copyRows.
  void copyRange(const Sheet& from, const Area& area, int row, int col);

  // --- page ---
  PageSetup pageSetup() const;
  void setPageSetup(const PageSetup& setup);
  void setOrientation(Orientation orientation);
  std::optional<Area> printArea() const;
  void setPrintArea(const Area& area);
  void clearPrintArea();
  // Rows repeated at the top of every page (first, last), when any.
  std::optional<std::pair<int, int>> printTitleRows() const;
  void setPrintTitleRows(int first, int last);
  // Manual breaks: the rows that begin a new page.
  QList<int> manualPageBreaks() const;
  // A manual break above the row (HPageBreaks.Add).
  void addPageBreak(int row);
  void removePageBreak(int row);
  // The horizontal page breaks as a spreadsheet program places them when it prints: the manual
  // ones and the automatic ones that follow from the paper, margins, scaling, print titles and
  // the rows' heights, in order. Computed afresh at each call.
  QList<PageBreak> horizontalPageBreaks() const;

  // --- names ---
  // The first cell and the cells of a name of the workbook that stands for cells of this sheet
  // (a name of this sheet's own first). Throws when there is no such name or it stands for
  // cells of another sheet: a document never writes past a name it does not know.
  CellAddress cellOf(const QString& name) const;
  Area areaOf(const QString& name) const;

 private:
  friend class Workbook;
  friend QString textFromWorkbook(const Workbook& book, QStringList* lost);
  friend struct detail::WorkbookData;
  explicit Sheet(detail::WorkbookData& book);
  detail::WorkbookData& book_;
  std::unique_ptr<detail::SheetData> d_;
};

class Workbook {
 public:
  // Opens the workbook at the path. Throws xlsx::Error when it is missing or damaged.
  static Workbook open(const QString& path);
  // A new workbook with one empty sheet, "Лист1".
  static Workbook create();

  Workbook(Workbook&& other) noexcept;
  Workbook& operator=(Workbook&& other) noexcept;
  ~Workbook();

  // Writes the workbook where it was opened from (or last saved to). The file is written under
  // a temporary name in the same folder and then put in place of the old one, so that a failure
  // (a full disk) leaves the old file as it was and no half-written file under its name.
  void save();
  void saveAs(const QString& path);
  QString path() const;

  int sheetCount() const;
  Sheet& sheet(int index);
  const Sheet& sheet(int index) const;
  // The sheet of that name, or nullptr.
  Sheet* findSheet(const QString& name);
  int indexOf(const Sheet& sheet) const;
  // A copy of a sheet placed before the sheet at `before` (sheetCount() + 1: at the end); it
  // takes the name of the original with " (2)", " (3)"... The copy's index.
  int copySheetBefore(int index, int before);
  int copySheetAfter(int index, int after);
  // An empty sheet added after the last one; its index.
  int addSheet(const QString& name);
  // Formulas of other sheets that referred to it show #REF!. The last sheet is never deleted.
  void deleteSheet(int index);

  // The font of the cells that have none of their own ("Arial", 10 in a new workbook). Set it
  // before any format: fonts derived earlier keep the old one.
  void setDefaultFont(const QString& name, double points);
  QString defaultFontName() const;
  double defaultFontSize() const;

  // --- names of cells and ranges ---
  // A name for cells of a sheet, as spreadsheet programs keep them (defined names): letters,
  // digits, '_' and '.', beginning with a letter or '_', and no cell address. The cells follow
  // their rows when rows are inserted or deleted above them. Throws when the name is not allowed
  // or already taken (names are the same in any case).
  void defineName(const QString& name, int sheet, const Area& area);
  // The names that stand for cells, in their order; the print areas and titles are not among
  // them.
  QStringList names() const;
  // The cells of the name (one of the whole workbook first, then one of a sheet's own).
  std::optional<NamedArea> findName(const QString& name) const;
  // The same; throws when there is no such name.
  NamedArea namedArea(const QString& name) const;
  // The value written into the first cell of the name; throws when there is no such name.
  void setValue(const QString& name, const QVariant& value);

 private:
  friend QString textFromWorkbook(const Workbook& book, QStringList* lost);
  Workbook();
  std::unique_ptr<detail::WorkbookData> d_;
};

}  // namespace xlsx

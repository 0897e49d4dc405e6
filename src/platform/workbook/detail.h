#pragma once

// The workbook as it is kept in memory while a document is filled. Private to the layer.
//
// Rows are objects that keep their identity while rows are inserted and deleted around them:
// what refers to a row (a formula's reference, a merge, a manual page break, a print area)
// holds the row itself, so that inserting a row costs only moving the rows below it and no
// formula has to be rewritten. Numbers are given to rows only when a reference is written out.
// Columns are few and seldom inserted; references to them are plain numbers.

#include "platform/workbook/package.h"
#include "platform/workbook/styles.h"
#include "platform/workbook/workbook.h"

#include <QHash>
#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace xlsx::detail {

struct Row;
struct SheetData;
struct WorkbookData;

// Rows below this number that a reference names are created when missing, so that the
// reference can follow them; references further down keep their number.
inline constexpr int kAnchorLimit = 65536;

struct RowPos {
  Row* row = nullptr;  // the row referred to; null: a fixed number
  int fixed = 0;
  int number() const;
};

struct RefPart {
  RowPos row;
  int col = 0;
  bool rowAbs = false;
  bool colAbs = false;
};

struct Ref {
  enum Kind : std::uint8_t { Cell, Area, Columns, Rows, Broken };
  Kind kind = Cell;
  SheetData* sheet = nullptr;  // the sheet referred to
  bool qualified = false;      // written with the sheet's name
  RefPart a;
  RefPart b;
};

// A formula as the text between its references and the references themselves:
// text[0] ref[0] text[1] ... ref[n-1] text[n].
struct Formula {
  std::vector<std::string> text;
  std::vector<Ref> refs;
  std::string arrayRef;  // the range of an array formula, kept as written
};

enum class CellType : std::uint8_t { Empty, Number, String, Bool, Error, Formula };

struct Cell {
  int col = 0;
  int style = 0;
  CellType type = CellType::Empty;
  double number = 0;
  int string = -1;  // String and Error: index in the string table
  std::shared_ptr<Formula> formula;
};

// A merged range, kept by its top row.
struct RowMerge {
  RowPos bottom;
  int col1 = 0;
  int col2 = 0;
};

struct Row {
  int index = 0;      // number of the row, kept current by the sheet
  double height = 0;  // points; 0: the sheet's default
  int style = -1;     // format of the whole row
  bool hidden = false;
  int outline = 0;
  bool collapsed = false;
  std::vector<Cell> cells;       // ordered by column
  std::vector<RowMerge> merges;  // the merged ranges that begin in this row

  const Cell* find(int col) const;
  Cell* find(int col);
  Cell& cell(int col);  // created when missing
  bool blank() const {
    return cells.empty() && merges.empty() && height <= 0 && style < 0 && !hidden && outline == 0;
  }
};

inline int RowPos::number() const {
  return row ? row->index : fixed;
}

struct ColInfo {
  double width = 0;  // 0: default width
  int style = -1;
  bool hidden = false;
  int outline = 0;
  bool collapsed = false;
  bool bestFit = false;
  bool operator==(const ColInfo&) const = default;
};

struct SheetData {
  Sheet* owner = nullptr;
  QString name;
  int sheetId = 0;
  std::string part;                        // "xl/worksheets/sheet1.xml"
  std::string relId;                       // its relationship from the workbook; empty until saved
  std::string state;                       // "hidden" or "veryHidden"; empty: visible
  std::vector<std::unique_ptr<Row>> rows;  // rows[i]->index == i + 1
  std::vector<ColInfo> cols;               // cols[i]: column i + 1
  // At least as many rows as the tallest merge spans, so that the merges touching a range are
  // found among the rows just above it: it grows with every insertion once a merge spans
  // several rows, since an insertion may fall inside one.
  int tallestMerge = 1;
  std::vector<RowPos> breaks;  // manual breaks: the rows that begin a page
  // The rest of the worksheet's XML as read: views, page set-up, conditional formats, drawings.
  // Its sheetData, mergeCells, cols and rowBreaks are written from the members above.
  pugi::xml_document xml;
  double defaultRowHeight = 15;
  double defaultColWidth = 8.43 + 5.0 / 7;  // as the file keeps widths

  Row* findRow(int n) const {
    return n >= 1 && n <= int(rows.size()) ? rows[n - 1].get() : nullptr;
  }
  Row* rowAt(int n);  // created with the rows above it when missing
  RowPos anchor(int n);
  void renumber(std::size_t from);
  const ColInfo* colInfo(int col) const {
    return col >= 1 && col <= int(cols.size()) ? &cols[col - 1] : nullptr;
  }
  ColInfo& colAt(int col);
  void addMerge(const Area& area);
  // Those that share a cell with the area.
  void removeMerges(const Area& area);
  std::vector<Area> allMerges() const;
  void clearMerges();
  // The format a new cell of the row and column takes.
  int defaultStyle(const Row& row, int col) const;
};

struct DefinedName {
  QString name;
  SheetData* local = nullptr;  // the sheet it belongs to, or null for the whole workbook
  Formula formula;
  std::vector<std::pair<std::string, std::string>> attributes;  // others, as read
};

class StringTable {
 public:
  int add(const QString& text);
  int addRich(const QString& text, std::string xml);
  const QString& text(int index) const { return items_[index].text; }
  const std::string& rich(int index) const { return items_[index].rich; }
  int size() const { return int(items_.size()); }
  void clear() {
    items_.clear();
    index_.clear();
  }

 private:
  struct Item {
    QString text;
    std::string rich;  // the <si> of a formatted text, empty for plain text
  };
  std::vector<Item> items_;
  QHash<QString, int> index_;
};

struct WorkbookData {
  QString path;
  Package package;
  std::string workbookPart = "xl/workbook.xml";
  pugi::xml_document workbookXml;
  std::vector<std::unique_ptr<Sheet>> sheets;
  StringTable strings;
  Styles styles;
  std::vector<DefinedName> names;
  bool date1904 = false;

  SheetData& data(int index) { return *sheets[index]->d_; }
  SheetData* findSheet(const QString& name) const;
  int indexOf(const SheetData* sheet) const;
  // Calls f(Formula&) for every formula of every sheet and of the defined names.
  template <typename F>
  void forEachFormula(F f) {
    for (auto& s : sheets)
      for (auto& row : s->d_->rows)
        for (Cell& c : row->cells)
          if (c.formula) f(*c.formula);
    for (DefinedName& n : names) f(n.formula);
  }
  std::unique_ptr<Sheet> newSheet();
};

// Formulas (formula.cpp).
Formula parseFormula(std::string_view text, SheetData* own, WorkbookData& book);
std::string renderFormula(const Formula& formula, const SheetData* own);
// The formula as it reads when copied `rows` down and `cols` right, from the sheet `from` to
// the sheet `to`: relative references move with it, references to `from` without a sheet name
// go to `to`.
Formula translateFormula(const Formula& formula, const SheetData* from, SheetData* to, int rows,
                         int cols);
// The same with the rows and columns of relative references mapped by functions, and with
// references to `from` that name it also sent to `to` when retargetQualified is set.
Formula translateFormula(const Formula& formula, const SheetData* from, SheetData* to,
                         const std::function<int(int)>& relRow,
                         const std::function<int(int)>& relCol, bool retargetQualified);
// Columns inserted (count > 0) at `at` or deleted (first..last) in `sheet`: the references into
// it follow.
void insertColumnsInFormula(Formula& formula, const SheetData* sheet, int at, int count);
void deleteColumnsInFormula(Formula& formula, const SheetData* sheet, int first, int last);
// UTF-8 helpers shared by the readers and writers.
inline std::string utf8(const QString& s) {
  return s.toStdString();
}
inline QString fromUtf8(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
std::string quoteSheetName(const QString& name);

// Where an element stands in the order a worksheet's elements must follow; -1 for one not in it.
int worksheetElementRank(const char* name);

// Reading and writing a worksheet (sheetio.cpp). Formulas are kept as text by the reader
// and parsed once every sheet is known.
struct PendingFormula {
  Row* row;
  int col;
  std::string text;
  std::string sharedIndex;  // si of a shared formula
  std::string sharedRef;    // ref of the master of a shared formula
  bool array = false;
  std::string arrayRef;
};
void readSheet(SheetData& sheet, const std::string& xml, WorkbookData& book,
               std::vector<PendingFormula>& formulas);
std::string writeSheet(SheetData& sheet, WorkbookData& book, std::vector<int>& stringUse);
// The child of the worksheet's root with that name, created at its place in the schema's order
// when missing and `create` is set.
pugi::xml_node worksheetChild(pugi::xml_node root, const char* name, bool create);

}  // namespace xlsx::detail

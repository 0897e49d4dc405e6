// A worksheet's XML read into rows and cells, and written back. The rows are written by hand
// rather than through the XML library: a sheet of ten thousand rows is most of the work of a
// save.

#include "platform/workbook/detail.h"
#include "platform/workbook/error.h"
#include "platform/workbook/xmltext.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace xlsx::detail {

namespace {

// Every structural problem in a sheet ends here: the exception's message carries the sheet's name
// and a short tag (such as "row" or "mergeCells") telling which part failed.
[[noreturn]] void damaged(const SheetData& sheet, const char* what) {
  throw Error(QStringLiteral("Файл книги поврежден: лист \"%1\" (%2).")
                  .arg(sheet.name, QString::fromLatin1(what)));
}

// "B7" -> (7, 2); zeros when absent or wrong.
void parseRef(std::string_view s, int& row, int& col) {
  // Letters are read as base-26 digits with A=1 and no zero, so "AB" gives 1*26+2 = 28; the digits
  // that follow become the row. A reference with no letters leaves col at 0, and callers treat
  // that as "not given".
  std::size_t i = 0;
  col = 0;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
    col = col * 26 + (std::toupper(static_cast<unsigned char>(s[i++])) - 'A' + 1);
  row = 0;
  std::from_chars(s.data() + i, s.data() + s.size(), row);
}

// Leading spaces and a leading '+' are stripped because std::from_chars accepts neither; text that
// still fails to parse leaves v at 0, so a bad value reads as zero rather than throwing.
double toDouble(std::string_view s) {
  double v = 0;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// std::to_chars with no format gives the shortest text that reads back to the same double, so
// numbers round-trip exactly.
void appendNumber(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void appendInt(std::string& out, int v) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// This is the inverse of parseRef's letter decoding, built from the last letter back and then
// reversed. For 28: (27 % 26) gives 'B' and col becomes 1, then (0 % 26) gives 'A'; the result is
// "AB". At most three letters are produced.
void appendColumnName(std::string& out, int col) {
  char buf[4];
  int n = 0;
  while (col > 0 && n < 3) {
    buf[n++] = char('A' + (col - 1) % 26);
    col = (col - 1) / 26;
  }
  while (n) out += buf[--n];
}

// ISO date and time of a t="d" cell as a serial number.
double isoSerial(std::string_view s, bool date1904) {
  // For example, 1900-01-01T12:00 on the 1900 base gives 2 days plus 0.5 of a day, so 2.5. A
  // string Qt cannot parse as ISO gives 0.
  const QDateTime dt = QDateTime::fromString(fromUtf8(s), Qt::ISODate);
  const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  if (!dt.isValid()) return 0;
  return double(base.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

std::string text(const pugi::xml_node& t) {
  return t.text().get();
}

// The text of an inline string or of a shared string item: its <t>, or its runs.
std::string itemText(pugi::xml_node si) {
  // A plain <t> wins. Otherwise the <t> of each <r> run is concatenated, and any other children of
  // the item are ignored.
  if (pugi::xml_node t = si.child("t")) return text(t);
  std::string out;
  for (pugi::xml_node r : si.children("r")) out += text(r.child("t"));
  return out;
}

}  // namespace

// The position in this list is the rank. A name that is not in the list gives -1.
int worksheetElementRank(const char* name) {
  // The order the file format prescribes for a worksheet's elements.
  static const char* const order[] = {"sheetPr",
                                      "dimension",
                                      "sheetViews",
                                      "sheetFormatPr",
                                      "cols",
                                      "sheetData",
                                      "sheetCalcPr",
                                      "sheetProtection",
                                      "protectedRanges",
                                      "scenarios",
                                      "autoFilter",
                                      "sortState",
                                      "dataConsolidate",
                                      "customSheetViews",
                                      "mergeCells",
                                      "phoneticPr",
                                      "conditionalFormatting",
                                      "dataValidations",
                                      "hyperlinks",
                                      "printOptions",
                                      "pageMargins",
                                      "pageSetup",
                                      "headerFooter",
                                      "rowBreaks",
                                      "colBreaks",
                                      "customProperties",
                                      "cellWatches",
                                      "ignoredErrors",
                                      "smartTags",
                                      "drawing",
                                      "legacyDrawing",
                                      "legacyDrawingHF",
                                      "drawingHF",
                                      "picture",
                                      "oleObjects",
                                      "controls",
                                      "webPublishItems",
                                      "tableParts",
                                      "extLst"};
  // This is a linear search. The list is short, and the function is called once per child when an
  // element is inserted.
  for (std::size_t i = 0; i < std::size(order); ++i)
    if (std::strcmp(order[i], name) == 0) return int(i);
  return -1;
}

pugi::xml_node worksheetChild(pugi::xml_node root, const char* name, bool create) {
  // An existing element is returned as it is, even if it sits out of order.
  if (pugi::xml_node found = root.child(name)) return found;
  if (!create) return {};
  // A new element goes before the first existing child of higher rank, so the file keeps the
  // prescribed order. Existing children with rank -1 never count as higher. A name with rank -1 is
  // appended at the end.
  const int rank = worksheetElementRank(name);
  if (rank >= 0)
    for (pugi::xml_node c : root.children())
      if (worksheetElementRank(c.name()) > rank) return root.insert_child_before(name, c);
  return root.append_child(name);
}

void readSheet(SheetData& sheet, const std::string& xml, WorkbookData& book,
               std::vector<PendingFormula>& formulas) {
  // parse_ws_pcdata_single keeps text made only of whitespace when it is an element's only child,
  // so a cell whose value is " " is not read as empty.
  if (!sheet.xml.load_buffer(xml.data(), xml.size(),
                             pugi::parse_default | pugi::parse_ws_pcdata_single,
                             pugi::encoding_utf8))
    damaged(sheet, "XML");
  pugi::xml_node root = sheet.xml.document_element();
  if (std::string_view(root.name()) != "worksheet") damaged(sheet, "worksheet");

  if (pugi::xml_node fmt = root.child("sheetFormatPr")) {
    // A sheetFormatPr without defaultRowHeight gives 15. defaultColWidth, when absent, is derived
    // from baseColWidth; when neither is present, the sheet's existing default stays.
    sheet.defaultRowHeight = fmt.attribute("defaultRowHeight").as_double(15);
    if (fmt.attribute("defaultColWidth"))
      sheet.defaultColWidth = fmt.attribute("defaultColWidth").as_double();
    else if (fmt.attribute("baseColWidth"))
      sheet.defaultColWidth = fmt.attribute("baseColWidth").as_double() + 0.43 + 5.0 / 7;
  }

  if (pugi::xml_node cols = root.child("cols")) {
    for (pugi::xml_node c : cols.children("col")) {
      const int min = std::max(1, c.attribute("min").as_int());
      const int max = std::min(kMaxColumn, c.attribute("max").as_int(min));
      ColInfo info;
      // A column kept only for its format or for being hidden carries the default width (which
      // spreadsheet programs round to 1/256 of a character).
      const double width = c.attribute("width").as_double();
      // A width counts as custom if it is flagged so, or if it differs from the sheet default by
      // more than 1/256. Otherwise info.width keeps ColInfo's default, and writeSheet writes the
      // sheet default for it without customWidth.
      if (c.attribute("customWidth").as_bool() ||
          (c.attribute("width") && std::abs(width - sheet.defaultColWidth) > 1.0 / 256))
        info.width = width;
      info.style = c.attribute("style") ? c.attribute("style").as_int() : -1;
      info.hidden = c.attribute("hidden").as_bool();
      info.outline = c.attribute("outlineLevel").as_int();
      info.collapsed = c.attribute("collapsed").as_bool();
      info.bestFit = c.attribute("bestFit").as_bool();
      // A <col> range such as min=2 max=4 copies the same ColInfo into columns 2, 3 and 4. The
      // <cols> element is then removed, because writeSheet rebuilds it from sheet.cols.
      for (int k = min; k <= max; ++k) sheet.colAt(k) = info;
    }
    root.remove_child(cols);
  }

  pugi::xml_node data = root.child("sheetData");
  if (!data) damaged(sheet, "sheetData");
  int rowNumber = 0;
  for (pugi::xml_node r : data.children("row")) {
    // A row without r is taken as the one after the previous row, so the first row without r is
    // row 1.
    rowNumber = r.attribute("r") ? r.attribute("r").as_int() : rowNumber + 1;
    if (rowNumber < 1 || rowNumber > kMaxRow) damaged(sheet, "row");
    Row* row = sheet.rowAt(rowNumber);
    // A height flagged custom keeps ht. An ht without customHeight is reset to 0, which writeSheet
    // treats as the default height and does not write.
    if (r.attribute("customHeight").as_bool() || r.attribute("ht"))
      row->height = r.attribute("customHeight").as_bool() ? r.attribute("ht").as_double() : 0;
    if (r.attribute("customFormat").as_bool()) row->style = r.attribute("s").as_int();
    row->hidden = r.attribute("hidden").as_bool();
    row->outline = r.attribute("outlineLevel").as_int();
    row->collapsed = r.attribute("collapsed").as_bool();
    int colNumber = 0;
    for (pugi::xml_node c : r.children("c")) {
      int cr = 0;
      int cc = 0;
      if (c.attribute("r")) parseRef(c.attribute("r").value(), cr, cc);
      // As with rows, a cell whose reference gives no column follows the previous cell. The row
      // part of the cell's reference is ignored; the enclosing row decides.
      colNumber = cc ? cc : colNumber + 1;
      if (colNumber < 1 || colNumber > kMaxColumn) damaged(sheet, "c");
      Cell& cell = row->cell(colNumber);
      cell.style = book.styles.valid(c.attribute("s").as_int());
      const std::string_view t = c.attribute("t").value();
      const pugi::xml_node v = c.child("v");
      // A formula cell ends here whatever its t says. Its <v> is only read for dataTable formulas,
      // and other formulas are queued in formulas to be parsed later.
      if (pugi::xml_node f = c.child("f")) {
        PendingFormula p{row, colNumber, text(f), {}, {}, false, {}};
        const std::string_view ft = f.attribute("t").value();
        // For a shared formula, only the index and range are recorded here; pairing the pieces is
        // left to whoever consumes formulas.
        if (ft == "shared") {
          p.sharedIndex = f.attribute("si").value();
          p.sharedRef = f.attribute("ref").value();
        } else if (ft == "array") {
          p.array = true;
          p.arrayRef = f.attribute("ref").value();
        }
        if (ft == "dataTable") {
          // A what-if table's cells keep their last values.
          cell.type = CellType::Number;
          cell.number = toDouble(text(v));
        } else {
          cell.type = CellType::Formula;
          formulas.push_back(std::move(p));
        }
        continue;
      }
      if (t == "s") {
        // A cell of type s without <v> is skipped but keeps the style set above. An index outside
        // the shared string table makes the whole sheet fail.
        if (!v) continue;
        const int index = v.text().as_int(-1);
        if (index < 0 || index >= book.strings.size()) damaged(sheet, "sharedStrings");
        cell.type = CellType::String;
        cell.string = index;
      } else if (t == "inlineStr") {
        cell.type = CellType::String;
        cell.string = book.strings.add(decodeCellText(itemText(c.child("is"))));
      } else if (t == "str") {
        cell.type = CellType::String;
        cell.string = book.strings.add(decodeCellText(text(v)));
      } else if (t == "b") {
        if (!v) continue;
        cell.type = CellType::Bool;
        // Any nonzero integer counts as true, and the value is stored as 1 or 0.
        cell.number = v.text().as_int() ? 1 : 0;
      } else if (t == "e") {
        if (!v) continue;
        cell.type = CellType::Error;
        // The error text, such as #N/A, goes into the string table and is written back as text,
        // not as a shared string index.
        cell.string = book.strings.add(fromUtf8(text(v)));
      } else if (t == "d") {
        if (!v) continue;
        cell.type = CellType::Number;
        cell.number = isoSerial(text(v), book.date1904);
      } else if (v) {
        cell.type = CellType::Number;
        cell.number = toDouble(text(v));
      }
    }
  }
  // From here on the cells live only in sheet.rows. writeSheet relies on sheetData being empty in
  // the DOM so that it saves as "<sheetData/>".
  data.remove_children();

  if (pugi::xml_node merges = root.child("mergeCells")) {
    for (pugi::xml_node m : merges.children("mergeCell")) {
      const std::string_view ref = m.attribute("ref").value();
      const auto colon = ref.find(':');
      // A reference without a colon names a single cell and is skipped, not rejected. A range that
      // is reversed or out of bounds does reject the sheet.
      if (colon == std::string_view::npos) continue;
      int r1, c1, r2, c2;
      parseRef(ref.substr(0, colon), r1, c1);
      parseRef(ref.substr(colon + 1), r2, c2);
      if (r1 < 1 || c1 < 1 || r2 < r1 || c2 < c1 || r2 > kMaxRow || c2 > kMaxColumn)
        damaged(sheet, "mergeCells");
      sheet.addMerge({r1, c1, r2, c2});
    }
    root.remove_child(merges);
  }

  if (pugi::xml_node breaks = root.child("rowBreaks")) {
    for (pugi::xml_node b : breaks.children("brk")) {
      // The break's id is zero-based, so id 4 means row 5. A result of row 1 or less, or beyond
      // kMaxRow, is dropped. Breaks are stored through sheet.anchor and read back with number() in
      // writeSheet.
      const int row = b.attribute("id").as_int() + 1;
      if (row > 1 && row <= kMaxRow) sheet.breaks.push_back(sheet.anchor(row));
    }
    root.remove_child(breaks);
  }
  // The dimension is dropped on read because writeSheet always recomputes it from the cells.
  if (pugi::xml_node dim = root.child("dimension")) root.remove_child(dim);
}

std::string writeSheet(SheetData& sheet, WorkbookData& book, std::vector<int>& stringUse) {
  pugi::xml_node root = sheet.xml.document_element();

  // Used area.
  int minRow = 0, maxRow = 0, minCol = 0, maxCol = 0;
  for (const auto& row : sheet.rows) {
    for (const Cell& c : row->cells) {
      // A cell counts as used when it has a value or a nonzero style. With cells at B2 and D5 the
      // reference is "B2:D5", a single used cell such as C3 gives "C3", and a sheet with no used
      // cell gives "A1".
      if (c.type == CellType::Empty && c.style == 0) continue;
      if (!minRow) minRow = row->index;
      maxRow = row->index;
      minCol = minCol ? std::min(minCol, c.col) : c.col;
      maxCol = std::max(maxCol, c.col);
    }
  }
  std::string dimension = "A1";
  if (minRow) {
    dimension.clear();
    appendColumnName(dimension, minCol);
    appendInt(dimension, minRow);
    if (maxRow != minRow || maxCol != minCol) {
      dimension += ':';
      appendColumnName(dimension, maxCol);
      appendInt(dimension, maxRow);
    }
  }
  pugi::xml_node dim = worksheetChild(root, "dimension", true);
  if (!dim.attribute("ref")) dim.append_attribute("ref");
  dim.attribute("ref").set_value(dimension.c_str());

  // Columns.
  if (pugi::xml_node old = root.child("cols")) root.remove_child(old);
  {
    pugi::xml_node cols;
    const int n = int(sheet.cols.size());
    // Neighbouring columns with equal ColInfo are merged into one <col> run. For example, columns
    // 1 to 3 alike give min=1 max=3. Runs equal to the default ColInfo are not written, and <cols>
    // is only created for the first run that is.
    for (int i = 0; i < n;) {
      const ColInfo& info = sheet.cols[i];
      int j = i + 1;
      while (j < n && sheet.cols[j] == info) ++j;
      if (!(info == ColInfo{})) {
        if (!cols) cols = worksheetChild(root, "cols", true);
        pugi::xml_node c = cols.append_child("col");
        c.append_attribute("min") = i + 1;
        c.append_attribute("max") = j;
        // A column without a custom width still gets a width attribute, which is the sheet
        // default.
        c.append_attribute("width") = info.width > 0 ? info.width : sheet.defaultColWidth;
        if (info.style >= 0) c.append_attribute("style") = info.style;
        if (info.hidden) c.append_attribute("hidden") = 1;
        if (info.bestFit) c.append_attribute("bestFit") = 1;
        if (info.width > 0) c.append_attribute("customWidth") = 1;
        if (info.outline) c.append_attribute("outlineLevel") = info.outline;
        if (info.collapsed) c.append_attribute("collapsed") = 1;
      }
      i = j;
    }
  }

  pugi::xml_node data = worksheetChild(root, "sheetData", true);
  // Clearing sheetData is what makes the serializer emit the "<sheetData/>" placeholder that is
  // replaced below.
  data.remove_children();

  if (pugi::xml_node old = root.child("mergeCells")) root.remove_child(old);
  const std::vector<Area> mergedAreas = sheet.allMerges();
  if (!mergedAreas.empty()) {
    pugi::xml_node merges = worksheetChild(root, "mergeCells", true);
    merges.append_attribute("count") = int(mergedAreas.size());
    for (const Area& m : mergedAreas) {
      std::string ref;
      appendColumnName(ref, m.col1);
      appendInt(ref, m.row1);
      ref += ':';
      appendColumnName(ref, m.col2);
      appendInt(ref, m.row2);
      merges.append_child("mergeCell").append_attribute("ref") = ref.c_str();
    }
  }

  if (pugi::xml_node old = root.child("rowBreaks")) root.remove_child(old);
  std::vector<int> breaks;
  // Breaks at row 1 are dropped. Breaks are sorted and duplicates removed, so two breaks on the
  // same row are written once, and count equals the number of <brk> elements.
  for (const RowPos& b : sheet.breaks)
    if (b.number() > 1) breaks.push_back(b.number());
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  if (!breaks.empty()) {
    pugi::xml_node rb = worksheetChild(root, "rowBreaks", true);
    rb.append_attribute("count") = int(breaks.size());
    rb.append_attribute("manualBreakCount") = int(breaks.size());
    for (int row : breaks) {
      pugi::xml_node b = rb.append_child("brk");
      b.append_attribute("id") = row - 1;
      b.append_attribute("max") = kMaxColumn - 1;
      b.append_attribute("man") = 1;
    }
  }

  // At this point every element except the rows is in the DOM, and it is serialized once. The rows
  // are then spliced in as text.
  std::string xml = saveXml(sheet.xml);

  std::string rows;
  rows.reserve(sheet.rows.size() * 200);
  for (const auto& rowPtr : sheet.rows) {
    const Row& row = *rowPtr;
    if (row.blank()) continue;
    bool anyCell = false;
    for (const Cell& c : row.cells) anyCell = anyCell || c.type != CellType::Empty || c.style;
    // A row with no used cell is still written, self-closed, when it carries a height, style,
    // hidden flag or outline level.
    if (!anyCell && row.height <= 0 && row.style < 0 && !row.hidden && !row.outline) continue;
    rows += "<row r=\"";
    appendInt(rows, row.index);
    rows += '"';
    if (row.style >= 0) {
      rows += " s=\"";
      appendInt(rows, row.style);
      rows += "\" customFormat=\"1\"";
    }
    if (row.height > 0) {
      rows += " ht=\"";
      appendNumber(rows, row.height);
      rows += "\" customHeight=\"1\"";
    }
    if (row.hidden) rows += " hidden=\"1\"";
    if (row.outline) {
      rows += " outlineLevel=\"";
      appendInt(rows, row.outline);
      rows += '"';
    }
    if (row.collapsed) rows += " collapsed=\"1\"";
    if (!anyCell) {
      rows += "/>";
      continue;
    }
    rows += '>';
    for (const Cell& c : row.cells) {
      if (c.type == CellType::Empty && c.style == 0) continue;
      rows += "<c r=\"";
      appendColumnName(rows, c.col);
      appendInt(rows, row.index);
      rows += '"';
      if (c.style) {
        rows += " s=\"";
        appendInt(rows, c.style);
        rows += '"';
      }
      // In every case but Empty, the type and value are followed by the closing </c>. For Empty,
      // the `continue` applies to the cell loop, so a styled empty cell is written self-closed and
      // skips that closing tag.
      switch (c.type) {
        case CellType::Empty:
          rows += "/>";
          continue;
        case CellType::Number:
          rows += "><v>";
          appendNumber(rows, c.number);
          rows += "</v>";
          break;
        case CellType::String:
          rows += " t=\"s\"><v>";
          // The string index written is stringUse[c.string], the position the caller gave this
          // string, not its index in book.strings.
          appendInt(rows, stringUse[c.string]);
          rows += "</v>";
          break;
        case CellType::Bool:
          rows += c.number ? " t=\"b\"><v>1</v>" : " t=\"b\"><v>0</v>";
          break;
        case CellType::Error:
          rows += " t=\"e\"><v>";
          appendEscaped(rows, utf8(book.strings.text(c.string)));
          rows += "</v>";
          break;
        case CellType::Formula:
          // Only array formulas keep their t and ref. A cell that was read from a shared formula
          // is written with its own text from renderFormula.
          if (c.formula->arrayRef.empty()) {
            rows += "><f>";
          } else {
            rows += "><f t=\"array\" ref=\"";
            appendEscaped(rows, c.formula->arrayRef, true);
            rows += "\">";
          }
          appendEscaped(rows, renderFormula(*c.formula, &sheet));
          rows += "</f>";
          break;
      }
      rows += "</c>";
    }
    rows += "</row>";
  }
  const std::string empty = "<sheetData/>";
  const auto at = xml.find(empty);
  // If the saved XML does not contain the exact text "<sheetData/>", the rows have nowhere to go,
  // and the save fails with an error instead of writing a sheet without cells.
  if (at == std::string::npos) throw Error(QStringLiteral("Не удается записать лист."));
  xml.replace(at, empty.size(), "<sheetData>" + rows + "</sheetData>");
  return xml;
}

}  // namespace xlsx::detail

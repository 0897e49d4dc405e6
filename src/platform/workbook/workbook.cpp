// The workbook: reading the package, writing it back, and its sheets.

#include "platform/workbook/workbook.h"

#include "platform/workbook/detail.h"
#include "platform/workbook/xmltext.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sstream>

namespace xlsx {

using namespace detail;

namespace {

const char* const kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// The relationships namespace, matched by URI in relPrefix; when the root has no binding for it,
// relPrefix binds it to "r".
const char* const kRelNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The order the workbook root's children must keep. workbookChild uses a name's place in this list
// to insert a missing child before the first existing child that ranks later, so the saved
// workbook keeps schema order.
const char* const kWorkbookOrder[] = {"fileVersion",    "fileSharing",
                                      "workbookPr",     "workbookProtection",
                                      "bookViews",      "sheets",
                                      "functionGroups", "externalReferences",
                                      "definedNames",   "calcPr",
                                      "oleSize",        "customWorkbookViews",
                                      "pivotCaches",    "smartTagPr",
                                      "smartTagTypes",  "webPublishing",
                                      "fileRecoveryPr", "webPublishObjects",
                                      "extLst"};

// Returns the existing child of that name, or creates one in order. Example: asking for calcPr
// (rank 9) in a root holding sheets then extLst: sheets (5) ranks earlier and is passed over,
// extLst (18) ranks later, so calcPr is inserted before extLst. A name not in the list gets a rank
// equal to the list size, so nothing ranks later and it is appended.
pugi::xml_node workbookChild(pugi::xml_node root, const char* name) {
  if (pugi::xml_node found = root.child(name)) return found;
  std::size_t rank = std::size(kWorkbookOrder);
  for (std::size_t i = 0; i < std::size(kWorkbookOrder); ++i)
    if (std::strcmp(kWorkbookOrder[i], name) == 0) rank = i;
  for (pugi::xml_node c : root.children())
    for (std::size_t i = rank + 1; i < std::size(kWorkbookOrder); ++i)
      if (std::strcmp(c.name(), kWorkbookOrder[i]) == 0) return root.insert_child_before(name, c);
  // No later-ranked child exists, so appending keeps the order.
  return root.append_child(name);
}

// Overwrites the attribute when present, otherwise adds it, so repeated calls never leave the
// element with the same attribute twice.
void setAttr(pugi::xml_node n, const char* name, const char* value) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) a = n.append_attribute(name);
  a.set_value(value);
}

// Throws Error with the reason appended to a fixed message; it is noreturn, so callers need
// nothing after it.
[[noreturn]] void damaged(const QString& why) {
  throw Error(QStringLiteral("Файл книги поврежден: %1").arg(why));
}

// The prefix the root binds to the relationships namespace ("r" as a rule).
std::string relPrefix(pugi::xml_node root) {
  // Matches on the namespace URI, not on the prefix, so a workbook that binds relationships to
  // another prefix is read and written with that prefix.
  for (pugi::xml_attribute a : root.attributes()) {
    const std::string_view name = a.name();
    if (name.starts_with("xmlns:") && std::string_view(a.value()) == kRelNamespace)
      return std::string(name.substr(6));
  }
  // No binding was found: xmlns:r is declared on the root, which changes the held document, so the
  // r:id attributes written later resolve.
  root.append_attribute("xmlns:r") = kRelNamespace;
  return "r";
}

// The workbook part of a new book. Its single sheet's r:id rId1 matches the first relationship
// that create writes through relsXml, and fullCalcOnLoad asks for formulas to be recomputed on
// opening.
const char* const kEmptyWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<workbookPr/><bookViews><workbookView/></bookViews>)"
    R"(<sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets>)"
    R"(<calcPr fullCalcOnLoad="1"/></workbook>)";

// The worksheet that create and addSheet start from. addSheet strips its tabSelected, so only the
// first sheet of a new book is selected.
const char* const kEmptySheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)"
    R"(<sheetFormatPr defaultRowHeight="12.75"/><sheetData/>)"
    R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
    R"(</worksheet>)";

// An empty shared string table; saveAs replaces it with the strings that the cells use.
const char* const kEmptyStrings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="0" )"
    R"(uniqueCount="0"/>)";

// The extended properties part that create writes and links from the package relationships.
const char* const kAppProperties =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" )"
    R"(xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
    R"(<Application>Ведомир</Application><DocSecurity>0</DocSecurity>)"
    R"(<ScaleCrop>false</ScaleCrop><LinksUpToDate>false</LinksUpToDate>)"
    R"(<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>)"
    R"(</Properties>)";

// Builds a relationships part whose ids are numbered rId1, rId2, ... in the order given. Types and
// targets are inserted as given, without XML escaping; the callers pass fixed type URIs and plain
// paths.
std::string relsXml(const std::vector<std::pair<std::string, std::string>>& rels) {
  std::string out =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  int n = 0;
  for (const auto& [type, target] : rels)
    out += "<Relationship Id=\"rId" + std::to_string(++n) + "\" Type=\"" + type + "\" Target=\"" +
           target + "\"/>";
  return out + "</Relationships>";
}

// Appends each si to the table in document order, because cells refer to shared strings by
// position. A plain item (a t and no r runs) is added with its text only. A rich item gets its
// runs' text joined as the cell text and keeps its whole si element as raw XML, which saveAs
// writes back unchanged.
void readSharedStrings(WorkbookData& d, const std::string& xml) {
  pugi::xml_document doc;
  // parse_ws_pcdata_single keeps a text node that is only whitespace, so a string made of spaces
  // is not read as empty.
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                       pugi::encoding_utf8))
    damaged(QStringLiteral("не читается sharedStrings.xml"));
  for (pugi::xml_node si : doc.document_element().children("si")) {
    if (pugi::xml_node t = si.child("t"); t && !si.child("r")) {
      d.strings.addRich(decodeCellText(t.text().get()), {});
      continue;
    }
    std::string plain;
    // Only the r runs contribute. An si holding both a direct t and runs takes this path, and its
    // direct t is left out of the plain text.
    for (pugi::xml_node r : si.children("r")) plain += r.child("t").text().get();
    // Collects pugixml's output into a string so that the si element can be stored verbatim.
    struct Writer : pugi::xml_writer {
      std::string out;
      void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
      }
    } w;
    // format_raw adds no indentation or newlines, so the text inside the runs stays exactly as
    // read.
    si.print(w, "", pugi::format_raw);
    d.strings.addRich(decodeCellText(plain), std::move(w.out));
  }
}

// The colours of the theme, which the formats of a workbook drawn in a spreadsheet program
// often refer to instead of giving the colour.
void readThemeColours(WorkbookData& d, const std::string& xml) {
  pugi::xml_document doc;
  // A theme that does not parse is skipped without error, unlike the workbook and the shared
  // strings, which are reported as damage.
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) return;
  pugi::xml_node scheme;
  // Names are matched by suffix, so any namespace prefix on themeElements and clrScheme works; if
  // several clrScheme elements match, the last one wins.
  for (pugi::xml_node n : doc.document_element().children())
    if (std::string_view(n.name()).ends_with("themeElements"))
      for (pugi::xml_node c : n.children())
        if (std::string_view(c.name()).ends_with("clrScheme")) scheme = c;
  std::vector<QString> colours;
  // Each child of the scheme gives one entry, in order, even when it holds no colour, so an
  // entry's position is its place in the scheme. A missing scheme gives an empty list.
  for (pugi::xml_node c : scheme.children()) {
    QString rgb;
    for (pugi::xml_node v : c.children()) {
      const std::string_view kind = v.name();
      // srgbClr gives its colour in val, while sysClr gives the last resolved colour in lastClr.
      // The value is upper-cased, so ffc000 becomes FFC000.
      if (kind.ends_with("srgbClr")) rgb = QString::fromLatin1(v.attribute("val").value());
      if (kind.ends_with("sysClr")) rgb = QString::fromLatin1(v.attribute("lastClr").value());
    }
    colours.push_back(rgb.toUpper());
  }
  d.styles.setThemeColours(std::move(colours));
}

// Parts that no relationship reaches any more are dropped, with the relationships of parts
// that are gone.
void collectGarbage(Package& pkg) {
  // Walks the relationship graph breadth-first from the package root (source ""). The content
  // types part and the root relationships part are always kept, as is every reached part and the
  // relationships part of every visited source; all other parts are removed.
  std::set<std::string> keep = {"[Content_Types].xml", Package::relsPart("")};
  std::deque<std::string> queue = {""};
  std::set<std::string> seen = {""};
  while (!queue.empty()) {
    const std::string source = queue.front();
    queue.pop_front();
    keep.insert(Package::relsPart(source));
    for (const Relationship& r : pkg.relationships(source)) {
      // External targets are not parts of the package.
      if (r.external) continue;
      const std::string part = Package::resolve(source, r.target);
      // Missing targets are not followed. seen stops cycles and repeat visits when several parts
      // link to the same part.
      if (!pkg.has(part) || seen.count(part)) continue;
      seen.insert(part);
      keep.insert(part);
      queue.push_back(part);
    }
  }
  for (const std::string& part : pkg.partNames())
    if (!keep.count(part)) pkg.remove(part);
}

// Finds an unused name shaped like the given one. Trailing digits are cut from the stem, then
// numbers from 1 are appended until a name is free. Example: xl/worksheets/sheet3.xml, with sheet1
// to sheet3 present, gives xl/worksheets/sheet4.xml; xl/styles.xml gives xl/styles1.xml even when
// styles.xml is free.
std::string freePartName(const Package& pkg, const std::string& like) {
  const auto slash = like.rfind('/');
  auto dot = like.rfind('.');
  // A dot before the last slash, as in a.d/part, belongs to a folder and is not taken as the
  // extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = like.size();
  std::string stem = like.substr(0, dot);
  const std::string ext = like.substr(dot);
  while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) stem.pop_back();
  for (int n = 1;; ++n) {
    std::string name = stem + std::to_string(n) + ext;
    if (!pkg.has(name)) return name;
  }
}

// The parts a sheet's relationships reach, copied for a copy of the sheet; pictures are shared.
void copyRelatedParts(Package& pkg, const std::string& from, const std::string& to) {
  // Works on a copy of the source's relationships and points their targets at the new part.
  // External links stay as they are, and images are retargeted to the same image file. Every other
  // existing part is duplicated under a free name, given the original's content type override if
  // it has one, and has its own relationships copied recursively.
  std::vector<Relationship> rels = pkg.relationships(from);
  for (Relationship& r : rels) {
    if (r.external || r.type.ends_with("/image")) {
      if (!r.external) r.target = Package::relativeTarget(to, Package::resolve(from, r.target));
      continue;
    }
    const std::string part = Package::resolve(from, r.target);
    // A relationship to a missing part is kept with its target text unchanged.
    if (!pkg.has(part)) continue;
    const std::string copy = freePartName(pkg, part);
    pkg.set(copy, pkg.data(part));
    const std::string type = pkg.contentType(part);
    if (!type.empty()) pkg.setOverride(copy, type);
    copyRelatedParts(pkg, part, copy);
    r.target = Package::relativeTarget(to, copy);
  }
  // When the source has no relationships, no relationships part is written for the copy.
  if (!rels.empty()) pkg.setRelationships(to, rels);
}

// Refuses a name that is blank after trimming, longer than 31 characters, starts or ends with an
// apostrophe, or contains any of [ ] : * ? / \. Example: "Q1/Q2" fails on the slash.
void validateName(const QString& name) {
  static const QString forbidden = QStringLiteral("[]:*?/\\");
  bool bad = name.trimmed().isEmpty() || name.size() > 31 || name.startsWith(u'\'') ||
             name.endsWith(u'\'');
  for (QChar c : name) bad = bad || forbidden.contains(c);
  if (bad) throw Error(QStringLiteral("Недопустимое имя листа \"%1\".").arg(name));
}

}  // namespace

// --- detail ---

namespace detail {

// Returns the index of an entry already looked up by this text, so adding the same text twice
// gives one index. Otherwise a plain entry is appended and recorded in the lookup.
int StringTable::add(const QString& text) {
  if (const auto it = index_.constFind(text); it != index_.constEnd()) return it.value();
  const int i = int(items_.size());
  items_.push_back({text, {}});
  index_.insert(text, i);
  return i;
}

// Always appends, even when the text is already present, because entries read from a file must
// stay at the index the sheets use. A plain entry goes into the lookup only if its text is new, so
// add keeps returning the first index. Rich entries never enter the lookup, so add never reuses
// them for plain text.
int StringTable::addRich(const QString& text, std::string xml) {
  if (xml.empty()) {
    // Kept at its place: the sheets refer to the shared strings by their order.
    const int i = int(items_.size());
    items_.push_back({text, {}});
    if (!index_.contains(text)) index_.insert(text, i);
    return i;
  }
  const int i = int(items_.size());
  items_.push_back({text, std::move(xml)});
  return i;
}

// Compares case-insensitively, so Sheet1 and SHEET1 count as the same name; setName, addSheet and
// the naming of copies rely on this to refuse duplicates. Returns the data, or null when no sheet
// matches.
SheetData* WorkbookData::findSheet(const QString& name) const {
  for (const auto& s : sheets)
    if (s->d_->name.compare(name, Qt::CaseInsensitive) == 0) return s->d_.get();
  return nullptr;
}

// Gives the zero-based position by pointer identity, or -1 when the data belongs to no listed
// sheet; Workbook::indexOf adds one to it.
int WorkbookData::indexOf(const SheetData* sheet) const {
  for (std::size_t i = 0; i < sheets.size(); ++i)
    if (sheets[i]->d_.get() == sheet) return int(i);
  return -1;
}

// Sets the back pointer from the data to its Sheet, which Workbook::findSheet uses to return the
// Sheet. The new sheet is not put in the list; the caller inserts it.
std::unique_ptr<Sheet> WorkbookData::newSheet() {
  std::unique_ptr<Sheet> s(new Sheet(*this));
  s->d_->owner = s.get();
  return s;
}

namespace {

// Fills WorkbookData from a package already held in memory. It finds the office document through
// the root relationships and parses it, then reads styles, shared strings and theme before any
// sheet, since readSheet receives the whole WorkbookData. Formulas are parsed only after every
// sheet exists, so references to later sheets can resolve. Defined names are read last and removed
// from the kept XML.
void load(WorkbookData& d) {
  Package& pkg = d.package;
  std::string officeDocument;
  for (const Relationship& r : pkg.relationships(""))
    if (r.type == reltype::kOfficeDocument) officeDocument = Package::resolve("", r.target);
  if (officeDocument.empty() || !pkg.has(officeDocument))
    damaged(QStringLiteral("не найдена книга в пакете"));
  d.workbookPart = officeDocument;
  const std::string& xml = pkg.data(officeDocument);
  if (!d.workbookXml.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
    damaged(QStringLiteral("не читается workbook.xml"));
  pugi::xml_node root = d.workbookXml.document_element();
  if (std::string_view(root.name()) != "workbook")
    damaged(QStringLiteral("книга в неизвестном формате"));
  // date1904 is false when workbookPr or its attribute is absent.
  d.date1904 = root.child("workbookPr").attribute("date1904").as_bool();

  const std::vector<Relationship> rels = pkg.relationships(officeDocument);
  for (const Relationship& r : rels) {
    const std::string part = Package::resolve(officeDocument, r.target);
    if (r.type == reltype::kStyles && pkg.has(part)) d.styles.load(pkg.data(part));
    if (r.type == reltype::kSharedStrings && pkg.has(part)) readSharedStrings(d, pkg.data(part));
    if (r.type.ends_with("/theme") && pkg.has(part)) readThemeColours(d, pkg.data(part));
  }

  // The id attribute's name follows the file's binding; for example, it is x:id when the root
  // binds relationships to x.
  const std::string prefix = relPrefix(root);
  const std::string idAttr = prefix + ":id";
  std::vector<std::pair<SheetData*, std::vector<PendingFormula>>> pending;
  for (pugi::xml_node s : root.child("sheets").children("sheet")) {
    const std::string id = s.attribute(idAttr.c_str()).value();
    const auto rel =
        std::find_if(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == id; });
    const QString name = QString::fromUtf8(s.attribute("name").value());
    if (rel == rels.end()) damaged(QStringLiteral("нет листа \"%1\"").arg(name));
    // Chart sheets and other sheet kinds are refused with an Error, not reported as damage.
    if (rel->type != reltype::kWorksheet)
      throw Error(QStringLiteral("Лист \"%1\" не является листом с ячейками: такие книги не "
                                 "поддерживаются.")
                      .arg(name));
    d.sheets.push_back(d.newSheet());
    // The data of the sheet just pushed, so every field below belongs to the new sheet.
    SheetData& sd = d.data(int(d.sheets.size()) - 1);
    sd.name = name;
    sd.sheetId = s.attribute("sheetId").as_int();
    sd.relId = id;
    sd.state = s.attribute("state").value();
    sd.part = Package::resolve(officeDocument, rel->target);
    // readSheet fills pending.back().second with this sheet's formulas, which stay unparsed until
    // every sheet is loaded.
    pending.push_back({&sd, {}});
    readSheet(sd, pkg.data(sd.part), d, pending.back().second);
  }
  if (d.sheets.empty()) damaged(QStringLiteral("в книге нет листов"));

  for (auto& [sheet, formulas] : pending) {
    struct Master {
      int row;
      int col;
      Formula formula;
    };
    std::map<std::string, Master> masters;
    // First pass: each shared formula's master (a cell with both an si index and text) is parsed
    // once and remembered with its position.
    for (const PendingFormula& p : formulas)
      if (!p.sharedIndex.empty() && !p.text.empty())
        masters[p.sharedIndex] = {p.row->index, p.col, parseFormula(p.text, sheet, d)};
    for (const PendingFormula& p : formulas) {
      Cell* cell = p.row->find(p.col);
      auto f = std::make_shared<Formula>();
      // A follower with only an si index gets the master's formula shifted by its own offset: with
      // the master at row 2, column 3 and the follower at row 5, column 3, the shift is 3 rows and
      // 0 columns. A follower without a master becomes an empty cell. A master copies its parsed
      // formula instead of parsing it again.
      if (!p.sharedIndex.empty() && p.text.empty()) {
        const auto m = masters.find(p.sharedIndex);
        if (m == masters.end()) {
          cell->type = CellType::Empty;
          continue;
        }
        *f = translateFormula(m->second.formula, sheet, sheet, p.row->index - m->second.row,
                              p.col - m->second.col);
      } else if (!p.sharedIndex.empty()) {
        *f = masters[p.sharedIndex].formula;
      } else {
        *f = parseFormula(p.text, sheet, d);
      }
      // Each cell gets its own Formula object even within a shared group, so later changes to one
      // cell's formula touch no other cell.
      if (p.array) f->arrayRef = p.arrayRef;
      cell->formula = std::move(f);
    }
  }

  if (pugi::xml_node names = root.child("definedNames")) {
    for (pugi::xml_node n : names.children("definedName")) {
      DefinedName dn;
      dn.name = QString::fromUtf8(n.attribute("name").value());
      for (pugi::xml_attribute a : n.attributes()) {
        const std::string_view an = a.name();
        if (an == "name") continue;
        if (an == "localSheetId") {
          // localSheetId is a zero-based position; a missing or out-of-range value leaves the name
          // global.
          const int i = a.as_int(-1);
          if (i >= 0 && i < int(d.sheets.size())) dn.local = &d.data(i);
          continue;
        }
        // Every other attribute is kept as a text pair and written back as it was.
        dn.attributes.emplace_back(a.name(), a.value());
      }
      dn.formula = parseFormula(n.text().get(), nullptr, d);
      d.names.push_back(std::move(dn));
    }
    // The element is removed so that saveAs rebuilds it from names alone.
    root.remove_child(names);
  }
}

}  // namespace

}  // namespace detail

// --- Sheet basics ---

Sheet::Sheet(detail::WorkbookData& book) : book_(book), d_(std::make_unique<detail::SheetData>()) {}
// Defaulted in this file, where SheetData is complete, as the unique_ptr's deleter needs.
Sheet::~Sheet() = default;

QString Sheet::name() const {
  return d_->name;
}

// Validates first, then refuses a name held by another sheet in any case. Renaming a sheet to a
// different case of its own name is allowed.
void Sheet::setName(const QString& name) {
  validateName(name);
  if (SheetData* other = book_.findSheet(name); other && other != d_.get())
    throw Error(QStringLiteral("Лист с именем \"%1\" уже есть в книге.").arg(name));
  d_->name = name;
}

// --- Workbook ---

Workbook::Workbook() : d_(std::make_unique<WorkbookData>()) {}
// Defaulted here, where WorkbookData is complete, so the unique_ptr member can be moved and
// destroyed.
Workbook::Workbook(Workbook&& other) noexcept = default;
Workbook& Workbook::operator=(Workbook&& other) noexcept = default;
Workbook::~Workbook() = default;

// The path is stored absolute, so save writes to the same file even if the current directory
// changes later.
Workbook Workbook::open(const QString& path) {
  Workbook wb;
  wb.d_->path = QFileInfo(path).absoluteFilePath();
  wb.d_->package.read(path);
  load(*wb.d_);
  return wb;
}

// Builds a minimal package in memory and runs load on it, so a new book follows the same path as
// an opened one. readContentTypes runs after the empty types part is set, so the defaults and
// overrides that follow are added to it. The path stays empty, so save throws until saveAs is
// used.
Workbook Workbook::create() {
  Workbook wb;
  Package& pkg = wb.d_->package;
  pkg.set("[Content_Types].xml",
          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
  pkg.readContentTypes();
  pkg.setDefault("rels", ctype::kRelationships);
  pkg.setDefault("xml", "application/xml");
  pkg.setOverride("xl/workbook.xml", ctype::kWorkbook);
  pkg.setOverride("xl/worksheets/sheet1.xml", ctype::kWorksheet);
  pkg.setOverride("xl/styles.xml", ctype::kStyles);
  pkg.setOverride("xl/sharedStrings.xml", ctype::kSharedStrings);
  pkg.setOverride("docProps/app.xml", ctype::kExtendedProperties);
  pkg.set("_rels/.rels", relsXml({{reltype::kOfficeDocument, "xl/workbook.xml"},
                                  {reltype::kExtendedProperties, "docProps/app.xml"}}));
  pkg.set("docProps/app.xml", kAppProperties);
  pkg.set("xl/_rels/workbook.xml.rels", relsXml({{reltype::kWorksheet, "worksheets/sheet1.xml"},
                                                 {reltype::kStyles, "styles.xml"},
                                                 {reltype::kSharedStrings, "sharedStrings.xml"}}));
  pkg.set("xl/workbook.xml", kEmptyWorkbook);
  pkg.set("xl/worksheets/sheet1.xml", kEmptySheet);
  pkg.set("xl/styles.xml", Styles().save());
  pkg.set("xl/sharedStrings.xml", kEmptyStrings);
  load(*wb.d_);
  return wb;
}

QString Workbook::path() const {
  return d_->path;
}

// Throws when the book has no path yet, as for a book made by create.
void Workbook::save() {
  if (d_->path.isEmpty())
    throw Error(QStringLiteral("Книга еще не сохранялась: не задано имя файла."));
  saveAs(d_->path);
}

// Rewrites the package from the in-memory data: shared strings rebuilt from use, workbook
// relationships, styles, sheets and workbook XML. Unreachable parts are then dropped and the
// content types written before packing. QSaveFile replaces the target only on a successful commit,
// and the stored path changes only after that.
void Workbook::saveAs(const QString& path) {
  WorkbookData& d = *d_;
  Package& pkg = d.package;

  // Shared strings: those the cells use, in the order of their first use.
  std::vector<int> use(std::size_t(d.strings.size()), -1);
  // use maps an old string index to its new one, with -1 for strings no cell uses; writeSheet
  // receives it to renumber cells. Example: if cells use strings 4, 1, 4 in that order, order is
  // [4, 1], use[4] = 0, use[1] = 1, uses is 3 and uniqueCount is 2.
  std::vector<int> order;
  int uses = 0;
  for (const auto& s : d.sheets)
    for (const auto& row : s->d_->rows)
      for (const Cell& c : row->cells)
        if (c.type == CellType::String) {
          if (use[c.string] < 0) {
            use[c.string] = int(order.size());
            order.push_back(c.string);
          }
          ++uses;
        }
  std::string sst =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
      std::to_string(uses) + "\" uniqueCount=\"" + std::to_string(order.size()) + "\">";
  for (int i : order) {
    // A rich entry is written as its stored si element. A plain entry is encoded, escaped and
    // given xml:space="preserve" when needsPreserve asks for it.
    if (!d.strings.rich(i).empty()) {
      sst += d.strings.rich(i);
      continue;
    }
    const std::string text = encodeCellText(d.strings.text(i));
    sst += needsPreserve(text) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
    appendEscaped(sst, text);
    sst += "</t></si>";
  }
  sst += "</sst>";

  // The workbook's relationships: sheets in their order, styles and strings; no calculation
  // chain (the program recomputes every formula when it opens the book).
  std::vector<Relationship> rels;
  std::string stylesPart, stringsPart;
  // Old worksheet and calcChain relationships are dropped and rebuilt; every other relationship is
  // kept with its id.
  for (const Relationship& r : pkg.relationships(d.workbookPart)) {
    const std::string part = Package::resolve(d.workbookPart, r.target);
    if (r.type == reltype::kWorksheet || r.type == reltype::kCalcChain) continue;
    if (r.type == reltype::kStyles) stylesPart = part;
    if (r.type == reltype::kSharedStrings) stringsPart = part;
    rels.push_back(r);
  }
  // dir is the workbook's folder with its slash, e.g. xl/ for xl/workbook.xml, or empty at the
  // package root.
  const std::string dir = d.workbookPart.substr(0, d.workbookPart.rfind('/') + 1);
  // A workbook without a styles or strings part gets one under a free name, such as
  // xl/styles1.xml, with a new relationship.
  if (stylesPart.empty()) {
    stylesPart = freePartName(pkg, dir + "styles.xml");
    rels.push_back({freeRelationshipId(rels), reltype::kStyles,
                    Package::relativeTarget(d.workbookPart, stylesPart), false});
  }
  if (stringsPart.empty()) {
    stringsPart = freePartName(pkg, dir + "sharedStrings.xml");
    rels.push_back({freeRelationshipId(rels), reltype::kSharedStrings,
                    Package::relativeTarget(d.workbookPart, stringsPart), false});
  }
  // A sheet keeps its id unless the id is empty or already taken by a kept relationship or an
  // earlier sheet; then freeRelationshipId picks a new one.
  std::set<std::string> ids;
  for (const auto& r : rels) ids.insert(r.id);
  for (const auto& s : d.sheets) {
    SheetData& sd = *s->d_;
    if (sd.relId.empty() || ids.count(sd.relId)) sd.relId = freeRelationshipId(rels);
    ids.insert(sd.relId);
    rels.push_back(
        {sd.relId, reltype::kWorksheet, Package::relativeTarget(d.workbookPart, sd.part), false});
  }
  pkg.setRelationships(d.workbookPart, rels);

  // Each part written here gets an override, so even parts created under new names carry their
  // content type.
  pkg.set(stylesPart, d.styles.save());
  pkg.setOverride(stylesPart, ctype::kStyles);
  pkg.set(stringsPart, std::move(sst));
  pkg.setOverride(stringsPart, ctype::kSharedStrings);
  for (const auto& s : d.sheets) {
    pkg.set(s->d_->part, writeSheet(*s->d_, d, use));
    pkg.setOverride(s->d_->part, ctype::kWorksheet);
  }

  pugi::xml_node root = d.workbookXml.document_element();
  const std::string prefix = relPrefix(root);
  pugi::xml_node sheets = workbookChild(root, "sheets");
  // The sheets list is rebuilt from scratch in the current order.
  sheets.remove_children();
  for (const auto& s : d.sheets) {
    const SheetData& sd = *s->d_;
    pugi::xml_node n = sheets.append_child("sheet");
    n.append_attribute("name") = sd.name.toStdString().c_str();
    n.append_attribute("sheetId") = sd.sheetId;
    if (!sd.state.empty()) n.append_attribute("state") = sd.state.c_str();
    n.append_attribute((prefix + ":id").c_str()) = sd.relId.c_str();
  }
  // Any definedNames element is removed, then rebuilt only when names exist, so deleting every
  // name leaves no empty element.
  if (pugi::xml_node old = root.child("definedNames")) root.remove_child(old);
  if (!d.names.empty()) {
    pugi::xml_node names = workbookChild(root, "definedNames");
    for (const DefinedName& dn : d.names) {
      pugi::xml_node n = names.append_child("definedName");
      n.append_attribute("name") = dn.name.toStdString().c_str();
      // localSheetId is the owner's zero-based position at save time, so it follows moves, copies
      // and deletions.
      if (dn.local) n.append_attribute("localSheetId") = d.indexOf(dn.local);
      for (const auto& [k, v] : dn.attributes) n.append_attribute(k.c_str()) = v.c_str();
      n.text().set(renderFormula(dn.formula, nullptr).c_str());
    }
  }
  // Forces recalculation on opening, since no calculation chain is written.
  setAttr(workbookChild(root, "calcPr"), "fullCalcOnLoad", "1");
  // activeTab or firstSheet past the last sheet is reset to 0; for example, activeTab 3 in a book
  // now holding 2 sheets.
  for (pugi::xml_node v : root.child("bookViews").children("workbookView")) {
    if (v.attribute("activeTab").as_int() >= int(d.sheets.size())) setAttr(v, "activeTab", "0");
    if (v.attribute("firstSheet").as_int() >= int(d.sheets.size())) setAttr(v, "firstSheet", "0");
  }
  pkg.set(d.workbookPart, saveXml(d.workbookXml));
  // An override is added only if the workbook part has no content type yet.
  if (pkg.contentType(d.workbookPart).empty()) pkg.setOverride(d.workbookPart, ctype::kWorkbook);

  // Runs after every relationship is set, so parts of deleted sheets and a dropped calcChain
  // become unreachable and go, and before the content types are written.
  collectGarbage(pkg);
  pkg.writeContentTypes();
  const std::string bytes = pkg.write();

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw Error(QStringLiteral("Не удается записать файл %1: %2")
                    .arg(QDir::toNativeSeparators(path), file.errorString()));
  // A short write or a failed commit throws and leaves any existing file untouched.
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.commit())
    throw Error(QStringLiteral("Не удается записать файл %1: %2")
                    .arg(QDir::toNativeSeparators(path), file.errorString()));
  d.path = QFileInfo(path).absoluteFilePath();
}

int Workbook::sheetCount() const {
  return int(d_->sheets.size());
}

// Numbers are one-based here, unlike the zero-based list; a number out of range throws.
Sheet& Workbook::sheet(int index) {
  if (index < 1 || index > sheetCount())
    throw Error(QStringLiteral("В книге нет листа номер %1.").arg(index));
  return *d_->sheets[index - 1];
}

const Sheet& Workbook::sheet(int index) const {
  // The const overload reuses the non-const one, which changes nothing.
  return const_cast<Workbook*>(this)->sheet(index);
}

Sheet* Workbook::findSheet(const QString& name) {
  SheetData* s = d_->findSheet(name);
  return s ? s->owner : nullptr;
}

int Workbook::indexOf(const Sheet& sheet) const {
  // Adding one turns the zero-based position into the one-based number, and -1 (not found) into 0.
  return d_->indexOf(sheet.d_.get()) + 1;
}

// Copying after sheet 2 inserts before sheet 3; copying after the last sheet gives sheetCount() +
// 1, which copySheetBefore accepts as the end.
int Workbook::copySheetAfter(int index, int after) {
  return copySheetBefore(index, after + 1);
}

// Builds an independent copy: a new name and sheetId, a free part name reserved at once, the kept
// XML and columns, the rows and cells with formulas translated, merges, breaks, related parts, and
// duplicates of the names local to the source. The copy is inserted last, so d.sheets holds only
// the old sheets while names and ids are chosen.
int Workbook::copySheetBefore(int index, int before) {
  WorkbookData& d = *d_;
  // Calling sheet(index) first rejects a bad source number with Error.
  const SheetData& src = *sheet(index).d_;
  if (before < 1 || before > sheetCount() + 1)
    throw Error(QStringLiteral("В книге нет листа номер %1.").arg(before));
  std::unique_ptr<Sheet> copy = d.newSheet();
  SheetData& dst = *copy->d_;

  // Names are tried as base (2), base (3), ..., with the base cut so the result fits 31
  // characters: a 30-character name becomes its first 27 characters plus " (2)".
  QString base = src.name;
  QString name;
  for (int n = 2;; ++n) {
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    name = base.left(31 - suffix.size()) + suffix;
    if (!d.findSheet(name)) break;
  }
  dst.name = name;
  int maxId = 0;
  for (const auto& s : d.sheets) maxId = std::max(maxId, s->d_->sheetId);
  dst.sheetId = maxId + 1;
  dst.part = freePartName(d.package, src.part);
  // An empty part reserves the name, so copyRelatedParts and later copies do not receive it from
  // freePartName.
  d.package.set(dst.part, {});  // reserves the name
  dst.state = src.state;
  dst.defaultRowHeight = src.defaultRowHeight;
  dst.defaultColWidth = src.defaultColWidth;
  dst.cols = src.cols;
  // Copies the source's worksheet XML, then clears tabSelected so that the copy does not appear
  // selected alongside the source.
  dst.xml.reset(src.xml);
  for (pugi::xml_node v : dst.xml.document_element().child("sheetViews").children("sheetView"))
    v.remove_attribute("tabSelected");

  for (const auto& row : src.rows) {
    // rowAt creates each row in the copy. Cells are copied by value, so their Formula pointers are
    // shared with the source until the next loop replaces them.
    Row* r = dst.rowAt(row->index);
    r->height = row->height;
    r->style = row->style;
    r->hidden = row->hidden;
    r->outline = row->outline;
    r->collapsed = row->collapsed;
    r->cells = row->cells;
  }
  // Each formula gets its own object, translated from the source sheet to the copy with a zero
  // offset, instead of sharing the source's object.
  for (const auto& row : dst.rows)
    for (Cell& c : row->cells)
      if (c.formula)
        c.formula = std::make_shared<Formula>(translateFormula(*c.formula, &src, &dst, 0, 0));
  dst.tallestMerge = src.tallestMerge;
  for (const Area& m : src.allMerges()) dst.addMerge(m);
  // Page breaks are anchored again in the copy by their row numbers.
  for (const RowPos& b : src.breaks) dst.breaks.push_back(dst.anchor(b.number()));
  copyRelatedParts(d.package, src.part, dst.part);

  std::vector<DefinedName> added;
  // The copies are collected in added first, because pushing into d.names while iterating over it
  // could invalidate the loop.
  for (const DefinedName& dn : d.names) {
    if (dn.local != &src) continue;
    DefinedName c = dn;
    c.local = &dst;
    c.formula = translateFormula(
        dn.formula, &src, &dst, [](int n) { return n; }, [](int c) { return c; }, true);
    added.push_back(std::move(c));
  }
  for (auto& dn : added) d.names.push_back(std::move(dn));

  d.sheets.insert(d.sheets.begin() + (before - 1), std::move(copy));
  return before;
}

// Appends a sheet built from the empty template, with the name checked as in setName and a sheetId
// one above the largest. Its part name is derived from the first sheet's part, e.g.
// xl/worksheets/sheet4.xml when sheet1 to sheet3 exist. Returns the new sheet's one-based number,
// which equals the new count.
int Workbook::addSheet(const QString& name) {
  WorkbookData& d = *d_;
  validateName(name);
  if (d.findSheet(name))
    throw Error(QStringLiteral("Лист с именем \"%1\" уже есть в книге.").arg(name));
  std::unique_ptr<Sheet> sheet = d.newSheet();
  SheetData& sd = *sheet->d_;
  sd.name = name;
  int maxId = 0;
  for (const auto& s : d.sheets) maxId = std::max(maxId, s->d_->sheetId);
  sd.sheetId = maxId + 1;
  sd.part = freePartName(d.package, d.data(0).part);
  d.package.set(sd.part, {});
  std::vector<PendingFormula> none;
  // The pending list stays empty because the template holds no formulas.
  readSheet(sd, kEmptySheet, d, none);
  for (pugi::xml_node v : sd.xml.document_element().child("sheetViews").children("sheetView"))
    v.remove_attribute("tabSelected");
  d.sheets.push_back(std::move(sheet));
  return sheetCount();
}

// Refuses to delete the only sheet; a bad number is refused earlier by sheet(index). Then it drops
// the names local to the sheet, breaks every reference to the sheet in any formula, removes its
// part and relationships part, and ensures a remaining sheet is selected.
void Workbook::deleteSheet(int index) {
  WorkbookData& d = *d_;
  SheetData* gone = sheet(index).d_.get();
  if (sheetCount() == 1) throw Error(QStringLiteral("Нельзя удалить единственный лист книги."));
  d.names.erase(std::remove_if(d.names.begin(), d.names.end(),
                               [&](const DefinedName& n) { return n.local == gone; }),
                d.names.end());
  // Runs before the erase, while gone still points to live data.
  d.forEachFormula([&](Formula& f) {
    for (Ref& r : f.refs)
      if (r.sheet == gone) r = Ref{Ref::Broken, nullptr, false, {}, {}};
  });
  // Parts that only this sheet reached, such as drawings, stay until collectGarbage in saveAs
  // finds nothing linking to them.
  d.package.remove(gone->part);
  d.package.remove(Package::relsPart(gone->part));
  d.sheets.erase(d.sheets.begin() + (index - 1));
  // The workbook shows a sheet that is there.
  pugi::xml_node root = d.workbookXml.document_element();
  // activeTab is reset to 0 in every workbook view, since the old value may name a sheet that
  // moved or is gone.
  for (pugi::xml_node v : root.child("bookViews").children("workbookView"))
    setAttr(v, "activeTab", "0");
  bool selected = false;
  for (const auto& s : d.sheets)
    for (pugi::xml_node v : s->d_->xml.document_element().child("sheetViews").children("sheetView"))
      selected = selected || v.attribute("tabSelected").as_bool();
  // If the deleted sheet was the selected one, no remaining view has tabSelected. The first
  // sheet's view is then marked, and sheetViews and a sheetView with workbookViewId 0 are created
  // if missing.
  if (!selected) {
    pugi::xml_node root0 = d.sheets[0]->d_->xml.document_element();
    pugi::xml_node views = worksheetChild(root0, "sheetViews", true);
    pugi::xml_node view = views.child("sheetView");
    if (!view) {
      view = views.append_child("sheetView");
      view.append_attribute("workbookViewId") = 0;
    }
    setAttr(view, "tabSelected", "1");
  }
}

}  // namespace xlsx

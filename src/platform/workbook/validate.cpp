/*
 * Checks a saved xlsx package for faults that would keep a spreadsheet program from opening it,
 * and returns them as lines of text, empty when none is found. The whole file is read into memory
 * and opened as a zip archive with libzip. Every entry is copied into a map by name, and the XML,
 * .rels and .vml parts are parsed with pugixml. Checks then run in order: content types,
 * relationships, the workbook's styles and shared strings, and each sheet's element order, rows,
 * cells and merges, then defined names. Only an unreadable file, a non-zip file, a missing
 * [Content_Types].xml or a missing workbook ends the checks early.
 */
#include "platform/workbook/validate.h"

#include "platform/workbook/detail.h"

#include <QFile>

#include <zip.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace xlsx {

namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// Keeps the trailing slash, so "xl/workbook.xml" gives "xl/" and a name without a slash gives an
// empty string.
std::string dirOf(const std::string& part) {
  const auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Drops empty and "." segments, and lets ".." remove the segment before it (none at the root), so
// "xl/worksheets/../media/a.png" gives "xl/media/a.png"; the loop runs to path.size() so that the
// last segment is visited too.
std::string normalize(const std::string& path) {
  std::vector<std::string> segs;
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    const std::string s = path.substr(from, to - from);
    if (s == "..") {
      if (!segs.empty()) segs.pop_back();
    } else if (!s.empty() && s != ".") {
      segs.push_back(s);
    }
    from = to + 1;
  }
  std::string out;
  for (const auto& s : segs) out += (out.empty() ? "" : "/") + s;
  return out;
}

// A target that starts with '/' is taken from the package root, any other from the source part's
// directory; for the root relationships the source is "", so both read from the root.
std::string target(const std::string& source, const std::string& t) {
  if (!t.empty() && t[0] == '/') return normalize(t.substr(1));
  return normalize(dirOf(source) + t);
}

// The source part of a relationships part: "xl/_rels/workbook.xml.rels" -> "xl/workbook.xml".
std::string sourceOf(const std::string& rels) {
  // Expects a name ending in ".rels"; "_rels/.rels" gives "", the package root, since the name
  // left after "_rels/" is ".rels", which loses its five letters.
  const auto pos = rels.rfind("_rels/");
  std::string name = rels.substr(pos + 6);
  name.resize(name.size() - 5);
  return rels.substr(0, pos) + name;
}

// of reads the leading capitals as bijective base 26 and row the digits after them, so "AB12"
// gives column 1*26+2 = 28 and row 12.
struct Columns {
  static int of(const char* ref) {
    int col = 0;
    while (*ref >= 'A' && *ref <= 'Z') col = col * 26 + (*ref++ - 'A' + 1);
    return col;
  }
  static int row(const char* ref) {
    while (*ref >= 'A' && *ref <= 'Z') ++ref;
    return std::atoi(ref);
  }
};

// A null node has no children, so a missing list counts as 0.
int childCount(pugi::xml_node n, const char* name) {
  int count = 0;
  for (pugi::xml_node c : n.children(name)) {
    (void)c;
    ++count;
  }
  return count;
}

}  // namespace

QStringList packageProblems(const QString& path) {
  QStringList problems;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("файл не открывается: ") + path};
  const QByteArray bytes = file.readAll();
  zip_error_t err;
  zip_error_init(&err);
  // The buffer source does not own the bytes, which stay alive in `bytes` until zip_discard; when
  // the open fails, the source is still ours and is freed below.
  zip_source_t* src =
      zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err);
  zip_t* zip = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err) : nullptr;
  if (!zip) {
    if (src) zip_source_free(src);
    zip_error_fini(&err);
    return {QStringLiteral("не zip-архив: ") + path};
  }
  zip_error_fini(&err);
  std::map<std::string, std::string> parts;
  const zip_int64_t n = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_index(zip, zip_uint64_t(i), 0, &st);
    // An entry of size 0 is not read and stays an empty string.
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
    if (!f || (st.size && zip_fread(f, data.data(), st.size) != zip_int64_t(st.size)))
      problems << QStringLiteral("часть не читается: ") + q(st.name);
    if (f) zip_fclose(f);
    // A repeated name is reported, and its later entry replaces the earlier one in the map.
    if (parts.count(st.name)) problems << QStringLiteral("часть повторяется: ") + q(st.name);
    parts[st.name] = std::move(data);
  }
  // All data is copied by now, so the archive is closed without writing.
  zip_discard(zip);

  std::map<std::string, pugi::xml_document> xml;
  for (const auto& [name, data] : parts) {
    // A part whose parse fails is reported but keeps its (partly filled) entry in `xml`.
    const bool isXml = name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml");
    if (!isXml) continue;
    if (!xml[name].load_buffer(data.data(), data.size(),
                               pugi::parse_default | pugi::parse_ws_pcdata_single))
      problems << QStringLiteral("XML с ошибкой: ") + q(name);
  }

  // Content types.
  if (!parts.count("[Content_Types].xml")) {
    // Without content types no part can be judged, so nothing more is checked.
    problems << QStringLiteral("нет [Content_Types].xml");
    return problems;
  }
  std::map<std::string, std::string> defaults, overrides;
  for (pugi::xml_node t : xml["[Content_Types].xml"].document_element().children()) {
    // Default entries are keyed by lower-case extension; Override entries are keyed by PartName
    // without its leading '/', to match the zip entry names.
    if (std::string_view(t.name()) == "Default") {
      std::string ext = t.attribute("Extension").value();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      defaults[ext] = t.attribute("ContentType").value();
    } else if (std::string_view(t.name()) == "Override") {
      overrides[std::string(t.attribute("PartName").value()).substr(1)] =
          t.attribute("ContentType").value();
    }
  }
  for (const auto& [part, type] : overrides)
    if (!parts.count(part))
      problems << QStringLiteral("тип содержимого для отсутствующей части: ") + q(part);
  // Each part needs an Override for its name or a Default for its extension, taken after the last
  // dot.
  for (const auto& [name, data] : parts) {
    if (name == "[Content_Types].xml") continue;
    std::string ext = name.substr(name.rfind('.') + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (!overrides.count(name) && !defaults.count(ext))
      problems << QStringLiteral("нет типа содержимого: ") + q(name);
  }

  // Relationships.
  if (!parts.count("_rels/.rels")) problems << QStringLiteral("нет _rels/.rels");
  // rels lists the typed targets of each source part; relIds maps each relationship Id to its
  // resolved part, for looking up the sheets' r:id below.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>>
      rels;                                                          // source -> (type, target)
  std::map<std::string, std::map<std::string, std::string>> relIds;  // source -> id -> part
  for (const auto& [name, data] : parts) {
    if (!name.ends_with(".rels")) continue;
    const std::string source = sourceOf(name);
    // The root relationships have source "", which is not checked as a part.
    if (!source.empty() && !parts.count(source))
      problems << QStringLiteral("связи у отсутствующей части: ") + q(name);
    std::set<std::string> ids;
    for (pugi::xml_node r : xml[name].document_element().children("Relationship")) {
      const std::string id = r.attribute("Id").value();
      if (!ids.insert(id).second)
        problems << QStringLiteral("повтор Id ") + q(id) + " в " + q(name);
      // External targets are addresses outside the package and are not resolved.
      if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
      const std::string part = target(source, r.attribute("Target").value());
      if (!parts.count(part))
        problems << QStringLiteral("связь ведет к отсутствующей части: ") + q(name) + " -> " +
                        q(part);
      rels[source].push_back({r.attribute("Type").value(), part});
      relIds[source][id] = part;
    }
  }

  // The workbook.
  std::string workbook;
  // The workbook is the officeDocument target of the root relationships; if there are several, the
  // last one wins.
  for (const auto& [type, part] : rels[""])
    if (type.ends_with("/officeDocument")) workbook = part;
  if (workbook.empty() || !xml.count(workbook)) {
    problems << QStringLiteral("нет книги");
    return problems;
  }
  std::string stylesPart, stringsPart;
  for (const auto& [type, part] : rels[workbook]) {
    if (type.ends_with("/styles")) stylesPart = part;
    if (type.ends_with("/sharedStrings")) stringsPart = part;
  }
  int xfCount = 0;
  if (!stylesPart.empty()) {
    const pugi::xml_node ss = xml[stylesPart].document_element();
    // The count attribute is compared only when both the list and its attribute are present; every
    // element child is counted, whatever its name.
    for (const char* list : {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs",
                             "cellStyles", "dxfs"}) {
      const pugi::xml_node l = ss.child(list);
      int elements = 0;
      for (pugi::xml_node c : l.children()) elements += c.type() == pugi::node_element;
      if (l && l.attribute("count") && l.attribute("count").as_int() != elements)
        problems << QStringLiteral("неверное число в ") + list;
    }
    const int fonts = childCount(ss.child("fonts"), "font");
    const int fills = childCount(ss.child("fills"), "fill");
    const int borders = childCount(ss.child("borders"), "border");
    std::set<int> numFmts;
    for (pugi::xml_node f : ss.child("numFmts").children("numFmt"))
      numFmts.insert(f.attribute("numFmtId").as_int());
    // At least one font, two fills and one border are required.
    if (fonts < 1 || fills < 2 || borders < 1)
      problems << QStringLiteral("нет обязательных форматов");
    for (pugi::xml_node x : ss.child("cellXfs").children("xf")) {
      ++xfCount;
      // A missing attribute reads as 0, which passes whenever the list is non-empty.
      if (x.attribute("fontId").as_int() >= fonts || x.attribute("fillId").as_int() >= fills ||
          x.attribute("borderId").as_int() >= borders)
        problems << QStringLiteral(
            "формат ячейки ссылается на отсутствующий шрифт, заливку или рамку");
      const int id = x.attribute("numFmtId").as_int();
      // Ids below 164 are built-in number formats and are not looked up.
      if (id >= 164 && !numFmts.count(id))
        problems << QStringLiteral("формат ячейки ссылается на отсутствующий числовой формат");
    }
  } else {
    problems << QStringLiteral("нет styles.xml");
  }
  // Without a shared strings part, strings stays 0, so every cell of type "s" is reported.
  int strings = 0;
  if (!stringsPart.empty()) {
    const pugi::xml_node sst = xml[stringsPart].document_element();
    strings = childCount(sst, "si");
    if (sst.attribute("uniqueCount") && sst.attribute("uniqueCount").as_int() != strings)
      problems << QStringLiteral("неверное uniqueCount в sharedStrings");
  }

  const pugi::xml_node wb = xml[workbook].document_element();
  std::set<std::string> names;
  int sheetCount = 0;
  for (pugi::xml_node s : wb.child("sheets").children("sheet")) {
    ++sheetCount;
    std::string name = s.attribute("name").value();
    if (!names.insert(name).second) problems << QStringLiteral("повтор имени листа ") + q(name);
    const std::string id = s.attribute("r:id").value();
    const auto it = relIds[workbook].find(id);
    if (it == relIds[workbook].end()) {
      problems << QStringLiteral("лист без связи: ") + q(name);
      continue;
    }
    const std::string part = it->second;
    // A sheet part that is missing or not XML has been reported above.
    if (!xml.count(part)) continue;
    const pugi::xml_node ws = xml[part].document_element();
    // `last` keeps the highest rank seen so far, so each element ranked below any earlier one is
    // reported; unknown elements (rank below 0) are ignored.
    int last = -1;
    for (pugi::xml_node c : ws.children()) {
      const int r = detail::worksheetElementRank(c.name());
      if (r < 0) continue;
      if (r < last) problems << QStringLiteral("порядок элементов листа нарушен: ") + q(c.name());
      last = std::max(last, r);
    }
    // Rows must have strictly increasing r; a row without r reads as 0 and is reported.
    int prevRow = 0;
    for (pugi::xml_node row : ws.child("sheetData").children("row")) {
      const int r = row.attribute("r").as_int();
      if (r <= prevRow) problems << QStringLiteral("строки не по порядку на листе ") + q(name);
      prevRow = r;
      int prevCol = 0;
      for (pugi::xml_node c : row.children("c")) {
        const char* ref = c.attribute("r").value();
        const int col = Columns::of(ref);
        // A cell's reference must name its own row, and its column must be greater than the
        // previous cell's.
        if (Columns::row(ref) != r || col <= prevCol)
          problems << QStringLiteral("ячейки не по порядку: ") + QString::fromLatin1(ref);
        prevCol = col;
        // Checked only when the styles list has any xf, since with none every s would be reported.
        if (c.attribute("s").as_int() >= xfCount && xfCount > 0)
          problems << QStringLiteral("ячейка ссылается на отсутствующий формат: ") +
                          QString::fromLatin1(ref);
        // A missing v reads as -1 and passes.
        if (std::string_view(c.attribute("t").value()) == "s" &&
            c.child("v").text().as_int(-1) >= strings)
          problems << QStringLiteral("ячейка ссылается на отсутствующую строку: ") +
                          QString::fromLatin1(ref);
      }
    }
    // Each box holds first row, first column, last row and last column, and is tested against all
    // earlier merges; "A1:B2" [1,1,2,2] and "B2:C3" [2,2,3,3] overlap, since 2<=2, 3>=1, 2<=2 and
    // 3>=1.
    std::vector<std::array<int, 4>> merged;
    for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell")) {
      const std::string ref = m.attribute("ref").value();
      const auto colon = ref.find(':');
      // A ref without a colon gives npos, and npos + 1 wraps to 0, so both corners are the same
      // cell.
      const std::string a = ref.substr(0, colon), b = ref.substr(colon + 1);
      std::array<int, 4> box{Columns::row(a.c_str()), Columns::of(a.c_str()),
                             Columns::row(b.c_str()), Columns::of(b.c_str())};
      for (const auto& o : merged)
        if (box[0] <= o[2] && box[2] >= o[0] && box[1] <= o[3] && box[3] >= o[1])
          problems << QStringLiteral("объединенные ячейки пересекаются: ") + q(ref);
      merged.push_back(box);
    }
  }
  // localSheetId is a zero-based index into the sheets, so it must be below sheetCount.
  for (pugi::xml_node dn : wb.child("definedNames").children("definedName"))
    if (dn.attribute("localSheetId") && dn.attribute("localSheetId").as_int() >= sheetCount)
      problems << QStringLiteral("имя относится к отсутствующему листу: ") +
                      QString::fromUtf8(dn.attribute("name").value());
  return problems;
}

}  // namespace xlsx

/*
 * Keeps a workbook's styles.xml as a pugixml document and hands out cell format numbers, which are
 * positions in cellXfs. load parses the XML, makes sure the required lists and their first entries
 * exist, and index builds vectors of the font, fill, border and xf nodes plus maps from each
 * node's printed XML back to its position. Every with* method goes through derive, which edits a
 * scratch copy of a cell format, interns any changed font, fill or border, and returns either an
 * equal existing format or a newly appended one, caching the answer per source format and change.
 * Readers such as describe, font and isDate resolve a format's ids back to nodes, and save
 * refreshes the count attributes before writing.
 */
#include "platform/workbook/styles.h"

#include "platform/workbook/error.h"
#include "platform/workbook/xmltext.h"

#include <QColor>

#include <cmath>
#include <functional>
#include <sstream>

namespace xlsx::detail {

namespace {

// Minimal style sheet the constructor loads: one font, the two fills files start with, one empty
// border and a single cell format and style, all numbered 0, so a new workbook has valid ids to
// derive from.
const char* const kDefaultStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="10"/><name val="Arial"/><family val="2"/>)"
    R"(<charset val="204"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(<dxfs count="0"/><tableStyles count="0"/></styleSheet>)";

// The order of the children of the style sheet and of a border, as the schema fixes it.
const char* const kSheetOrder[] = {"numFmts",      "fonts",   "fills",      "borders",
                                   "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                   "tableStyles",  "colors",  "extLst"};
const char* const kBorderOrder[] = {"start",  "end",      "left",     "right",     "top",
                                    "bottom", "diagonal", "vertical", "horizontal"};
// Children an xf may have, in schema order; alignment must come before protection.
const char* const kXfOrder[] = {"alignment", "protection", "extLst"};

// Returns the child named name, creating it if absent at the place order requires: before the
// first existing child, in document order, whose name ranks later in order, or else at the end.
// Example: with numFmts, fonts and cellXfs present, a new borders (rank 3) goes before cellXfs
// (rank 5). A name missing from order gets rank N and is simply appended.
template <std::size_t N>
pugi::xml_node orderedChild(pugi::xml_node parent, const char* name,
                            const char* const (&order)[N]) {
  if (pugi::xml_node found = parent.child(name)) return found;
  std::size_t rank = N;
  for (std::size_t i = 0; i < N; ++i)
    if (std::string_view(order[i]) == name) rank = i;
  for (pugi::xml_node c : parent.children()) {
    for (std::size_t i = rank + 1; i < N; ++i)
      if (std::string_view(c.name()) == order[i]) return parent.insert_child_before(name, c);
  }
  return parent.append_child(name);
}

// Prints a node without indentation or newlines; the string is the identity key for interning, so
// two nodes match only when their names, attribute order and values, and children print
// identically.
std::string canonical(pugi::xml_node n) {
  struct Writer : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
      out.append(static_cast<const char*>(data), size);
    }
  } w;
  n.print(w, "", pugi::format_raw);
  return w.out;
}

// Overwrites the attribute when it exists and appends it otherwise, so repeated calls never
// produce a duplicate attribute.
void setAttr(pugi::xml_node n, const char* name, const char* value) {
  pugi::xml_attribute a = n.attribute(name);
  if (!a) a = n.append_attribute(name);
  a.set_value(value);
}

// Codes of the built-in number formats listed in the table; any other id, including the built-in
// date ids 27 to 36 and 50 to 58, yields an empty string, which numberFormat covers through
// builtinDate.
QString builtinFormat(int id) {
  static const std::map<int, const char*> builtins = {{0, "General"},
                                                      {1, "0"},
                                                      {2, "0.00"},
                                                      {3, "#,##0"},
                                                      {4, "#,##0.00"},
                                                      {9, "0%"},
                                                      {10, "0.00%"},
                                                      {11, "0.00E+00"},
                                                      {12, "# ?/?"},
                                                      {13, "# ?\?/??"},
                                                      {14, "mm-dd-yy"},
                                                      {15, "d-mmm-yy"},
                                                      {16, "d-mmm"},
                                                      {17, "mmm-yy"},
                                                      {18, "h:mm AM/PM"},
                                                      {19, "h:mm:ss AM/PM"},
                                                      {20, "h:mm"},
                                                      {21, "h:mm:ss"},
                                                      {22, "m/d/yy h:mm"},
                                                      {37, "#,##0 ;(#,##0)"},
                                                      {38, "#,##0 ;[Red](#,##0)"},
                                                      {39, "#,##0.00;(#,##0.00)"},
                                                      {40, "#,##0.00;[Red](#,##0.00)"},
                                                      {45, "mm:ss"},
                                                      {46, "[h]:mm:ss"},
                                                      {47, "mmss.0"},
                                                      {48, "##0.0E+0"},
                                                      {49, "@"}};
  const auto it = builtins.find(id);
  return it == builtins.end() ? QString() : QString::fromLatin1(it->second);
}

// Built-in ids that show dates or times, including those builtinFormat has no code for.
bool builtinDate(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58);
}

// Attribute value for a horizontal alignment; General yields null, so setAlignment removes the
// attribute and the default applies.
const char* hName(HAlign a) {
  switch (a) {
    case HAlign::General:
      return nullptr;
    case HAlign::Left:
      return "left";
    case HAlign::Center:
      return "center";
    case HAlign::Right:
      return "right";
    case HAlign::Fill:
      return "fill";
    case HAlign::Justify:
      return "justify";
    case HAlign::CenterAcross:
      return "centerContinuous";
    case HAlign::Distributed:
      return "distributed";
  }
  return nullptr;
}

// Bottom is the default vertical alignment, so it yields null and the attribute is removed rather
// than written.
const char* vName(VAlign a) {
  switch (a) {
    case VAlign::Top:
      return "top";
    case VAlign::Center:
      return "center";
    case VAlign::Bottom:
      return nullptr;
    case VAlign::Justify:
      return "justify";
    case VAlign::Distributed:
      return "distributed";
  }
  return nullptr;
}

// Uses the classic locale so the decimal separator is a dot whatever the user's locale; default
// stream precision gives six significant digits, e.g. 10.5 prints as "10.5" and 11.0 as "11".
std::string number(double v) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}

// Sets one alignment attribute of xf, or removes it for a null value, creating alignment in its
// schema place; an alignment left with no attributes is dropped, so no empty element remains.
// applyAlignment is set in both cases.
void setAlignment(pugi::xml_node xf, const char* attr, const char* value) {
  pugi::xml_node al = orderedChild(xf, "alignment", kXfOrder);
  if (value)
    setAttr(al, attr, value);
  else
    al.remove_attribute(attr);
  if (!al.first_attribute()) xf.remove_child(al);
  setAttr(xf, "applyAlignment", "1");
}

}  // namespace

// Starts from the built-in minimal sheet so a Styles is usable before any file is loaded.
Styles::Styles() {
  load(kDefaultStyles);
}

// Replaces the whole document; the member handles and every index are taken afresh from the new
// tree, ending with index.
void Styles::load(const std::string& xml) {
  doc_.reset();
  if (!doc_.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
    throw Error(QStringLiteral("Файл книги поврежден: не читается styles.xml."));
  pugi::xml_node root = doc_.document_element();
  // Missing lists are created in schema order before the handles are taken, so fonts_, fills_,
  // borders_ and xfsNode_ are not null after load.
  for (const char* name : {"fonts", "fills", "borders", "cellStyleXfs", "cellXfs"}) {
    if (!root.child(name)) orderedChild(root, name, kSheetOrder);
  }
  fonts_ = root.child("fonts");
  fills_ = root.child("fills");
  borders_ = root.child("borders");
  xfsNode_ = root.child("cellXfs");
  // The entries every workbook must have: a font, the two fills, a border, the cell formats.
  if (!fonts_.child("font")) {
    pugi::xml_node f = fonts_.append_child("font");
    f.append_child("sz").append_attribute("val") = "10";
    f.append_child("name").append_attribute("val") = "Arial";
  }
  // The two fills are added together: slot 0 is no fill and slot 1 gray125, and withFill writes
  // fillId 0 for no fill.
  pugi::xml_node fills = root.child("fills");
  if (!fills.child("fill")) {
    fills.append_child("fill").append_child("patternFill").append_attribute("patternType") = "none";
    fills.append_child("fill").append_child("patternFill").append_attribute("patternType") =
        "gray125";
  }
  if (!borders_.child("border")) borders_.append_child("border");
  pugi::xml_node styleXfs = root.child("cellStyleXfs");
  if (!styleXfs.child("xf")) {
    pugi::xml_node x = styleXfs.append_child("xf");
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"}) x.append_attribute(a) = "0";
  }
  if (!xfsNode_.child("xf")) {
    pugi::xml_node x = xfsNode_.append_child("xf");
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId", "xfId"})
      x.append_attribute(a) = "0";
  }
  // numFmts_ stays a null node when the file has no custom formats; formatId creates the list on
  // the first new code.
  numFmts_ = root.child("numFmts");
  index();
}

// Rebuilds every in-memory view from the document: node vectors in document order, whose positions
// are the ids cells use, and maps from canonical XML back to those positions. emplace keeps the
// first position when the file holds duplicate entries, so interning reuses the earliest one. The
// derived and date caches are cleared because the ids they hold may no longer match.
void Styles::index() {
  fontNodes_.clear();
  fillNodes_.clear();
  borderNodes_.clear();
  xfs_.clear();
  fontIndex_.clear();
  fillIndex_.clear();
  borderIndex_.clear();
  xfIndex_.clear();
  formats_.clear();
  formatIds_.clear();
  derived_.clear();
  dateCache_.clear();
  for (pugi::xml_node f : fonts_.children("font")) {
    fontIndex_.emplace(canonical(f), int(fontNodes_.size()));
    fontNodes_.push_back(f);
  }
  for (pugi::xml_node f : fills_.children("fill")) {
    fillIndex_.emplace(canonical(f), int(fillNodes_.size()));
    fillNodes_.push_back(f);
  }
  for (pugi::xml_node b : borders_.children("border")) {
    borderIndex_.emplace(canonical(b), int(borderNodes_.size()));
    borderNodes_.push_back(b);
  }
  for (pugi::xml_node x : xfsNode_.children("xf")) {
    xfIndex_.emplace(canonical(x), int(xfs_.size()));
    xfs_.push_back(x);
  }
  // Custom number formats by id; with a null numFmts_ the loop runs over nothing.
  for (pugi::xml_node n : numFmts_.children("numFmt"))
    formats_[n.attribute("numFmtId").as_int()] =
        QString::fromUtf8(n.attribute("formatCode").value());
}

// Sets each top-level list's count attribute to its number of child nodes before writing, because
// interning and derive append children without touching count; lists without a count attribute are
// left alone.
std::string Styles::save() {
  pugi::xml_node root = doc_.document_element();
  for (pugi::xml_node list : root.children()) {
    int n = 0;
    for (pugi::xml_node c : list.children()) {
      (void)c;
      ++n;
    }
    if (list.attribute("count")) list.attribute("count").set_value(n);
  }
  return saveXml(doc_);
}

// Font node of a format: an out-of-range xf falls back to format 0 through valid, and a fontId
// outside the list to font 0, so a node always comes back.
pugi::xml_node Styles::fontOf(int xf) const {
  const int id = xfs_[valid(xf)].attribute("fontId").as_int();
  return id >= 0 && id < int(fontNodes_.size()) ? fontNodes_[id] : fontNodes_[0];
}

// Same fallbacks as fontOf, for the border list.
pugi::xml_node Styles::borderOf(int xf) const {
  const int id = xfs_[valid(xf)].attribute("borderId").as_int();
  return id >= 0 && id < int(borderNodes_.size()) ? borderNodes_[id] : borderNodes_[0];
}

// Returns the id of an equal font already in the list, or appends a copy and registers it; the new
// id is the previous size of the list, which is its position because fonts are only appended.
int Styles::internFont(pugi::xml_node font) {
  const std::string key = canonical(font);
  if (const auto it = fontIndex_.find(key); it != fontIndex_.end()) return it->second;
  pugi::xml_node added = fonts_.append_copy(font);
  const int id = int(fontNodes_.size());
  fontNodes_.push_back(added);
  fontIndex_.emplace(key, id);
  return id;
}

// Same scheme as internFont, for borders.
int Styles::internBorder(pugi::xml_node border) {
  const std::string key = canonical(border);
  if (const auto it = borderIndex_.find(key); it != borderIndex_.end()) return it->second;
  pugi::xml_node added = borders_.append_copy(border);
  const int id = int(borderNodes_.size());
  borderNodes_.push_back(added);
  borderIndex_.emplace(key, id);
  return id;
}

// Same scheme as internFont, for fills.
int Styles::internFill(pugi::xml_node fill) {
  const std::string key = canonical(fill);
  if (const auto it = fillIndex_.find(key); it != fillIndex_.end()) return it->second;
  pugi::xml_node added = fills_.append_copy(fill);
  const int id = int(fillNodes_.size());
  fillNodes_.push_back(added);
  fillIndex_.emplace(key, id);
  return id;
}

// Returns the format that is xf with change applied. The cache key pairs the validated xf with a
// short text of the change, e.g. "3|b1" for bold on format 3, so repeating the same change skips
// all XML work. Otherwise the canonical form of the changed copy is looked up among existing
// formats and only a new combination is appended to cellXfs. The change may itself intern fonts,
// borders or fills, so those lists can grow even when the result is an existing format.
int Styles::derive(int xf, const std::string& key,
                   const std::function<void(pugi::xml_node)>& change) {
  xf = valid(xf);
  const std::string cacheKey = std::to_string(xf) + '|' + key;
  if (const auto it = derived_.find(cacheKey); it != derived_.end()) return it->second;
  // The copy lives in a detached document, so a change that ends up equal to an existing format
  // leaves cellXfs untouched.
  pugi::xml_document scratch;
  pugi::xml_node copy = scratch.append_copy(xfs_[xf]);
  change(copy);
  const std::string canon = canonical(copy);
  int result;
  if (const auto it = xfIndex_.find(canon); it != xfIndex_.end()) {
    result = it->second;
  } else {
    result = int(xfs_.size());
    xfs_.push_back(xfsNode_.append_copy(copy));
    xfIndex_.emplace(canon, result);
  }
  derived_.emplace(cacheKey, result);
  return result;
}

// Removing b first means setting bold twice gives the same font; b is placed first among the
// font's children. The interned font's id goes into fontId, with applyFont set.
int Styles::withBold(int xf, bool on) {
  return derive(xf, on ? "b1" : "b0", [&](pugi::xml_node x) {
    pugi::xml_document scratch;
    pugi::xml_node f = scratch.append_copy(fontOf(xf));
    f.remove_child("b");
    if (on) f.prepend_child("b");
    setAttr(x, "fontId", std::to_string(internFont(f)).c_str());
    setAttr(x, "applyFont", "1");
  });
}

// i goes right after b when there is one, otherwise first, so the children keep the order b, i,
// then the rest.
int Styles::withItalic(int xf, bool on) {
  return derive(xf, on ? "i1" : "i0", [&](pugi::xml_node x) {
    pugi::xml_document scratch;
    pugi::xml_node f = scratch.append_copy(fontOf(xf));
    f.remove_child("i");
    if (on) {
      if (pugi::xml_node b = f.child("b"))
        f.insert_child_after("i", b);
      else
        f.prepend_child("i");
    }
    setAttr(x, "fontId", std::to_string(internFont(f)).c_str());
    setAttr(x, "applyFont", "1");
  });
}

// The size text doubles as the cache key, so 11 and 11.0 share one entry. A missing sz is inserted
// before color, or else before name, keeping the schema order of the font's children.
int Styles::withFontSize(int xf, double points) {
  const std::string size = number(points);
  return derive(xf, "sz" + size, [&](pugi::xml_node x) {
    pugi::xml_document scratch;
    pugi::xml_node f = scratch.append_copy(fontOf(xf));
    pugi::xml_node sz = f.child("sz");
    if (!sz) {
      pugi::xml_node before = f.child("color") ? f.child("color") : f.child("name");
      sz = before ? f.insert_child_before("sz", before) : f.append_child("sz");
    }
    setAttr(sz, "val", size.c_str());
    setAttr(x, "fontId", std::to_string(internFont(f)).c_str());
    setAttr(x, "applyFont", "1");
  });
}

int Styles::withFontName(int xf, const QString& name) {
  // The UTF-8 name is both the stored value and part of the cache key.
  const std::string n = name.toStdString();
  return derive(xf, "fn" + n, [&](pugi::xml_node x) {
    pugi::xml_document scratch;
    pugi::xml_node f = scratch.append_copy(fontOf(xf));
    pugi::xml_node nm = f.child("name");
    if (!nm) nm = f.append_child("name");
    setAttr(nm, "val", n.c_str());
    // A theme font would override the name.
    f.remove_child("scheme");
    setAttr(x, "fontId", std::to_string(internFont(f)).c_str());
    setAttr(x, "applyFont", "1");
  });
}

// The key uses the enum's integer value; General removes the horizontal attribute through hName.
int Styles::withHorizontal(int xf, HAlign align) {
  return derive(xf, "h" + std::to_string(int(align)),
                [&](pugi::xml_node x) { setAlignment(x, "horizontal", hName(align)); });
}

int Styles::withVertical(int xf, VAlign align) {
  return derive(xf, "v" + std::to_string(int(align)),
                [&](pugi::xml_node x) { setAlignment(x, "vertical", vName(align)); });
}

// Turning wrapping off removes wrapText instead of writing 0.
int Styles::withWrap(int xf, bool on) {
  return derive(xf, on ? "w1" : "w0",
                [&](pugi::xml_node x) { setAlignment(x, "wrapText", on ? "1" : nullptr); });
}

// Bits outside Outline are dropped; with none left the format comes back unchanged and nothing is
// cached. Lines are only added: sides outside the mask keep whatever lines they had.
int Styles::withBorders(int xf, unsigned sides) {
  sides &= Outline;
  if (!sides) return valid(xf);
  return derive(xf, "br" + std::to_string(sides), [&](pugi::xml_node x) {
    pugi::xml_document scratch;
    pugi::xml_node b = scratch.append_copy(borderOf(xf));
    const std::pair<unsigned, const char*> names[] = {
        {EdgeLeft, "left"}, {EdgeRight, "right"}, {EdgeTop, "top"}, {EdgeBottom, "bottom"}};
    for (const auto& [edge, name] : names) {
      if (!(sides & edge)) continue;
      pugi::xml_node side = orderedChild(b, name, kBorderOrder);
      setAttr(side, "style", "thin");
      // An existing side colour is kept; a newly drawn side gets indexed 64.
      if (!side.child("color")) side.append_child("color").append_attribute("indexed") = "64";
    }
    // A border lists its sides in full.
    for (const char* name : {"left", "right", "top", "bottom", "diagonal"})
      orderedChild(b, name, kBorderOrder);
    setAttr(x, "borderId", std::to_string(internBorder(b)).c_str());
    setAttr(x, "applyBorder", "1");
  });
}

// Id for a number format code: first the cache, then built-in ids 0 to 49 by exact code, then the
// workbook's custom formats; otherwise a new custom format is added. New ids start at 164 and go
// past the highest custom id, e.g. with customs 164 and 170 the new one is 171.
int Styles::formatId(const QString& code) {
  const std::string key = code.toStdString();
  if (const auto it = formatIds_.find(key); it != formatIds_.end()) return it->second;
  for (int id = 0; id <= 49; ++id)
    if (builtinFormat(id) == code) return formatIds_[key] = id;
  for (const auto& [id, c] : formats_)
    if (c == code) return formatIds_[key] = id;
  int id = 164;
  if (!formats_.empty()) id = std::max(id, formats_.rbegin()->first + 1);
  // numFmts comes first among the style sheet's children, so prepending keeps schema order.
  if (!numFmts_) numFmts_ = doc_.document_element().prepend_child("numFmts");
  pugi::xml_node n = numFmts_.append_child("numFmt");
  n.append_attribute("numFmtId") = id;
  n.append_attribute("formatCode") = code.toStdString().c_str();
  // A count of 0 is only a placeholder; save writes the real number.
  if (!numFmts_.attribute("count")) numFmts_.append_attribute("count") = 0;
  formats_[id] = code;
  return formatIds_[key] = id;
}

// An empty code means General, id 0. The key uses the resolved id, so codes resolving to the same
// id share one cache entry.
int Styles::withNumberFormat(int xf, const QString& code) {
  const int id = formatId(code.isEmpty() ? QStringLiteral("General") : code);
  return derive(xf, "nf" + std::to_string(id), [&](pugi::xml_node x) {
    setAttr(x, "numFmtId", std::to_string(id).c_str());
    setAttr(x, "applyNumberFormat", "1");
  });
}

// An empty colour selects fill 0, the no-fill slot load guarantees. Otherwise a solid pattern with
// an opaque ARGB foreground is interned: "FFCC00" is written as rgb "FFFFCC00".
int Styles::withFill(int xf, const QString& rgb) {
  return derive(xf, "fl" + rgb.toStdString(), [&](pugi::xml_node x) {
    int id = 0;
    if (!rgb.isEmpty()) {
      pugi::xml_document scratch;
      pugi::xml_node p = scratch.append_child("fill").append_child("patternFill");
      p.append_attribute("patternType") = "solid";
      p.append_child("fgColor").append_attribute("rgb") = ("FF" + rgb.toStdString()).c_str();
      p.append_child("bgColor").append_attribute("indexed") = "64";
      id = internFill(scratch.first_child());
    }
    setAttr(x, "fillId", std::to_string(id).c_str());
    setAttr(x, "applyFill", "1");
  });
}

// Edits font 0 in place instead of deriving, so every format pointing at font 0 changes. scheme is
// removed so the name takes effect; name goes before family or charset and sz before color or
// name, keeping schema order. index runs last because font 0's canonical key changed and cached
// derivations may refer to the old content.
void Styles::setDefaultFont(const QString& name, double points) {
  pugi::xml_node f = fontNodes_[0];
  f.remove_child("scheme");
  pugi::xml_node nm = f.child("name");
  if (!nm) {
    pugi::xml_node before = f.child("family") ? f.child("family") : f.child("charset");
    nm = before ? f.insert_child_before("name", before) : f.append_child("name");
  }
  pugi::xml_node sz = f.child("sz");
  if (!sz) sz = f.insert_child_before("sz", f.child("color") ? f.child("color") : nm);
  setAttr(sz, "val", number(points).c_str());
  setAttr(nm, "val", name.toStdString().c_str());
  index();
}

void Styles::setThemeColours(std::vector<QString> colours) {
  theme_ = std::move(colours);
}

QString Styles::colour(pugi::xml_node c) const {
  QString rgb;
  if (pugi::xml_attribute a = c.attribute("rgb")) {
    // rgb holds ARGB; the last six digits, uppercased, are the colour, e.g. "ff1f4e79" gives
    // "1F4E79".
    rgb = QString::fromLatin1(a.value()).right(6).toUpper();
  } else if (pugi::xml_attribute i = c.attribute("indexed")) {
    // The palette of the older file format, which files still refer to by number.
    static const char* const palette[] = {
        "000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF",
        "000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF",
        "800000", "008000", "000080", "808000", "800080", "008080", "C0C0C0", "808080",
        "9999FF", "993366", "FFFFCC", "CCFFFF", "660066", "FF8080", "0066CC", "CCCCFF",
        "000080", "FF00FF", "FFFF00", "00FFFF", "800080", "800000", "008080", "0000FF",
        "00CCFF", "CCFFFF", "CCFFCC", "FFFF99", "99CCFF", "FF99CC", "CC99FF", "FFCC99",
        "3366FF", "33CCCC", "99CC00", "FFCC00", "FF9900", "FF6600", "666699", "969696",
        "003366", "339966", "003300", "333300", "993300", "993366", "333399", "333333"};
    // A non-numeric or out-of-range index gives no colour; as_int(-1) makes a non-numeric value
    // negative.
    const int n = i.as_int(-1);
    if (n >= 0 && n < int(std::size(palette))) rgb = QString::fromLatin1(palette[n]);
  } else if (pugi::xml_attribute t = c.attribute("theme")) {
    // The theme lists dark 1, light 1, dark 2, light 2 and the accents; cells count the light
    // ones first.
    int n = t.as_int(-1);
    // n ^= 1 swaps 0 with 1 and 2 with 3, so a theme attribute of 0 reads entry 1 of theme_, while
    // accents from 4 on map unchanged.
    if (n >= 0 && n < 4) n ^= 1;
    if (n >= 0 && n < int(theme_.size())) rgb = theme_[n];
  }
  const double tint = c.attribute("tint").as_double();
  // Without a six-digit colour the result is empty, tint or not; without a tint the colour is
  // returned as it is.
  if (rgb.size() != 6 || tint == 0) return rgb.size() == 6 ? rgb : QString();
  // The tint moves the lightness towards black (below 0) or white (above 0).
  QColor hsl = QColor(QRgb(rgb.toUInt(nullptr, 16))).toHsl();
  // With lightness 0.5, tint 0.4 gives 0.5 * 0.6 + 0.4 = 0.7 and tint -0.25 gives 0.5 * 0.75 =
  // 0.375; hue and saturation stay.
  const double l = hsl.lightnessF();
  hsl.setHslF(hsl.hslHueF(), hsl.hslSaturationF(),
              float(tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint));
  // name() gives "#rrggbb"; mid(1) drops the '#'.
  return hsl.toRgb().name().mid(1).toUpper();
}

// Only a solid pattern fill reports its foreground colour; none, gray125, other patterns,
// gradients and out-of-range ids give an empty string.
QString Styles::fillColour(int xf) const {
  const int id = xfs_[valid(xf)].attribute("fillId").as_int();
  if (id < 0 || id >= int(fillNodes_.size())) return {};
  const pugi::xml_node p = fillNodes_[id].child("patternFill");
  if (std::string_view(p.attribute("patternType").value()) != "solid") return {};
  return colour(p.child("fgColor"));
}

// A format that already shows dates is kept, so an existing date or time layout is not replaced.
int Styles::withDateFormat(int xf, bool withTime) {
  if (isDate(xf)) return valid(xf);
  return withNumberFormat(
      xf, withTime ? QStringLiteral("dd.mm.yyyy hh:mm") : QStringLiteral("dd.mm.yyyy"));
}

// Custom codes take precedence, then the built-in table; built-in date ids with no code in the
// table read as dd.mm.yyyy, and any other unknown id as General.
QString Styles::numberFormat(int xf) const {
  const int id = xfs_[valid(xf)].attribute("numFmtId").as_int();
  if (const auto it = formats_.find(id); it != formats_.end()) return it->second;
  const QString builtin = builtinFormat(id);
  if (!builtin.isEmpty()) return builtin;
  return builtinDate(id) ? QStringLiteral("dd.mm.yyyy") : QStringLiteral("General");
}

// Looks for a date or time letter (d, m, y, h or s in either case) before the first ';'. Quoted
// text is skipped, as is the character after \, _ or *. A bracketed [h], [mm], [ss] and the like
// count as time; other bracketed parts such as [Red] are skipped. "dd.mm.yyyy" is true at the
// first d, "0.00;[Red]-0.00" false at ';', and "0.00E+00" false since E is no date letter.
bool Styles::isDateCode(const QString& code) {
  if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) return false;
  // Only the first section counts; quoted text, escaped characters and colours do not.
  bool quoted = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == u'"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == u'\\' || c == u'_' || c == u'*') {
      ++i;
      continue;
    }
    if (c == u'[') {
      const qsizetype end = code.indexOf(u']', i);
      const QString inside = code.mid(i + 1, end - i - 1).toLower();
      if (inside == u"h" || inside == u"hh" || inside == u"m" || inside == u"mm" ||
          inside == u"s" || inside == u"ss")
        return true;
      if (end < 0) return false;
      i = end;
      continue;
    }
    if (c == u';') return false;
    const QChar l = c.toLower();
    if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's') return true;
  }
  return false;
}

// The answer per format is cached as -1 unknown, 0 or 1; the cache grows to xfs_ because derive
// may append formats after it was sized, and index clears it. It is mutable so this const reader
// can fill it.
bool Styles::isDate(int xf) const {
  xf = valid(xf);
  if (dateCache_.size() < xfs_.size()) dateCache_.resize(xfs_.size(), -1);
  if (dateCache_[xf] < 0) {
    const int id = xfs_[xf].attribute("numFmtId").as_int();
    const auto it = formats_.find(id);
    dateCache_[xf] = it != formats_.end() ? isDateCode(it->second) : builtinDate(id);
  }
  return dateCache_[xf] == 1;
}

// A missing alignment or wrapText reads as false.
bool Styles::wraps(int xf) const {
  return xfs_[valid(xf)].child("alignment").attribute("wrapText").as_bool();
}

// A missing name reads as Arial and a missing sz as 11; b or i present without val counts as on,
// val="0" as off.
FontInfo Styles::font(int xf) const {
  const pugi::xml_node f = fontOf(xf);
  FontInfo info;
  info.name = QString::fromUtf8(f.child("name").attribute("val").value());
  if (info.name.isEmpty()) info.name = QStringLiteral("Arial");
  info.size = f.child("sz").attribute("val").as_double(11);
  const pugi::xml_node b = f.child("b");
  info.bold = b && b.attribute("val").as_bool(true);
  const pugi::xml_node i = f.child("i");
  info.italic = i && i.attribute("val").as_bool(true);
  return info;
}

// Collects features of a format that CellStyle has no field for, so a caller can report them; each
// label appears at most once.
QStringList Styles::untold(int xf) const {
  QStringList out;
  const pugi::xml_node f = fontOf(xf);
  const pugi::xml_node c = f.child("color");
  const std::string_view rgb = c.attribute("rgb").value();
  // Treated as ordinary text colour: no colour element, auto, theme 1, indexed 64 or 8, or opaque
  // black; anything else is reported.
  const bool plainColour = !c || c.attribute("auto").as_bool() ||
                           c.attribute("theme").as_int(-1) == 1 ||
                           c.attribute("indexed").as_int() == 64 ||
                           c.attribute("indexed").as_int() == 8 || rgb == "FF000000";
  if (!plainColour) out << QStringLiteral("цвет шрифта");
  if (f.child("u")) out << QStringLiteral("подчеркивание");
  if (f.child("strike")) out << QStringLiteral("зачеркивание");
  const pugi::xml_node b = borderOf(xf);
  bool thick = false;
  bool coloured = false;
  for (const char* side : {"left", "right", "top", "bottom"}) {
    const pugi::xml_node n = b.child(side);
    const std::string_view style = n.attribute("style").value();
    if (style.empty() || style == "none") continue;
    // Any drawn style other than thin or hair, such as medium, double or dashed, counts as thick.
    thick = thick || (style != "thin" && style != "hair");
    const pugi::xml_node lc = n.child("color");
    // A line colour counts unless it is auto, indexed 64 or opaque black; a side with no colour
    // element is plain.
    coloured = coloured ||
               (lc && !lc.attribute("auto").as_bool() && lc.attribute("indexed").as_int() != 64 &&
                std::string_view(lc.attribute("rgb").value()) != "FF000000");
  }
  if (thick) out << QStringLiteral("толстые, двойные и пунктирные линии");
  if (coloured) out << QStringLiteral("цвет линий");
  const std::string_view diagonal = b.child("diagonal").attribute("style").value();
  if (!diagonal.empty() && diagonal != "none") out << QStringLiteral("диагональные линии");
  const pugi::xml_node al = xfs_[valid(xf)].child("alignment");
  if (al.attribute("textRotation").as_int()) out << QStringLiteral("поворот текста");
  if (al.attribute("indent").as_int()) out << QStringLiteral("отступ");
  if (al.attribute("shrinkToFit").as_bool()) out << QStringLiteral("автоподбор ширины");
  // Unlike fontOf, an out-of-range fillId gives a null node, whose attributes read as empty, so no
  // pattern is reported.
  const pugi::xml_node fill = [&] {
    const int id = xfs_[valid(xf)].attribute("fillId").as_int();
    return id >= 0 && id < int(fillNodes_.size()) ? fillNodes_[id] : pugi::xml_node();
  }();
  const std::string_view pattern = fill.child("patternFill").attribute("patternType").value();
  // Solid fills are told through CellStyle, and none and gray125 are the two standard fills;
  // gradients and any other pattern are reported.
  if (fill.child("gradientFill") ||
      (!pattern.empty() && pattern != "none" && pattern != "solid" && pattern != "gray125"))
    out << QStringLiteral("узор заливки");
  return out;
}

// Maps a format back to CellStyle: the font through font, alignment values back to the enums by
// exact name, each drawn outer side to its edge bit, plus numberFormat and fillColour. Missing
// values, or values not in the tables, leave those fields as CellStyle constructs them.
CellStyle Styles::describe(int xf) const {
  xf = valid(xf);
  CellStyle s;
  const FontInfo f = font(xf);
  s.fontName = f.name;
  s.fontSize = f.size;
  s.bold = f.bold;
  s.italic = f.italic;
  const pugi::xml_node al = xfs_[xf].child("alignment");
  const std::string_view h = al.attribute("horizontal").value();
  const std::pair<std::string_view, HAlign> hs[] = {{"left", HAlign::Left},
                                                    {"center", HAlign::Center},
                                                    {"right", HAlign::Right},
                                                    {"fill", HAlign::Fill},
                                                    {"justify", HAlign::Justify},
                                                    {"centerContinuous", HAlign::CenterAcross},
                                                    {"distributed", HAlign::Distributed}};
  for (const auto& [name, value] : hs)
    if (h == name) s.horizontal = value;
  const std::string_view v = al.attribute("vertical").value();
  // vertical="bottom" has no entry, so it reads like a missing attribute, matching vName never
  // writing it.
  const std::pair<std::string_view, VAlign> vs[] = {{"top", VAlign::Top},
                                                    {"center", VAlign::Center},
                                                    {"justify", VAlign::Justify},
                                                    {"distributed", VAlign::Distributed}};
  for (const auto& [name, value] : vs)
    if (v == name) s.vertical = value;
  s.wrap = al.attribute("wrapText").as_bool();
  const pugi::xml_node b = borderOf(xf);
  const std::pair<unsigned, const char*> sides[] = {
      {EdgeLeft, "left"}, {EdgeRight, "right"}, {EdgeTop, "top"}, {EdgeBottom, "bottom"}};
  for (const auto& [edge, name] : sides) {
    const std::string_view style = b.child(name).attribute("style").value();
    if (!style.empty() && style != "none") s.borders |= edge;
  }
  s.numberFormat = numberFormat(xf);
  s.fill = fillColour(xf);
  return s;
}

}  // namespace xlsx::detail

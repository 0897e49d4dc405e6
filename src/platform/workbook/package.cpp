/*
 * Holds an .xlsx zip in memory as a map from part name to bytes, and rebuilds the zip from that
 * map. read loads every file entry, then parses [Content_Types].xml into defaults keyed by
 * lowercase extension and overrides keyed by part name without a leading slash. Relationships of a
 * part live in the part named by relsPart and are parsed or rebuilt by relationships and
 * setRelationships; resolve and relativeTarget convert between their targets and part names. write
 * stores the [Content_Types].xml part as it stands in the map, so content-type changes made since
 * read reach the file only after writeContentTypes.
 */
#include "platform/workbook/package.h"

#include "platform/workbook/error.h"
#include "platform/workbook/xmltext.h"

#include <QFile>

#include <zip.h>
#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

namespace xlsx::detail {

namespace {

const char* const kContentTypesPart = "[Content_Types].xml";
const char* const kRelsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";

[[noreturn]] void damaged(const QString& why) {
  throw Error(
      QStringLiteral("Файл книги поврежден или не является книгой Excel (.xlsx): %1").arg(why));
}

// Each char is passed to tolower as unsigned char, keeping bytes above 127 out of negative values.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string extensionOf(const std::string& part) {
  const auto slash = part.rfind('/');
  const auto dot = part.rfind('.');
  // Only a dot in the last path segment counts: "xl/a.b/sheet" gives "", "Sheet.XML" gives "xml".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return lower(part.substr(dot + 1));
}

struct ZipCloser {
  void operator()(zip_t* z) const {
    // zip_discard closes the archive without writing anything back.
    if (z) zip_discard(z);
  }
};

}  // namespace

void Package::read(const QString& path) {
  QFile file(path);
  if (!file.exists()) throw Error(QStringLiteral("Файл %1 не найден.").arg(path));
  if (!file.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Не удается открыть файл %1: %2").arg(path, file.errorString()));
  // The buffer source reads from bytes without copying them, so bytes must outlive zip, which is
  // declared after it and destroyed first.
  const QByteArray bytes = file.readAll();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
  if (!source) damaged(QString::fromUtf8(zip_error_strerror(&error)));
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    // On a failed open the source is still ours to free; on success the archive owns it.
    zip_source_free(source);
    const QString why = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    damaged(why);
  }
  zip_error_fini(&error);
  parts_.clear();
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0) damaged(QStringLiteral("zip"));
    std::string name = st.name;
    if (!name.empty() && name.back() == '/') continue;  // a folder
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(zip.get(), zip_uint64_t(i), 0);
    if (!f) damaged(QString::fromStdString(name));
    // A zero-size entry skips zip_fread; a short or failed read counts as damage.
    const zip_int64_t got = data.empty() ? 0 : zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (got < 0 || zip_uint64_t(got) != st.size) damaged(QString::fromStdString(name));
    parts_[name] = std::move(data);
  }
  if (!has(kContentTypesPart)) damaged(QStringLiteral("нет [Content_Types].xml"));
  readContentTypes();
}

// Builds the zip in a growing memory buffer and returns its bytes; a part that cannot be added
// discards the whole archive.
std::string Package::write() const {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) throw Error(QStringLiteral("Недостаточно памяти для записи книги."));
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!zip) {
    zip_source_free(buffer);
    throw Error(QStringLiteral("Не удается записать книгу: %1")
                    .arg(QString::fromUtf8(zip_error_strerror(&error))));
  }
  zip_error_fini(&error);
  // The extra reference keeps the buffer alive after zip_close, so it can be read back; each exit
  // path below frees it once.
  zip_source_keep(buffer);
  auto fail = [&](const std::string& part) {
    const QString why = QString::fromUtf8(zip_strerror(zip));
    zip_discard(zip);
    zip_source_free(buffer);
    throw Error(QStringLiteral("Не удается записать часть книги %1: %2")
                    .arg(QString::fromStdString(part), why));
  };
  // The content types first, as readers expect them there.
  std::vector<const std::pair<const std::string, std::string>*> order;
  for (const auto& p : parts_)
    if (p.first == kContentTypesPart) order.insert(order.begin(), &p);
  for (const auto& p : parts_)
    if (p.first == "_rels/.rels") order.push_back(&p);
  for (const auto& p : parts_)
    if (p.first != kContentTypesPart && p.first != "_rels/.rels") order.push_back(&p);
  for (const auto* p : order) {
    // With freep 0 the source points into parts_ without copying; the bytes are read only at
    // zip_close, so parts_ must not change before then.
    zip_source_t* s = zip_source_buffer(zip, p->second.data(), p->second.size(), 0);
    if (!s) fail(p->first);
    const zip_int64_t index = zip_file_add(zip, p->first.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // After a failed zip_file_add the source is still ours, so it is freed here.
      zip_source_free(s);
      fail(p->first);
    }
    // Fast deflate: the parts are XML that packs well at any level, and a large sheet should
    // not keep the user waiting.
    zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
  }
  if (zip_close(zip) != 0) fail("zip");
  std::string out;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0) {
    zip_source_free(buffer);
    throw Error(QStringLiteral("Не удается записать книгу."));
  }
  out.resize(st.size);
  const zip_int64_t got = zip_source_read(buffer, out.data(), st.size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  if (got < 0 || zip_uint64_t(got) != st.size)
    throw Error(QStringLiteral("Не удается записать книгу."));
  return out;
}

const std::string& Package::data(const std::string& part) const {
  const auto it = parts_.find(part);
  // A missing part is reported as a damaged file.
  if (it == parts_.end()) damaged(QStringLiteral("нет части %1").arg(QString::fromStdString(part)));
  return it->second;
}

void Package::remove(const std::string& part) {
  parts_.erase(part);
  // Dropping the override as well keeps writeContentTypes from naming a gone part.
  overrides_.erase(part);
}

std::vector<std::string> Package::partNames() const {
  std::vector<std::string> names;
  for (const auto& p : parts_) names.push_back(p.first);
  return names;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; an empty source gives "_rels/.rels", the
// package's root relationships.
std::string Package::relsPart(const std::string& source) {
  const auto slash = source.rfind('/');
  if (slash == std::string::npos) return "_rels/" + source + ".rels";
  return source.substr(0, slash + 1) + "_rels/" + source.substr(slash + 1) + ".rels";
}

// source "xl/worksheets/sheet1.xml" with target "../drawings/d1.xml" joins to
// "xl/worksheets/../drawings/d1.xml"; ".." pops "worksheets", giving "xl/drawings/d1.xml". A ".."
// above the root is dropped.
std::string Package::resolve(const std::string& source, const std::string& target) {
  std::string path;
  if (!target.empty() && target[0] == '/') {
    path = target.substr(1);
  } else {
    const auto slash = source.rfind('/');
    path = (slash == std::string::npos ? std::string() : source.substr(0, slash + 1)) + target;
  }
  std::vector<std::string> out;
  std::string::size_type from = 0;
  // The <= bound processes the segment after the last slash; empty segments from doubled slashes
  // are skipped.
  while (from <= path.size()) {
    const auto to = std::min(path.find('/', from), path.size());
    const std::string seg = path.substr(from, to - from);
    if (seg == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!seg.empty() && seg != ".") {
      out.push_back(seg);
    }
    from = to + 1;
  }
  std::string result;
  for (const auto& s : out) result += (result.empty() ? "" : "/") + s;
  return result;
}

// source "xl/worksheets/sheet1.xml" and part "xl/drawings/d.xml" share one folder, giving
// "../drawings/d.xml"; from "xl/workbook.xml" to "xl/worksheets/sheet1.xml" it gives
// "worksheets/sheet1.xml".
std::string Package::relativeTarget(const std::string& source, const std::string& part) {
  auto split = [](const std::string& p) {
    std::vector<std::string> v;
    std::string::size_type from = 0;
    while (from <= p.size()) {
      const auto to = std::min(p.find('/', from), p.size());
      v.push_back(p.substr(from, to - from));
      from = to + 1;
    }
    return v;
  };
  std::vector<std::string> dir = split(source);
  dir.pop_back();
  // A source with a leading slash leaves one empty folder segment; clearing it treats the source
  // as being at the root.
  if (dir.size() == 1 && dir[0].empty()) dir.clear();
  const std::vector<std::string> target = split(part);
  std::size_t common = 0;
  // common + 1 < target.size() keeps the last segment, the file name, from being matched as a
  // folder.
  while (common < dir.size() && common + 1 < target.size() && dir[common] == target[common])
    ++common;
  std::string rel;
  for (std::size_t i = common; i < dir.size(); ++i) rel += "../";
  for (std::size_t i = common; i < target.size(); ++i)
    rel += target[i] + (i + 1 < target.size() ? "/" : "");
  return rel;
}

std::vector<Relationship> Package::relationships(const std::string& source) const {
  std::vector<Relationship> rels;
  const auto it = parts_.find(relsPart(source));
  if (it == parts_.end()) return rels;
  pugi::xml_document doc;
  if (!doc.load_buffer(it->second.data(), it->second.size()))
    damaged(QString::fromStdString(it->first));
  for (pugi::xml_node r : doc.document_element().children()) {
    // Matching by substring lets namespace-prefixed element names through.
    if (std::string_view(r.name()).find("Relationship") == std::string_view::npos) continue;
    Relationship rel;
    rel.id = r.attribute("Id").value();
    rel.type = r.attribute("Type").value();
    rel.target = r.attribute("Target").value();
    // Only the exact value "External" marks a target outside the package.
    rel.external = std::string_view(r.attribute("TargetMode").value()) == "External";
    rels.push_back(std::move(rel));
  }
  return rels;
}

void Package::setRelationships(const std::string& source, const std::vector<Relationship>& rels) {
  const std::string part = relsPart(source);
  // An empty list removes the relationships part rather than writing an empty one.
  if (rels.empty()) {
    remove(part);
    return;
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Relationships");
  root.append_attribute("xmlns") = kRelsNamespace;
  for (const Relationship& r : rels) {
    pugi::xml_node n = root.append_child("Relationship");
    n.append_attribute("Id") = r.id.c_str();
    n.append_attribute("Type") = r.type.c_str();
    n.append_attribute("Target") = r.target.c_str();
    if (r.external) n.append_attribute("TargetMode") = "External";
  }
  set(part, saveXml(doc));
}

std::string Package::contentType(const std::string& part) const {
  // An override wins over the extension default; neither gives an empty string.
  if (const auto it = overrides_.find(part); it != overrides_.end()) return it->second;
  if (const auto it = defaults_.find(extensionOf(part)); it != defaults_.end()) return it->second;
  return {};
}

void Package::setOverride(const std::string& part, const std::string& type) {
  overrides_[part] = type;
}

void Package::setDefault(const std::string& extension, const std::string& type) {
  // The extension is lowercased to match extensionOf.
  defaults_[lower(extension)] = type;
}

void Package::readContentTypes() {
  pugi::xml_document doc;
  const std::string& xml = data(kContentTypesPart);
  if (!doc.load_buffer(xml.data(), xml.size())) damaged(QString::fromUtf8(kContentTypesPart));
  // Reading replaces both maps entirely.
  defaults_.clear();
  overrides_.clear();
  for (pugi::xml_node n : doc.document_element().children()) {
    const std::string_view name = n.name();
    if (name.ends_with("Default")) {
      defaults_[lower(n.attribute("Extension").value())] = n.attribute("ContentType").value();
    } else if (name.ends_with("Override")) {
      std::string part = n.attribute("PartName").value();
      // The leading slash is dropped so the keys match the names in parts_.
      if (!part.empty() && part[0] == '/') part.erase(0, 1);
      overrides_[part] = n.attribute("ContentType").value();
    }
  }
}

void Package::writeContentTypes() {
  // "rels" and "xml" defaults are added only when absent, so types already read are kept.
  if (!defaults_.count("rels")) defaults_["rels"] = ctype::kRelationships;
  if (!defaults_.count("xml")) defaults_["xml"] = "application/xml";
  // Overrides of parts that are gone are dropped; an override that only repeats the default is
  // kept as it was written.
  for (auto it = overrides_.begin(); it != overrides_.end();)
    it = parts_.count(it->first) ? std::next(it) : overrides_.erase(it);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Types");
  root.append_attribute("xmlns") = kTypesNamespace;
  for (const auto& [ext, type] : defaults_) {
    pugi::xml_node n = root.append_child("Default");
    n.append_attribute("Extension") = ext.c_str();
    n.append_attribute("ContentType") = type.c_str();
  }
  for (const auto& [part, type] : overrides_) {
    pugi::xml_node n = root.append_child("Override");
    // The leading slash removed by readContentTypes is put back.
    n.append_attribute("PartName") = ("/" + part).c_str();
    n.append_attribute("ContentType") = type.c_str();
  }
  set(kContentTypesPart, saveXml(doc));
}

// Returns the lowest unused "rIdN": with rId1 and rId3 taken it gives rId2.
std::string freeRelationshipId(const std::vector<Relationship>& rels) {
  std::set<std::string> used;
  for (const auto& r : rels) used.insert(r.id);
  for (int n = 1;; ++n) {
    std::string id = "rId" + std::to_string(n);
    if (!used.count(id)) return id;
  }
}

}  // namespace xlsx::detail

#pragma once

// The zip package of Office Open XML: parts by name, their content types and relationships.
// Private to the layer.

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace xlsx::detail {

namespace reltype {
inline const std::string kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline const std::string kWorksheet =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline const std::string kSharedStrings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline const std::string kStyles =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline const std::string kCalcChain =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";
inline const std::string kExtendedProperties =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline const std::string kCoreProperties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
}  // namespace reltype

namespace ctype {
inline const std::string kWorkbook =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline const std::string kWorksheet =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline const std::string kSharedStrings =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline const std::string kStyles =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline const std::string kRelationships =
    "application/vnd.openxmlformats-package.relationships+xml";
inline const std::string kExtendedProperties =
    "application/vnd.openxmlformats-officedocument.extended-properties+xml";
inline const std::string kCoreProperties =
    "application/vnd.openxmlformats-package.core-properties+xml";
}  // namespace ctype

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // as written: relative to the source's folder unless external
  bool external = false;
};

class Package {
 public:
  // Every part of the zip file into memory. Throws xlsx::Error.
  void read(const QString& path);
  // The zip file's bytes. Throws xlsx::Error.
  std::string write() const;

  bool has(const std::string& part) const { return parts_.count(part) != 0; }
  const std::string& data(const std::string& part) const;
  void set(const std::string& part, std::string bytes) { parts_[part] = std::move(bytes); }
  void remove(const std::string& part);
  std::vector<std::string> partNames() const;

  std::vector<Relationship> relationships(const std::string& source) const;
  void setRelationships(const std::string& source, const std::vector<Relationship>& rels);
  // The part a relationship of `source` points to.
  static std::string resolve(const std::string& source, const std::string& target);
  // The target to write in a relationship of `source` that points to `part`.
  static std::string relativeTarget(const std::string& source, const std::string& part);
  // "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" (the package) -> "_rels/.rels".
  static std::string relsPart(const std::string& source);

  std::string contentType(const std::string& part) const;
  void setOverride(const std::string& part, const std::string& type);
  void setDefault(const std::string& extension, const std::string& type);
  // The content types written anew: an override for every part whose extension has no
  // default of the same type, none for parts that are gone.
  void writeContentTypes();
  void readContentTypes();

 private:
  std::map<std::string, std::string> parts_;
  std::map<std::string, std::string> defaults_;   // extension (lower case) -> type
  std::map<std::string, std::string> overrides_;  // part name without '/' -> type
};

// A fresh relationship id not used in the list: "rId" + number.
std::string freeRelationshipId(const std::vector<Relationship>& rels);

}  // namespace xlsx::detail

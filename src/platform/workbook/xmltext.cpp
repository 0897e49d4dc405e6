/*
 * Turns text into the forms a workbook's XML parts carry and back. appendEscaped escapes UTF-8 for
 * element or attribute content. encodeCellText and decodeCellText wrap characters XML cannot hold
 * in _xHHHH_ sequences, so that text round-trips through a cell exactly. saveXml serialises a
 * pugixml document with the declaration put in front by hand. needsPreserve tells whether text
 * needs xml:space="preserve" to keep its blanks.
 */
#include "platform/workbook/xmltext.h"

namespace xlsx::detail {

// Characters that need no escaping are not copied one by one: `from` marks the start of the
// pending run, and each run is appended in one piece when an escape or the end is reached. A
// quote, line feed or tab is escaped only in an attribute, where a parser would otherwise turn the
// last two into spaces. A carriage return is always escaped, because parsers normalise line ends.
void appendEscaped(std::string& out, std::string_view s, bool attribute) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const char* rep = nullptr;
    switch (c) {
      case '&':
        rep = "&amp;";
        break;
      case '<':
        rep = "&lt;";
        break;
      case '>':
        rep = "&gt;";
        break;
      case '"':
        rep = attribute ? "&quot;" : nullptr;
        break;
      case '\n':
        rep = attribute ? "&#10;" : nullptr;
        break;
      case '\r':
        rep = "&#13;";
        break;
      case '\t':
        rep = attribute ? "&#9;" : nullptr;
        break;
      default:
        break;
    }
    if (!rep) continue;
    out.append(s.data() + from, i - from);
    out += rep;
    from = i + 1;
  }
  out.append(s.data() + from, s.size() - from);
}

namespace {

bool isHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "_x" followed by four hexadecimal digits and "_".
bool escapeAt(const QString& s, qsizetype i) {
  // Seven characters must start at i, so i + 6 has to be a valid index: "_x0041_" at i = 0 in a
  // string of size 7 passes.
  if (i + 6 >= s.size()) return false;
  if (s[i] != u'_' || s[i + 1] != u'x' || s[i + 6] != u'_') return false;
  for (int k = 2; k < 6; ++k)
    if (!isHex(s[i + k])) return false;
  return true;
}

}  // namespace

std::string encodeCellText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // Tab and line feed are allowed in XML and are kept as they are; every other code below 0x20,
    // and also 0xFFFE and 0xFFFF, is wrapped.
    const bool control = c < 0x20 && c != u'\t' && c != u'\n';
    // An underscore that already begins a _xHHHH_ pattern is wrapped itself: the text "_x0041_"
    // becomes "_x005F_x0041_", which decodeCellText reads back as "_x0041_" and not as "A".
    if (control || c == 0xFFFE || c == 0xFFFF || (c == u'_' && escapeAt(text, i)))
      out += QLatin1String("_x") + QString::number(int(c), 16).rightJustified(4, u'0').toUpper() +
             u'_';
    else
      out += text[i];
  }
  return out.toStdString();
}

QString decodeCellText(std::string_view utf8) {
  QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  // Without "_x" there is nothing to decode, so the converted string is returned as it is.
  if (!s.contains(QLatin1String("_x"))) return s;
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (escapeAt(s, i)) {
      out += QChar(char16_t(s.mid(i + 2, 4).toUShort(nullptr, 16)));
      // Together with the loop's own ++i this skips all seven characters of the sequence.
      i += 6;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string saveXml(const pugi::xml_document& doc) {
  struct Writer : pugi::xml_writer {
    // pugixml is told not to write a declaration (format_no_declaration), so the writer starts its
    // buffer with this exact one.
    std::string out = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    void write(const void* data, size_t size) override {
      out.append(static_cast<const char*>(data), size);
    }
  } w;
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(w.out);
}

// Empty text needs nothing. Otherwise a blank at either end, any line feed or two spaces in a row
// would be collapsed or trimmed without the attribute.
bool needsPreserve(std::string_view s) {
  if (s.empty()) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  if (blank(s.front()) || blank(s.back())) return true;
  return s.find('\n') != std::string_view::npos || s.find("  ") != std::string_view::npos;
}

}  // namespace xlsx::detail

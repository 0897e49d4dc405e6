#pragma once

// Text in the XML of a workbook. Private to the layer.

#include <QString>

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace xlsx::detail {

// Appends the UTF-8 text escaped for element content (and quotes too for an attribute).
void appendEscaped(std::string& out, std::string_view utf8, bool attribute = false);
// A cell's text as the workbook stores it: characters XML cannot carry (control characters
// other than tab and line feed) written as _xHHHH_, and a literal "_x" sequence protected the
// same way, so that the text reads back exactly. UTF-8.
std::string encodeCellText(const QString& text);
QString decodeCellText(std::string_view utf8);
// The document as a part of the package: the declaration spreadsheet programs write, then the
// XML without indentation.
std::string saveXml(const pugi::xml_document& doc);
// True when the text needs xml:space="preserve" to keep its blanks.
bool needsPreserve(std::string_view utf8);

}  // namespace xlsx::detail

#pragma once

#include <QString>

#include <stdexcept>

namespace xlsx {

// Every failure of the workbook layer: a damaged or missing file, a refused operation, a full
// disk. what() holds the Russian cause in UTF-8, ready for the message the caller shows.
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace xlsx

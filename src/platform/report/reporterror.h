#pragma once

#include <QString>

#include <exception>
#include <string>

namespace report {

// A failure of the report engine: a description that names a missing text or field, a file that
// could not be written, a printer that refused to start. The message is for the person.
class ReportError : public std::exception {
 public:
  explicit ReportError(QString message)
      : message_(std::move(message)), utf8_(message_.toStdString()) {}

  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

}  // namespace report

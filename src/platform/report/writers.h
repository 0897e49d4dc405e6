#pragma once

// Saving a report in a file, chosen by the file's suffix. The program's registry knows PDF, HTML
// and plain text; another layer adds its own format (a workbook) with writers().add(...) at
// start-up, and the preview's "save" offers whatever the registry holds.

#include "platform/report/pagemodel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace report {

class Writer {
 public:
  virtual ~Writer() = default;
  virtual QString suffix() const = 0;  // with its dot, lower case: ".pdf"
  virtual QString title() const = 0;   // for the file dialog: "Документ PDF"
  // Writes the whole file or, on failure, leaves what was at the path as it was and throws
  // ReportError.
  virtual void write(const PageModel& model, const QString& path) const = 0;
};

class WriterRegistry {
 public:
  // A writer of a suffix already known takes its place.
  void add(std::unique_ptr<Writer> writer);
  const Writer* find(const QString& suffix) const;  // ".pdf" or "pdf", any case
  const Writer* forPath(const QString& path) const;
  std::vector<const Writer*> all() const;
  // The file dialog's filters, "Документ PDF (*.pdf);;...", in the order the writers were added.
  QString filters() const;
  // The writer of a filter as the file dialog returns it.
  const Writer* forFilter(const QString& filter) const;

 private:
  std::vector<std::unique_ptr<Writer>> writers_;
};

// The program's registry, with the PDF, HTML and text writers in it.
WriterRegistry& writers();

// Saves the model by the path's suffix through the registry. Throws ReportError for a suffix no
// writer knows and for a failed write.
void save(const PageModel& model, const QString& path, const WriterRegistry& registry = writers());

// Writes bytes through a temporary file that replaces the target only when complete: a failed
// save never leaves half a file under the name. Throws ReportError.
void writeFile(const QString& path, const QByteArray& bytes);

}  // namespace report

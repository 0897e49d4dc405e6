/*
 * Keeps the report writers in a list keyed by file suffix, and turns a path or a file-dialog
 * filter into the writer that saves it. Suffixes are compared only after normalSuffix, so "PDF", "
 * pdf" and ".pdf" all name one writer. The PDF writer and writeFile both write through QSaveFile:
 * openTarget opens the temporary or throws, the content is written, and commit puts it in place of
 * the target. Every failure is a ReportError whose Russian text names the path with native
 * separators.
 */
#include "platform/report/writers.h"

#include "platform/report/htmlwriter.h"
#include "platform/report/render.h"
#include "platform/report/reporterror.h"
#include "platform/report/textwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace report {

namespace {

// Trims, lower-cases and adds the leading dot: " PDF" gives ".pdf", ".Txt" gives ".txt"; an empty
// suffix becomes ".".
QString normalSuffix(QString suffix) {
  suffix = suffix.trimmed().toLower();
  if (!suffix.startsWith(QLatin1Char('.'))) suffix.prepend(QLatin1Char('.'));
  return suffix;
}

// Gives "Документ PDF (*.pdf)". filters() lists this text and forFilter compares with it, so both
// must build it here for the dialog's answer to find its writer.
QString filterOf(const Writer& w) {
  return QStringLiteral("%1 (*%2)").arg(w.title(), w.suffix());
}

// Why a file cannot be made in its folder, in Russian (the system's own text is English).
QString folderProblem(const QString& path) {
  // The parent folder, made absolute, so a relative path is judged against the current directory.
  const QString folder = QFileInfo(path).absolutePath();
  const QFileInfo info(folder);
  if (!info.exists())
    return QStringLiteral("папка «%1» не существует").arg(QDir::toNativeSeparators(folder));
  // A path whose parent exists but is a file and not a folder gets the same "no right to write"
  // message.
  if (!info.isDir() || !info.isWritable())
    return QStringLiteral("нет права записи в папку «%1»").arg(QDir::toNativeSeparators(folder));
  return {};
}

// On failure the folder's problem, when there is one, is reported instead of QSaveFile's own
// errorString. The returned pointer is only the argument again.
QSaveFile* openTarget(QSaveFile& file, const QString& path) {
  if (!file.open(QIODevice::WriteOnly)) {
    const QString folder = folderProblem(path);
    throw ReportError(
        QStringLiteral("Не удалось создать файл «%1»: %2")
            .arg(QDir::toNativeSeparators(path), folder.isEmpty() ? file.errorString() : folder));
  }
  return &file;
}

// Only commit moves the written temporary over the target; until then the old file stays as it
// was.
void commit(QSaveFile& file, const QString& path) {
  if (!file.commit())
    throw ReportError(QStringLiteral("Не удалось записать файл «%1»: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
}

class PdfWriter : public Writer {
 public:
  QString suffix() const override { return QStringLiteral(".pdf"); }
  QString title() const override { return QStringLiteral("Документ PDF"); }
  // Open, write, commit in this order. If writePdf throws, the uncommitted QSaveFile is destroyed
  // and discards its temporary, so the old file at the path is kept.
  void write(const PageModel& model, const QString& path) const override {
    QSaveFile file(path);
    openTarget(file, path);
    writePdf(model, file);
    commit(file, path);
  }
};

}  // namespace

// A replacement takes the old writer's slot, so filters() keeps the order of first addition; an
// unknown suffix is appended at the end.
void WriterRegistry::add(std::unique_ptr<Writer> writer) {
  const QString suffix = normalSuffix(writer->suffix());
  for (auto& w : writers_)
    if (normalSuffix(w->suffix()) == suffix) {
      // The old writer is destroyed here, and any pointer to it that find, forPath or all gave out
      // before no longer refers to a live writer.
      w = std::move(writer);
      return;
    }
  writers_.push_back(std::move(writer));
}

// A linear search with both sides normalized, so "pdf", ".PDF" and ".pdf" all match; null when no
// writer has the suffix.
const Writer* WriterRegistry::find(const QString& suffix) const {
  const QString wanted = normalSuffix(suffix);
  for (const auto& w : writers_)
    if (normalSuffix(w->suffix()) == wanted) return w.get();
  return nullptr;
}

const Writer* WriterRegistry::forPath(const QString& path) const {
  // QFileInfo::suffix takes what follows the last dot: "report.v2.pdf" gives "pdf". A name with no
  // dot, or ending in one, gives an empty suffix and so no writer.
  const QString suffix = QFileInfo(path).suffix();
  if (suffix.isEmpty()) return nullptr;
  return find(suffix);
}

std::vector<const Writer*> WriterRegistry::all() const {
  std::vector<const Writer*> out;
  // The pointers are not owned and stay valid only as long as the registry keeps those writers.
  for (const auto& w : writers_) out.push_back(w.get());
  return out;
}

QString WriterRegistry::filters() const {
  QStringList out;
  for (const auto& w : writers_) out.append(filterOf(*w));
  // ";;" is the separator Qt's file dialogs expect between filters.
  return out.join(QStringLiteral(";;"));
}

const Writer* WriterRegistry::forFilter(const QString& filter) const {
  // The comparison is exact, so the filter must come back exactly as filterOf wrote it.
  for (const auto& w : writers_)
    if (filterOf(*w) == filter) return w.get();
  return nullptr;
}

WriterRegistry& writers() {
  // A function-local static, built once on the first call. Callers get a reference to it, so
  // writers registered with add() at start-up are in the same registry that save() uses by
  // default.
  static WriterRegistry registry = [] {
    WriterRegistry r;
    r.add(std::make_unique<PdfWriter>());
    r.add(std::make_unique<HtmlWriter>());
    r.add(std::make_unique<TextWriter>());
    return r;
  }();
  return registry;
}

void save(const PageModel& model, const QString& path, const WriterRegistry& registry) {
  const Writer* writer = registry.forPath(path);
  if (!writer)
    throw ReportError(QStringLiteral("Отчет нельзя сохранить в файле «%1»: неизвестный формат.")
                          .arg(QDir::toNativeSeparators(path)));
  // The writer alone decides how the file is written; save adds only the lookup and the error for
  // an unknown suffix.
  writer->write(model, path);
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  openTarget(file, path);
  // A short write counts as failure. The error text is read before cancelWriting, and
  // cancelWriting makes the commit below never replace the target.
  if (file.write(bytes) != bytes.size()) {
    const QString why = file.errorString();
    file.cancelWriting();
    throw ReportError(QStringLiteral("Не удалось записать файл «%1»: %2")
                          .arg(QDir::toNativeSeparators(path), why));
  }
  commit(file, path);
}

}  // namespace report

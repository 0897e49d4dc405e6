/*
 * Keeps a settings file as its list of text lines and answers every read and write by scanning
 * that list, so comments, line order and unknown lines survive a rewrite. The constructor loads
 * the lines through reload. Readers find a header with findSection, bound its body with sectionEnd
 * and pick a key with findKey. Each writer edits the list and then calls save, which replaces the
 * whole file. locate chooses the path beforehand: a per-user copy, seeded once from the file
 * beside the program.
 */
#include "platform/inifile.h"

#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

namespace {
QString sectionName(const QString& line) {
  const QString t = line.trimmed();
  if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
    return t.mid(1, t.size() - 2).trimmed();
  return {};
}
bool isSectionLine(const QString& line) {
  const QString t = line.trimmed();
  return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}
bool isComment(const QString& line) {
  const QString t = line.trimmed();
  return t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}
}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
  reload();
}

QString IniFile::findNoCase(const QString& dir, const QString& fileName) {
  const QDir d(dir);
  for (const QString& entry : d.entryList(QDir::Files | QDir::Hidden)) {
    if (entry.compare(fileName, Qt::CaseInsensitive) == 0) return d.filePath(entry);
  }
  return {};
}

QString IniFile::locate(const QString& programDir, const QString& configDir,
                        const QString& fileName) {
  // Everyone who starts the program from one folder would share a file beside it: each person
  // keeps a file of his own, which the one beside the program (the installation's database
  // paths) only starts.
  QDir().mkpath(configDir);
  const QString own = findNoCase(configDir, fileName);
  if (!own.isEmpty()) return own;
  const QString target = QDir(configDir).filePath(fileName);
  const QString beside = findNoCase(programDir, fileName);
  // When there is nothing to copy or the copy fails, the path is still returned; reading it then
  // gives no lines, and the first write creates the file.
  if (!beside.isEmpty() && QFile::copy(beside, target))
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return target;
}

// A file that cannot be opened, including one that does not exist yet, leaves the settings empty
// instead of failing.
void IniFile::reload() {
  lines_.clear();
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = f.readAll();
  // Files written by hand on older workstations are in the Windows code page.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(bytes);
  // A stateless UTF-8 decoder reports an invalid sequence anywhere in the buffer, so one bad byte
  // sends the entire file through the code page.
  if (utf8.hasError()) text = CodePage::win1251().decode(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  text.remove(QLatin1Char('\r'));
  lines_ = text.split(QLatin1Char('\n'));
  // Text ending in a newline splits into one empty string after it. Dropping that string keeps
  // save, which writes a newline after every line, from adding a blank line on each round trip.
  if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
}

int IniFile::findSection(const QString& section) const {
  for (int i = 0; i < lines_.size(); ++i) {
    if (isSectionLine(lines_[i]) &&
        sectionName(lines_[i]).compare(section, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

// Returns the index of the next header, or lines_.size() when there is none. For
// "[A]","x=1","","[B]" and header 0 that is 3, so trailing blank lines belong to the section.
int IniFile::sectionEnd(int headerIndex) const {
  int i = headerIndex + 1;
  while (i < lines_.size() && !isSectionLine(lines_[i])) ++i;
  return i;
}

int IniFile::findKey(int headerIndex, const QString& key) const {
  const int end = sectionEnd(headerIndex);
  for (int i = headerIndex + 1; i < end; ++i) {
    if (isComment(lines_[i])) continue;
    // Only the first '=' splits the line, so a value may itself contain '='.
    const qsizetype eq = lines_[i].indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    if (lines_[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
  const int s = findSection(section);
  if (s < 0) return def;
  const int k = findKey(s, key);
  if (k < 0) return def;
  return lines_[k].mid(lines_[k].indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
  const int s = findSection(section);
  return s >= 0 && findKey(s, key) >= 0;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
  bool ok = false;
  // A missing key reads as an empty string, which toInt rejects, so a missing value and a
  // non-numeric value both give def.
  const int v = readString(section, key).toInt(&ok);
  return ok ? v : def;
}

QDate IniFile::readDate(const QString& section, const QString& key, const QDate& def) const {
  const QDate d = QDate::fromString(readString(section, key), QStringLiteral("dd.MM.yyyy"));
  return d.isValid() ? d : def;
}

QStringList IniFile::sectionLines(const QString& section) const {
  QStringList out;
  const int s = findSection(section);
  if (s < 0) return out;
  const int end = sectionEnd(s);
  for (int i = s + 1; i < end; ++i)
    if (!isComment(lines_[i])) out << lines_[i];
  return out;
}

QStringList IniFile::sections() const {
  QStringList out;
  for (const QString& l : lines_)
    if (isSectionLine(l)) out << sectionName(l);
  return out;
}

// The value is written as given, untrimmed. When the key exists, the text up to and including its
// '=' is kept, so the key's spelling and spacing stay as they were.
void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  const QString line = key + QLatin1Char('=') + value;
  int s = findSection(section);
  if (s < 0) {
    // A new section goes at the end, parted from non-blank text above by one empty line.
    if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_ << QString();
    lines_ << QLatin1Char('[') + section + QLatin1Char(']') << line;
  } else {
    const int k = findKey(s, key);
    if (k >= 0) {
      lines_[k] = lines_[k].left(lines_[k].indexOf(QLatin1Char('=')) + 1) + value;
    } else {
      // After the section's last non-blank line.
      int at = sectionEnd(s);
      while (at > s + 1 && lines_[at - 1].trimmed().isEmpty()) --at;
      // For "[A]","x=1","","[B]" the end is 3; the loop steps back past the blank line to 2, so
      // the new key lands after "x=1" and the blank line stays before "[B]".
      lines_.insert(at, line);
    }
  }
  save();
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void IniFile::writeDate(const QString& section, const QString& key, const QDate& value) {
  writeString(section, key, value.toString(QStringLiteral("dd.MM.yyyy")));
}

// Removes the header and everything up to the next header, comments and blank lines included; only
// the first section with that name goes.
void IniFile::eraseSection(const QString& section) {
  const int s = findSection(section);
  if (s < 0) return;
  lines_.erase(lines_.begin() + s, lines_.begin() + sectionEnd(s));
  save();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the old file whole. Lines go out as UTF-8 with bare newlines, whatever encoding they were
// read in.
void IniFile::save() const {
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) {
    throw std::runtime_error(QStringLiteral("Не удается записать файл настроек %1: %2")
                                 .arg(path_, f.errorString())
                                 .toStdString());
  }
  for (const QString& l : lines_) {
    f.write(l.toUtf8());
    f.write("\n");
  }
  if (!f.commit()) {
    throw std::runtime_error(QStringLiteral("Не удается записать файл настроек %1: %2")
                                 .arg(path_, f.errorString())
                                 .toStdString());
  }
}

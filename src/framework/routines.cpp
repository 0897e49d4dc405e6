/*
 * Shared helpers grouped by task: keyboard-layout repair, amounts in Russian words, fuel names,
 * initials and period captions, two kinds of step rounding, code-page conversion,
 * construction-object lines, and working copies of report workbooks. The only state is the
 * function-local static tables, built on first use and never changed. ObjectLines builds the lines
 * that FindObjectLine and LeadingNumber later parse, all through leadingKey. Both
 * NewReportWorkbook and NewReportFile get their folder from reportFolder and their file name from
 * freeReportName, which may delete an earlier report to free the name.
 */
#include "framework/routines.h"

#include "platform/codepage.h"
#include "platform/query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// Keyboard layout

namespace {
// The letter keys of the US layout in the order of the Russian letters on the same keys.
const QString& layoutKeys(bool shifted) {
  // Both strings have 32 characters in the same key order, so one index names the same physical
  // key whether it was typed shifted or not; for example '[' and '{' both sit at index 10.
  static const QString plain = QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,.");
  static const QString shift = QStringLiteral("QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>");
  return shifted ? shift : plain;
}
const QString& russianLetters(bool upper) {
  static const QString lower = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбю");
  static const QString capital = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ");
  return upper ? capital : lower;
}
}  // namespace

void ToCyrillicLayout(QString& text, int mode) {
  // Any other mode returns before the loop and leaves the text untouched.
  if (mode != kLayoutLower && mode != kLayoutUpper) return;
  const QString& target = russianLetters(mode == kLayoutUpper);
  for (QChar& c : text) {
    // The plain keys are searched first, then the shifted ones. 'Q' is found only in the shifted
    // string, at index 0, and still becomes target.at(0), so mode alone decides the case of the
    // result.
    qsizetype i = layoutKeys(false).indexOf(c);
    if (i < 0) i = layoutKeys(true).indexOf(c);
    if (i >= 0) c = target.at(i);
  }
}

QString toCyrillicLayout(const QString& text, int mode) {
  QString out = text;
  ToCyrillicLayout(out, mode);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Amount in words

namespace {
const char16_t* const kHundreds[] = {u"",           u"сто ",      u"двести ",   u"триста ",
                                     u"четыреста ", u"пятьсот ",  u"шестьсот ", u"семьсот ",
                                     u"восемьсот ", u"девятьсот "};
const char16_t* const kTeens[] = {
    u"десять ",     u"одиннадцать ", u"двенадцать ", u"тринадцать ",   u"четырнадцать ",
    u"пятнадцать ", u"шестнадцать ", u"семнадцать ", u"восемнадцать ", u"девятнадцать "};
const char16_t* const kTens[] = {u"",
                                 u"",
                                 u"двадцать ",
                                 u"тридцать ",
                                 u"сорок ",
                                 u"пятьдесят ",
                                 u"шестьдесят ",
                                 u"семьдесят ",
                                 u"восемьдесят ",
                                 u"девяносто "};
const char16_t* const kOnes[] = {u"",      u"один ",  u"два ",  u"три ",    u"четыре ",
                                 u"пять ", u"шесть ", u"семь ", u"восемь ", u"девять "};

// Words of a group of three digits; thousands are feminine ("одна тысяча", "две тысячи").
QString groupWords(int group, bool feminine) {
  // group must be 0 to 999. An input of 0 returns an empty string, which lets AmountInWords add
  // empty groups. For 215: hundreds index 2, tens 1, so the teens branch returns the hundreds word
  // plus kTeens[5].
  QString out = QString::fromUtf16(kHundreds[group / 100]);
  const int tens = group / 10 % 10;
  const int ones = group % 10;
  // Numbers 10 to 19 never need a feminine form, so the teens return before the feminine checks.
  if (tens == 1) return out + QString::fromUtf16(kTeens[ones]);
  out += QString::fromUtf16(kTens[tens]);
  // Only the ones digit changes gender: 21 thousand gets the tens word plus "одна ", and 11
  // thousand took the teens branch above.
  if (feminine && ones == 1) return out + QStringLiteral("одна ");
  if (feminine && ones == 2) return out + QStringLiteral("две ");
  return out + QString::fromUtf16(kOnes[ones]);
}

const QString& unitWord(int group, const QString& one, const QString& few, const QString& many) {
  const int lastTwo = group % 100;
  const int last = group % 10;
  // 112 gives lastTwo 12, so it takes many even though its last digit is 2. A group of 0 also ends
  // here, with many.
  if (lastTwo >= 11 && lastTwo <= 19) return many;
  if (last == 1) return one;
  if (last >= 2 && last <= 4) return few;
  return many;
}
}  // namespace

QString AmountInWords(qint64 value, const QString& one, const QString& few, const QString& many) {
  // The range check comes before the casts below, so each group fits an int and is at most 999.
  if (value < 0 || value > 999'999'999) {
    throw std::out_of_range(
        QStringLiteral("Сумма %1 вне пределов записи прописью (0 - 999 999 999).")
            .arg(value)
            .toStdString());
  }
  static const QString millionForms[] = {QStringLiteral("миллион"), QStringLiteral("миллиона"),
                                         QStringLiteral("миллионов")};
  static const QString thousandForms[] = {QStringLiteral("тысяча"), QStringLiteral("тысячи"),
                                          QStringLiteral("тысяч")};
  // 1234 splits into millions 0, thousands 1 and units 234.
  const int millions = static_cast<int>(value / 1'000'000);
  const int thousands = static_cast<int>(value / 1000 % 1000);
  const int units = static_cast<int>(value % 1000);

  QString out;
  if (millions != 0)
    out += groupWords(millions, false) +
           unitWord(millions, millionForms[0], millionForms[1], millionForms[2]);
  // The blank is added even when the millions group is empty. That is why 0 comes out as two
  // blanks, the units word and a final blank.
  out += QLatin1Char(' ');
  if (thousands != 0)
    out += groupWords(thousands, true) +
           unitWord(thousands, thousandForms[0], thousandForms[1], thousandForms[2]);
  out += QLatin1Char(' ');
  // The units always carry their word, so that zero still reads "рублей".
  out += groupWords(units, false) + unitWord(units, one, few, many);
  out += QLatin1Char(' ');
  return out;
}

// ---------------------------------------------------------------------------------------------
// Fuel names, initials, periods

QString FuelKind(const QString& fuelName) {
  // Upper-casing makes the search ignore case. The checks run in this order and the first match
  // wins.
  const QString name = fuelName.toUpper();
  if (name.contains(QStringLiteral("ДИЗТОПЛИВО"))) return QStringLiteral("ДТ");
  if (name.contains(QStringLiteral("АИ"))) return QStringLiteral("АИ");
  if (name.contains(QStringLiteral("А80")) || name.contains(QStringLiteral("А76")))
    return QStringLiteral("А");
  if (name.contains(QStringLiteral("КЕРОСИН"))) return QStringLiteral("КЕРОСИН");
  return {};
}

QString FuelGrade(const QString& fuelName) {
  const QString name = fuelName.toUpper();
  // A dash wins over the 80/76 checks. "АИ-92 ЕВРО" gives rest "92 ЕВРО" and then "92". A dash at
  // the end gives an empty grade.
  const qsizetype dash = name.indexOf(QLatin1Char('-'));
  if (dash >= 0) {
    const QString rest = name.mid(dash + 1);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    return blank >= 0 ? rest.left(blank) : rest;
  }
  // Cyrillic and Latin A: both are typed in fuel names.
  if (name.contains(QStringLiteral("А80")) || name.contains(QLatin1String("A80")))
    return QStringLiteral("80");
  if (name.contains(QStringLiteral("А76")) || name.contains(QLatin1String("A76")))
    return QStringLiteral("76");
  return {};
}

QString ShortInitials(const QString& fullName) {
  // A name made only of blanks passes this check, then splits to an empty list and returns empty.
  if (!fullName.contains(QLatin1Char(' '))) return fullName;
  const QStringList words = fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return {};
  QString out = words.at(0);
  if (words.size() < 2) return out;
  out += QLatin1Char(' ') + words.at(1).left(1) + QLatin1Char('.');
  if (words.size() >= 3) out += words.at(2).left(1) + QLatin1Char('.');
  return out;
}

const QStringList& genitiveMonthNames() {
  static const QStringList names = {
      QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
      QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
      QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
      QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря")};
  return names;
}

namespace {
QString dayMonthYear(const QDate& d) {
  // month() - 1 indexes the 12 names; PeriodText calls this only for valid dates.
  return QStringLiteral("%1 %2 %3г.")
      .arg(d.day())
      .arg(genitiveMonthNames().at(d.month() - 1))
      .arg(d.year());
}
}  // namespace

QString PeriodText(const QDate& first, const QDate& last) {
  if (!first.isValid() || !last.isValid()) return {};
  if (first == last) return dayMonthYear(first);
  // Same month and year: only the first day is added before the full last date, as in "1-31 мая
  // 2024г.".
  if (first.year() == last.year() && first.month() == last.month())
    return QStringLiteral("%1-%2").arg(first.day()).arg(dayMonthYear(last));
  return dayMonthYear(first) + QStringLiteral(" - ") + dayMonthYear(last);
}

// ---------------------------------------------------------------------------------------------
// Rounding

double RoundDecpl(double value, int decPl) {
  // decPl 6 and above skip the loop entirely.
  if (decPl > 5) return value;
  if (decPl < 0) decPl = 0;
  // Step by step: a value that rounds up at a lower place carries into the next one
  // (2.4449 -> 2.445 -> 2.45), as the printed totals have always been rounded.
  for (int places = 5; places >= decPl; --places) value = roundDecimal(value, places);
  return value;
}

Decimal4 RoundDecplMoney(Decimal4 value, int decPl) {
  // Rounding a four-decimal value to 5 or 4 places changes nothing.
  if (decPl >= 4) return value;
  if (decPl < 0) decPl = 0;
  const bool negative = value.raw() < 0;
  // The magnitude in unsigned arithmetic: it holds the smallest count too, and a rounding step
  // adds at most one unit, which still fits.
  std::uint64_t a = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value.raw())
                             : static_cast<std::uint64_t>(value.raw());
  std::uint64_t unit = 1;
  // unit grows 10, 100, 1000, 10000 with each step. Raw 24449 at two places: the unit-10 step
  // gives 24450 (remainder 9 ≥ 5), then the unit-100 step gives 24500 (remainder 50 ≥ 50).
  for (int places = 3; places >= decPl; --places) {
    unit *= 10;
    // An exact half goes away from zero, as the floating steps do with their tolerance.
    a = (a / unit + (a % unit >= unit / 2 ? 1 : 0)) * unit;
  }
  // A negative magnitude may reach 2^63, one more than the largest positive count, because
  // INT64_MIN has no positive counterpart.
  const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
  if (a > limit) throw std::overflow_error("RoundDecplMoney: the rounded value does not fit");
  return Decimal4::fromRaw(negative ? static_cast<std::int64_t>(std::uint64_t{0} - a)
                                    : static_cast<std::int64_t>(a));
}

int QuantityDecimals(int decPl) {
  // 6 gives 4 and -1 gives 0.
  return std::clamp(decPl, 0, 4);
}

QString QuantityText(Decimal4 value, int decPl) {
  return value.toString(QuantityDecimals(decPl));
}

// ---------------------------------------------------------------------------------------------
// Code page of the exchange files

QString OemToText(const QByteArray& oem) {
  return CodePage::oem866().decode(oem);
}

QByteArray TextToOem(const QString& text) {
  return CodePage::oem866().encode(text);
}

// ---------------------------------------------------------------------------------------------
// Object lines

void ObjectLines(db::Query& query, QStringList& lines) {
  // Whatever the query was showing is closed before its SQL is replaced. The caller's query is
  // reused, not copied.
  query.close();
  query.setSql(QStringLiteral("select avobj, name from avobj"));
  query.open();
  for (; !query.eof(); query.next()) {
    lines << QString::number(query.field(QStringLiteral("AVOBJ")).asInt()) + QStringLiteral("  ") +
                 query.field(QStringLiteral("NAME")).asString();
  }
  query.close();
}

int FindLineContaining(const QStringList& lines, const QString& text) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines.at(i).contains(text)) return static_cast<int>(i);
  }
  return -1;
}

namespace {
// The number before the first blank, when the line begins with one.
std::optional<int> leadingKey(const QString& line) {
  const qsizetype blank = line.indexOf(QLatin1Char(' '));
  // A blank at index 0 or no blank (-1) both mean there is no leading key.
  if (blank <= 0) return std::nullopt;
  bool ok = false;
  // Only the text before the first blank is parsed, so "11  Name" gives 11 while "12a Name" fails.
  const int n = line.left(blank).toInt(&ok);
  if (!ok) return std::nullopt;
  return n;
}
}  // namespace

int FindObjectLine(const QStringList& lines, int key) {
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // An empty optional never equals the key, so lines without a number are skipped. The
    // comparison is on integers, so key 1 does not match 11.
    if (leadingKey(lines.at(i)) == key) return static_cast<int>(i);
  }
  return -1;
}

int LeadingNumber(const QString& line) {
  // A line whose key is 0 and a line without a key both give 0.
  return leadingKey(line).value_or(0);
}

// ---------------------------------------------------------------------------------------------
// Working copies of workbook templates

namespace {
[[noreturn]] void fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

// The lock file a spreadsheet program of the desktop keeps beside a workbook it has open.
// Deleting such a workbook would pull it from under the user, so its name is not free.
bool openInSpreadsheet(const QDir& dir, const QString& name) {
  // The lock name is ".~lock." plus the workbook name plus '#', placed in the same folder.
  return QFileInfo::exists(dir.filePath(QStringLiteral(".~lock.") + name + QLatin1Char('#')));
}
}  // namespace

namespace {

// The first of "rep00" ... "rep99" with the extension that is free in the folder, the old file
// under it deleted; throws when all are held.
QString freeReportName(const QDir& dir, const QString& extension) {
  for (int n = 0; n <= 99; ++n) {
    const QString name = QStringLiteral("rep%1").arg(n, 2, 10, QLatin1Char('0')) + extension;
    const QString path = dir.absoluteFilePath(name);
    // A workbook that is open is skipped and left untouched; it is not deleted.
    if (openInSpreadsheet(dir, name)) continue;
    const QFileInfo info(path);
    // isSymLink also catches a dangling link, which exists() reports as absent. When removal
    // fails, the name is skipped. When it succeeds, an earlier report under that name is lost.
    if ((info.exists() || info.isSymLink()) && !QFile::remove(path)) continue;
    return path;
  }
  // fail never returns, so the function needs no return after the loop.
  fail(QStringLiteral("В папке %1 нет свободного имени для отчета: файлы с rep00%2 по rep99%2 "
                      "заняты. Закройте открытые отчеты и повторите.")
           .arg(QDir::toNativeSeparators(dir.absolutePath()), extension));
}

QDir reportFolder(const QString& workDir) {
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(workDir))
    fail(QStringLiteral("Не удается создать папку для отчетов %1.")
             .arg(QDir::toNativeSeparators(workDir)));
  return QDir(workDir);
}

}  // namespace

QString NewReportWorkbook(const QString& templateName, const QString& templatesDir,
                          const QString& workDir) {
  const QString templatePath = QDir(templatesDir).filePath(templateName);
  if (!QFileInfo(templatePath).isFile())
    fail(QStringLiteral("Не найден шаблон отчета %1.").arg(QDir::toNativeSeparators(templatePath)));
  const QDir dir = reportFolder(workDir);
  // suffix takes the text after the last dot: "form.xlsx" gives ".xlsx", and a template without a
  // dot gives a bare "repNN".
  const QString suffix = QFileInfo(templateName).suffix();
  const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
  const QString path = freeReportName(dir, extension);
  QFile source(templatePath);
  // QFile::copy refuses an existing target; freeReportName has just removed any file under this
  // name.
  if (!source.copy(path))
    fail(QStringLiteral("Не удается скопировать шаблон отчета %1 в %2: %3")
             .arg(QDir::toNativeSeparators(templatePath), QDir::toNativeSeparators(path),
                  source.errorString()));
  return path;
}

QString NewReportFile(const QString& extension, const QString& workDir) {
  // Picks the same kind of name as NewReportWorkbook but creates no file. The old file is already
  // deleted by the time this returns.
  return freeReportName(reportFolder(workDir), extension);
}

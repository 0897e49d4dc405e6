/*
 * Builds a workbook from a small line-based text: each line is split into words, the first word
 * names a command (sheet, width, text, style, merge, page and others) and the rest are its
 * operands and formatting words. Commands act on the current sheet, which starts as the workbook's
 * first sheet and moves to a new sheet with each sheet line after the first. Every error carries
 * the 1-based line number: fail adds it, and workbookFromText adds it to errors from lower layers
 * that lack it.
 */
#include "platform/workbook/templatetext.h"

#include <QStringList>

#include <optional>

namespace xlsx {

namespace {

// One source line: its 1-based number for messages and its words, the command being words[0].
struct Line {
  int number = 0;
  QStringList words;
};

// Throws Error with the line prefix; the catch in workbookFromText recognises that prefix and
// rethrows such errors unchanged.
[[noreturn]] void fail(const Line& line, const QString& why) {
  throw Error(QStringLiteral("Строка %1: %2").arg(line.number).arg(why));
}

// Words of a line: blanks separate them, double quotes hold blanks ("" is a quote), '#' at the
// start of a word begins a comment.
QStringList split(const QString& text, const Line& line) {
  QStringList words;
  qsizetype i = 0;
  // Example: format=#,##0 "Say ""hi"" now" gives two words, format=#,##0 and Say "hi" now; a quote
  // may also open mid-word, so ab"c d"e is the single word abc de. A trailing carriage return
  // counts as a blank, so CRLF text splits the same.
  while (i < text.size()) {
    while (i < text.size() && text[i].isSpace()) ++i;
    if (i >= text.size() || text[i] == u'#') break;
    QString word;
    while (i < text.size() && !text[i].isSpace()) {
      if (text[i] != u'"') {
        word += text[i++];
        continue;
      }
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == u'"') {
          if (i + 1 < text.size() && text[i + 1] == u'"') {
            word += u'"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        word += text[i++];
      }
      // An unclosed quote fails instead of taking the rest of the line.
      if (!closed) fail(line, QStringLiteral("не закрыта кавычка"));
    }
    words << word;
  }
  return words;
}

// A comma is accepted as the decimal separator: "12,5" reads as 12.5.
double toNumber(const Line& line, const QString& s) {
  bool ok = false;
  const double v = QString(s).replace(u',', u'.').toDouble(&ok);
  if (!ok) fail(line, QStringLiteral("не число: \"%1\"").arg(s));
  return v;
}

// Replaces parseArea's message with one naming the line and the text; fail never returns, so
// nothing follows the catch.
Area area(const Line& line, const QString& s) {
  try {
    return parseArea(s);
  } catch (const Error&) {
    fail(line, QStringLiteral("неверный адрес \"%1\"").arg(s));
  }
}

// Row numbers "5" or "5:7" give (5,5) or (5,7); zero, reversed, non-numeric or three-part spans
// fail. split always yields at least one part, so parts[0] exists.
std::pair<int, int> span(const Line& line, const QString& s) {
  const QStringList parts = s.split(u':');
  bool ok1 = false, ok2 = true;
  const int first = parts[0].toInt(&ok1);
  const int last = parts.size() > 1 ? parts[1].toInt(&ok2) : first;
  if (!ok1 || !ok2 || parts.size() > 2 || first < 1 || last < first)
    fail(line, QStringLiteral("неверные номера строк \"%1\"").arg(s));
  return {first, last};
}

// Keywords all, outline and inside, or a comma list of single edges such as left,top; an unknown
// name fails.
unsigned edges(const Line& line, const QString& value) {
  if (value == u"all") return AllEdges;
  if (value == u"outline") return Outline;
  if (value == u"inside") return InsideVertical | InsideHorizontal;
  unsigned e = 0;
  for (const QString& part : value.split(u',')) {
    if (part == u"left")
      e |= EdgeLeft;
    else if (part == u"top")
      e |= EdgeTop;
    else if (part == u"right")
      e |= EdgeRight;
    else if (part == u"bottom")
      e |= EdgeBottom;
    else if (part == u"insidev")
      e |= InsideVertical;
    else if (part == u"insideh")
      e |= InsideHorizontal;
    else
      fail(line, QStringLiteral("неизвестная рамка \"%1\"").arg(part));
  }
  return e;
}

// Applies formatting words from index from onward to area a. A word is a bare flag (bold, italic
// and wrap only turn the property on) or key=value; a word without '=' gets an empty value, so a
// bare size fails in toNumber. An unknown key fails, naming the whole word.
void format(Sheet& sheet, const Area& a, const Line& line, qsizetype from) {
  for (qsizetype i = from; i < line.words.size(); ++i) {
    const QString& w = line.words[i];
    const qsizetype eq = w.indexOf(u'=');
    const QString key = eq < 0 ? w : w.left(eq);
    const QString value = eq < 0 ? QString() : w.mid(eq + 1);
    if (key == u"bold") {
      sheet.setBold(a);
    } else if (key == u"italic") {
      sheet.setItalic(a);
    } else if (key == u"wrap") {
      sheet.setWrapText(a);
    } else if (key == u"size") {
      sheet.setFontSize(a, toNumber(line, value));
    } else if (key == u"font") {
      sheet.setFontName(a, value);
    } else if (key == u"format") {
      sheet.setNumberFormat(a, value);
    } else if (key == u"fill") {
      sheet.setFill(a, value);
    } else if (key == u"border") {
      sheet.setBorders(a, edges(line, value));
    } else if (key == u"align") {
      // Alignment names match exactly and in lower case, e.g. centeracross.
      static const QList<std::pair<QString, HAlign>> names = {
          {QStringLiteral("general"), HAlign::General},
          {QStringLiteral("left"), HAlign::Left},
          {QStringLiteral("center"), HAlign::Center},
          {QStringLiteral("right"), HAlign::Right},
          {QStringLiteral("justify"), HAlign::Justify},
          {QStringLiteral("fill"), HAlign::Fill},
          {QStringLiteral("centeracross"), HAlign::CenterAcross},
          {QStringLiteral("distributed"), HAlign::Distributed}};
      std::optional<HAlign> found;
      for (const auto& [name, h] : names)
        if (name == value) found = h;
      if (!found) fail(line, QStringLiteral("неизвестное выравнивание \"%1\"").arg(value));
      sheet.setHorizontalAlignment(a, *found);
    } else if (key == u"valign") {
      static const QList<std::pair<QString, VAlign>> names = {
          {QStringLiteral("top"), VAlign::Top},
          {QStringLiteral("center"), VAlign::Center},
          {QStringLiteral("bottom"), VAlign::Bottom},
          {QStringLiteral("justify"), VAlign::Justify},
          {QStringLiteral("distributed"), VAlign::Distributed}};
      std::optional<VAlign> found;
      for (const auto& [name, v] : names)
        if (name == value) found = v;
      if (!found) fail(line, QStringLiteral("неизвестное выравнивание \"%1\"").arg(value));
      sheet.setVerticalAlignment(a, *found);
    } else {
      fail(line, QStringLiteral("неизвестный формат \"%1\"").arg(w));
    }
  }
}

// Reads key=value words after the command into a copy of the page setup and stores it once at the
// end; area and titles instead go straight to the sheet as each is read.
void page(Sheet& sheet, const Line& line) {
  PageSetup s = sheet.pageSetup();
  for (qsizetype i = 1; i < line.words.size(); ++i) {
    const QString& w = line.words[i];
    const qsizetype eq = w.indexOf(u'=');
    if (eq < 0) fail(line, QStringLiteral("ожидалось имя=значение: \"%1\"").arg(w));
    const QString key = w.left(eq);
    const QString value = w.mid(eq + 1);
    if (key == u"orientation") {
      if (value != u"portrait" && value != u"landscape")
        fail(line, QStringLiteral("ориентация portrait или landscape"));
      s.orientation = value == u"landscape" ? Orientation::Landscape : Orientation::Portrait;
    } else if (key == u"paper") {
      s.paperSize = int(toNumber(line, value));
    } else if (key == u"margins") {
      // Margins are given in centimetres and stored in inches: 2 cm becomes 2 / 2.54, about 0.787.
      const QStringList m = value.split(u',');
      if (m.size() != 4) fail(line, QStringLiteral("поля: левое,правое,верхнее,нижнее"));
      s.margins.left = toNumber(line, m[0]) / 2.54;
      s.margins.right = toNumber(line, m[1]) / 2.54;
      s.margins.top = toNumber(line, m[2]) / 2.54;
      s.margins.bottom = toNumber(line, m[3]) / 2.54;
    } else if (key == u"header") {
      s.margins.header = toNumber(line, value) / 2.54;
    } else if (key == u"footer") {
      s.margins.footer = toNumber(line, value) / 2.54;
    } else if (key == u"scale") {
      s.scale = int(toNumber(line, value));
    } else if (key == u"fit") {
      // fit=1x0 gives a width of 1 page and a height of 0 and turns fit-to-page on.
      const QStringList f = value.split(u'x');
      if (f.size() != 2) fail(line, QStringLiteral("fit=ширина x высота в страницах"));
      s.fitToPage = true;
      s.fitToWidth = int(toNumber(line, f[0]));
      s.fitToHeight = int(toNumber(line, f[1]));
    } else if (key == u"area") {
      sheet.setPrintArea(area(line, value));
    } else if (key == u"titles") {
      const auto [first, last] = span(line, value);
      sheet.setPrintTitleRows(first, last);
    } else {
      fail(line, QStringLiteral("неизвестный параметр страницы \"%1\"").arg(key));
    }
  }
  sheet.setPageSetup(s);
}

}  // namespace

// Runs the text line by line against a new workbook; blank and comment-only lines are skipped. The
// first sheet command renames the initial sheet, later ones add a sheet and switch to it.
Workbook workbookFromText(const QString& text) {
  Workbook book = Workbook::create();
  Sheet* sheet = &book.sheet(1);
  bool named = false;
  const QStringList lines = text.split(u'\n');
  for (qsizetype n = 0; n < lines.size(); ++n) {
    Line line;
    line.number = int(n + 1);
    line.words = split(lines[n], line);
    if (line.words.isEmpty()) continue;
    const QString& cmd = line.words[0];
    // need(k) demands at least k operands after the command.
    auto need = [&](qsizetype count) {
      if (line.words.size() < count + 1)
        fail(line, QStringLiteral("у \"%1\" не хватает значений").arg(cmd));
    };
    try {
      if (cmd == u"sheet") {
        need(1);
        if (named)
          sheet = &book.sheet(book.addSheet(line.words[1]));
        else
          sheet->setName(line.words[1]);
        named = true;
      } else if (cmd == u"width") {
        need(2);
        // A single column such as B is widened to B:B so parseArea accepts it; B:D sets each of
        // the three columns.
        const Area a =
            area(line, line.words[1].contains(u':') ? line.words[1]
                                                    : line.words[1] + u':' + line.words[1]);
        for (int c = a.col1; c <= a.col2; ++c)
          sheet->setColumnWidth(c, toNumber(line, line.words[2]));
      } else if (cmd == u"height" && line.words.value(1) == u"default") {
        need(2);
        sheet->setDefaultRowHeight(toNumber(line, line.words[2]));
      } else if (cmd == u"height") {
        need(2);
        const auto [first, last] = span(line, line.words[1]);
        for (int r = first; r <= last; ++r) sheet->setRowHeight(r, toNumber(line, line.words[2]));
      } else if (cmd == u"text" || cmd == u"number" || cmd == u"formula") {
        need(2);
        const CellAddress c = parseCell(line.words[1]);
        if (cmd == u"text")
          sheet->setValue(c.row, c.col, line.words[2]);
        else if (cmd == u"number")
          sheet->setValue(c.row, c.col, toNumber(line, line.words[2]));
        else
          sheet->setFormula(c.row, c.col, line.words[2]);
        // Words after the value format that one cell, e.g. text A1 Total bold size=12.
        format(*sheet, {c.row, c.col, c.row, c.col}, line, 3);
      } else if (cmd == u"style") {
        need(1);
        format(*sheet, area(line, line.words[1]), line, 2);
      } else if (cmd == u"merge") {
        need(1);
        const Area a = area(line, line.words[1]);
        // "down=N": the same merge in each of N rows from this one on.
        int times = 1;
        if (line.words.size() > 2 && line.words[2].startsWith(QStringLiteral("down="))) {
          times = int(toNumber(line, line.words[2].mid(5)));
          // down= is removed so format, which starts at word 2, does not take it for a formatting
          // word.
          line.words.removeAt(2);
          if (times < 1) fail(line, QStringLiteral("down= от 1"));
        }
        const int height = a.rows();
        for (int k = 0; k < times; ++k) {
          // Each copy is shifted by whole heights of the area: A1:C2 down=3 merges A1:C2, A3:C4
          // and A5:C6, formatting each.
          const Area b{a.row1 + k * height, a.col1, a.row2 + k * height, a.col2};
          sheet->merge(b);
          format(*sheet, b, line, 2);
        }
      } else if (cmd == u"page") {
        page(*sheet, line);
      } else if (cmd == u"pageheader" || cmd == u"pagefooter") {
        need(1);
        PageSetup p = sheet->pageSetup();
        (cmd == u"pageheader" ? p.headerText : p.footerText) = line.words[1];
        sheet->setPageSetup(p);
      } else if (cmd == u"hide") {
        need(1);
        const QString& w = line.words[1];
        const Area a = area(line, w.contains(u':') ? w : w + u':' + w);
        // Rows such as 5:6 parse as an area spanning every column, and columns such as C:D as one
        // spanning every row; any other area is neither and fails.
        if (a.col1 == 1 && a.col2 == kMaxColumn)
          for (int r = a.row1; r <= a.row2; ++r) sheet->setRowHidden(r);
        else if (a.row1 == 1 && a.row2 == kMaxRow)
          for (int c = a.col1; c <= a.col2; ++c) sheet->setColumnHidden(c);
        else
          fail(line, QStringLiteral("скрываются строки (5:6) или столбцы (C:D)"));
      } else if (cmd == u"font") {
        need(2);
        book.setDefaultFont(line.words[1], toNumber(line, line.words[2]));
      } else if (cmd == u"name") {
        need(2);
        // The name refers to the given area on the current sheet.
        book.defineName(line.words[1], book.indexOf(*sheet), area(line, line.words[2]));
      } else if (cmd == u"break") {
        need(1);
        sheet->addPageBreak(int(toNumber(line, line.words[1])));
      } else {
        fail(line, QStringLiteral("неизвестная команда \"%1\"").arg(cmd));
      }
    } catch (const Error& e) {
      // Errors already carrying a line prefix are rethrown as they are; others, such as those from
      // parseCell or the sheet, gain the line number.
      if (e.message().startsWith(QStringLiteral("Строка "))) throw;
      fail(line, e.message());
    }
  }
  return book;
}

}  // namespace xlsx

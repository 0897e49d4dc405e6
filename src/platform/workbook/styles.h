#pragma once

// The cell formats of a workbook (styles.xml). Private to the layer.
//
// A format is changed by deriving a new one from the cell's format: the changed font, border or
// number format is looked up among those the workbook has and added only when it is new, and so
// is the resulting cell format. A combination used on many cells is stored once. Parts of the
// formats this layer does not change (patterns, protection, theme colours) are kept as they are.

#include "platform/workbook/workbook.h"

#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace xlsx::detail {

// What autofit needs to measure a cell's text.
struct FontInfo {
  QString name;
  double size = 11;
  bool bold = false;
  bool italic = false;
};

class Styles {
 public:
  Styles();
  // Throws xlsx::Error when the XML is damaged.
  void load(const std::string& xml);
  std::string save();

  int count() const { return int(xfs_.size()); }
  int valid(int xf) const { return xf >= 0 && xf < count() ? xf : 0; }

  int withBold(int xf, bool on);
  int withItalic(int xf, bool on);
  int withFontSize(int xf, double points);
  int withFontName(int xf, const QString& name);
  int withHorizontal(int xf, HAlign align);
  int withVertical(int xf, VAlign align);
  int withWrap(int xf, bool on);
  // Adds thin lines on the sides (EdgeLeft | EdgeTop | EdgeRight | EdgeBottom).
  int withBorders(int xf, unsigned sides);
  int withNumberFormat(int xf, const QString& code);
  // A solid fill of the colour "RRGGBB"; empty: no fill.
  int withFill(int xf, const QString& rgb);
  // The format with dd.mm.yyyy (or dd.mm.yyyy hh:mm) unless it already shows dates.
  int withDateFormat(int xf, bool withTime);

  // The font of the cells with none of their own, changed in place.
  void setDefaultFont(const QString& name, double points);

  // The colours of the workbook's theme, in the theme's order (dark 1, light 1, dark 2, ...).
  void setThemeColours(std::vector<QString> colours);

  CellStyle describe(int xf) const;
  // What the format has that CellStyle does not tell (a font's colour, underlining, thick lines,
  // turned text...), in Russian, one item each.
  QStringList untold(int xf) const;
  FontInfo font(int xf) const;
  QString numberFormat(int xf) const;
  bool isDate(int xf) const;
  bool wraps(int xf) const;

  // True for number format codes that show a date or time.
  static bool isDateCode(const QString& code);

 private:
  int derive(int xf, const std::string& key, const std::function<void(pugi::xml_node)>& change);
  int internFont(pugi::xml_node font);
  int internBorder(pugi::xml_node border);
  int internFill(pugi::xml_node fill);
  QString fillColour(int xf) const;
  // "RRGGBB" of a colour element (rgb, a colour of the old palette, or of the theme with its
  // tint); empty when it names none.
  QString colour(pugi::xml_node c) const;
  int formatId(const QString& code);
  pugi::xml_node fontOf(int xf) const;
  pugi::xml_node borderOf(int xf) const;
  void index();

  pugi::xml_document doc_;
  pugi::xml_node numFmts_, fonts_, fills_, borders_, xfsNode_;
  std::vector<pugi::xml_node> fontNodes_, fillNodes_, borderNodes_, xfs_;
  std::unordered_map<std::string, int> fontIndex_, fillIndex_, borderIndex_, xfIndex_;
  std::map<int, QString> formats_;                  // custom number formats by id
  std::unordered_map<std::string, int> formatIds_;  // code -> id, as looked up
  std::unordered_map<std::string, int> derived_;
  mutable std::vector<signed char> dateCache_;
  std::vector<QString> theme_;
};

}  // namespace xlsx::detail

#pragma once

#include "platform/decimal.h"
#include "waybills/editor/headerrules.h"
#include "waybills/fuel/norm.h"

#include <QDate>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

// The route parts of a waybill: how winter, town and mountain coefficients reach its norm. The
// figures the parts window shows, the next part the part dialog offers and the changes of a
// part's kinds are worked out here, without a window; the per-100-km norm of a part is the
// norm's own (norm::partNormPer100), so the window and the waybill never disagree.
namespace routeparts {

// What the parts windows read of their waybill.
struct Waybill {
  int roadlist = 0;
  int car = 0;
  int trailer = 0;  // 0: none
  int km = 0;
  int kmin = 0;
  int kmout = 0;
  QDate datein;
};

// The waybill's odometer readings as its editor holds them, taken over what was read.
struct Odometer {
  int kmin = 0;
  int kmout = 0;
  void applyTo(Waybill& w) const {
    w.kmin = kmin;
    w.kmout = kmout;
  }
};

struct Part {
  int part = 0;
  int kmin = 0;
  int kmout = 0;
  std::vector<int> kinds;
};

// A norm kind of AVKFNORMS; winter kinds go to the winter box, the others to the ticked grid.
struct Kind {
  int kfn = 0;
  QString name;
  bool winter = false;
};

// The multiplier a vehicle's norm gets from one kind: 1 plus its coefficient, 1 when the
// vehicle has no row for the kind.
Decimal4 multiplier(const norm::VehicleNorms& vehicle, int kfn);

// One part as the grid shows it: litres of the vehicle and of the trailer.
struct PartFigures {
  int part = 0;
  int kmin = 0;
  int kmout = 0;
  Decimal4 car;
  Decimal4 trailer;
  Decimal4 total() const { return car + trailer; }
};

// The grid and the two panels of the parts window.
struct Panel {
  std::vector<PartFigures> parts;
  Decimal4 partsCar;  // column sums
  Decimal4 partsTrailer;
  int km = 0;       // the waybill's mileage
  int kmParts = 0;  // covered by the parts
  // The base norms per kilometre, from the base norm as it stands now.
  double perKmCar = 0;
  double perKmTrailer = 0;
  Decimal4 restCar;  // the remainder's litres on the base norms
  Decimal4 restTrailer;
  Decimal4 total;  // rounded to the decimals of fuel quantities
  // Unlike the waybill's norm, a negative remainder counts here: parts beyond the mileage show
  // as a total below the parts' sum, so the person sees that they overshoot.
  int restKm() const { return km - kmParts; }
};
Panel panelOf(const Waybill& w, const std::vector<Part>& parts, const norm::VehicleNorms& car,
              const std::optional<norm::VehicleNorms>& trailer, int decPl);

// The next new part: it starts where the parts end (at the departure odometer without parts);
// more parts may be added while they end below the return odometer.
struct NextPart {
  int start = 0;
  bool canAdd = false;
};
NextPart nextPart(int maxKmout, const Waybill& w);

// The three linked boxes of the part dialog; an empty or unreadable box is absent.
struct PartBoxes {
  std::optional<int> start;
  std::optional<int> end;
  std::optional<int> km;
  // "Начало" or "Километраж" changed: the end follows; "Окончание" changed: the kilometres do.
  void startOrKmChanged();
  void endChanged();
  // The end of a part added with "Добавить участок"; absent when the boxes do not say.
  std::optional<int> addedEnd() const;
};
std::optional<int> boxNumber(const QString& text);

inline const QString kAddIncomplete =
    QStringLiteral("Введите начало, а также окончание или километраж участка пути!");
inline const QString kSaveIncomplete = QStringLiteral("Введите начало и окончание участка пути!");

// How the kinds of a part change: what the grid ticks (kinds that are not winter kinds) and
// the winter kind chosen (at most one), against what the part has.
struct KindsChange {
  std::vector<int> insert;
  std::vector<int> remove;
  bool empty() const { return insert.empty() && remove.empty(); }
};
KindsChange kindsChange(const std::vector<Kind>& kinds, const std::vector<int>& has,
                        const std::set<int>& ticked, std::optional<int> winter);

// ---------------------------------------------------------------------------------------------
// The database. Reads go through the transaction given; every write runs in the transaction
// given and its end is the caller's. Failures throw db::DbError.

std::optional<Waybill> readWaybill(db::Database& db, db::Transaction& tr, int roadlist);
// Ordered by the start, with their kinds.
std::vector<Part> readParts(db::Database& db, db::Transaction& tr, int roadlist);
// Every kind but the placeholder, in the order of their keys.
std::vector<Kind> readKinds(db::Database& db, db::Transaction& tr);
// The largest end of the waybill's parts; 0 without parts.
int maxKmout(db::Database& db, db::Transaction& tr, int roadlist);
std::optional<std::pair<int, int>> readPartBounds(db::Database& db, db::Transaction& tr,
                                                  int roadlist, int part);

// The kind a part gets in the winter: the one marked as winter, else the one named "ЗИМА"
// (older data); 0 when there is none.
int winterKind(db::Database& db, db::Transaction& tr);
// A new part with its key from the key procedure; in the winter it carries the winter kind.
int insertPart(db::Database& db, db::Transaction& tr, int roadlist, int kmin, int kmout,
               bool winter);
void updatePart(db::Database& db, db::Transaction& tr, int roadlist, int part, int kmin, int kmout);
void deletePart(db::Database& db, db::Transaction& tr, int part);
void changeKinds(db::Database& db, db::Transaction& tr, int part, const KindsChange& change);

// What the part dialog does, without its window: a new part (part -1) or an existing one of the
// waybill, the boxes, and the key of the part saved last (-1 while none is). Each write is
// committed at once in a transaction of its own.
class PartDialog {
 public:
  PartDialog(db::Database& db, db::Transaction& read, int roadlist, int part,
             headerrules::WinterPeriod winter);

  void open(std::optional<Odometer> odometer = std::nullopt);
  PartBoxes boxes;
  bool isNew() const { return part_ < 0; }
  bool addEnabled() const { return addEnabled_; }
  // "Добавить участок": stores the part and prepares the next one. The warning when the boxes
  // do not say enough; throws db::DbError (nothing stored then).
  std::optional<QString> add();
  // "Сохранить и выйти": stores the new part or the changed bounds of the existing one.
  std::optional<QString> save();
  int result() const { return saved_; }

 private:
  void prepareNew();
  int insertCommitted(int kmin, int kmout);

  db::Database& db_;
  db::Transaction& read_;
  int roadlist_;
  int part_;
  headerrules::WinterPeriod winter_;
  Waybill waybill_;
  bool addEnabled_ = false;
  int saved_ = -1;
};

}  // namespace routeparts

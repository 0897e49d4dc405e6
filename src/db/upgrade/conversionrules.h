#pragma once

#include "platform/decimal.h"

#include <QString>

#include <optional>
#include <vector>

namespace db {
class Database;
class Transaction;
}  // namespace db

// The arithmetic and the decisions of the data conversions, apart from their statements, so
// that the cases can be told to them one by one.
namespace upgrade::conversions::rules {

// Rounding to two decimals with halves to even; a value that misses a half only by the
// imprecision of binary arithmetic counts as a half.
double roundHalfEven2(double value);

// The flags of an old waybill that chose its norm: out of town, frequent stops, winter.
struct NormFlags {
  bool country = false;
  bool stops = false;
  bool winter = false;
};

// The base rates of a vehicle or its trailer, litres per 100 km.
struct BaseRates {
  double sum100 = 0;   // in town, summer
  double csum100 = 0;  // out of town, summer
  double cwin100 = 0;  // out of town, winter
  double stop = 0;     // frequent stops
};

// The rates of the vehicle (B) and the trailer (T) and the name of the coefficient an old
// waybill's flags stand for. winterShare is the winter surcharge as a fraction (PRWINTER / 100).
struct RateChoice {
  double vehicle = 0;
  double trailer = 0;
  QString name;
};
RateChoice chooseRates(NormFlags flags, const BaseRates& vehicle, const BaseRates& trailer,
                       double winterShare);

// The norm coefficient that gives the waybill's normative litres (without its non-mileage
// parts) over km from the rates: the litres above the base rates per km, as a share of the
// rates per km. The trailer's litres belong to the base, like the vehicle's.
double normCoefficient(double normLitres, int km, double vehicleRate, double trailerRate);

// The fuel rows of one waybill and one fuel, by kind: 0 remainder at departure, 1 fill,
// 2 remainder at return, 3 actual consumption.
struct FuelGroup {
  int departures = 0;
  int fills = 0;
  int returns = 0;
  int consumptions = 0;
  Decimal4 departed;  // the litres of the departure remainders
  Decimal4 filled;
  Decimal4 consumed;
  void add(int kind, Decimal4 litres);
};

// The first repair: a group whose one departure remainder and at most one fill were used up
// exactly by its consumption, and that has no return remainder, gets a return remainder of 0.
// Anything else (no departure, two departures, several fills, a return already there, litres
// left) is left to the completion below.
bool usedUpWithoutReturn(const FuelGroup& group);

// The completion: a group without a return remainder that took fuel (a departure remainder or a
// fill) gets one of every departure remainder and every fill less every consumption. A group
// that has one, or that only consumed, gets none.
std::optional<Decimal4> missingReturn(const FuelGroup& group);

// Keys from a generator taken a block at a time: one statement per block instead of one per
// row. Keys left over at the end are skipped, as keys of rolled-back rows are.
class KeyBlock {
 public:
  KeyBlock(db::Database& database, db::Transaction& tr, QString generator, int size = 1000);
  int next();

 private:
  db::Database& database_;
  db::Transaction& tr_;
  QString generator_;
  int size_;
  qint64 next_ = 0;
  qint64 last_ = -1;
};

// A new key of a small table from its generator, above every key the table holds: a generator
// can lag behind rows inserted with keys of their own.
int newKeyAbove(db::Database& database, db::Transaction& tr, const QString& generator,
                const QString& table, const QString& column);

// Reports the progress of a long pass about once in a hundred rows of it.
class ProgressPace {
 public:
  explicit ProgressPace(int total) : total_(total), step_(total / 100 > 0 ? total / 100 : 1) {}
  // True when the row `done` is one to report.
  bool due(int done) const { return done % step_ == 0 || done == total_; }
  int total() const { return total_; }

 private:
  int total_;
  int step_;
};

}  // namespace upgrade::conversions::rules

namespace upgrade {
class Context;
namespace conversions {
// Every vehicle gets its row of the coefficient kfn from its base norm row (KF kf, NORMA the
// base rate × (1 + kf)), unless it has one.
void addCoefficientRows(Context& ctx, int kfn, double kf);
}  // namespace conversions
}  // namespace upgrade

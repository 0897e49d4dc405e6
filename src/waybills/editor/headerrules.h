#pragma once

// The rules of a waybill's header, without widgets. The editor (TfmEdApl) only forwards:
//
// - Opening a new waybill, and Cancel of one never saved: newWaybillDefaults(data, settings)
//   gives every value of the record; when numberFailed is set the number box turns red and the
//   number stays empty. Then the editor recomputes the norm and shows the winter display.
// - Leaving a field whose value changed: readHeader(record) gives the values the rules read (the
//   typed value may already be in the record; the rules do not compare); the rule of the field
//   (onNumber, onDepartureDate, onReturnDate, onDriver, onVehicle, onFuel, onTimes, onOdometer,
//   onWorkedTime, onRemainders, onCounters, onWholeTime, onNorm) gives a RuleResult: Restore or
//   Stay keep the focus in the field (Restore first puts the entered value back), Accept goes
//   on; applyChanges(result, record) stores its values in their order; when recomputeNorm is
//   set the editor runs the norm calculation (with the fill of FACT unless fillFact is off);
//   warnings are shown one by one as information. A rule runs only when the value changed and
//   the last key was not Esc, except the ones marked "runs even after Esc".
// - The face shows the worked and night time as decimalHoursText(hours, minutes).
// - F5 ("Обновить спидометр"): updateOdometer(header, data), then the start-remainder fuel lines
//   are made again from OSTIN.
// - The first step of a new waybill accepts the number when onNumber accepts it.
//
// The data the rules read besides the record (vehicle card, vehicle-driver pairs, previous
// waybill, next number) come through HeaderData (headerdata.h), so tests can hand in their own.

#include "framework/leaverules.h"
#include "platform/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class EditRecord;
struct TBsp;

namespace headerrules {

class HeaderData;

// ---------------------------------------------------------------------------------------------
// Plain computations.

// The night window, minutes after midnight: from NIGHTTIMEFROMH:M to NIGHTTIMETOH:M. It may
// pass midnight (22:00 to 06:00) or lie within one day (01:00 to 05:00); equal ends hold no
// night.
struct NightWindow {
  int from = 0;
  int to = 0;
};

// The winter period of the constants, whole dates, both ends included.
struct WinterPeriod {
  QDate from;
  QDate to;
};

// What the header takes from a vehicle's card (AVCAR).
struct VehicleCard {
  int car = 0;
  int hin = 0;  // daily schedule start and end
  int minutin = 0;
  int hout = 0;
  int mout = 0;
  int hbreak = 0;  // break
  int mbreak = 0;
  int fuel = 0;  // defaults of the vehicle's waybills
  int client = 0;
  int route = 0;
  int trailer = 0;
  bool two = false;  // driven by two drivers
  int tank = 0;      // tank capacity in litres; 0 when the card does not say
  int commkind = 0;  // kinds of communication and carriage of its waybills (waybillkinds); 0 none
  int carrkind = 0;
};

// Departure and return time of day of a waybill.
struct DayTimes {
  int hin = 0;
  int minutin = 0;
  int hout = 0;
  int mout = 0;
  int departure() const { return hin * 60 + minutin; }
  int arrival() const { return hout * 60 + mout; }
  bool operator==(const DayTimes&) const = default;
};

// Worked and night time in minutes.
struct WorkTime {
  int work = 0;
  int night = 0;
  int hours() const { return work / 60; }
  int minutes() const { return work % 60; }
  int nightHours() const { return night / 60; }
  int nightMinutes() const { return night % 60; }
  bool operator==(const WorkTime&) const = default;
};

// The vehicle's working day and break in minutes: the card's schedule when any of its four
// times is set, else nine hours.
struct Schedule {
  int length = 540;
  int pause = 0;
};
Schedule scheduleOf(const VehicleCard& card);

// A minute is a night minute when it starts inside the window (minute m covers m to m+1).
bool isNightMinute(int minute, NightWindow night);

// Worked and night minutes of a waybill of `days` days. Without a card both are 0. Night is
// counted only for a return on the same day after the departure, or on the next day before
// the departure time; a waybill of more days counts its days at the schedule.
WorkTime workTime(const DayTimes& times, int days, const std::optional<VehicleCard>& card,
                  NightWindow night);

bool isWinterDate(const QDate& date, const WinterPeriod& winter);
// Saturday or Sunday.
bool isHoliday(const QDate& date);
// Whole days from departure to return, both included (0 when a date is missing).
int daysCovered(const QDate& departure, const QDate& arrival);
// KMOUT - KMIN when either is set and the odometer did not go back; else 0.
qint64 mileage(qint64 kmin, qint64 kmout);

// Hours and minutes as hundredths of an hour: the minutes' share rounded to two decimals first
// (8 h 20 min is 833).
int decimalHoursHundredths(int hours, int minutes);
// As the face shows it: "8,33".
QString decimalHoursText(int hours, int minutes);

// A typed time of day that cannot be taken.
enum class TimesProblem {
  None,
  HourOutOfRange,         // an hour outside 0..23
  MinuteOutOfRange,       // a minute outside 0..59
  ReturnBeforeDeparture,  // back earlier than the departure on the same day
};
TimesProblem checkTimes(const DayTimes& times, int days);

// The settings the rules read.
struct HeaderSettings {
  QDate workDate;
  NightWindow night;
  WinterPeriod winter;
  int paramDriver = 0;  // driver and vehicle chosen in the task parameters; 0 = none
  int paramCar = 0;
  static HeaderSettings fromBsp(const TBsp& bsp);
};

// ---------------------------------------------------------------------------------------------
// The header as the rules read it, and what they store.

struct Header {
  int roadlist = 0;  // 0 while the waybill is not saved
  QString snumber;
  QDate datein;
  QDate dateout;
  int car = 0;
  int driver = 0;
  int driver2 = 0;
  int trailer = 0;
  int fuel = 0;
  int client = 0;
  int route = 0;
  DayTimes times;
  int days = 0;
  int kmin = 0;
  int kmout = 0;
  Decimal4 ostin;
  Decimal4 ostout;
  Decimal4 lit;
  Decimal4 fact;
  Decimal4 norm;
  QDate accdate;
  int km = 0;
  int hours = 0;  // worked time
  int minutes = 0;
  int nhours = 0;  // night time
  int nmin = 0;
  // The checks before and after the trip (invalid when not done), who did them, their results.
  QDateTime medpre;
  QString medpreres;
  QString medprename;
  QDateTime medpost;
  QString medpostres;
  QString medpostname;
  QDateTime techcheck;
  QString techname;
  // The driver's licence.
  QString licseries;
  QString licnumber;
  QDate licdate;
  int commkind = 0;  // waybillkinds; 0 not chosen
  int carrkind = 0;
  int kmchange = 0;  // odometer when the second driver takes over; 0 not given
};
// From the record as it stands (nulls read as 0, empty text, invalid dates).
Header readHeader(const EditRecord& record);

struct Change {
  QString field;  // column of AVROADLIST
  QVariant value;
};

struct RuleResult {
  LeaveResult leave = LeaveResult::Accept;
  QList<Change> changes;  // stored in this order
  bool recomputeNorm = false;
  bool fillFact = true;  // the norm calculation fills FACT (off when FACT itself was typed)
  QStringList warnings;  // information to show, in order
  // Why the value was put back (Restore) or kept in its box (Stay): shown before the focus goes
  // back, so that no value is refused without a word.
  QString refusal;
  // The value stored for a field by this result, or an invalid QVariant.
  QVariant value(const QString& field) const;
  bool stores(const QString& field) const { return value(field).isValid(); }
};
// Stores the changes into the record (which goes into edit or insert state).
void applyChanges(const RuleResult& result, EditRecord& record);

// ---------------------------------------------------------------------------------------------
// What the save refuses, said field by field.

// The caption of a header field as the face shows it ("Выезд, ч" for HIN); the column's own
// name for a field the face does not show.
QString fieldCaption(const QString& field);

// A mistake that stops the save, with the field the person has to correct.
struct Problem {
  QString field;  // column of AVROADLIST
  QString text;   // a sentence that names the field by its caption
  bool operator==(const Problem&) const = default;
};

// No quantity of one waybill reaches this many litres: a value above it is a slip of the keys.
inline constexpr qint64 kMostLitres = 100000;
// Why a quantity of litres cannot be (beyond kMostLitres either way); nothing when it can.
std::optional<QString> implausibleLitres(Decimal4 litres);

// What makes the header impossible to save, in the order of the face; empty when it can be
// saved. The fields may be typed in any order: a return before the departure, a return odometer
// below the departure one and the like are found here, whatever way the values came in.
// `tank`: the vehicle's tank capacity in litres, 0 when its card does not say.
QList<Problem> checkHeader(const Header& header, int tank);
// The message of a refused save: the fixed sentence, then one line per problem.
QString refusedSaveText(const QList<Problem>& problems);

// ---------------------------------------------------------------------------------------------
// A new waybill.

struct NewWaybill {
  RuleResult values;  // every value of the record, to store in order; recomputeNorm is set
  bool numberFailed = false;
};
NewWaybill newWaybillDefaults(HeaderData& data, const HeaderSettings& settings);

// The next waybill number: the largest number that reads as a whole number, plus 1; 1 for the
// first waybill. Numbers that read below 1 do not count.
qint64 nextNumberAfter(std::optional<qint64> largest);

// ---------------------------------------------------------------------------------------------
// Leave rules of the header fields.

// The question asked when the number is used by another waybill of the same year.
QString duplicateNumberQuestion(int year);
// Number box: an empty text or "0" is restored without a message. Otherwise Accept; the editor
// then asks numberUsed (HeaderData) and, when it is used, duplicateNumberQuestion.
RuleResult onNumber(const QString& typed);

// Departure date (runs even after Esc): a missing date stays in the field.
RuleResult onDepartureDate(const Header& header, const QDate& date, HeaderData& data,
                           const HeaderSettings& settings);
// Return date (runs even after Esc).
RuleResult onReturnDate(const Header& header, const QDate& date, HeaderData& data,
                        const HeaderSettings& settings);
// Driver and vehicle: the key of the entry chosen in the box (0: not found, restore and stay).
RuleResult onDriver(const Header& header, int driver, HeaderData& data,
                    const HeaderSettings& settings);
RuleResult onVehicle(const Header& header, int car, HeaderData& data,
                     const HeaderSettings& settings);
// Fuel: the remainder of the new fuel left by the previous waybill, then the balance.
RuleResult onFuel(const Header& header, int fuel, HeaderData& data);

// The four time boxes as typed (empty is 0); `left` is the column of the box left. A text that
// is not a whole number or a value out of range in that box restores it, saying why. A return
// before the departure is kept: the return date may not be typed yet; the save refuses it if it
// stays so.
RuleResult onTimes(const Header& header, const QString& left, const QString& hin,
                   const QString& minutin, const QString& hout, const QString& mout,
                   const HeaderSettings& settings, HeaderData& data);
// Odometer boxes as typed (`left` the box left): whole numbers from 0 up to what the column
// holds. A return reading below the departure one is kept until the save, which refuses it.
RuleResult onOdometer(const QString& left, const QString& kmin, const QString& kmout);
// Worked time (runs even after Esc, on the value stored in the box left, HOURS or MINUTES):
// hours below 0, minutes outside 0..59 restore the box. The editor refreshes the decimal hours.
RuleResult onWorkedTime(const QString& field, int value);

// Remainders and consumption as typed (empty is 0). `left` is the column of the box left.
struct FuelLineSums {
  Decimal4 filled;  // lines of type 1
  Decimal4 start;   // type 0
  Decimal4 end;     // type 2
  Decimal4 spent;   // type 3
};
// The sums are those of the fuel lines of the waybill's fuel, for a saved waybill only; the box
// left is compared with them. A negative FACT typed is restored.
RuleResult onRemainders(const QString& left, const QString& ostin, const QString& ostout,
                        const QString& lit, const QString& fact,
                        const std::optional<FuelLineSums>& lines);
// The warning when the value typed into the box `field` (OSTIN, OSTOUT, LIT or FACT) disagrees
// with the fuel lines in whole litres; empty when it agrees or the lines' sum is 0.
QString fuelLineMismatch(const QString& field, Decimal4 typed, const FuelLineSums& lines);

// Counters as typed: TNKM, MOTOH, POMPNUM, WARM with four decimals, PASSNUM and KZ whole; none
// negative.
RuleResult onCounters(const QString& tnkm, const QString& motoh, const QString& passnum,
                      const QString& kz, const QString& pompnum, const QString& warm);
// Repair and loading times HREP, MREP, HSHIP, MSHIP (runs even after Esc): a whole number, 0
// or more (minutes below 60), stored when it differs from the stored one.
RuleResult onWholeTime(const QString& field, const QString& typed, int stored);
// Normative consumption as typed (runs even after Esc): stored until the next recomputation;
// a negative norm is restored.
RuleResult onNorm(const QString& typed, Decimal4 stored);

// F5: odometer and starting fuel from the previous waybill of the chain.
RuleResult updateOdometer(const Header& header, HeaderData& data);

// Reads a box holding a whole number: empty is 0; nullopt when it is not a number.
std::optional<qint64> readWhole(const QString& text);
// Reads a box holding litres or another four-decimal quantity: empty is 0.
std::optional<Decimal4> readDecimal(const QString& text);

}  // namespace headerrules

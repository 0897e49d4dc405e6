/*
 * Applies the waybill header's rules. checkHeader judges a whole header before saving and lists
 * each problem under the field it concerns. newWaybillDefaults fills a fresh waybill, and each on*
 * handler answers one box being left with a RuleResult: field changes, how the box may be left, a
 * refusal text and warnings. Handlers read a Header snapshot and query the database through
 * HeaderData, copying the header when later steps must see values just chosen. They do not touch
 * the record; applyChanges writes the result, and the recomputeNorm and fillFact flags ask the
 * caller for further work.
 */
#include "waybills/editor/headerrules.h"

#include "platform/dberror.h"
#include "waybills/editor/admission.h"
#include "waybills/editor/headerdata.h"

#include <limits>

namespace headerrules {

namespace {

// The 32-bit integer limit is held as qint64 so whole numbers read as 64-bit can be compared
// against it without overflow.
constexpr qint64 kIntMax = std::numeric_limits<qint32>::max();

const QString kFact = QStringLiteral("FACT");

// Wraps the decimal as its own QVariant type, which decimalOf in the record reader recognises and
// takes back unchanged.
QVariant decimalValue(Decimal4 d) {
  return QVariant::fromValue(d);
}

// Puts a value into the result; a field stored before keeps its place and takes the new value.
void put(RuleResult& r, const QString& field, const QVariant& value) {
  for (Change& c : r.changes) {
    if (c.field == field) {
      c.value = value;
      return;
    }
  }
  r.changes.append({field, value});
}

void putInt(RuleResult& r, const QString& field, qint64 value) {
  put(r, field, QVariant(value));
}

// A result with no changes, only how the box is left and why.
RuleResult refused(LeaveResult how, const QString& why = {}) {
  RuleResult r;
  r.leave = how;
  r.refusal = why;
  return r;
}

// "«Выезд, мин»: 75 — ..." : every refusal begins with the field it speaks of.
QString about(const QString& field, const QString& what) {
  return QStringLiteral("«") + fieldCaption(field) + QStringLiteral("»: ") + what;
}

// A value given back its old one on leaving says so.
RuleResult putBack(const QString& field, const QString& what) {
  // The box gets its previous value back and the message ends with a sentence saying so.
  return refused(LeaveResult::Restore,
                 about(field, what) + QStringLiteral(" Возвращено прежнее значение."));
}

// Picks which of onTimes' boxes is judged against 0 to 59 rather than 0 to 23.
bool isMinuteField(const QString& field) {
  for (const char* f : {"MINUTIN", "MOUT", "MINUTES", "NMIN", "MREP", "MSHIP"})
    if (field == QLatin1String(f)) return true;
  return false;
}

QString hourRange(qint64 v) {
  return QString::number(v) + QStringLiteral(" — часы бывают от 0 до 23.");
}
QString minuteRange(qint64 v) {
  return QString::number(v) + QStringLiteral(" — минуты бывают от 0 до 59.");
}
QString negative(const QString& shown) {
  return shown + QStringLiteral(" — не может быть меньше нуля.");
}
QString tooManyLitres(Decimal4 v) {
  return v.toShortString() + QStringLiteral(" л — больше ") + QString::number(kMostLitres) +
         QStringLiteral(" л, столько не бывает в одном путевом листе.");
}
// Both signs are bounded by the same limit, so -kMostLitres and +kMostLitres themselves still
// pass.
bool beyondLitres(Decimal4 v) {
  return v > Decimal4::fromInt(kMostLitres) || v < Decimal4::fromInt(-kMostLitres);
}
// Two-digit, zero-padded hours and minutes: hour 7 and minute 5 print as 07:05.
QString timeText(int h, int m) {
  return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

std::optional<VehicleCard> cardOf(int car, HeaderData& data) {
  // No vehicle chosen means no card and no database read.
  if (car <= 0) return std::nullopt;
  return data.vehicleCard(car);
}

// Works out the worked and night time from the times of day, the day count and the vehicle card,
// then writes DAYS as given together with the hours and minutes of both.
void putWorkTime(RuleResult& r, const DayTimes& times, int days,
                 const std::optional<VehicleCard>& card, NightWindow night) {
  const WorkTime w = workTime(times, days, card, night);
  putInt(r, QStringLiteral("DAYS"), days);
  putInt(r, QStringLiteral("HOURS"), w.hours());
  putInt(r, QStringLiteral("MINUTES"), w.minutes());
  putInt(r, QStringLiteral("NHOURS"), w.nightHours());
  putInt(r, QStringLiteral("NMIN"), w.nightMinutes());
}

void putCardTimes(RuleResult& r, const VehicleCard& card) {
  putInt(r, QStringLiteral("HIN"), card.hin);
  putInt(r, QStringLiteral("MINUTIN"), card.minutin);
  putInt(r, QStringLiteral("HOUT"), card.hout);
  putInt(r, QStringLiteral("MOUT"), card.mout);
}

DayTimes cardTimes(const VehicleCard& card) {
  return {card.hin, card.minutin, card.hout, card.mout};
}

// The chain position the previous waybill is looked up from: the vehicle, this waybill's own
// roadlist, the date and the departure time.
ChainPosition positionOf(const Header& h, int car, const DayTimes& times, const QDate& date) {
  return {car, h.roadlist, date, times.hin, times.minutin};
}

// What a vehicle chosen for the waybill brings from its card and its previous waybill: the
// rules of the driver and of the vehicle share it. `withRoute`: the vehicle's rule takes the
// route too, the driver's does not.
void takeVehicle(RuleResult& r, Header& h, int car, int driver, bool withRoute, HeaderData& data,
                 const HeaderSettings& settings) {
  const std::optional<VehicleCard> card = cardOf(car, data);
  // Without a card, the starting odometer and fuel are reset to zero, but trailer, fuel, client,
  // route and times keep what the record held.
  if (!card) {
    putInt(r, QStringLiteral("KMIN"), 0);
    put(r, QStringLiteral("OSTIN"), decimalValue({}));
    h.kmin = 0;
  } else {
    putInt(r, QStringLiteral("TRAILER"), card->trailer);
    putCardTimes(r, *card);
    putInt(r, QStringLiteral("FUEL"), card->fuel);
    putInt(r, QStringLiteral("CLIENT"), card->client);
    if (withRoute) putInt(r, QStringLiteral("ROUTE"), card->route);
    if (card->two) putInt(r, QStringLiteral("DRIVER2"), data.otherDriverOfVehicle(car, driver));
    // The local header takes the card's times and fuel before the previous-waybill lookup, so that
    // lookup places this waybill by the card's departure time and asks for the card's fuel.
    h.times = cardTimes(*card);
    h.fuel = card->fuel;
    const PrevWaybill prev =
        data.previousWaybill(positionOf(h, car, h.times, h.datein), card->fuel);
    putInt(r, QStringLiteral("KMIN"), prev.kmout);
    put(r, QStringLiteral("OSTIN"), decimalValue(prev.remainder));
    // The mileage below is taken from this new starting reading and the return reading already
    // typed.
    h.kmin = prev.kmout;
  }
  putWorkTime(r, h.times, daysCovered(h.datein, h.dateout), card, settings.night);
  putInt(r, QStringLiteral("KM"), mileage(h.kmin, h.kmout));
  r.recomputeNorm = true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

QList<Problem> checkHeader(const Header& h, int tank) {
  // Every problem is collected rather than stopping at the first, so the save refusal can list
  // them all.
  QList<Problem> out;
  const auto add = [&out](const char* field, const QString& what) {
    const QString f = QString::fromLatin1(field);
    out.append({f, about(f, what)});
  };
  // Trailing spaces are dropped first, so a number of only spaces, or "0" followed by spaces,
  // counts as not given.
  QString number = h.snumber;
  while (!number.isEmpty() && number.back().isSpace()) number.chop(1);
  if (number.isEmpty() || number == QLatin1String("0"))
    add("SNUMBER", QStringLiteral("не указан."));
  if (!h.datein.isValid()) add("DATEIN", QStringLiteral("не указана."));
  if (!h.dateout.isValid()) add("DATEOUT", QStringLiteral("не указана."));
  if (!h.accdate.isValid()) add("ACCDATE", QStringLiteral("не указана."));
  if (h.driver <= 0) add("DRIVER", QStringLiteral("не выбран."));
  if (h.car <= 0) add("CAR", QStringLiteral("не выбрана."));

  // Times of day, then their order with the dates.
  const struct {
    const char* field;
    int value;
    bool minute;
  } times[] = {{"HIN", h.times.hin, false},
               {"MINUTIN", h.times.minutin, true},
               {"HOUT", h.times.hout, false},
               {"MOUT", h.times.mout, true}};
  bool timesValid = true;
  for (const auto& t : times) {
    // Hours must be within 0..23 and minutes within 0..59; timesValid then decides whether a
    // same-day order check can trust the times.
    if (t.value >= 0 && t.value <= (t.minute ? 59 : 23)) continue;
    timesValid = false;
    add(t.field, t.minute ? minuteRange(t.value) : hourRange(t.value));
  }
  bool datesInOrder = true;
  if (h.datein.isValid() && h.dateout.isValid()) {
    // For example, a departure on the 10th and a return on the 9th is refused here, and the
    // same-day time order is not checked as well.
    if (h.dateout < h.datein) {
      datesInOrder = false;
      add("DATEOUT", h.dateout.toString(QStringLiteral("dd.MM.yyyy")) +
                         QStringLiteral(" — раньше даты выезда ") +
                         h.datein.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('.'));
    } else if (timesValid && h.dateout == h.datein && h.times.arrival() != 0 &&
               h.times.arrival() < h.times.departure()) {
      // A return at 00:00 is the end of the day, or a time not given yet, as the chain reads a
      // departure at 00:00: not a return before the departure.
      datesInOrder = false;
      // This message is built by hand rather than through about, because it names the return time
      // as a whole and not one caption.
      out.append({QStringLiteral("HOUT"),
                  QStringLiteral("«Возвр.»: ") + timeText(h.times.hout, h.times.mout) +
                      QStringLiteral(" — раньше выезда в ") +
                      timeText(h.times.hin, h.times.minutin) +
                      QStringLiteral(" того же дня. Если машина вернулась на другой день, "
                                     "исправьте дату возвращения.")});
    }
  }
  // What follows from the dates is not said twice.
  if (datesInOrder) {
    // Negative days, hours or minutes are checked only when the dates are in order, so a wrong
    // date does not produce a second problem for its effects. Minutes over 59 and night time are
    // checked in every case.
    if (h.days < 0) add("DAYS", negative(QString::number(h.days)));
    if (h.hours < 0) add("HOURS", negative(QString::number(h.hours)));
    if (h.minutes < 0) add("MINUTES", negative(QString::number(h.minutes)));
  }
  if (h.minutes > 59) add("MINUTES", minuteRange(h.minutes));
  if (h.nhours < 0) add("NHOURS", negative(QString::number(h.nhours)));
  if (h.nmin < 0 || h.nmin > 59) add("NMIN", minuteRange(h.nmin));

  // The odometer.
  if (h.kmin < 0) add("KMIN", negative(QString::number(h.kmin)));
  if (h.kmout < 0) add("KMOUT", negative(QString::number(h.kmout)));
  // A return reading of 0 counts as not typed yet. For example, KMIN 1200 and KMOUT 1150 is
  // refused on KMOUT, and then KM is not judged. KM is judged only when this order check does not
  // fire.
  if (h.kmout > 0 && h.kmin >= 0 && h.kmout < h.kmin)
    add("KMOUT", QString::number(h.kmout) + QStringLiteral(" км — меньше показания при выезде ") +
                     QString::number(h.kmin) +
                     QStringLiteral(" км. Если спидометр заменили, укажите при выезде показание "
                                    "нового спидометра."));
  else if (h.km < 0)
    add("KM", negative(QString::number(h.km)));

  // The fuel.
  const struct {
    const char* field;
    Decimal4 value;
    bool inTank;    // fuel held in the tank at one moment
    bool positive;  // the save has always refused a negative one
  } litres[] = {{"OSTIN", h.ostin, true, false},
                {"OSTOUT", h.ostout, true, false},
                {"LIT", h.lit, false, false},
                {"FACT", h.fact, false, true},
                {"NORM", h.norm, false, true}};
  // At most one problem per fuel field, in this order: beyond the absolute limit, then a negative
  // FACT or NORM, then more than the tank holds. For example, with a 60 l tank, OSTIN 75 is
  // refused, while LIT 75 is not, since LIT is not held in the tank. A tank of 0 or less skips the
  // tank check.
  for (const auto& l : litres) {
    if (beyondLitres(l.value))
      add(l.field, tooManyLitres(l.value));
    else if (l.positive && l.value < Decimal4())
      add(l.field, negative(l.value.toShortString()));
    else if (l.inTank && tank > 0 && l.value > Decimal4::fromInt(tank))
      add(l.field, l.value.toShortString() + QStringLiteral(" л — больше ёмкости бака машины (") +
                       QString::number(tank) + QStringLiteral(" л)."));
  }
  // Admission problems from checkAdmission come after the header's own, in its order.
  out += checkAdmission(h);
  return out;
}

// The save's refusal message: a fixed heading, then each problem's text on its own line.
QString refusedSaveText(const QList<Problem>& problems) {
  QString text = QStringLiteral("Не могу записать данные. Путевой лист заполнен неправильно !");
  for (const Problem& p : problems) text += QLatin1Char('\n') + p.text;
  return text;
}

// The next free number after the largest whole one: 41 gives 42. None found, or a largest below 1,
// starts at 1.
qint64 nextNumberAfter(std::optional<qint64> largest) {
  if (!largest || *largest < 1) return 1;
  return *largest + 1;
}

// Fills a new waybill from the settings: a number, the work date for all three dates, zeros for
// every counted field, then the driver and vehicle with what the vehicle's card and previous
// waybill bring. Only the number lookup is caught; a failure in any later database read goes to
// the caller.
NewWaybill newWaybillDefaults(HeaderData& data, const HeaderSettings& settings) {
  NewWaybill out;
  RuleResult& r = out.values;
  try {
    put(r, QStringLiteral("SNUMBER"), QString::number(nextNumberAfter(data.largestNumber())));
  } catch (const db::DbError&) {
    // The number box turns red and waits for a number typed by hand.
    out.numberFailed = true;
  }
  const QDate date = settings.workDate;
  put(r, QStringLiteral("DATEIN"), date);
  put(r, QStringLiteral("DATEOUT"), date);
  put(r, QStringLiteral("ACCDATE"), date);
  for (const char* f :
       {"WORKTYPE", "CAR",     "DRIVER",  "DRIVER2", "TRAILER", "FUEL", "CLIENT", "ROUTE",
        "HOLI",     "WINTER",  "COUNTRY", "POMP",    "PASS",    "ROLL", "SAIL",   "HIN",
        "MINUTIN",  "HOUT",    "MOUT",    "KMIN",    "KMOUT",   "DAYS", "HOURS",  "MINUTES",
        "KM",       "PASSNUM", "NHOURS",  "NMIN",    "HREP",    "MREP", "HSHIP",  "MSHIP",
        "KZ",       "CMD",     "BUKS",    "STOP",    "REJIM"})
    putInt(r, QString::fromLatin1(f), 0);
  for (const char* f :
       {"TNKM", "MOTOH", "OSTIN", "OSTOUT", "LIT", "NORM", "FACT", "POMPNUM", "WARM"})
    put(r, QString::fromLatin1(f), decimalValue({}));

  // A driver given in the settings wins: the vehicle is the given one or, when none is given, the
  // driver's first vehicle. A vehicle given alone brings its first driver. With neither, both stay
  // 0.
  int driver = 0;
  int car = 0;
  if (settings.paramDriver > 0) {
    driver = settings.paramDriver;
    car = settings.paramCar > 0 ? settings.paramCar : data.firstVehicleOfDriver(driver);
  } else if (settings.paramCar > 0) {
    car = settings.paramCar;
    driver = data.firstDriverOfVehicle(car);
  }
  putInt(r, QStringLiteral("DRIVER"), driver);
  putInt(r, QStringLiteral("CAR"), car);

  // Without a card, the times stay at DayTimes' defaults, and the card is also absent when the
  // work time is worked out.
  DayTimes times;
  std::optional<VehicleCard> card = cardOf(car, data);
  if (car > 0) {
    // The fuel stays 0 when the vehicle has no card, and the previous-waybill lookup is asked for
    // it that way.
    int fuel = 0;
    if (card) {
      putCardTimes(r, *card);
      putInt(r, QStringLiteral("FUEL"), card->fuel);
      putInt(r, QStringLiteral("CLIENT"), card->client);
      putInt(r, QStringLiteral("ROUTE"), card->route);
      putInt(r, QStringLiteral("TRAILER"), card->trailer);
      if (card->two) putInt(r, QStringLiteral("DRIVER2"), data.otherDriverOfVehicle(car, driver));
      fuel = card->fuel;
    }
    // The departure time is not typed yet: the waybill follows every waybill of its date.
    const PrevWaybill prev = data.previousWaybill({car, 0, date, 0, 0}, fuel);
    putInt(r, QStringLiteral("KMIN"), prev.kmout);
    put(r, QStringLiteral("OSTIN"), decimalValue(prev.remainder));
    if (card) times = cardTimes(*card);
  }
  // The work date decides the winter and holiday flags, as onDepartureDate does when the date
  // changes.
  putInt(r, QStringLiteral("WINTER"), isWinterDate(date, settings.winter) ? 1 : 0);
  putInt(r, QStringLiteral("HOLI"), isHoliday(date) ? 1 : 0);
  putWorkTime(r, times, daysCovered(date, date), card, settings.night);
  r.recomputeNorm = true;
  return out;
}

// ---------------------------------------------------------------------------------------------

QString duplicateNumberQuestion(int year) {
  return QStringLiteral("Такой п/л уже существует в ") + QString::number(year) +
         QStringLiteral(" году! Записать ?");
}

// Only an empty number or 0 is refused here, after trailing spaces are dropped. Whether the number
// is used already is left to numberUsed and duplicateNumberQuestion.
RuleResult onNumber(const QString& typed) {
  QString number = typed;
  while (!number.isEmpty() && number.back().isSpace()) number.chop(1);
  if (number.isEmpty() || number == QLatin1String("0"))
    return putBack(QStringLiteral("SNUMBER"), QStringLiteral("номер не может быть пустым или 0."));
  return {};
}

// A new departure date moves the return date to the same day, so the work time is taken over one
// day. The flags and the starting odometer and fuel are then taken afresh for that date. An
// invalid date keeps the user in the box.
RuleResult onDepartureDate(const Header& header, const QDate& date, HeaderData& data,
                           const HeaderSettings& settings) {
  if (!date.isValid())
    return refused(LeaveResult::Stay,
                   about(QStringLiteral("DATEIN"), QStringLiteral("не указана.")));
  RuleResult r;
  Header h = header;
  h.datein = date;
  h.dateout = date;
  put(r, QStringLiteral("DATEIN"), date);
  put(r, QStringLiteral("DATEOUT"), date);
  putInt(r, QStringLiteral("WINTER"), isWinterDate(date, settings.winter) ? 1 : 0);
  putInt(r, QStringLiteral("HOLI"), isHoliday(date) ? 1 : 0);
  // The day count 1 is passed directly, since the return date now equals the departure date.
  putWorkTime(r, h.times, 1, cardOf(h.car, data), settings.night);
  PrevWaybill prev;
  // With no vehicle, the default PrevWaybill supplies the starting reading and fuel.
  if (h.car > 0) prev = data.previousWaybill(positionOf(h, h.car, h.times, date), h.fuel);
  putInt(r, QStringLiteral("KMIN"), prev.kmout);
  put(r, QStringLiteral("OSTIN"), decimalValue(prev.remainder));
  putInt(r, QStringLiteral("KM"), mileage(prev.kmout, h.kmout));
  r.recomputeNorm = true;
  return r;
}

// Changes only the return date and the work time over the new span; the odometer and fuel are left
// alone.
RuleResult onReturnDate(const Header& header, const QDate& date, HeaderData& data,
                        const HeaderSettings& settings) {
  if (!date.isValid())
    return refused(LeaveResult::Stay,
                   about(QStringLiteral("DATEOUT"), QStringLiteral("не указана.")));
  RuleResult r;
  put(r, QStringLiteral("DATEOUT"), date);
  putWorkTime(r, header.times, daysCovered(header.datein, date), cardOf(header.car, data),
              settings.night);
  return r;
}

RuleResult onDriver(const Header& header, int driver, HeaderData& data,
                    const HeaderSettings& settings) {
  // A driver id of 0 or less is not on the list, and the box takes its old value back.
  if (driver <= 0)
    return putBack(QStringLiteral("DRIVER"), QStringLiteral("такого водителя нет в списке."));
  RuleResult r;
  putInt(r, QStringLiteral("DRIVER"), driver);
  // With a vehicle already chosen, only the driver changes; the vehicle and its data stay.
  if (header.car > 0) return r;
  Header h = header;
  h.driver = driver;
  // With no vehicle yet, the driver's first vehicle is taken with its card data, but not its
  // route. Without one, only the work time and mileage are worked out again.
  const int car = data.firstVehicleOfDriver(driver);
  if (car > 0) {
    putInt(r, QStringLiteral("CAR"), car);
    h.car = car;
    takeVehicle(r, h, car, driver, false, data, settings);
  } else {
    putWorkTime(r, h.times, daysCovered(h.datein, h.dateout), std::nullopt, settings.night);
    putInt(r, QStringLiteral("KM"), mileage(h.kmin, h.kmout));
    r.recomputeNorm = true;
  }
  return r;
}

// Choosing a vehicle always brings its card and previous waybill, including the route. A driver is
// filled in only when none is chosen yet, and only when the vehicle has a first driver.
RuleResult onVehicle(const Header& header, int car, HeaderData& data,
                     const HeaderSettings& settings) {
  if (car <= 0) return putBack(QStringLiteral("CAR"), QStringLiteral("такой машины нет в списке."));
  RuleResult r;
  putInt(r, QStringLiteral("CAR"), car);
  Header h = header;
  h.car = car;
  if (h.driver <= 0) {
    const int driver = data.firstDriverOfVehicle(car);
    if (driver > 0) {
      putInt(r, QStringLiteral("DRIVER"), driver);
      h.driver = driver;
    }
  }
  takeVehicle(r, h, car, h.driver, true, data, settings);
  return r;
}

// A new fuel changes only the starting fuel, taken from the previous waybill for that fuel. The
// odometer is not read again. With no vehicle, the default PrevWaybill supplies the value.
RuleResult onFuel(const Header& header, int fuel, HeaderData& data) {
  RuleResult r;
  putInt(r, QStringLiteral("FUEL"), fuel);
  PrevWaybill prev;
  if (header.car > 0)
    prev = data.previousWaybill(positionOf(header, header.car, header.times, header.datein), fuel);
  put(r, QStringLiteral("OSTIN"), decimalValue(prev.remainder));
  // The new starting fuel changes the balance: FACT or OSTOUT follows it.
  r.recomputeNorm = true;
  return r;
}

// Reads the four time boxes as texts and answers for the box named by left. A box other than left
// that does not parse counts as 0, and one out of range keeps its value for the save to refuse.
// All four times are then written and the work time is worked out again.
RuleResult onTimes(const Header& header, const QString& left, const QString& hin,
                   const QString& minutin, const QString& hout, const QString& mout,
                   const HeaderSettings& settings, HeaderData& data) {
  const QString names[] = {QStringLiteral("HIN"), QStringLiteral("MINUTIN"), QStringLiteral("HOUT"),
                           QStringLiteral("MOUT")};
  const QString* texts[] = {&hin, &minutin, &hout, &mout};
  qint64 v[4] = {};
  for (int i = 0; i < 4; ++i) {
    // An empty box reads as 0, so clearing a time is accepted as 00.
    const std::optional<qint64> x = readWhole(*texts[i]);
    const bool minute = isMinuteField(names[i]);
    const bool bad = !x || *x < 0 || *x > (minute ? 59 : 23);
    // Only the box just left is refused here; a value the other boxes hold is the save's to
    // judge.
    if (bad && names[i] == left) {
      if (!x)
        return putBack(left, QStringLiteral("\"") + texts[i]->trimmed() +
                                 QStringLiteral("\" не является целым числом."));
      return putBack(left, minute ? minuteRange(*x) : hourRange(*x));
    }
    v[i] = x ? *x : 0;
  }
  const DayTimes times{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
  const int days = daysCovered(header.datein, header.dateout);
  RuleResult r;
  putInt(r, QStringLiteral("HIN"), times.hin);
  putInt(r, QStringLiteral("MINUTIN"), times.minutin);
  putInt(r, QStringLiteral("HOUT"), times.hout);
  putInt(r, QStringLiteral("MOUT"), times.mout);
  putWorkTime(r, times, days, cardOf(header.car, data), settings.night);
  return r;
}

// Unlike onTimes, a box that does not parse is refused even when it is not the one left, since
// mileage needs both numbers. Only the box left is refused for being negative or over kIntMax.
RuleResult onOdometer(const QString& left, const QString& kmin, const QString& kmout) {
  const std::optional<qint64> in = readWhole(kmin);
  const std::optional<qint64> out = readWhole(kmout);
  const struct {
    const char* field;
    const QString& text;
    std::optional<qint64> value;
  } boxes[] = {{"KMIN", kmin, in}, {"KMOUT", kmout, out}};
  for (const auto& b : boxes) {
    const QString field = QString::fromLatin1(b.field);
    if (b.value && *b.value >= 0 && *b.value <= kIntMax) continue;
    if (field != left && b.value) continue;  // not the box left: the save judges it
    if (!b.value)
      return putBack(field, QStringLiteral("\"") + b.text.trimmed() +
                                QStringLiteral("\" не является целым числом."));
    if (*b.value < 0)
      return putBack(field, QString::number(*b.value) +
                                QStringLiteral(" — показание спидометра не бывает меньше нуля."));
    return putBack(field, QString::number(*b.value) + QStringLiteral(" — больше ") +
                              QString::number(kIntMax) + QStringLiteral(", чем может быть."));
  }
  RuleResult r;
  // Both values are present here: the loop has returned for every box that does not parse.
  putInt(r, QStringLiteral("KMIN"), *in);
  putInt(r, QStringLiteral("KMOUT"), *out);
  putInt(r, QStringLiteral("KM"), mileage(*in, *out));
  r.recomputeNorm = true;
  return r;
}

// MINUTES must fall within 0..59, and any other worked-time field must not be below 0. An accepted
// value gives no change, since nothing derives from it here.
RuleResult onWorkedTime(const QString& field, int value) {
  const bool minutes = field == QLatin1String("MINUTES");
  if (value < 0) return putBack(field, negative(QString::number(value)));
  if (minutes && value >= 60) return putBack(field, minuteRange(value));
  return {};
}

// Warns when a fuel field disagrees with the sum of its fuel lines. A sum of zero means there are
// no lines to compare, and is silent. The comparison takes only whole litres, using integer
// division that truncates toward zero: sums 40.3 and 40.9 agree, while 40.9 and 41.0 do not.
// Fields outside the four listed give no warning.
QString fuelLineMismatch(const QString& field, Decimal4 typed, const FuelLineSums& lines) {
  struct Kind {
    const char* field;
    // A pointer to the FuelLineSums member this field is compared with, read through .* below.
    Decimal4 FuelLineSums::*sum;
    const char* text;
  };
  static const Kind kinds[] = {
      {"LIT", &FuelLineSums::filled, "Данные по выдаче заправок не совпадают с данными в п/л"},
      {"OSTIN", &FuelLineSums::start,
       "Данные по остаткам на начало заправок не совпадают с данными в п/л"},
      {"OSTOUT", &FuelLineSums::end,
       "Данные по остаткам на конец заправок не совпадают с данными в п/л"},
      {"FACT", &FuelLineSums::spent, "Данные по списаниям заправок не совпадают с данными в п/л"},
  };
  for (const Kind& k : kinds) {
    if (field != QLatin1String(k.field)) continue;
    const Decimal4 sum = lines.*(k.sum);
    if (sum == Decimal4()) return {};
    if (sum.raw() / Decimal4::kScale == typed.raw() / Decimal4::kScale) return {};
    return QString::fromUtf8(k.text);
  }
  return {};
}

// Any of the four boxes that does not parse refuses the leave, whichever box was left. A negative
// FACT is refused only when FACT is the box left, and the litre limit is checked only for the box
// left. All four values are written when accepted.
RuleResult onRemainders(const QString& left, const QString& ostin, const QString& ostout,
                        const QString& lit, const QString& fact,
                        const std::optional<FuelLineSums>& lines) {
  const QString names[] = {QStringLiteral("OSTIN"), QStringLiteral("OSTOUT"), QStringLiteral("LIT"),
                           kFact};
  const std::optional<Decimal4> v[] = {readDecimal(ostin), readDecimal(ostout), readDecimal(lit),
                                       readDecimal(fact)};
  const QString* texts[] = {&ostin, &ostout, &lit, &fact};
  RuleResult r;
  for (int i = 0; i < 4; ++i) {
    if (!v[i])
      return putBack(names[i], QStringLiteral("\"") + texts[i]->trimmed() +
                                   QStringLiteral("\" не является числом."));
    if (names[i] == kFact && left == kFact && *v[i] < Decimal4())
      return putBack(kFact, negative(v[i]->toShortString()));
    if (names[i] == left && beyondLitres(*v[i])) return putBack(left, tooManyLitres(*v[i]));
    put(r, names[i], decimalValue(*v[i]));
  }
  r.recomputeNorm = true;
  // Leaving any box but FACT asks the caller to fill FACT in, while a FACT typed by hand is kept.
  r.fillFact = left != kFact;
  if (lines) {
    // Only the box left is compared with its fuel lines, so one leave gives at most one warning.
    for (int i = 0; i < 4; ++i) {
      if (names[i] != left) continue;
      const QString warning = fuelLineMismatch(left, *v[i], *lines);
      if (!warning.isEmpty()) r.warnings.append(warning);
    }
  }
  return r;
}

// The whole-number counters are checked first, then the decimal ones. The first bad box refuses
// the whole leave, and none of the values are written. Decimal counters are only kept
// non-negative; they have no upper limit.
RuleResult onCounters(const QString& tnkm, const QString& motoh, const QString& passnum,
                      const QString& kz, const QString& pompnum, const QString& warm) {
  RuleResult r;
  const struct {
    const char* field;
    const QString& text;
  } decimals[] = {{"TNKM", tnkm}, {"MOTOH", motoh}, {"POMPNUM", pompnum}, {"WARM", warm}};
  const struct {
    const char* field;
    const QString& text;
  } wholes[] = {{"PASSNUM", passnum}, {"KZ", kz}};
  for (const auto& w : wholes) {
    const QString field = QString::fromLatin1(w.field);
    const std::optional<qint64> v = readWhole(w.text);
    if (!v)
      return putBack(field, QStringLiteral("\"") + w.text.trimmed() +
                                QStringLiteral("\" не является целым числом."));
    if (*v < 0) return putBack(field, negative(QString::number(*v)));
    if (*v > kIntMax)
      return putBack(field, QString::number(*v) + QStringLiteral(" — больше ") +
                                QString::number(kIntMax) + QStringLiteral(", чем может быть."));
    putInt(r, field, *v);
  }
  for (const auto& d : decimals) {
    const QString field = QString::fromLatin1(d.field);
    const std::optional<Decimal4> v = readDecimal(d.text);
    if (!v)
      return putBack(field, QStringLiteral("\"") + d.text.trimmed() +
                                QStringLiteral("\" не является числом."));
    if (*v < Decimal4()) return putBack(field, negative(v->toShortString()));
    put(r, field, decimalValue(*v));
  }
  r.recomputeNorm = true;
  return r;
}

// MREP and MSHIP must fall within 0..59, and the other fields here only within 0..kIntMax. A
// change is written only when the value differs from the stored one, so leaving an unedited box
// gives an empty result.
RuleResult onWholeTime(const QString& field, const QString& typed, int stored) {
  const std::optional<qint64> v = readWhole(typed);
  const bool minutes = field == QLatin1String("MREP") || field == QLatin1String("MSHIP");
  if (!v)
    return putBack(field, QStringLiteral("\"") + typed.trimmed() +
                              QStringLiteral("\" не является целым числом."));
  if (*v < 0) return putBack(field, negative(QString::number(*v)));
  if (minutes && *v >= 60) return putBack(field, minuteRange(*v));
  if (*v > kIntMax)
    return putBack(field, QString::number(*v) + QStringLiteral(" — больше ") +
                              QString::number(kIntMax) + QStringLiteral(", чем может быть."));
  RuleResult r;
  if (*v != stored) putInt(r, field, *v);
  return r;
}

// NORM must be a non-negative number within the litre limit. As in onWholeTime, an unchanged value
// gives no change.
RuleResult onNorm(const QString& typed, Decimal4 stored) {
  const QString norm = QStringLiteral("NORM");
  const std::optional<Decimal4> v = readDecimal(typed);
  if (!v)
    return putBack(
        norm, QStringLiteral("\"") + typed.trimmed() + QStringLiteral("\" не является числом."));
  if (*v < Decimal4()) return putBack(norm, negative(v->toShortString()));
  if (beyondLitres(*v)) return putBack(norm, tooManyLitres(*v));
  RuleResult r;
  if (*v != stored) put(r, norm, decimalValue(*v));
  return r;
}

// Takes the starting odometer and fuel afresh from the previous waybill for the header's vehicle,
// date, departure time and fuel, as onDepartureDate does, and works out the mileage again.
RuleResult updateOdometer(const Header& header, HeaderData& data) {
  PrevWaybill prev;
  if (header.car > 0)
    prev = data.previousWaybill(positionOf(header, header.car, header.times, header.datein),
                                header.fuel);
  RuleResult r;
  putInt(r, QStringLiteral("KMIN"), prev.kmout);
  put(r, QStringLiteral("OSTIN"), decimalValue(prev.remainder));
  putInt(r, QStringLiteral("KM"), mileage(prev.kmout, header.kmout));
  r.recomputeNorm = true;
  return r;
}

// Surrounding spaces are ignored and an empty box reads as 0. Text that is not a whole number,
// including "12.5", gives nullopt.
std::optional<qint64> readWhole(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  bool ok = false;
  const qint64 v = t.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<Decimal4> readDecimal(const QString& text) {
  // A box that is blank or only spaces reads as zero; any other text goes to Decimal4::parse as
  // typed.
  if (text.trimmed().isEmpty()) return Decimal4();
  return Decimal4::parse(text);
}

// The too-many-litres message for a value beyond the limit in either sign, or nullopt when it is
// within it.
std::optional<QString> implausibleLitres(Decimal4 litres) {
  if (!beyondLitres(litres)) return std::nullopt;
  return tooManyLitres(litres);
}

}  // namespace headerrules

/*
 * Implements the header rules about admission to the line. followHeader proposes field changes
 * when the header moves from one state to another; checkAdmission returns the problems that block
 * saving; admissionWarnings returns doubts that the user confirms through admissionQuestion.
 * followHeader reads cards and the previous waybill only through HeaderData. It returns its
 * changes as field-name and value pairs in a RuleResult and never writes the header itself, so the
 * caller applies them. Throughout, a time of 00:00 counts as a time not given.
 */
#include "waybills/editor/admission.h"

#include "app/waybillkinds.h"
#include "waybills/editor/headerdata.h"

namespace headerrules {

namespace {

// An invalid moment becomes a null value, so the field is cleared rather than set to an invalid
// date-time.
QVariant momentValue(const QDateTime& m) {
  return m.isValid() ? QVariant(m) : QVariant();
}

QVariant textValue(const QString& t) {
  return t.isEmpty() ? QVariant() : QVariant(t);
}

// Changes are appended in order; nothing here removes an earlier change to the same field.
void put(RuleResult& r, const char* field, const QVariant& value) {
  r.changes.append({QString::fromLatin1(field), value});
}

// Prefixes a message with the field's caption in guillemets, so each message names the field as
// the user sees it.
QString about(const char* field, const QString& what) {
  return QStringLiteral("«") + fieldCaption(QString::fromLatin1(field)) + QStringLiteral("»: ") +
         what;
}

QString momentText(const QDateTime& m) {
  return m.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString dateText(const QDate& d) {
  return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// A departure or return at 00:00 is a time not given: only its day is known.
bool timeGiven(int hours, int minutes) {
  return hours != 0 || minutes != 0;
}

// The kinds of communication and carriage follow the new card only while the current value still
// equals what the old card gave (0 when there was no old vehicle or card). Example: old card
// commkind 2, new card 5: a header at 2 moves to 5, while a header set to 3 by hand is kept.
void followVehicle(RuleResult& r, const Header& before, const Header& after, HeaderData& data) {
  const std::optional<VehicleCard> card = data.vehicleCard(after.car);
  const std::optional<VehicleCard> old =
      before.car > 0 ? data.vehicleCard(before.car) : std::nullopt;
  const struct {
    const char* field;
    int now;
    int oldDefault;
    int newDefault;
  } kinds[] = {{"COMMKIND", after.commkind, old ? old->commkind : 0, card ? card->commkind : 0},
               {"CARRKIND", after.carrkind, old ? old->carrkind : 0, card ? card->carrkind : 0}};
  for (const auto& k : kinds)
    if (k.now == k.oldDefault && k.now != k.newDefault) put(r, k.field, k.newDefault);

  // When all three people are already named, the previous waybill is not needed, so its lookup is
  // skipped.
  if (!after.medprename.isEmpty() && !after.medpostname.isEmpty() && !after.techname.isEmpty())
    return;
  // The previous waybill is found from the header's own chain position and fuel. It fills only the
  // people left empty; names already given are kept.
  const PrevWaybill prev = data.previousWaybill(
      {after.car, after.roadlist, after.datein, after.times.hin, after.times.minutin}, after.fuel);
  const struct {
    const char* field;
    const QString& now;
    const QString& previous;
  } people[] = {{"MEDPRENAME", after.medprename, prev.medic},
                {"MEDPOSTNAME", after.medpostname, prev.postMedic},
                {"TECHNAME", after.techname, prev.mechanic}};
  for (const auto& p : people)
    if (p.now.isEmpty() && !p.previous.isEmpty()) put(r, p.field, p.previous);
}

}  // namespace

// Example: a departure at 08:10 gives 07:55 of the same day, and one at 00:05 gives 23:50 of the
// day before. Hours or minutes out of range make the QTime invalid, and the result is then empty.
QDateTime preTripDefault(const Header& h) {
  if (!h.datein.isValid() || !timeGiven(h.times.hin, h.times.minutin)) return {};
  const QTime departure(h.times.hin, h.times.minutin);
  if (!departure.isValid()) return {};
  return QDateTime(h.datein, departure).addSecs(-kCheckLeadMinutes * 60);
}

RuleResult followHeader(const Header& before, const Header& after, HeaderData& data) {
  RuleResult r;
  // The vehicle rules run only on a change to a real vehicle (key above 0); clearing the vehicle
  // changes nothing here.
  if (after.car > 0 && after.car != before.car) followVehicle(r, before, after, data);

  if (after.driver > 0 && after.driver != before.driver) {
    // A driver without a card row gets an empty Licence, so all three licence fields are cleared.
    const Licence licence = data.driverLicence(after.driver).value_or(Licence{});
    put(r, "LICSERIES", textValue(licence.series));
    put(r, "LICNUMBER", textValue(licence.number));
    put(r, "LICDATE", licence.issued.isValid() ? QVariant(licence.issued) : QVariant());
  }

  const QDateTime oldDefault = preTripDefault(before);
  const QDateTime newDefault = preTripDefault(after);
  // Only a moved default touches the checks. A check follows the default when it is empty or equal
  // to the old default; a time entered by hand stays. Example: the default moves from 07:55 to
  // 08:45, so MEDPRE at 07:55 or empty goes to 08:45, while MEDPRE at 07:30 stays.
  if (oldDefault != newDefault) {
    const struct {
      const char* field;
      const QDateTime& now;
    } checks[] = {{"MEDPRE", after.medpre}, {"TECHCHECK", after.techcheck}};
    for (const auto& c : checks) {
      const bool followed = !c.now.isValid() || c.now == oldDefault;
      if (followed && c.now != newDefault) put(r, c.field, momentValue(newDefault));
    }
  }

  // When the second driver is removed, a non-zero odometer reading at the change is cleared, so no
  // reading is kept for a driver who is no longer there.
  if (after.driver2 <= 0 && before.driver2 > 0 && after.kmchange != 0)
    put(r, "KMCHANGE", QVariant());
  return r;
}

QList<Problem> checkAdmission(const Header& h) {
  QList<Problem> out;
  const auto add = [&out](const char* field, const QString& what) {
    out.append({QString::fromLatin1(field), about(field, what)});
  };
  // A negative reading is refused whoever the drivers are. The range check against kmin and kmout
  // applies only with a second driver, and the upper bound only once a return reading is given.
  // Example: with kmin 1200 and kmout 1350, 1100 and 1400 are refused and 1300 passes.
  if (h.kmchange < 0) {
    add("KMCHANGE", QString::number(h.kmchange) + QStringLiteral(" — не может быть меньше нуля."));
  } else if (h.kmchange > 0 && h.driver2 > 0) {
    if (h.kmchange < h.kmin)
      add("KMCHANGE", QString::number(h.kmchange) +
                          QStringLiteral(" км — меньше показания спидометра при выезде ") +
                          QString::number(h.kmin) + QStringLiteral(" км."));
    else if (h.kmout > 0 && h.kmchange > h.kmout)
      add("KMCHANGE", QString::number(h.kmchange) +
                          QStringLiteral(" км — больше показания спидометра при возвращении ") +
                          QString::number(h.kmout) + QStringLiteral(" км."));
  }
  return out;
}

QStringList admissionWarnings(const Header& h) {
  QStringList out;
  // The medical result is compared after trimming and without regard to case.
  if (h.medpreres.trimmed().compare(QStringLiteral("не допущен"), Qt::CaseInsensitive) == 0)
    out << about("MEDPRERES", QStringLiteral("не допущен — водителя не выпускают на линию."));
  if (h.datein.isValid()) {
    const bool given = timeGiven(h.times.hin, h.times.minutin);
    // For an untimed departure the time is 00:00 and only the dates are compared, so a check later
    // on the departure day passes and one on the next day is warned.
    const QDateTime departure(h.datein, QTime(h.times.hin, h.times.minutin));
    const struct {
      const char* field;
      const QDateTime& at;
    } before[] = {{"MEDPRE", h.medpre}, {"TECHCHECK", h.techcheck}};
    for (const auto& c : before) {
      if (!c.at.isValid()) continue;
      if (given && c.at > departure)
        out << about(c.field, momentText(c.at) + QStringLiteral(" — позже выезда ") +
                                  momentText(departure) + QLatin1Char('.'));
      else if (!given && c.at.date() > h.datein)
        out << about(c.field, momentText(c.at) + QStringLiteral(" — позже дня выезда ") +
                                  dateText(h.datein) + QLatin1Char('.'));
    }
  }
  if (h.dateout.isValid() && h.medpost.isValid()) {
    const bool given = timeGiven(h.times.hout, h.times.mout);
    const QDateTime arrival(h.dateout, QTime(h.times.hout, h.times.mout));
    // For an untimed return only the dates are compared, so a post-trip check on the same day
    // passes and one on an earlier day is warned.
    if (given && h.medpost < arrival)
      out << about("MEDPOST", momentText(h.medpost) + QStringLiteral(" — раньше возвращения ") +
                                  momentText(arrival) + QLatin1Char('.'));
    else if (!given && h.medpost.date() < h.dateout)
      out << about("MEDPOST", momentText(h.medpost) + QStringLiteral(" — раньше дня возвращения ") +
                                  dateText(h.dateout) + QLatin1Char('.'));
  }
  // Carrying passengers, the driver is examined after the trip too: once the vehicle is back.
  if (waybillkinds::carriesPassengers(h.carrkind) && h.kmout > 0 && !h.medpost.isValid())
    out << about("MEDPOST", QStringLiteral("не указан, а после перевозки пассажиров (") +
                                waybillkinds::carriageName(h.carrkind) +
                                QStringLiteral(") водитель проходит медосмотр."));
  return out;
}

QString admissionQuestion(const QStringList& warnings) {
  // Puts the warnings one per line, with the question on a line of its own after them.
  return warnings.join(QLatin1Char('\n')) + QStringLiteral("\nЗаписать путевой лист ?");
}

}  // namespace headerrules

/*
 * Builds the movement journal of one vehicle for a period and registers it narrowed through PL.CAR
 * with the period and the vehicle declared. Rows come from a statement over the vehicle's waybills
 * in chain order. Departure and return times, worked hours and litres are computed per row, and
 * each waybill's first client comes from a separate query read once beforehand. The heading names
 * the vehicle, the first fastened driver and the month of the period's end, and the summed columns
 * are totalled under a caption.
 */
#include "app/calendar.h"
#include "app/commands.h"
#include "platform/decimal.h"
#include "platform/query.h"
#include "reports/description.h"
#include "waybills/editor/prevwaybill.h"

#include <QHash>

#include <memory>

namespace reports {

namespace {

using report::Column;
using report::HAlign;
using report::Values;

// A time of day as the journal writes it: hours, a point, minutes in plain digits ("8.5" for
// 8 hours 5 minutes), nothing at midnight.
report::RowValue clock(const QString& hours, const QString& minutes) {
  // Minutes are not padded: 8 h 5 min gives "8.5" and 8 h 50 min gives "8.50". Both zero gives an
  // empty cell.
  return [hours, minutes](const Values& r) -> QVariant {
    const int h = r.value(hours).toInt();
    const int m = r.value(minutes).toInt();
    if (h == 0 && m == 0) return QString();
    return QStringLiteral("%1.%2").arg(h).arg(m);
  };
}

// Worked time in hours to two decimals: 7 hours 40 minutes are 7,67.
QVariant workedHours(const Values& r) {
  // Minutes are turned into a fraction of an hour and rounded to two decimals. For example, 2 h 15
  // min gives 2 + 15/60 = 2.25.
  const double hours =
      r.value(QStringLiteral("HOURS")).toInt() + r.value(QStringLiteral("MINUTES")).toInt() / 60.0;
  return QVariant::fromValue(Decimal4::fromDouble(roundDecimal(hours, 2)));
}

// Litres of a waybill, none counting as zero.
report::RowValue litres(const QString& field) {
  // A null field converts to 0.0.
  return [field](const Values& r) { return QVariant(r.value(field).toDouble()); };
}

// The first client of each waybill of the period, read at once.
QHash<int, QString> firstClients(const ReportInput& in) {
  // The statement uses the same :CAR, :DT1 and :DT2 as the journal, so bind fills them from the
  // declared fields. Ordering by ROADLIST then RIDESCLI makes the first row seen for a waybill its
  // first client.
  db::Query q(in.db(), &in.tr());
  q.setSql(QStringLiteral("select AC.ROADLIST,CL.NAME from AVRIDESCLI AC join AVCLIENT CL on "
                          "CL.CLIENT=AC.CLIENT join AVROADLIST PL on PL.ROADLIST=AC.ROADLIST"
                          " where PL.CAR=:CAR and PL.DATEIN>=:DT1 and PL.DATEIN<=:DT2") +
           in.rowsCondition() + QStringLiteral(" order by AC.ROADLIST,AC.RIDESCLI"));
  in.bind(q);
  QHash<int, QString> first;
  for (q.open(); !q.eof(); q.next()) {
    const int roadlist = int(q[QStringLiteral("ROADLIST")].asInt());
    // Later clients of a waybill are skipped once the first one is stored.
    if (!first.contains(roadlist)) first.insert(roadlist, q[QStringLiteral("NAME")].asString());
  }
  return first;
}

QString firstDriver(const ReportInput& in) {
  // Reads the car's fastening marked FIRSTDR=1, narrowed on FS.CAR. Only the first row is read,
  // and no row gives an empty name.
  db::Query q(in.db(), &in.tr());
  q.setSql(QStringLiteral("select DR.FULLINIT from AVFASTENING FS join AVDRIVER DR on "
                          "DR.DRIVER=FS.DRIVER where FS.CAR=:CAR and FS.FIRSTDR=1") +
           in.rowsCondition(QStringLiteral("FS.CAR")));
  in.bind(q);
  q.open();
  return q.isEmpty() ? QString() : q[QStringLiteral("FULLINIT")].asString();
}

// "Журнал движения автотранспорта" of one vehicle for the period: its waybills in the chain's
// order, with the first client of each, and the totals of the period.
Description vehicleJournal(const ReportInput& in) {
  // The hash is shared and const, so the Client column's lambda, wherever it is copied, keeps it
  // alive while the report runs.
  const auto clients = std::make_shared<const QHash<int, QString>>(firstClients(in));
  Description d;
  d.title = QStringLiteral("Журнал движения автотранспорта");
  // The rights condition sits after the where conditions and before the order by.
  d.statement = {
      QStringLiteral("select PL.ROADLIST,PL.SNUMBER,PL.DATEIN,PL.DATEOUT,PL.HIN,PL.MINUTIN,"
                     "PL.HOUT,PL.MOUT,PL.HOURS,PL.MINUTES,PL.KM,PL.NORM,PL.FACT,DR.FULLINIT"),
      QStringLiteral(" from AVROADLIST PL left join AVDRIVER DR on DR.DRIVER=PL.DRIVER"),
      QStringLiteral(" where PL.CAR=:CAR and PL.DATEIN>=:DT1 and PL.DATEIN<=:DT2") +
          in.rowsCondition(),
      QStringLiteral(" order by PL.CAR,") + headerrules::chainOrderSql(QStringLiteral("PL"))};
  // The month is indexed from zero, so a period ending 31.05 takes index 4. An index out of range
  // gives an empty month name.
  d.heading = {
      QStringLiteral("Автомобиль : ") +
          vehicleName(in.db(), in.tr(), in.car(), in.rowsCondition(QStringLiteral("CR.CAR"))),
      QStringLiteral("Водитель : ") + firstDriver(in),
      QStringLiteral("%1 %2 г.").arg(monthNames().value(in.to().month() - 1)).arg(in.to().year())};
  d.table.headerHeight = 12;
  // Computed columns are given names so their cells and totals can be named. WORKED, KM, NORM and
  // FACT are summed.
  d.table.columns = {
      Column(QStringLiteral("Дата выезда"), 20, QStringLiteral("DATEIN"), HAlign::Center),
      Column(QStringLiteral("N п/л"), 18, QStringLiteral("SNUMBER"), HAlign::Center),
      Column(QStringLiteral("Водитель"), 43, QStringLiteral("FULLINIT")).wrapped(),
      Column(QStringLiteral("Клиент"), 50)
          .named(QStringLiteral("CLIENT"))
          .computed([clients](const Values& r) {
            return QVariant(clients->value(r.value(QStringLiteral("ROADLIST")).toInt()));
          })
          .wrapped(),
      Column(QStringLiteral("Время выезда"), 16, {}, HAlign::Center)
          .named(QStringLiteral("TIMEIN"))
          .computed(clock(QStringLiteral("HIN"), QStringLiteral("MINUTIN"))),
      Column(QStringLiteral("Дата возвр."), 20, QStringLiteral("DATEOUT"), HAlign::Center),
      Column(QStringLiteral("Время возвр."), 16, {}, HAlign::Center)
          .named(QStringLiteral("TIMEOUT"))
          .computed(clock(QStringLiteral("HOUT"), QStringLiteral("MOUT"))),
      Column(QStringLiteral("Отработано часов"), 21, {}, HAlign::Right)
          .named(QStringLiteral("WORKED"))
          .computed(workedHours)
          .decimals(2, true)
          .summed(),
      Column(QStringLiteral("Пробег, км"), 17, QStringLiteral("KM"), HAlign::Right).summed(),
      Column(QStringLiteral("Расход по норме, л"), 20, {}, HAlign::Right)
          .named(QStringLiteral("NORM"))
          .computed(litres(QStringLiteral("NORM")))
          .decimals(2)
          .summed(),
      Column(QStringLiteral("Расход факт., л"), 20, {}, HAlign::Right)
          .named(QStringLiteral("FACT"))
          .computed(litres(QStringLiteral("FACT")))
          .decimals(2)
          .summed(),
  };
  // A non-empty caption adds the totals row, and signatures stay on by default beneath it.
  d.totalsCaption = QStringLiteral("Итого");
  return d;
}

}  // namespace

void registerVehicleJournal() {
  registerDescribed(commands::targets::kVehicleJournal,
                    Narrowing::byVehicle(QStringLiteral("PL.CAR")),
                    {TaskField::PeriodFrom, TaskField::PeriodTo, TaskField::Car}, vehicleJournal);
}

}  // namespace reports

#include "app/bsp.h"
#include "app/calendar.h"
#include "platform/database.h"
#include "platform/decimal.h"
#include "platform/query.h"
#include "reports/catalogue.h"
#include "reports/reportparts.h"
#include "waybills/editor/prevwaybill.h"

#include <QHash>

namespace reports {

namespace {

using report::BandContext;
using report::HAlign;

// A time of day as the journal writes it: hours, a point, minutes in plain digits ("8.5" for
// 8 hours 5 minutes), nothing at midnight.
QString clockText(const QVariant& hours, const QVariant& minutes) {
  const int h = hours.toInt();
  const int m = minutes.toInt();
  if (h == 0 && m == 0) return {};
  return QStringLiteral("%1.%2").arg(h).arg(m);
}

// Worked time in hours to two decimals: 7 hours 40 minutes are 7,67.
Decimal4 workedHours(const QVariant& hours, const QVariant& minutes) {
  return Decimal4::fromDouble(roundDecimal(hours.toInt() + minutes.toInt() / 60.0, 2));
}

// "Журнал движения автотранспорта" of one vehicle for the period: its waybills by departure,
// with the first client of each, and the totals of the period.
class VehicleJournal : public BandedReport {
 public:
  explicit VehicleJournal(const ReportJob& job) : main_(job.db, &job.tr) {
    const int car = job.bsp.Car;
    readFirstClients(job);

    main_.sql() = {
        QStringLiteral("select PL.ROADLIST,PL.SNUMBER,PL.DATEIN,PL.DATEOUT,PL.HIN,PL.MINUTIN,"
                       "PL.HOUT,PL.MOUT,PL.HOURS,PL.MINUTES,PL.KM,PL.NORM,PL.FACT,DR.FULLINIT"),
        QStringLiteral(" from AVROADLIST PL left join AVDRIVER DR on DR.DRIVER=PL.DRIVER"),
        QStringLiteral(" where PL.CAR=:CAR and PL.DATEIN>=:DT1 and PL.DATEIN<=:DT2") +
            job.rowsCondition(),
        QStringLiteral(" order by PL.CAR,") + headerrules::chainOrderSql(QStringLiteral("PL"))};
    main_.param(QStringLiteral("CAR")).setInt(car);
    main_.param(QStringLiteral("DT1")).setDate(job.bsp.Dt1);
    main_.param(QStringLiteral("DT2")).setDate(job.bsp.Dt2);

    Table table;
    table.headerHeight = 12;
    table.columns = {
        report::Column(QStringLiteral("Дата выезда"), 20, QStringLiteral("DATEIN"), HAlign::Center),
        report::Column(QStringLiteral("N п/л"), 18, QStringLiteral("SNUMBER"), HAlign::Center),
        report::Column(QStringLiteral("Водитель"), 43, QStringLiteral("FULLINIT")).wrapped(),
        report::Column(QStringLiteral("Клиент"), 50, {}).named(QStringLiteral("CLIENT")).wrapped(),
        report::Column(QStringLiteral("Время выезда"), 16, {}, HAlign::Center)
            .named(QStringLiteral("TIMEIN")),
        report::Column(QStringLiteral("Дата возвр."), 20, QStringLiteral("DATEOUT"),
                       HAlign::Center),
        report::Column(QStringLiteral("Время возвр."), 16, {}, HAlign::Center)
            .named(QStringLiteral("TIMEOUT")),
        report::Column(QStringLiteral("Отработано часов"), 21, {}, HAlign::Right)
            .named(QStringLiteral("WORKED")),
        report::Column(QStringLiteral("Пробег, км"), 17, QStringLiteral("KM"), HAlign::Right),
        report::Column(QStringLiteral("Расход по норме, л"), 20, {}, HAlign::Right)
            .named(QStringLiteral("NORM")),
        report::Column(QStringLiteral("Расход факт., л"), 20, {}, HAlign::Right)
            .named(QStringLiteral("FACT")),
    };
    const double width = tableWidth(table);

    const QString title = QStringLiteral("Журнал движения автотранспорта");
    report_.title = title;
    report_.data = &source_;
    report_.onStart = [this] { totals_ = {}; };
    report_.titleBand = titleBand(
        title,
        {QStringLiteral("Автомобиль : ") +
             vehicleName(job.db, job.tr, car, job.rowsCondition(QStringLiteral("CR.CAR"))),
         QStringLiteral("Водитель : ") + firstDriver(job, car),
         QStringLiteral("%1 %2 г.")
             .arg(monthNames().value(job.bsp.Dt2.month() - 1))
             .arg(job.bsp.Dt2.year())},
        width);
    report_.pageHeader = pageHeader(width);
    report_.columnHeader = columnHeader(table);
    report_.detail = tableRow(table, QStringLiteral("Detail"));
    report_.detail.beforePrint = [this](BandContext& c) { return fillRow(c); };

    report::Band summary = totalsRow(table, QStringLiteral("Summary"));
    summary.texts.front().caption = QStringLiteral("Итого");
    summary.beforePrint = [this](BandContext& c) { return fillTotals(c); };
    report::Band sign = signatures(job.bsp, width, QStringLiteral("Signatures"));
    summary.children.push_back(std::move(sign));
    report_.summary = std::move(summary);
  }

 private:
  struct Totals {
    qint64 km = 0;
    Decimal4 hours;
    Decimal4 norm;
    Decimal4 fact;
  };

  void readFirstClients(const ReportJob& job) {
    db::Query q(job.db, &job.tr);
    q.setSql(QStringLiteral("select AC.ROADLIST,CL.NAME from AVRIDESCLI AC join AVCLIENT CL on "
                            "CL.CLIENT=AC.CLIENT join AVROADLIST PL on PL.ROADLIST=AC.ROADLIST"
                            " where PL.CAR=:CAR and PL.DATEIN>=:DT1 and PL.DATEIN<=:DT2") +
             job.rowsCondition() + QStringLiteral(" order by AC.ROADLIST,AC.RIDESCLI"));
    q.param(QStringLiteral("CAR")).setInt(job.bsp.Car);
    q.param(QStringLiteral("DT1")).setDate(job.bsp.Dt1);
    q.param(QStringLiteral("DT2")).setDate(job.bsp.Dt2);
    for (q.open(); !q.eof(); q.next()) {
      const int roadlist = int(q[QStringLiteral("ROADLIST")].asInt());
      if (!firstClient_.contains(roadlist))
        firstClient_.insert(roadlist, q[QStringLiteral("NAME")].asString());
    }
  }

  static QString firstDriver(const ReportJob& job, int car) {
    db::Query q(job.db, &job.tr);
    q.setSql(QStringLiteral("select DR.FULLINIT from AVFASTENING FS join AVDRIVER DR on "
                            "DR.DRIVER=FS.DRIVER where FS.CAR=:CAR and FS.FIRSTDR=1") +
             job.rowsCondition(QStringLiteral("FS.CAR")));
    q.param(QStringLiteral("CAR")).setInt(car);
    q.open();
    return q.isEmpty() ? QString() : q[QStringLiteral("FULLINIT")].asString();
  }

  bool fillRow(BandContext& c) {
    const Decimal4 worked =
        workedHours(c.value(QStringLiteral("HOURS")), c.value(QStringLiteral("MINUTES")));
    const Decimal4 norm = Decimal4::fromDouble(c.value(QStringLiteral("NORM")).toDouble());
    const Decimal4 fact = Decimal4::fromDouble(c.value(QStringLiteral("FACT")).toDouble());
    c.setText(QStringLiteral("CLIENT"),
              firstClient_.value(c.value(QStringLiteral("ROADLIST")).toInt()));
    c.setText(QStringLiteral("TIMEIN"),
              clockText(c.value(QStringLiteral("HIN")), c.value(QStringLiteral("MINUTIN"))));
    c.setText(QStringLiteral("TIMEOUT"),
              clockText(c.value(QStringLiteral("HOUT")), c.value(QStringLiteral("MOUT"))));
    c.setText(QStringLiteral("WORKED"), worked == Decimal4() ? QString() : worked.toString(2));
    c.setText(QStringLiteral("NORM"), norm.toString(2));
    c.setText(QStringLiteral("FACT"), fact.toString(2));
    totals_.km += c.value(QStringLiteral("KM")).toLongLong();
    totals_.hours += worked;
    totals_.norm += norm;
    totals_.fact += fact;
    return true;
  }

  bool fillTotals(BandContext& c) {
    c.setText(QStringLiteral("t_KM"), QString::number(totals_.km));
    c.setText(QStringLiteral("t_WORKED"), totals_.hours.toString(2));
    c.setText(QStringLiteral("t_NORM"), totals_.norm.toString(2));
    c.setText(QStringLiteral("t_FACT"), totals_.fact.toString(2));
    return true;
  }

  db::Query main_;
  report::QuerySource source_{main_};
  QHash<int, QString> firstClient_;
  Totals totals_;
};

}  // namespace

void registerVehicleJournal() {
  registerBanded(QStringLiteral("TfmRepJour"), Narrowing::byVehicle(QStringLiteral("PL.CAR")),
                 [](const ReportJob& job) { return std::make_unique<VehicleJournal>(job); });
}

}  // namespace reports

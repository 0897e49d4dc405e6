/*
 * Stores made waybills and all their dependent rows inside the caller's transaction. The
 * constructor prepares one insert statement per table, and each one is reused for every row. write
 * first counts the rows of the whole batch and reserves one block of keys per generator, then
 * inserts each header followed by its fuel lines, route parts with their kinds, rides,
 * tonne-kilometres, client line, object lines and additional hours, numbering keys consecutively.
 * refreshIndexStatistics runs on its own in a separate transaction that it commits.
 */
#include "waybills/history/historywriter.h"

#include "platform/database.h"
#include "platform/query.h"

namespace history {

namespace {

// The dates, times and odometer of a waybill or of one of its lines, in the parameters named
// after the columns every such table has.
void bindPeriod(db::Query& q, const QDate& datein, const QDate& dateout, const DayTimes& t,
                int kmin, int kmout) {
  // The header, ride and client inserts all share these parameter names, so each of their SQL
  // texts must keep them.
  q.param(QStringLiteral("DATEIN")).setDate(datein);
  q.param(QStringLiteral("DATEOUT")).setDate(dateout);
  q.param(QStringLiteral("HIN")).setInt(t.hin);
  q.param(QStringLiteral("MINUTIN")).setInt(t.minutin);
  q.param(QStringLiteral("HOUT")).setInt(t.hout);
  q.param(QStringLiteral("MOUT")).setInt(t.mout);
  q.param(QStringLiteral("KMIN")).setInt(kmin);
  q.param(QStringLiteral("KMOUT")).setInt(kmout);
}

// A block of n new keys of a generator: the first of them.
int reserve(db::Database& db, db::Transaction& tr, const QString& generator, int n) {
  db::Query q(db, &tr);
  // gen_id raises the generator by n and returns the new value. The generator name cannot be a
  // bound parameter, so it is formatted into the text.
  q.setSql(QStringLiteral("select gen_id(%1, %2) from RDB$DATABASE").arg(generator).arg(n));
  q.open();
  // Example: a generator at 100 and n = 5 returns 105, so the block is 101 to 105.
  return static_cast<int>(q.field(0).asInt()) - n + 1;
}

// A check not made, a name not given and no odometer reading are null, as the editor leaves them.
void bindChecks(db::Query& q, const Made::Checks& c) {
  // An empty text and a number of zero or below are bound as null.
  const auto moment = [&q](const char* p, const QDateTime& v) {
    q.param(QString::fromLatin1(p)).setDateTime(v);
  };
  const auto text = [&q](const char* p, const QString& v) {
    q.param(QString::fromLatin1(p)).setValue(v.isEmpty() ? QVariant() : QVariant(v));
  };
  const auto number = [&q](const char* p, int v) {
    q.param(QString::fromLatin1(p)).setValue(v > 0 ? QVariant(v) : QVariant());
  };
  // A check made is passed: a driver not let out has no waybill to generate.
  const QString passed = QStringLiteral("допущен");
  moment("MEDPRE", c.medpre);
  // The result is written only when the examination time is valid, so an absent check leaves both
  // its time and its result empty.
  text("MEDPRERES", c.medpre.isValid() ? passed : QString());
  text("MEDPRENAME", c.medic);
  moment("MEDPOST", c.medpost);
  text("MEDPOSTRES", c.medpost.isValid() ? passed : QString());
  text("MEDPOSTNAME", c.medicAfter);
  moment("TECHCHECK", c.techcheck);
  text("TECHNAME", c.mechanic);
  text("LICSERIES", c.licseries);
  text("LICNUMBER", c.licnumber);
  q.param(QStringLiteral("LICDATE")).setDate(c.licdate);
  number("COMMKIND", c.commkind);
  number("CARRKIND", c.carrkind);
  number("KMCHANGE", c.kmchange);
}

}  // namespace

// Holds references to the database, the transaction and the settings, so these must outlive the
// Writer. number_ is the last waybill number already used.
Writer::Writer(db::Database& db, db::Transaction& tr, const Settings& settings, qint64 lastNumber)
    : db_(db), tr_(tr), s_(settings), number_(lastNumber) {
  insWaybill_ = std::make_unique<db::Query>(db_, &tr);
  // The literal zeros always fill the columns the generator never sets. The column list and the
  // value list must stay in the same order.
  insWaybill_->setSql(QStringLiteral(
      "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, DRIVER2, TRAILER, FUEL, "
      "WORKTYPE, CLIENT, ROUTE, ACCDATE, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, MOUT, KMIN, "
      "KMOUT, KM, DAYS, HOURS, MINUTES, NHOURS, NMIN, HREP, MREP, HSHIP, MSHIP, TNKM, MOTOH, "
      "OSTIN, LIT, OSTOUT, FACT, NORM, PASSNUM, KZ, POMPNUM, WARM, HOLI, WINTER, COUNTRY, "
      "SAIL, POMP, ROLL, PASS, CMD, BUKS, STOP, VINVISIB, REJIM, PRWINTER, TONN, KMCARGO, "
      "MEDPRE, MEDPRERES, MEDPRENAME, MEDPOST, MEDPOSTRES, MEDPOSTNAME, TECHCHECK, TECHNAME, "
      "LICSERIES, LICNUMBER, LICDATE, COMMKIND, CARRKIND, KMCHANGE) "
      "values (:ROADLIST, :SNUMBER, :CAR, :DRIVER, :DRIVER2, :TRAILER, :FUEL, :WORKTYPE, "
      ":CLIENT, :ROUTE, :ACCDATE, :DATEIN, :DATEOUT, :HIN, :MINUTIN, :HOUT, :MOUT, :KMIN, "
      ":KMOUT, :KM, :DAYS, :HOURS, :MINUTES, :NHOURS, :NMIN, 0, 0, :HSHIP, :MSHIP, :TNKM, "
      ":MOTOH, :OSTIN, :LIT, :OSTOUT, :FACT, :NORM, 0, :KZ, :POMPNUM, :WARM, :HOLI, :WINTER, "
      "0, 0, :POMP, 0, 0, 0, 0, 0, 0, 0, :PRWINTER, 0, 0, :MEDPRE, :MEDPRERES, :MEDPRENAME, "
      ":MEDPOST, :MEDPOSTRES, :MEDPOSTNAME, :TECHCHECK, :TECHNAME, :LICSERIES, :LICNUMBER, "
      ":LICDATE, :COMMKIND, :CARRKIND, :KMCHANGE)"));
  insLine_ = std::make_unique<db::Query>(db_, &tr);
  insLine_->setSql(QStringLiteral(
      "insert into AVGSM (GSM, ROADLIST, SUBDIV, ACCDATE, CAR, DRIVER, FUEL, VDATE, LIT, TYP, "
      "TYPG, NORMLIT) values (:GSM, :ROADLIST, :SUBDIV, :ACCDATE, :CAR, :DRIVER, :FUEL, "
      ":VDATE, :LIT, :TYP, :TYPG, :NORMLIT)"));
  insPart_ = std::make_unique<db::Query>(db_, &tr);
  insPart_->setSql(QStringLiteral(
      "insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (:PART, :RL, :KMIN, :KMOUT)"));
  insRide_ = std::make_unique<db::Query>(db_, &tr);
  // Passenger numbers, motor hours, repair time and the remaining flags are fixed at zero for
  // every ride.
  insRide_->setSql(QStringLiteral(
      "insert into AVRIDES (RIDES, ROADLIST, WORKTYPE, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, DAYS, HOURS, MINUTES, KM, PASSNUM, KMCARGO, TONN, MOTOH, NORM, "
      "NHOURS, NMIN, REPHOURS, REPMIN, SHIPHR, SHIPMIN, HOLI, WINTER, COUNTRY, SAIL, POMP, "
      "ISTRAIL, ROLL, PASS, WINPERSENT, STOP) values (:RIDES, :RL, :WORKTYPE, :DATEIN, "
      ":DATEOUT, :HIN, :MINUTIN, :HOUT, :MOUT, :KMIN, :KMOUT, :DAYS, :HOURS, :MINUTES, :KM, 0, "
      ":KMCARGO, :TONN, 0, :NORM, :NHOURS, :NMIN, 0, 0, :SHIPHR, :SHIPMIN, :HOLI, :WINTER, 0, "
      "0, 0, :ISTRAIL, 0, 0, :WINPERSENT, 0)"));
  insTonneKm_ = std::make_unique<db::Query>(db_, &tr);
  insTonneKm_->setSql(QStringLiteral(
      "insert into AVTONNOKM (TONNOKM, ROADLIST, TONN, KM) values (:KEY, :RL, :TONN, :KM)"));
  insClient_ = std::make_unique<db::Query>(db_, &tr);
  insClient_->setSql(QStringLiteral(
      "insert into AVRIDESCLI (RIDESCLI, ROADLIST, CLIENT, DATEIN, DATEOUT, HIN, MINUTIN, HOUT, "
      "MOUT, KMIN, KMOUT, DAYS, HOURS, MINUTES, KM, HNIG, MNIG, HSHIP, MSHIP, HNULL, MNULL, "
      "KMNULL, ROUTE, CARGO, OBJECTB) values (:KEY, :RL, :CLIENT, :DATEIN, :DATEOUT, :HIN, "
      ":MINUTIN, :HOUT, :MOUT, :KMIN, :KMOUT, :DAYS, :HOURS, :MINUTES, :KM, :HNIG, :MNIG, 0, 0, "
      "0, 0, 0, :ROUTE, 0, 0)"));
  insObject_ = std::make_unique<db::Query>(db_, &tr);
  insObject_->setSql(QStringLiteral(
      "insert into AVOBJPL (OBJPL, ROADLIST, OBJ, DATEIN, CAR, FUEL, KM, NORM) values (:KEY, "
      ":RL, :OBJ, :DATEIN, :CAR, :FUEL, :KM, :NORM)"));
  // Additional-hours rows have no generated key and are identified only by their waybill.
  insHours_ = std::make_unique<db::Query>(db_, &tr);
  insHours_->setSql(
      QStringLiteral("insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (:RL, "
                     ":DNORM, :HOURS, :MINUTES)"));
  insKind_ = std::make_unique<db::Query>(db_, &tr);
  insKind_->setSql(QStringLiteral("insert into AVPARTSKF (PART, KFN) values (:PART, :KFN)"));
}

void Writer::write(std::vector<Made>& made, Summary& summary) {
  db::Transaction& tr = tr_;
  // An empty batch returns before any generator is advanced.
  if (made.empty()) return;
  int lines = 0;
  int parts = 0;
  int rideCount = 0;
  int tonneKmCount = 0;
  int clientCount = 0;
  int objectCount = 0;
  for (const Made& m : made) {
    lines += static_cast<int>(m.lines.size());
    parts += static_cast<int>(m.parts.size());
    rideCount += static_cast<int>(m.rides.size());
    tonneKmCount += static_cast<int>(m.tonneKm.size());
    clientCount += m.clientLine ? 1 : 0;
    objectCount += static_cast<int>(m.objects.size());
  }
  int roadlist = reserve(db_, tr, QStringLiteral("GEN_AVROADLIST"), static_cast<int>(made.size()));
  // A count of zero reserves nothing and leaves the start at 0, which is never used because no row
  // of that kind follows.
  int gsm = lines ? reserve(db_, tr, QStringLiteral("GEN_AVGSM"), lines) : 0;
  int part = parts ? reserve(db_, tr, QStringLiteral("GEN_AVRLPARTS"), parts) : 0;
  int ride = rideCount ? reserve(db_, tr, QStringLiteral("GEN_AVRIDES"), rideCount) : 0;
  int tonneKm = tonneKmCount ? reserve(db_, tr, QStringLiteral("GEN_AVTONNOKM"), tonneKmCount) : 0;
  int client = clientCount ? reserve(db_, tr, QStringLiteral("GEN_AVRIDESCLI"), clientCount) : 0;
  int object = objectCount ? reserve(db_, tr, QStringLiteral("GEN_AVOBJPL"), objectCount) : 0;
  for (Made& m : made) {
    // Header keys follow the order of the made vector within the reserved block.
    const int key = roadlist++;
    const auto set = [&](const char* p, const QVariant& v) {
      insWaybill_->param(QString::fromLatin1(p)).setValue(v);
    };
    const auto dec = [&](const char* p, Decimal4 v) {
      insWaybill_->param(QString::fromLatin1(p)).setDecimal(v);
    };
    const norm::HeaderCounters& c = m.counters;
    set("ROADLIST", key);
    set("SNUMBER", QString::number(++number_));
    set("CAR", m.car);
    set("DRIVER", m.driver);
    set("DRIVER2", m.driver2);
    set("TRAILER", m.trailer);
    set("FUEL", m.fuel);
    set("WORKTYPE", m.workType);
    set("CLIENT", m.client);
    set("ROUTE", m.route);
    set("ACCDATE", m.datein);
    bindPeriod(*insWaybill_, m.datein, m.dateout, m.times, m.kmin, m.kmout);
    set("KM", c.km);
    set("DAYS", m.days);
    set("HOURS", m.work.hours());
    set("MINUTES", m.work.minutes());
    set("NHOURS", m.work.nightHours());
    set("NMIN", m.work.nightMinutes());
    set("HSHIP", m.hship);
    set("MSHIP", m.mship);
    dec("TNKM", c.tnkm);
    // An absent optional counter is stored as a zero decimal rather than as null.
    dec("MOTOH", c.motoh.value_or(Decimal4()));
    dec("OSTIN", m.header.ostin);
    dec("LIT", m.header.lit);
    dec("OSTOUT", m.header.ostout);
    dec("FACT", m.header.fact);
    dec("NORM", m.norm);
    set("KZ", c.kz.value_or(0));
    dec("POMPNUM", c.pompnum.value_or(Decimal4()));
    dec("WARM", c.warm.value_or(Decimal4()));
    set("HOLI", m.holiday ? 1 : 0);
    set("WINTER", m.winter ? 1 : 0);
    set("POMP", c.pompnum ? 1 : 0);
    set("PRWINTER", s_.winterCharge);
    bindChecks(*insWaybill_, m.checks);
    // The header is inserted before its dependent rows, and each of those rows carries this key in
    // its ROADLIST or RL column.
    insWaybill_->exec();
    for (fuel::Line& l : m.lines) {
      // The key is written back into the made line, which is why made is taken by non-const
      // reference.
      l.gsm = gsm++;
      const auto lset = [&](const char* p, const QVariant& v) {
        insLine_->param(QString::fromLatin1(p)).setValue(v);
      };
      lset("GSM", l.gsm);
      lset("ROADLIST", key);
      lset("SUBDIV", l.subdiv);
      lset("ACCDATE", l.accdate);
      lset("CAR", l.car);
      lset("DRIVER", l.driver);
      lset("FUEL", l.fuel);
      lset("VDATE", l.vdate);
      insLine_->param(QStringLiteral("LIT")).setDecimal(l.lit);
      lset("TYP", l.typ);
      lset("TYPG", l.typg);
      insLine_->param(QStringLiteral("NORMLIT")).setDecimal(l.normlit);
      insLine_->exec();
    }
    for (const norm::RoutePart& p : m.parts) {
      // The part key is kept because each kind row below points to it.
      const int partKey = part++;
      insPart_->param(QStringLiteral("PART")).setInt(partKey);
      insPart_->param(QStringLiteral("RL")).setInt(key);
      insPart_->param(QStringLiteral("KMIN")).setInt(p.kmin);
      insPart_->param(QStringLiteral("KMOUT")).setInt(p.kmout);
      insPart_->exec();
      for (const int kfn : p.kinds) {
        insKind_->param(QStringLiteral("PART")).setInt(partKey);
        insKind_->param(QStringLiteral("KFN")).setInt(kfn);
        insKind_->exec();
      }
    }
    for (const Made::Ride& r : m.rides) {
      const auto rset = [&](const char* p, const QVariant& v) {
        insRide_->param(QString::fromLatin1(p)).setValue(v);
      };
      rset("RIDES", ride++);
      rset("RL", key);
      rset("WORKTYPE", m.workType);
      // A ride is bound with its own period, not the waybill's.
      bindPeriod(*insRide_, r.period.datein, r.period.dateout, r.period.times, r.period.kmin,
                 r.period.kmout);
      rset("DAYS", r.days);
      rset("HOURS", r.row.hours);
      rset("MINUTES", r.row.minutes);
      rset("KM", r.row.km);
      rset("KMCARGO", r.row.kmcargo);
      insRide_->param(QStringLiteral("TONN")).setDecimal(r.row.tonn);
      insRide_->param(QStringLiteral("NORM")).setDecimal(r.row.norm);
      rset("NHOURS", r.row.nhours);
      rset("NMIN", r.row.nmin);
      rset("SHIPHR", r.row.shiphr);
      rset("SHIPMIN", r.row.shipmin);
      rset("HOLI", m.holiday ? 1 : 0);
      rset("WINTER", m.winter ? 1 : 0);
      // Any nonzero trailer marks the ride as towing.
      rset("ISTRAIL", m.trailer ? 1 : 0);
      rset("WINPERSENT", s_.winterCharge);
      insRide_->exec();
    }
    for (const rides::TonneKmFromRide& t : m.tonneKm) {
      insTonneKm_->param(QStringLiteral("KEY")).setInt(tonneKm++);
      insTonneKm_->param(QStringLiteral("RL")).setInt(key);
      insTonneKm_->param(QStringLiteral("TONN")).setInt(t.tonnes);
      insTonneKm_->param(QStringLiteral("KM")).setInt(t.km);
      insTonneKm_->exec();
    }
    // A waybill has at most one client line, and it repeats the header's period, work time and
    // route.
    if (m.clientLine) {
      const auto cset = [&](const char* p, const QVariant& v) {
        insClient_->param(QString::fromLatin1(p)).setValue(v);
      };
      cset("KEY", client++);
      cset("RL", key);
      cset("CLIENT", m.client);
      bindPeriod(*insClient_, m.datein, m.dateout, m.times, m.kmin, m.kmout);
      cset("DAYS", m.days);
      cset("HOURS", m.work.hours());
      cset("MINUTES", m.work.minutes());
      cset("KM", c.km);
      cset("HNIG", m.work.nightHours());
      cset("MNIG", m.work.nightMinutes());
      cset("ROUTE", m.route);
      insClient_->exec();
    }
    for (const Made::ObjectLine& o : m.objects) {
      insObject_->param(QStringLiteral("KEY")).setInt(object++);
      insObject_->param(QStringLiteral("RL")).setInt(key);
      insObject_->param(QStringLiteral("OBJ")).setInt(o.obj);
      // Object lines take the date, car and fuel from the waybill instead of holding their own.
      insObject_->param(QStringLiteral("DATEIN")).setDate(m.datein);
      insObject_->param(QStringLiteral("CAR")).setInt(m.car);
      insObject_->param(QStringLiteral("FUEL")).setInt(m.fuel);
      insObject_->param(QStringLiteral("KM")).setDecimal(o.km);
      insObject_->param(QStringLiteral("NORM")).setDecimal(o.norm);
      insObject_->exec();
    }
    for (const Made::Hours& h : m.additional) {
      insHours_->param(QStringLiteral("RL")).setInt(key);
      insHours_->param(QStringLiteral("DNORM")).setInt(h.dnorm);
      insHours_->param(QStringLiteral("HOURS")).setInt(h.hours);
      insHours_->param(QStringLiteral("MINUTES")).setInt(h.minutes);
      insHours_->exec();
    }
    ++summary.waybills;
    // Only lines, parts, rides, tonne-kilometres, objects and the client line are counted, and not
    // part kinds or additional hours. For example, three fuel lines, one part with two kinds and a
    // client line count 5.
    summary.lines += static_cast<int>(m.lines.size() + m.parts.size() + m.rides.size() +
                                      m.tonneKm.size() + m.objects.size()) +
                     (m.clientLine ? 1 : 0);
  }
}

Writer::~Writer() = default;

// Recomputes index selectivity for the waybill, fuel line, route part and part kind tables after
// bulk inserts. It uses a separate transaction, committed at the end, and is independent of any
// Writer instance.
void Writer::refreshIndexStatistics(db::Database& db) {
  db::Transaction tr(db);
  // All index names are read first, and the reading query goes out of scope before the statistics
  // statements run.
  const QList<QString> names = [&] {
    QList<QString> out;
    db::Query q(db, &tr);
    q.setSql(
        QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in "
                       "('AVROADLIST', 'AVGSM', 'AVRLPARTS', 'AVPARTSKF')"));
    // The names are trimmed because the system table stores them padded with blanks.
    for (q.open(); !q.eof(); q.next()) out << q.field(0).asString();
    return out;
  }();
  db::Query set(db, &tr);
  for (const QString& name : names) {
    // The index name is formatted into the text, since this statement takes no parameters.
    set.setSql(QStringLiteral("set statistics index %1").arg(name));
    set.exec();
  }
  tr.commit();
}

}  // namespace history

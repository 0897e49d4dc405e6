// The norm of a waybill recomputed as on a field leave in the editor, on an embedded database:
// a waybill with five route parts (kinds on each), a trailer and additional-norm hours. The
// calculation reads the norm rows of both vehicles, the parts with their kinds and the hours,
// then works the norm and the fuel balance out. It is timed against one plain aggregate
// statement over the same parts (the litres of the parts as the database works them out), the
// least a single read of this data costs.
//
// Usage: bench_norm [leaves = 300]

#include "db/schema.h"
#include "framework/editrecord.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "waybills/fuel/normdata.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kTargetMs = 5.0;

template <typename F>
double milliseconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void fill(db::Database& database, db::Transaction& tr) {
  const char* const statements[] = {
      "insert into AVNORMFUEL (CAR, KFN, SUM100, RES3, RES1, WARM, RES4, TNKM, MOTOH) values "
      "(1, 0, 31.5, 1.5, 2.2, 1.35, 0.25, 1.3, 7.77)",
      "insert into AVNORMFUEL (CAR, KFN, KF) values (1, 1, 0.1)",
      "insert into AVNORMFUEL (CAR, KFN, KF) values (1, 2, 0.05)",
      "insert into AVNORMFUEL (CAR, KFN, KF) values (1, 3, 0.15)",
      "insert into AVNORMFUEL (CAR, KFN, SUM100) values (2, 0, 4.5)",
      "insert into AVNORMFUEL (CAR, KFN, KF) values (2, 1, 0.2)",
      "insert into AVROADLIST (ROADLIST, CAR, TRAILER, KMIN, KMOUT, KM, PASSNUM, POMPNUM, WARM, "
      "KZ, TNKM, MOTOH, OSTIN, LIT, OSTOUT, FACT, NORM) values (1, 1, 2, 1000, 1620, 620, 2, 1.5, "
      "0.75, 4, 1234.5, 2.25, 40, 120, 35, 0, 0)",
      "insert into AVDOPNORM (DNORM, CAR, LIT, N) values (1, 1, 6, 'Кран')",
      "insert into AVDOPNORM (DNORM, CAR, LIT, N) values (2, 1, 3.3, 'Насос')",
      "insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (1, 1, 1, 20)",
      "insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (1, 2, 0, 7)",
  };
  for (const char* s : statements) {
    db::Query q(database, &tr);
    q.setSql(QString::fromUtf8(s));
    q.exec();
  }
  for (int part = 1; part <= 5; ++part) {
    db::Query q(database, &tr);
    q.setSql(QStringLiteral("insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values (%1, 1, "
                            "%2, %3)")
                 .arg(part)
                 .arg(1000 + (part - 1) * 110)
                 .arg(1000 + part * 110));
    q.exec();
    for (int kind = 1; kind <= 3; ++kind) {
      if ((part + kind) % 2 == 0) continue;
      q.setSql(
          QStringLiteral("insert into AVPARTSKF (PART, KFN) values (%1, %2)").arg(part).arg(kind));
      q.exec();
    }
  }
  tr.commit();
}

double partsAggregate(db::Database& database, db::Transaction& tr) {
  db::Query q(database, &tr);
  q.setSql(QStringLiteral(
      "select sum((prs.KMOUT-prs.KMIN)*(F_PDEROUND(nf.SUM100+coalesce(nf.SUM100*(select "
      "sum(nrm.KF) from AVPARTSKF pkf left join AVNORMFUEL nrm on nrm.KFN=pkf.KFN and "
      "nrm.CAR=:CAR1 where pkf.PART=prs.PART),0),:DECPL,:TYPRND)/100)) as NRMLIT "
      "from AVROADLIST pl left join AVRLPARTS prs on prs.ROADLIST=pl.ROADLIST "
      "left join AVNORMFUEL nf on nf.CAR=:CAR and nf.KFN=0 where pl.ROADLIST=:RL"));
  q.param(QStringLiteral("CAR")).setInt(1);
  q.param(QStringLiteral("CAR1")).setInt(1);
  q.param(QStringLiteral("DECPL")).setInt(2);
  q.param(QStringLiteral("TYPRND")).setInt(5);
  q.param(QStringLiteral("RL")).setInt(1);
  q.open();
  return q.field(0).asDouble();
}

int run(int leaves) {
  db::ensureLockFolder();
  QTemporaryDir dir;
  if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
  const QString path = dir.filePath(QStringLiteral("bench_norm.fdb"));
  schema::createDatabase(path);

  db::Database database;
  database.setDatabaseName(path);
  database.setLogin(schema::accountUser(), schema::accountPassword());
  database.connect();
  int rc = 0;
  {
    db::Transaction tr(database);
    fill(database, tr);

    EditRecord record;
    for (const char* f :
         {"OSTIN", "OSTOUT", "LIT", "NORM", "FACT", "TNKM", "MOTOH", "POMPNUM", "WARM"})
      record.setFixedPoint(QString::fromLatin1(f));
    {
      db::Query q(database, &tr);
      q.setSql(QStringLiteral("select * from AVROADLIST where ROADLIST=1"));
      q.open();
      record.load(q);
    }
    const norm::NormSettings settings{2, true};

    std::vector<double> calc;
    std::vector<double> plain;
    double litres = 0;
    for (int i = 0; i < leaves; ++i) {
      // A field left with a new value, as the editor's leave rule sees it.
      record.setValue(QStringLiteral("KM"), 620 + i % 2);
      calc.push_back(milliseconds([&] { norm::recalcNorm(database, tr, record, true, settings); }));
      plain.push_back(milliseconds([&] { litres = partsAggregate(database, tr); }));
    }
    // Both read the same parts: the calculation's litres of the parts are the database's.
    const Decimal4 ours = norm::routePartsTerm(norm::readVehicleNorms(database, tr, 1),
                                               norm::readRouteParts(database, tr, 1), 2);
    tr.commit();
    if (ours != Decimal4::fromDouble(litres)) {
      std::printf("PARTS MISMATCH: %s l here, %.4f l in the database\n",
                  qPrintable(ours.toString(4)), litres);
      return 1;
    }

    const double calcMs = median(calc);
    const double plainMs = median(plain);
    std::printf("leaves: %d, norm %s, fact %s, parts %.4f l\n", leaves,
                qPrintable(record.value(QStringLiteral("NORM")).value<Decimal4>().toString(4)),
                qPrintable(record.value(QStringLiteral("FACT")).value<Decimal4>().toString(4)),
                litres);
    std::printf("  norm on a field leave         median %8.3f ms   target < %.0f ms: %s\n", calcMs,
                kTargetMs, calcMs < kTargetMs ? "met" : "MISSED");
    std::printf("  one plain aggregate statement median %8.3f ms\n", plainMs);
    std::printf("  ratio norm/aggregate %.2f\n", calcMs / plainMs);
    if (calcMs >= kTargetMs) rc = 1;
  }
  database.disconnect();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int leaves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    return run(leaves);
  } catch (const std::exception& e) {  // db::DbError included
    std::fprintf(stderr, "error: %s\n", e.what());
  }
  return 1;
}

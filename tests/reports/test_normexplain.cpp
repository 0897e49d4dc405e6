#include "platform/query.h"
#include "refs/demodata.h"
#include "reports/waybillforms/normexplain.h"
#include "support/goldenpool.h"
#include "support/testdatabase.h"
#include "waybills/fuel/norm.h"
#include "waybills/history/history.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

Decimal4 dec(const char* text) {
  return *Decimal4::parse(QString::fromLatin1(text));
}

constexpr int kWinter = 1;
constexpr int kTown = 2;
constexpr int kMountains = 3;  // a kind the vehicles have no coefficient for

norm::VehicleNorms vehicle(double sum100, std::map<int, double> coefficients = {}) {
  norm::VehicleNorms v;
  v.base = norm::BaseNorm{};
  v.base->sum100 = sum100;
  v.coefficients = std::move(coefficients);
  return v;
}

NormExplainInput explainInput(norm::WaybillNormInput norm) {
  NormExplainInput in;
  in.norm = std::move(norm);
  in.kindNames = {{kWinter, QStringLiteral("Зимняя")}, {kTown, QStringLiteral("Городская")}};
  return in;
}

// A truck with a trailer on two route parts, one in town in winter, one in winter only, and 40 km
// beyond them; it carried 1200 tonne-km, its crane ran 2.5 hours and its heater 1 h 20 min.
//   truck:   25.3 × 1.25 = 31.625 → 31.63 l/100 km; 50 km give 15.815 l
//            25.3 × 1.10 = 27.83 l/100 km; 60 km give 16.698 l; 40 km × 25.3 / 100 = 10.12 l
//   work:    1200 × 1.3 / 100 = 15.6 l; 2.5 × 3.5 = 8.75 l; heater 4/3 h × 6 = 8 l
//   trailer: 2 × 1.1 = 2.2 l/100 km on both parts (no town coefficient): 1.1 + 1.32 l, and
//            40 km × 2 / 100 = 0.8 l
//   total:   32.513 + 10.12 + 15.6 + 8.75 + 8 + 3.22 = 78.203 → 78.20
NormExplainInput truckWithTrailer() {
  norm::WaybillNormInput n;
  n.vehicle = vehicle(25.3, {{kWinter, 0.1}, {kTown, 0.15}});
  n.vehicle.base->tnkm = 1.3;
  n.vehicle.base->motoh = 3.5;
  n.trailer = vehicle(2, {{kWinter, 0.1}});
  n.parts = {{1000, 1050, {kWinter, kTown}}, {1050, 1110, {kWinter}}};
  n.additional = {{1, 20, dec("6")}};
  n.header.tnkm = dec("1200");
  n.header.motoh = dec("2.5");
  n.header.km = 150;
  n.decPl = 2;
  NormExplainInput in = explainInput(std::move(n));
  in.additionalNames = {QStringLiteral("Отопитель")};
  return in;
}

const QStringList kTruckWithTrailer{
    "Базовая норма: 25,3 л/100 км",
    "Участок 1: 50 км; Зимняя +10%, Городская +15%: 25,3 × 1,25 = 31,625 ≈ 31,63 л/100 км; "
    "50 × 31,63 / 100 = 15,815 л",
    "Участок 2: 60 км; Зимняя +10%: 25,3 × 1,1 = 27,83 л/100 км; 60 × 27,83 / 100 = 16,698 л",
    "По участкам: 32,513 л",
    "Пробег вне участков: 150 − 110 = 40 км × 25,3 / 100 = 10,12 л",
    "Транспортная работа: 1200 т·км × 1,3 / 100 = 15,6 л",
    "Моточасы: 2,5 ч × 3,5 л/ч = 8,75 л",
    "Доп. норма «Отопитель»: 1 ч 20 мин × 6 л/ч = 8 л",
    "Прицеп: базовая норма 2 л/100 км",
    "Прицеп, участок 1: 50 км; Зимняя +10%: 2 × 1,1 = 2,2 л/100 км; 50 × 2,2 / 100 = 1,1 л",
    "Прицеп, участок 2: 60 км; Зимняя +10%: 2 × 1,1 = 2,2 л/100 км; 60 × 2,2 / 100 = 1,32 л",
    "Прицеп, по участкам: 2,42 л",
    "Прицеп, пробег вне участков: 150 − 110 = 40 км × 2 / 100 = 0,8 л",
    "Доля прицепа: 3,22 л",
    "Итого норма: 78,203 ≈ 78,2 л",
};

TEST(NormExplanation, TruckWithTrailerWorkedByHand) {
  NormExplainInput in = truckWithTrailer();
  EXPECT_EQ(norm::waybillNorm(in.norm), dec("78.2"));
  EXPECT_EQ(normExplanation(in), kTruckWithTrailer);

  in.storedNorm = dec("78.2");
  EXPECT_EQ(normExplanation(in), kTruckWithTrailer);

  in.storedNorm = dec("75");
  QStringList edited = kTruckWithTrailer;
  edited << "Норма в путевом листе 75 л отличается от расчетной 78,2 л";
  EXPECT_EQ(normExplanation(in), edited);
}

// The terms a waybill may lack or carry in another shape, one case each.
struct Case {
  const char* name;
  norm::WaybillNormInput norm;
  std::vector<QString> additionalNames;
  QStringList lines;
};

norm::WaybillNormInput with(norm::VehicleNorms v, int km, std::vector<norm::RoutePart> parts = {}) {
  norm::WaybillNormInput n;
  n.vehicle = std::move(v);
  n.header.km = km;
  n.parts = std::move(parts);
  return n;
}

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back(
      {"no route parts",
       with(vehicle(20), 150),
       {},
       {"Базовая норма: 20 л/100 км", "Пробег: 150 км × 20 / 100 = 30 л", "Итого норма: 30 л"}});
  out.push_back(
      {"the worked winter example",
       with(vehicle(20, {{kWinter, 0.1}}), 150, {{1000, 1100, {kWinter}}}),
       {},
       {"Базовая норма: 20 л/100 км",
        "Участок 1: 100 км; Зимняя +10%: 20 × 1,1 = 22 л/100 км; 100 × 22 / 100 = 22 л",
        "Пробег вне участков: 150 − 100 = 50 км × 20 / 100 = 10 л", "Итого норма: 32 л"}});
  out.push_back({"parts beyond the mileage, a kind without a coefficient",
                 with(vehicle(20, {{kWinter, 0.1}}), 150, {{0, 200, {kMountains}}}),
                 {},
                 {"Базовая норма: 20 л/100 км",
                  "Участок 1: 200 км без коэффициентов: 20 л/100 км; 200 × 20 / 100 = 40 л",
                  "Пробег по участкам 200 км больше пробега 150 км: вне участков ничего не "
                  "добавлено",
                  "Итого норма: 40 л"}});

  norm::WaybillNormInput bare = with(norm::VehicleNorms{}, 150, {{0, 100, {}}});
  bare.trailer = norm::VehicleNorms{};
  bare.header.motoh = dec("3");
  out.push_back({"neither vehicle nor trailer has a base norm",
                 bare,
                 {},
                 {"Базовая норма автомобиля не задана: пробег и работа в норму не входят",
                  "Прицеп: базовая норма не задана, в норму не входит", "Итого норма: 0 л"}});

  // 2 × 1.5 + 1.5 × 2.2 + 0.5 × 1.35 + 4 × 0.25 = 7.975, and a crane of another vehicle.
  norm::WaybillNormInput counters = with(vehicle(0), 0);
  counters.vehicle.base->pass = 1.5;
  counters.vehicle.base->pump = 2.2;
  counters.vehicle.base->warm = 1.35;
  counters.vehicle.base->lift = 0.25;
  counters.vehicle.base->tnkm = 1.3;
  counters.header.passnum = 2;
  counters.header.pompnum = dec("1.5");
  counters.header.warm = dec("0.5");
  counters.header.kz = 4;
  counters.additional = {{5, 0, std::nullopt}, {0, 7, dec("3.3")}};
  out.push_back(
      {"the counters, hours of a norm the vehicle lacks",
       counters,
       {QStringLiteral("Кран"), QString()},
       {"Базовая норма: 0 л/100 км", "Перевалы: 2 × 1,5 л = 3 л",
        "Работа с насосом: 1,5 ч × 2,2 л/ч = 3,3 л",
        "Разогрев двигателя: 0,5 ч × 1,35 л/ч = 0,675 л", "Подъемы кузова: 4 × 0,25 л = 1 л",
        "Доп. норма «Кран»: 5 ч 00 мин: нормы у автомобиля нет, 0 л",
        "Доп. норма: 0 ч 07 мин × 3,3 л/ч = 0,385 л", "Доп. нормы всего: 0,385 л",
        "Итого норма: 8,36 л"}});
  return out;
}

TEST(NormExplanation, TermsOneByOne) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    NormExplainInput in = explainInput(c.norm);
    in.additionalNames = c.additionalNames;
    EXPECT_EQ(normExplanation(in), c.lines);
  }
}

// The stored waybills of a year's demo history carry the norm the rules gave them: each
// explanation ends on that very norm, without the line of an edited one.
TEST(NormExplanation, TotalIsTheStoredNormOfEveryDemoWaybill) {
  testsupport::TestDatabase base;
  fillDemoData(base.db(), base.tr());
  base.tr().commit();
  history::Settings s;
  s.decPl = 2;
  s.winter = {QDate(2026, 11, 1), QDate(2027, 3, 31)};
  s.routePartEveryWaybill = true;
  history::Options o;
  o.from = QDate(2026, 3, 23);
  o.to = QDate(2026, 4, 5);
  history::generate(base.db(), s, o);

  db::Transaction tr(base.db(), db::Transaction::Access::ReadOnly);
  db::Query q(base.db(), &tr);
  q.setSql(QStringLiteral("select ROADLIST from AVROADLIST where ROADLIST > 0"));
  std::vector<int> keys;
  for (q.open(); !q.eof(); q.next()) keys.push_back(static_cast<int>(q.field(0).asInt()));
  ASSERT_FALSE(keys.empty());
  bool trailer = false, parts = false, hours = false, work = false;
  for (int key : keys) {
    SCOPED_TRACE(key);
    const std::optional<NormExplainInput> in = readNormExplainInput(base.db(), tr, key, 2);
    ASSERT_TRUE(in);
    const QStringList lines = normExplanation(*in);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Итого норма: ")));
    EXPECT_TRUE(lines.last().endsWith(QLatin1Char(' ') + in->storedNorm->toShortString() +
                                      QStringLiteral(" л")))
        << lines.join(QLatin1Char('\n')).toStdString();
    trailer = trailer || in->norm.trailer.has_value();
    parts = parts || !in->norm.parts.empty();
    hours = hours || !in->norm.additional.empty();
    work = work || in->norm.header.tnkm.raw() != 0 || in->norm.header.motoh.has_value();
  }
  // The history must have exercised every kind of term, or the check above proves little.
  EXPECT_TRUE(trailer);
  EXPECT_TRUE(parts);
  EXPECT_TRUE(hours);
  EXPECT_TRUE(work);
}

class NormExplanationOfGoldenPool : public testsupport::GoldenPool {
 protected:
  void exec(const char* sql) {
    db::Query q(base_.db());
    q.setSql(QString::fromUtf8(sql));
    q.exec();
    base_.tr().commit();
  }
};

// Waybill 14 of the pool holds a norm written by hand (27.5) over two route parts, 50 km in
// winter and 60 km; by a base norm of 25 and a winter coefficient of 0.1 the rules give
// 50 × 27.5 / 100 + 60 × 25 / 100 = 28.75.
TEST_F(NormExplanationOfGoldenPool, ReadsTheWaybillAndTellsAnEditedNorm) {
  // Kind 1 is the winter of every new database.
  // A vehicle gets its norm rows when it is entered.
  exec("update or insert into AVNORMFUEL (CAR, KFN, SUM100) values (1, 0, 25) matching (CAR, KFN)");
  exec("update or insert into AVNORMFUEL (CAR, KFN, KF) values (1, 1, 0.1) matching (CAR, KFN)");
  exec("insert into AVPARTSKF (PART, KFN) values (1, 1)");
  const std::optional<NormExplainInput> in = readNormExplainInput(base_.db(), base_.tr(), 14, 2);
  ASSERT_TRUE(in);
  const QStringList expected{
      "Базовая норма: 25 л/100 км",
      "Участок 1: 50 км; Зима +10%: 25 × 1,1 = 27,5 л/100 км; 50 × 27,5 / 100 = 13,75 л",
      "Участок 2: 60 км без коэффициентов: 25 л/100 км; 60 × 25 / 100 = 15 л",
      "По участкам: 28,75 л",
      "Итого норма: 28,75 л",
      "Норма в путевом листе 27,5 л отличается от расчетной 28,75 л",
  };
  EXPECT_EQ(normExplanation(*in), expected);
  EXPECT_FALSE(readNormExplainInput(base_.db(), base_.tr(), 99, 2));
}

}  // namespace

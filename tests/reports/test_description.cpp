// A report described as data: the adapter binds its declared parameters, lays its table, adds
// up its summed columns per group and in all, and closes it with the signatures.
#include "app/bsp.h"
#include "app/commands.h"
#include "platform/database.h"
#include "platform/report/pagemodel.h"
#include "platform/report/reporterror.h"
#include "platform/report/runner.h"
#include "reports/description.h"
#include "reports/ui/registration.h"
#include "support/fuelchainfixture.h"

#include <gtest/gtest.h>

namespace {

using report::BandKind;
using report::Column;
using reports::Description;
using reports::ReportInput;

// Waybills of two vehicles in May and one of the first vehicle in June.
class DescribedReports : public testsupport::FuelChainFixture {
 protected:
  DescribedReports() {
    run("insert into AVCAR (CAR, DISMISS, STNUMBER) values (1, 0, 'А111АА')");
    run("insert into AVCAR (CAR, DISMISS, STNUMBER) values (2, 0, 'В222ВВ')");
    run("insert into AVDRIVER (DRIVER, FULLINIT, DISMISS) values (1, 'Иванов И.И.', 0)");
    waybill(11, 1, "2024-05-02", 8, 0, "10", "5");
    waybill(12, 1, "2024-05-03", 8, 0, "5", "2.5");
    waybill(13, 2, "2024-05-03", 8, 0, "7.25", "0");
    waybill(14, 1, "2024-06-01", 8, 0, "2.5", "1");
    run("update AVROADLIST set KM=KMIN*10");
    bsp_.Dt1 = QDate(2024, 5, 1);
    bsp_.Dt2 = QDate(2024, 5, 31);
    bsp_.Car = 1;
    bsp_.MainRank = QStringLiteral("Диспетчер");
    bsp_.AvtRank = QStringLiteral("Начальник автоучастка");
  }

  // The waybills of the period by vehicle, each vehicle's total and the total of all.
  static Description byVehicle(const ReportInput& in, const QString& condition) {
    Description d;
    d.title = QStringLiteral("Пробег");
    d.statement = {QStringLiteral("select CR.STNUMBER,PL.SNUMBER,PL.KM,PL.OSTIN from AVROADLIST PL"
                                  " join AVCAR CR on CR.CAR=PL.CAR"),
                   QStringLiteral(" where PL.DATEIN between :DT1 and :DT2") + condition,
                   QStringLiteral(" order by CR.STNUMBER,PL.ROADLIST")};
    d.heading = {reports::periodLine(in.from(), in.to())};
    d.table.columns = {
        Column(QStringLiteral("N п/л"), 20, QStringLiteral("SNUMBER")),
        Column(QStringLiteral("Пробег"), 20, QStringLiteral("KM"), report::HAlign::Right).summed(),
        Column(QStringLiteral("Остаток"), 20, QStringLiteral("OSTIN"), report::HAlign::Right)
            .decimals(2)
            .summed(),
    };
    reports::DescribedGroup vehicle;
    vehicle.name = QStringLiteral("Vehicle");
    vehicle.field = QStringLiteral("STNUMBER");
    vehicle.header = [](const report::Values& r) { return r.value(QStringLiteral("STNUMBER")); };
    vehicle.footerCaption = QStringLiteral("По автомобилю");
    d.groups = {vehicle};
    d.totalsCaption = QStringLiteral("Итого");
    return d;
  }

  report::PageModel laidOut(const ParamMask& declared,
                            const std::function<Description(const ReportInput&)>& describe) {
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    const reports::ReportJob job{base_.db(), tr, bsp_, 0};
    const ReportInput input(job, declared);
    return report::run(reports::makeDescribed(describe(input), input, bsp_)->report());
  }

  TBsp bsp_;
};

TEST_F(DescribedReports, TheAdapterBindsGroupsAndAddsUp) {
  const ParamMask period{TaskField::PeriodFrom, TaskField::PeriodTo};
  const report::PageModel m =
      laidOut(period, [](const ReportInput& in) { return byVehicle(in, {}); });
  ASSERT_EQ(m.pageCount(), 1);
  EXPECT_EQ(m.pages[0].textsOf(BandKind::Title),
            (QStringList{"Пробег", "с 01.05.2024 по 31.05.2024"}));
  EXPECT_EQ(m.columnHeaderTexts(), (QStringList{"N п/л", "Пробег", "Остаток"}));
  QStringList bands;
  for (const report::PlacedBand& b : m.pages[0].bands) bands << b.name;
  EXPECT_EQ(bands, (QStringList{"PageHeader", "Title", "ColumnHeader", "VehicleHeader", "Detail",
                                "Detail", "VehicleFooter", "VehicleHeader", "Detail",
                                "VehicleFooter", "Summary", "Signatures"}));
  QStringList rows;
  for (const report::BandRow& r : m.bandRows(BandKind::Detail)) rows << r.texts.join('|');
  EXPECT_EQ(rows, (QStringList{"N11|110|10,00", "N12|120|5,00", "N13|130|7,25"}));
  QStringList footers;
  for (const report::BandRow& r : m.bandRows(BandKind::GroupFooter)) footers << r.texts.join('|');
  EXPECT_EQ(footers, (QStringList{"По автомобилю|230|15,00", "По автомобилю|130|7,25"}));
  const std::vector<report::BandRow> summary = m.bandRows(BandKind::Summary);
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].texts, (QStringList{"Итого", "360", "22,25"}));
  EXPECT_EQ(summary[0].names, (QStringList{"t_SNUMBER", "t_KM", "t_OSTIN"}));
  EXPECT_TRUE(m.pages[0].textsOf(BandKind::Child).contains("Диспетчер"));
}

// The report reads the parameters it declared and no other; the statement's parameters named
// after them are bound, the rights condition goes in as the job gives it.
TEST_F(DescribedReports, OnlyDeclaredParametersAreRead) {
  const ParamMask withCar{TaskField::PeriodFrom, TaskField::PeriodTo, TaskField::Car};
  const auto ofCar = [](const ReportInput& in) {
    EXPECT_EQ(in.car(), 1);
    return byVehicle(in, QStringLiteral(" and PL.CAR=:CAR"));
  };
  QStringList rows;
  for (const report::BandRow& r : laidOut(withCar, ofCar).bandRows(BandKind::Detail))
    rows << r.texts.first();
  EXPECT_EQ(rows, (QStringList{"N11", "N12"}));

  const ParamMask period{TaskField::PeriodFrom, TaskField::PeriodTo};
  try {
    laidOut(period, [](const ReportInput& in) {
      in.car();
      return Description();
    });
    ADD_FAILURE() << "an undeclared parameter was read";
  } catch (const report::ReportError& e) {
    EXPECT_TRUE(e.message().contains("CAR")) << e.message().toStdString();
  }
}

// A described report reads what its menu items ask in the task parameters, no more and no less:
// the window, the command line and the report go by one declaration.
TEST(DescribedDeclarations, AreWhatTheirMenuItemsAsk) {
  registerReports();
  int described = 0;
  for (const commands::CommandDef& c : commands::commandTable()) {
    if (c.target.isEmpty() || !reports::isDescribed(c.target)) continue;
    ++described;
    const ParamMask declared = reports::describedParams(c.target);
    EXPECT_EQ(declared.text(), c.mask().text()) << c.name.toStdString();
    // The item keeps no parameters of its own beside the report's.
    EXPECT_TRUE(c.ownMask.isEmpty()) << c.name.toStdString();
  }
  EXPECT_GE(described, 5);
}

}  // namespace

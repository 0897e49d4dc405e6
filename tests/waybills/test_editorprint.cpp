/*
 * Checks that the waybill editor's "Печать" action saves a changed record first and then hands the
 * printer a plan whose form comes from the vehicle's kind. SetUp seeds one car, four vehicle
 * kinds, a driver and waybill 4, then commits them. record() installs a printer that keeps each
 * plan it is given, together with the waybill number stored at that moment. TearDown installs an
 * empty printer again. With no printer installed, the editor shows a message instead of printing.
 */
#include "support/frameworkfixture.h"
#include "waybilleditor.h"
#include "waybills/journal/printplan.h"

#include <QAction>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The editor's "Печать": the record's waybill on the form its vehicle's kind chooses, saved
// first when changed.
class PrintFromTheEditor : public testsupport::FrameworkFixture {
 protected:
  void SetUp() override {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'ГАЗ-3110')",
             "insert into AVKIND (KIND, NAME, TPL) values (1, 'ЛЕГКОВЫЕ', 0)",
             "insert into AVKIND (KIND, NAME, TPL) values (2, ' ГРУЗОВЫЕ ', 0)",
             "insert into AVKIND (KIND, NAME, TPL) values (3, 'ЛЕГКОВЫЕ', 5)",
             "insert into AVKIND (KIND, NAME, TPL) values (4, 'АВТОКРАНЫ', 4)",
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Бензин АИ-92')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, KIND, MARK, STNUMBER, FUEL) values "
             "(5, 0, 0, 1, 1, 'А123ВС', 1)",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, "
             "ACCDATE, HIN, MINUTIN, KMIN, KMOUT) values (4, '7', 5, 3, 1, '30.11.2026', "
             "'30.11.2026', '30.11.2026', 8, 0, 900, 1000)",
         })
      sql(QString::fromUtf8(s));
    // Committed before any test opens the editor on waybill 4.
    base_.tr().commit();
  }
  // Resetting to an empty printer means a test that never calls record() runs with no printer,
  // which the last test relies on.
  void TearDown() override { waybillprint::setPrinter({}); }

  // The action is found by its visible text; a missing action gives nullptr, which the first test
  // asserts against.
  static QAction* printAction(TfmEdApl& ed) {
    for (QAction* a : ed.actions())
      if (a->text() == QStringLiteral("Печать")) return a;
    return nullptr;
  }
  // Records the plans the printer is given, with the number stored when it was called.
  void record() {
    waybillprint::Printer p;
    // The number is read from the database during the call, so it shows whether an edit was saved
    // before printing rather than only typed.
    p.run = [this](FrameworkContext& ctx, const waybillprint::Plan& plan, bool preview, QWidget*) {
      EXPECT_EQ(&ctx, &ctx_);
      EXPECT_TRUE(preview);
      plans << plan;
      numbers << scalar(QStringLiteral("select SNUMBER from AVROADLIST where ROADLIST=4"))
                     .toString()
                     .trimmed();
    };
    waybillprint::setPrinter(p);
  }
  QList<waybillprint::Plan> plans;
  QStringList numbers;
};

// The first trigger prints the record as stored, with number 7. After 8 is typed and focus leaves
// the field, the second trigger records 8, which proves the save came before the print.
TEST_F(PrintFromTheEditor, TheRecordIsSavedFirstAndPrintedOnItsForm) {
  record();
  testsupport::withWaybillEditor(ctx_, 4, [&](TfmEdApl& ed) {
    QAction* print = printAction(ed);
    ASSERT_NE(print, nullptr);
    print->trigger();
    auto* number = static_cast<QLineEdit*>(ed.control(QStringLiteral("SNUMBER")));
    number->setFocus();
    number->setText(QStringLiteral("8"));
    // Focus leaves SNUMBER before the second print.
    ed.control(QStringLiteral("KMIN"))->setFocus();
    print->trigger();
  });
  // Kind 1 is 'ЛЕГКОВЫЕ' with TPL 0, so both prints expect the passenger-car waybill plan.
  const waybillprint::Plan passengerCar = waybillprint::waybillPlan(4, waybillprint::kPassengerCar);
  EXPECT_EQ(plans, (QList<waybillprint::Plan>{passengerCar, passengerCar}));
  EXPECT_EQ(numbers, (QStringList{"7", "8"}));
  EXPECT_EQ(messages_.texts().join(u'|').toStdString(), "");
}

// Kind 2's name has surrounding spaces and TPL 0 and still gives the truck form. Kind 3 has the
// same name as kind 1 but TPL 5 and gives the two-per-page plan. Kind 4 gives a single front step
// on the truck-crane form. Kind 99 does not exist and falls back to the passenger car.
TEST_F(PrintFromTheEditor, TheVehiclesKindChoosesTheForm) {
  record();
  const struct {
    int kind;
    waybillprint::Plan plan;
  } cases[] = {
      {2, waybillprint::waybillPlan(4, waybillprint::kTruck)},
      {3, waybillprint::twoPerPagePlan({4})},
      {4, waybillprint::Plan{{waybillprint::Step::Front, 4, waybillprint::kTruckCraneK1, {}}}},
      {99, waybillprint::waybillPlan(4, waybillprint::kPassengerCar)},  // no such kind
  };
  for (const auto& c : cases) {
    sql(QStringLiteral("update AVCAR set KIND=%1 where CAR=5").arg(c.kind));
    // Committed so that the editor opened next reads the new kind.
    base_.tr().commit();
    // Cleared so that each case sees only the plan from its own trigger.
    plans.clear();
    testsupport::withWaybillEditor(ctx_, 4, [&](TfmEdApl& ed) { printAction(ed)->trigger(); });
    EXPECT_EQ(plans, QList<waybillprint::Plan>{c.plan}) << c.kind;
  }
}

// record() is not called here, so no printer is set when the action is triggered.
TEST_F(PrintFromTheEditor, WithoutTheFormsThePersonIsToldItIsNotThereYet) {
  testsupport::withWaybillEditor(ctx_, 4, [&](TfmEdApl& ed) { printAction(ed)->trigger(); });
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_TRUE(messages_.messages[0].text.startsWith(
      QStringLiteral("Печать путевого листа пока недоступна")));
}

}  // namespace

/*
 * Checks how a waybill's route parts turn into fuel litres and how the parts are edited.
 * Table-driven cases first test the pure helpers: panel figures, kind multipliers, the next part's
 * start, linked start/end/km boxes, kind ticks and the litres of extra hours. The RoutePartsTest
 * fixture then seeds a truck, its norms and waybill 7 into a database and sets winter and rounding
 * settings before registering the waybill modules. Later tests drive the part dialog, the parts
 * and hours windows and the waybill editor through modal helpers, and read back what each stored
 * through parts() and scalar().
 */
#include "framework/ui/editablegrid.h"
#include "framework/ui/editorpages.h"
#include "platform/query.h"
#include "support/datamodulefixture.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybilleditor.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/journal/ui/journal.h"
#include "waybills/parts/additionalhours.h"
#include "waybills/parts/routeparts.h"
#include "waybills/parts/ui/fmaddpart.h"
#include "waybills/parts/ui/fmrldopnorm.h"
#include "waybills/parts/ui/fmrlparts.h"
#include "waybills/ui/registration.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using routeparts::Part;

namespace {

// Dereferences the parse result without a check, so every literal given here must parse; the cases
// write decimals with a comma, as in "2,5".
Decimal4 dec(const char* text) {
  return *Decimal4::parse(QString::fromLatin1(text));
}

// Builds norms from a base rate in litres per 100 km and a map from kind key to coefficient; kinds
// missing from the map count as coefficient 0.
norm::VehicleNorms vehicle(double sum100, std::map<int, double> coefficients) {
  norm::VehicleNorms v;
  norm::BaseNorm b;
  b.sum100 = sum100;
  v.base = b;
  v.coefficients = std::move(coefficients);
  return v;
}

// The parts window and the waybill norm work out the same litres for the same parts; only the
// remainder differs, which the panel counts also when negative.
TEST(RoutePartsPanel, FiguresOfThePartsAndTheRemainder) {
  struct Case {
    const char* name;
    int km;
    std::vector<Part> parts;
    std::optional<norm::VehicleNorms> trailer;
    const char* partsCar;
    const char* partsTrailer;
    int restKm;
    const char* total;
  };
  // 20 l/100 km, with kind 1 adding 0.1 and kind 2 adding 0.15. Case 1: 100 km of kind 1 gives 20
  // × 1.1 = 22 l, and the 50 km left at 20 gives 10, so the total is 32. Case 2: 200 km × 0.22 =
  // 44 plus 100 km × 0.2 = 20 gives 64, and −50 km × 0.2 = −10 leaves 54. Case 3: the coefficients
  // add, so 20 × 1.25 = 25, and the trailer gives 10 × 1.5 = 15. Case 4: 120 × 0.2 = 24.
  const norm::VehicleNorms truck = vehicle(20, {{1, 0.1}, {2, 0.15}});
  const Case cases[] = {
      {"one winter part of a 150 km waybill", 150, {{1, 1000, 1100, {1}}}, {}, "22", "0", 50, "32"},
      {"parts of 300 km on a waybill of 250 km",
       250,
       {{1, 1000, 1200, {1}}, {2, 1200, 1300, {}}},
       {},
       "64",
       "0",
       -50,
       "54"},
      {"winter and town together, with a trailer",
       100,
       {{1, 1000, 1100, {1, 2}}},
       vehicle(10, {{2, 0.5}}),
       "25",
       "15",
       0,
       "40"},
      {"no parts", 120, {}, {}, "0", "0", 120, "24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    routeparts::Waybill w;
    w.km = c.km;
    // The trailing 2 is the same argument later passed to routePartsTerm, so both figures are
    // computed alike.
    const routeparts::Panel p = routeparts::panelOf(w, c.parts, truck, c.trailer, 2);
    EXPECT_EQ(p.partsCar, dec(c.partsCar));
    EXPECT_EQ(p.partsTrailer, dec(c.partsTrailer));
    EXPECT_EQ(p.restKm(), c.restKm);
    EXPECT_EQ(p.total, dec(c.total));
    ASSERT_EQ(p.parts.size(), c.parts.size());
    // Part by part, the norm's own litres.
    for (size_t i = 0; i < c.parts.size(); ++i) {
      norm::RoutePart rp{c.parts[i].kmin, c.parts[i].kmout, c.parts[i].kinds};
      EXPECT_EQ(p.parts[i].car, norm::routePartsTerm(truck, {rp}, 2));
    }
    // The panel's 54 in case 2 would not match waybillNorm, so the comparison runs only when the
    // remainder is zero or positive.
    if (c.restKm >= 0) {
      norm::WaybillNormInput in;
      in.vehicle = truck;
      in.trailer = c.trailer;
      for (const Part& part : c.parts) in.parts.push_back({part.kmin, part.kmout, part.kinds});
      in.header.km = c.km;
      EXPECT_EQ(p.total, norm::waybillNorm(in));
    }
  }
}

TEST(RoutePartsPanel, TheMultiplierIsOnePlusTheCoefficient) {
  const norm::VehicleNorms v = vehicle(20, {{1, 0.1}, {3, -0.05}});
  // Kind 2 has no coefficient and gives 1; kind 3 gives 1 − 0.05. toString(2) writes a comma
  // separator.
  EXPECT_EQ(routeparts::multiplier(v, 1).toString(2), QStringLiteral("1,10"));
  EXPECT_EQ(routeparts::multiplier(v, 2).toString(2), QStringLiteral("1,00"));  // no row
  EXPECT_EQ(routeparts::multiplier(v, 3).toString(2), QStringLiteral("0,95"));
}

TEST(RoutePartsDialog, TheNextPartAndTheLinkedBoxes) {
  routeparts::Waybill w;
  w.kmin = 1000;
  w.kmout = 1250;
  struct {
    int max;
    int start;
    bool canAdd;
  } next[] = {{0, 1000, true}, {1100, 1100, true}, {1250, 1250, false}, {1300, 1300, false}};
  for (const auto& c : next) {
    const routeparts::NextPart n = routeparts::nextPart(c.max, w);
    EXPECT_EQ(n.start, c.start) << c.max;
    EXPECT_EQ(n.canAdd, c.canAdd) << c.max;
  }

  // The fields are start, end and km. startOrKmChanged sets end to start + km, 1000 + 100 = 1100.
  // endChanged sets km to end − start, 1180 − 1000 = 180.
  routeparts::PartBoxes b{1000, std::nullopt, 100};
  b.startOrKmChanged();
  EXPECT_EQ(b.end, 1100);
  b.end = 1180;
  b.endChanged();
  EXPECT_EQ(b.km, 180);
  b.start = std::nullopt;  // an empty start moves nothing
  b.km = 50;
  b.startOrKmChanged();
  EXPECT_EQ(b.end, 1180);
  // With no start there is no end to add, even though end and km are filled; with start and end
  // set, the end counts even with km empty.
  EXPECT_EQ(b.addedEnd(), std::nullopt);
  EXPECT_EQ((routeparts::PartBoxes{1000, 1070, std::nullopt}.addedEnd()), 1070);
  // Surrounding spaces are trimmed, and an empty text gives no number.
  EXPECT_EQ(routeparts::boxNumber(QStringLiteral(" 12 ")), 12);
  EXPECT_EQ(routeparts::boxNumber(QString()), std::nullopt);
}

TEST(RoutePartsKinds, TheChangeOfAPartsKinds) {
  // Each kind is {key, name, winter flag}, so kinds 1 and 4 are winter kinds.
  const std::vector<routeparts::Kind> kinds = {
      {1, "Зима", true}, {2, "Город", false}, {3, "Горы", false}, {4, "Север", true}};
  struct Case {
    const char* name;
    std::vector<int> has;
    std::set<int> ticked;
    std::optional<int> winter;
    std::vector<int> insert;
    std::vector<int> remove;
  };
  // has is the part's current kinds, ticked the ticked non-winter kinds and winter the chosen
  // winter kind. E.g. has {1,2}, ticked {2}, winter 4 inserts 4 and removes 1, while 2 stays
  // untouched.
  const Case cases[] = {
      {"a tick added", {}, {2}, std::nullopt, {2}, {}},
      {"a tick taken off", {2, 3}, {3}, std::nullopt, {}, {2}},
      {"another winter kind replaces the first", {1, 2}, {2}, 4, {4}, {1}},
      {"no winter kind", {1}, {}, std::nullopt, {}, {1}},
      {"nothing changed", {1, 3}, {3}, 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const routeparts::KindsChange ch = routeparts::kindsChange(kinds, c.has, c.ticked, c.winter);
    EXPECT_EQ(ch.insert, c.insert);
    EXPECT_EQ(ch.remove, c.remove);
  }
}

TEST(AdditionalHours, LitresOfARow) {
  struct {
    int hours;
    int minutes;
    const char* lit;
    int decPl;
    const char* litres;
  } cases[] = {{2, 30, "4", 2, "10"},       {0, 20, "3", 2, "1"}, {1, 10, "2,5", 2, "2,92"},
               {1, 10, "2,5", 4, "2,9167"}, {0, 0, "4", 2, "0"},  {0, 1, "0,3", 2, "0,01"}};
  for (const auto& c : cases)
    EXPECT_EQ(additional::litres(c.hours, c.minutes, dec(c.lit), c.decPl), dec(c.litres))
        << c.hours << ":" << c.minutes << " x " << c.lit;
}

// A truck (20 l/100 km, its winter kind +10 %, town +15 %) with a crane norm of 4 l/h; its
// waybill 7 runs from 1000 to 1250 on 10.12.2026, in the winter.
class RoutePartsTest : public testsupport::DataModuleFixture {
 protected:
  void SetUp() override {
    // Kind 3 loses its norm row for car 5, so its multiplier later shows 1,00. Kind 4 is a second
    // winter kind next to kind 1. Waybill 7 runs 1000 to 1250, 250 km, dated 10.12.2026.
    for (const char* s : {
             "insert into AVKFNORMS (KFN, N, ZIMN) values (2, 'Город', 0)",
             "insert into AVKFNORMS (KFN, N, ZIMN) values (3, 'Горы', 0)",
             "insert into AVKFNORMS (KFN, N, ZIMN) values (4, 'Крайний север', 1)",
             "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values "
             "(3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL, TWO, NORMA) values "
             "(5, 0, 0, 1, 'А123ВС', 1, 0, 20)",
             "update AVNORMFUEL set SUM100 = 20 where CAR = 5",
             "update AVNORMFUEL set KF = 0.1 where CAR = 5 and KFN = 1",
             "update AVNORMFUEL set KF = 0.15 where CAR = 5 and KFN = 2",
             "delete from AVNORMFUEL where CAR = 5 and KFN = 3",
             "insert into AVDOPNORM (DNORM, CAR, LIT, N) values (1, 5, 4, 'Работа крана')",
             "insert into AVDOPNORM (DNORM, CAR, LIT, N) values (2, 5, 6, 'Подогрев кузова')",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, "
             "ACCDATE, HIN, MINUTIN, KMIN, KMOUT, KM, OSTIN, LIT, OSTOUT, FACT, NORM, TNKM, "
             "PRWINTER) values (7, '7', 5, 3, 1, '10.12.2026', '10.12.2026', '10.12.2026', 8, 0, "
             "1000, 1250, 250, 100, 0, 50, 50, 50, 0, 0)",
         })
      run(QString::fromUtf8(s));
    // The winter period, 1 Nov to 31 Mar, covers the waybill date, so new parts get a winter kind.
    // DecPl 2 yields figures like "64,00". The settings are set before registerWaybills.
    bsp_.WorkDate = QDate(2026, 12, 10);
    bsp_.DecPl = 2;
    bsp_.WinTimeFrom = QDateTime(QDate(2026, 11, 1), QTime(0, 0));
    bsp_.WinTimeTo = QDateTime(QDate(2027, 3, 31), QTime(0, 0));
    registerWaybills();
  }

  // Opens its own transaction and returns a null QVariant when the query yields no row, otherwise
  // the first field of the first row.
  QVariant scalar(const QString& sql) {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).asVariant();
  }
  // The parts of waybill 7 as "kmin-kmout:kinds" in the order of their start.
  QStringList parts() {
    db::Transaction tr(base_.db());
    QStringList out;
    for (const Part& p : routeparts::readParts(base_.db(), tr, 7)) {
      QStringList kinds;
      for (int k : p.kinds) kinds << QString::number(k);
      out << QStringLiteral("%1-%2:%3").arg(p.kmin).arg(p.kmout).arg(kinds.join(QLatin1Char(',')));
    }
    return out;
  }
  // Built from the current bsp_ each call, so it reflects the period set in SetUp.
  headerrules::WinterPeriod winter() const {
    return headerrules::HeaderSettings::fromBsp(bsp_).winter;
  }
  // Kind keys are a comma list; each one is attached to the part with the largest key in
  // AVRLPARTS, which the insert just before makes this part.
  void addPart(int kmin, int kmout, const char* kinds = "") {
    run(QStringLiteral("insert into AVRLPARTS (PART, ROADLIST, KMIN, KMOUT) values "
                       "(gen_id(GEN_AVRLPARTS, 1), 7, %1, %2)")
            .arg(kmin)
            .arg(kmout));
    for (const QString& k : QString::fromLatin1(kinds).split(QLatin1Char(','), Qt::SkipEmptyParts))
      run(QStringLiteral("insert into AVPARTSKF (PART, KFN) select max(PART), %1 from AVRLPARTS")
              .arg(k));
  }
};

// The dialog on a waybill 1000 to 1250 in the winter: each step and what it stores.
TEST_F(RoutePartsTest, ThePartDialogStepByStep) {
  FrameworkContext& ctx = dm_.context();
  // -1 asks for a new part on waybill 7; result() stays -1 until a part is stored.
  routeparts::PartDialog d(ctx.db, ctx.readTransaction(), 7, -1, winter());
  d.open();
  EXPECT_EQ(d.boxes.start, 1000);
  EXPECT_TRUE(d.addEnabled());
  EXPECT_EQ(d.result(), -1);

  d.boxes.km = 100;
  d.boxes.startOrKmChanged();
  // add() and save() return no value on success and an error code otherwise; after add() the boxes
  // are refilled for the following part.
  ASSERT_EQ(d.add(), std::nullopt);
  const int first = d.result();
  EXPECT_GT(first, 0);
  // The next part is prepared: it starts where the first ends and keeps the kilometres.
  EXPECT_EQ(d.boxes.start, 1100);
  EXPECT_EQ(d.boxes.end, 1200);
  EXPECT_EQ(d.boxes.km, 100);
  EXPECT_TRUE(d.addEnabled());

  ASSERT_EQ(d.save(), std::nullopt);
  EXPECT_GT(d.result(), first);
  // Committed at once, each in the winter with the kind marked as winter (the largest key of
  // two).
  EXPECT_EQ(parts(), (QStringList{"1000-1100:4", "1100-1200:4"}));

  // An existing part: its bounds, no adding; the kilometres move its end.
  routeparts::PartDialog e(ctx.db, ctx.readTransaction(), 7, first, winter());
  e.open();
  EXPECT_EQ(e.boxes.start, 1000);
  EXPECT_EQ(e.boxes.end, 1100);
  EXPECT_EQ(e.boxes.km, 100);
  EXPECT_FALSE(e.addEnabled());
  EXPECT_EQ(e.result(), first);
  // 80 km from start 1000 moves the end to 1080; the second part keeps its bounds.
  e.boxes.km = 80;
  e.boxes.startOrKmChanged();
  ASSERT_EQ(e.save(), std::nullopt);
  EXPECT_EQ(parts(), (QStringList{"1000-1080:4", "1100-1200:4"}));
}

TEST_F(RoutePartsTest, ThePartDialogWarnsAboutMissingBounds) {
  FrameworkContext& ctx = dm_.context();
  routeparts::PartDialog d(ctx.db, ctx.readTransaction(), 7, -1, winter());
  d.open();
  // add() refuses a missing start and a missing end with no km to derive it. save() refuses a
  // missing end even when km is given. Nothing is written, and result() stays -1.
  d.boxes = {std::nullopt, 1100, 100};
  EXPECT_EQ(d.add(), routeparts::kAddIncomplete);
  d.boxes = {1000, std::nullopt, std::nullopt};
  EXPECT_EQ(d.add(), routeparts::kAddIncomplete);
  d.boxes = {1000, std::nullopt, 100};
  EXPECT_EQ(d.save(), routeparts::kSaveIncomplete);
  EXPECT_TRUE(parts().isEmpty());
  EXPECT_EQ(d.result(), -1);
}

// Outside the winter no kind is added; in it, without a kind marked as winter, the one named
// "ЗИМА" with the largest key.
TEST_F(RoutePartsTest, TheWinterKindOfANewPart) {
  FrameworkContext& ctx = dm_.context();
  // A June date lies outside the winter period, so the first part gets no kind.
  run("update AVROADLIST set DATEIN = '10.06.2026' where ROADLIST = 7");
  routeparts::PartDialog summer(ctx.db, ctx.readTransaction(), 7, -1, winter());
  summer.open();
  summer.boxes = {1000, 1100, 100};
  ASSERT_EQ(summer.save(), std::nullopt);
  run("update AVROADLIST set DATEIN = '10.12.2026' where ROADLIST = 7");
  // With no kind flagged as winter, key 9 is picked over 8, whose name has spaces and lower case,
  // and over kind 1.
  run("update AVKFNORMS set ZIMN = 0");
  run("insert into AVKFNORMS (KFN, N, ZIMN) values (8, ' зима ', 0)");
  run("insert into AVKFNORMS (KFN, N, ZIMN) values (9, 'ЗИМА', 0)");
  routeparts::PartDialog winterDialog(ctx.db, ctx.readTransaction(), 7, -1, winter());
  winterDialog.open();
  winterDialog.boxes = {1100, 1200, 100};
  ASSERT_EQ(winterDialog.save(), std::nullopt);
  EXPECT_EQ(parts(), (QStringList{"1000-1100:", "1100-1200:9"}));
}

TEST_F(RoutePartsTest, TheDialogWindow) {
  TfmAddPart dialog(dm_.context());
  // whileShown runs the first lambda, which shows the window, runs the second while it is up and
  // returns the first's result.
  int result = testsupport::whileShown(
      dialog, [&] { return dialog.ExecutePart(7, -1, winter()); },
      [&] {
        EXPECT_EQ(dialog.startBox()->text(), QStringLiteral("1000"));
        // Typing the km updates the end box through the same linkage as startOrKmChanged.
        QTest::keyClicks(dialog.kmBox(), "100");
        EXPECT_EQ(dialog.endBox()->text(), QStringLiteral("1100"));
        dialog.addButton()->click();
        EXPECT_EQ(dialog.startBox()->text(), QStringLiteral("1100"));
        EXPECT_EQ(dialog.endBox()->text(), QStringLiteral("1200"));
        EXPECT_EQ(dialog.kmBox()->text(), QStringLiteral("100"));
        // The end typed moves the kilometres.
        dialog.endBox()->clear();
        QTest::keyClicks(dialog.endBox(), "1250");
        EXPECT_EQ(dialog.kmBox()->text(), QStringLiteral("150"));
        dialog.saveButton()->click();
      });
  // The result is a positive part key after a save.
  EXPECT_GT(result, 0);
  EXPECT_EQ(parts(), (QStringList{"1000-1100:4", "1100-1250:4"}));
  // The parts reach the return odometer: no more adding; closed without a save: -1.
  TfmAddPart again(dm_.context());
  // The stored ends reach kmout 1250, so the start is 1250 and Add is off; closing without a save
  // returns -1.
  result = testsupport::whileShown(
      again, [&] { return again.ExecutePart(7, -1, winter()); },
      [&] {
        EXPECT_FALSE(again.addButton()->isEnabled());
        EXPECT_EQ(again.startBox()->text(), QStringLiteral("1250"));
      });
  EXPECT_EQ(result, -1);
}

TEST_F(RoutePartsTest, TheWindowShowsThePartsAndStoresTheirKinds) {
  // 200 km of kind 1 and 100 km plain give 44 + 20 = 64 l. The rate is 20/100 = 0,2000 per km. The
  // remainder −50 km × 0.2 = −10 leaves 54.
  addPart(1000, 1200, "1");
  addPart(1200, 1300);
  TfmRLParts window(dm_.context());
  testsupport::whileShown(
      window, [&] { return window.ExecuteParts(7); },
      [&] {
        const auto text = [&](const char* name) {
          return window.figure(QString::fromLatin1(name))->text();
        };
        // 300 km of parts on a waybill of 250 km.
        EXPECT_EQ(text("lblKm"), QStringLiteral("250"));
        EXPECT_EQ(text("lblKmParts"), QStringLiteral("300"));
        EXPECT_EQ(text("lblRestKm"), QStringLiteral("-50"));
        EXPECT_EQ(text("lblPartsCar"), QStringLiteral("64,00"));
        EXPECT_EQ(text("lblPerKmCar"), QStringLiteral("0,2000"));
        EXPECT_EQ(text("lblTotal"), QStringLiteral("54,00"));
        EXPECT_EQ(window.partsModel()->data(window.partsModel()->index(0, 2)).toString(),
                  QStringLiteral("44,00"));
        EXPECT_FALSE(window.button("btnAdd")->isEnabled());

        // The first part: its winter kind chosen; the ticked grid holds the other kinds.
        EditableModel* kinds = window.kindsModel();
        // The grid lists only non-winter kinds: Город at 1 + 0.15 and Горы at 1,00. The winter
        // kinds go to the combo box instead.
        ASSERT_EQ(kinds->dataRowCount(), 2);
        EXPECT_EQ(kinds->value(0, "N").toString(), QStringLiteral("Город"));
        EXPECT_EQ(kinds->value(0, "KFCAR").toString(), QStringLiteral("1,15"));
        EXPECT_EQ(kinds->value(1, "KFCAR").toString(), QStringLiteral("1,00"));  // no row
        EXPECT_EQ(kinds->value(0, "KFTR").toString(), QString());                // no trailer
        EXPECT_EQ(window.winterBox()->currentText(), QStringLiteral("Зима"));
        EXPECT_EQ(window.findChild<QLabel*>("lblWinterCar")->text(), QStringLiteral("1,10"));

        // Town ticked, and the other winter kind chosen: stored at once, one winter kind left.
        kinds->setData(kinds->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        QApplication::processEvents();
        EXPECT_EQ(parts(), (QStringList{"1000-1200:1,2", "1200-1300:"}));
        EXPECT_EQ(window.partsModel()->data(window.partsModel()->index(0, 2)).toString(),
                  QStringLiteral("50,00"));
        window.winterBox()->setCurrentIndex(window.winterBox()->findText("Крайний север"));
        // setCurrentIndex alone does not emit activated in Qt, so the test emits it as a user
        // choice would.
        emit window.winterBox()->activated(window.winterBox()->currentIndex());
        QApplication::processEvents();
        EXPECT_EQ(parts(), (QStringList{"1000-1200:2,4", "1200-1300:"}));
        // Still on the part whose kinds changed.
        EXPECT_EQ(window.partsModel()->value(window.partsGrid()->currentIndex().row(), "KMIN"),
                  QVariant::fromValue(qint64(1000)));

        // The second part shows its own kinds; deleting it asks first.
        window.partsGrid()->setCurrentIndex(window.partsModel()->index(1, 0));
        EXPECT_EQ(window.winterBox()->currentText(), QStringLiteral("<нет данных>"));
        EXPECT_EQ(window.kindsModel()->value(0, "TICK").toInt(), 0);
        // Each queued answer is consumed by the next confirmation: No keeps both parts, Yes
        // deletes the current one.
        messages_.answers.push_back(msg::No);
        window.deletePart();
        EXPECT_EQ(parts().size(), 2);
        messages_.answers.push_back(msg::Yes);
        window.deletePart();
        EXPECT_EQ(messages_.texts(),
                  (QStringList{"Удалить участок пути?", "Удалить участок пути?"}));
        EXPECT_EQ(parts(), (QStringList{"1000-1200:2,4"}));
        // Only 200 km of parts remain, so 50 km are left and adding is enabled again.
        EXPECT_EQ(text("lblRestKm"), QStringLiteral("50"));
        EXPECT_TRUE(window.button("btnAdd")->isEnabled());
      });
}

// The panel takes the base norm as it stands now, not a stored per-kind norm that an edit of
// the base norm left behind.
TEST_F(RoutePartsTest, ThePanelFollowsTheCurrentBaseNorm) {
  // Only the base row (KFN 0) changes. With no parts, the total is 250 km × 0.3 = 75.
  run("update AVNORMFUEL set SUM100 = 30, NORMA = 20 where CAR = 5 and KFN = 0");
  TfmRLParts window(dm_.context());
  testsupport::whileShown(
      window, [&] { return window.ExecuteParts(7); },
      [&] {
        EXPECT_EQ(window.figure("lblPerKmCar")->text(), QStringLiteral("0,3000"));
        EXPECT_EQ(window.figure("lblTotal")->text(), QStringLiteral("75,00"));
      });
}

TEST_F(RoutePartsTest, AdditionalHoursWindow) {
  // The stored row is one hour of body heating (DNORM 2, 6 l/h).
  run("insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (7, 2, 1, 0)");
  TfmRLDopNorm window(dm_.context());
  const int result = testsupport::whileShown(
      window, [&] { return window.ExecuteHours(7, 5); },
      [&] {
        EditableModel* m = static_cast<EditableModel*>(window.grid()->model());
        ASSERT_EQ(m->dataRowCount(), 2);
        // By name: the body heating first, with its stored hour.
        EXPECT_EQ(m->value(0, "N").toString(), QStringLiteral("Подогрев кузова"));
        // Rows are ordered by name, so heating comes first: 1:00 × 6 = 6,00. The crane row 1 then
        // takes 2:30 × 4 = 10,00, making the total 16,0.
        EXPECT_EQ(m->data(m->index(0, 4)).toString(), QStringLiteral("6,00"));
        EXPECT_EQ(window.totalLabel()->text(), QStringLiteral("6,0"));
        m->setData(m->index(1, 1), "2");
        m->setData(m->index(1, 2), "30");
        EXPECT_EQ(m->data(m->index(1, 4)).toString(), QStringLiteral("10,00"));
        EXPECT_EQ(window.totalLabel()->text(), QStringLiteral("16,0"));
        // Zero hours and zero minutes leave the heating row out of the stored set.
        m->setData(m->index(0, 1), "0");  // no hours left: not stored
      });
  // After the window closes, only the crane row remains: 2 × 100 + 30 = 230.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(scalar("select count(*) from AVRLDOPNORM").toInt(), 1);
  EXPECT_EQ(scalar("select HOURS * 100 + MINUTES from AVRLDOPNORM where DNORM = 1").toInt(), 230);
}

// The rows are written together: a failure in the middle leaves the stored hours as they were.
TEST_F(RoutePartsTest, AdditionalHoursAreStoredAllOrNothing) {
  run("insert into AVRLDOPNORM (ROADLIST, DNORM, HOURS, MINUTES) values (7, 2, 1, 0)");
  // Both rows carry DNORM 1, so the write fails part way. Afterwards there is no DNORM 1 row, and
  // the earlier DNORM 2 row is still there.
  const std::vector<additional::Row> twice = {{1, "a", dec("4"), 1, 0}, {1, "a", dec("4"), 2, 0}};
  EXPECT_THROW(additional::writeRows(base_.db(), 7, twice), db::DbError);
  EXPECT_EQ(scalar("select count(*) from AVRLDOPNORM where DNORM = 2").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from AVRLDOPNORM where DNORM = 1").toInt(), 0);
}

// The waybill split into a winter town part and a plain part, with an hour of crane work:
// the editor's norm is what the parts and the hours come to.
TEST_F(RoutePartsTest, TheEditorRecomputesTheNormAfterThePartsAndTheHours) {
  testsupport::withWaybillEditor(dm_.context(), 7, [&](TfmEdApl& ed) {
    const auto norm = [&] { return ed.controller().record().value("NORM").value<Decimal4>(); };
    // The handler is registered before the button press and runs when the next modal window
    // appears. The parts are written straight to the database, then the window is rejected, and
    // the editor still recomputes the norm.
    testsupport::onNextModal([&](QWidget* w) {
      auto* window = qobject_cast<TfmRLParts*>(w);
      ASSERT_NE(window, nullptr);
      addPart(1000, 1100, "1,2");
      addPart(1100, 1250);
      window->reject();
    });
    ed.press("btnParts");
    // 100 km at 20 * 1.25 = 25 l/100 km, 150 km at 20: 25 + 30.
    EXPECT_EQ(norm(), dec("55"));
    // The recomputed norm leaves the editor with unsaved changes, and linesWin is set since a part
    // carries the winter kind.
    EXPECT_TRUE(ed.pending());
    EXPECT_TRUE(ed.linesWin());
    ASSERT_TRUE(ed.Save());

    testsupport::onNextModal([&](QWidget* w) {
      auto* window = qobject_cast<TfmRLDopNorm*>(w);
      ASSERT_NE(window, nullptr);
      auto* m = static_cast<EditableModel*>(window->grid()->model());
      // Row 1 is the crane (rows are ordered by name): one hour × 4 l/h adds 4 to 55, giving 59.
      m->setData(m->index(1, 1), "1");
      window->reject();
    });
    ed.press("btnDopNorm");
    EXPECT_EQ(norm(), dec("59"));
    ASSERT_TRUE(ed.Save());

    // Nothing changed in the parts: the waybill stays as saved.
    testsupport::onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    ed.press("btnParts");
    EXPECT_FALSE(ed.pending());
  });
  // The saved NORM, 55 from the parts plus 4 from the hours, reaches the waybill row.
  EXPECT_EQ(scalar("select NORM from AVROADLIST where ROADLIST = 7").toDouble(), 59);
}

}  // namespace

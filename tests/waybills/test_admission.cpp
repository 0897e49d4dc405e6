/*
 * Tests the admission rules of the waybill header and the editor page that shows them. The first
 * two tests call followHeader, checkHeader, admissionWarnings and admissionQuestion directly, with
 * KindsData answering the lookups. Each case builds a header, applies one change, and compares
 * exactly which fields are stored or which texts come back. The fixture tests seed a database,
 * drive the editor through its widgets, save, and read the AVROADLIST row back. That checks the
 * same rules from the widgets to the stored row, including the question asked before a save and
 * what reopening shows.
 */
#include "framework/ui/datefield.h"
#include "framework/ui/lookupbox.h"
#include "framework/ui/momentfield.h"
#include "platform/query.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybilleditor.h"
#include "waybills/editor/admission.h"
#include "waybills/editor/headerdata.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/journal/ui/journal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace headerrules;

namespace {

// The departure day shared by the rule headers and by the editor's work date in settings().
const QDate kDay(2026, 12, 1);

// A moment in December 2026, so at(1, 7, 45) is 01.12.2026 07:45, the default check time for an
// 08:00 departure.
QDateTime at(int day, int h, int m) {
  return QDateTime(QDate(2026, 12, day), QTime(h, m));
}

// Vehicles 5 and 6 with kinds on their cards, 7 without; drivers 3 and 4 (4's card has no
// licence); the people of each vehicle's previous waybill.
class KindsData : public HeaderData {
 public:
  // Card 7 keeps default kinds, which the third case treats as a card that gives none. Driver 4
  // maps to an empty Licence rather than being absent. Vehicle 6's previous waybill has an empty
  // fifth entry, the post-trip name, so moving to vehicle 6 fills nothing there.
  KindsData() {
    VehicleCard five;
    five.car = 5;
    five.commkind = 1;  // городское
    five.carrkind = 4;  // грузовая
    VehicleCard six;
    six.car = 6;
    six.commkind = 3;  // междугородное
    six.carrkind = 2;  // заказная
    VehicleCard seven;
    seven.car = 7;
    cards = {{5, five}, {6, six}, {7, seven}};
    licences[3] = {QStringLiteral("99 12"), QStringLiteral("345678"), QDate(2019, 5, 14)};
    licences[4] = {};
    prev[5] = {40,
               1000,
               {},
               QStringLiteral("Иванова А.С."),
               QStringLiteral("Иванова А.С."),
               QStringLiteral("Сидоров В.В.")};
    prev[6] = {
        41, 2000, {}, QStringLiteral("Петрова Е.Н."), QString(), QStringLiteral("Кузнецов И.И.")};
  }
  // An unknown vehicle gives nullopt rather than an empty card.
  std::optional<VehicleCard> vehicleCard(int car) override {
    const auto it = cards.find(car);
    return it == cards.end() ? std::nullopt : std::optional<VehicleCard>(it->second);
  }
  // The chain lookups answer 0, and the number lookups report no largest number and no number in
  // use. Only cards, licences and previous waybills drive the results.
  int firstVehicleOfDriver(int) override { return 0; }
  int firstDriverOfVehicle(int) override { return 0; }
  int otherDriverOfVehicle(int, int) override { return 0; }
  // operator[] answers a default PrevWaybill for a vehicle with no entry, such as 7, so the third
  // case finds no people to fill.
  PrevWaybill previousWaybill(const ChainPosition& of, int) override { return prev[of.car]; }
  std::optional<Licence> driverLicence(int driver) override {
    const auto it = licences.find(driver);
    return it == licences.end() ? std::nullopt : std::optional<Licence>(it->second);
  }
  std::optional<qint64> largestNumber() override { return std::nullopt; }
  bool numberUsed(const QString&, int, int) override { return false; }

  // Filled once in the constructor; each case of the first test builds its own KindsData, so no
  // case sees another's lookups.
  std::map<int, VehicleCard> cards;
  std::map<int, Licence> licences;
  std::map<int, PrevWaybill> prev;
};

// A header of vehicle 5 and driver 3 departing on 01.12.2026 at 08:00, its fields filled as
// the rules fill them.
Header filled() {
  // Matches what followHeader stores for vehicle 5 and driver 3. A case starting from it therefore
  // expects only the fields its own change moves.
  Header h;
  h.car = 5;
  h.driver = 3;
  h.datein = h.dateout = kDay;
  h.times = {8, 0, 17, 0};
  h.commkind = 1;
  h.carrkind = 4;
  h.medprename = h.medpostname = QStringLiteral("Иванова А.С.");
  h.techname = QStringLiteral("Сидоров В.В.");
  h.licseries = QStringLiteral("99 12");
  h.licnumber = QStringLiteral("345678");
  h.licdate = QDate(2019, 5, 14);
  // 07:45 is the 08:00 departure less a quarter of an hour, the default the rules give both
  // checks.
  h.medpre = h.techcheck = at(1, 7, 45);
  return h;
}

// Finds the first change naming the field. nullopt means the rules left the field alone, which
// differs from a change whose value is null, meaning stored empty.
std::optional<QVariant> stored(const RuleResult& r, const char* field) {
  for (const Change& c : r.changes)
    if (c.field == QLatin1String(field)) return c.value;
  return std::nullopt;
}

// One expected change: the field name as followHeader writes it, in upper case, and the value it
// should carry.
struct Stored {
  const char* field;
  QVariant value;  // null: stored empty
};

// Each case applies its change to a copy of before and runs followHeader on the pair, so the rules
// see both the earlier and the current header.
TEST(Admission, FollowsTheVehicleTheDriverAndTheDeparture) {
  const QVariant null;
  const struct {
    const char* what;
    Header before;
    std::function<void(Header&)> change;
    std::vector<Stored> expected;  // every field stored, and nothing else
  } cases[] = {
      {"a new waybill takes the card, the previous waybill's people, the licence, and the checks "
       "a quarter of an hour before the departure",
       Header{},
       [](Header& h) {
         // Starts from an empty header, so every field the rules fill shows up as a change. The
         // card gives kinds 1 and 4, vehicle 5's previous waybill gives the three people, and
         // driver 3 gives his licence. 08:00 less 15 minutes gives 07:45 for both checks.
         h = Header{};
         h.car = 5;
         h.driver = 3;
         h.datein = h.dateout = kDay;
         h.times = {8, 0, 17, 0};
       },
       {{"COMMKIND", 1},
        {"CARRKIND", 4},
        {"MEDPRENAME", "Иванова А.С."},
        {"MEDPOSTNAME", "Иванова А.С."},
        {"TECHNAME", "Сидоров В.В."},
        {"LICSERIES", "99 12"},
        {"LICNUMBER", "345678"},
        {"LICDATE", QDate(2019, 5, 14)},
        {"MEDPRE", at(1, 7, 45)},
        {"TECHCHECK", at(1, 7, 45)}}},
      {"a departure at 00:10 has its checks on the day before",
       Header{},
       [](Header& h) {
         // 00:10 less 15 minutes crosses midnight, giving 23:55 on 30.11.2026, the day before the
         // departure day.
         h = Header{};
         h.datein = kDay;
         h.times = {0, 10, 8, 0};
       },
       {{"MEDPRE", QDateTime(QDate(2026, 11, 30), QTime(23, 55))},
        {"TECHCHECK", QDateTime(QDate(2026, 11, 30), QTime(23, 55))}}},
      {"without a departure time the checks stay empty; a card without kinds gives none",
       Header{},
       [](Header& h) {
         // Vehicle 7 has a card without kinds and no previous waybill, and the times keep
         // Header{}'s values, which read as no departure time, so nothing is stored.
         h = Header{};
         h.car = 7;
         h.datein = kDay;
       },
       {}},
      {"another vehicle: the kinds the person left as the card gave follow the new card",
       filled(),
       [](Header& h) { h.car = 6; },
       {{"COMMKIND", 3}, {"CARRKIND", 2}}},
      {"a kind the person chose stays",
       filled(),
       [](Header& h) {
         // Kind 2 differs from vehicle 5's card value 1, so it counts as chosen and stays. The
         // carriage kind still equals the old card's 4, so it follows vehicle 6 to 2.
         h.car = 6;
         h.commkind = 2;
       },
       {{"CARRKIND", 2}}},
      {"another vehicle fills only the people the waybill does not name",
       filled(),
       [](Header& h) {
         // Vehicle 6's previous waybill names no post-trip examiner, so clearing that name stores
         // nothing, while the cleared technician is filled. The pre-trip name is still given and
         // is kept.
         h.car = 6;
         h.techname.clear();
         h.medpostname.clear();
       },
       {{"COMMKIND", 3}, {"CARRKIND", 2}, {"TECHNAME", "Кузнецов И.И."}}},
      {"another driver brings his licence; a card without one leaves it empty",
       filled(),
       [](Header& h) { h.driver = 4; },
       {{"LICSERIES", null}, {"LICNUMBER", null}, {"LICDATE", null}}},
      {"a later departure moves a check at its default, not one typed by hand",
       filled(),
       [](Header& h) {
         // 07:00 is not the 07:45 default, so it counts as typed and stays. The pre-trip check is
         // at its default and moves with the departure: 09:30 less 15 minutes is 09:15.
         h.techcheck = at(1, 7, 0);
         h.times.hin = 9;
         h.times.minutin = 30;
       },
       {{"MEDPRE", at(1, 9, 15)}}},
      {"another departure date moves the checks with it",
       filled(),
       [](Header& h) { h.datein = h.dateout = QDate(2026, 12, 2); },
       {{"MEDPRE", at(2, 7, 45)}, {"TECHCHECK", at(2, 7, 45)}}},
      {"a departure time taken away empties the checks at its default",
       filled(),
       [](Header& h) { h.times.hin = 0; },
       {{"MEDPRE", null}, {"TECHCHECK", null}}},
      {"the second driver gone takes the odometer at the change with him",
       [] {
         // A second driver with an odometer reading at the change, so removing him has something
         // to clear.
         Header h = filled();
         h.driver2 = 8;
         h.kmchange = 1050;
         return h;
       }(),
       [](Header& h) { h.driver2 = 0; },
       {{"KMCHANGE", null}}},
      {"what the page does not follow changes nothing",
       filled(),
       [](Header& h) {
         // The return odometer, the return hour and the fuel lie outside the page's rules.
         h.kmout = 1100;
         h.times.hout = 18;
         h.fuel = 2;
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KindsData data;
    // The change works on a copy, leaving before as the rules' view of the earlier state.
    Header after = c.before;
    c.change(after);
    const RuleResult r = followHeader(c.before, after, data);
    QStringList fields;
    for (const Change& ch : r.changes) fields << ch.field;
    QStringList expectedFields;
    for (const Stored& s : c.expected) expectedFields << QString::fromLatin1(s.field);
    // Comparing the joined names checks order, missing changes and extra changes at once. For
    // example, an extra COMMKIND in the kind-chosen case would give "COMMKIND CARRKIND" against
    // "CARRKIND".
    EXPECT_EQ(fields.join(' ').toStdString(), expectedFields.join(' ').toStdString());
    for (const Stored& s : c.expected) {
      const std::optional<QVariant> v = stored(r, s.field);
      // A missing field has already failed the name comparison above, so its value is not checked
      // again.
      if (!v) continue;
      SCOPED_TRACE(s.field);
      // Null on only one side is a mismatch; two nulls pass without comparing content.
      EXPECT_EQ(v->isNull(), s.value.isNull());
      if (s.value.isNull()) continue;
      // Texts and integers compare by converted value, so a change carrying another variant type
      // with the same content still passes. Dates and moments compare as variants.
      if (s.value.typeId() == QMetaType::QString)
        EXPECT_EQ(v->toString(), s.value.toString());
      else if (s.value.typeId() == QMetaType::Int)
        EXPECT_EQ(v->toInt(), s.value.toInt());
      else
        EXPECT_EQ(*v, s.value);
    }
  }
}

// Each case changes one field of a header whose checks are in order. It expects at most one
// blocking problem from checkHeader and at most one question from admissionWarnings.
TEST(Admission, ChecksAtTheSave) {
  // Departure at 08:00 with both checks at 07:45, return at 17:00 with the post-trip check at
  // 17:10. The change odometer 1050 lies between the departure reading 1000 and the return reading
  // 1100, so base() raises nothing.
  const auto base = [] {
    Header h = filled();
    h.snumber = QStringLiteral("15");
    h.accdate = kDay;
    h.kmin = 1000;
    h.kmout = 1100;
    h.driver2 = 8;
    h.kmchange = 1050;
    h.medpost = at(1, 17, 10);
    return h;
  };
  const struct {
    const char* what;
    std::function<void(Header&)> change;
    const char* problem;  // what stops the save, or empty
    const char* warning;  // what is asked about, or empty
  } cases[] = {
      {"checks in their order", [](Header&) {}, "", ""},
      {"a pre-trip check after the departure", [](Header& h) { h.medpre = at(1, 8, 10); }, "",
       "«Предрейсовый медосмотр»: 01.12.2026 08:10 — позже выезда 01.12.2026 08:00."},
      {"a technical check on a later day than a departure of no given time",
       [](Header& h) {
         // With hour 0 the departure has no time, so the technical check is held only against the
         // departure day. 02.12 06:00 is later than that day; 01.12 23:00 in the next case is not.
         h.times.hin = 0;
         h.techcheck = at(2, 6, 0);
       },
       "",
       "«Предрейсовый контроль технического состояния»: 02.12.2026 06:00 — позже дня выезда "
       "01.12.2026."},
      {"a technical check that day with the departure time not given",
       [](Header& h) {
         h.times.hin = 0;
         h.techcheck = at(1, 23, 0);
       },
       "", ""},
      {"a post-trip check before the return", [](Header& h) { h.medpost = at(1, 16, 40); }, "",
       "«Послерейсовый медосмотр»: 01.12.2026 16:40 — раньше возвращения 01.12.2026 17:00."},
      {"a post-trip check before the day of a return of no given time",
       [](Header& h) {
         // Return on 02.12 with no time: the post-trip check at 01.12 17:10 falls before that day
         // and is asked about.
         h.dateout = QDate(2026, 12, 2);
         h.times.hout = 0;
       },
       "", "«Послерейсовый медосмотр»: 01.12.2026 17:10 — раньше дня возвращения 02.12.2026."},
      {"the odometer at the change below the departure", [](Header& h) { h.kmchange = 900; },
       "«Показания одометра при смене водителя»: 900 км — меньше показания спидометра при "
       "выезде 1000 км.",
       ""},
      {"the odometer at the change beyond the return", [](Header& h) { h.kmchange = 1200; },
       "«Показания одометра при смене водителя»: 1200 км — больше показания спидометра при "
       "возвращении 1100 км.",
       ""},
      {"the vehicle not back yet",
       [](Header& h) {
         // A return odometer of 0 means the vehicle is not back, so 1200 has no upper bound to
         // exceed and nothing is raised.
         h.kmout = 0;
         h.kmchange = 1200;
       },
       "", ""},
      {"a driver not admitted", [](Header& h) { h.medpreres = QStringLiteral("Не допущен"); }, "",
       "«Предрейсовый медосмотр, результат»: не допущен — водителя не выпускают на линию."},
      {"passengers carried and back without the post-trip check",
       [](Header& h) {
         // Carriage kind 3 carries passengers, and the given return odometer means the vehicle is
         // back, so a missing post-trip check is asked about. Kind 1 with the vehicle not back
         // raises nothing, nor does the base goods kind 4.
         h.carrkind = 3;  // такси
         h.medpost = {};
       },
       "",
       "«Послерейсовый медосмотр»: не указан, а после перевозки пассажиров (такси) водитель "
       "проходит медосмотр."},
      {"passengers carried, not back yet",
       [](Header& h) {
         h.carrkind = 1;
         h.medpost = {};
         h.kmout = 0;
         h.kmchange = 0;
       },
       "", ""},
      {"goods carried without the post-trip check", [](Header& h) { h.medpost = {}; }, "", ""},
      {"below zero", [](Header& h) { h.kmchange = -5; },
       "«Показания одометра при смене водителя»: -5 — не может быть меньше нуля.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Header h = base();
    c.change(h);
    QStringList problems;
    for (const Problem& p : checkHeader(h, 0)) problems << p.text;
    // An empty expected text stands for no problem at all, hence the test of its first character.
    EXPECT_EQ(problems, *c.problem ? QStringList{QString::fromUtf8(c.problem)} : QStringList{});
    EXPECT_EQ(admissionWarnings(h),
              *c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList{});
  }
  // The question puts the warnings one per line and ends with the save question; the editor test
  // below expects the same shape.
  EXPECT_EQ(admissionQuestion({QStringLiteral("А."), QStringLiteral("Б.")}),
            QStringLiteral("А.\nБ.\nЗаписать путевой лист ?"));
}

// ---------------------------------------------------------------------------------------------
// The page in the editor.

// A vehicle whose card names its kinds, its driver with his licence, a second driver, and the
// vehicle's previous waybill with the people who examined and released it.
class AdmissionPageTest : public testsupport::FrameworkFixture {
 protected:
  // Seeds vehicle 5 with departure 08:00, return 17:00 and kinds 1 and 4; driver 3, fastened to
  // it, with his licence; and driver 8 for the second driver. It also seeds waybill 1 on
  // 30.11.2026 with its people and return odometer 1000, and moves the AVROADLIST generator past
  // the seeded key.
  void SetUp() override {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'КамАЗ-5511')",
             "insert into AVFUEL (FUEL, TYP, NAME) values (1, 1, 'Дизтопливо')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT, LICSERIES, "
             "LICNUMBER, LICDATE) values (3, 0, 0, 'Петров П.П.', 'Петров Петр Петрович', '99 12', "
             "'345678', '14.05.2019')",
             "insert into AVDRIVER (DRIVER, DISMISS, SUBDIV, INITIALS, FULLINIT) values (8, 0, 0, "
             "'Сидоров С.С.', 'Сидоров Семен Семенович')",
             "insert into AVCAR (CAR, DISMISS, SUBDIV, MARK, STNUMBER, FUEL, HIN, MINUTIN, HOUT, "
             "MOUT, TWO, NORMA, COMMKIND, CARRKIND) values (5, 0, 0, 1, 'А123ВС', 1, 8, 0, 17, 0, "
             "0, 25, 1, 4)",
             "insert into AVFASTENING (FASTEN, DRIVER, CAR, FIRSTDR) values (1, 3, 5, 1)",
             "insert into AVROADLIST (ROADLIST, SNUMBER, CAR, DRIVER, FUEL, DATEIN, DATEOUT, "
             "ACCDATE, HIN, MINUTIN, KMIN, KMOUT, MEDPRENAME, MEDPOSTNAME, TECHNAME) values (1, "
             "'7', 5, 3, 1, '30.11.2026', '30.11.2026', '30.11.2026', 8, 0, 900, 1000, "
             "'Иванова А.С.', 'Иванова А.С.', 'Сидоров В.В.')",
             "set generator GEN_AVROADLIST to 10",
         })
      sql(s);
    // The seeded rows are committed before any editor opens.
    base_.tr().commit();
  }
  // The night span is given in minutes after midnight: 22*60 = 1320 to 6*60 = 360.
  static HeaderSettings settings() {
    HeaderSettings s;
    s.workDate = kDay;
    s.night = {22 * 60, 6 * 60};
    return s;
  }
  // qobject_cast gives nullptr when the control has another type, so a wrong field name or type
  // fails at the call that uses the pointer.
  static QLineEdit* line(TfmEdApl& ed, const char* field) {
    return qobject_cast<QLineEdit*>(ed.control(field));
  }
  static QComboBox* combo(TfmEdApl& ed, const char* field) {
    return qobject_cast<QComboBox*>(ed.control(field));
  }
  static MomentField* moment(TfmEdApl& ed, const char* field) {
    return qobject_cast<MomentField*>(ed.control(field));
  }
  // Reads a control as a person sees it, trying each widget type in turn. "?" stands for a control
  // of none of these types, so the comparison fails visibly.
  static QString shown(TfmEdApl& ed, const char* field) {
    QWidget* w = ed.control(field);
    if (auto* m = qobject_cast<MomentField*>(w)) return m->text();
    if (auto* d = qobject_cast<DateField*>(w)) return d->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return QStringLiteral("?");
  }
  // The admission columns of the waybill as stored, as the page shows them.
  QString stored(int key) {
    // Reads the row through a fresh transaction and lists the columns in kFields order, joined by
    // " | " like the expectations.
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql(QStringLiteral("select * from AVROADLIST where ROADLIST=%1").arg(key));
    q.open();
    QStringList out;
    for (const char* f : kFields) out << q[QString::fromLatin1(f)].asString();
    return out.join(QStringLiteral(" | "));
  }
  // The admission columns, in the order in which both the stored row and the reopened page are
  // compared.
  static constexpr const char* kFields[] = {
      "MEDPRE",   "MEDPRERES", "MEDPRENAME", "MEDPOST", "MEDPOSTRES", "MEDPOSTNAME", "TECHCHECK",
      "TECHNAME", "LICSERIES", "LICNUMBER",  "LICDATE", "COMMKIND",   "CARRKIND",    "KMCHANGE"};
};

// A new waybill takes the admission from the card, the driver and the previous waybill; what is
// typed on the page is saved with the header and shown again when the waybill is opened.
TEST_F(AdmissionPageTest, ANewWaybillTakesItsDefaultsAndSavesWhatThePageHolds) {
  // Execute opens the editor modally; whileShown runs the body while it is shown, and ran proves
  // the body was reached.
  TfmEdApl ed(ctx_);
  ed.setOwnerList(true);
  ed.setHeaderSettings(settings());
  bool ran = false;
  testsupport::whileShown(
      ed, [&] { return ed.Execute(TfmLsApl::describe(), 0); },
      [&] {
        ran = true;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
        QLineEdit* number = line(ed, "SNUMBER");
        number->setFocus();
        number->selectAll();
        // Types the waybill number as a person would, replacing any selected text.
        QTest::keyClicks(number, "15");
        QComboBox* car = static_cast<LookupBox*>(ed.control("CAR"))->combo();
        car->setFocus();
        car->setEditText(QStringLiteral("А123ВС"));
        // Tab leaves the lookup, so the typed registration number is taken as the vehicle, which
        // brings its card and defaults.
        QTest::keyClick(car, Qt::Key_Tab);
        ASSERT_TRUE(ed.headerComplete());

        // The page shows with the face of a waybill not saved yet.
        const int page = [&] {
          // Finds the admission tab by its title; -1 when it is absent, which the assert below
          // stops at.
          for (int i = 0; i < ed.tabs()->count(); ++i)
            if (ed.tabs()->tabText(i) == QStringLiteral("Осмотры и допуск")) return i;
          return -1;
        }();
        ASSERT_GE(page, 0);
        EXPECT_TRUE(ed.tabs()->isTabVisible(page));
        // Vehicle 5 departs at 08:00, so both checks default to 07:45; there is no post-trip check
        // yet.
        EXPECT_EQ(shown(ed, "MEDPRE"), "01.12.2026 07:45");
        EXPECT_EQ(shown(ed, "TECHCHECK"), "01.12.2026 07:45");
        EXPECT_EQ(shown(ed, "MEDPOST"), "");
        EXPECT_EQ(shown(ed, "MEDPRENAME"), "Иванова А.С.");
        EXPECT_EQ(shown(ed, "TECHNAME"), "Сидоров В.В.");
        EXPECT_EQ(
            shown(ed, "LICSERIES") + " " + shown(ed, "LICNUMBER") + " " + shown(ed, "LICDATE"),
            "99 12 345678 14.05.2019");
        EXPECT_EQ(shown(ed, "COMMKIND"), "городское");
        EXPECT_EQ(shown(ed, "CARRKIND"), "грузовая");
        EXPECT_FALSE(ed.control("KMCHANGE")->isEnabled());  // no second driver

        QComboBox* second = static_cast<LookupBox*>(ed.control("DRIVER2"))->combo();
        second->setFocus();
        second->setEditText(QStringLiteral("Сидоров Семен Семенович"));
        // Moving focus away commits the second driver, which enables the odometer at the change.
        line(ed, "KMOUT")->setFocus();
        EXPECT_TRUE(ed.control("KMCHANGE")->isEnabled());
        // A return reading of 1180 keeps the change reading 1090, typed below, under the return
        // and raises no problem.
        QTest::keyClicks(line(ed, "KMOUT"), "1180");

        testsupport::showTab(ed, QStringLiteral("Осмотры и допуск"));
        ASSERT_EQ(ed.tabs()->currentIndex(), page);
        // Each admission field gets a value unlike its default, so the stored row shows that the
        // page's values reached the save.
        combo(ed, "MEDPRERES")->setEditText(QStringLiteral("допущен"));
        moment(ed, "MEDPOST")->dateField()->setText(QStringLiteral("01.12.2026"));
        moment(ed, "MEDPOST")->timeEdit()->setText(QStringLiteral("17:20"));
        combo(ed, "MEDPOSTRES")->setEditText(QStringLiteral("не допущен"));
        line(ed, "MEDPOSTNAME")->setText(QStringLiteral("Орлова Н.П."));
        moment(ed, "TECHCHECK")->timeEdit()->setText(QStringLiteral("7:30"));
        line(ed, "LICNUMBER")->setText(QStringLiteral("345679"));
        // Index 2 is stored as kind 2 and shown again as пригородное.
        combo(ed, "COMMKIND")->setCurrentIndex(2);
        line(ed, "KMCHANGE")->setText(QStringLiteral("1090"));
        // The post-trip check at 17:20 is after the 17:00 return and 1090 is under 1180, so the
        // save asks nothing, as the empty message list confirms.
        ASSERT_TRUE(ed.Save());
        EXPECT_TRUE(messages_.texts().isEmpty()) << messages_.texts().join('|').toStdString();
      });
  ASSERT_TRUE(ran);
  const int key = count(QStringLiteral("select ROADLIST from AVROADLIST where SNUMBER='15'"));
  ASSERT_GT(key, 0);
  // Moments are stored with seconds. The fields the page left alone keep their defaults: MEDPRE,
  // MEDPRENAME, TECHNAME, LICSERIES, LICDATE and CARRKIND.
  const QString expected =
      "01.12.2026 07:45:00 | допущен | Иванова А.С. | 01.12.2026 17:20:00 | не допущен | Орлова "
      "Н.П. | 01.12.2026 07:30:00 | Сидоров В.В. | 99 12 | 345679 | 14.05.2019 | 2 | 4 | 1090";
  EXPECT_EQ(stored(key), expected);

  // Opened again: the page shows what was stored, and opening changes nothing.
  testsupport::withWaybillEditor(ctx_, key, [&](TfmEdApl& again) {
    // The page shows moments without seconds and the communication kind by name, unlike the stored
    // row.
    QStringList texts;
    for (const char* f : kFields) texts << shown(again, f);
    EXPECT_EQ(texts.join(" | "),
              "01.12.2026 07:45 | допущен | Иванова А.С. | 01.12.2026 17:20 | не допущен | Орлова "
              "Н.П. | 01.12.2026 07:30 | Сидоров В.В. | 99 12 | 345679 | 14.05.2019 | пригородное "
              "| грузовая | 1090");
    // Opening changed nothing, so the post action stays disabled.
    EXPECT_FALSE(again.postAction()->isEnabled());
    EXPECT_TRUE(again.control("KMCHANGE")->isEnabled());
  });
}

// A check that looks wrong is asked about before the save: No keeps the waybill as it was.
TEST_F(AdmissionPageTest, ACheckAfterTheDepartureIsAskedAboutAtTheSave) {
  // Waybill 1 departs on 30.11 at 08:00, so the stored 07:45 raises nothing and only the edited
  // 08:20 is asked about.
  sql("update AVROADLIST set MEDPRE='30.11.2026 07:45' where ROADLIST=1");
  base_.tr().commit();
  testsupport::withWaybillEditor(ctx_, 1, [&](TfmEdApl& ed) {
    ed.setHeaderSettings(settings());
    testsupport::showTab(ed, QStringLiteral("Осмотры и допуск"));
    moment(ed, "MEDPRE")->timeEdit()->setText(QStringLiteral("08:20"));
    // The queued No answers the question, so Save returns false and the row keeps 07:45; the
    // queued Yes then lets the same edit through.
    messages_.answers = {msg::No};
    EXPECT_FALSE(ed.Save());
    EXPECT_EQ(messages_.texts(),
              QStringList{"«Предрейсовый медосмотр»: 30.11.2026 08:20 — позже выезда 30.11.2026 "
                          "08:00.\nЗаписать путевой лист ?"});
    EXPECT_EQ(stored(1).section(" | ", 0, 0), "30.11.2026 07:45:00");
    messages_.answers = {msg::Yes};
    EXPECT_TRUE(ed.Save());
  });
  EXPECT_EQ(stored(1).section(" | ", 0, 0), "30.11.2026 08:20:00");
}

}  // namespace

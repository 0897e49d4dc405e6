/*
 * Unit tests of the in-memory fuel line rules. Each test builds Lines with stored(), runs one rule
 * against a diesel Waybill and checks the litres, kinds and subdivisions that result. The rules
 * cover carrying the previous end into start lines, syncing fills to the header, balancing the end
 * or written-off amount, merging written-off lines, detecting an edited start remainder and
 * comparing the header on leaving the tab. planOf(before, after) turns a change into deletes,
 * updates and inserts, so tests use it to check which stored rows a rule would touch.
 */
#include "waybills/fuel/fuellines.h"

#include <gtest/gtest.h>

using namespace fuel;

// Declared so gtest can print Decimal4 values in failure messages.
void PrintTo(const Decimal4& d, std::ostream* os);

namespace {

// Fuel keys shared by every test; kDiesel is the fuel of dieselWaybill().
constexpr int kPetrol = 1;
constexpr int kDiesel = 2;
constexpr int kOil = 3;

// The parse result is dereferenced without a check, so only well-formed literals are passed in.
Decimal4 dec(const char* text) {
  return *Decimal4::parse(QString::fromLatin1(text));
}

// Its car, driver and date match those given by stored(), so carried and synced lines can be
// compared field by field with the waybill.
Waybill dieselWaybill() {
  Waybill w;
  w.roadlist = 100;
  w.car = 7;
  w.driver = 21;
  w.fuel = kDiesel;
  w.datein = QDate(2026, 3, 10);
  return w;
}

// Builds a line as if already stored under key gsm, with the driver, car and dates of
// dieselWaybill(). typg defaults to 1 and subdiv to 0.
Line stored(int gsm, int fuel, int typ, const char* lit, int typg = 1, int subdiv = 0) {
  Line l;
  l.gsm = gsm;
  l.fuel = fuel;
  l.typ = typ;
  l.typg = typg;
  l.subdiv = subdiv;
  l.driver = 21;
  l.car = 7;
  l.vdate = l.accdate = QDate(2026, 3, 10);
  l.lit = dec(lit);
  return l;
}

// Returns the first line of that fuel and type, or nullptr if there is none.
const Line* find(const Lines& lines, int fuel, int typ) {
  for (const Line& l : lines)
    if (l.fuel == fuel && l.typ == typ) return &l;
  return nullptr;
}

}  // namespace

TEST(FuelLines, CarryOverTakesEveryFuelOfThePreviousEndForThisWaybillsDriver) {
  const Waybill w = dieselWaybill();
  Line petrol = stored(5, kPetrol, kEnd, "12.5", 4, 9);
  // The end lines come from another driver; the test checks that the carried copies take driver 21
  // from the waybill.
  petrol.driver = 99;  // the previous waybill's driver
  petrol.car = 7;
  Line oil = stored(6, kOil, kEnd, "3");
  oil.driver = 99;
  Lines lines;
  // The kFill line is not carried. Only the two end lines become start lines, and diesel, the
  // waybill's own fuel, gets a start line of 0 even though nothing of it was left.
  carryOver(w, lines, {petrol, oil, stored(7, kPetrol, kFill, "40")}, false);

  ASSERT_EQ(lines.size(), 3u);
  const Line* p = find(lines, kPetrol, kStart);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->lit, dec("12.5"));
  EXPECT_EQ(p->normlit, dec("12.5"));
  // The carried line keeps the fill kind and subdivision of the end line it came from.
  EXPECT_EQ(p->typg, 4);
  EXPECT_EQ(p->subdiv, 9);
  EXPECT_EQ(find(lines, kOil, kStart)->normlit, dec("3"));
  const Line* d = find(lines, kDiesel, kStart);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->lit, Decimal4());
  for (const Line& l : lines) {
    // A key of 0 marks a line not yet stored.
    EXPECT_EQ(l.gsm, 0);
    EXPECT_EQ(l.driver, 21);
    EXPECT_EQ(l.car, 7);
    EXPECT_EQ(l.vdate, w.datein);
    EXPECT_EQ(l.accdate, w.datein);
  }

  // Made once: the start lines stay until they are asked for again.
  Lines again = {stored(1, kDiesel, kStart, "8"), stored(2, kDiesel, kFill, "20")};
  // Passing false leaves lines that already hold a start line unchanged.
  carryOver(w, again, {petrol}, false);
  EXPECT_TRUE(planOf(again, again).empty());
  EXPECT_EQ(again.size(), 2u);

  const Lines before = again;
  carryOver(w, again, {petrol}, true);
  const Plan plan = planOf(before, again);
  EXPECT_EQ(plan.deletes, std::vector<int>{1});
  EXPECT_TRUE(plan.updates.empty());
  ASSERT_EQ(plan.inserts.size(), 2u);  // petrol carried, diesel of 0
  EXPECT_EQ(sumOf(again, kFill, kDiesel), dec("20"));
}

TEST(FuelLines, SyncMakesEachTypeSumToTheHeader) {
  struct Case {
    const char* what;
    const char* header;
    const char* first;
    const char* second;
  } cases[] = {
      {"more", "45", "35", "10"},
      {"less, taken from the first line on", "5", "0", "5"},
      {"the same", "30", "20", "10"},
      {"nothing", "0", "0", "0"},
  };
  // Fills with key 2 (20 l) and key 3 (10 l). For 45 the rise of 15 goes to key 2, giving 35 and
  // 10. For 5 the cut of 25 takes all 20 from key 2 and then 5 from key 3, giving 0 and 5. For 0
  // both become 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Waybill w = dieselWaybill();
    w.lit = dec(c.header);
    // Every type of diesel line is already present, so sync only changes litres and inserts
    // nothing. The petrol fill checks that other fuels are left out of the diesel sum.
    const Lines before = {stored(1, kDiesel, kStart, "0", 2), stored(3, kDiesel, kFill, "10", 3, 4),
                          stored(2, kDiesel, kFill, "20", 5), stored(4, kDiesel, kWrittenOff, "0"),
                          stored(5, kDiesel, kEnd, "0"),      stored(6, kPetrol, kFill, "15")};
    Lines lines = before;
    sync(w, lines);
    // Only diesel fills count toward the header; the petrol 15 is not included.
    EXPECT_EQ(sumOf(lines, kFill, kDiesel), dec(c.header));
    // The line with the smallest key takes a rise and gives first.
    EXPECT_EQ(lines[2].lit, dec(c.first));
    EXPECT_EQ(lines[1].lit, dec(c.second));
    // Changing its litres keeps its own typg and subdiv.
    EXPECT_EQ(lines[1].typg, 3);  // its own fill kind
    EXPECT_EQ(lines[1].subdiv, 4);
    EXPECT_EQ(lines[5], before[5]);  // other fuels untouched
    EXPECT_TRUE(planOf(before, lines).inserts.empty());
  }
}

TEST(FuelLines, SyncMakesTheMissingTypesWithTheStartLinesFillKind) {
  Waybill w = dieselWaybill();
  w.ostin = dec("12.5");
  w.lit = dec("40");
  w.fact = dec("30");
  w.ostout = dec("22.5");
  Lines lines = {stored(1, kDiesel, kStart, "12.5", 6)};
  // Only a start line exists. sync inserts a fill of 40 from LIT, a written-off line of 30 from
  // FACT and an end of 22.5 from OSTOUT. The start line matches OSTIN, so it is not updated.
  sync(w, lines);
  const Plan plan = planOf({stored(1, kDiesel, kStart, "12.5", 6)}, lines);
  EXPECT_TRUE(plan.updates.empty());
  ASSERT_EQ(plan.inserts.size(), 3u);
  for (const Line& l : plan.inserts) {
    // Each inserted line takes typg 6 from the diesel start line.
    EXPECT_EQ(l.typg, 6);
    EXPECT_EQ(l.driver, w.driver);
  }
  EXPECT_EQ(find(lines, kDiesel, kFill)->lit, dec("40"));
  EXPECT_EQ(find(lines, kDiesel, kWrittenOff)->lit, dec("30"));
  EXPECT_EQ(find(lines, kDiesel, kEnd)->lit, dec("22.5"));
}

TEST(FuelLines, BalanceRecomputesTheEndOrTheWrittenOffOfEveryFuel) {
  const Waybill w = dieselWaybill();
  // A fill of 40 with 12.5 at the start and 30 written off leaves 22.5; the end line is made
  // with the fill kind and subdivision of the diesel lines, not of the petrol line before them.
  Lines lines = {stored(1, kPetrol, kStart, "3", 7, 8), stored(2, kDiesel, kStart, "12.5", 2, 5),
                 stored(3, kDiesel, kFill, "40", 2, 5), stored(4, kDiesel, kWrittenOff, "30")};
  // An empty result means the balance was made; a value would be a refusal.
  ASSERT_FALSE(balance(w, lines, kEnd, false));
  const Line* end = find(lines, kDiesel, kEnd);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->lit, dec("22.5"));
  EXPECT_EQ(end->typg, 2);
  EXPECT_EQ(end->subdiv, 5);
  // The petrol start of 3 has no other petrol lines, so its new end line is also 3.
  EXPECT_EQ(find(lines, kPetrol, kEnd)->lit, dec("3"));

  // The written off follows instead: 12.5 + 40 - 22.5.
  lines[3].lit = dec("1");
  // Recomputed as 12.5 + 40 − 22.5 = 30.
  ASSERT_FALSE(balance(w, lines, kWrittenOff, false));
  EXPECT_EQ(find(lines, kDiesel, kWrittenOff)->lit, dec("30"));
  EXPECT_EQ(sumOf(lines, kWrittenOff, kDiesel), dec("30"));
}

TEST(FuelLines, BalanceNeverLeavesALineNegative) {
  const Waybill w = dieselWaybill();
  // 30 written off out of 5 in the tank: no end remainder can make it balance.
  const Lines before = {stored(1, kDiesel, kStart, "5"), stored(2, kDiesel, kWrittenOff, "30"),
                        stored(3, kDiesel, kEnd, "2")};
  Lines lines = before;
  // The end would have to be 5 − 30 = −25. The refusal carries the excess of 25, and the lines are
  // left unchanged.
  const std::optional<BalanceRefusal> refusal = balance(w, lines, kEnd, false);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(lines, before);
  EXPECT_EQ(refusal->excess, dec("25"));
  EXPECT_EQ(refusal->text(QStringLiteral("Дизтопливо")),
            QStringLiteral("Остатки ГСМ не сходятся: по топливу \"Дизтопливо\" списано больше, "
                           "чем было в баке и заправлено, на 25 л. Строки заправок не "
                           "изменены."));

  // Two end lines give up what they hold, from the first on, before any goes below zero.
  Lines two = {stored(1, kDiesel, kStart, "10"), stored(2, kDiesel, kEnd, "4"),
               stored(3, kDiesel, kEnd, "8"), stored(4, kDiesel, kWrittenOff, "3")};
  // The ends must total 10 − 3 = 7 but hold 12. The first end gives up its 4 and goes to 0, then
  // the second gives 1 and goes from 8 to 7.
  ASSERT_FALSE(balance(w, two, kEnd, false));
  EXPECT_EQ(two[1].lit, Decimal4());
  EXPECT_EQ(two[2].lit, dec("7"));
}

TEST(FuelLines, BalanceGivesLinesWithoutSubdivisionTheFuelsOwnWhenAsked) {
  const Waybill w = dieselWaybill();
  // Diesel is already balanced at 10 + 20 − 0 = 30 and petrol at 5 = 5, so only the subdivision
  // flag can change anything.
  const Lines before = {stored(1, kPetrol, kStart, "5", 1, 3), stored(2, kDiesel, kStart, "10"),
                        stored(3, kDiesel, kFill, "20", 1, 6), stored(4, kDiesel, kEnd, "30"),
                        stored(5, kDiesel, kWrittenOff, "0"),  stored(6, kPetrol, kEnd, "5")};
  Lines off = before;
  ASSERT_FALSE(balance(w, off, kEnd, false));
  EXPECT_EQ(off, before);  // balanced already, nothing asked
  Lines on = before;
  ASSERT_FALSE(balance(w, on, kEnd, true));
  // The diesel end and written-off lines take subdivision 6 from the diesel fill, while the diesel
  // start line stays at 0.
  EXPECT_EQ(on[1].subdiv, 0);  // a start line keeps its own
  EXPECT_EQ(on[3].subdiv, 6);
  EXPECT_EQ(on[4].subdiv, 6);
  EXPECT_EQ(on[5].subdiv, 3);  // each fuel from its own lines
}

TEST(FuelLines, WriteOffLeavesOneLineHoldingTheFact) {
  Waybill w = dieselWaybill();
  w.fact = dec("30");
  // No written-off line: one of 30 with the fill kind of the fuel's first line; the end follows.
  Lines none = {stored(1, kDiesel, kStart, "12.5", 4, 2), stored(2, kDiesel, kFill, "40")};
  // With no written-off line, one of FACT 30 is inserted using typg 4 of the first diesel line.
  // The balance then gives an end of 12.5 + 40 − 30 = 22.5.
  writeOff(w, none);
  ASSERT_FALSE(balance(w, none, kEnd, false));
  EXPECT_EQ(find(none, kDiesel, kWrittenOff)->lit, dec("30"));
  EXPECT_EQ(find(none, kDiesel, kWrittenOff)->typg, 4);
  EXPECT_EQ(find(none, kDiesel, kEnd)->lit, dec("22.5"));

  // Two written-off lines of the fuel become one; another fuel's stays.
  const Lines before = {stored(1, kDiesel, kStart, "40"), stored(2, kDiesel, kWrittenOff, "10"),
                        stored(3, kDiesel, kWrittenOff, "5"), stored(4, kPetrol, kWrittenOff, "1")};
  Lines two = before;
  writeOff(w, two);
  const Plan plan = planOf(before, two);
  EXPECT_EQ(plan.deletes, (std::vector<int>{2, 3}));
  ASSERT_EQ(plan.inserts.size(), 1u);
  EXPECT_EQ(plan.inserts[0].lit, dec("30"));

  // Exactly one: it is updated in place.
  Lines one = {stored(1, kDiesel, kStart, "40"), stored(2, kDiesel, kWrittenOff, "10")};
  writeOff(w, one);
  // With exactly one written-off line, it keeps its key and only its litres change.
  EXPECT_EQ(one[1].gsm, 2);
  EXPECT_EQ(one[1].lit, dec("30"));
}

TEST(FuelLines, AnEditedStartRemainderReachesTheHeader) {
  Waybill w = dieselWaybill();
  w.ostin = dec("12.5");
  Line start = stored(1, kDiesel, kStart, "12.5");
  start.normlit = dec("12.5");
  // Reports the diesel start litres only when they differ from the header's OSTIN. A petrol start
  // line is never reported.
  EXPECT_FALSE(editedStartRemainder(w, {start}));
  start.lit = dec("10");
  EXPECT_EQ(editedStartRemainder(w, {start}), dec("10"));
  w.ostin = dec("10");
  EXPECT_FALSE(editedStartRemainder(w, {start}));  // the header shows it already
  EXPECT_FALSE(editedStartRemainder(w, {stored(2, kPetrol, kStart, "3")}));
}

TEST(FuelLines, LeavingTheTabTakesFromTheLinesOnlyWhatIsZeroOrAskedFor) {
  Waybill w = dieselWaybill();
  const Lines lines = {stored(1, kDiesel, kStart, "12.5"), stored(2, kDiesel, kFill, "40"),
                       stored(3, kDiesel, kEnd, "22.5"), stored(4, kPetrol, kFill, "9")};
  w.ostin = dec("12.5");
  w.ostout = dec("22.5");

  // With a header LIT of 0, the diesel fill of 40 is taken with no question. The petrol fill of 9
  // is not counted, and OSTIN already matches 12.5.
  HeaderFromLines h = compareOnLeave(w, lines, false);  // LIT 0: taken without a question
  EXPECT_EQ(h.lit, dec("40"));
  EXPECT_FALSE(h.ostin);
  EXPECT_TRUE(h.warnings.isEmpty());

  w.lit = dec("35");
  // A header LIT of 35 differs from the lines' 40, so the header is kept and a warning is given.
  // Passing true takes the 40 instead.
  h = compareOnLeave(w, lines, false);
  EXPECT_FALSE(h.changesHeader());
  EXPECT_EQ(h.warnings,
            QStringList{QStringLiteral("Данные по выдаче заправок не совпадают с данными в п/л")});
  EXPECT_EQ(compareOnLeave(w, lines, true).lit, dec("40"));

  // Only start lines: nothing to compare.
  EXPECT_FALSE(compareOnLeave(w, {stored(1, kDiesel, kStart, "1")}, true).changesHeader());
}

TEST(FuelLines, TotalsAndTexts) {
  const Lines lines = {stored(1, kDiesel, kFill, "40"), stored(2, kPetrol, kFill, "2.25")};
  // The total covers fills of every fuel: 40 + 2.25.
  EXPECT_EQ(total(lines, kFill), dec("42.25"));
  // With no end lines the result is empty rather than zero.
  EXPECT_FALSE(total(lines, kEnd));
  EXPECT_EQ(typeText(kWrittenOff), QStringLiteral("списано"));
  // The same type is labelled differently in the journal text and in the editor text.
  EXPECT_EQ(editorTypeText(kWrittenOff), QStringLiteral("расход"));
}

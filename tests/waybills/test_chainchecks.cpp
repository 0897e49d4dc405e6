/*
 * Tests the fuel chain checks: a header against the sums of its lines, and each waybill against
 * the one before it on the same vehicle. That second comparison is made by header balances and by
 * line sums. It also tests reading a period from the database. The pure cases build Waybill,
 * LineSums and Previous values by hand. The fixture writes waybills and lines, then calls
 * chainchecks::read, whose waybills and previousOfFirst feed headerChain directly.
 */
#include "platform/database.h"
#include "platform/query.h"
#include "support/fuelchainfixture.h"
#include "waybills/checks/chainchecks.h"

#include <gtest/gtest.h>

namespace {

using chainchecks::LineSums;
using chainchecks::Previous;
using chainchecks::Waybill;

// Parses a comma-decimal literal; callers pass only valid text, since the optional is
// dereferenced.
Decimal4 dec(const char* text) {
  return *Decimal4::parse(QString::fromUtf8(text));
}

Waybill waybill(int key, int car, const char* ostin, const char* ostout) {
  Waybill w;
  w.roadlist = key;
  w.car = car;
  w.number = QString::number(key);
  w.ostin = dec(ostin);
  w.ostout = dec(ostout);
  return w;
}

// Gives the keys of any rows that carry a waybill, in the order returned.
QList<int> keysOf(const auto& rows) {
  QList<int> keys;
  for (const auto& r : rows) keys << r.waybill.roadlist;
  return keys;
}

TEST(ChainChecks, HeaderAgainstLinesComparesWholeLitresOfTheOwnFuel) {
  // Whole litres drop the fraction. The header of 12,7, 10 filled, 20 consumed and 2,7 reads 12,
  // 10, 20, 2. Own-fuel lines of 12,2, 10, 2,9 and 20 read the same, so this waybill matches.
  Waybill w = waybill(1, 1, "12,7", "2,7");
  w.lit = dec("10");
  w.fact = dec("20");
  LineSums s;
  s.ownFuel = {dec("12,2"), dec("10"), dec("2,9"), dec("20")};   // start, filled, end, consumed
  s.allFuels = {dec("17,2"), dec("10"), dec("7,9"), dec("20")};  // and 5 l of oil
  Waybill broken = w;
  broken.roadlist = 2;
  LineSums less = s;
  // 9,99 drops to 9 against the header's 10, so only waybill 2 is listed, and only column 1, the
  // filled amount, differs. The oil in allFuels plays no part.
  less.ownFuel[1] = dec("9,99");
  const QList<chainchecks::HeaderLinesRow> rows =
      chainchecks::headerAgainstLines({w, broken}, {{1, s}, {2, less}});
  ASSERT_EQ(keysOf(rows), QList<int>{2});
  EXPECT_EQ(rows[0].header, (std::array<qint64, 4>{12, 10, 20, 2}));
  EXPECT_EQ(rows[0].lines, (std::array<qint64, 4>{12, 9, 20, 2}));
  EXPECT_FALSE(rows[0].differs(0));
  EXPECT_TRUE(rows[0].differs(1));
}

TEST(ChainChecks, TheChainsCompareEachWaybillWithTheOneBefore) {
  // Vehicle 1: its predecessor outside the period ended with 40,5; vehicle 2 has none.
  const QList<Waybill> waybills = {
      waybill(11, 1, "40,5", "40,49"),  // equal to the predecessor outside the period
      waybill(12, 1, "40,5", "7"),      // 40,49 before it: a break
      waybill(13, 1, "7", "3"),         // equal
      waybill(21, 2, "9", "9"),         // first of its vehicle, nothing before: never a break
      waybill(22, 2, "8", "8"),         // 9 before it
  };
  Previous outside;
  outside.roadlist = 5;
  outside.number = QStringLiteral("5");
  outside.ostout = dec("40,5");
  outside.endLines = dec("40,5");
  const QHash<int, Previous> previous = {{1, outside}};

  // Headers compare exactly. 11 starts at 40,5, as the outside predecessor ended, while 12 starts
  // at 40,5 after 11's 40,49 and breaks. 13 follows 12's 7 and 21 has nothing before it. 22 starts
  // at 8 after 21's 9 and breaks.
  const QList<chainchecks::HeaderChainRow> headers = chainchecks::headerChain(waybills, previous);
  EXPECT_EQ(keysOf(headers), (QList<int>{12, 22}));
  EXPECT_EQ(headers[0].previous.number, QStringLiteral("11"));
  EXPECT_EQ(headers[0].previous.ostout.toShortString(), QStringLiteral("40,49"));

  // The lines: whole litres, so 12,7 after 12,2 passes; all fuels on both sides.
  QHash<int, LineSums> sums;
  // Only the start, index 0, and the end, index 2, of allFuels matter to the line chain.
  auto set = [&](int key, const char* start, const char* end) {
    sums[key].allFuels[0] = dec(start);
    sums[key].allFuels[2] = dec(end);
  };
  set(11, "40,9", "12,2");
  set(12, "12,7", "5");
  set(13, "6", "0");
  set(21, "3", "3");
  set(22, "3", "1");
  // In whole litres, 11 starts at 40 after the outside 40,5 and 12 starts at 12 after 12,2. 21 has
  // nothing before it, and 22 starts at 3 after 3. Only 13 breaks, starting at 6 after 12's end of
  // 5.
  const QList<chainchecks::LinesChainRow> lines = chainchecks::linesChain(waybills, sums, previous);
  EXPECT_EQ(keysOf(lines), QList<int>{13});
  EXPECT_EQ(lines[0].start, 6);
  EXPECT_EQ(lines[0].prevEnd, 5);
  EXPECT_EQ(lines[0].previous.number, QStringLiteral("12"));
}

class ChainChecksData : public testsupport::FuelChainFixture {
 protected:
  ChainChecksData() {
    for (const char* s : {
             "insert into AVMARK (MARK, NAME) values (1, 'КАМАЗ-5511')",
             "insert into AVFUEL (FUEL, NAME) values (1, 'ДТ')",
             "insert into AVFUEL (FUEL, NAME) values (2, 'Масло М-8')",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK) values (1, 0, 'А111АА', 1)",
             "insert into AVCAR (CAR, DISMISS, STNUMBER, MARK) values (2, 0, 'В222ВВ', NULL)",
         })
      run(QString::fromUtf8(s));
  }

  // Reads through a read-only transaction; car 0 reads every vehicle, as the May read returns both
  // 1 and 2.
  chainchecks::Data read(const QDate& from, const QDate& to, int car = 0) {
    db::Transaction tr(base_.db(), db::Transaction::Access::ReadOnly);
    return chainchecks::read(base_.db(), tr, {from, to, car, {}});
  }
};

TEST_F(ChainChecksData, ReadsThePeriodInTheEditorsChainOrder) {
  waybill(10, 1, "2024-04-30", 8, 0, "0", "40.5");
  line(10, 1, 2, "40.5");
  line(10, 2, 2, "5");
  // Same day: 08:30 comes after 08:05 although its key is smaller, and after 8 o'clock sharp.
  waybill(12, 1, "2024-05-02", 8, 30, "40.5", "30");
  waybill(13, 1, "2024-05-02", 8, 5, "40.5", "40.5");
  waybill(11, 1, "2024-05-02", 8, 0, "40.5", "40.5");
  // Waybill 11's lines: fuel 1 starts at 12,7 and fuel 2 adds 5, so all fuels start at 17,7; fuel
  // 2 ends at 1.
  line(11, 1, 0, "12.7");
  line(11, 2, 0, "5");
  line(11, 2, 2, "1");
  waybill(20, 2, "2024-05-03", 9, 0, "0", "0");
  waybill(30, 1, "2024-06-01", 8, 0, "30", "30");

  const chainchecks::Data may = read(QDate(2024, 5, 1), QDate(2024, 5, 31));
  QList<int> keys;
  for (const Waybill& w : may.waybills) keys << w.roadlist;
  // Same-day waybills come in departure order, 08:00, 08:05, 08:30, not in key order, and then 20
  // on the next day.
  EXPECT_EQ(keys, (QList<int>{11, 13, 12, 20}));
  EXPECT_EQ(may.waybills[3].stnumber, QStringLiteral("В222ВВ")) << "a vehicle without a mark";
  EXPECT_EQ(may.sums.value(11).ownFuel[0], dec("12,7"));
  EXPECT_EQ(may.sums.value(11).allFuels[0], dec("17,7"));
  EXPECT_EQ(may.sums.value(11).allFuels[2], dec("1"));
  ASSERT_TRUE(may.previousOfFirst.contains(1));
  EXPECT_EQ(may.previousOfFirst[1].roadlist, 10);
  EXPECT_EQ(may.previousOfFirst[1].number, QStringLiteral("N10"));
  EXPECT_EQ(may.previousOfFirst[1].ostout, dec("40,5"));
  // Waybill 10's lines end with 40,5 of fuel 1 and 5 of fuel 2, 45,5 in all, while its header ends
  // at 40,5.
  EXPECT_EQ(may.previousOfFirst[1].endLines, dec("45,5"));
  EXPECT_FALSE(may.previousOfFirst.contains(2));

  // The chain of the headers breaks between 13 (08:05, ends 40,5) and 12 (08:30) only if the
  // order ignores minutes; in the editor's order it holds, and 12 ends 30 before June's 30.
  EXPECT_TRUE(chainchecks::headerChain(may.waybills, may.previousOfFirst).isEmpty());

  // One day for vehicle 1: its predecessor is 12, last in the editor's order, although 13 has the
  // larger key.
  const chainchecks::Data one = read(QDate(2024, 6, 1), QDate(2024, 6, 1), 1);
  ASSERT_EQ(one.waybills.size(), 1);
  EXPECT_EQ(one.previousOfFirst.value(1).roadlist, 12) << "the last of May in the chain";

  // A period without waybills gives no predecessors either.
  const chainchecks::Data empty = read(QDate(2024, 7, 1), QDate(2024, 7, 31));
  EXPECT_TRUE(empty.waybills.isEmpty());
  EXPECT_TRUE(empty.previousOfFirst.isEmpty());
}

}  // namespace

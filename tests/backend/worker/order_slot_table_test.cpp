// Order slots, the order-sys-id index and the frozen buckets: reservation and return of closing
// volume, orders whose references share a home slot (16,384 apart, or equal in two sessions), outside
// orders, the audit, and the bounds of both tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backend/worker/order_slot_table.h"
#include "shared/records/contract_trade_info.h"

namespace {

// Drives an OrderSlotTable through the life of orders and checks three things that must agree: the
// slot of each order, the index from exchange sys id to slot, and the per-contract bucket of
// reserved closing volume. Registering an order takes a slot and, for a close, adds its lots to a
// bucket counter; trades release part of them and finishing releases the rest, frees the slot and
// drops its index cell. Orders are identified by reference, front and session together, so most
// tests keep the last two at these constants.
constexpr int32_t kFront = 1, kSession = 7;

struct SlotFixture : ::testing::Test {
  SlotFixture() {
    table.setLogSink([this](const char* line) { lines.emplace_back(line); });
  }
  // Registers an order by numeric reference, turned into the decimal text the table expects. A
  // null info means the fixture's contract, so a test that needs an order without a contract must
  // call registerOrderSlot itself.
  OrderSlot* reg(uint64_t ref, int side, int volume, int offset, bool inFlight = false, int32_t session = kSession,
                 ContractTradeInfo* info = nullptr, const char* code = "rb2410") {
    const std::string text = std::to_string(ref);
    return table.registerOrderSlot(text.c_str(), kFront, session, 0, nullptr, info ? info : &contract, code, side,
                                   volume, inFlight, offset);
  }
  // Returns a reference to the live counters, which change with the next call on the table. It is
  // used before any order is registered, so findFrozenBucket has to supply a bucket for a new code
  // too.
  const FrozenBucket& bucket(const char* code = "rb2410") { return *table.findFrozenBucket(code); }
  bool logged(const char* prefix) const {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

  ContractTradeInfo contract{};
  OrderSlotTable table;
  std::vector<std::string> lines;
};

// The slot and the bucket fall together: 5, then 3 after a trade of 2. Asking for 10 returns just
// the 3 still held, so a doubled or oversized trade report cannot take volume reserved by other
// orders out of the bucket.
TEST_F(SlotFixture, CloseYesterdayVolumeIsReservedReturnedByTradesAndByTheEnd) {
  OrderSlot* s = reg(1215000001, -1, 5, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(bucket().yL, 5);
  EXPECT_EQ(s->frozen, 5);
  EXPECT_TRUE(logged("[FROZEN+] rb2410 dir=-1 off=3 预扣=5 桶 0→5"));
  table.releaseFrozenVolume(*s, 2);
  EXPECT_EQ(bucket().yL, 3);
  EXPECT_EQ(s->frozen, 3);
  table.releaseFrozenVolume(*s, 10);  // more than it holds: only what it holds
  EXPECT_EQ(bucket().yL, 0);
  EXPECT_EQ(s->frozen, 0);
  table.releaseFrozenVolume(*s, 1);
  EXPECT_EQ(bucket().yL, 0) << "never below 0";
}

// Side -1 goes to tL for offsets 1 and 2 and to yL for offset 3; side +1 goes to tS and yS in the
// same way. Offset 0 reserves nothing.
TEST_F(SlotFixture, CountersFollowSideAndOffset) {
  struct Case {
    int side, offset;
    int32_t FrozenBucket::*counter;
  } cases[] = {
      {-1, 1, &FrozenBucket::tL}, {-1, 2, &FrozenBucket::tL}, {-1, 3, &FrozenBucket::yL},
      {+1, 1, &FrozenBucket::tS}, {+1, 2, &FrozenBucket::tS}, {+1, 3, &FrozenBucket::yS},
  };
  uint64_t ref = 100;
  for (const Case& c : cases) {
    // A copy, not a reference, since the comparison needs the counters as they were before the
    // registration.
    const FrozenBucket before = bucket();
    OrderSlot* s = reg(++ref, c.side, 2, c.offset);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bucket().*c.counter, before.*c.counter + 2) << "side " << c.side << " offset " << c.offset;
    table.finishOrderSlot(*s);
    EXPECT_EQ(bucket().*c.counter, before.*c.counter) << "the end returns it";
  }
  OrderSlot* open = reg(++ref, +1, 3, 0);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->frozen, 0) << "an opening order reserves nothing";
}

TEST_F(SlotFixture, ReferencesSharingAHomeSlotNeverEvictEachOther) {
  // The three references differ by multiples of the table size, so they lead to the same home slot
  // and all but the first must settle elsewhere.
  const uint64_t a = 1215000005, b = a + kOrderSlotCount, c = a + 2 * kOrderSlotCount;
  OrderSlot* sa = reg(a, -1, 4, 1, true);
  OrderSlot* sb = reg(b, -1, 1, 1, true);
  OrderSlot* sc = reg(a, -1, 2, 1, true, kSession + 1);  // same reference, another session
  OrderSlot* sd = reg(c, +1, 1, 0, true);
  ASSERT_TRUE(sa && sb && sc && sd);
  EXPECT_NE(sa, sb);
  EXPECT_NE(sa, sc);
  // 4 + 1 + 2 lots; the fourth order is an opening one and adds none. If one order had evicted
  // another, its reserved lots would be missing or stranded here.
  EXPECT_EQ(bucket().tL, 7) << "all three closing orders hold their volume";
  EXPECT_EQ(bucket().sellsInFlight, 3);
  EXPECT_EQ(bucket().buysInFlight, 1);
  EXPECT_TRUE(table.hasOppositeInFlight("rb2410", +1));
  EXPECT_TRUE(table.hasOppositeInFlight("rb2410", -1));
  EXPECT_EQ(table.findOrderSlot(std::to_string(b).c_str(), kFront, kSession), sb);
  EXPECT_EQ(table.findOrderSlot(std::to_string(a).c_str(), kFront, kSession + 1), sc);

  table.finishOrderSlot(*sa);
  EXPECT_EQ(table.findOrderSlot(std::to_string(a).c_str(), kFront, kSession), nullptr);
  // Freeing sa leaves a gap in the chain of colliding orders. A search that stopped at the gap
  // would lose sb and sd although both are still working.
  EXPECT_EQ(table.findOrderSlot(std::to_string(b).c_str(), kFront, kSession), sb) << "found past the freed slot";
  EXPECT_EQ(table.findOrderSlot(std::to_string(c).c_str(), kFront, kSession), sd);
  EXPECT_EQ(bucket().tL, 3);
  EXPECT_EQ(bucket().sellsInFlight, 2);
  // Ends only the in-flight mark: sd keeps its slot, so three slots stay live, but with no buy in
  // flight a sell no longer meets an opposite order.
  table.clearInFlight(*sd);
  EXPECT_FALSE(table.hasOppositeInFlight("rb2410", -1));
  EXPECT_EQ(table.liveSlots(), 3u);
}

// The same reference, front and session lead back to the same slot. Its first 3 lots must be
// returned before the new 2 are reserved, or the bucket would show 5, and the in-flight count must
// stay at 1 instead of growing to 2.
TEST_F(SlotFixture, ReRegisteringAnOrderReturnsWhatItHeldAndClearsItsSysId) {
  OrderSlot* s = reg(1215000009, -1, 3, 1, true);
  const uint32_t n = static_cast<uint32_t>(table.slotNumber(s));
  table.indexOrderSysId("  SYS-OLD", "SHFE", n);
  ASSERT_EQ(table.findSlotByOrderSysId("  SYS-OLD", "SHFE"), s);
  OrderSlot* again = reg(1215000009, -1, 2, 1, true);
  EXPECT_EQ(again, s);
  EXPECT_EQ(bucket().tL, 2) << "the first registration's 3 lots went back";
  EXPECT_EQ(bucket().sellsInFlight, 1);
  EXPECT_EQ(table.findSlotByOrderSysId("  SYS-OLD", "SHFE"), nullptr) << "the old sys id no longer finds it";
  EXPECT_EQ(s->orderSysId[0], '\0');
}

// The exchange is part of the key, as two exchanges may issue the same sys id. Valid slot numbers
// run from 0 to kOrderSlotCount - 1, so the count itself is the first one refused.
TEST_F(SlotFixture, SysIdsFindTheirSlotsByExchangeToo) {
  OrderSlot* s = reg(42, +1, 1, 0);
  table.indexOrderSysId("777", "SHFE", static_cast<uint32_t>(table.slotNumber(s)));
  EXPECT_EQ(table.findSlotByOrderSysId("777", "SHFE"), s);
  EXPECT_EQ(table.findSlotByOrderSysId("777", "DCE"), nullptr);
  EXPECT_EQ(table.findSlotByOrderSysId("", "SHFE"), nullptr);
  table.indexOrderSysId("778", "SHFE", kOrderSlotCount);  // out of range: ignored
  EXPECT_EQ(table.findSlotByOrderSysId("778", "SHFE"), nullptr);
  table.finishOrderSlot(*s);
  EXPECT_EQ(table.findSlotByOrderSysId("777", "SHFE"), nullptr) << "freeing deletes the index cell";
}

TEST_F(SlotFixture, TheThirtyThirdCollidingSysIdIsDroppedAndCounted) {
  // Sys ids whose home cell is the same.
  std::vector<std::string> ids;
  const char* first = "C0";
  // Repeats the index's own choice of home cell: hash the id and mask it with the cell count less
  // one. The exchange does not enter the hash; if either rule changes in the table, the ids found
  // here no longer collide.
  const uint32_t home = static_cast<uint32_t>(hashBytes(first, 2)) & (kSysIdIndexCells - 1);
  ids.emplace_back(first);
  for (int i = 1; ids.size() < 33; ++i) {
    char t[21];
    std::snprintf(t, sizeof t, "C%d", i);
    if ((static_cast<uint32_t>(hashBytes(t, std::strlen(t))) & (kSysIdIndexCells - 1)) == home) ids.emplace_back(t);
  }
  std::vector<OrderSlot*> slots;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    OrderSlot* s = reg(5000 + i, +1, 1, 0);
    table.indexOrderSysId(ids[i].c_str(), "DCE", static_cast<uint32_t>(table.slotNumber(s)));
    slots.push_back(s);
  }
  // The first 32 ids fill the cells a search may visit, so the last of them, ids[31], is still
  // found. The one after it gets no cell, but its order keeps its slot and can be found by
  // reference.
  EXPECT_EQ(table.sysIdIndexOverflowCount(), 1u);
  EXPECT_EQ(table.findSlotByOrderSysId(ids[31].c_str(), "DCE"), slots[31]);
  EXPECT_EQ(table.findSlotByOrderSysId(ids[32].c_str(), "DCE"), nullptr);
}

TEST_F(SlotFixture, OutsideClosingOrderWithoutContractReservesNothing) {
  // Calls the table directly because reg would replace the null contract with the fixture's.
  OrderSlot* s = table.registerOrderSlot("99", kFront, kSession, 0, nullptr, nullptr, "ag2412", -1, 4, false, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frozen, 0);
  EXPECT_TRUE(logged("[FROZEN] [!!] 平仓单无合约信息, 可平量预扣跳过 ref=99 offset=1 vol=4"));
  // peekFrozenBucket is used here since it reports an absent bucket as null, where bucket() would
  // dereference the result.
  EXPECT_EQ(table.peekFrozenBucket("ag2412"), nullptr) << "no bucket was touched";
}

// Of 5 reserved lots the trade returns 2 and the end returns the other 3, which leaves nothing for
// the audit to object to.
TEST_F(SlotFixture, AnOutsideOrderCancelledAfterAPartFillFreesItsSlotWithNothingLeft) {
  OrderSlot* s = reg(123456, -1, 5, 1);
  table.indexOrderSysId("OUT-1", "SHFE", static_cast<uint32_t>(table.slotNumber(s)));
  table.releaseFrozenVolume(*s, 2);  // a trade of 2 lots
  table.finishOrderSlot(*s);         // cancelled: the rest comes back with the slot
  EXPECT_EQ(bucket().tL, 0);
  EXPECT_EQ(table.liveSlots(), 0u);
  EXPECT_EQ(table.findOrderSlot("123456", kFront, kSession), nullptr);
  EXPECT_EQ(table.auditFrozenBuckets("periodic", nullptr), 0);
}

TEST_F(SlotFixture, AuditReportsABucketNoWorkingOrderExplains) {
  OrderSlot* s = reg(77, -1, 4, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(table.auditFrozenBuckets("periodic", nullptr), 0);
  // Breaks the agreement on purpose: the slot now claims 0 while the bucket still holds 4. The
  // audit adds up the slots anew and returns the number of buckets that differ; the report pointer
  // may be null.
  s->frozen = 0;  // a return that was missed
  std::string report;
  EXPECT_EQ(table.auditFrozenBuckets("periodic", &report), 1);
  EXPECT_NE(report.find("[FROZEN-AUDIT] [!!] periodic 合约=rb2410 池(tL=4 tS=0 yL=0 yS=0) ≠ 路由重算(tL=0 tS=0 yL=0 yS=0)"),
            std::string::npos)
      << report;
}

// Consecutive references fill the table without a gap. One more is refused with null and counted,
// instead of pushing out an order that is still working.
TEST_F(SlotFixture, AFullTableRefusesAndCountsButKeepsEveryWorkingOrder) {
  const uint64_t base = 1215000000;
  for (uint32_t i = 0; i < kOrderSlotCount; ++i) ASSERT_NE(reg(base + i, +1, 1, 0), nullptr) << i;
  EXPECT_EQ(reg(base + kOrderSlotCount, +1, 1, 0), nullptr);
  EXPECT_EQ(table.slotTableFullCount(), 1u);
  for (uint32_t i = 0; i < kOrderSlotCount; i += 997)
    EXPECT_NE(table.findOrderSlot(std::to_string(base + i).c_str(), kFront, kSession), nullptr) << i;
  table.finishOrderSlot(*table.findOrderSlot(std::to_string(base + 3).c_str(), kFront, kSession));
  // This reference shares its home slot with base, which is taken, so it has to reach the slot
  // just freed by base + 3, the only empty one in the table.
  EXPECT_NE(reg(base + kOrderSlotCount, +1, 1, 0), nullptr) << "a freed slot takes the next order";
}

// 0 stands for "no number", so the reference "0" cannot be told from unusable text. Leading blanks
// are skipped, but one stray character voids the whole reference rather than cutting it to 12.
TEST(OrderRefNumber, ReadsDecimalReferencesOnly) {
  EXPECT_EQ(orderRefNumber("1215000001"), 1215000001u);
  EXPECT_EQ(orderRefNumber("  42"), 42u);
  EXPECT_EQ(orderRefNumber(""), 0u);
  EXPECT_EQ(orderRefNumber(nullptr), 0u);
  EXPECT_EQ(orderRefNumber("12a"), 0u);
  EXPECT_EQ(orderRefNumber("0"), 0u);
}

}  // namespace

// Message volume per contract: counting each report once per kind, the limits a contract starts with
// (CFFEX stricter, kept when the table is applied), the 80 % warning, the refusal text, and the
// rollover of the trading day.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/worker/message_volume.h"
#include "shared/records/qk_trade_records.h"

namespace {

// Feeds order reports into a MessageVolumeBook and checks the counters, limits, warnings and
// writes that come out. The fixture's four sinks collect the book's output in vectors, so a test
// can compare exactly what was emitted, warned, traced or written. Counting depends on state kept
// outside the book: each Leg holds the flags of one order and must be passed again with each later
// report of that order. Limits are set per contract when its record is created and replaced when a
// table is applied; flush writes changed records and starts the new day.
constexpr int kShfe = 1, kCffex = 3;

struct Book : ::testing::Test {
  Book() {
    MessageVolumeBook::Sinks s;
    s.emit = [this](const WorkerMessageVolume& r) { emitted.push_back(r); };
    s.warn = [this](const char* t) { warnings.emplace_back(t); };
    s.trace = [this](const char* t) { traces.emplace_back(t); };
    s.write = [this](const char* day, const WorkerMessageVolume& r) { writes.emplace_back(std::string(day) + ":" + r.contract); };
    book.setSinks(std::move(s));
  }
  // One order's "already counted" flags. The book writes through pointers to them, so reusing a
  // Leg means another report of the same order, and a fresh Leg means a new order.
  struct Leg {
    uint8_t order = 0, fill = 0, cancel = 0;
  };
  void report(Leg& leg, const char* code, int32_t status, bool opens = true, bool immediate = false, int ex = kShfe) {
    QKOrderData o;
    std::memset(&o, 0, sizeof o);
    std::strcpy(o.InstrumentID, code);
    o.status = status;
    book.countOrder(o, ex, {&leg.order, &leg.fill, &leg.cancel, opens, immediate});
  }

  MessageVolumeBook book;
  std::vector<WorkerMessageVolume> emitted;
  std::vector<std::string> warnings, traces, writes;
};

// Three events come from five reports: a's acceptance, a's cancel, and b's full fill. The part
// fill changes no counter, and b's repeated report finds its flags set. Since b was never reported
// as accepted, its first AllTraded counts both the order and the fill.
TEST_F(Book, EachReportCountsOncePerKind) {
  Leg a;
  report(a, "rb2410", order_status::Accepted);
  report(a, "rb2410", order_status::PartTraded);
  report(a, "rb2410", order_status::PartCancelled, /*opens=*/false);
  Leg b;
  report(b, "rb2410", order_status::AllTraded);
  report(b, "rb2410", order_status::AllTraded);
  const WorkerMessageVolume* r = book.find("rb2410");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->order_count, 2);
  EXPECT_EQ(r->cancel_close_count, 1);
  EXPECT_EQ(r->cancel_open_count, 0);
  EXPECT_EQ(r->filled_order_count, 1);
  EXPECT_EQ(emitted.size(), 3u) << "an event per report that changed a counter";
  Leg rejected;
  report(rejected, "rb2410", order_status::Rejected);
  EXPECT_EQ(r->order_count, 2) << "a rejected order never reached the exchange";
}

// The only report is the cancel, so it must count the order too, as the acceptance never arrived
// separately.
TEST_F(Book, AnImmediateOpeningOrderCancelledCountsAsFillAndKillCancel) {
  Leg a;
  report(a, "ag2412", order_status::Cancelled, /*opens=*/true, /*immediate=*/true);
  const WorkerMessageVolume* r = book.find("ag2412");
  EXPECT_EQ(r->order_count, 1);
  EXPECT_EQ(r->cancel_open_count, 1);
  EXPECT_EQ(r->cancel_fak_count, 1);
}

// The record pointers are read again after another contract is added and two tables are applied,
// so records must keep their address.
TEST_F(Book, StartingLimitsAndTheLimitTable) {
  const WorkerMessageVolume* shfe = book.record("rb2410", kShfe);
  const WorkerMessageVolume* cffex = book.record("IF2412", kCffex);
  EXPECT_EQ(shfe->info_limit, 3800);
  EXPECT_EQ(shfe->fak_cancel_limit, 380);
  EXPECT_EQ(shfe->cancel_limit, 0);
  EXPECT_EQ(cffex->info_limit, 1000);
  EXPECT_EQ(cffex->cancel_limit, 450);

  ContractLimitSetting other{};
  std::strcpy(other.contract, "ag2412");
  other.order_limit = 5;
  other.info_limit = 99;
  // The callback tells the book each contract's exchange. With no "default" row in the table,
  // IF2412 falls back to the CFFEX limits rather than to 3800.
  book.applyLimits({other}, [](const char* code) { return std::strncmp(code, "IF", 2) == 0 ? kCffex : kShfe; });
  EXPECT_EQ(cffex->info_limit, 1000) << "CFFEX keeps its stricter limits";
  EXPECT_EQ(cffex->cancel_limit, 450);
  EXPECT_EQ(book.find("ag2412")->order_limit, 5);
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces.back(), "[信息量] 上限表已应用: default=无(硬缺省3800) 具体行=1");

  ContractLimitSetting all{};
  std::strcpy(all.contract, "default");
  all.info_limit = 2000;
  // A new table replaces the old one entirely: ag2412 has no row of its own any more, so its order
  // limit of 5 goes back to 0. The zero cancel limit of the default row likewise replaces the 450
  // of CFFEX.
  book.applyLimits({all}, nullptr);
  EXPECT_EQ(cffex->info_limit, 2000) << "the account's own row for all contracts wins";
  EXPECT_EQ(cffex->cancel_limit, 0);
  EXPECT_EQ(book.find("ag2412")->order_limit, 0);
  EXPECT_EQ(traces.back(), "[信息量] 上限表已应用: default=有 具体行=0");
}

TEST_F(Book, TheWarningComesOnceAtEightyPercent) {
  // One Leg per order, as a shared one would count only once. 80 % of 3800 is 3040, so 3039
  // reports stay silent and the next one warns.
  std::vector<Leg> legs(3040);
  for (int i = 0; i < 3039; ++i) report(legs[i], "rb2410", order_status::Accepted);
  EXPECT_TRUE(warnings.empty());
  report(legs[3039], "rb2410", order_status::Accepted);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "rb2410 信息量已达80% (3040/3800)");
  Leg more;
  report(more, "rb2410", order_status::Accepted);
  EXPECT_EQ(warnings.size(), 1u);
}

// checkLimits returns true when the order is to be refused. Opening and closing cancels add up
// against the one limit: 1 + 1 reaches 2, and reaching it is enough.
TEST_F(Book, AReachedLimitRefusesWithItsName) {
  ContractLimitSetting row{};
  std::strcpy(row.contract, "rb2410");
  row.cancel_limit = 2;
  book.applyLimits({row}, nullptr);
  std::string text;
  EXPECT_FALSE(book.checkLimits("rb2410", kShfe, &text));
  Leg a, b;
  report(a, "rb2410", order_status::Cancelled);
  report(b, "rb2410", order_status::Cancelled, false);
  EXPECT_TRUE(book.checkLimits("rb2410", kShfe, &text));
  EXPECT_EQ(text, "rb2410 撤单超限(2/2), 放宽合约风控限额后可继续开平仓");
  EXPECT_FALSE(book.checkLimits("", kShfe, &text)) << "no record: nothing to refuse";
  ASSERT_EQ(book.activeRows().size(), 1u);
  EXPECT_EQ(book.activeRows()[0].limitReached, 1);
  // Two orders and two cancels make 4 messages.
  EXPECT_EQ(book.activeRows()[0].total, 4);
}

// flush returns true only when the day changes. Writes go from 1 to 3 at the rollover because the
// untouched ag2412 is written as well; the counters are cleared only after that, and the record
// itself stays.
TEST_F(Book, DirtyRecordsAreWrittenAndARolloverWritesAllThenClears) {
  book.setTradingDay("20240610");
  Leg a;
  report(a, "rb2410", order_status::Accepted);
  book.record("ag2412", kShfe);  // untouched
  EXPECT_FALSE(book.flush("20240610"));
  EXPECT_EQ(writes, (std::vector<std::string>{"20240610:rb2410"}));
  EXPECT_FALSE(book.flush("20240610"));
  EXPECT_EQ(writes.size(), 1u) << "nothing changed since";
  EXPECT_TRUE(book.flush("20240611"));
  EXPECT_EQ(writes.size(), 3u) << "a rollover writes every record with the old day";
  EXPECT_EQ(writes[1], "20240610:rb2410");
  EXPECT_EQ(book.find("rb2410")->order_count, 0);
}

// The return value is the number of rows taken over, and the exchange lookup may be null.
TEST_F(Book, RestoreSetsTheStoredCounters) {
  MessageVolumeRecord row;
  std::strcpy(row.contract, "rb2410");
  row.order_count = 7;
  row.cancel_close_count = 2;
  row.query_count = 1;
  EXPECT_EQ(book.restore({row}, nullptr), 1);
  const WorkerMessageVolume* r = book.find("rb2410");
  EXPECT_EQ(r->order_count, 7);
  EXPECT_EQ(r->cancel_close_count, 2);
  EXPECT_EQ(r->query_count, 1);
}

}  // namespace

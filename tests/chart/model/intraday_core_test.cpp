/*
 * Tests the path of a market tick into the intraday view. CTPDomCore filters ticks by instrument
 * and session, classifies each against the quote before it and pushes a record into a
 * DomTickQueue, a ring that drops its oldest entry when full. TickAverages then reads that ring
 * and writes its results into vectors indexed by ring slot, leaving the records as they are. The
 * registry keeps cores by contract code so that their ticks survive a chart that closes. Tests
 * swap the core's session reader before the first tick, which decides whether the time of day
 * filters anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "chart/engine/plot/dom_tick_queue.h"
#include "chart/model/dom/ctp_dom_core.h"
#include "chart/model/dom/dom_core_registry.h"
#include "chart/model/dom/session_descriptor.h"
#include "chart/model/dom/tick_averages.h"
#include "chart/model/dom/tick_class.h"
#include "contract/zr_contract.h"
#include "transport/proxy/contract_list_fields.h"

namespace {

using chart::engine::DomTickQueue;
using chart::engine::DomTickRecord;
using namespace chart::model;

constexpr int64_t kChinaDay = 1718582400 - 28800;  // 2024-06-17 00:00 China time, in UTC seconds

// The arguments v and d are the changes in traded volume and in open interest since the tick
// before. The struct starts zeroed and the copy stops one byte short, so the code stays terminated
// even when it is cut.
QKTick tickOf(const char* code, int64_t seconds, double last, double bid = 0, double ask = 0, int32_t v = 0,
              int32_t d = 0) {
  QKTick t{};
  std::strncpy(t.instrumentId, code, sizeof(t.instrumentId) - 1);
  t.receiveTimeSec = seconds;
  t.receiveTimeNs = seconds * 1000000000;
  t.lastPrice = last;
  t.bidPrice1 = bid;
  t.askPrice1 = ask;
  t.volumeDelta = v;
  t.openInterestDelta = d;
  return t;
}

std::unique_ptr<tillerbay::ZRContract> futureOf(const char* code) {
  auto c = std::make_unique<tillerbay::ZRContract>(code, tillerbay::kContractFuture);
  c->minTick = 1.0;
  return c;
}

// Unrolls the ring from oldest to newest under the shared lock. With 7200 slots and head at 1, the
// last step, i = 7199, wraps round to slot 0. The returned pointers keep the records alive after
// the lock is released.
std::vector<std::shared_ptr<const DomTickRecord>> recordsOf(const DomTickQueue& q) {
  std::shared_lock<std::shared_mutex> guard(q.lock);
  std::vector<std::shared_ptr<const DomTickRecord>> out;
  for (int32_t i = 0; i < q.count; ++i) out.push_back(q.ring[static_cast<size_t>((q.head + i) % q.capacity())]);
  return out;
}

// ---- trade classes and opening volume ----

TEST(IntradayCoreTradeClass, KindAndSideGiveTheClassOfTheTable) {
  struct Case {
    int32_t v, d;
    double last;
    int32_t expected;
  };
  // The previous quote is 100 bid / 102 ask: 102 buys, 100 sells, 101 is between.
  const Case cases[] = {
      {0, 0, 102, 7},  {0, 0, 100, 0},  {0, 0, 101, 0},     // v = d, d = 0: kind 0
      {5, 5, 102, 3},  {5, 5, 100, 3},  {5, 5, 101, 3},     // v = d > 0: kind 4
      {10, 4, 102, 1}, {10, 4, 100, 2}, {10, 4, 101, 9},    // d < v, d > 0: kind 1
      {10, -4, 102, 5}, {10, -4, 100, 4}, {10, -4, 101, 10}, // d < v, d < 0: kind 2
      {10, 0, 102, 7}, {10, 0, 100, 8}, {10, 0, 101, 11},   // d < v, d = 0: kind 3
      {-3, 3, 102, 7}, {2, 6, 100, 0},                      // d > v: kind 3 when v + d = 0, else 0
  };
  const QKTick previous = tickOf("rb2410", 0, 101, 100, 102);
  for (const Case& c : cases) {
    // The tick's own bid and ask are left at 0, so the expected classes can come only from the
    // previous quote.
    EXPECT_EQ(classifyTick(tickOf("rb2410", 1, c.last, 0, 0, c.v, c.d), previous), c.expected)
        << "v=" << c.v << " d=" << c.d << " last=" << c.last;
  }
  // Class 12 means that no comparison was possible: either the previous tick or the tick itself
  // has no instrument code.
  EXPECT_EQ(classifyTick(tickOf("rb2410", 1, 102, 0, 0, 10, 4), QKTick{}), 12);
  EXPECT_EQ(classifyTick(tickOf("", 1, 102, 0, 0, 10, 4), previous), 12);
}

TEST(IntradayCoreTradeClass, NetVolumeIsSignedByOpeningSide) {
  struct Case {
    int32_t cls, v, d, net;
  };
  const Case cases[] = {
      {1, 10, 4, 7},    // 4 + (10 - 4) / 2
      {2, 10, 4, -7},
      {1, 11, 4, 7},    // integer halves
      {5, 10, -4, 7},   // (10 - 4) / 2 - (-4)
      {4, 10, -4, -7},
      {3, 10, 10, 0}, {7, 10, 0, 0}, {9, 10, 4, 0}, {12, 10, 4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(netVolumeOf(c.cls, c.v, c.d), c.net) << "class " << c.cls;
  // An odd volume is halved by integer division: 7 gives 3 on both sides, so the two parts need
  // not add up to the volume.
  const TickVolumeSplit half = splitTickVolume(0, 7, 2);
  EXPECT_EQ(half.first, 3);
  EXPECT_EQ(half.second, 3);
}

// ---- the core ----

SessionDescriptor productNotFound(const tillerbay::ZRContract*) { return {}; }

// The reader is a function without captured state, so its calls are counted in a global that the
// test resets first.
int g_sessionReads = 0;
SessionDescriptor countedRebarSession(const tillerbay::ZRContract*) {
  SessionDescriptor d;
  d.dayCloseHhmm = 1500;
  d.nightCloseHhmm = 2300;
  // The first read reports an unknown product and later ones a known product, which imitates a
  // product list that arrives late.
  d.productFound = ++g_sessionReads >= 2;  // found on the second read
  return d;
}

SessionDescriptor openctpSession(const tillerbay::ZRContract*) {
  SessionDescriptor d;
  d.dayCloseHhmm = 1500;
  d.nightCloseHhmm = 2300;
  d.productFound = true;
  d.isOpenctpSim = true;
  return d;
}

TEST(IntradayCore, TheTickAfterAFullQueueOverwritesTheOldest) {
  auto contract = futureOf("rb2410");
  CTPDomCore core(contract.get());
  // While the product is unknown the core applies no session filter, so the test does not depend
  // on which hours are open.
  core.setSessionReader(&productNotFound);
  const DomTickQueue& q = *core.tickRing();
  ASSERT_EQ(q.capacity(), 7200);
  const int64_t start = kChinaDay + 10 * 3600;
  // The loop makes 7201 ticks, one more than the queue holds. The last lands in slot 0, head moves
  // on to 1, and the oldest record left is the second tick, priced 3501.
  for (int32_t i = 0; i <= 7200; ++i) core.onDepthMarketData(tickOf("rb2410", start + i, 3500 + i, 3499, 3501, 1, 0));
  EXPECT_EQ(q.count, 7200);
  EXPECT_EQ(q.head, 1);
  const auto records = recordsOf(q);
  EXPECT_EQ(records.front()->lastPrice, 3501);
  EXPECT_EQ(records.back()->lastPrice, 3500 + 7200);
  EXPECT_EQ(records.back()->time, static_cast<double>(static_cast<int32_t>(start + 7200)));
}

// Records go round through the making thread's stock of blocks; those still held when that thread
// ends are freed later on another thread, and nothing is lost or freed twice (the sanitizers check).
TEST(IntradayCore, RecordsOutliveTheThreadThatMadeThem) {
  // With 64 slots and 1000 pushes the ring keeps numbers 936 to 999.
  DomTickQueue queue(64);
  std::thread maker([&] {
    for (int32_t i = 0; i < 1000; ++i) {
      auto r = chart::model::makeDomTick();
      r->lastPrice = 3500 + i;
      queue.push(std::move(r));
    }
  });
  // The join ends the maker before anything is read, so the records seen from here on belong to a
  // thread that no longer exists.
  maker.join();
  ASSERT_EQ(queue.count, 64);
  const auto records = recordsOf(queue);
  EXPECT_EQ(records.front()->lastPrice, 3500 + 936);
  EXPECT_EQ(records.back()->lastPrice, 3500 + 999);
  EXPECT_TRUE(std::isnan(records.back()->ema));
  // Records start on a 64-byte boundary, and blocks that went round through the stock must keep
  // that alignment.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(records.back().get()) % 64, 0u);
  // This drops only the queue's references. The vector above still holds the records, so they are
  // freed on this thread when the test ends.
  for (auto& slot : queue.ring) slot.reset();
}

TEST(IntradayCore, KeepsOnlyItsOwnInstrumentAndClassifiesAgainstThePreviousQuote) {
  auto contract = futureOf("rb2410");
  CTPDomCore core(contract.get());
  core.setSessionReader(&productNotFound);
  const int64_t t = kChinaDay + 10 * 3600;
  // The first tick has nothing to be compared with and gets class 12 and a delta of 0, although it
  // carries volume.
  core.onDepthMarketData(tickOf("rb2410", t, 3500, 3499, 3501, 2, 2));
  core.onDepthMarketData(tickOf("hc2410", t + 1, 3600, 3599, 3601, 2, 2));
  core.onDepthMarketData(tickOf("rb2410", t + 7, 3501, 3500, 3502, 10, 4));  // a 7 s gap: logged, kept
  const auto records = recordsOf(*core.tickRing());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->tradeClass, 12);  // no tick before it
  EXPECT_EQ(records[0]->delta, 0);
  // The comparison is with the quote 3499 / 3501 of the first tick, where 3501 is the ask. Had the
  // foreign tick been remembered as the previous one, 3501 would lie below its bid of 3599 and
  // count as a sale.
  EXPECT_EQ(records[1]->tradeClass, 1);  // at the previous ask, opening
  // Net volume for class 1 is the open interest change plus half the rest: 4 + (10 - 4) / 2 = 7.
  EXPECT_EQ(records[1]->delta, 7);
  EXPECT_EQ(records[1]->volume, 10);
  EXPECT_TRUE(std::isnan(records[1]->ema));
  EXPECT_STREQ(records[1]->marketData.instrumentId, "rb2410");
}

// The simulated exchange's replay begun again sends a contract's ticks from an earlier time on: the
// queue starts afresh with that tick (taken as a first one, whatever its volume since the earlier
// run's last); a live exchange's late tick, or the replay going on, keeps the queue.
TEST(IntradayCore, ATickOfTheSimulatedExchangeEarlierThanTheLastStartsTheQueueAfresh) {
  const int64_t t = kChinaDay + 10 * 3600;
  const struct Case {
    const char* what;
    uint8_t exchangeType;
    // The last tick before it is at t + 1. Only a time strictly before that starts the queue
    // afresh, and only for exchange type 4; an equal time does not.
    int64_t thirdTime;
    std::vector<double> prices;  // in the queue after the third tick
    int32_t lastVolume;
  } cases[] = {
      {"the replay began again", 4, t - 3600, {3400}, 0},
      {"the replay goes on", 4, t + 2, {3520, 3521, 3400}, -5},
      {"the same second as the last", 4, t + 1, {3520, 3521, 3400}, -5},
      {"a live exchange's late tick", 0, t - 3600, {3520, 3521, 3400}, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto contract = futureOf("rb2410");
    CTPDomCore core(contract.get());
    core.setSessionReader(&productNotFound);
    QKTick tick = tickOf("rb2410", t, 3520, 3519, 3520, 3, 1);
    tick.exchangeType = c.exchangeType;
    core.onDepthMarketData(tick);
    tick = tickOf("rb2410", t + 1, 3521, 3520, 3521, 2, 0);
    tick.exchangeType = c.exchangeType;
    core.onDepthMarketData(tick);
    // The third tick carries a volume of -5. It is recorded as it came when the queue goes on, but
    // as 0 after a fresh start, where a change since the earlier run has no meaning.
    tick = tickOf("rb2410", c.thirdTime, 3400, 3399, 3400, -5, -1);
    tick.exchangeType = c.exchangeType;
    core.onDepthMarketData(tick);
    const auto records = recordsOf(*core.tickRing());
    std::vector<double> prices;
    for (const auto& r : records) prices.push_back(r->lastPrice);
    EXPECT_EQ(prices, c.prices);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()->volume, c.lastVolume);
  }
}

TEST(IntradayCore, NightTicksPassUntilTheProductIsFoundThenAreDropped) {
  auto contract = futureOf("rb2410");
  CTPDomCore core(contract.get());
  g_sessionReads = 0;
  core.setSessionReader(&countedRebarSession);
  const int64_t three = kChinaDay + 3 * 3600;  // 03:00 China time: outside a 23:00 night close
  // The session is read at the first tick and, as long as the product is unknown, again only after
  // 64 ticks; that is why 64 ticks at a closed hour make one read and are kept.
  for (int i = 0; i < 64; ++i) core.onDepthMarketData(tickOf("rb2410", three + i % 5, 3500, 3499, 3501));
  EXPECT_EQ(g_sessionReads, 1);
  EXPECT_EQ(core.tickRing()->count, 64);
  core.onDepthMarketData(tickOf("rb2410", three + 5, 3500, 3499, 3501));  // the 65th reads again: found
  EXPECT_EQ(g_sessionReads, 2);
  EXPECT_TRUE(core.sessionKnown());
  // The tick that triggers the successful read is already filtered by it: 03:00 is after the 23:00
  // close, so the count stays at 64. Ticks accepted earlier are not removed.
  EXPECT_EQ(core.tickRing()->count, 64);
  core.onDepthMarketData(tickOf("rb2410", kChinaDay + 10 * 3600, 3500, 3499, 3501));
  EXPECT_EQ(core.tickRing()->count, 65);
  // The 200 ticks span several intervals of 64, so a core that went on reading would show up in
  // the counter.
  for (int i = 0; i < 200; ++i) core.onDepthMarketData(tickOf("rb2410", kChinaDay + 10 * 3600 + i, 3500, 3499, 3501));
  EXPECT_EQ(g_sessionReads, 2);  // not read again once known
}

TEST(IntradayCore, TheOpenctpSimulationFrontIsNeverFiltered) {
  auto contract = futureOf("rb2410");
  CTPDomCore core(contract.get());
  core.setSessionReader(&openctpSession);
  // The session hours are those of the test above, where a tick at 03:00 is dropped once the
  // product is known; here the simulation flag alone lets it in.
  core.onDepthMarketData(tickOf("rb2410", kChinaDay + 3 * 3600, 3500, 3499, 3501));
  EXPECT_TRUE(core.sessionKnown());
  EXPECT_EQ(core.tickRing()->count, 1);
}

// A leg's quote says nothing about the price of the combination, so the record carries no code,
// price, class or delta of the leg. It marks only that something moved, and when.
TEST(IntradayCore, ATickOfAnyLegAddsOneCombinationRecord) {
  auto combo = std::make_unique<tillerbay::ZRContract>("spread", tillerbay::kContractFuture);
  combo->isMultiLeg = true;
  std::strcpy(combo->GUID, "G-1");
  combo->clearLegs();
  for (const char* code : {"rb2410", "rb2501"}) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::strcpy(leg->contract, code);
    leg->direction = 1;
    leg->num = 1;
    combo->addLeg(std::move(leg));
  }
  CTPDomCore core(combo.get());
  core.setSessionReader(&productNotFound);
  core.onDepthMarketData(tickOf("rb2410", kChinaDay + 36000, 3500, 3499, 3501, 10, 4));
  // For a single contract a volume of 10 with an open interest change of 4 would give a class and
  // a net volume; the checks below expect 0 for both.
  core.onDepthMarketData(tickOf("rb2501", kChinaDay + 36001, 3600, 3599, 3601, 10, 4));
  const auto records = recordsOf(*core.tickRing());
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    EXPECT_EQ(r->tradeClass, 0);
    EXPECT_EQ(r->delta, 0);
    EXPECT_EQ(r->lastPrice, 0);
    EXPECT_EQ(r->marketData.instrumentId[0], '\0');
  }
  EXPECT_EQ(records[1]->marketData.receiveTimeSec, kChinaDay + 36001);
}

// ---- session descriptor ----

std::shared_ptr<const FrontendProductData> productRow(const char* code, const char* exchange, int32_t dayClose,
                                                      int32_t nightClose) {
  auto p = std::make_shared<FrontendProductData>();
  // The row is zeroed as a whole, so fields that are not set here read as empty.
  std::memset(p.get(), 0, sizeof(FrontendProductData));
  std::strcpy(p->productId, code);
  std::strcpy(p->text70, exchange);
  p->ints[0] = 900;
  // Slots 1 and 3 come back as dayCloseHhmm and nightCloseHhmm. A night close of -1 means that the
  // product has no night session.
  p->ints[1] = dayClose;
  p->ints[2] = nightClose > 0 ? 2100 : -1;
  p->ints[3] = nightClose;
  return p;
}

TEST(IntradayCoreSessionDescriptor, ProductRowsGiveTheBoundsAndTheContractFillsTheRest) {
  const std::vector<std::shared_ptr<const FrontendProductData>> products = {
      productRow("rb", "SHFE", 1500, 2300), productRow("IF", "CFFEX", 1500, -1)};
  struct Case {
    const char* code;
    uint32_t exchangeType;
    const char* contractExchange;
    bool found, cffex;
    int32_t day, night, zone;
  };
  // The product code is the run of leading letters and must match a row exactly. When a row is
  // found its exchange counts, as for IF2409, whose contract names none; otherwise the contract's
  // own exchange decides isCffex. The close times stay at -1 without a row.
  const Case cases[] = {
      {"rb2410", 0, "SHFE", true, false, 1500, 2300, 28800},
      {"IF2409", 0, "", true, true, 1500, -1, 28800},
      {"rbx2410", 0, "SHFE", false, false, -1, -1, 28800},  // leading letters "rbx": no such product
      {"T2409", 0, "CFFEX", false, true, -1, -1, 28800},    // not listed: the contract's exchange
      {"BTCUSDT", 7, "", false, false, -1, -1, 0},
      {"2410", 0, "", false, false, -1, -1, 28800},         // no product code
  };
  for (const Case& c : cases) {
    tillerbay::ZRContract contract(c.code, tillerbay::kContractFuture);
    contract.exchange_type = c.exchangeType;
    std::strcpy(contract.exchange, c.contractExchange);
    const SessionDescriptor d = sessionDescriptorFrom(&contract, products, false);
    EXPECT_EQ(d.productFound, c.found) << c.code;
    EXPECT_EQ(d.isCffex, c.cffex) << c.code;
    EXPECT_EQ(d.dayCloseHhmm, c.day) << c.code;
    EXPECT_EQ(d.nightCloseHhmm, c.night) << c.code;
    EXPECT_EQ(d.tzOffsetSeconds, c.zone) << c.code;
  }
  tillerbay::ZRContract combo("", tillerbay::kContractFuture);
  combo.isMultiLeg = true;
  combo.clearLegs();
  auto leg = std::make_unique<tillerbay::ZRContractLeg>();
  std::strcpy(leg->contract, "rb2501");
  combo.addLeg(std::move(leg));
  // The combination has no code of its own, so the product is looked up through its leg, rb2501.
  EXPECT_TRUE(sessionDescriptorFrom(&combo, products, true).productFound);
  EXPECT_TRUE(sessionDescriptorFrom(&combo, products, true).isOpenctpSim);
  // A null contract is allowed and gives a descriptor without a product.
  EXPECT_FALSE(sessionDescriptorFrom(nullptr, products, false).productFound);
}

// ---- tick averages ----

// A queue filled with the given last prices (0 bid and ask unless given).
std::shared_ptr<DomTickQueue> queueOf(const std::vector<double>& prices, int32_t capacity = 7200) {
  auto q = std::make_shared<DomTickQueue>(capacity);
  for (double p : prices) {
    auto r = makeDomTick();
    r->lastPrice = p;
    q->push(r);
  }
  return q;
}

void pushTick(DomTickQueue& q, double last, double bid = 0, double ask = 0) {
  auto r = makeDomTick();
  r->lastPrice = last;
  r->bestBid = bid;
  r->bestAsk = ask;
  q.push(r);
}

// Keeps the averages and their output vectors together between runs, because an incremental update
// adds to what the last one left in both.
struct Averaged {
  TickAverages averages;
  std::vector<double> ema, kama;
  void run(const DomTickQueue& q, int32_t emaN, int32_t kamaN, double power) {
    // The update does not lock the queue itself here; the caller holds the shared lock for the
    // whole run, so no tick can be pushed halfway.
    std::shared_lock<std::shared_mutex> guard(q.lock);
    averages.update(q, emaN, kamaN, power, ema, kama);
  }
};

TEST(IntradayCoreAverages, WeightedAverageAndAdaptiveAverageOfKnownPrices) {
  auto q = queueOf({1, 2, 3});
  Averaged a;
  a.run(*q, 2, 2, 2);
  // EMA 2: alpha 2/3, g 1/3 over the newest two prices.
  EXPECT_NEAR(a.ema[0], 1, 1e-12);
  // The weights are 1 and 1/3, and the divisor is their sum, (1 - 1/9) * 1.5 = 4/3. For prices 2
  // and 1 this gives (7/3) / (4/3) = 1.75, and 2.75 for 3 and 2.
  EXPECT_NEAR(a.ema[1], (2 + 1.0 / 3) / ((1 - 1.0 / 9) * 1.5), 1e-12);
  EXPECT_NEAR(a.ema[2], (3 + 2.0 / 3) / ((1 - 1.0 / 9) * 1.5), 1e-12);
  // KAMA 2: the mean of the first two, then a straight move (ratio 1) with the fast constant squared.
  EXPECT_NEAR(a.kama[1], 1.5, 1e-12);
  // The step is the distance 3 - 1.5 times (2/3) squared, so the average moves from 1.5 to about
  // 2.167.
  EXPECT_NEAR(a.kama[2], 1.5 + 1.5 * (2.0 / 3) * (2.0 / 3), 1e-12);
  EXPECT_EQ(a.averages.averagedTickCount(), 3);
  EXPECT_NEAR(a.averages.lastKama(), a.kama[2], 0);
  EXPECT_TRUE(std::isnan(q->ring[2]->ema));  // the queue's records stay as pushed
}

TEST(IntradayCoreAverages, HistoryKeepsTheLongerOfThreeAdaptiveWindowsAndTheWeightedOne) {
  // There are 600 prices, more than the longest window needs, so the expected sizes come from the
  // windows and not from a short queue.
  std::vector<double> prices(600);
  for (size_t i = 0; i < prices.size(); ++i) prices[i] = 3500 + static_cast<double>(i % 7);
  auto q = queueOf(prices);
  struct Case {
    int32_t emaN, kamaN;
    size_t history;
  } cases[] = {{60, 60, 180}, {500, 60, 500}, {0, 0, 0}};
  // For 60/60 three adaptive windows, 3 * 60 = 180, exceed the weighted 60. For 500/60 the
  // weighted window is longer and 500 are kept. With both at 0 nothing is kept.
  for (const Case& c : cases) {
    Averaged a;
    a.run(*q, c.emaN, c.kamaN, 2);
    EXPECT_EQ(a.averages.historySize(), c.history) << c.emaN << "/" << c.kamaN;
  }
}

TEST(IntradayCoreAverages, ZeroLastPriceUsesTheMidAndNoPriceLeavesNaN) {
  auto q = std::make_shared<DomTickQueue>(8);
  // With a last price of 0 the mid of the quote is used, (99 + 101) / 2 = 100. The second tick has
  // neither, so its slot is NaN and it is not counted as averaged.
  pushTick(*q, 0, 99, 101);
  pushTick(*q, 0, 0, 0);
  Averaged a;
  a.run(*q, 5, 2, 2);
  EXPECT_NEAR(a.ema[0], 100, 1e-12);
  EXPECT_NEAR(a.kama[0], 100, 1e-12);
  EXPECT_TRUE(std::isnan(a.ema[1]));
  EXPECT_TRUE(std::isnan(a.kama[1]));
  EXPECT_EQ(a.averages.averagedTickCount(), 1);
}

TEST(IntradayCoreAverages, APowerOutsideOneToTenActsAsTwo) {
  std::vector<double> prices = {10, 11, 13, 12, 15, 14, 18, 17, 16, 19, 22, 21};
  auto q = queueOf(prices);
  Averaged two;
  two.run(*q, 0, 3, 2);
  for (double power : {0.5, 11.0}) {
    Averaged other;
    other.run(*q, 0, 3, power);
    // The values are compared exactly: a power out of range must take the same path as 2 and not
    // merely come close to it.
    for (size_t i = 0; i < prices.size(); ++i) EXPECT_EQ(other.kama[i], two.kama[i]) << power;
  }
  Averaged three;
  three.run(*q, 0, 3, 3);
  // Guards the loop above, which would also pass if the power were ignored altogether.
  EXPECT_NE(three.kama.back(), two.kama.back());
}

TEST(IntradayCoreAverages, OnlyNewTicksAreAveragedUntilAParameterOrAWrapForcesAFullRun) {
  // The ring has only 6 slots, so a few more pushes are enough to make it wrap.
  auto q = queueOf({10, 11, 12, 13}, 6);
  Averaged a;
  a.run(*q, 3, 2, 2);
  EXPECT_EQ(a.averages.averagedTickCount(), 4);
  pushTick(*q, 14);
  a.run(*q, 3, 2, 2);
  // The count goes up by one because the earlier four slots were kept; it starts again at each
  // full run.
  EXPECT_EQ(a.averages.averagedTickCount(), 5);  // one more
  // A changed window makes each stored value wrong, so the run begins at the oldest record and
  // counts 5 afresh.
  a.run(*q, 4, 2, 2);
  EXPECT_EQ(a.averages.averagedTickCount(), 5);  // from the oldest again
  for (double p : {15, 16, 17, 18, 19, 20}) pushTick(*q, p);  // the last averaged slot is overwritten
  a.run(*q, 4, 2, 2);
  // The six pushes replaced each slot, so there was no averaged slot left to go on from. The count
  // is 6 from a full run, not 5 + 6.
  EXPECT_EQ(a.averages.averagedTickCount(), 6);

  // The incremental result equals one full run over the same queue.
  Averaged fresh;
  fresh.run(*q, 4, 2, 2);
  for (size_t slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(a.ema[slot], fresh.ema[slot]) << slot;
    EXPECT_EQ(a.kama[slot], fresh.kama[slot]) << slot;
  }
}

// ---- registry ----

TEST(IntradayCoreRegistry, AChartComingBackFindsTheSameCoreWithItsTicks) {
  DomCoreRegistry registry;
  auto rb = futureOf("rb2410");
  auto hc = futureOf("hc2410");
  std::shared_ptr<CTPDomCore> first = registry.acquire(rb.get());
  ASSERT_TRUE(first);
  first->setSessionReader(&productNotFound);
  first->onDepthMarketData(tickOf("rb2410", kChinaDay + 36000, 3500, 3499, 3501));
  EXPECT_NE(registry.acquire(hc.get()), first);
  const CTPDomCore* kept = first.get();
  // The registry's own reference keeps the core alive from here on, although no chart holds it.
  first.reset();  // the chart leaves
  // The contract is a new, temporary object with the same code, so the registry must find cores by
  // code and not by the contract's address.
  std::shared_ptr<CTPDomCore> again = registry.acquire(futureOf("rb2410").get());
  EXPECT_EQ(again.get(), kept);
  EXPECT_EQ(again->tickRing()->count, 1);
  EXPECT_EQ(registry.acquire(nullptr), nullptr);
}

TEST(IntradayCoreRegistry, IdleCoresBeyondSixtyFourGoLeastRecentlyUsedFirst) {
  DomCoreRegistry registry;
  std::shared_ptr<CTPDomCore> shown = registry.acquire(futureOf("shown").get());
  // Each returned pointer is dropped at the end of its statement, so these 70 cores turn idle at
  // once, while the shown one is still held.
  for (int i = 0; i < 70; ++i) registry.acquire(futureOf(("c" + std::to_string(i)).c_str()).get());
  // The last one was still its chart's while the others were weighed: 64 idle, c69 and the shown one.
  EXPECT_EQ(registry.size(), kMaxIdleDomCores + 2);
  // The shown core is the oldest of them but has a holder, so it does not count as idle and is not
  // dropped.
  EXPECT_EQ(registry.find("shown"), shown);
  EXPECT_EQ(registry.find("c4"), nullptr);
  EXPECT_NE(registry.find("c5"), nullptr);
  EXPECT_NE(registry.find("c69"), nullptr);
  // This gives up only the registry's references; a core that somebody still holds lives on with
  // its queue.
  registry.releaseAll();
  EXPECT_EQ(registry.size(), 0u);
  EXPECT_EQ(shown->tickRing()->capacity(), 7200);  // a holder keeps its core
}

}  // namespace

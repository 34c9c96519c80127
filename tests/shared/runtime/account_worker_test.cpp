#include "shared/runtime/account_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "shared/records/qk_tick.h"
#include "shared/runtime/spin_admission.h"
#include "shared/runtime/tick_road_placement.h"
#include "platform/os/debug_output.h"
#include "platform/os/thread.h"
#include "support/poll_for.h"

namespace {

// Creates the six pools for one test and frees them after it.
class PoolsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trade_pool = new FixedObjectPool(kTradePoolCapacity, kTradeRecordSize);
    g_order_pool = new FixedObjectPool(kOrderPoolCapacity, kOrderRecordSize);
    g_command_pool = new FixedObjectPool(kCommandPoolCapacity, kCommandRecordSize);
    g_response_pool = new FixedObjectPool(kResponsePoolCapacity, kResponseRecordSize);
    g_event_pool = new FixedObjectPool(kEventPoolCapacity, kEventRecordSize);
    g_comb_action_pool = new FixedObjectPool(kCombActionPoolCapacity, kCombActionRecordSize);
  }
  void TearDown() override {
    for (FixedObjectPool** p : {&g_trade_pool, &g_order_pool, &g_command_pool, &g_response_pool, &g_event_pool,
                                &g_comb_action_pool}) {
      delete *p;
      *p = nullptr;
    }
    setTickEventComposer(nullptr);
  }
};

// Records what reached the virtual slots.
class ProbeWorker : public AccountWorker {
 public:
  explicit ProbeWorker(uint8_t kind = 0) : AccountWorker(kind) {}
  ~ProbeWorker() override { stopRunLoop(); }

  void onTrade(QKTradeData& trade, FixedObjectPool&) override {
    trades.fetch_add(1);
    uint64_t v;
    std::memcpy(&v, &trade, sizeof v);
    tradeSum.fetch_add(v);
  }
  void onOrderInsertError(const QKOrderData&, const OrderErrorInfo& e) override {
    lastErrorId = e.errorId;
    lastErrorText = e.errorMsg;
  }
  void onTick(const QKTick& tick, int32_t index) override {
    ticks.fetch_add(1);
    lastTickIndex = index;
    lastTickPrice = tick.lastPrice;
  }
  void releaseDroppedPayload(int32_t type, int64_t id, void* payload) override {
    droppedTypes.push_back(type);
    droppedIds.push_back(id);
    delete static_cast<int*>(payload);
  }
  std::vector<int32_t> droppedTypes;
  std::vector<int64_t> droppedIds;
  void onStrategyLoaded(int64_t id, void* payload, bool present) override {
    loadedId = id;
    loadedPayload = payload;
    loadedPresent = present;
  }
  void periodicWork(int64_t) override {
    const int n = periodic.fetch_add(1);
    if (n == 0 && slowFirstPeriodic) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }

  std::atomic<int> trades{0}, ticks{0}, periodic{0};
  std::atomic<uint64_t> tradeSum{0};
  int32_t lastErrorId = 0;
  std::string lastErrorText;
  int32_t lastTickIndex = -1;
  double lastTickPrice = 0;
  int64_t loadedId = 0;
  void* loadedPayload = nullptr;
  bool loadedPresent = false;
  bool slowFirstPeriodic = false;
};

using AccountWorkerTest = PoolsFixture;

TEST_F(AccountWorkerTest, InboundRingIsFullAt4096NotBefore) {
  auto w = std::make_unique<ProbeWorker>();
  InboundEvent e = makeInboundEvent(kInboundUnused11, 0);
  for (uint32_t i = 0; i < AccountWorker::kInboundCells; ++i) ASSERT_TRUE(w->postInboundEvent(e, false)) << i;
  EXPECT_FALSE(w->postInboundEvent(e, false));
  EXPECT_EQ(w->inboundDropped(), 1u);
  EXPECT_FALSE(w->postInboundEvent(e, true));  // 5000 attempts, still full
  EXPECT_EQ(w->inboundDropped(), 2u);
  EXPECT_EQ(w->drainInbound(0xffffffffu), AccountWorker::kInboundCells);
  EXPECT_TRUE(w->postInboundEvent(e, false));  // room again after the drain (wrap-around)
}

TEST_F(AccountWorkerTest, ZeroTimeIsStampedAtEnqueueAndLatencyIsCounted) {
  auto w = std::make_unique<ProbeWorker>();
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundUnused11, 0), false));
  w->drainInbound(64);
  EXPECT_EQ(w->latencyCount(), 1u);
}

TEST_F(AccountWorkerTest, TradeIsHandledAndReleasedStaleHandleIsSkipped) {
  auto w = std::make_unique<ProbeWorker>();
  unsigned char rec[kTradeRecordSize] = {};
  rec[0] = 7;
  const auto h = g_trade_pool->claim(rec);
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundTrade, 0, h), false));
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundTrade, 0, h), false));  // duplicate: stale after the first
  w->drainInbound(64);
  EXPECT_EQ(w->trades.load(), 1);
  EXPECT_EQ(w->tradeSum.load(), 7u);
  EXPECT_EQ(g_trade_pool->freeCount(), kTradePoolCapacity);
  EXPECT_EQ(g_trade_pool->generationOf(0), 2u);  // released once only
}

TEST_F(AccountWorkerTest, UnusedAndUnknownTypesAreConsumedWithoutEffect) {
  auto w = std::make_unique<ProbeWorker>();
  for (int type : {11, 13, 99, 0, -1}) ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(type, 0, 4294967296ull), false));
  EXPECT_EQ(w->drainInbound(64), 5u);
  EXPECT_EQ(w->trades.load(), 0);
  EXPECT_EQ(g_trade_pool->freeCount(), kTradePoolCapacity);
}

TEST_F(AccountWorkerTest, BaseCommandHandlerAnswers2005WithTheCode) {
  auto w = std::make_unique<ProbeWorker>();
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->code = 302;
  cmd->requestId = 41;
  const auto h = claimCommandPoolSlot(*cmd);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundCommand, 0, h), false));
  w->drainInbound(64);
  auto r = std::make_unique<QKResponse>();
  ASSERT_TRUE(w->readResponse(*r));
  EXPECT_EQ(r->requestId, 41);
  EXPECT_EQ(r->result, 2005);
  EXPECT_STREQ(r->message, "AccountWorker base: command type 302 not implemented");
  EXPECT_EQ(w->currentCommandCode(), 302u);
  EXPECT_EQ(g_command_pool->freeCount(), kCommandPoolCapacity);
  EXPECT_FALSE(w->readResponse(*r));
}

TEST_F(AccountWorkerTest, AnswerThatFindsTheRingFullIsMarkedLostInABoundedTable) {
  auto w = std::make_unique<ProbeWorker>();
  auto r = std::make_unique<QKResponse>();
  std::memset(r.get(), 0, sizeof(QKResponse));
  r->requestId = -1;
  for (uint32_t i = 0; i < AccountWorker::kResponseCells; ++i) ASSERT_TRUE(w->pushResponse(*r));
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->code = 302;
  cmd->requestId = 41;
  const auto h = claimCommandPoolSlot(*cmd);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundCommand, 0, h), false));
  w->drainInbound(64);
  EXPECT_FALSE(w->takeLostAnswer(40));
  EXPECT_TRUE(w->takeLostAnswer(41));
  EXPECT_FALSE(w->takeLostAnswer(41)) << "a mark is taken once";
  EXPECT_EQ(g_command_pool->freeCount(), kCommandPoolCapacity);
  // The table keeps the newest marks only: one more than it holds overwrites the oldest.
  for (int32_t id = 100; id <= 100 + static_cast<int32_t>(AccountWorker::kLostAnswerCells); ++id) w->markAnswerLost(id);
  EXPECT_FALSE(w->takeLostAnswer(100));
  for (int32_t id = 101; id <= 100 + static_cast<int32_t>(AccountWorker::kLostAnswerCells); ++id)
    EXPECT_TRUE(w->takeLostAnswer(id)) << id;
  w->markAnswerLost(0);  // request id 0 is a mark like any other, not an empty cell
  EXPECT_TRUE(w->takeLostAnswer(0));
}

TEST_F(AccountWorkerTest, ResponseRingHoldsExactly256Unread) {
  auto w = std::make_unique<ProbeWorker>();
  auto r = std::make_unique<QKResponse>();
  std::memset(r.get(), 0, sizeof(QKResponse));
  for (uint32_t i = 0; i < AccountWorker::kResponseCells; ++i) {
    r->requestId = static_cast<int32_t>(i);
    ASSERT_TRUE(w->pushResponse(*r));
  }
  EXPECT_FALSE(w->pushResponse(*r));
  ASSERT_TRUE(w->readResponse(*r));
  EXPECT_EQ(r->requestId, 0);
  EXPECT_TRUE(w->pushResponse(*r));
}

TEST_F(AccountWorkerTest, RouterWaitEndsAtOnceWithAnAnswerUnreadAndTimesOutWithNone) {
  auto w = std::make_unique<ProbeWorker>();
  EXPECT_FALSE(w->waitForResponse(1'000'000)) << "nothing pushed: the wait runs out";
  EXPECT_FALSE(w->responseWaiterSleeping());
  auto r = std::make_unique<QKResponse>();
  std::memset(r.get(), 0, sizeof(QKResponse));
  ASSERT_TRUE(w->pushResponse(*r));
  EXPECT_TRUE(w->waitForResponse(60'000'000'000)) << "an unread answer ends the wait before it sleeps";
  EXPECT_FALSE(w->responseWaiterSleeping());
}

// A router asleep on the ring is woken by the worker's push of an answer and by its mark of a lost
// one; the wait's bound (a minute) is reached only when the wake-up is missing.
TEST_F(AccountWorkerTest, RouterAsleepOnTheRingIsWokenByAPushAndByALostMark) {
  auto w = std::make_unique<ProbeWorker>();
  auto r = std::make_unique<QKResponse>();
  std::memset(r.get(), 0, sizeof(QKResponse));
  for (const bool lost : {false, true}) {
    std::atomic<int> woken{-1};
    std::thread router([&] { woken.store(w->waitForResponse(60'000'000'000) ? 1 : 0); });
    ASSERT_TRUE(pollFor([&] { return w->responseWaiterSleeping(); }));
    if (lost)
      w->markAnswerLost(7);
    else
      ASSERT_TRUE(w->pushResponse(*r));
    router.join();
    EXPECT_EQ(woken.load(), 1) << (lost ? "lost mark" : "push");
    EXPECT_FALSE(w->responseWaiterSleeping());
    if (!lost) {
      ASSERT_TRUE(w->readResponse(*r));
    } else {
      EXPECT_TRUE(w->takeLostAnswer(7));
    }
  }
}

// The bridge's wake-up handed to the worker is notified by every event stored in the ring (its
// sleeping flag goes down), and by none once it was taken back or when the event was refused.
TEST_F(AccountWorkerTest, EventPushNotifiesTheBridgeWakeUpWhileOneIsHandedIn) {
  auto w = std::make_unique<ProbeWorker>();
  auto e = std::make_unique<StreamEvent>();
  std::memset(e.get(), 0, sizeof(StreamEvent));
  EventCount wake;
  w->setEventWake(&wake);
  uint32_t key = wake.prepareWait();
  ASSERT_TRUE(wake.sleeping());
  ASSERT_TRUE(w->pushOutboundEvent(*e, true));
  EXPECT_FALSE(wake.sleeping()) << "a stored event wakes the bridge";
  for (uint32_t i = 1; i < AccountWorker::kEventCells; ++i) ASSERT_TRUE(w->pushOutboundEvent(*e, true));
  key = wake.prepareWait();
  EXPECT_FALSE(w->pushOutboundEvent(*e, true));
  EXPECT_TRUE(wake.sleeping()) << "an event refused by the full ring wakes nobody";
  wake.cancelWait(key);
  while (w->peekOutboundEvent() != nullptr) w->popOutboundEvent();
  w->setEventWake(nullptr);
  key = wake.prepareWait();
  ASSERT_TRUE(w->pushOutboundEvent(*e, true));
  EXPECT_TRUE(wake.sleeping()) << "a wake-up taken back is not used";
  wake.cancelWait(key);
}

TEST_F(AccountWorkerTest, OrderInsertErrorCarriesErrorIdAndTextFromTheOrderRecord) {
  auto w = std::make_unique<ProbeWorker>();
  unsigned char rec[kOrderRecordSize] = {};
  std::strcpy(reinterpret_cast<char*>(rec) + kOrderRecordErrorTextOffset, "CTP:no money");
  InboundEvent e = makeInboundEvent(kInboundOrderInsertError, 0, g_order_pool->claim(rec));
  e.argB = 31;
  ASSERT_TRUE(w->postInboundEvent(e, false));
  w->drainInbound(64);
  EXPECT_EQ(w->lastErrorId, 31);
  EXPECT_EQ(w->lastErrorText, "CTP:no money");
  EXPECT_EQ(g_order_pool->freeCount(), kOrderPoolCapacity);
}

TEST_F(AccountWorkerTest, EventsAddressedToAnotherWorkerAreDroppedAndCounted) {
  auto w = std::make_unique<ProbeWorker>();
  w->setIdentity((3u << 6) | 5u);
  platform::os::DebugCapture capture;
  const auto h = g_trade_pool->claim(nullptr);
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundTrade, (2u << 6) | 5u, h), false));
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundTick, 9), false));
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundUnused11, 9), false));
  w->drainInbound(64);
  EXPECT_EQ(w->trades.load(), 0);
  EXPECT_EQ(w->mismatchedReports(), 1u);
  EXPECT_EQ(w->mismatchedTicks(), 1u);
  EXPECT_EQ(w->mismatchedOther(), 1u);
  EXPECT_EQ(g_trade_pool->freeCount(), kTradePoolCapacity);  // the dropped trade's slot went back
  EXPECT_TRUE(capture.contains("[IDENT-MISMATCH]"));
  // Matching identity is processed.
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundTrade, (3u << 6) | 5u, g_trade_pool->claim(nullptr)), false));
  w->drainInbound(64);
  EXPECT_EQ(w->trades.load(), 1);
}

// A built object carried by an event for another worker is released, not handed to the handler.
TEST_F(AccountWorkerTest, DroppedEventsForAnotherWorkerReleaseTheObjectTheyCarry) {
  auto w = std::make_unique<ProbeWorker>();
  w->setIdentity((3u << 6) | 5u);
  for (int32_t type : {kInboundStrategyLoaded, kInboundAutotradeBuilt}) {
    InboundEvent e = makeInboundEvent(type, (2u << 6) | 5u, 40 + type);
    e.setPayloadPointer(new int(type));
    e.flagOrPrice = 1;
    ASSERT_TRUE(w->postInboundEvent(e, false));
  }
  InboundEvent empty = makeInboundEvent(kInboundStrategyLoaded, (2u << 6) | 5u, 99);  // nothing carried
  ASSERT_TRUE(w->postInboundEvent(empty, false));
  w->drainInbound(64);
  EXPECT_EQ(w->loadedId, 0) << "never handed to the handler";
  EXPECT_EQ(w->droppedTypes, (std::vector<int32_t>{kInboundStrategyLoaded, kInboundAutotradeBuilt}));
  EXPECT_EQ(w->droppedIds, (std::vector<int64_t>{40 + kInboundStrategyLoaded, 40 + kInboundAutotradeBuilt}));
  EXPECT_EQ(w->mismatchedOther(), 3u);
}

bool composeForTest(AccountWorker& worker, const InboundEvent& e) {
  if (e.argA < 0) return false;
  QKTick t{};
  t.lastPrice = e.lastPrice();
  worker.deliverTick(t, e.argA);
  return true;
}

TEST_F(AccountWorkerTest, TickEventsGoThroughTheComposerAndMissesAreCounted) {
  auto w = std::make_unique<ProbeWorker>(2);
  InboundEvent e = makeInboundEvent(kInboundTick, 0);
  e.argA = 17;
  e.setTickPrices(3456.5, 3456.0, 3457.0);
  ASSERT_TRUE(w->postInboundEvent(e, false));
  w->drainInbound(64);
  EXPECT_EQ(w->tickMisses(), 1u);  // no composer installed
  setTickEventComposer(&composeForTest);
  ASSERT_TRUE(w->postInboundEvent(e, false));
  e.argA = -1;
  ASSERT_TRUE(w->postInboundEvent(e, false));
  w->drainInbound(64);
  EXPECT_EQ(w->ticks.load(), 1);
  EXPECT_EQ(w->lastTickIndex, 17);
  EXPECT_DOUBLE_EQ(w->lastTickPrice, 3456.5);
  EXPECT_EQ(w->tickMisses(), 2u);
  EXPECT_EQ(w->ticksHandled(), 3u);
  EXPECT_EQ(w->latencyCount(), 0u);  // ticks carry a wall-clock receive time, not an enqueue time
}

TEST_F(AccountWorkerTest, StrategyLoadedPassesIdPayloadAndFlag) {
  auto w = std::make_unique<ProbeWorker>();
  int object = 0;
  InboundEvent e = makeInboundEvent(kInboundStrategyLoaded, 0, 777);
  e.setPayloadPointer(&object);
  e.flagOrPrice = 1;
  ASSERT_TRUE(w->postInboundEvent(e, false));
  w->drainInbound(64);
  EXPECT_EQ(w->loadedId, 777);
  EXPECT_EQ(w->loadedPayload, &object);
  EXPECT_TRUE(w->loadedPresent);
}

TEST(ResponseRecords, PackClampsToTheBodyCapacity) {
  auto r = std::make_unique<QKResponse>();
  std::memset(r.get(), 0, sizeof(QKResponse));
  std::vector<unsigned char> recs(400 * 50, 0xab);
  packResponseRecords(*r, recs.data(), 400, 50, 77, 5);
  ResponseRecordHeader h;
  std::memcpy(&h, r->body, sizeof h);
  EXPECT_EQ(h.headerWord, 24);
  EXPECT_EQ(h.recordSize, 400);
  EXPECT_EQ(h.recordCount, 19);
  EXPECT_EQ(h.kind, 77);
  EXPECT_EQ(h.value, 5);
  EXPECT_EQ(r->bodyLength, 7624);
  EXPECT_EQ(responseRecordCapacity(0), 0);
  EXPECT_EQ(responseRecordCapacity(-3), 0);
  packResponseRecords(*r, nullptr, 100, -4, 0, 0);
  std::memcpy(&h, r->body, sizeof h);
  EXPECT_EQ(h.recordCount, 0);
  EXPECT_EQ(r->bodyLength, 24);
}

TEST_F(AccountWorkerTest, EventRingDropsDroppableWhenFullAndRefusesBlockingWithoutSink) {
  auto w = std::make_unique<ProbeWorker>();
  auto ev = std::make_unique<StreamEvent>();
  std::memset(ev.get(), 0, sizeof(StreamEvent));
  platform::os::DebugCapture capture;
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(w->pushOutboundEvent(*ev, false));
  EXPECT_EQ(w->noSinkRefused(), 4u);
  EXPECT_EQ(capture.texts().size(), 3u);  // logged at 1, 2 and 4
  for (uint32_t i = 0; i < AccountWorker::kEventCells; ++i) ASSERT_TRUE(w->pushOutboundEvent(*ev, true));
  EXPECT_FALSE(w->pushOutboundEvent(*ev, true));
  EXPECT_EQ(w->droppableDropped(), 1u);
  ASSERT_NE(w->peekOutboundEvent(), nullptr);
  w->popOutboundEvent();
  EXPECT_EQ(w->outboundUnread(), AccountWorker::kEventCells - 1);
  w->setEventSinkAttached(true);
  EXPECT_TRUE(w->pushOutboundEvent(*ev, false));  // room for one blocking event
}

TEST_F(AccountWorkerTest, BlockingPushWaitsForTheConsumerAndGivesUpWhenTheSinkGoes) {
  auto w = std::make_unique<ProbeWorker>();
  auto ev = std::make_unique<StreamEvent>();
  std::memset(ev.get(), 0, sizeof(StreamEvent));
  w->setEventSinkAttached(true);
  for (uint32_t i = 0; i < AccountWorker::kEventCells; ++i) ASSERT_TRUE(w->pushOutboundEvent(*ev, false));
  std::atomic<bool> consumed{false};
  std::thread consumer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    w->popOutboundEvent();
    consumed = true;
  });
  EXPECT_TRUE(w->pushOutboundEvent(*ev, false));
  consumer.join();
  EXPECT_TRUE(consumed.load());
  std::thread detach([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    w->setEventSinkAttached(false);
  });
  EXPECT_FALSE(w->pushOutboundEvent(*ev, false));
  detach.join();
}

TEST_F(AccountWorkerTest, RunLoopServesFourProducersAndDrainsEverythingAtStop) {
  auto w = std::make_unique<ProbeWorker>();
  w->startRunLoop();
  {
    WorkerWatchList& list = WorkerWatchList::instance();
    std::lock_guard<std::mutex> lk(list.mutex);
    EXPECT_EQ(list.entries.size(), 1u);
  }
  constexpr int kPerProducer = 3000;
  std::vector<std::thread> producers;
  std::atomic<uint64_t> expectedSum{0};
  std::atomic<int> posted{0};
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&, p] {
      std::mt19937 rng(99 + p);
      for (int i = 0; i < kPerProducer; ++i) {
        unsigned char rec[kTradeRecordSize] = {};
        const uint64_t v = rng() % 1000;
        std::memcpy(rec, &v, sizeof v);
        FixedObjectPool::Handle h;
        while ((h = g_trade_pool->claim(rec)) == 0) std::this_thread::yield();
        if (w->postInboundEvent(makeInboundEvent(kInboundTrade, 0, h), true)) {
          expectedSum.fetch_add(v);
          posted.fetch_add(1);
        } else {
          g_trade_pool->release(h);
        }
      }
    });
  }
  for (auto& t : producers) t.join();
  w->stopRunLoop();
  w->stopRunLoop();  // second stop does nothing
  EXPECT_EQ(w->trades.load(), posted.load());
  EXPECT_EQ(w->tradeSum.load(), expectedSum.load());
  EXPECT_EQ(g_trade_pool->freeCount(), kTradePoolCapacity);
  EXPECT_GT(w->periodic.load(), 0);
  WorkerWatchList& list = WorkerWatchList::instance();
  std::lock_guard<std::mutex> lk(list.mutex);
  EXPECT_TRUE(list.entries.empty());
}

// A batch posted quietly to a sleeping loop costs one wake-up call, however many producers ask for
// it afterwards, and every event of the batch is handled. The loop falls asleep at once between
// rounds; once woken it spins a minute before it could sleep again. On a busy machine a woken loop
// that was kept off its processor leaves its spin and sleeps again (and its periodic pass can wake
// it first): each sleep then costs a call of its own, never more. A round in which the loop slept
// only the once is tried until one comes.
TEST_F(AccountWorkerTest, SleepingLoopIsWokenOnceForAQuietBatch) {
  AccountWorker::setSpinBeforeSleepNs(0);
  auto w = std::make_unique<ProbeWorker>();
  w->startRunLoop();
  constexpr int kBatch = 100;
  const auto sleepsEnded = [&] {
    const RunLoopWake& wake = w->wake();
    return wake.wokenByNotify.load() + wake.wokenByTimeout.load() + wake.waitSkipped.load();
  };
  bool wokeOnce = false;
  for (int round = 0; round < 100 && !wokeOnce; ++round) {
    while (!w->wake().signal.sleeping()) std::this_thread::yield();
    AccountWorker::setSpinBeforeSleepNs(60'000'000'000);
    const uint64_t sentBefore = w->wake().notifySent.load();
    const uint64_t sleepsBefore = sleepsEnded();
    for (int i = 0; i < kBatch; ++i) ASSERT_TRUE(w->postInboundEventQuiet(makeInboundEvent(kInboundTick, 0)));
    uint64_t calls = 0;
    for (int i = 0; i < kBatch; ++i) calls += w->wakeIfSleeping() ? 1 : 0;
    EXPECT_EQ(w->wake().notifySent.load() - sentBefore, calls);
    while (w->ticksHandled() < static_cast<uint64_t>(kBatch) * (round + 1)) std::this_thread::yield();
    AccountWorker::setSpinBeforeSleepNs(0);
    // Asleep again: every sleep a call ended has been counted.
    while (!w->wake().signal.sleeping()) std::this_thread::yield();
    std::atomic_thread_fence(std::memory_order_acquire);
    const uint64_t sleeps = sleepsEnded() - sleepsBefore;
    EXPECT_LE(calls, sleeps) << "more wake-up calls than the loop had sleeps";
    wokeOnce = sleeps == 1 && calls == 1;
  }
  EXPECT_TRUE(wokeOnce) << "no round in which the woken loop stayed awake for its batch";
  w->stopRunLoop();
  AccountWorker::setSpinBeforeSleepNs(AccountWorker::kSpinBeforeSleepNs);
  EXPECT_EQ(w->ticksHandled(), w->inboundEnqueued());
}

// Posts to a loop that is awake (spinning) find nobody asleep and make no wake-up call.
TEST_F(AccountWorkerTest, PostsToAnAwakeLoopMakeNoWakeUpCall) {
  AccountWorker::setSpinBeforeSleepNs(60'000'000'000);
  AccountWorker::setSpinBudget(64);
  auto w = std::make_unique<ProbeWorker>();
  w->startRunLoop();
  while (w->passCount() < 1000) std::this_thread::yield();  // past its first passes, spinning
  const uint64_t sentBefore = w->wake().notifySent.load();
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundTick, 0), false));
  while (w->ticksHandled() < 1000) std::this_thread::yield();
  EXPECT_EQ(w->wake().notifySent.load(), sentBefore);
  EXPECT_EQ(w->wake().notifySkipped.load(), 1000u);
  w->stopRunLoop();
  AccountWorker::setSpinBeforeSleepNs(AccountWorker::kSpinBeforeSleepNs);
  AccountWorker::setSpinBudget(0);
}

// Past their idle passes only as many loops spin as the budget allows: the next one sleeps, and the
// one that spins goes on spinning through the events it handles.
TEST_F(AccountWorkerTest, LoopsPastTheSpinBudgetSleepWhileTheSpinnerKeepsSpinning) {
  AccountWorker::setSpinBeforeSleepNs(60'000'000'000);
  AccountWorker::setSpinBudget(1);
  auto spinner = std::make_unique<ProbeWorker>();
  spinner->startRunLoop();
  while (spinner->wake().idleSpins.load() < 1000) std::this_thread::yield();  // past its idle passes
  auto other = std::make_unique<ProbeWorker>();
  other->startRunLoop();
  EXPECT_TRUE(pollFor([&] { return other->wake().signal.sleeping(); })) << "a loop past the budget spins";
  EXPECT_EQ(other->wake().idleSpins.load(), 0u) << "a loop without a place makes no idle passes before it sleeps";
  for (uint64_t i = 1; i <= 100; ++i) {
    ASSERT_TRUE(spinner->postInboundEvent(makeInboundEvent(kInboundTick, 0), false));
    while (spinner->ticksHandled() < i) std::this_thread::yield();
  }
  EXPECT_EQ(spinner->wake().wokenByNotify.load() + spinner->wake().wokenByTimeout.load(), 0u);
  EXPECT_EQ(spinner->wake().notifySent.load(), 0u);
  spinner->stopRunLoop();
  other->stopRunLoop();
  AccountWorker::setSpinBeforeSleepNs(AccountWorker::kSpinBeforeSleepNs);
  AccountWorker::setSpinBudget(0);
}

// Stands for a processor taken from a spinning loop: once switched on, each idle pass of the loop
// loses g_stallUs microseconds inside its spin.
std::atomic<bool> g_stallIdlePasses{false};
std::atomic<int> g_stalledPasses{0};
std::atomic<int> g_stallUs{1000};
bool stallingIdlePass(uint8_t) {
  if (!g_stallIdlePasses.load()) return false;
  std::this_thread::sleep_for(std::chrono::microseconds(g_stallUs.load()));
  g_stalledPasses.fetch_add(1);
  return false;
}

// A spinning loop that keeps losing its processor gives way and sleeps under the default budget, and
// the spinners' limit falls, on a processor of its own too when it loses it for a busy thread's turn;
// a budget set by hand keeps it spinning (the shorter losses a bound place ignores: SpinAdmission).
TEST_F(AccountWorkerTest, ASpinnerOffItsProcessorGivesWayUnlessTheBudgetIsSet) {
  struct Case {
    const char* name;
    int budget;
    bool bound;
    int stallUs;
    bool givesWay;
  };
  const bool canBind = processTickRoads().placement().binds();
  for (const Case& c : {Case{"default budget, nothing bound", 0, false, 200, true},
                        Case{"budget set", 1, false, 1000, false},
                        Case{"default budget, own processor taken for a turn", 0, true, 3000, true}}) {
    SCOPED_TRACE(c.name);
    if (c.bound && !canBind) continue;  // too few processors to bind anything
    processTickRoads().setBinding(c.bound);
    g_stallUs = c.stallUs;
    AccountWorker::setSpinBeforeSleepNs(60'000'000'000);
    AccountWorker::setSpinBudget(c.budget);
    g_stallIdlePasses = false;
    g_stalledPasses = 0;
    setIdleWakeHelp(&stallingIdlePass);
    const uint64_t cuts0 = processSpinAdmission().cuts();
    auto w = std::make_unique<ProbeWorker>();
    w->startRunLoop();
    auto slept = [&] {
      return w->wake().signal.sleeping() || w->wake().wokenByNotify.load() + w->wake().wokenByTimeout.load() > 0;
    };
    // Past its idle passes, spinning on its place (or, by default, already given way to a busy machine).
    ASSERT_TRUE(pollFor([&] { return w->wake().idleSpins.load() >= 1000 || (c.givesWay && slept()); }));
    g_stallIdlePasses = true;
    if (c.givesWay) {
      EXPECT_TRUE(pollFor(slept));
      EXPECT_GT(processSpinAdmission().cuts(), cuts0);
    } else {
      EXPECT_TRUE(pollFor([] { return g_stalledPasses.load() >= 20; }));
      EXPECT_FALSE(slept());
      EXPECT_EQ(processSpinAdmission().cuts(), cuts0);
    }
    g_stallIdlePasses = false;
    w->stopRunLoop();
    setIdleWakeHelp(nullptr);
    processTickRoads().setBinding(true);
  }
  AccountWorker::setSpinBeforeSleepNs(AccountWorker::kSpinBeforeSleepNs);
  AccountWorker::setSpinBudget(0);
}

// Where the process has the processors, a loop that holds a spinning place runs on the place's own
// processor and the others on the shared ones. A loop that gives its place up stays on the place's
// processor while nobody else takes the place, and goes back to the shared ones once another has.
TEST_F(AccountWorkerTest, ASpinningLoopRunsOnItsPlacesProcessorAndTheOthersOnTheSharedOnes) {
  if (!processTickRoads().placement().binds()) GTEST_SKIP() << "too few processors to bind anything";
  AccountWorker::setSpinBeforeSleepNs(60'000'000'000);
  AccountWorker::setSpinBudget(1);
  auto first = std::make_unique<ProbeWorker>();
  first->startRunLoop();
  while (first->wake().idleSpins.load() < 1000) std::this_thread::yield();  // holding place 0
  auto second = std::make_unique<ProbeWorker>();
  second->startRunLoop();
  auto processorOf = [](AccountWorker& w) {
    int processor = -1;
    EXPECT_TRUE(w.callOnRunLoopForTest([&] { processor = platform::os::currentProcessor(); }));
    return processor;
  };
  const std::vector<int> shared = processTickRoads().sharedProcessors();
  auto onShared = [&](int processor) { return std::find(shared.begin(), shared.end(), processor) != shared.end(); };
  const int place0 = processTickRoads().spinnerProcessor(0);
  EXPECT_EQ(processorOf(*first), place0);
  EXPECT_TRUE(onShared(processorOf(*second)));

  AccountWorker::setSpinBeforeSleepNs(0);  // the first loop's spin is over: it sleeps, off its place
  ASSERT_TRUE(pollFor([&] { return first->wake().signal.sleeping(); }));
  EXPECT_EQ(processorOf(*first), place0) << "nobody took the place: the loop stays";

  AccountWorker::setSpinBeforeSleepNs(60'000'000'000);
  const uint64_t spins = second->wake().idleSpins.load();
  ASSERT_TRUE(second->postInboundEvent(makeInboundEvent(kInboundTick, 0), false));
  ASSERT_TRUE(pollFor([&] { return second->wake().idleSpins.load() > spins + 1000; }));  // it took place 0
  EXPECT_EQ(processorOf(*second), place0);
  ASSERT_TRUE(first->postInboundEvent(makeInboundEvent(kInboundTick, 0), false));
  ASSERT_TRUE(pollFor([&] { return first->ticksHandled() == 1 && first->wake().signal.sleeping(); }));
  EXPECT_TRUE(onShared(processorOf(*first))) << "another loop holds its place: back on the shared processors";
  first->stopRunLoop();
  second->stopRunLoop();
  AccountWorker::setSpinBeforeSleepNs(AccountWorker::kSpinBeforeSleepNs);
  AccountWorker::setSpinBudget(0);
}

// A loop that finds every spinning place taken yields on each idle pass of its spin where the
// placement lets the shared processors' loops yield, never sleeping while the spin lasts, and sleeps
// once the spin is over; where the placement does not, under a budget set by hand, or while the
// spinners' limit is lowered (a spinner found itself off its processor), it sleeps at once without
// yielding.
TEST_F(AccountWorkerTest, ALoopWithoutAPlaceYieldsThroughItsSpinOnlyWhereThePlacementSays) {
  struct Case {
    const char* name;
    int yieldingPerShared;  // 0 would be the default, which the case must not depend on
    int budget;
    bool lowered;
    bool yields;
  };
  if (!processTickRoads().placement().binds()) GTEST_SKIP() << "too few processors to bind anything";
  SpinAdmission& admission = processSpinAdmission();
  std::vector<int> held;  // every place, so that the loop finds none free
  for (int place; (place = admission.take(kSpinAdmissionPlaces, false, 0)) >= 0;) held.push_back(place);
  for (const Case& c : {Case{"the shared processors' loops yield", 64, 0, false, true},
                        Case{"none yield", -1, 0, false, false},
                        Case{"a budget set", 64, 1, false, false},
                        Case{"the spinners' limit lowered", 64, 0, true, false}}) {
    SCOPED_TRACE(c.name);
    processTickRoads().setYieldingLoopsPerSharedProcessor(c.yieldingPerShared);
    AccountWorker::setSpinBudget(c.budget);  // sets the limit back to the cap
    // Found long after now, so that the limit does not rise back while the case runs.
    if (c.lowered) admission.preempted(workerSteadyNowNs() + 3'60'000'000'000);
    AccountWorker::setSpinBeforeSleepNs(60'000'000'000);
    auto w = std::make_unique<ProbeWorker>();
    w->startRunLoop();
    auto slept = [&] {
      return w->wake().signal.sleeping() || w->wake().wokenByNotify.load() + w->wake().wokenByTimeout.load() > 0;
    };
    ASSERT_TRUE(pollFor([&] { return w->wake().idleYields.load() >= 1000 || slept(); }));
    EXPECT_EQ(w->wake().idleSpins.load(), 0u) << "the loop held no place";
    if (c.yields) {
      EXPECT_FALSE(slept()) << "it slept within its spin";
      AccountWorker::setSpinBeforeSleepNs(0);  // the spin is over: past its idle passes it sleeps
      EXPECT_TRUE(pollFor([&] { return w->wake().signal.sleeping(); }));
    } else {
      EXPECT_EQ(w->wake().idleYields.load(), 0u);
    }
    // Woken by an event, it handles it and goes back to what the case says.
    const uint64_t yields = w->wake().idleYields.load();
    AccountWorker::setSpinBeforeSleepNs(c.yields ? 60'000'000'000 : AccountWorker::kSpinBeforeSleepNs);
    ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundTick, 0), false));
    if (c.yields) {
      EXPECT_TRUE(pollFor([&] { return w->ticksHandled() == 1 && w->wake().idleYields.load() > yields + 1000; }));
    } else {
      EXPECT_TRUE(pollFor([&] { return w->ticksHandled() == 1 && w->wake().signal.sleeping(); }));
      EXPECT_EQ(w->wake().idleYields.load(), 0u);
    }
    w->stopRunLoop();
    admission.reset();
  }
  for (int place : held) admission.release(place);
  processTickRoads().setYieldingLoopsPerSharedProcessor(0);
  AccountWorker::setSpinBudget(0);
  AccountWorker::setSpinBeforeSleepNs(AccountWorker::kSpinBeforeSleepNs);
}

TEST_F(AccountWorkerTest, ConcurrentStopsJoinOnceAndRestartIsAllowed) {
  auto w = std::make_unique<ProbeWorker>();
  w->startRunLoop();
  std::thread a([&] { w->stopRunLoop(); });
  std::thread b([&] { w->stopRunLoop(); });
  a.join();
  b.join();
  EXPECT_FALSE(w->running());
  w->startRunLoop();
  EXPECT_TRUE(w->running());
  w->stopRunLoop();
  EXPECT_FALSE(w->running());
}

// A test's call runs on the loop's own thread, in order with the events posted before it; a worker
// whose loop does not run takes none.
TEST_F(AccountWorkerTest, TestCallsRunOnTheLoopThreadOnlyWhileItRuns) {
  auto w = std::make_unique<ProbeWorker>();
  bool ran = false;
  EXPECT_FALSE(w->callOnRunLoopForTest([&] { ran = true; })) << "not started";
  w->startRunLoop();
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundTick, 0), true));
  std::thread::id where;
  uint64_t ticksSeen = 0;
  ASSERT_TRUE(w->callOnRunLoopForTest([&] {
    where = std::this_thread::get_id();
    ticksSeen = w->ticksHandled();
  }));
  EXPECT_EQ(where, w->loopThreadId());
  EXPECT_GT(ticksSeen, 0u) << "the ticks posted before the call were drained before it";
  w->stopRunLoop();
  EXPECT_FALSE(w->callOnRunLoopForTest([&] { ran = true; })) << "stopped";
  EXPECT_FALSE(ran);
}

TEST_F(AccountWorkerTest, LongPeriodicPassRebasesTheDeadlineAndCountsAnOverrun) {
  auto w = std::make_unique<ProbeWorker>();
  w->slowFirstPeriodic = true;
  w->startRunLoop();
  while (w->periodic.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  w->stopRunLoop();
  EXPECT_GE(w->periodicOverruns(), 1u);
  EXPECT_GE(w->slowPeriodicCount(), 1u);
  EXPECT_GE(w->periodicBucket(4), 1u);
}

}  // namespace

namespace {

class PausingWorker : public AccountWorker {
 public:
  PausingWorker() : AccountWorker(0) {}
  ~PausingWorker() override { stopRunLoop(); }
  void pause() { requestPause(true); }
  void onPause() override { pauses++; }
  void periodicWork(int64_t) override { periodic++; }
  void onAutotradeBuilt(int64_t, void*, bool) override { handled++; }
  std::atomic<int> pauses{0}, periodic{0}, handled{0};
};

TEST(AccountWorkerPause, PausedLoopOnlyDrainsAndCallsOnPauseOnce) {
  auto w = std::make_unique<PausingWorker>();
  w->startRunLoop();
  while (w->periodic.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  w->pause();
  while (!w->paused()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int periodicAtPause = w->periodic.load();
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundAutotradeBuilt, 0), false));
  while (w->handled.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(w->pauses.load(), 1);
  EXPECT_LE(w->periodic.load(), periodicAtPause + 1);  // at most the pass already under way
  w->stopRunLoop();
}

}  // namespace

// A reply text longer than its field is cut before the first character that would not fit whole,
// and a text that already ends inside a character loses that part.
TEST(ResponseRecords, MessagesAreCutAtACharacterBoundary) {
  auto r = std::make_unique<QKResponse>();
  std::memset(r.get(), 0, sizeof(QKResponse));
  std::string text = "x";
  for (int i = 0; i < 60; ++i) text += "账";  // 3 bytes each: byte 127 falls inside a character
  setResponse(*r, 5, kResultBusy, text.c_str());
  EXPECT_EQ(std::string(r->message), text.substr(0, 1 + 42 * 3));
  const std::string torn = std::string("ab") + "\xE8\xB4";  // the end of a character missing
  setResponse(*r, 5, kResultBusy, torn.c_str());
  EXPECT_STREQ(r->message, "ab");
  char field[8];
  copyUtf8Text(field, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");  // two 4-byte characters, room for one
  EXPECT_STREQ(field, "\xF0\x9F\x98\x80");
  copyUtf8Text(field, "abc");
  EXPECT_STREQ(field, "abc");
  EXPECT_EQ(utf8BoundaryLength("\xE8\xB4\xA6", 3), 3u);
  EXPECT_EQ(utf8BoundaryLength("\xE8\xB4\xA6", 2), 0u);
}

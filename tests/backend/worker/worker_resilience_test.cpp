// The worker when things go wrong: a report dropped for a full pool brings a re-query of orders and
// trades that puts them back; a run loop stuck in a handler is reported and the tear-down goes on; the
// pool report of a fresh worker; the quick list's snapshot.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/on_worker_thread.h"
#include "support/poll_for.h"
#include "backend/account_query_thread.h"
#include "backend/query_thread_fake_trader.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_local_quick_list.h"
#include "broker/fixed_object_pools.h"

namespace {

using namespace std::chrono_literals;

// A fully traded order of which only the reference varies. Its SYS9 and SHFE are repeated in the
// lost trade below, so the two records belong together.
QKOrderData orderRecord(const char* ref) {
  QKOrderData o;
  std::memset(&o, 0, sizeof o);
  std::strcpy(o.OrderRef, ref);
  std::strcpy(o.OrderSysID, "SYS9");
  std::strcpy(o.InstrumentID, "rb2410");
  std::strcpy(o.ExchangeID, "SHFE");
  o.FrontID = 1;
  o.SessionID = 2;
  o.status = order_status::AllTraded;
  return o;
}

TEST(WorkerResilience, AReportDroppedForAFullPoolComesBackThroughARequery) {
  ASSERT_TRUE(createFixedObjectPools());
  auto worker = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  auto* trader = new QueryFakeTrader();
  const QKOrderData lost = orderRecord("1215000077");
  QKTradeData lostTrade;
  std::memset(&lostTrade, 0, sizeof lostTrade);
  std::strcpy(lostTrade.TradeID, "T-LOST");
  std::strcpy(lostTrade.OrderSysID, "SYS9");
  std::strcpy(lostTrade.ExchangeID, "SHFE");
  std::strcpy(lostTrade.InstrumentID, "rb2410");
  // Answers each query with one record under the request's own id. The records are captured by
  // value, so the callback does not depend on the test's locals.
  trader->reply = [trader, lost, lostTrade](const std::string& method, const std::string&, int id) {
    if (method == "orders" && trader->onQueryOrder) trader->onQueryOrder(&lost, id, true);
    if (method == "trades" && trader->onQueryTrade) trader->onQueryTrade(&lostTrade, id, true);
  };
  worker->attachTrader(trader);
  ASSERT_TRUE(worker->setup());
  std::atomic<bool> sawOrder{false}, sawTrade{false}, stop{false};
  worker->setEventSinkAttached(true);
  // Stands in for the reader of the worker's outbound events and keeps the queue moving while the
  // test waits. It is the only consumer here, so peek and pop always refer to the same event.
  std::thread bridge([&] {
    while (!stop.load()) {
      if (const StreamEvent* ev = worker->peekOutboundEvent()) {
        // The payload is not aligned for the records: they are copied out.
        if (ev->type == 2) {
          QKOrderData o;
          std::memcpy(&o, ev->payload, sizeof o);
          if (std::strcmp(o.OrderRef, "1215000077") == 0) sawOrder = true;
        }
        if (ev->type == 3) {
          QKTradeData t;
          std::memcpy(&t, ev->payload, sizeof t);
          if (std::strcmp(t.TradeID, "T-LOST") == 0) sawTrade = true;
        }
        worker->popOutboundEvent();
      } else {
        std::this_thread::sleep_for(100us);
      }
    }
  });

  // Claims until the pool gives no more handles, so the next order report finds no free slot.
  std::vector<FixedObjectPool::Handle> held;
  while (FixedObjectPool::Handle h = g_order_pool->claim(nullptr)) held.push_back(h);
  trader->onOrder(lost);  // no slot: dropped
  EXPECT_EQ(worker->droppedReports(), 1u);
  // The slots must go back before the re-query's answer arrives, or the recovered order would be
  // dropped as well.
  for (FixedObjectPool::Handle h : held) g_order_pool->release(h);

  // Only the order was dropped, yet the trade must arrive too, because the re-query asks for both.
  EXPECT_TRUE(pollFor([&] { return sawOrder.load() && sawTrade.load(); })) << "the re-query brought both back";
  EXPECT_GE(worker->reportRequeries(), 1u);
  worker->setEventSinkAttached(false);
  stop = true;
  // The bridge reads the worker's queue, so it has to end before clearAll and the worker's
  // destruction.
  bridge.join();
  worker->clearAll();
}

// Holds the run loop inside a handler until released.
struct BlockingHooks : WorkerEngineHooks {
  // A handshake between two threads: the handler sets entered, the test sets release.
  std::atomic<bool> entered{false}, release{false};
  void onCombActionResult(const QKCombAction&, void*) override {
    entered = true;
    while (!release.load()) std::this_thread::sleep_for(1ms);
  }
};

TEST(WorkerResilience, ARunLoopStuckInAHandlerIsReportedAndTheTearDownGoesOn) {
  ASSERT_TRUE(createFixedObjectPools());
  auto worker = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  BlockingHooks hooks;
  worker->setEngineHooks(&hooks);
  // The first bound is short enough to pass while the handler blocks; the second leaves ample time
  // for the release below, so only one forced stop is counted.
  worker->setStopBoundsForTest(50, 10000);
  worker->setupWithoutBrokerForTest();
  QKCombAction action{};
  const FixedObjectPool::Handle h = g_comb_action_pool->claim(&action);
  ASSERT_TRUE(worker->postInboundEvent(makeInboundEvent(kInboundCombAction, worker->identity(), h), true));
  // Without this wait clearAll could stop the loop before it reached the handler, and there would
  // be no stall to report.
  ASSERT_TRUE(pollFor([&] { return hooks.entered.load(); }));

  // clearAll blocks until the loop ends, so it needs its own thread; the test's thread must stay
  // free to release the handler.
  std::thread stopper([&] { worker->clearAll(); });
  EXPECT_TRUE(pollFor([&] { return worker->forcedStops() == 1; })) << "the bound passed and the stall was reported";
  hooks.release = true;
  stopper.join();
  EXPECT_FALSE(worker->running());
  // The event carried a slot of this pool. Equal counts show that it was given back although the
  // stop was forced.
  EXPECT_EQ(g_comb_action_pool->freeCount(), g_comb_action_pool->capacity());
}

TEST(WorkerResilience, PoolReportOfAFreshWorker) {
  auto worker = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  worker->setEventSinkAttached(true);
  worker->logPoolStatus();
  std::vector<std::string> lines;
  while (const StreamEvent* ev = worker->peekOutboundEvent()) {
    lines.emplace_back(reinterpret_cast<const char*>(ev->payload) + 24);
    worker->popOutboundEvent();
  }
  // No event is filtered out above, so this also proves that a fresh worker sends nothing except
  // the report.
  ASSERT_EQ(lines.size(), 8u);
  // The order of the lines is fixed: five pools first, then the route index, the recycling gate
  // and the total memory. An unused pool shows a peak of 0 and no warning mark.
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(lines[i].find("peak=    0"), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].find("[!]"), std::string::npos) << lines[i];
  }
  EXPECT_NE(lines[0].find("批池"), std::string::npos);
  EXPECT_NE(lines[5].find("tick路由索引: 合约=0/5120"), std::string::npos) << lines[5];
  EXPECT_NE(lines[6].find("上次回收=从未"), std::string::npos) << lines[6];
  EXPECT_NE(lines[6].find("当前过线=否"), std::string::npos) << lines[6];
  // The total follows from the pools' capacities and record sizes, so a change to either can move
  // this figure.
  EXPECT_NE(lines[7].find("五池内存合计 65.8 MB"), std::string::npos) << lines[7];
  worker->clearAll();
}

TEST(QuickList, SnapshotTakesTheFirstHundredAndRemoveIfKeepsOrder) {
  WORKER_LOCAL_QUICK_LIST<int> list;
  // Two null entries make it visible whether snapshot touched the list.
  std::list<int*> out{nullptr, nullptr};
  EXPECT_FALSE(list.snapshot(out));
  EXPECT_EQ(out.size(), 2u) << "an empty list leaves the given one as it was";
  std::vector<int> values(250);
  for (int i = 0; i < 250; ++i) {
    values[static_cast<std::size_t>(i)] = i;
    list.push(&values[static_cast<std::size_t>(i)]);
  }
  ASSERT_TRUE(list.snapshot(out));
  // Of the 250 entries only 0 to 99 are taken, and they replace the two nulls instead of joining
  // them.
  EXPECT_EQ(out.size(), 100u);
  EXPECT_EQ(*out.front(), 0);
  EXPECT_EQ(*out.back(), 99);
  list.removeIf([](const int* v) { return *v % 2 == 0; });
  // Dropping the even values leaves the 125 odd ones, still in order: 1, 3, 5 and so on.
  ASSERT_EQ(list.size(), 125u);
  EXPECT_EQ(*list.items()[0], 1);
  EXPECT_EQ(*list.items()[1], 3);
}

// The routes as the strategy engine would hold them.
struct RoutedEngine : WorkerEngineHooks {
  // The four figures all differ, so a report that swapped two of them would not match the expected
  // text.
  RouteFigures routeFigures(CTPAccountWorker&) override {
    RouteFigures f;
    f.routes = 3;
    f.nonEmpty = 2;
    f.strategyBits = 4;
    f.triggerBits = 1;
    return f;
  }
};

// A fixed wall clock makes the age printed in the report exact.
int64_t g_reportWall = 1'800'000'000;
int64_t reportWall() { return g_reportWall; }

TEST(WorkerResilience, WorkerMendPoolReportShowsTheEnginesRoutesAndTheLastRecyclePass) {
  auto worker = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  RoutedEngine engine;
  worker->setEngineHooks(&engine);
  worker->setClockForTest(reportWall);
  worker->setEventSinkAttached(true);
  FutureStrategy* s = worker->strategyPool().acquire(5);
  s->id = 5;
  // The pass is dated 42 seconds before the fixed clock, which the report shows as 42s. The
  // doubled wait of 60 seconds appears as a window of 120s.
  worker->recyclePoolSlots(g_reportWall - 42, true);  // frees nothing: the wait doubles
  worker->logPoolStatus();
  std::vector<std::string> lines;
  while (const StreamEvent* ev = worker->peekOutboundEvent()) {
    if (ev->code == 900) lines.emplace_back(reinterpret_cast<const char*>(ev->payload) + 24);
    worker->popOutboundEvent();
  }
  std::string routes, gate;
  for (const std::string& l : lines) {
    if (l.find("tick路由索引") != std::string::npos) routes = l;
    if (l.find("回收门控") != std::string::npos) gate = l;
  }
  EXPECT_NE(routes.find("合约=3/5120 非空行=2 策略位=4 触发线位=1"), std::string::npos) << routes;
  // With an engine attached that supplies routes, the note that the bitmap is not built must be
  // absent.
  EXPECT_EQ(routes.find("位图未建立"), std::string::npos) << routes;
  EXPECT_NE(gate.find("上次回收=42s前 退避窗口=120s"), std::string::npos) << gate;
  // The engine was declared after the worker and is destroyed before it, so the worker has to let
  // go of it here.
  worker->setEngineHooks(nullptr);
  worker->clearAll();
}

TEST(WorkerResilience, WorkerMendARunLoopPastTheJoinBoundLeavesTheWorkerAllocatedWithItsPools) {
  ASSERT_TRUE(createFixedObjectPools());
  // Declared ahead of the worker so that it outlives it: the loop's thread can still be inside
  // this handler after clearAll has returned.
  BlockingHooks hooks;
  auto worker = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  worker->setEngineHooks(&hooks);
  // Both bounds are short, and the handler is released only after clearAll returns, so both run
  // out.
  worker->setStopBoundsForTest(20, 50);
  worker->setupWithoutBrokerForTest();
  // The run loop is already going, so the pool is used on the worker's thread and not from this
  // one.
  FutureStrategy* s = onWorkerThread(*worker, [&] {
    FutureStrategy* acquired = worker->strategyPool().acquire(7);
    acquired->id = 7;
    return acquired;
  });
  ASSERT_NE(s, nullptr);
  QKCombAction action{};
  const FixedObjectPool::Handle h = g_comb_action_pool->claim(&action);
  ASSERT_TRUE(worker->postInboundEvent(makeInboundEvent(kInboundCombAction, worker->identity(), h), true));
  ASSERT_TRUE(pollFor([&] { return hooks.entered.load(); }));

  std::atomic<bool> done{false};
  std::thread stopper([&] {
    worker->clearAll();
    done = true;
  });
  EXPECT_TRUE(pollFor([&] { return done.load(); })) << "the join is bounded";
  EXPECT_TRUE(worker->leftAllocated());
  EXPECT_EQ(worker->forcedStops(), 2u) << "the stop ack and the join both reported";
  // The loop may still use its pools, so strategy 7 must remain findable at the same address after
  // the tear-down.
  EXPECT_EQ(worker->strategyPool().find(7), s) << "nothing freed under the live thread";
  hooks.release = true;
  stopper.join();
  // clearAll gave up on the join, so the loop's own exit mark is what shows that the worker can be
  // freed below.
  ASSERT_TRUE(pollFor([&] { return worker->loopExited(); }));
  // The slot returns only after the handler does, on the other thread, so the count is polled and
  // not read once.
  EXPECT_TRUE(pollFor([] { return g_comb_action_pool->freeCount() == g_comb_action_pool->capacity(); }));
  worker.reset();  // only a test may free it, once its thread has ended
}

}  // namespace

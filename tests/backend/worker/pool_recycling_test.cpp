// Pool recycling: finished leg orders and batches more than 60 s old go (their batch's slot emptied),
// what a live object or the leg-order queue still refers to stays, a strategy of the map that is not
// closed stays whatever its age, a closed one without live batch goes; the automatic pass runs only
// from 80 % on, and a pass that frees nothing doubles its wait and says so.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_events.h"

namespace {

// Seconds, used as the pass's idea of now. The value and the offsets added to it, at most 20000,
// stay below the int32 maximum of 2147483647, so the casts to int32_t in the tests lose nothing.
constexpr int64_t kPoolNow = 1'800'000'000;

// The worker is built without its two constructor arguments, and each test calls recyclePoolSlots
// itself with a chosen time, so ages are exact and no real clock is involved. The event sink is
// marked attached because the log lines are read back from the outbound events.
struct Recycling : ::testing::Test {
  Recycling() : worker(std::make_unique<CTPAccountWorker>(nullptr, nullptr)) { worker->setEventSinkAttached(true); }
  ~Recycling() override { worker->clearAll(); }

  // Acquires the strategy under its id, so it is live in the pool and found by id. A closedAt of 0
  // means that it has no final close time.
  FutureStrategy* strategy(int64_t id, int32_t status, int32_t closedAt = 0) {
    FutureStrategy* s = worker->strategyPool().acquire(id);
    s->id = id;
    s->status = status;
    s->final_close_time = closedAt;
    copyFixedText(s->underlying, "rb");
    return s;
  }
  // Links a leg order and its batch both ways, as a pass needs to find them. The batch is created
  // on the first call for its id; a later call only adds a leg order and leaves the batch's finish
  // time as it was. A test that wants a working leg order changes the state afterwards.
  StrategyBatchLegOrder* finishedLeg(FutureStrategy* s, int64_t batchId, int64_t legId, int64_t finishedAt) {
    StrategyBatchOrder* b = worker->batchPool().find(batchId);
    if (b == nullptr) {
      b = worker->batchPool().acquire(batchId);
      b->id = batchId;
      b->pStrategy = s;
      b->finishTime = finishedAt;
    }
    StrategyBatchLegOrder* l = worker->legOrderPool().acquire(legId);
    l->id = legId;
    l->pBatchOrder = b;
    l->state = kLegSucc;
    l->finishTime = static_cast<int32_t>(finishedAt);
    b->legOrders[b->legOrderCount++] = l;
    return l;
  }
  // The log lines since the last call, joined.
  std::string lastLogLine() {
    std::string last;
    // Empties the whole outbound queue and drops events that are not log lines, so a second call
    // without new work returns an empty string.
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
      if (ev->type == 4 && ev->code == 900) {
        QKLogEventRecord r;
        std::memcpy(&r, ev->payload, sizeof r);
        // Ends the text inside the record, so appending it as a C string cannot run past the copy.
        r.text[sizeof r.text - 1] = '\0';
        last += r.text;
      }
      worker->popOutboundEvent();
    }
    return last;
  }

  std::unique_ptr<CTPAccountWorker> worker;
};

TEST_F(Recycling, FinishedLegOrdersAndBatchesGoAfterSixtySecondsAndTheirReferencesWithThem) {
  FutureStrategy* closed = strategy(1, kStrategyClosed, static_cast<int32_t>(kPoolNow - 120));
  // Its final close time is an hour old, far past the limit, so only its status can be what keeps
  // it.
  FutureStrategy* running = strategy(2, kStrategyStopTriggered, static_cast<int32_t>(kPoolNow - 3600));
  // Ages of 59 and 61 seconds lie on either side of the 60 second limit.
  StrategyBatchLegOrder* young = finishedLeg(running, 10, 100, kPoolNow - 59);
  StrategyBatchLegOrder* old = finishedLeg(closed, 11, 101, kPoolNow - 61);
  // Taken before the pass, because the pass frees the leg order through which the batch is
  // reached.
  StrategyBatchOrder* oldBatch = old->pBatchOrder;

  EXPECT_EQ(worker->recyclePoolSlots(kPoolNow, true), 3) << "the old leg order, its batch and the closed strategy";
  EXPECT_EQ(worker->legOrderPool().find(101), nullptr);
  EXPECT_EQ(worker->batchPool().find(11), nullptr);
  EXPECT_EQ(oldBatch->legOrders[0], nullptr) << "the batch's slot no longer points to the freed leg order";
  EXPECT_EQ(worker->strategyPool().find(1), nullptr) << "closed two minutes ago, no live batch";
  EXPECT_EQ(worker->legOrderPool().find(100), young) << "finished 59 s ago: stays";
  EXPECT_EQ(worker->strategyPool().find(2), running) << "a strategy of the map that is not closed stays";
  EXPECT_NE(lastLogLine().find("[池回收] 触发回收: 回收 3 槽 | 策略 live=1/1024"), std::string::npos);

  // A batch whose last leg order waits in the leg-order queue is never freed.
  StrategyBatchLegOrder* waiting = finishedLeg(running, 12, 102, kPoolNow - 600);
  worker->enqueueLegOrder(waiting);
  // At this time leg order 102 is 1600 s old and leg order 100 is 1059 s old. Both are past the
  // limit, so the queue entry is the one thing that separates them.
  worker->recyclePoolSlots(kPoolNow + 1000, true);
  EXPECT_EQ(worker->legOrderPool().find(102), waiting);
  EXPECT_NE(worker->batchPool().find(12), nullptr);
  EXPECT_EQ(worker->legOrderPool().find(100), nullptr) << "the young one is old enough now";
}

TEST_F(Recycling, AFinishedLegOrderGoesWithItsOrderSlotAWorkingOneKeepsIt) {
  FutureStrategy* running = strategy(1, kStrategyNormal);
  StrategyBatchLegOrder* done = finishedLeg(running, 10, 100, kPoolNow - 59);
  // The finish time of 0 and the state set next make this one unfinished, although the helper
  // creates it as finished. It shares batch 10 with the other.
  StrategyBatchLegOrder* working = finishedLeg(running, 10, 101, 0);
  working->state = kLegAccepted;
  copyFixedText(done->order_ref, "1215000001");
  copyFixedText(working->order_ref, "1215000002");
  OrderSlotTable& slots = worker->orderSlots();
  // Registered under an earlier session, as before a re-login.
  ASSERT_NE(slots.registerOrderSlot("1215000001", 9, 9, 100, nullptr, nullptr, "rb2610", 1, 1, false, 0), nullptr);
  ASSERT_NE(slots.registerOrderSlot("1215000002", 9, 9, 101, nullptr, nullptr, "rb2610", 1, 1, false, 0), nullptr);

  worker->recyclePoolSlots(kPoolNow, true);
  EXPECT_EQ(worker->legOrderPool().find(100), done) << "finished 59 s ago: stays";
  EXPECT_NE(slots.findOrderSlot("1215000001", 9, 9), nullptr);
  // 59 + 2 gives 61 seconds, just past the limit.
  worker->recyclePoolSlots(kPoolNow + 2, true);
  EXPECT_EQ(worker->legOrderPool().find(100), nullptr) << "61 s: freed together with its order slot";
  EXPECT_EQ(slots.findOrderSlot("1215000001", 9, 9), nullptr);
  EXPECT_EQ(worker->legOrderPool().find(101), working) << "a working leg order is held by its slot";
  EXPECT_NE(slots.findOrderSlot("1215000002", 9, 9), nullptr);
}

TEST_F(Recycling, ALegOrderWithoutBatchKeepsTheStrategyThatHoldsItsLeg) {
  FutureStrategy* closed = strategy(1, kStrategyClosed, static_cast<int32_t>(kPoolNow - 120));
  closed->leg_count = 1;
  StrategyBatchLegOrder* l = worker->legOrderPool().acquire(100);
  l->id = 100;
  // The leg order has no batch, so this pointer into the strategy's own leg array is its sole link
  // to the strategy. Freeing the strategy first would leave it pointing into a reused slot.
  l->leg = &closed->legs[0];
  l->state = kLegAccepted;

  worker->recyclePoolSlots(kPoolNow, true);
  EXPECT_EQ(worker->strategyPool().find(1), closed) << "a working leg order still points into its leg";
  l->state = kLegCancelled;
  l->finishTime = static_cast<int32_t>(kPoolNow);
  // Both go in one pass, which works only if leg orders are handled before strategies: the
  // strategy becomes free once nothing points into its leg.
  EXPECT_EQ(worker->recyclePoolSlots(kPoolNow + 61, true), 2) << "the finished leg order, then its strategy";
  EXPECT_EQ(worker->strategyPool().find(1), nullptr);
}

TEST_F(Recycling, AStrategyRemovedWithoutAFinalCloseIsAgedByItsRemoval) {
  // Removed by a command while still open (no final close time): only its removal stamp ages it.
  FutureStrategy* longGone = strategy(1, kStrategyNormal);
  FutureStrategy* justGone = strategy(2, kStrategyNormal);
  stampStrategyRemoval(*longGone, static_cast<int32_t>(kPoolNow - 61));
  stampStrategyRemoval(*justGone, static_cast<int32_t>(kPoolNow - 30));
  // Forgetting a strategy does not free its slot: after three are forgotten and one is recycled,
  // liveCount still gives 2.
  worker->strategyPool().forget(1);
  worker->strategyPool().forget(2);
  FutureStrategy* neverStamped = strategy(3, kStrategyNormal);
  worker->strategyPool().forget(3);

  EXPECT_EQ(worker->recyclePoolSlots(kPoolNow, true), 1);
  EXPECT_EQ(worker->strategyPool().liveCount(), 2u) << "removed 30 s ago and the unstamped one stay";
  // The second is now 30 + 31 = 61 seconds past its removal. The third has neither a close time
  // nor a removal stamp, so it has no age and stays.
  worker->recyclePoolSlots(kPoolNow + 31, true);
  EXPECT_EQ(worker->strategyPool().liveCount(), 1u) << "the second is old enough now";
  (void)neverStamped;
}

TEST_F(Recycling, AutomaticPassesStartAtEightyPercentAndBackOffWhenNothingIsFreed) {
  // 80 % of 1024 is 819.2, so 819 live strategies are just below the mark and the 820th crosses
  // it.
  for (int64_t id = 1; id <= 819; ++id) strategy(id, kStrategyNormal);
  EXPECT_FALSE(worker->anyPoolAbove80()) << "819 of 1024 is below 80 %";
  EXPECT_EQ(worker->recyclePoolSlots(kPoolNow, false), 0);
  (void)lastLogLine();
  EXPECT_EQ(lastLogLine(), "") << "no pass below the mark";
  strategy(820, kStrategyNormal);
  EXPECT_TRUE(worker->anyPoolAbove80());
  EXPECT_EQ(worker->recyclePoolSlots(kPoolNow, false), 0) << "a pass over live objects only";
  // The wait starts at 60 seconds and has doubled once.
  EXPECT_EQ(worker->recycleBackoffSeconds(), 120);
  EXPECT_NE(lastLogLine().find("[池回收] 触发回收: 回收 0 槽"), std::string::npos);
  EXPECT_EQ(worker->recyclePoolSlots(kPoolNow + 119, false), 0);
  EXPECT_EQ(lastLogLine(), "") << "inside the window: no pass";
  // The wait of 120 seconds is over at exactly 120, so this pass runs, frees nothing and doubles
  // the wait again.
  worker->recyclePoolSlots(kPoolNow + 120, false);
  EXPECT_EQ(worker->recycleBackoffSeconds(), 240);
  // The steps of 1000 seconds are longer than the longest wait, so each call makes a pass: 240
  // becomes 480, then 960 is cut to 600 and stays there.
  for (int64_t t = kPoolNow + 1000; t < kPoolNow + 10000; t += 1000) worker->recyclePoolSlots(t, false);
  EXPECT_EQ(worker->recycleBackoffSeconds(), 600) << "at most ten minutes";
  // A pass that frees something starts the window again.
  FutureStrategy* s = worker->strategyPool().find(5);
  s->status = kStrategyClosed;
  s->final_close_time = static_cast<int32_t>(kPoolNow);
  // The last pass was at +9000, so the wait is long over. 820 strategies are still live, which
  // keeps the pool above the mark and lets the automatic pass run.
  EXPECT_EQ(worker->recyclePoolSlots(kPoolNow + 20000, false), 1);
  EXPECT_EQ(worker->recycleBackoffSeconds(), 60);
}

TEST_F(Recycling, TheBackOffLineNamesTheOldAndNewWindow) {
  strategy(1, kStrategyNormal);
  // A forced pass runs with a single live strategy, far below the mark, and doubles the wait just
  // as an automatic one does when it frees nothing.
  worker->recyclePoolSlots(kPoolNow, true);
  const std::string lines = lastLogLine();
  EXPECT_NE(lines.find("[池回收] 回收零产出(池内全是活对象), 退避 60s → 120s。水位已过 80%"), std::string::npos) << lines;
}

}  // namespace

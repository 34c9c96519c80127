// The worker's object pools: capacity, reuse of released slots, generation stamps (never 0 for a pool
// object, -1 once released), the id index across removals, clear.

#include <gtest/gtest.h>

#include <vector>

#include "backend/worker/worker_object_pool.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"

namespace {

// Fills the pool to its last slot, so the later acquire has exactly one slot to choose from. Each
// slot gets a nonzero status first, which makes the zeroing visible.
TEST(WorkerObjectPool, HoldsItsCapacityAndReusesAReleasedSlotZeroed) {
  WorkerObjectPool<FutureStrategy> pool(1024);
  std::vector<FutureStrategy*> got;
  for (int i = 1; i <= 1024; ++i) {
    FutureStrategy* s = pool.acquire(i);
    ASSERT_NE(s, nullptr) << i;
    s->id = i;
    s->status = 5;
    got.push_back(s);
  }
  EXPECT_EQ(pool.acquire(2000), nullptr) << "the 1,025th is refused";
  ASSERT_TRUE(pool.releaseById(17));
  FutureStrategy* again = pool.acquire(3000);
  // Id 17 was the 17th acquired, so it sits at got[16], and its slot is the only free one.
  EXPECT_EQ(again, got[16]);
  EXPECT_EQ(again->status, 0) << "a reused slot comes back zeroed";
  EXPECT_EQ(pool.find(3000), again);
  EXPECT_EQ(pool.find(17), nullptr);
  const auto f = pool.figures();
  // Peak marks the highest use and does not grow on reuse: 1024 taken, one released, one taken
  // again gives live 1024 and peak still 1024.
  EXPECT_EQ(f.peak, 1024u);
  EXPECT_EQ(f.live, 1024u);
  EXPECT_EQ(f.free, 0u);
}

TEST(WorkerObjectPool, StampsAreNeverZeroForPoolObjectsAndMinusOneOnceReleased) {
  WorkerObjectPool<StrategyBatchOrder> pool(16);
  StrategyBatchOrder* b = pool.acquire(1);
  const int32_t first = pool.stamp(b);
  EXPECT_GE(first, 1) << "a first-use slot carries a real generation";
  StrategyBatchOrder outside;
  EXPECT_EQ(pool.stamp(&outside), 0);
  EXPECT_EQ(pool.stamp(nullptr), 0);

  ASSERT_TRUE(pool.release(b));
  EXPECT_FALSE(pool.release(b)) << "a second release is refused";
  EXPECT_EQ(pool.stamp(b), -1);
  // With a first stamp of 1 the slot now stands at 2, although release was called twice. A stamp
  // taken before the release therefore cannot match the slot's next user.
  EXPECT_EQ(pool.generationOf(0), first + 1) << "the generation moved once";
  StrategyBatchOrder* again = pool.acquire(2);
  ASSERT_EQ(again, b);
  EXPECT_EQ(pool.stamp(again), first + 1);
  EXPECT_NE(pool.stamp(again), first);

  // b lies in slot 0, so this is slot 5 of 16, while only one slot has ever been handed out.
  // Release must refuse it even though the address belongs to the array.
  StrategyBatchOrder* never = b + 5;  // inside the array, above the peak
  EXPECT_FALSE(pool.release(never));
}

TEST(WorkerObjectPool, GenerationsWrapPastZeroAndMinusOne) {
  WorkerObjectPool<StrategyBatchLegOrder> pool(4);
  // The next generation must skip 0 and -1, which stamp uses for foreign and released objects. So
  // -2, -1 and INT32_MAX all move on to 1. The start value doubles as the object's id, so negative
  // ids are covered too.
  for (int32_t start : {-2, -1, INT32_MAX}) {
    StrategyBatchLegOrder* leg = pool.acquire(start);
    const uint32_t slot = static_cast<uint32_t>(pool.slotOf(leg));
    pool.setGenerationForTest(slot, start);
    ASSERT_TRUE(pool.releaseById(start));
    EXPECT_EQ(pool.generationOf(slot), 1) << "from " << start;
  }
}

TEST(WorkerObjectPool, IdIndexSurvivesRemovalsInsideClusters) {
  WorkerObjectPool<StrategyBatchLegOrder> pool(8192);
  for (int64_t id = 1; id <= 8000; ++id) ASSERT_NE(pool.acquire(id), nullptr);
  // Releases 1, 4, 7 up to 7999, which is 2667 ids, and leaves 5333 that must all still be found.
  for (int64_t id = 1; id <= 8000; id += 3) ASSERT_TRUE(pool.releaseById(id));
  for (int64_t id = 1; id <= 8000; ++id) {
    if ((id - 1) % 3 == 0)
      EXPECT_EQ(pool.find(id), nullptr) << id;
    else
      ASSERT_NE(pool.find(id), nullptr) << id;
  }
  // An entry left behind for a released id would make the index larger than the live count.
  EXPECT_EQ(pool.indexEntries(), pool.liveCount());
}

TEST(WorkerObjectPool, ClearForgetsEveryObjectAndMovesEveryGeneration) {
  WorkerObjectPool<FutureStrategy> pool(8);
  FutureStrategy* a = pool.acquire(10);
  pool.acquire(11);
  // Slot 7 was never acquired; clear must move its generation as well.
  const int32_t g0 = pool.generationOf(0), g7 = pool.generationOf(7);
  pool.clear();
  EXPECT_EQ(pool.peak(), 0u);
  EXPECT_EQ(pool.find(10), nullptr);
  EXPECT_EQ(pool.generationOf(0), g0 + 1);
  EXPECT_EQ(pool.generationOf(7), g7 + 1);
  EXPECT_EQ(pool.stamp(a), 0) << "after clear the slot is no longer in use";
  // Allocation starts again from the first slot, so the old pointer is handed out for the new id.
  EXPECT_EQ(pool.acquire(12), a);
}

}  // namespace

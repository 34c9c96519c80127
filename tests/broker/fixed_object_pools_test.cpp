/*
 * Checks the six global fixed-size record pools: that one create call builds them with the
 * expected capacities and record sizes, that a second call leaves them alone, and that freeing
 * sets their pointers back to null. Handles carry a slot and a generation, which is how a released
 * handle is told from a current one.
 */
#include "broker/fixed_object_pools.h"

#include <gtest/gtest.h>

#include "shared/runtime/fixed_object_pool.h"

namespace {

struct PoolsTest : ::testing::Test {
  // The pools are process globals, so slots claimed in one test would still be taken in the next
  // without this.
  void TearDown() override { freeFixedObjectPools(); }
};

TEST_F(PoolsTest, CreatesTheSixPoolsOnceWithFreshSlots) {
  ASSERT_TRUE(createFixedObjectPools());
  struct Expect {
    FixedObjectPool* pool;
    uint32_t capacity, size;
  } pools[] = {
      {g_comb_action_pool, 256, 300}, {g_event_pool, 4096, 8276},   {g_order_pool, 2048, 656},
      {g_trade_pool, 2048, 384},      {g_response_pool, 1024, 8076}, {g_command_pool, 1024, 8752},
  };
  uint64_t bytes = 0;
  for (const auto& e : pools) {
    ASSERT_NE(e.pool, nullptr);
    EXPECT_EQ(e.pool->capacity(), e.capacity);
    EXPECT_EQ(e.pool->recordSize(), e.size);
    EXPECT_EQ(e.pool->freeCount(), e.capacity);
    bytes += uint64_t{e.capacity} * e.size;
    FixedObjectPool::Handle h = e.pool->claim(nullptr);
    EXPECT_EQ(FixedObjectPool::handleSlot(h), 0u);
    EXPECT_EQ(FixedObjectPool::handleGeneration(h), 1u);
  }
  // Sum of capacity times record size, for example 2048 × 656 = 1343488 for the order pool. A
  // changed capacity or size must be carried into this total too.
  EXPECT_EQ(bytes, 53337088u);

  FixedObjectPool* first = g_trade_pool;
  ASSERT_TRUE(createFixedObjectPools());
  EXPECT_EQ(g_trade_pool, first) << "a second call creates nothing";
  // 2048 less the one slot claimed in the loop above.
  EXPECT_EQ(g_trade_pool->freeCount(), 2047u) << "and keeps the claimed slot";
}

TEST_F(PoolsTest, AReleasedHandleGoesStale) {
  ASSERT_TRUE(createFixedObjectPools());
  FixedObjectPool::Handle h = g_order_pool->claim(nullptr);
  EXPECT_TRUE(g_order_pool->release(h));
  EXPECT_FALSE(g_order_pool->isCurrent(h));
  EXPECT_FALSE(g_order_pool->release(h)) << "a stale handle releases nothing";
  EXPECT_EQ(g_order_pool->freeCount(), 2048u);
}

TEST_F(PoolsTest, FreeingEmptiesEveryPointer) {
  ASSERT_TRUE(createFixedObjectPools());
  freeFixedObjectPools();
  EXPECT_EQ(g_trade_pool, nullptr);
  EXPECT_EQ(g_order_pool, nullptr);
  EXPECT_EQ(g_command_pool, nullptr);
  EXPECT_EQ(g_response_pool, nullptr);
  EXPECT_EQ(g_event_pool, nullptr);
  EXPECT_EQ(g_comb_action_pool, nullptr);
  freeFixedObjectPools();  // nothing left: no effect
}

}  // namespace

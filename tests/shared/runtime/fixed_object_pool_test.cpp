/*
 * Exercises a pool of fixed-size records reached through 64-bit handles that join a slot number
 * with that slot's generation. A claim hands out a free slot, and a release raises the generation,
 * so that older handles to the slot stop resolving. The tests cover order, exhaustion, stale and
 * forged handles, generation wrap and concurrent use.
 */
#include "shared/runtime/fixed_object_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

TEST(FixedObjectPool, FirstClaimIsSlotZeroGenerationOneAndSlotsGoInOrder) {
  FixedObjectPool pool(kCommandPoolCapacity, 16);
  // The generation fills the high 32 bits and the slot the low ones: generation 1, slot 0 is 1 *
  // 2^32 = 4294967296. A valid handle is thus nonzero even for slot 0, which leaves 0 free to mean
  // a refused claim.
  EXPECT_EQ(pool.claim(nullptr), 4294967296ull);
  EXPECT_EQ(FixedObjectPool::handleSlot(pool.claim(nullptr)), 1u);
  EXPECT_EQ(FixedObjectPool::handleSlot(pool.claim(nullptr)), 2u);
}

TEST(FixedObjectPool, FullAtCapacityNotBeforeAndCountsTheMiss) {
  FixedObjectPool pool(kCommandPoolCapacity, 8);
  for (uint32_t i = 0; i < kCommandPoolCapacity; ++i) ASSERT_NE(pool.claim(nullptr), 0u) << i;
  EXPECT_EQ(pool.refusedClaims(), 0u);
  EXPECT_EQ(pool.claim(nullptr), 0u);
  EXPECT_EQ(pool.refusedClaims(), 1u);
  EXPECT_EQ(pool.freeCount(), 0u);
}

TEST(FixedObjectPool, ClaimCopiesTheRecordAndTheHandleResolvesToIt) {
  FixedObjectPool pool(4, 32);
  char rec[32];
  std::memset(rec, 'x', sizeof rec);
  const auto h = pool.claim(rec);
  ASSERT_NE(pool.record(h), nullptr);
  EXPECT_EQ(std::memcmp(pool.record(h), rec, 32), 0);
}

TEST(FixedObjectPool, DoubleReleaseChangesNothingTheSecondTime) {
  FixedObjectPool pool(4, 8);
  const auto h = pool.claim(nullptr);
  EXPECT_TRUE(pool.release(h));
  // The first release moves the generation from 1 to 2, so the handle, which still carries 1, no
  // longer matches and cannot free the slot for a later owner.
  EXPECT_EQ(pool.generationOf(0), 2u);
  EXPECT_EQ(pool.freeCount(), 4u);
  EXPECT_FALSE(pool.release(h));
  EXPECT_EQ(pool.generationOf(0), 2u);
  EXPECT_EQ(pool.freeCount(), 4u);
  EXPECT_FALSE(pool.isCurrent(h));
  EXPECT_EQ(pool.record(h), nullptr);
}

TEST(FixedObjectPool, AHandleOfANeverClaimedSlotIsRefused) {
  FixedObjectPool pool(2, 8);
  // Generation 1 is what slot 1 would carry once claimed, so comparing generations is not enough
  // here. Accepting the handle would list a free slot twice and let two claims share it.
  EXPECT_FALSE(pool.release(FixedObjectPool::makeHandle(1, 1))) << "slot 1 was never claimed";
  EXPECT_EQ(pool.freeCount(), 2u);
  const auto a = pool.claim(nullptr);
  const auto b = pool.claim(nullptr);
  EXPECT_NE(FixedObjectPool::handleSlot(a), FixedObjectPool::handleSlot(b));
  EXPECT_EQ(pool.claim(nullptr), 0u) << "still two slots, each handed out once";
  EXPECT_TRUE(pool.release(a));
  EXPECT_TRUE(pool.release(b));
  EXPECT_EQ(pool.freeCount(), 2u);
}

TEST(FixedObjectPool, GenerationWrapsPastZeroToOne) {
  FixedObjectPool pool(2, 8);
  // Adding one to 0xffffffff gives 0, which is skipped: generation 0 with slot 0 would make the
  // handle 0, the mark of a failed claim.
  pool.setGenerationForTest(0, 0xffffffffu);
  const auto h = pool.claim(nullptr);
  EXPECT_EQ(FixedObjectPool::handleGeneration(h), 0xffffffffu);
  EXPECT_TRUE(pool.release(h));
  EXPECT_EQ(pool.generationOf(0), 1u);
}

TEST(FixedObjectPool, InvalidHandlesAreIgnored) {
  FixedObjectPool pool(kCommandPoolCapacity, 8);
  (void)pool.claim(nullptr);
  EXPECT_FALSE(pool.release(FixedObjectPool::makeHandle(1, kCommandPoolCapacity)));  // slot 1024
  EXPECT_FALSE(pool.release(0));
  EXPECT_FALSE(pool.release(FixedObjectPool::makeHandle(0, 0)));  // generation 0
  EXPECT_EQ(pool.freeCount(), kCommandPoolCapacity - 1);
}

TEST(FixedObjectPool, ReleaseHelpersIgnoreMissingPools) {
  // The pool pointer is global to the process, so it is put back for the tests that run
  // afterwards.
  FixedObjectPool* saved = g_trade_pool;
  g_trade_pool = nullptr;
  EXPECT_FALSE(releaseTradePoolSlot(4294967296ull));
  g_trade_pool = saved;
}

// Several threads claim and release at random; every claimed slot is exclusive (its record carries
// the claimer's tag until release) and the pool ends full again.
TEST(FixedObjectPool, ConcurrentClaimAndReleaseKeepSlotsExclusive) {
  FixedObjectPool pool(64, sizeof(uint64_t));
  std::atomic<int> conflicts{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(1234 + t);
      std::vector<FixedObjectPool::Handle> held;
      for (int i = 0; i < 20000; ++i) {
        if (held.size() < 16 && (rng() & 1)) {
          // The thread number sits in the high half, so a record overwritten by another thread
          // shows up as a foreign value in seen >> 32.
          const uint64_t tag = (static_cast<uint64_t>(t) << 32) | static_cast<uint32_t>(i);
          const auto h = pool.claim(&tag);
          if (h) held.push_back(h);
        } else if (!held.empty()) {
          const auto h = held.back();
          held.pop_back();
          const uint64_t seen = *static_cast<uint64_t*>(pool.record(h));
          if ((seen >> 32) != static_cast<uint64_t>(t)) conflicts.fetch_add(1);
          if (!pool.release(h)) conflicts.fetch_add(1);
        }
      }
      // What a thread still holds goes back here; without it the final free count would fall short
      // of 64. Four threads with at most 16 handles each can just fill the pool.
      for (auto h : held) pool.release(h);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(conflicts.load(), 0);
  EXPECT_EQ(pool.freeCount(), 64u);
}

}  // namespace

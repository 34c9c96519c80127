/*
 * Pins the starting contents of the strategy, leg, combination and batch-order records. Some
 * fields start at -1, true or 2 and others at zero, so clearing a record's memory is not the same
 * as initialising it.
 */
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/multileg_contract.h"
#include "shared/strategy_model/strategy_batch_order.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StrategyRecordsTest, InitialStateHoldsTheNonZeroDefaults) {
    FutureStrategy s;
    // Zero cannot stand for unset in these fields, which is why -1 is checked here and for the leg
    // numbers below.
    EXPECT_EQ(s.multileg_contract_class, -1);
    EXPECT_EQ(s.combLegFilter, -1);
    EXPECT_EQ(s.combinationType, -1);
    EXPECT_TRUE(s.is_real_trade);
    EXPECT_EQ(s.trail_stop_divisor, 2);
    for (const StrategyCombRecord& c : s.combs) {
        EXPECT_EQ(c.leg_seq_a, -1);
        EXPECT_EQ(c.leg_seq_b, -1);
    }
    for (const FutureStrategyLeg& l : s.legs) EXPECT_TRUE(l.is_real_trade);
    MultilegContract m;
    EXPECT_EQ(m.class_, -1);
    EXPECT_EQ(m.leg_count, 0);
}

TEST(StrategyRecordsTest, InitStrategyLegClearsAndMarksReal) {
    FutureStrategyLeg leg;
    // The fields are dirtied first, including one deep in the working array, so that a partial
    // clear would be noticed.
    leg.id = 5;
    std::strcpy(leg.contract, "rb2510");
    leg.is_real_trade = false;
    leg.working[10] = 7;
    initStrategyLeg(&leg);
    EXPECT_EQ(leg.id, 0);
    EXPECT_STREQ(leg.contract, "");
    EXPECT_TRUE(leg.is_real_trade);
    EXPECT_EQ(leg.working[10], 0);
    initStrategyLeg(nullptr);  // ignored
}

TEST(StrategyRecordsTest, PooledRecordsAreAllZeroAfterValueInitialisation) {
    StrategyBatchOrder batch;
    StrategyBatchLegOrder legOrder;
    // Looks at the raw bytes, so a nonzero default in any field, even a newly added one, fails the
    // test without being named here.
    const auto allZero = [](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            if (b[i] != 0) return false;
        return true;
    };
    EXPECT_TRUE(allZero(&batch, sizeof batch));
    EXPECT_TRUE(allZero(&legOrder, sizeof legOrder));
}

/*
 * Checks how ZRAutoTrade turns its working-hours text into pairs of numbers, what a copy takes
 * along, and how the factory behind createAutoTradeByType can be exchanged.
 */
#include "shared/autotrade_model/zr_auto_trade.h"

#include <gtest/gtest.h>

#include <memory>

using tillerbay::ZRAutoTrade;

TEST(ZRAutoTradeTest, WorkingHoursParseIntoPairs) {
    ZRAutoTrade a;
    a.workingHoursConfig = "0900-1130;1330-1500";
    a.parseWorkingHours();
    ASSERT_EQ(a.workingHours.size(), 2u);
    EXPECT_EQ(a.workingHours[0], std::make_pair(900, 1130));
    EXPECT_EQ(a.workingHours[1], std::make_pair(1330, 1500));
    a.workingHoursConfig = "";
    a.buildWorkingRanges();
    EXPECT_TRUE(a.workingHours.empty());
    // Parts that don't form a from-to pair are skipped: "x", the empty one and "930" add nothing,
    // so one pair remains.
    a.workingHoursConfig = "x;2100-2300;;930";
    a.parseWorkingHours();
    ASSERT_EQ(a.workingHours.size(), 1u);
    EXPECT_EQ(a.workingHours[0], std::make_pair(2100, 2300));
}

TEST(ZRAutoTradeTest, SnapshotCopyLeavesTheRuleSetWithTheOriginal) {
    ZRAutoTrade a;
    a.id = 9;
    a.ensureRuleSet().a1 = 4;
    a.workingHoursConfig = "900-1000";
    a.parseWorkingHours();
    {
        // The copy ends with this block. With a null rule set its destruction can't free the
        // original's, whose a1 must still be 4 afterwards.
        ZRAutoTrade copy(a);
        EXPECT_EQ(copy.id, 9);
        EXPECT_EQ(copy.ruleSet, nullptr);
        EXPECT_EQ(copy.workingHours.size(), 1u);
    }
    ASSERT_NE(a.ruleSet, nullptr);
    EXPECT_EQ(a.ruleSet->a1, 4);
}

TEST(ZRAutoTradeTest, FactoryCanBeReplacedByTheAutoTradeLayer) {
    tillerbay::installAutoTradeFactory([](int32_t type) -> ZRAutoTrade* {
        if (type != 37) return nullptr;
        auto* a = new ZRAutoTrade();
        a->autotradeType = type;
        a->processType = 42;
        return a;
    });
    std::unique_ptr<ZRAutoTrade> spread(tillerbay::createAutoTradeByType(37));
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(spread->processType, 42);
    EXPECT_EQ(tillerbay::createAutoTradeByType(1), nullptr);
    // Null brings the default factory back; the installed one would go on answering null for type
    // 1 after this test.
    tillerbay::installAutoTradeFactory(nullptr);
    std::unique_ptr<ZRAutoTrade> plain(tillerbay::createAutoTradeByType(1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->processType, 1);
    EXPECT_EQ(plain->tickListLength, 1);
}

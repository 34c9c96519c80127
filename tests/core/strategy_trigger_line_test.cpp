/*
 * Checks the trigger line record: how it is created and copied, the label drawn from it, and the
 * search for a line at a price level. Labels are built from the action, the volume and the status,
 * with optional extra lines for strategy, leg and timer. The search goes through a list of raw
 * pointers and picks by action, status and rounded price. The records come from
 * newStrategyTriggerLine and are owned by unique_ptr, which must outlive the pointers in the
 * lists.
 */
#include "core/strategy_trigger_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// GBK bytes of the label texts.
const std::string kBuy = "\xb4\xa5\xc2\xf2";      // 触买
const std::string kRestBuy = "\xb9\xd2\xc2\xf2";  // 挂买
const std::string kLot = "\xca\xd6";              // 手
const std::string kFilled = "-\xd2\xd1\xb3\xc9\xbd\xbb"; // -已成交

std::unique_ptr<StrategyTriggerLine> makeLine(int32_t action, int32_t status, double y1) {
    std::unique_ptr<StrategyTriggerLine> line(newStrategyTriggerLine());
    line->trigged_action = action;
    line->status = status;
    line->y1 = y1;
    return line;
}

TEST(StrategyTriggerLine, NewRecordIsClearedWithNaNRemotePriceAndCopyIsExact) {
    std::unique_ptr<StrategyTriggerLine> line(newStrategyTriggerLine());
    EXPECT_TRUE(std::isnan(line->remotePrice));
    StrategyTriggerLine probe = *line;
    // NaN is the one field that is not zero in a new record. Once it is cleared in the probe, the
    // scan can demand zero in each byte.
    probe.remotePrice = 0.0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&probe);
    for (size_t i = 0; i < sizeof probe; ++i) {
        ASSERT_EQ(bytes[i], 0u) << "byte " << i;
    }

    line->id = 77;
    std::strcpy(line->contract, "rb2410");
    line->revision = 9;
    line->tradedVolume = 3;
    std::unique_ptr<StrategyTriggerLine> copy(newStrategyTriggerLine(line.get()));
    // Bytes are compared because remotePrice is NaN, which is unequal to itself in a field
    // comparison.
    EXPECT_EQ(std::memcmp(copy.get(), line.get(), sizeof(StrategyTriggerLine)), 0);
}

TEST(StrategyTriggerLine, FormatLabelByAction) {
    auto line = makeLine(kTriggerActionRestBuy, 0, 0);
    line->trigged_position = 4;
    // An argument of 0 takes the volume from trigged_position; another value replaces it, as the 2
    // on the next line does.
    EXPECT_EQ(std::string(line->formatLabel(0)), kRestBuy + "4" + kLot);
    EXPECT_EQ(std::string(line->formatLabel(2)), kRestBuy + "2" + kLot);
    line->trigged_action = kTriggerActionMessage;
    EXPECT_EQ(std::string(line->formatLabel(0)), "\xb7\xa2\xcf\xfb\xcf\xa2");
    // An action without a label gives an empty text, not a null pointer or a bare volume.
    line->trigged_action = 9;
    EXPECT_EQ(std::string(line->formatLabel(0)), "");
}

TEST(StrategyTriggerLine, LabelWithStatusOfFilledBuyLine) {
    auto line = makeLine(kTriggerActionBuy, kTriggerStatusFilled, 0);
    line->displayIndex = 3;
    line->trigged_position = 5;
    // The argument 1 wins over the position of 5, and the status suffix stands inside the brackets
    // after the display index.
    EXPECT_EQ(std::string(line->labelWithStatus(1)), "(3" + kFilled + ") " + kBuy + "1" + kLot);

    // Unknown state: no suffix. Agent strategy, leg and timer add their lines.
    line->status = 42;
    line->action_strategy_id = 8;
    std::strcpy(line->action_strategy_name, "S1");
    line->action_strategy_leg_id = 9;
    std::strcpy(line->action_strategy_leg_name, "L1");
    line->is_on_time = 1;
    // The time is hours times 100 plus minutes, so 1435 is shown as 14:35.
    line->on_time_long = 1435;
    EXPECT_EQ(std::string(line->labelWithStatus(0)),
              "(3) " + kBuy + "5" + kLot + "\n\xb4\xfa\xc0\xed\xb2\xdf\xc2\xd4: S1" + "\n\xcd\xc8: L1" +
                  "\n\xb6\xa8\xca\xb1: 14:35");
}

TEST(StrategyTriggerLine, LabelWithStatusIsCutToItsBuffer) {
    auto line = makeLine(kTriggerActionBuy, 0, 0);
    line->action_strategy_id = 1;
    // Filling one byte less than the array leaves the zero from the cleared record as the
    // terminator.
    std::memset(line->action_strategy_name, 'a', sizeof line->action_strategy_name - 1);
    line->action_strategy_leg_id = 1;
    std::memset(line->action_strategy_leg_name, 'b', sizeof line->action_strategy_leg_name - 1);
    std::memset(line->trigged_desc, 'c', sizeof line->trigged_desc - 1);
    const std::string label = line->labelWithStatus(1);
    EXPECT_LT(label.size(), 512u);
    // The leg name must survive the cut, so the long strategy name may not use up the whole
    // buffer.
    EXPECT_NE(label.find("bbbb"), std::string::npos);
}

TEST(StrategyTriggerLine, FindAtPriceMatchesActiveTriggerLinesBySideAndTick) {
    auto resting = makeLine(kTriggerActionRestBuy, 0, 3500.0);
    auto fired = makeLine(kTriggerActionBuy, kTriggerStatusTriggered, 3500.0);
    auto sell = makeLine(kTriggerActionSell, 0, 3500.0);
    auto buy = makeLine(kTriggerActionBuy, 0, 3500.0000001); // float noise off the level
    // The match comes last, so the search has to step over a null entry and three records at the
    // same price with the wrong action or status.
    std::vector<const StrategyTriggerLine*> lines = {nullptr, resting.get(), fired.get(), sell.get(), buy.get()};

    EXPECT_EQ(findTriggerOrderAtPrice(lines, 1.0, 3500.0, 1), buy.get());
    EXPECT_EQ(findTriggerOrderAtPrice(lines, 1.0, 3500.0, -1), sell.get());
    EXPECT_EQ(findTriggerOrderAtPrice(lines, 1.0, 3501.0, 1), nullptr);
    // A side of 0 is neither buy (1) nor sell (-1) and matches nothing.
    EXPECT_EQ(findTriggerOrderAtPrice(lines, 1.0, 3500.0, 0), nullptr);
    // A NaN or zero tick gives no usable level, so the answer is null even though a line lies at
    // that price.
    EXPECT_EQ(findTriggerOrderAtPrice(lines, std::nan(""), 3500.0, 1), nullptr);
    EXPECT_EQ(findTriggerOrderAtPrice(lines, 0.0, 3500.0, 1), nullptr);
}

TEST(StrategyTriggerLine, FindAtPriceRoundsTheLevelToTheTick) {
    struct Case {
        double y1, tick, price;
        bool match;
    };
    // The level is y1 / tick rounded to a whole number of ticks. For 2.75 and tick 0.5 that is
    // 5.5, which becomes 6 and gives 3.0; 2.7 is 5.4 ticks, which becomes 5 and gives 2.5.
    const Case cases[] = {
        {0.1 + 0.2, 0.1, 0.3, true},      // 0.30000000000000004 is the 0.3 level
        {0.25, 0.5, 0.5, true},           // halves away from zero
        {-0.25, 0.5, -0.5, true},
        {3500.5, 1.0, 3501.0, true},      // tick 1 rounds too, no truncation
        {3500.4, 1.0, 3500.0, true},
        {2.7, 0.5, 2.5, true},
        {2.75, 0.5, 3.0, true},
        {2.7, 0.5, 3.0, false},
        {4.02, 0.2, 4.0, true},
    };
    for (const Case& c : cases) {
        auto line = makeLine(kTriggerActionBuy, 0, c.y1);
        std::vector<const StrategyTriggerLine*> lines = {line.get()};
        EXPECT_EQ(findTriggerOrderAtPrice(lines, c.tick, c.price, 1) != nullptr, c.match)
            << "y1=" << c.y1 << " tick=" << c.tick << " price=" << c.price;
    }
}

} // namespace

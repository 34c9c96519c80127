/*
 * Checks option pair classification, the folding of combination position rows into per-trade
 * groups, and the lookup of a trigger line by price. The pair tests look codes up in records that
 * a table fixture installs before each test. The other two build their input by hand and need no
 * tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "contract_fixture.h"
#include "contract/comb_positions.h"
#include "contract/order_texts.h"
#include "contract/trigger_line_lookup.h"

namespace tillerbay {
namespace {

class CombDetection : public testing::ContractTablesTest {
protected:
    // Four options share underlying and expiry. The last two records differ from C25 in one field
    // each, the expiry or the underlying, so a NONE for those pairs can come from nothing else.
    void SetUp() override {
        addOption(3, "C25", 1, "510050", 1, 2.5, 1750000000);
        addOption(3, "C27", 1, "510050", 1, 2.7, 1750000000);
        addOption(3, "P25", 1, "510050", -1, 2.5, 1750000000);
        addOption(3, "P27", 1, "510050", -1, 2.7, 1750000000);
        addOption(3, "C25LATER", 1, "510050", 1, 2.5, 1760000000);
        addOption(3, "C25OTHER", 1, "510300", 1, 2.5, 1750000000);
    }
};

TEST_F(CombDetection, TwoLegCombinations) {
    struct Case {
        char direction;
        const char* codes;
        const char* expected;
    };
    // Direction and leg order both count: '0' with C25&C27 gives CNSJC, while swapping either the
    // direction or the two codes gives CXSJC. A call and a put pair up with the call first, so
    // P25&C25 is NONE. Empty pieces between separators are skipped, as in &&C25&&C27&.
    const Case cases[] = {
        {'0', "C25&C27", "CNSJC"}, {'1', "C25&C27", "CXSJC"}, {'0', "C27&C25", "CXSJC"},
        {'0', "C25&C25", "NONE"},  {'0', "P25&P27", "PNSJC"}, {'1', "P25&P27", "PXSJC"},
        {'0', "C25&P25", "KS"},    {'1', "C27&P25", "KKS"},   {'0', "C25&P27", "NONE"},
        {'0', "P25&C25", "NONE"},  {'0', "C25&C25LATER", "NONE"}, {'0', "C25&C25OTHER", "NONE"},
        {'0', "C25", "NONE"},      {'0', "C25&", "NONE"},     {'0', "&&C25&&C27&", "CNSJC"},
        {'0', "C25&MISSING", "NONE"}, {'0', "", "NONE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectOptionCombType(c.direction, c.codes), c.expected) << c.direction << " " << c.codes;
    }
    EXPECT_EQ(detectOptionCombType('0', nullptr), "NONE");
}

QKCombPosition row(const char* tradeId, const char* comb, const char* leg, int32_t direction, int32_t amount) {
    QKCombPosition r;
    // Fields not set below must read as zero or empty text.
    std::memset(&r, 0, sizeof r);
    copyFixedText(r.comTradeId, tradeId);
    copyFixedText(r.combInstrumentId, comb);
    copyFixedText(r.instrumentId, leg);
    copyFixedText(r.tradingDay, "20240610");
    copyFixedText(r.exchangeId, "SSE");
    r.settlementId = 1;
    r.direction = direction;
    r.totalAmount = amount;
    return r;
}

TEST(CombPositions, RowsOfOneTradeIdAndLegSumIntoOneEntry) {
    CombPositionMap map;
    buildCombPositionMap({row("T1", "C25&C27", "C25", 0, 2), row("T1", "C25&C27", "C25", 0, 3),
                          row("T1", "C25&C27", "C27", 1, 5), row("T2", "P25&P27", "", 1, 4)},
                         map);
    ASSERT_EQ(map.size(), 2u);
    const CombPositionGroup& t1 = *map.at("T1");
    EXPECT_STREQ(t1.tradingDay, "20240610");
    EXPECT_STREQ(t1.combInstrumentId, "C25&C27");
    ASSERT_EQ(t1.legs.size(), 2u);
    EXPECT_EQ(t1.legs.at("C25").totalAmount, 5);
    EXPECT_EQ(t1.legs.at("C27").totalAmount, 5);
    // Only the leg the combination code begins with sets direction and volume.
    EXPECT_EQ(t1.direction, '0');
    // C25's rows give 2 + 3 = 5; counting C27's 5 as well would give 10.
    EXPECT_EQ(t1.totalVolume, 5);
    const CombPositionGroup& t2 = *map.at("T2");
    EXPECT_EQ(t2.direction, '1');
    // T2's row has an empty leg text and still sets direction and volume.
    EXPECT_EQ(t2.totalVolume, 4);

    clearCombPositionMap(map);
    EXPECT_TRUE(map.empty());
    clearOwnedPointerMap<CombPositionGroup>(nullptr);
}

TEST(TriggerLineLookup, UsesTheDescriptorsTick) {
    std::unique_ptr<StrategyTriggerLine> line(newStrategyTriggerLine());
    line->trigged_action = kTriggerActionSell;
    line->y1 = 3500.2;
    const std::vector<const StrategyTriggerLine*> lines = {line.get()};
    ZRContract contract("rb2410", 2);
    contract.minTick = 1;
    EXPECT_EQ(findTriggerOrderAtPrice(lines, &contract, 3500.0, -1), line.get());
    contract.minTick = 0.2;
    // At tick 1 the line at 3500.2 was found from 3500.0. At tick 0.2 the same gap is a whole
    // tick, so the lookup must miss.
    EXPECT_EQ(findTriggerOrderAtPrice(lines, &contract, 3500.0, -1), nullptr);
    EXPECT_EQ(findTriggerOrderAtPrice(lines, &contract, 3500.2, -1), line.get());
    // Without a descriptor there is no tick, so even the line's exact price finds nothing.
    EXPECT_EQ(findTriggerOrderAtPrice(lines, static_cast<const ZRContract*>(nullptr), 3500.2, -1), nullptr);
    ZRContract fresh("rb2410", 2); // NaN tick matches nothing
    EXPECT_EQ(findTriggerOrderAtPrice(lines, &fresh, 3500.2, -1), nullptr);
}

} // namespace
} // namespace tillerbay

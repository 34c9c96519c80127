/*
 * Checks how a multi-leg contract, the user's simulation settings and a strategy's positions
 * become the numbers a valuation works on. A shared fixture supplies a two-leg combination with
 * prices and contract info held in memory, which the tests alter before building a request.
 * Further tests cover the account check for strategy positions, the slider mappings, and
 * historical volatility with its process-wide cache.
 */
#include "panes/contracts/multileg/valuation_inputs.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "contract/zr_contract.h"
#include "panes/contracts/multileg/historical_volatility.h"
#include "shared/records/contract_trade_info.h"

namespace {

using multileg::kNaN;
using multileg::kNotSimulated;

constexpr std::int64_t kNow = 1797451200;  // 2026-12-17 04:00 China time
constexpr std::int64_t kDay = 86400;

// Both fixture legs get the same contractType, even the plain future, so the call and future kinds
// expected later have to come from the contract info.
std::unique_ptr<tillerbay::ZRContractLeg> leg(const char* code, int direction, int units, int priceMode) {
    auto out = std::make_unique<tillerbay::ZRContractLeg>();
    std::strcpy(out->contract, code);
    out->direction = direction;
    out->num = units;
    out->priceMode = priceMode;
    out->contractType = tillerbay::kContractFutureOption;
    return out;
}

// A combination on m2705: a bought call (priced on the ask) and a sold future (last price), stamped
// with user "u1" and account "a1".
struct Combination {
    tillerbay::ZRContract contract{"m2705", tillerbay::kContractFutureOption};
    ContractTradeInfo callInfo{};
    ContractTradeInfo futureInfo{};
    // Index 0 holds last prices and index 2 asks. Basis 1 stays empty, so a lookup there yields
    // NaN.
    std::map<std::string, double> prices[3];  // by basis
    multileg::ValuationSources sources;

    Combination() {
        // Clearing first guarantees that the call is input 0 and the future input 1, the order the
        // tests index by.
        contract.clearLegs();
        contract.addLeg(leg("m2705-C-3000", 1, 2, 2));
        contract.addLeg(leg("m2705", -1, 1, 0));
        std::strcpy(contract.userId, "u1");
        std::strcpy(contract.accountId, "a1");
        callInfo.isOption = true;
        callInfo.callOrPut = 1;
        std::strcpy(callInfo.underlying, "m2705");
        callInfo.multiplier = 10;
        callInfo.strike = 3000;
        callInfo.expireDate = static_cast<std::int32_t>(kNow + 30 * kDay);
        futureInfo.multiplier = 10;
        // The call costs 80 last but 82 on the ask, so the price in the result shows which basis
        // was used.
        prices[0] = {{"m2705", 3050}, {"m2705-C-3000", 80}};
        prices[2] = {{"m2705-C-3000", 82}};
        // Both lambdas capture this, so a Combination must stay where it was built; a copy would
        // still read the first object's maps and infos.
        sources.lookupPrice = [this](const char* code, int basis) {
            const auto found = prices[basis].find(code);
            return found == prices[basis].end() ? kNaN : found->second;
        };
        sources.findContractInfo = [this](const char* code) -> const ContractTradeInfo* {
            if (std::strcmp(code, "m2705-C-3000") == 0) return &callInfo;
            if (std::strcmp(code, "m2705") == 0) return &futureInfo;
            return nullptr;
        };
    }
};

TEST(MultiLegPaneValuationInputs, LegsTakeTheirContractInfoPricesAndPositions) {
    Combination c;
    multileg::SimulationSettings simulation;
    simulation.simConfigIncrements[0] = 1;
    simulation.simPositionIncrements[1] = -1;
    const multileg::ValuationRequest request =
        multileg::buildValuationInputs(c.contract, simulation, {{"m2705-C-3000", 4}, {"m2709", 3}}, 0.03, kNow, c.sources);
    ASSERT_EQ(request.inputs.size(), 2u);
    const multileg::LegValuationInput& call = request.inputs[0];
    EXPECT_EQ(call.kind, multileg::kLegCall);
    EXPECT_TRUE(call.hasContractInfo);
    EXPECT_EQ(call.underlyingCode, "m2705");
    EXPECT_DOUBLE_EQ(call.underlyingPrice, 3050);
    EXPECT_DOUBLE_EQ(call.optionPrice, 82);  // its ask
    EXPECT_DOUBLE_EQ(call.strike, 3000);
    // Thirty calendar days are about 0.082 of a year, so this loose bound does not pin down the
    // day-count convention.
    EXPECT_GT(call.timeToExpiry, 0.05);
    // No simulated date was set, which is reported as NaN and not as a copy of timeToExpiry.
    EXPECT_TRUE(std::isnan(call.simulatedTimeToExpiry));
    EXPECT_TRUE(call.carryEqualsRate);
    EXPECT_EQ(call.units, 2);
    EXPECT_EQ(call.simConfigIncrement, 1);
    EXPECT_DOUBLE_EQ(call.netPosition, 4);
    const multileg::LegValuationInput& future = request.inputs[1];
    EXPECT_EQ(future.kind, multileg::kLegFuture);
    EXPECT_EQ(future.underlyingCode, "m2705");
    EXPECT_EQ(future.direction, -1);
    EXPECT_EQ(future.simPositionIncrement, -1);
    EXPECT_TRUE(std::isnan(future.netPosition));  // the strategy's leg 2 is another contract
    EXPECT_DOUBLE_EQ(request.scenario.rate, 0.03);
    EXPECT_FALSE(request.scenario.anyOverride());
    EXPECT_EQ(request.valuationTime, kNow);

    // An unknown leg keeps the defaults and its price; a put of unknown type has no usable info.
    c.callInfo.callOrPut = 0;
    // findContractInfo returns null for this code, so input 2 is built without info and its
    // multiplier is NaN, which cannot be mistaken for a real 0.
    c.contract.addLeg(leg("m2705-P-2900", 1, 1, 0));
    const multileg::ValuationRequest odd = multileg::buildValuationInputs(c.contract, simulation, {}, 0.02, kNow, c.sources);
    EXPECT_EQ(odd.inputs[0].kind, multileg::kLegPut);
    EXPECT_FALSE(odd.inputs[0].hasContractInfo);
    EXPECT_FALSE(odd.inputs[2].hasContractInfo);
    EXPECT_TRUE(std::isnan(odd.inputs[2].multiplier));
    // With an empty strategy list the position is unknown, which differs from a position of 0.
    EXPECT_TRUE(std::isnan(odd.inputs[0].netPosition));
}

TEST(MultiLegPaneValuationInputs, SimulationBecomesTheScenario) {
    Combination c;
    multileg::SimulationSettings simulation;
    simulation.simulatedUnderlyingPrice = 3355;
    simulation.simulatedVolatility = 0.4;
    simulation.simulatedDate = kNow + 10 * kDay;
    const multileg::ValuationRequest request = multileg::buildValuationInputs(c.contract, simulation, {}, 0.02, kNow, c.sources);
    EXPECT_TRUE(request.scenario.hasUnderlyingRatio);
    // The scenario stores a ratio to the current price, not the price itself: 3355 / 3050 = 1.1.
    EXPECT_DOUBLE_EQ(request.scenario.underlyingRatio, 1.1);
    EXPECT_TRUE(request.scenario.hasVolatility);
    EXPECT_DOUBLE_EQ(request.scenario.volatility, 0.4);
    EXPECT_FALSE(request.scenario.hasRateOverride);
    EXPECT_TRUE(request.scenario.useSimulatedDate);
    EXPECT_EQ(request.valuationTime, kNow + 10 * kDay);
    // Valuing 10 days later leaves 20 of the 30 days to expiry, while timeToExpiry still counts
    // from the real time.
    EXPECT_LT(request.inputs[0].simulatedTimeToExpiry, request.inputs[0].timeToExpiry);

    // Without a current underlying price the simulated ratio is unknown, not 1.
    c.prices[0].erase("m2705");
    const multileg::ValuationRequest unpriced = multileg::buildValuationInputs(c.contract, simulation, {}, 0.02, kNow, c.sources);
    EXPECT_TRUE(unpriced.scenario.hasUnderlyingRatio);
    EXPECT_TRUE(std::isnan(unpriced.scenario.underlyingRatio));
}

TEST(MultiLegPaneValuationInputs, StrategyPositionsApplyOnlyToItsOwnAccount) {
    Combination c;
    struct Case {
        multileg::StrategyIdentity strategy;
        bool accountUsable;
        bool applies;
    };
    // Only the first row meets every condition. Each other row breaks one: the account, the user,
    // a strategy id of 0, or an account that is not usable.
    const Case cases[] = {
        {{7, "u1", "a1"}, true, true},
        {{7, "u1", "a2"}, true, false},
        {{7, "u2", "a1"}, true, false},
        {{0, "u1", "a1"}, true, false},
        {{7, "u1", "a1"}, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(multileg::strategyPositionsApply(k.strategy, k.accountUsable, c.contract), k.applies)
            << k.strategy.accountId << " " << k.accountUsable;
    }
    // This empties the contract's own account id; a contract without an account takes no strategy
    // positions.
    c.contract.accountId[0] = '\0';
    EXPECT_FALSE(multileg::strategyPositionsApply({7, "u1", ""}, true, c.contract));
}

TEST(MultiLegPaneValuationInputs, SlidersMapToDateAndPrice) {
    // Expiry lies 10.7 days ahead, but the slider moves in whole days: its full position gives day
    // 10, not the expiry itself, and its middle gives day 5. The time of day stays that of kNow.
    const std::int64_t expiry = kNow + static_cast<std::int64_t>(10.7 * kDay);
    EXPECT_EQ(multileg::simulatedDateAt(kNow, expiry, 1.0), kNow + 10 * kDay);
    EXPECT_EQ(multileg::simulatedDateAt(kNow, expiry, 0.0), kNow);
    EXPECT_EQ(multileg::simulatedDateAt(kNow, expiry, 0.5), kNow + 5 * kDay);
    // The price slider's value is a relative change: 3000 * (1 - 0.5) = 1500 and 3000 * (1 + 0.5)
    // = 4500.
    EXPECT_DOUBLE_EQ(multileg::simulatedPriceAt(-0.5, 3000), 1500);
    EXPECT_DOUBLE_EQ(multileg::simulatedPriceAt(0.5, 3000), 4500);
}

TEST(MultiLegPaneHistoricalVolatility, UsesTheReturnsOfTheLastTwentyOneCloses) {
    // The log returns are ln 1.1 = 0.09531 and ln 0.9 = -0.10536. Their sample standard deviation,
    // dividing by n - 1, is 0.14190, and times the square root of 252 that gives 2.2525. Simple
    // returns would give about 2.245.
    EXPECT_DOUBLE_EQ(multileg::historicalVolatility({100, 110, 99}), 2.252522969955067);
    EXPECT_EQ(multileg::historicalVolatility({}), 0.0);
    EXPECT_EQ(multileg::historicalVolatility({100, 101}), 0.0);  // one return has no spread

    std::vector<double> closes;
    for (int i = 0; i < 30; ++i) closes.push_back(100.0 + (i % 3) * 2.0 + i * 0.1);
    // Of 30 closes the last 21 are indexes 9 to 29, which make 20 returns. Changing index 8 must
    // therefore have no effect, while index 9 still enters the first return.
    const double last21 = multileg::historicalVolatility(std::vector<double>(closes.end() - 21, closes.end()));
    EXPECT_DOUBLE_EQ(multileg::historicalVolatility(closes), last21);
    closes[8] = 500;  // before the window
    EXPECT_DOUBLE_EQ(multileg::historicalVolatility(closes), last21);
    closes[9] = 500;  // the window's first close
    EXPECT_NE(multileg::historicalVolatility(closes), last21);
}

TEST(MultiLegPaneHistoricalVolatility, CacheKeepsLoadedValuesButRetriesAFailedLoad) {
    // The cache outlives a single test, so it is emptied here and again at the end; a leftover
    // m2705 value would make the load counts wrong.
    multileg::clearHistoricalVolatilityCache();
    int loads = 0;
    bool fail = true;
    // nullopt means the load failed, while an empty vector is a successful load without data. Both
    // give a volatility of 0, so only the load counter tells them apart.
    const multileg::DailyCloseLoader load = [&](const std::string& code) -> std::optional<std::vector<double>> {
        ++loads;
        if (fail) return std::nullopt;
        return code == "m2705" ? std::vector<double>{100, 110, 99} : std::vector<double>{};
    };
    EXPECT_EQ(multileg::cachedHistoricalVolatility("m2705", load), 0.0);
    fail = false;
    EXPECT_DOUBLE_EQ(multileg::cachedHistoricalVolatility("m2705", load), 2.252522969955067);
    EXPECT_DOUBLE_EQ(multileg::cachedHistoricalVolatility("m2705", load), 2.252522969955067);
    // The failed load and the successful retry make two; the third m2705 call was answered from
    // the cache.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(multileg::cachedHistoricalVolatility("c2705", load), 0.0);  // an empty series is a value
    EXPECT_EQ(multileg::cachedHistoricalVolatility("c2705", load), 0.0);
    EXPECT_EQ(loads, 3);
    multileg::clearHistoricalVolatilityCache();
}

}  // namespace

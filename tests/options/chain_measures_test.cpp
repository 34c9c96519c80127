#include <gtest/gtest.h>

#include <cmath>

#include "options/chain/chain_measures.h"
#include "chain_fixture.h"
#include "platform/os/debug_output.h"

namespace {

using namespace chain_fixture;
using namespace options;

const std::int64_t kMonday = dayBar(2025, 3, 3);
const std::int64_t kTuesday = dayBar(2025, 3, 4);

TEST(ChainMeasures, GreeksAtABarTime) {
    Chain c(3300, 50, 9, 3500, {kMonday, kTuesday});
    computeOptionGreeksAt(c.chain, c.underlying, static_cast<std::int32_t>(kMonday));
    for (const auto& call : c.chain.callsByKey["2504"]) {
        EXPECT_NEAR(call->chainIV, smileVol(call->strikePrice, 3500), 1e-4) << call->contract;
        EXPECT_GT(call->chainDelta, 0);
        EXPECT_LT(call->chainTheta, 0);
    }
    for (const auto& put : c.chain.putsByKey["2504"]) {
        EXPECT_LT(put->chainDelta, 0);
    }
    // Before the first bar nothing changes; an option without a bar at the time keeps its values.
    const double kept = c.chain.callsByKey["2504"][0]->chainIV;
    auto& firstCall = *c.chain.seriesByCode[c.chain.callsByKey["2504"][0]->contract];
    firstCall.truncateFrom(firstCall.lastTime());
    computeOptionGreeksAt(c.chain, c.underlying, static_cast<std::int32_t>(kMonday - 86400));
    computeOptionGreeksAt(c.chain, c.underlying, static_cast<std::int32_t>(kTuesday));
    EXPECT_DOUBLE_EQ(c.chain.callsByKey["2504"][0]->chainIV, kept);
    EXPECT_NE(c.chain.callsByKey["2504"][1]->chainIV, 0.0);
}

TEST(ChainMeasures, TwentyFiveDeltaVolatility) {
    Chain c(3300, 50, 9, 3500, {kMonday});
    const auto t = static_cast<std::int32_t>(kMonday);
    computeOptionGreeksAt(c.chain, c.underlying, t);
    // Calls: deltas fall through 0.25 between two strikes; the blend lies between their vols.
    const double calls = delta25Vol(c.chain, c.underlying, t, 1, false);
    auto& callList = c.chain.callsByKey["2504"];
    int past = 0;
    while (callList[static_cast<std::size_t>(past)]->chainDelta >= 0.25) ++past;
    const double v1 = callList[static_cast<std::size_t>(past - 1)]->chainIV;
    const double v2 = callList[static_cast<std::size_t>(past)]->chainIV;
    EXPECT_GE(calls, std::min(v1, v2) - 1e-9);
    EXPECT_LE(calls, std::max(v1, v2) + 1e-9);
    const double puts = delta25Vol(c.chain, c.underlying, t, -1, false);
    EXPECT_NEAR(puts, smileVol(3350, 3500), 0.02);
    // The first call already below 0.25: no pair.
    Chain high(3700, 50, 4, 3500, {kMonday});
    computeOptionGreeksAt(high.chain, high.underlying, t);
    EXPECT_TRUE(std::isnan(delta25Vol(high.chain, high.underlying, t, 1, false)));
    // All calls at or above 0.25: the pair ends at the one closest to 0.25.
    Chain low(3300, 25, 4, 3500, {kMonday});
    computeOptionGreeksAt(low.chain, low.underlying, t);
    auto& lowCalls = low.chain.callsByKey["2504"];
    EXPECT_NEAR(delta25Vol(low.chain, low.underlying, t, 1, false), lowCalls[3]->chainIV, 1e-6);
    // Two options of the same strike: the plain mean of their vols. The 3350 call is moved onto the
    // 3375 strike, keeping its price, so its vol differs from the 3375 call's.
    lowCalls[2]->strikePrice = 3375;
    const double price = low.chain.seriesByCode[lowCalls[2]->contract]->valueAt(0);
    BlackScholesModel m{};
    m.S = 3500;
    m.K = 3375;
    m.r = m.q = 0.02;
    m.T = yearFractionToExpiry(t, kExpiry);
    const double moved = m.impliedVolatility(1, price, 1e-6);
    EXPECT_NEAR(delta25Vol(low.chain, low.underlying, t, 1, false), (moved + lowCalls[3]->chainIV) / 2, 1e-6);
    // Live prices come from the quotes; without one the result is NaN.
    EXPECT_TRUE(std::isnan(delta25Vol(c.chain, c.underlying, t, 1, true)));
}

TEST(ChainMeasures, AtTheMoneyVolatility) {
    const auto t = static_cast<std::int32_t>(kMonday);
    struct Case {
        double S;
        double expected;
    } cases[] = {
        {3000, smileVol(3300, 3000)},  // below the lowest strike: the lowest strike's vols
        {3900, smileVol(3700, 3900)},  // above the highest: the highest strike's
        {3500, smileVol(3500, 3500)},  // on a strike
    };
    for (const Case& k : cases) {
        Chain c(3300, 50, 9, k.S, {kMonday});
        EXPECT_NEAR(atmVolAt(c.chain, c.underlying, t), k.expected, 1e-4) << k.S;
    }
    // A single call, or fewer puts than the position picked: NaN.
    Chain one(3500, 50, 1, 3500, {kMonday});
    EXPECT_TRUE(std::isnan(atmVolAt(one.chain, one.underlying, t)));
    Chain shortPuts(3300, 50, 9, 3500, {kMonday});
    shortPuts.chain.putsByKey["2504"].resize(3);
    EXPECT_TRUE(std::isnan(atmVolAt(shortPuts.chain, shortPuts.underlying, t)));
}

TEST(ChainMeasures, LiveSmileSmoothingAndBand) {
    platform::os::DebugCapture capture;
    Chain c(3000, 50, 21, 3500, {kMonday});
    const std::int64_t now = makeTimeAtZone(2025, 3, 3, 10, 0, 0, kChinaZoneOffset);
    const double T = tradingYearFraction(20250303, 20250321);
    c.quote(3500, T, now);
    updateDynamicSkew(c.chain, now);
    const DynamicSkewState& state = c.chain.statesByKey.at("2504");
    ASSERT_TRUE(state.live.valid);
    EXPECT_NEAR(state.live.forward, 3500, 1e-3);
    EXPECT_NEAR(state.live.atmVol, 20.0, 0.3);
    EXPECT_DOUBLE_EQ(state.T, T);
    EXPECT_EQ(state.daysToExpiry, 18);
    EXPECT_EQ(state.expiryYmd, 20250321);
    EXPECT_TRUE(state.previousDay.valid);
    EXPECT_TRUE(state.hasBand);
    EXPECT_GT(state.bandLow, 3000);
    EXPECT_LT(state.bandHigh, 4000);
    EXPECT_TRUE(capture.contains("[VOL-D] t="));
    EXPECT_TRUE(capture.contains(" 2504 ema_skew="));
    EXPECT_EQ(c.chain.emaTime, now);
    // Within the minute the smoothed grid does not move, whatever the quotes say.
    capture.clear();
    const double atm = state.live.atmVol;
    c.quote(3500, T * 1.5, now + 30);
    updateDynamicSkew(c.chain, now + 30);
    EXPECT_NEAR(c.chain.statesByKey.at("2504").live.atmVol, atm, 1e-9);
    EXPECT_FALSE(capture.contains("[VOL-D]"));
    // A minute later it moves a fifth of the way.
    c.quote(3500, T * 1.5, now + 60);
    const double gridBefore = c.chain.emaByKey["2504"][3500000];
    updateDynamicSkew(c.chain, now + 60);
    const double gridAfter = c.chain.emaByKey["2504"][3500000];
    EXPECT_NE(gridAfter, gridBefore);
    EXPECT_TRUE(capture.contains("[VOL-D]"));
}

TEST(ChainMeasures, StaleTicksExpiredUnderlyingsAndFailedFits) {
    Chain c(3000, 50, 21, 3500, {kMonday});
    const std::int64_t now = makeTimeAtZone(2025, 3, 3, 10, 0, 0, kChinaZoneOffset);
    const double T = tradingYearFraction(20250303, 20250321);
    c.quote(3500, T, now);
    // One call received 1801 s before the newest tick: out of the live rows, still in the coverage.
    c.chain.quotesByCode["rb2504C3600"].receiveTimeSec = now - 1801;
    updateDynamicSkew(c.chain, now);
    const DynamicSkewState& state = c.chain.statesByKey.at("2504");
    ASSERT_TRUE(state.live.valid);
    EXPECT_DOUBLE_EQ(state.live.coverage, 1.0);
    for (const StrikeVols& s : state.live.strikeVols) {
        if (s.K == 3600) {
            EXPECT_TRUE(std::isnan(s.callVol));
            EXPECT_FALSE(std::isnan(s.putVol));
        }
    }
    // Quotes that no longer fit leave the valid state as it was.
    const double atm = state.live.atmVol;
    for (auto& [code, tick] : c.chain.quotesByCode) {
        tick.lastPrice = 0;
    }
    updateDynamicSkew(c.chain, now + 120);
    EXPECT_TRUE(c.chain.statesByKey.at("2504").live.valid);
    EXPECT_DOUBLE_EQ(c.chain.statesByKey.at("2504").live.atmVol, atm);
    // On the expiry day T is 0: the underlying is skipped and keeps its state.
    c.quote(3500, T, now);
    const std::int64_t expiryDay = makeTimeAtZone(2025, 3, 21, 10, 0, 0, kChinaZoneOffset);
    updateDynamicSkew(c.chain, expiryDay);
    EXPECT_EQ(c.chain.statesByKey.at("2504").daysToExpiry, 18);
}

TEST(ChainMeasures, ResetEmptiesTheChainButKeepsItsRate) {
    Chain c(3000, 50, 21, 3500, {kMonday});
    c.chain.rate = 0.03;
    c.chain.productContract = std::make_unique<tillerbay::ZRContract>("rb_o", tillerbay::kContractFutureOption);
    const std::int64_t now = makeTimeAtZone(2025, 3, 3, 10, 0, 0, kChinaZoneOffset);
    c.quote(3500, tradingYearFraction(20250303, 20250321), now);
    updateDynamicSkew(c.chain, now);
    resetOptionChain(c.chain);
    EXPECT_EQ(c.chain.productContract, nullptr);
    EXPECT_TRUE(c.chain.underlyings.empty());
    EXPECT_TRUE(c.chain.callsByKey.empty());
    EXPECT_TRUE(c.chain.seriesByCode.empty());
    EXPECT_TRUE(c.chain.statesByKey.empty());
    EXPECT_TRUE(c.chain.emaByKey.empty());
    EXPECT_EQ(c.chain.emaTime, 0);
    EXPECT_EQ(c.chain.bandTime, 0);
    EXPECT_DOUBLE_EQ(c.chain.rate, 0.03);
    EXPECT_EQ(previousTradingDay(20250310), 20250307);
}

}  // namespace

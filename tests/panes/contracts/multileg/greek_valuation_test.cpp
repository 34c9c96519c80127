/*
 * Checks the numbers and statuses that GreekValuationCache computes from leg inputs and a
 * scenario. An update settles each leg's quantity, volatility and unit Greeks, then scales them
 * into an exposure block and a P&L block with rows, totals and lists of missing legs. A cell that
 * cannot be valued carries a status naming the cause, and that status reaches the total of its
 * column. The cache also remembers its last inputs, so update returns false when nothing relevant
 * has changed.
 */
#include "panes/contracts/multileg/greek_valuation.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using multileg::GreekCell;
using multileg::GreekValuationCache;
using multileg::kNaN;
using multileg::LegValuationInput;
using multileg::ValuationScenario;

// A call on underlying "m2701" worth its price at about 25% volatility, two units bought.
LegValuationInput call(double price = 12.0) {
    LegValuationInput in;
    in.code = "m2701-C-100";
    in.underlyingCode = "m2701";
    in.kind = multileg::kLegCall;
    in.hasContractInfo = true;
    in.multiplier = 10;
    in.strike = 100;
    in.underlyingPrice = 110;
    in.optionPrice = price;
    in.timeToExpiry = 0.25;
    in.simulatedTimeToExpiry = 0.1;
    in.carryEqualsRate = true;
    in.direction = 1;
    in.units = 2;
    return in;
}

// A future's cash Delta on the exposure basis is price × 10 × 1, so a price of 10 gives 100. No
// option price, strike or expiry is needed.
LegValuationInput future(double price) {
    LegValuationInput in;
    in.code = "m2701";
    in.underlyingCode = "m2701";
    in.kind = multileg::kLegFuture;
    in.hasContractInfo = true;
    in.multiplier = 10;
    in.underlyingPrice = price;
    in.direction = 1;
    in.units = 1;
    return in;
}

// Values the legs in a fresh cache, so no earlier update can influence the result. Without the
// position basis, the quantity comes from direction and units.
GreekValuationCache valued(const std::vector<LegValuationInput>& legs, bool positionBasis = false,
                           const ValuationScenario& scenario = {}) {
    GreekValuationCache cache;
    cache.update(legs, positionBasis, scenario);
    return cache;
}

TEST(GreekValuation, TimeValueOfAnInTheMoneyCallIsItsPriceAboveIntrinsicTimesQuantity) {
    // The call is worth 12 with an intrinsic value of 110 - 100 = 10, so 2 × 10 × 2 = 40 remains
    // as time value.
    const GreekValuationCache cache = valued({call()});
    const GreekCell& timeValue = cache.exposure.rows.at(0).cells[2];
    EXPECT_EQ(timeValue.status, multileg::kGreekValid);
    EXPECT_DOUBLE_EQ(timeValue.value, 40.0);
    EXPECT_FALSE(timeValue.estimated);
    // The solved volatility reprices the leg and every Greek is there on both bases.
    const multileg::LegGreeks& leg = cache.legs.at(0);
    EXPECT_GT(leg.impliedVolatility, 0.01);
    EXPECT_LT(leg.impliedVolatility, 1.0);
    for (int g = 0; g < 4; ++g) {
        EXPECT_TRUE(cache.exposure.rows[0].cells[g].valid()) << g;
        EXPECT_TRUE(cache.pnl.rows[0].cells[g].valid()) << g;
    }
    // P&L Delta is for a 1% move of the underlying: 110 × 0.01 × 20 = 22 times the unit Delta.
    // Vega is for one volatility point, hence the 0.01, and the yearly Theta is spread over 252
    // trading days.
    EXPECT_DOUBLE_EQ(cache.pnl.rows[0].cells[0].value, leg.delta * 110 * 0.01 * 20);
    EXPECT_DOUBLE_EQ(cache.exposure.rows[0].cells[3].value, leg.vega * 0.01 * 20);
    EXPECT_DOUBLE_EQ(cache.pnl.rows[0].cells[2].value, leg.theta / 252 * 20);
}

// Which status explains each cash cell (Delta, Gamma, time value, Vega, IV) on the exposure basis.
TEST(GreekValuation, EveryMissingCashValueCarriesTheStatusThatExplainsIt) {
    struct Case {
        const char* name;
        LegValuationInput leg;
        int status[5];
    };
    auto with = [](LegValuationInput in, auto change) {
        change(in);
        return in;
    };
    const int ok = multileg::kGreekValid;
    // A confirmed zero quantity wins over missing inputs, so its four cash cells are valid with
    // nothing quoted. A bad quantity, such as 2 - 3 = -1 units, blocks those cells but leaves the
    // IV, which does not depend on it. Without an underlying price, Delta, Gamma and time value
    // report 4, while Vega reports 6, the missing unit Greek. A missing option price gives time
    // value its own status, 7. A future needs price and multiplier for Delta alone.
    const Case cases[] = {
        {"confirmed zero quantity with nothing quoted",
         with(call(), [](auto& in) { in.units = 0, in.underlyingPrice = kNaN, in.optionPrice = kNaN,
                                     in.multiplier = kNaN; }),
         {ok, ok, ok, ok, 9}},
        {"bad direction", with(call(), [](auto& in) { in.direction = 0; }), {2, 2, 2, 2, ok}},
        {"negative units after the increment", with(call(), [](auto& in) { in.simConfigIncrement = -3; }),
         {2, 2, 2, 2, ok}},
        {"no contract info", with(call(), [](auto& in) { in.hasContractInfo = false; }), {5, 5, 5, 5, 9}},
        {"no underlying price", with(call(), [](auto& in) { in.underlyingPrice = kNaN; }), {4, 4, 4, 6, 9}},
        {"no option price", with(call(), [](auto& in) { in.optionPrice = kNaN; }), {6, 6, 7, 6, 9}},
        {"unknown kind", with(call(), [](auto& in) { in.kind = 7; }), {3, 3, 3, 3, 1}},
        {"future without a price", future(kNaN), {4, ok, ok, ok, 1}},
        {"future without a multiplier", with(future(3000), [](auto& in) { in.multiplier = 0; }),
         {5, ok, ok, ok, 1}},
    };
    for (const Case& c : cases) {
        const GreekValuationCache cache = valued({c.leg});
        for (int g = 0; g < 5; ++g) {
            EXPECT_EQ(cache.exposure.rows.at(0).cells[g].status, c.status[g]) << c.name << " cell " << g;
        }
    }
    // Zero units must give exactly zero on the P&L basis too, here with every quote present.
    const GreekValuationCache zero = valued({with(call(), [](auto& in) { in.units = 0; })});
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(zero.pnl.rows[0].cells[g].value, 0.0);
    }
}

TEST(GreekValuation, FailedSolveTakesTheVegaWeightedVolatilityOfItsUnderlying) {
    // Quoted below intrinsic value (10): the solver's floor is refused.
    LegValuationInput belowIntrinsic = call(9.0);
    belowIntrinsic.code = "m2701-C-100b";
    {
        // A price of 9 lies under the intrinsic 10, which no volatility can reproduce. The only
        // leg to borrow from is the first, so the weighted average equals its volatility exactly.
        // The estimate mark passes to the borrowing row and to the total, but not to the lender's
        // row.
        const GreekValuationCache cache = valued({call(), belowIntrinsic});
        const multileg::LegGreeks& estimated = cache.legs.at(1);
        EXPECT_TRUE(estimated.estimated);
        EXPECT_DOUBLE_EQ(estimated.impliedVolatility, cache.legs[0].impliedVolatility);
        EXPECT_TRUE(cache.exposure.rows[1].cells[0].estimated);
        EXPECT_TRUE(cache.exposure.rows[1].cells[multileg::kGreekIv].estimated);
        EXPECT_TRUE(cache.exposure.totals[0].estimated);
        EXPECT_FALSE(cache.exposure.rows[0].cells[0].estimated);
    }
    {
        // Alone on its underlying, or beside a leg of another underlying, there is nothing to borrow.
        LegValuationInput other = call();
        other.underlyingCode = "m2705";
        // The second leg does solve, but on m2705, and volatility is not shared across
        // underlyings. Delta reports the missing unit Greek and the IV cell the missing
        // volatility.
        const GreekValuationCache cache = valued({belowIntrinsic, other});
        EXPECT_EQ(cache.exposure.rows[0].cells[0].status, multileg::kGreekNoUnitGreek);
        EXPECT_EQ(cache.exposure.rows[0].cells[multileg::kGreekIv].status, multileg::kGreekNoVolatility);
    }
    {
        // A leg without any price never tried to solve, so it is not given an estimate.
        const GreekValuationCache cache = valued({call(), call(kNaN)});
        EXPECT_FALSE(cache.legs[1].estimated);
        EXPECT_EQ(cache.exposure.rows[1].cells[0].status, multileg::kGreekNoUnitGreek);
    }
}

TEST(GreekValuation, ScenarioOverridesRepriceEveryLegWithoutEstimates) {
    LegValuationInput belowIntrinsic = call(9.0);
    ValuationScenario scenario;
    scenario.hasVolatility = true;
    scenario.volatility = 0.3;
    scenario.hasUnderlyingRatio = true;
    scenario.underlyingRatio = 1.1;
    // With volatility and underlying price both given, quotes are no longer needed: the leg under
    // intrinsic and the one without a price are repriced by the model at 110 × 1.1 = 121. They
    // count as simulated, not estimated.
    const GreekValuationCache cache = valued({call(), belowIntrinsic, call(kNaN)}, false, scenario);
    for (const multileg::LegGreeks& leg : cache.legs) {
        EXPECT_FALSE(leg.estimated);
        EXPECT_TRUE(leg.simulated);
        EXPECT_DOUBLE_EQ(leg.impliedVolatility, 0.3);
        EXPECT_DOUBLE_EQ(leg.underlyingPrice, 121.0);
        EXPECT_TRUE(std::isfinite(leg.optionPrice));
        EXPECT_TRUE(std::isfinite(leg.delta));
    }
    EXPECT_TRUE(cache.exposure.anySimulated);
    EXPECT_TRUE(cache.exposure.totals[0].valid());

    // A ratio that is not positive leaves no underlying price.
    scenario.underlyingRatio = 0;
    const GreekValuationCache bad = valued({call()}, false, scenario);
    EXPECT_EQ(bad.exposure.rows[0].cells[0].status, multileg::kGreekNoUnderlyingPrice);
}

TEST(GreekValuation, TotalsSumValidCellsAndNameTheLegsMissing) {
    // One missing leg makes the Delta total NaN instead of a partial 100 that could pass for the
    // whole. The missing list holds row indices from zero. Other columns are judged separately, so
    // the Gamma total stays valid.
    const GreekValuationCache cache = valued({future(10), future(kNaN)});
    EXPECT_DOUBLE_EQ(cache.exposure.rows[0].cells[0].value, 100.0);
    EXPECT_TRUE(std::isnan(cache.exposure.totals[0].value));
    EXPECT_EQ(cache.exposure.totals[0].status, multileg::kGreekNoUnderlyingPrice);
    EXPECT_EQ(cache.exposure.missing[0], std::vector<int>{1});
    EXPECT_TRUE(cache.exposure.totals[1].valid());
    EXPECT_EQ(cache.exposure.totals[multileg::kGreekIv].status, multileg::kGreekUnavailable);

    // Exposure is 10 × 10 + 20 × 10 = 300, and a 1% move of that is 3.
    const GreekValuationCache both = valued({future(10), future(20)});
    EXPECT_DOUBLE_EQ(both.exposure.totals[0].value, 300.0);
    EXPECT_DOUBLE_EQ(both.pnl.totals[0].value, 3.0);

    // 1e308 × 10 exceeds the largest double, about 1.8e308. The resulting infinity is turned into
    // a status in the row, and the total takes over that status.
    const GreekValuationCache overflow = valued({future(1e308), future(1e308)});
    EXPECT_EQ(overflow.exposure.rows[0].cells[0].status, multileg::kGreekOutOfRange);
    EXPECT_EQ(overflow.exposure.totals[0].status, multileg::kGreekOutOfRange);

    // No legs means a valid sum of zero, not a missing value.
    const GreekValuationCache empty = valued({});
    EXPECT_EQ(empty.exposure.totals[0].status, multileg::kGreekValid);
    EXPECT_EQ(empty.exposure.totals[0].value, 0.0);
}

TEST(GreekValuation, PositionBasisKnowsFlatAndUnknownPositions) {
    LegValuationInput a = future(10);
    LegValuationInput b = call();
    a.netPosition = 0;
    b.netPosition = 0;
    // On the position basis the configured units are ignored, so two zero positions count as flat
    // although the legs have units of 1 and 2.
    const GreekValuationCache flat = valued({a, b}, true);
    EXPECT_TRUE(flat.flatPreview);
    EXPECT_TRUE(flat.positionKnown);

    // A NaN position is unknown, not flat; it ends the flat preview even though the other leg is
    // still at zero.
    b.netPosition = kNaN;
    const GreekValuationCache unknown = valued({a, b}, true);
    EXPECT_FALSE(unknown.positionKnown);
    EXPECT_FALSE(unknown.flatPreview);
    EXPECT_EQ(unknown.exposure.rows[1].cells[0].status, multileg::kGreekQuantityUnknown);

    // The simulated increment is added to the signed position: -3 + 1 = -2, still short, and the
    // leg is marked as simulated.
    b.netPosition = -3;
    b.simPositionIncrement = 1;
    const GreekValuationCache held = valued({a, b}, true);
    EXPECT_DOUBLE_EQ(held.legs[1].quantity, -2.0);
    EXPECT_TRUE(held.legs[1].simulated);
    EXPECT_FALSE(held.flatPreview);
}

// The steps build on one cache, so each expected result depends on the update before it. Moving or
// removing one changes what the next is compared with.
TEST(GreekValuation, CacheRevaluesOnlyWhenSomethingChanged) {
    GreekValuationCache cache;
    EXPECT_DOUBLE_EQ(cache.lastScenario.rate, 0.02);
    std::vector<LegValuationInput> legs{call(), future(kNaN)};
    ValuationScenario scenario;
    EXPECT_TRUE(cache.update(legs, false, scenario));
    // NaN differs from itself under ==, so a plain comparison would revalue on each call for as
    // long as a quote is missing.
    EXPECT_FALSE(cache.update(legs, false, scenario));  // NaN inputs compare equal
    EXPECT_TRUE(cache.update(legs, true, scenario));
    EXPECT_FALSE(cache.update(legs, true, scenario));

    scenario.volatility = 0.5;  // not flagged: no change
    EXPECT_FALSE(cache.update(legs, true, scenario));
    // The volatility of 0.5 was already stored in the scenario; setting the flag is what makes it
    // count as a change.
    scenario.hasVolatility = true;
    EXPECT_TRUE(cache.update(legs, true, scenario));

    legs[0].optionPrice = 12.5;
    EXPECT_TRUE(cache.update(legs, true, scenario));
    // Dropping a leg is a change as well, and the results must shrink with the inputs so that no
    // row of the removed leg remains.
    legs.pop_back();
    EXPECT_TRUE(cache.update(legs, true, scenario));
    EXPECT_EQ(cache.legs.size(), 1u);
}

}  // namespace

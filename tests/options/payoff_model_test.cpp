#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "app/app_settings.h"
#include "options/payoff/payoff_model.h"
#include "payoff_fixture.h"
#include "platform/os/debug_output.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"

namespace {

using namespace payoff_fixture;
using options::OptionPayoffModel;

TEST(PayoffModel, LongStraddleTotalsAtTheMarket) {
    const double call = futuresOptionPrice(1, 3500, 3500, 0.2);
    const double put = futuresOptionPrice(-1, 3500, 3500, 0.2);
    OptionPayoffModel model;
    prepare(model, 3500);
    model.setCombination(combination(leg(futuresOption("rb2504C3500", 1, 3500), 1, 1, call),
                                     leg(futuresOption("rb2504P3500", -1, 3500), 1, 1, put)),
                         nullptr);
    model.recompute();
    ASSERT_EQ(model.legs.size(), 2u);
    for (const auto& leg : model.legs) {
        EXPECT_NEAR(leg->impliedVolatility, 0.2, 1e-4);
        EXPECT_TRUE(leg->isFuturesStyle);
        EXPECT_DOUBLE_EQ(leg->dividendYield, 0.02);
    }
    EXPECT_DOUBLE_EQ(model.dividendYield, 0.02);  // the first option leg's default yield
    EXPECT_NEAR(model.combinationIV, 0.2, 1e-4);
    EXPECT_NEAR(model.totalCost, -10 * (call + put), 1e-9);
    EXPECT_NEAR(model.totalMarketValue, 10 * (call + put), 1e-9);
    EXPECT_NEAR(model.totalPnlAtMarket, 0, 1e-9);
    EXPECT_NEAR(model.totalPnl, 0, 1e-3);  // valued at the solved volatility
    EXPECT_NEAR(model.totalDelta, 0, 0.05);   // an at-the-money straddle is nearly delta neutral
    EXPECT_GT(model.totalGamma, 0);
    EXPECT_LT(model.totalTheta, 0);
    EXPECT_GT(model.totalVega, 0);
    EXPECT_STREQ(model.legs[0]->label, "+1(2025-03-21)3500C");
}

TEST(PayoffModel, LegLabelsAndStrikeRange) {
    OptionPayoffModel model;
    prepare(model, 3450);
    auto* combo = combination(leg(futuresOption("rb2504C3500", 1, 3500), -1, 2, 80),
                              leg(contractInfo("rb2504", "rb", 2, 0, 0, 0, 10, 1), 1, 1, 3450));
    model.setCombination(combo, nullptr);
    model.recompute();
    EXPECT_STREQ(model.legs[0]->label, "-2(2025-03-21)3500C");
    EXPECT_STREQ(model.legs[1]->label, "rb2504");
    // A futures leg after an option leg with a higher strike offers the underlying price.
    EXPECT_DOUBLE_EQ(model.highestStrike(), 3500);
    EXPECT_DOUBLE_EQ(model.lowestStrike(), 3450);
    EXPECT_EQ(model.legs[0]->quantity, -2);
    EXPECT_DOUBLE_EQ(model.legs[1]->delta, 1);
}

TEST(PayoffModel, IndexFuturesDeltaCountsInIndexOptionUnits) {
    OptionPayoffModel model;
    prepare(model, 3900);
    model.setCombination(combination(leg(contractInfo("IF2503", "IF", 2, 0, 0, kExpiry, 300, 0.2), 1, 1, 3900)),
                         nullptr);
    model.recompute();
    EXPECT_DOUBLE_EQ(model.legs[0]->deltaRatio, 3.0);
    EXPECT_DOUBLE_EQ(model.totalDelta, 3.0);
}

TEST(PayoffModel, FailedSolveFallsBackToTheVegaWeightedVolatility) {
    platform::os::DebugCapture capture;
    OptionPayoffModel model;
    prepare(model, 3500);
    const double good = futuresOptionPrice(-1, 3500, 3600, 0.2);
    // The 3300 call priced below its intrinsic value.
    model.setCombination(combination(leg(futuresOption("rb2504C3300", 1, 3300), 1, 1, 150),
                                     leg(futuresOption("rb2504P3600", -1, 3600), 1, 1, good)),
                         nullptr);
    model.recompute();
    EXPECT_TRUE(capture.contains("[IV-FAIL] leg=rb2504C3300 cp=1"));
    EXPECT_TRUE(capture.contains("[IV-FALLBACK] leg=rb2504C3300"));
    EXPECT_NEAR(model.combinationIV, 0.2, 1e-4);
    EXPECT_NEAR(model.legs[0]->impliedVolatility, 0.2, 1e-4);
}

TEST(PayoffModel, CommissionFollowsTheSettingAndTheMode) {
    auto strategy = std::make_shared<FutureStrategy>();
    strategy->id = 61001;
    strategy->leg_count = 1;
    strategy->legs[0].accumulate_commission = 30;
    strategy->legs[0].accumulate_quantity = 6;
    storeClientStrategy(strategy->id, strategy);
    const double call = futuresOptionPrice(1, 3500, 3500, 0.2);
    struct Case {
        int includeFee;
        bool positionMode;
        double commission;
    } cases[] = {{0, false, 0}, {0, true, 0}, {1, false, 5}, {1, true, 30}};
    const int saved = appSettings().strategyProfitIncludesHistoryFee;
    for (const Case& c : cases) {
        appSettings().strategyProfitIncludesHistoryFee = c.includeFee;
        OptionPayoffModel model;
        prepare(model, 3500);
        model.setCombination(combination(leg(futuresOption("rb2504C3500", 1, 3500), 1, 1, call)), strategy.get());
        model.positionMode = c.positionMode;
        model.recompute();
        EXPECT_DOUBLE_EQ(model.legs[0]->commission, c.commission) << c.includeFee << " " << c.positionMode;
        EXPECT_NEAR(model.totalPnlAtMarket, -c.commission, 1e-9);
    }
    appSettings().strategyProfitIncludesHistoryFee = saved;
}

TEST(PayoffModel, RefusedStrategyLookupChangesNothing) {
    auto strategy = std::make_shared<FutureStrategy>();
    strategy->id = 61002;
    strategy->leg_count = 1;
    storeClientStrategy(strategy->id, strategy);
    OptionPayoffModel model;
    prepare(model, 3500);
    model.setCombination(combination(leg(futuresOption("rb2504C3500", 1, 3500), 1, 1, 100)), nullptr);
    tillerbay::ZRContract* held = model.combination.get();
    auto* replacement = combination(leg(futuresOption("rb2504P3400", -1, 3400), 1, 1, 50));
    // Looking the strategy up from inside the map's own guard is refused on this thread.
    bool threw = false;
    withClientStrategy(strategy->id, [&](FutureStrategy&, ClientStrategyAnnex&) {
        try {
            model.setCombination(replacement, strategy.get());
        } catch (const std::logic_error&) {
            threw = true;
        }
    });
    ASSERT_TRUE(threw);
    delete replacement;  // not taken over
    EXPECT_EQ(model.combination.get(), held);
    ASSERT_EQ(model.legs.size(), 1u);
    EXPECT_STREQ(model.legs[0]->contractCode, "rb2504C3500");
}

TEST(PayoffModel, CloneCopiesSettingsAndLegsWithoutOwner) {
    OptionPayoffModel model;
    prepare(model, 3500);
    model.setCombination(combination(leg(futuresOption("rb2504C3500", 1, 3500), 1, 1, 100)), nullptr);
    model.useCommonIV = true;
    model.recompute();
    const auto copy = model.clone();
    ASSERT_EQ(copy->legs.size(), 1u);
    EXPECT_EQ(copy->legs[0]->model, nullptr);
    EXPECT_FALSE(copy->legs[0]->useCommonIV);
    EXPECT_TRUE(copy->useCommonIV);
    EXPECT_EQ(copy->curveToday, nullptr);
    EXPECT_EQ(copy->combination, nullptr);
}

}  // namespace

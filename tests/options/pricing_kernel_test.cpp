#include <gtest/gtest.h>

#include <cmath>

#include "options/pricing/black_scholes.h"

namespace {

using options::BlackScholesModel;
using options::kRefusedVolatility;

BlackScholesModel record(double S, double K, double T, double r, double q, double sigma) {
    BlackScholesModel m{};
    m.S = S;
    m.K = K;
    m.T = T;
    m.r = r;
    m.q = q;
    m.sigma = sigma;
    m.refreshD();
    return m;
}

TEST(PricingKernel, D1MarksCertainOutcomesAndZeroStrike) {
    struct Case {
        double S, K, T, sigma, expected;
    } cases[] = {
        {100, 90, 0.5, 0.0, 100.0},   // sigma 0, in the money
        {100, 110, 0.5, 0.0, -100.0}, // sigma 0, out of the money
        {100, 100, 0.5, 0.0, 0.0},    // sigma 0, at the money
        {100, 90, 0.0, 0.3, 100.0},   // T 0 behaves as sigma 0
        {100, 110, 0.0, 0.3, -100.0},
        {100, 0, 0.5, 0.3, 100.0},    // zero strike
    };
    for (const Case& c : cases) {
        const BlackScholesModel m = record(c.S, c.K, c.T, 0.0, 0.0, c.sigma);
        EXPECT_EQ(m.computeD1(), c.expected) << c.S << " " << c.K << " " << c.T << " " << c.sigma;
    }
}

TEST(PricingKernel, ThetaAndGammaOfDegenerateInputsAreZero) {
    BlackScholesModel expired = record(100, 100, 0.0, 0.02, 0.0, 0.3);
    EXPECT_EQ(expired.theta(1), 0.0);
    EXPECT_EQ(expired.gamma(), 0.0);
    BlackScholesModel noSpot = record(0.0, 100, 0.5, 0.02, 0.0, 0.3);
    EXPECT_EQ(noSpot.gamma(), 0.0);
}

TEST(PricingKernel, PriceMatchesPutCallParityAndKnownValue) {
    BlackScholesModel m = record(100, 100, 1.0, 0.05, 0.0, 0.2);
    const double call = m.price(1, 100, 100, 1.0, 0.05, 0.2);
    const double put = m.price(-1, 100, 100, 1.0, 0.05, 0.2);
    EXPECT_NEAR(call, 10.450583572185565, 1e-9);  // the textbook value of this option
    EXPECT_NEAR(call - put, 100 - 100 * std::exp(-0.05), 1e-9);
    // A futures option (q = r) is Black's model: calls and puts at the forward are worth the same.
    BlackScholesModel black = record(100, 100, 0.5, 0.03, 0.03, 0.25);
    EXPECT_NEAR(black.price(1, 100, 100, 0.5, 0.03, 0.25), black.price(-1, 100, 100, 0.5, 0.03, 0.25), 1e-12);
}

TEST(PricingKernel, RoundTripSolvesWithinToleranceAndLeavesTheRecordUnchanged) {
    struct Case {
        int cp;
        double S, K, T, r, q, sigma;
    } cases[] = {
        {1, 100, 100, 0.5, 0.02, 0.0, 0.3},    // converges in the bisection
        {-1, 100, 100, 0.5, 0.02, 0.0, 0.3},
        {1, 3500, 3600, 30.0 / 252, 0.02, 0.02, 0.18},
        {-1, 3500, 3300, 60.0 / 252, 0.02, 0.02, 0.35},
        {1, 2.8, 2.9, 0.1, 0.015, 0.0, 0.22},  // an ETF option
        {-1, 100, 120, 1.0, 0.02, 0.0, 1.5},
    };
    for (const Case& c : cases) {
        BlackScholesModel m = record(c.S, c.K, c.T, c.r, c.q, c.sigma);
        const double quote = m.price(c.cp, c.S, c.K, c.T, c.r, c.sigma);
        m.sigma = 0.77;  // any value; the solver restores it
        m.refreshD();
        const BlackScholesModel before = m;
        const double solved = m.impliedVolatility(c.cp, quote, 1e-6);
        EXPECT_EQ(m.sigma, before.sigma);
        EXPECT_EQ(m.d1, before.d1);
        EXPECT_EQ(m.d2, before.d2);
        BlackScholesModel check = record(c.S, c.K, c.T, c.r, c.q, solved);
        EXPECT_LT(std::fabs(check.price(c.cp, c.S, c.K, c.T, c.r, solved) - quote), 1e-6) << c.S << " " << c.K;
        EXPECT_NEAR(solved, c.sigma, 1e-3);
    }
}

TEST(PricingKernel, QuotesOutsideTheBoundsAreRefused) {
    const double T = 0.5, r = 0.02;
    auto solve = [&](int cp, double S, double K, double quote) {
        BlackScholesModel m = record(S, K, T, r, 0.0, 0.3);
        return m.impliedVolatility(cp, quote, 1e-6);
    };
    const double intrinsic = 100 - 90 * std::exp(-r * T);  // call S 100, K 90
    EXPECT_EQ(solve(1, 100, 90, intrinsic - 2e-6), kRefusedVolatility);
    EXPECT_NE(solve(1, 100, 90, intrinsic - 0.5e-6), kRefusedVolatility);
    EXPECT_EQ(solve(1, 100, 90, 100 + 2e-6), kRefusedVolatility);  // above the discounted spot
    // A put's upper bound is the discounted strike.
    const double putBound = 100 * std::exp(-r * T);
    EXPECT_EQ(solve(-1, 100, 100, putBound + 2e-6), kRefusedVolatility);
    // Deep in the money and priced at intrinsic value: refused beyond S/K 1.2, solved at 1.2 exactly.
    const double deep = 125 - 100 * std::exp(-r * T);
    EXPECT_EQ(solve(1, 125, 100, deep + 0.5), kRefusedVolatility);
    const double edge = 120 - 100 * std::exp(-r * T);
    EXPECT_NE(solve(1, 120, 100, edge + 0.5), kRefusedVolatility);
    EXPECT_EQ(solve(-1, 80, 100, 100 * std::exp(-r * T) - 80 + 0.5), kRefusedVolatility);  // K/S 1.25
}

TEST(PricingKernel, UnreachableQuoteAnswersTheRefusalValue) {
    // Within the bounds but above what any volatility up to the cap of 100 prices: the solve does not
    // converge and answers the refusal value, not the unpriced cap.
    BlackScholesModel m = record(100, 100, 1e-4, 0.0, 0.0, 0.2);
    EXPECT_EQ(m.impliedVolatility(1, 50.0, 1e-6), kRefusedVolatility);
    EXPECT_EQ(m.sigma, 0.2);
}

TEST(PricingKernel, GreeksFromStoredD1) {
    BlackScholesModel m = record(100, 100, 1.0, 0.05, 0.0, 0.2);
    m.price(1, 100, 100, 1.0, 0.05, 0.2);
    EXPECT_NEAR(m.delta(1), 0.6368306511756191, 1e-9);
    EXPECT_NEAR(m.delta(-1), 0.6368306511756191 - 1.0, 1e-9);
    EXPECT_NEAR(m.vega(), 37.52403469169379, 1e-8);
    EXPECT_NEAR(m.gamma(), 0.018762017345846895, 1e-10);
    EXPECT_NEAR(m.theta(1), -6.414027546438197, 1e-8);
    // A finite-difference check of theta as the value's decay in calendar time.
    BlackScholesModel later = record(100, 100, 1.0 - 1e-5, 0.05, 0.0, 0.2);
    const double decay = (later.price(1, 100, 100, 1.0 - 1e-5, 0.05, 0.2) - 10.450583572185565) / 1e-5;
    EXPECT_NEAR(decay, m.theta(1), 1e-3);
}

}  // namespace

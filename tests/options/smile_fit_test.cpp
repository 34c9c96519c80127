#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "options/pricing/smile_fit.h"

namespace {

using namespace options;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double T = 0.25;
constexpr double r = 0.02;
constexpr double F = 100.0;

double trueVol(double K) {
    const double m = std::log(K / F);
    return 0.2 - 0.1 * m + 0.8 * m * m;
}

// Calls and puts priced from a known smile at the given strikes.
std::vector<SmileQuote> smileRows(const std::vector<double>& strikes) {
    std::vector<SmileQuote> rows;
    for (double K : strikes) {
        rows.push_back({K, blackPrice(true, F, K, T, trueVol(K), r), blackPrice(false, F, K, T, trueVol(K), r)});
    }
    return rows;
}

std::vector<double> strikesFrom(double first, double step, int count) {
    std::vector<double> strikes;
    for (int i = 0; i < count; ++i) {
        strikes.push_back(first + step * i);
    }
    return strikes;
}

SmileFit fit(const std::vector<SmileQuote>& rows, double coverage = -1) {
    return fitVolatilitySmile(rows, T, r, 0.3, 0.5, 0.05, coverage);
}

TEST(SmileFit, FitsAKnownSmile) {
    const SmileFit f = fit(smileRows(strikesFrom(80, 2.5, 17)));
    ASSERT_TRUE(f.valid);
    EXPECT_NEAR(f.forward, F, 1e-6);
    EXPECT_EQ(f.smilePoints.size(), 17u);
    EXPECT_EQ(f.gridVols.size(), 17u);
    EXPECT_EQ(f.curve.size(), 121u);
    EXPECT_DOUBLE_EQ(f.curve.front().K, 80);
    EXPECT_DOUBLE_EQ(f.curve.back().K, 120);
    EXPECT_NEAR(f.atmVol, 20.0, 0.2);
    EXPECT_NEAR(f.maxCallPutGap, 0.0, 1e-3);  // calls and puts agree on a parity-consistent smile
    EXPECT_DOUBLE_EQ(f.coverage, 1.0);
    // Vol falls with strike: the 0.45-delta strike is above the 0.55 one, so the skew is negative.
    EXPECT_LT(f.skew, 0.0);
    for (const StrikeVols& s : f.strikeVols) {
        EXPECT_NEAR(s.callVol, 100 * trueVol(s.K), 1e-3) << s.K;  // the polynomial N(x) is close
    }
}

TEST(SmileFit, TooFewQuotesLeaveTheFitInvalid) {
    // Two rows with both prices: no forward.
    const SmileFit two = fit(smileRows({95, 105}));
    EXPECT_FALSE(two.valid);
    EXPECT_TRUE(std::isnan(two.forward) || two.forward == 0.0);
    EXPECT_TRUE(two.smilePoints.empty());
    // Five strikes: points and vols, but no smoothing.
    const SmileFit five = fit(smileRows(strikesFrom(90, 5, 5)));
    EXPECT_FALSE(five.valid);
    EXPECT_EQ(five.smilePoints.size(), 5u);
    EXPECT_EQ(five.strikeVols.size(), 5u);
    EXPECT_TRUE(five.curve.empty());
    EXPECT_NEAR(five.forward, F, 1e-6);
}

TEST(SmileFit, PricesOutsideTheirBoundsGiveNoVolatility) {
    std::vector<SmileQuote> rows = smileRows(strikesFrom(80, 5, 9));
    // The 85 call below its discounted intrinsic value; the 115 put above the discounted strike.
    rows[1].call = std::exp(-r * T) * (F - 85) - 2e-9;
    rows[7].put = std::exp(-r * T) * 115 + 1e-3;
    const SmileFit f = fit(rows);
    EXPECT_TRUE(std::isnan(f.strikeVols[1].callVol));
    EXPECT_FALSE(std::isnan(f.strikeVols[1].putVol));
    EXPECT_TRUE(std::isnan(f.strikeVols[7].putVol));
    EXPECT_TRUE(std::isnan(blackImpliedVol(true, std::exp(-r * T) * F + 1e-6, F, 100, T, r)));
    EXPECT_TRUE(std::isnan(blackImpliedVol(false, std::exp(-r * T) * 100 + 1e-6, F, 100, T, r)));
}

TEST(SmileFit, DisagreeingSidesDropTheInTheMoneySideAwayFromTheForward) {
    struct Case {
        double K;
        bool putKept;
        double pointVol;
    } cases[] = {{110, false, 20.0}, {103, true, 20.5}, {90, true, 20.0}};
    for (const Case& c : cases) {
        std::vector<SmileQuote> rows = smileRows(strikesFrom(80, 2.5, 17));
        for (SmileQuote& row : rows) {
            if (row.K == c.K) {
                row.call = blackPrice(true, F, c.K, T, 0.20, r);
                row.put = blackPrice(false, F, c.K, T, 0.21, r);
            }
        }
        const SmileFit f = fit(rows);
        for (std::size_t i = 0; i < f.smilePoints.size(); ++i) {
            if (f.smilePoints[i].K != c.K) {
                continue;
            }
            if (c.K < F) {
                // Below the forward the call is in the money and is the side dropped.
                EXPECT_TRUE(std::isnan(f.strikeVols[i].callVol));
                EXPECT_NEAR(f.smilePoints[i].vol, 21.0, 1e-3);
            } else {
                EXPECT_EQ(!std::isnan(f.strikeVols[i].putVol), c.putKept) << c.K;
                EXPECT_NEAR(f.smilePoints[i].vol, c.pointVol, 1e-3) << c.K;
            }
        }
    }
}

TEST(SmileFit, ForwardOutsideTheGridKeepsTheFitValid) {
    const SmileFit f = fit(smileRows(strikesFrom(105, 5, 8)));
    ASSERT_TRUE(f.valid);
    EXPECT_NEAR(f.forward, F, 1e-6);
    EXPECT_TRUE(std::isnan(f.atmVol));
}

TEST(SmileFit, ForwardWeightsTheFiveStrikesNearestTheMean) {
    // r = 0: each row's forward is call - put + K. All at distance 10 from the mean 100, so the first
    // five rows count with weight 1/2 each.
    const double forwards[] = {101, 99, 102, 98, 103, 97};
    std::vector<SmileQuote> rows;
    for (int i = 0; i < 6; ++i) {
        const double K = i % 2 == 0 ? 90 : 110;
        rows.push_back({K, forwards[i] - K + 20, 20});
    }
    EXPECT_NEAR(estimateForward(rows, T, 0.0), (101 + 99 + 102 + 98 + 103) / 5.0, 1e-12);
    rows.resize(2);
    EXPECT_TRUE(std::isnan(estimateForward(rows, T, 0.0)));
}

TEST(SmileFit, CoverageIsClampedOrComputed) {
    std::vector<SmileQuote> rows = smileRows(strikesFrom(80, 2.5, 17));
    EXPECT_DOUBLE_EQ(fit(rows, 1.3).coverage, 1.0);
    EXPECT_DOUBLE_EQ(fit(rows, 0.4).coverage, 0.4);
    // Middle strike 100: strikes within 15 are 85 .. 115 (13 rows); two of them lose their put.
    rows[4].put = kNaN;   // 90
    rows[10].put = kNaN;  // 115
    rows[0].put = kNaN;   // 80, outside the band
    EXPECT_NEAR(fit(rows, -1).coverage, 11.0 / 13.0, 1e-12);
}

TEST(SmileFit, VolAtDeltaOutsideTheCurveIsNaN) {
    const SmileFit f = fit(smileRows(strikesFrom(80, 2.5, 17)));
    ASSERT_TRUE(f.valid);
    EXPECT_TRUE(std::isnan(smileVolAtDelta(f, T, r, 0.999)));
    EXPECT_TRUE(std::isnan(smileVolAtDelta(f, T, r, 0.0001)));
    EXPECT_NEAR(smileVolAtDelta(f, T, r, 0.5), f.atmVol, 0.5);
    SmileFit invalid = f;
    invalid.valid = false;
    EXPECT_TRUE(std::isnan(smileVolAtDelta(invalid, T, r, 0.5)));
}

TEST(SmileFit, NumericHelpers) {
    EXPECT_NEAR(normalCdfApprox(0.0), 0.5, 1e-7);
    EXPECT_NEAR(normalCdfApprox(1.0), 0.8413447, 1e-6);
    EXPECT_NEAR(normalCdfApprox(-1.0), 1 - 0.8413447, 1e-6);
    // A quadratic is reproduced exactly; outside the grid is NaN.
    const std::vector<double> grid{1, 2, 3, 4};
    const std::vector<double> values{1, 4, 9, 16};
    EXPECT_NEAR(interpolateQuadratic(grid, values, 2.5), 6.25, 1e-12);
    EXPECT_NEAR(interpolateQuadratic(grid, values, 1.2), 1.44, 1e-12);
    EXPECT_TRUE(std::isnan(interpolateQuadratic(grid, values, 4.01)));
    EXPECT_TRUE(std::isnan(interpolateQuadratic({1, 2}, {1, 4}, 1.5)));
    // A singular system fails; a permuted one is solved with pivoting.
    std::vector<double> singular{1, 2, 2, 4};
    std::vector<double> b{1, 2};
    std::vector<double> out;
    EXPECT_FALSE(solveLinearSystem(singular, b, out));
    std::vector<double> permuted{0, 1, 2, 0};
    std::vector<double> rhs{3, 4};
    ASSERT_TRUE(solveLinearSystem(permuted, rhs, out));
    EXPECT_DOUBLE_EQ(out[0], 2);
    EXPECT_DOUBLE_EQ(out[1], 3);
    // The smoother needs four nodes.
    EXPECT_FALSE(smoothOnGrid({1, 2, 3}, {1, 2, 3}, {1, 1, 1}, 0.3, out));
    EXPECT_DOUBLE_EQ(blackCallDelta(110, 100, 0, 0.2, r), 1.0);
    EXPECT_DOUBLE_EQ(blackCallDelta(90, 100, T, 0.0, r), 0.0);
}

}  // namespace

// The window functions of one length run in constant time a bar; their values are the window
// rescan's, on series that wander far from zero in small steps, hold NaN gaps and flat runs.

#include "formula_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace formula_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Closes near 1e5 moving in steps of 0.01, with flat runs and NaN gaps; highs and lows around them.
std::unique_ptr<ZROHLCDataSerial> wanderingBars(int32_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(-30, 30), event(0, 199);
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    double close = 100000.0;
    int32_t flat = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int e = event(random);
        if (flat > 0) --flat;
        else if (e < 2) flat = 25;
        else close += 0.01 * step(random);
        const bool gap = e == 199 || (i > 40 && i < 44);
        const double c = gap ? kNaN : close;
        bars->setBar(i, kFirstKey + 60 * i, c, gap ? kNaN : c + 0.05 * (e % 7), gap ? kNaN : c - 0.05 * (e % 5), c, 100);
    }
    return bars;
}

// The definitions, one window at a time.
double windowSum(const double* x, int32_t lo, int32_t hi) {
    double s = 0.0;
    for (int32_t k = lo; k <= hi; ++k) s += x[k];
    return s;
}

std::vector<double> rescan(const std::string& function, const double* x, int32_t n, int32_t f, int32_t w) {
    std::vector<double> out(static_cast<size_t>(n), kNaN);
    for (int32_t i = f; i < n; ++i) {
        double v = kNaN;
        const bool full = i - w + 1 >= f;
        if (function == "MA") {
            v = full ? windowSum(x, i - w + 1, i) / w : x[i];
        } else if (function == "SUM") {
            v = full ? windowSum(x, i - w + 1, i) : kNaN;
        } else if (function == "STD") {
            if (i >= w) {
                const double mean = windowSum(x, i - w + 1, i) / w;
                double squares = 0.0;
                for (int32_t k = i - w + 1; k <= i; ++k) squares += (x[k] - mean) * (x[k] - mean);
                v = std::sqrt(squares / w);
            }
        } else {  // HHV, LLV, HHVBARS, LLVBARS
            const bool highest = function[0] == 'H';
            int32_t best = -1;
            for (int32_t k = std::max(f, i - w + 1); k <= i; ++k) {
                if (std::isnan(x[k])) continue;
                if (best < 0 || (highest ? x[k] > x[best] : x[k] < x[best])) best = k;
            }
            if (function.size() == 3) v = best < 0 ? kNaN : x[best];
            else if (i > f) v = i - f + 1 < w ? kNaN : (best < 0 ? 0.0 : i - best);
        }
        out[static_cast<size_t>(i)] = v;
    }
    return out;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    int32_t wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const double a = got[i], b = want[i];
        const bool same = (std::isnan(a) && std::isnan(b)) || a == b ||
                          std::fabs(a - b) <= 1e-9 * std::max(std::fabs(b), 1.0);
        if (!same && wrong++ < 5) ADD_FAILURE() << what << " bar " << i << ": " << a << " vs " << b;
    }
}

TEST(FormulaSlidingWindows, EqualTheRescanOnWanderingSeriesAtEveryLength) {
    constexpr int32_t kBars = 3000;
    const char* inputs[] = {"C", "H"};
    const char* functions[] = {"MA", "SUM", "STD", "HHV", "LLV", "HHVBARS", "LLVBARS"};
    for (uint32_t seed : {1u, 7u}) {
        auto bars = wanderingBars(kBars, seed);
        for (int32_t w : {1, 2, 20, 250, kBars}) {
            for (const char* function : functions) {
                for (const char* input : inputs) {
                    const std::string text = std::string("A:") + function + "(" + input + "," + std::to_string(w) + ");";
                    auto f = makeFormula(text);
                    f->bars = bars.get();
                    ASSERT_TRUE(f->run()) << text;
                    const double* x = input[0] == 'C' ? bars->closes : bars->highs;
                    expectNear(valuesOf(*f, "A"), rescan(function, x, kBars, 0, w),
                               text + " seed " + std::to_string(seed));
                }
            }
        }
    }
}

// A run continued bar by bar and tick by tick gives a full run's bits, across the bars where the
// running sums are taken afresh and across a length that changes part-way.
TEST(FormulaSlidingWindows, ContinuedRunsGiveTheFullRunsBits) {
    const char* text = "A:MA(C,20); B:SUM(C,7); D:STD(C,20); E:HHV(H,20); G:LLVBARS(L,9); J:AVG(C,5);"
                       "K:MA(C,IF(BARPOS>150,6,13));";
    auto all = wanderingBars(400, 3);
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, 100);
    for (int32_t i = 0; i < 100; ++i)
        bars->setBar(i, all->times[i], all->opens[i], all->highs[i], all->lows[i], all->closes[i], 100);
    auto f = makeFormula(text);
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    for (int32_t i = 100; i < 400; ++i) {
        bars->reserve(i + 1);
        bars->setBar(i, all->times[i], all->opens[i], all->highs[i], all->lows[i], all->closes[i], 100);
        ASSERT_TRUE(f->run());
        if (i % 10 == 0 && !std::isnan(all->closes[i])) {
            retouchLast(*bars, all->closes[i] + 0.37);
            ASSERT_TRUE(f->run());
        }
        expectEqualsFreshRun(*f, *bars, "bar " + std::to_string(i));
        if (HasFatalFailure() || HasFailure()) return;
    }
}

// Ticks in a row on the last bar (a close that changes, goes NaN and comes back, repeats the bar
// before), each run after them, and the new bars between them give a full run's bits: the runs go
// on from the windows' position kept after the bar before the last.
TEST(FormulaSlidingWindows, TicksInARowOnTheLastBarGiveTheFullRunsBits) {
    auto all = wanderingBars(160, 7);
    for (int32_t w : {1, 2, 5, 20}) {
        const std::string n = std::to_string(w);
        const std::string text = "A:MA(C," + n + "); B:SUM(C," + n + "); D:STD(C," + n + "); J:AVG(C," + n + ");";
        auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, 30);
        for (int32_t i = 0; i < 30; ++i)
            bars->setBar(i, all->times[i], all->opens[i], all->highs[i], all->lows[i], all->closes[i], 100);
        auto f = makeFormula(text);
        f->bars = bars.get();
        ASSERT_TRUE(f->run()) << text;
        for (int32_t i = 30; i < 160; ++i) {
            bars->reserve(i + 1);
            bars->setBar(i, all->times[i], all->opens[i], all->highs[i], all->lows[i], all->closes[i], 100);
            ASSERT_TRUE(f->run()) << text;
            const double close = all->closes[i];
            for (double tick : {close + 0.5, kNaN, close - 0.25, bars->closes[i - 1], close}) {
                retouchLast(*bars, tick);
                ASSERT_TRUE(f->run()) << text;
                expectEqualsFreshRun(*f, *bars, text + " bar " + std::to_string(i));
                if (HasFailure()) return;
            }
        }
    }
}

}  // namespace

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Closes near 1e5 moving in steps of 0.01, holding still for runs of the lengths below (around the
// windows' lengths, at every phase against the bars where the sums are taken afresh), with single
// NaN and infinite closes, and an infinity of each sign inside one window.
std::unique_ptr<ZROHLCDataSerial> flatRunBars() {
    const int32_t flatRuns[] = {1, 2, 3, 4, 5, 6, 19, 20, 21, 43, 2, 3, 5, 20, 4, 6, 21};
    const struct {
        int32_t bar;
        double close;
    } odd[] = {{300, kNaN}, {331, kInf}, {362, -kInf}, {393, kInf}, {396, -kInf}, {430, kNaN}, {431, kNaN}};
    std::mt19937 random(5);
    std::uniform_int_distribution<int> step(-30, 30);
    std::vector<double> closes;
    double close = 100000.0;
    for (int32_t run : flatRuns) {
        for (int32_t k = 0; k < 7; ++k) closes.push_back(close += 0.01 * (step(random) | 1));
        closes.insert(closes.end(), static_cast<size_t>(run - 1), close);
    }
    while (closes.size() < 480) closes.push_back(close += 0.01 * (step(random) | 1));
    for (const auto& one : odd) closes[static_cast<size_t>(one.bar)] = one.close;
    const auto n = static_cast<int32_t>(closes.size());
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    for (int32_t i = 0; i < n; ++i) {
        const double c = closes[static_cast<size_t>(i)];
        bars->setBar(i, kFirstKey + 60 * i, c, c, c, c, 100);
    }
    return bars;
}

// The running sums and deviations meet values that are not finite in the middle of their stretches
// and flat runs at every phase: their values are the rescan's, and a window of one value deviates
// by exactly 0, in a full run and in one continued bar by bar.
TEST(FormulaSlidingWindows, FlatRunsAndValuesThatAreNotFiniteInsideTheSlide) {
    auto all = flatRunBars();
    const int32_t n = all->count();
    for (int32_t w : {1, 2, 3, 5, 20}) {
        const std::string length = std::to_string(w);
        const std::string text = "A:MA(C," + length + "); B:SUM(C," + length + "); D:STD(C," + length + ");";
        auto f = makeFormula(text);
        f->bars = all.get();
        ASSERT_TRUE(f->run()) << text;
        expectNear(valuesOf(*f, "A"), rescan("MA", all->closes, n, 0, w), "MA " + length);
        expectNear(valuesOf(*f, "B"), rescan("SUM", all->closes, n, 0, w), "SUM " + length);
        const std::vector<double> deviation = valuesOf(*f, "D");
        expectNear(deviation, rescan("STD", all->closes, n, 0, w), "STD " + length);
        int32_t flat = 0;
        for (int32_t i = w; i < n; ++i) {
            const double* x = all->closes + i - w + 1;
            if (!std::isfinite(x[0]) || !std::all_of(x, x + w, [&](double v) { return v == x[0]; })) continue;
            ++flat;
            EXPECT_EQ(deviation[static_cast<size_t>(i)], 0.0) << "STD " << length << " bar " << i;
        }
        EXPECT_GT(flat, 2) << length;

        auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, 1);
        auto continued = makeFormula(text);
        continued->bars = bars.get();
        for (int32_t i = 0; i < n; ++i) {
            bars->reserve(i + 1);
            bars->setBar(i, all->times[i], all->opens[i], all->highs[i], all->lows[i], all->closes[i], 100);
            ASSERT_TRUE(continued->run());
        }
        expectEqualsFreshRun(*continued, *bars, text);
        if (HasFailure()) return;
    }
}

}  // namespace

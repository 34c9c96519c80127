// Chart studies against plain loops of the same rules, each pair timed alternately in one run so
// that the ratio comes from the same conditions:
// - Studies_RenkoRatio: building the Renko bricks of 1,000,000 bars against a plain loop appending
//   the same bricks to vectors (goal: ratio <= 1.5);
// - Studies_VolumeRankRatio: the volume rank of 100,000 bars against a plain loop computing the same
//   three arrays (goal: ratio <= 2).
// Read the counters of each. Time it in a Release tree (cmake -DCMAKE_BUILD_TYPE=Release
// -DKESTRUNE_TESTS=OFF, target studies_bench) pinned to one core; the test tree only keeps it compiling.

#include <benchmark/benchmark.h>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "formula/studies/renko_builder.h"
#include "formula/studies/trend_channel_study.h"
#include "support/ratio_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

using bench_timing::median;
using bench_timing::microseconds;
using tillerbay::ZROHLCDataSerial;

// Generates repeatable minute bars and times two chart studies on them against hand-written
// versions of their rules. Each benchmark runs the study and then the plain version in every
// iteration, and both sides keep their objects between iterations. After the loop the last results
// are compared, by brick count or by the final quartile value, and a mismatch marks the run as
// failed, because a ratio between different results would mean nothing.
std::unique_ptr<ZROHLCDataSerial> makeBars(int32_t n) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    double price = 3000;
    for (int32_t i = 0; i < n; ++i) {
        // The first term takes each step from -5.5 to 5.5 once in 23 bars and sums to zero. The
        // second sets the trend: about 1500 points down over 5000 bars, then back up, so prices
        // stay positive.
        price += 0.5 * ((i * 37) % 23 - 11) + (i / 5000 % 2 ? 0.3 : -0.3);
        // The close lies within 1.5 of the open, inside the 2-point reach of high and low.
        bars->setBar(i, 1767225600 + 60 * i, price, price + 2, price - 2, price + 0.5 * ((i % 7) - 3),
                     100 + (i * 17) % 250 + (i / 700 % 3) * 90);
    }
    return bars;
}

// The brick rules on plain vectors.
struct PlainRenko {
    // Parallel vectors: one index across all four describes one brick.
    std::vector<int32_t> times, directions;
    std::vector<double> opens, closes;
    void run(const ZROHLCDataSerial& b, double tick, double brick) {
        // Clearing keeps the capacity, so later iterations append without growing the vectors
        // again.
        times.clear(), directions.clear(), opens.clear(), closes.clear();
        const double p = tillerbay::renkoFirstPrice(b.closes[0], tick);
        // The seed has equal open and close and direction 0, which satisfies both the d >= 0 and
        // the d <= 0 test, so the first real brick can go either way after a one-brick move.
        times.push_back(b.times[0]), opens.push_back(p), closes.push_back(p), directions.push_back(0);
        // The first bar has set the seed and the last bar is left out; the brick count can match
        // the builder's only if both use the same range.
        for (int32_t i = 1; i < b.count() - 1; ++i) {
            const double a = std::round(b.closes[i] / tick) * tick;
            // One bar can add several bricks with the same time. With brick 2, an up brick closed
            // at 100 and a price of 105, it adds 100-102 and 102-104, then stops because 106 is
            // not reached.
            for (;;) {
                const double g = closes.back();
                const int32_t d = directions.back();
                double open, close;
                int32_t dir;
                // Going on takes one brick, turning takes two and opens one brick back: after an
                // up close at 104 with brick 2, a price of 100 gives a down brick from 102 to 100.
                // The 1e-6 keeps floating-point error from missing an exact level.
                if (d >= 0 && a >= g + brick - 1e-6) open = g, close = g + brick, dir = 1;
                else if (d > 0 && a <= g - 2 * brick + 1e-6) open = g - brick, close = g - 2 * brick, dir = -1;
                else if (d <= 0 && a <= g - brick + 1e-6) open = g, close = g - brick, dir = -1;
                else if (d < 0 && a >= g + 2 * brick - 1e-6) open = g + brick, close = g + 2 * brick, dir = 1;
                else break;
                times.push_back(b.times[i]), opens.push_back(open), closes.push_back(close), directions.push_back(dir);
            }
        }
    }
};

void BM_Studies_RenkoRatio(benchmark::State& state) {
    auto bars = makeBars(1000000);
    tillerbay::RenkoBuilder builder;
    builder.priceTick = 1;
    builder.ticksPerBrick = 2;
    // The builder gets a plain pointer while bars keeps ownership, so bars must outlive the
    // builds.
    builder.source = bars.get();
    PlainRenko plain;
    std::vector<double> study, loop;
    for (auto _ : state) {
        study.push_back(microseconds([&] { builder.buildRenkoSeries(); }));
        loop.push_back(microseconds([&] { plain.run(*bars, 1, 2); }));
        benchmark::DoNotOptimize(plain.closes.back());
    }
    if (builder.bricks->count() != static_cast<int32_t>(plain.closes.size())) state.SkipWithError("brick counts differ");
    state.counters["bricks"] = static_cast<double>(plain.closes.size());
    state.counters["study_us"] = median(study);
    state.counters["plain_us"] = median(loop);
    state.counters["ratio"] = median(study) / median(loop);
}
BENCHMARK(BM_Studies_RenkoRatio)->Iterations(10)->Unit(benchmark::kMillisecond);

// The volume rank rules on plain vectors.
struct PlainVolumeRank {
    std::vector<double> wma, rank, mean, quartile, window;
    void run(const int32_t* volume, int32_t n) {
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        const auto size = static_cast<std::size_t>(n);
        // NaN marks bars without a value. It remains in wma and rank for bars 0 to 19, while mean
        // and quartile are overwritten at every bar.
        wma.assign(size, kNaN), rank.assign(size, kNaN), mean.assign(size, kNaN), quartile.assign(size, kNaN);
        for (int32_t i = 20; i < n; ++i) {
            double sum = 0;
            // Weights fall from 441 for the current bar to 21 for the one 20 back and add up to
            // 4851, so a constant volume averages to itself.
            for (int32_t k = 0; k <= 20; ++k) sum += 21.0 * (21 - k) * volume[i - k];
            wma[static_cast<std::size_t>(i)] = sum / 4851;
        }
        for (int32_t i = 20; i < n; ++i) {
            double r = 0;
            // Bar 119 is the first whose 100-bar window, from bar 20, holds no NaN. Bars 20 to 118
            // get rank 0.
            if (i >= 119) {
                const auto first = wma.begin() + (i - 99), last = wma.begin() + i + 1;
                const double lo = *std::min_element(first, last), hi = *std::max_element(first, last);
                // A flat window keeps rank 0 instead of dividing by zero. Otherwise a value of 225
                // between 150 and 250 ranks 75.
                if (hi - lo > 1e-12) r = (wma[static_cast<std::size_t>(i)] - lo) / (hi - lo) * 100;
            }
            rank[static_cast<std::size_t>(i)] = std::clamp(r, 0.0, 100.0);
        }
        double rankSum = 0, quartileSum = 0;
        for (int32_t j = 0; j < n; ++j) {
            const double r = rank[static_cast<std::size_t>(j)];
            if (!std::isnan(r)) rankSum += r;
            // Divides by all bars so far, including those without a rank: a first nonzero rank of
            // 60 at bar 119 gives 60 / 120 = 0.5.
            mean[static_cast<std::size_t>(j)] = rankSum / (j + 1);
            window.clear();
            for (int32_t k = std::max(0, j - 99); k <= j; ++k)
                if (!std::isnan(rank[static_cast<std::size_t>(k)])) window.push_back(rank[static_cast<std::size_t>(k)]);
            double q = 0;
            if (!window.empty()) {
                std::sort(window.begin(), window.end());
                const auto m = static_cast<int32_t>(window.size());
                // Takes the element at position ceil(0.75 * m), counted from 1: the 75th smallest
                // of 100, or the third of 3.
                q = window[static_cast<std::size_t>(std::min(m, std::max(1, static_cast<int32_t>(std::ceil(0.75 * m)))) - 1)];
            }
            quartileSum += q;
            quartile[static_cast<std::size_t>(j)] = quartileSum / (j + 1);
        }
    }
};

void BM_Studies_VolumeRankRatio(benchmark::State& state) {
    constexpr int32_t kBars = 100000;
    auto bars = makeBars(kBars);
    std::vector<double> rank, mean, quartile;
    PlainVolumeRank plain;
    std::vector<double> study, loop;
    for (auto _ : state) {
        study.push_back(microseconds([&] { tillerbay::computeVolumeRank(bars->volumes, bars->times, kBars, 1, rank, mean, quartile); }));
        loop.push_back(microseconds([&] { plain.run(bars->volumes, kBars); }));
        benchmark::DoNotOptimize(plain.quartile.back());
    }
    // The last quartile value averages over all bars, so it reflects the whole run; a difference
    // at one bar enters it divided by 100,000.
    if (std::fabs(quartile.back() - plain.quartile.back()) > 1e-9) state.SkipWithError("the two loops disagree");
    state.counters["study_us"] = median(study);
    state.counters["plain_us"] = median(loop);
    state.counters["ratio"] = median(study) / median(loop);
}
BENCHMARK(BM_Studies_VolumeRankRatio)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

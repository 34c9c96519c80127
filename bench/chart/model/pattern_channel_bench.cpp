// The pattern channel's calculation over 1,000,000 bars against a plain loop of the same arithmetic
// on bare locals, timed alternately in one run so that the ratio comes from the same conditions
// (goal: ratio <= 1.2). Read the counters. Time it in a Release tree (target pattern_channel_bench)
// pinned to one core; the test tree only keeps it compiling.

#include <benchmark/benchmark.h>

#include "formula/studies/pattern_channel_calc.h"
#include "support/ratio_timing.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using bench_timing::median;
using bench_timing::microseconds;

// Synthetic bars, the same on each run because every value is computed from the index. All arrays
// have n elements, so one index reads a bar across them.
struct Inputs {
    explicit Inputs(int32_t count) : n(count) {
        const auto size = static_cast<std::size_t>(n);
        time.resize(size), high.resize(size), low.resize(size), pivotHigh.assign(size, 0), pivotLow.assign(size, 0);
        atrShort.resize(size), atrLong.resize(size), volume.resize(size), avgA.resize(size), avgB.resize(size);
        double price = 3000;
        for (int32_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // The first term stays within ±0.7 and sums to zero over 23 bars, so the trend comes
            // from the ±0.2. It flips every 3000 bars, falling first, which gives both falling and
            // rising pivots.
            price += 0.7 * ((i * 37) % 23 - 11) / 11.0 + (i / 3000 % 2 ? 0.2 : -0.2);
            // The last of 1,000,000 bars gets 1827225540, which still fits int32_t; a much larger
            // count would overflow.
            time[k] = 1767225600 + 60 * i;
            high[k] = price + 2;
            low[k] = price - 2;
            atrShort[k] = 3 + (i % 5) * 0.1;
            atrLong[k] = 3.5;
            volume[k] = 100 + (i * 17) % 250;
            avgA[k] = 180;
            avgB[k] = 260;
            // Zero means no pivot, so prices must stay positive. Highs fall on bars 20, 60, 100
            // and lows on 40, 80, 120, so no bar carries both.
            if (i % 40 == 20) pivotHigh[k] = price + 4 - (i / 40 % 3);
            if (i % 40 == 0 && i > 0) pivotLow[k] = price - 4 + (i / 40 % 3);
        }
    }
    int32_t n;
    std::vector<int32_t> time;
    std::vector<double> high, low, pivotHigh, pivotLow, atrShort, atrLong, volume, avgA, avgB;
};

// The lines' last values, kept after a channel breaks and 0 if none ever started.
struct PlainResult {
    double fallingLine = 0, risingLine = 0, breakouts = 0;
};

// The same rules on bare locals (both records kept, not exclusive, no rounding).
PlainResult plainChannels(const Inputs& in) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double ph = nan, ph0 = nan, pl = nan, pl0 = nan;
    int32_t phI = -1, ph0I = -1, plI = -1, pl0I = -1;
    bool fallOn = false, riseOn = false;
    double y = 0, w = 0, t = 0, z = 0, v = 0, s = 0, breakouts = 0;  // breakouts: a checksum
    for (int32_t i = 0; i < in.n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double vol = in.volume[k];
        // Both comparisons are strict, so a volume equal to avgA gets 2: with averages 180 and
        // 260, 179 gives 0, 181 gives 1, and 180 or 260 gives 2.
        const int label = vol < in.avgA[k] ? 0 : (vol > in.avgA[k] && vol < in.avgB[k]) ? 1 : 2;
        const double j = in.atrLong[k] / 1.5;
        if (in.pivotHigh[k] > 0) {
            ph0 = ph, ph0I = phI, ph = in.pivotHigh[k], phI = i;
            // A channel starts when the new pivot high is not above the previous one. The index
            // test rejects the first pivot, which has no predecessor. While a channel is on,
            // pivots still shift but leave its slope and width alone.
            if (ph0I >= 0 && ph0 >= ph && !fallOn)
                y = (ph - ph0) / (phI - ph0I), w = 6 * in.atrShort[k], t = ph, fallOn = true;
        }
        if (in.pivotLow[k] > 0) {
            pl0 = pl, pl0I = plI, pl = in.pivotLow[k], plI = i;
            if (pl0I >= 0 && pl0 <= pl && !riseOn)
                z = (pl - pl0) / (plI - pl0I), v = 6 * in.atrShort[k], s = pl, riseOn = true;
        }
        if (fallOn) {
            // The line also advances on the bar that starts the channel, so it ends that bar at ph
            // + y.
            t += y;
            // The band runs from t down to t - w, and the whole bar must clear it by a seventh of
            // the width. With t = 3000 and w = 18, a low above 3002.57 or a high below 2979.43
            // ends the channel; only a later pivot can start another.
            const double m = w / 7;
            if (in.low[k] > t + m) breakouts += t + m - j + label, fallOn = false;
            else if (in.high[k] < t - w - m) breakouts += t - w - m + j + label, fallOn = false;
        }
        if (riseOn) {
            s += z;
            // Mirrored: s is the lower edge here and the band extends up to s + v.
            const double m = v / 7;
            if (in.low[k] > s + v + m) breakouts += s + v + m - j + label, riseOn = false;
            else if (in.high[k] < s - m) breakouts += s - m + j + label, riseOn = false;
        }
    }
    return {t, s, breakouts};
}

void BM_PatternChannel_CalcRatio(benchmark::State& state) {
    const Inputs in(1000000);
    tillerbay::PatternChannelResult falling, rising;
    tillerbay::ChannelBreakout up, down;
    std::vector<double> calc, loop;
    PlainResult plain;
    for (auto _ : state) {
        calc.push_back(microseconds([&] {
            tillerbay::computePatternChannel(in.n, in.time.data(), in.high.data(), in.low.data(), in.pivotHigh.data(),
                                             in.pivotLow.data(), in.atrShort.data(), in.atrLong.data(),
                                             in.volume.data(), in.avgA.data(), in.avgB.data(), 3, 0, true, false,
                                             falling, rising, up, down);
        }));
        loop.push_back(microseconds([&] { plain = plainChannels(in); }));
        // Through pointers: the value form may hand a double member through a general register and back.
        benchmark::DoNotOptimize(&falling);
        benchmark::DoNotOptimize(&plain);
        benchmark::ClobberMemory();
    }
    // Exact comparison of doubles, so both sides must do the same operations in the same order;
    // even a rounding difference fails the benchmark.
    if (falling.upperEnd != plain.fallingLine || rising.lowerEnd != plain.risingLine)
        state.SkipWithError("channel ends differ");
    state.counters["calc_us"] = median(calc);
    state.counters["plain_us"] = median(loop);
    state.counters["ratio"] = median(calc) / median(loop);
}
// Each iteration runs both sides, so the reported time covers their sum; ten iterations give each
// median ten samples.
BENCHMARK(BM_PatternChannel_CalcRatio)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

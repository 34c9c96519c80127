/*
 * Turns raw price series into rows that can be compared across price levels: a smoothed true range
 * for bars and a 33-float row for a window of ticks. The tick pass first derives whole-series
 * arrays from the quotes, then slides the window over them and normalises by the window's own mean
 * and deviation. Its two running averages start at tick 0, so a row's trend value also depends on
 * ticks before its window.
 */
#include "formula/pattern/pattern_algo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tillerbay {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct WindowMoments {
    double mu;
    double sigma;
    // A flat window has no deviation to divide by, so its positions score 0.
    double z(double x) const noexcept { return sigma < 1e-12 ? 0.0 : (x - mu) / sigma; }
};

// Both ends are inclusive and the variance divides by n: values 1 and 3 give mu 2, sigma 1.
WindowMoments momentsOf(const std::vector<double>& values, std::int32_t s, std::int32_t e) noexcept {
    const double n = static_cast<double>(e - s + 1);
    double sum = 0;
    for (std::int32_t j = s; j <= e; ++j) sum += values[static_cast<std::size_t>(j)];
    const double mu = sum / n;
    double squares = 0;
    for (std::int32_t j = s; j <= e; ++j) {
        const double d = values[static_cast<std::size_t>(j)] - mu;
        squares += d * d;
    }
    return {mu, std::sqrt(squares / n)};
}

}  // namespace

void computeAtr(const double* highs, const double* lows, const double* closes, std::int32_t count, double* out) {
    if (out == nullptr || count <= 0) return;
    // Filled before the input checks, so a short or null series still leaves defined NaN output.
    std::fill(out, out + count, kNaN);
    if (count < 15 || highs == nullptr || lows == nullptr || closes == nullptr) return;
    // Reads the previous close, so i starts at 1 and 14 ranges need 15 bars.
    auto trueRange = [&](std::int32_t i) {
        return std::max({highs[i] - lows[i], std::abs(highs[i] - closes[i - 1]), std::abs(lows[i] - closes[i - 1])});
    };
    double sum = 0;
    for (std::int32_t i = 1; i <= 14; ++i) sum += trueRange(i);
    out[14] = sum / 14;
    // A previous average of 2 and a new range of 16 give (16 + 26) / 14 = 3.
    for (std::int32_t i = 15; i < count; ++i) out[i] = (trueRange(i) + 13 * out[i - 1]) / 14;
}

std::int32_t MicroTickAlgo::computeFeatures(const BtkTick* ticks, std::int32_t count, std::int32_t window, double minTick,
                                            float* out) const {
    // Written as !(minTick > 0) so that NaN is rejected too.
    if (ticks == nullptr || out == nullptr || count <= 0 || window < 16 || count < window || !(minTick > 0)) return -1;
    const std::size_t n = static_cast<std::size_t>(count);
    std::vector<double> mid(n), imb(n), spread(n), emaFast(n), emaSlow(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double bid = ticks[j].bid;
        const double ask = ticks[j].ask;
        const double bidVolume = ticks[j].bidVolume;
        const double askVolume = ticks[j].askVolume;
        mid[j] = (bid + ask) / 2;
        imb[j] = bidVolume + askVolume == 0 ? 0.0 : (bidVolume - askVolume) / (bidVolume + askVolume);
        spread[j] = (ask - bid) / minTick;
        if (j == 0) {
            emaFast[0] = emaSlow[0] = mid[0];
        } else {
            // The factors are 2 / (n + 1) for n = 20 and n = 60.
            emaFast[j] = emaFast[j - 1] + (mid[j] - emaFast[j - 1]) * 2.0 / 21.0;
            emaSlow[j] = emaSlow[j - 1] + (mid[j] - emaSlow[j - 1]) * 2.0 / 61.0;
        }
    }
    std::fill(out, out + n * kDimension, kNaNf);
    std::int32_t rows = 0;
    for (std::int32_t t = window - 1; t < count; ++t) {
        const std::int32_t s = t - window + 1;
        if (ticks[s].tradingDay != ticks[t].tradingDay) continue;
        const WindowMoments m = momentsOf(mid, s, t);
        const std::size_t ut = static_cast<std::size_t>(t);
        // The floor keeps the divisor above zero for a flat window.
        const double scale = std::max(1e-9 * std::max(std::abs(mid[ut]), 1.0), m.sigma);
        float* row = out + ut * kDimension;
        // The samples stop short of the last tick, which slot 15 adds: a window of 16 samples
        // offsets 0 to 14.
        for (std::int32_t k = 0; k < 15; ++k) row[k] = static_cast<float>(m.z(mid[static_cast<std::size_t>(samplePosition(s, window, k, 15))]));
        row[15] = static_cast<float>(m.z(mid[ut]));
        for (std::int32_t k = 0; k < 7; ++k) row[16 + k] = static_cast<float>(imb[static_cast<std::size_t>(samplePosition(s, window, k, 7))]);
        // Filling two slots makes the current imbalance count twice in its distance group.
        row[23] = row[24] = static_cast<float>(imb[ut]);
        row[25] = static_cast<float>(spread[static_cast<std::size_t>(s)]);
        row[26] = static_cast<float>(spread[static_cast<std::size_t>(samplePosition(s, window, 1, 3))]);
        row[27] = static_cast<float>(spread[static_cast<std::size_t>(samplePosition(s, window, 2, 3))]);
        row[28] = row[29] = static_cast<float>(spread[ut]);
        const std::int64_t dt = sessionMs(ticks[t].time) - sessionMs(ticks[s].time);
        // 16 ticks over 8000 ms give 2 per second; no elapsed time gives 0.
        row[30] = dt <= 0 ? 0.0f : static_cast<float>(static_cast<double>(window) * 1000.0 / static_cast<double>(dt));
        row[31] = static_cast<float>((mid[ut] - mid[static_cast<std::size_t>(s)]) / scale);
        row[32] = static_cast<float>((emaFast[ut] - emaSlow[ut]) / scale);
        ++rows;
    }
    return rows;
}

}  // namespace tillerbay

// The bar feature pass of "formula_v1".
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "formula/indicators/phi_smoother_core.h"
#include "formula/indicators/series_helpers.h"
#include "formula/pattern/pattern_algo.h"

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kMinuteBars = 6;
constexpr std::int32_t kMaxGapSeconds = 14400;

struct Workspace {
    std::vector<double> phi, line, state, atr;
};

// The band position of a bar against the kernel line of the close and its 2 and 3 ATR bands: NaN
// unless all five are numbers.
double bandState(double high, double low, double upper2, double upper3, double down2, double down3, double yhat) {
    if (std::isnan(upper2) || std::isnan(upper3) || std::isnan(down2) || std::isnan(down3) || std::isnan(yhat)) return kNaN;
    if (high >= upper3) return 2;
    if (high >= upper2) return 1;
    if (low <= down3) return -2;
    if (low <= down2) return -1;
    if (yhat < low && yhat < high) return 0.5;
    if (yhat > high && yhat > low) return -0.5;
    return 0;
}

// The rational-quadratic kernel regression of the closes over lookback + 2 lags (the kernel line of
// the indicator cores), its lag weights computed once rather than per bar; the sums run in the same
// order, so the values are the same. Bars before the first close that is a number keep the close.
void kernelLine(const double* closes, std::int32_t count, std::int32_t lookback, std::int32_t bandwidth, double weight,
                double* out) {
    const double scale = static_cast<double>(2 * bandwidth * bandwidth) * weight;
    std::vector<double> w(static_cast<std::size_t>(lookback + 2));
    for (std::int32_t j = 0; j <= lookback + 1; ++j) w[static_cast<std::size_t>(j)] = std::pow(1.0 + static_cast<double>(j) * j / scale, -weight);
    std::int32_t first = 0;
    while (first < count && std::isnan(closes[first])) ++first;
    for (std::int32_t i = 0; i < first; ++i) out[i] = closes[i];
    for (std::int32_t i = first; i < count; ++i) {
        double sum = 0, weights = 0;
        for (std::int32_t j = 0; j <= lookback + 1 && i - j >= 0; ++j) {
            sum += w[static_cast<std::size_t>(j)] * closes[i - j];
            weights += w[static_cast<std::size_t>(j)];
        }
        out[i] = sum / weights;
    }
}

}  // namespace

std::int32_t FormulaKlineAlgo::computeFeatures(const double* opens, const double* highs, const double* lows,
                                               const double* closes, const std::int32_t* times, std::int32_t count,
                                               std::int32_t window, float* out) const {
    if (opens == nullptr || highs == nullptr || lows == nullptr || closes == nullptr || times == nullptr ||
        out == nullptr || count <= 0 || window < 8 || count < window) {
        return -1;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    const ZRXYDataSeries close("pat_c", kMinuteBars, count, times, closes);
    const ZRXYDataSeries high("high", kMinuteBars, count, times, highs);
    const ZRXYDataSeries low("low", kMinuteBars, count, times, lows);
    const zrformula::SeriesOwner ema10 = zrformula::ema(close, 10);
    const zrformula::SeriesOwner ema30 = zrformula::ema(close, 30);

    // The per-bar working arrays are kept per thread: a library build runs this pass once per
    // contract and layer, and fresh arrays would cost more in first-touch page faults than the pass.
    thread_local Workspace work;
    std::vector<double>& phi = work.phi;
    phi.assign(n, kNaN);
    if (count >= 20) {
        const std::vector<double> w = phiWeights(20, 3.7);
        double weightSum = 0;
        for (const double v : w) weightSum += v;
        for (std::size_t j = 19; j < n; ++j) {
            double sum = 0;
            for (std::size_t k = 0; k < 20; ++k) sum += w[k] * closes[j - k];
            phi[j] = sum / weightSum;
        }
    }

    // The kernel line of the close with bands at 2 and 3 times the 60-bar Wilder average of the true
    // range (lookback 25, bandwidth 8, relative weight 8), over every bar.
    std::vector<double>& line = work.line;
    line.assign(n, kNaN);
    kernelLine(closes, count, std::min(25, count), 8, 8.0, line.data());
    const zrformula::SeriesOwner trueRange = zrformula::trueRange(high, low, close);
    const zrformula::SeriesOwner bandAtr = zrformula::rma(*trueRange, 60);
    std::int32_t firstLine = 0;
    while (firstLine < count && std::isnan(line[static_cast<std::size_t>(firstLine)])) ++firstLine;
    std::vector<double>& state = work.state;
    state.assign(n, kNaN);
    for (std::int32_t i = firstLine; i < count; ++i) {
        const double y = line[static_cast<std::size_t>(i)];
        const double a = bandAtr->values[i];
        state[static_cast<std::size_t>(i)] = bandState(highs[i], lows[i], y + 2 * a, y + 3 * a, y - 2 * a, y - 3 * a, y);
    }

    std::vector<double>& atr = work.atr;
    atr.resize(n);
    computeAtr(highs, lows, closes, count, atr.data());

    constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
    std::fill(out, out + static_cast<std::size_t>(window - 1) * kDimension, kNaNf);
    std::int32_t p15[15], p7[7];
    for (std::int32_t k = 0; k < 15; ++k) p15[k] = samplePosition(0, window, k, 15);
    for (std::int32_t k = 0; k < 7; ++k) p7[k] = samplePosition(0, window, k, 7);
    const double* e10 = ema10->values;
    const double* e30 = ema30->values;
    std::int32_t rows = 0;
    std::int32_t lastGap = -1;  // the last bar j whose time is more than four hours after bar j - 1
    for (std::int32_t j = 1; j < window - 1 && j < count; ++j) {
        if (times[j] - times[j - 1] > kMaxGapSeconds) lastGap = j;
    }
    for (std::int32_t i = window - 1; i < count; ++i) {
        if (i >= 1 && times[i] - times[i - 1] > kMaxGapSeconds) lastGap = i;
        const std::int32_t s = i - window + 1;
        const std::size_t u = static_cast<std::size_t>(i);
        float* row = out + u * kDimension;
        if (lastGap > s || std::isnan(atr[u])) {
            std::fill(row, row + kDimension, kNaNf);
            continue;
        }
        bool valid = !std::isnan(e10[i]) && !std::isnan(e10[i - 3]) && !std::isnan(e30[i]) &&
                     !std::isnan(phi[u]) && !std::isnan(phi[u - 3]) && !std::isnan(state[u]) &&
                     !std::isnan(line[u]) && !std::isnan(line[u - 3]);
        for (std::int32_t k = 0; k < 7 && valid; ++k) {
            const std::size_t p = static_cast<std::size_t>(s + p7[k]);
            valid = !std::isnan(e10[p]) && !std::isnan(phi[p]) && !std::isnan(state[p]);
        }
        if (!valid) {
            std::fill(row, row + kDimension, kNaNf);
            continue;
        }
        const double scale = std::max(1e-9 * std::max(std::abs(closes[i]), 1.0), atr[u]);
        double sum = 0;
        for (std::int32_t j = s; j <= i; ++j) sum += closes[j];
        const double mu = sum / window;
        double squares = 0;
        for (std::int32_t j = s; j <= i; ++j) squares += (closes[j] - mu) * (closes[j] - mu);
        const double sigma = std::sqrt(squares / window);
        auto z = [&](double x) { return sigma < 1e-12 ? 0.0 : (x - mu) / sigma; };
        for (std::int32_t k = 0; k < 15; ++k) row[k] = static_cast<float>(z(closes[s + p15[k]]));
        row[15] = static_cast<float>(z(closes[i]));
        row[16] = static_cast<float>(scale / std::max(std::abs(closes[i]), 1e-12));
        row[17] = row[27] = static_cast<float>((closes[i] - e10[i]) / scale);
        row[18] = static_cast<float>((e10[i] - e30[i]) / scale);
        row[19] = static_cast<float>((e10[i] - e10[i - 3]) / (3 * scale));
        row[28] = row[37] = static_cast<float>((closes[i] - phi[u]) / scale);
        row[29] = static_cast<float>((phi[u] - phi[u - 3]) / (3 * scale));
        row[38] = row[47] = static_cast<float>(0.5 * state[u]);
        row[39] = static_cast<float>((line[u] - line[u - 3]) / (3 * scale));
        for (std::int32_t k = 0; k < 7; ++k) {
            const std::size_t p = static_cast<std::size_t>(s + p7[k]);
            row[20 + k] = static_cast<float>((closes[p] - e10[p]) / scale);
            row[30 + k] = static_cast<float>((closes[p] - phi[p]) / scale);
            row[40 + k] = static_cast<float>(0.5 * state[p]);
        }
        ++rows;
    }
    return rows;
}

}  // namespace tillerbay

/*
 * Turns raw bar arrays into the inputs of a pluggable signal routine and lets that routine fill
 * the results. The price arrays are wrapped as series first, because the pivot and volatility
 * helpers work on series; volume takes its own path through computeVolumeRank, which touches no
 * member. The routine runs last and once per calculation, on buffers that live only for that call.
 */
#include "formula/studies/trend_channel_study.h"

#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/series_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Shared by the low/high range of the rank and by the quartile, so changing it moves both.
constexpr int32_t kRankWindow = 100;

std::unique_ptr<ZRXYDataSeries> priceSeries(const char* name, int32_t kind, int32_t count, const int32_t* times,
                                            const double* values) {
    return std::make_unique<ZRXYDataSeries>(name, kind, count, times, values);
}

}  // namespace

void TrendChannelCore::reset() { results = TrendChannelResults{}; }

void TrendChannelCore::calculate(const int32_t* times, const double* high, const double* low, const double* close,
                                 const int32_t* volume, int32_t count) {
    // Clearing comes before the checks, so bad input or a missing routine leaves empty results
    // instead of those of the previous run.
    reset();
    if (count <= 0 || times == nullptr || high == nullptr || low == nullptr || close == nullptr) return;
    auto highs = priceSeries("high", kind, count, times, high);
    auto lows = priceSeries("low", kind, count, times, low);
    auto closes = priceSeries("close", kind, count, times, close);
    auto pivotHigh = zrformula::pivotHigh(*highs, length, length);
    auto pivotLow = zrformula::pivotLow(*lows, length, length);
    auto trueRange = zrformula::trueRange(*highs, *lows, *closes);
    auto volatility10 = zrformula::rma(*trueRange, 10);
    auto volatility20 = zrformula::rma(*trueRange, 20);
    std::vector<double> rank, rankMean, upperQuartileMean;
    computeVolumeRank(volume, times, count, kind, rank, rankMean, upperQuartileMean);
    if (!signalRoutine) return;
    TrendChannelInputs in;
    in.count = count;
    in.times = times;
    in.high = high;
    in.low = low;
    // From here the inputs borrow buffers owned by this call's local series and vectors. The
    // routine has to copy whatever it wants to keep after it returns.
    in.pivotHigh = pivotHigh->values;
    in.pivotLow = pivotLow->values;
    in.volatility10 = volatility10->values;
    in.volatility20 = volatility20->values;
    // Without volume the vectors hold only NaN; leaving the pointers null lets the routine test
    // one pointer instead of every value.
    if (volume != nullptr) {
        in.rank = rank.data();
        in.rankMean = rankMean.data();
        in.upperQuartileMean = upperQuartileMean.data();
    }
    in.pivotLength = length;
    in.priceTick = priceTick;
    in.flagA = flagA;
    in.flagB = flagB;
    signalRoutine(in, results);
}

void computeVolumeRank(const int32_t* volume, const int32_t* times, int32_t count, int32_t kind, std::vector<double>& rank,
                       std::vector<double>& rankMean, std::vector<double>& upperQuartileMean) {
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Sized before the early return, so callers get one entry per bar even when there is no
    // volume.
    rank.assign(n, kNaN);
    rankMean.assign(n, kNaN);
    upperQuartileMean.assign(n, kNaN);
    if (volume == nullptr || times == nullptr || count <= 0) return;

    ZRXYDataSeries vol("vol", kind, count, times);
    for (int32_t i = 0; i < count; ++i) vol.values[i] = volume[i];
    const auto wma = zrformula::wma21(vol);
    for (int32_t i = 0; i < count; ++i) {
        const double w = wma->values[i];
        if (std::isnan(w)) continue;
        const double lo = zrformula::seriesLowest(*wma, kRankWindow, i);
        const double hi = zrformula::seriesHighest(*wma, kRankWindow, i);
        // An average of 500 in a window from 200 to 600 ranks 75. A flat window would divide by
        // zero, so it ranks 0.
        const double r = hi - lo > 1e-12 ? (w - lo) / (hi - lo) * 100 : 0.0;  // NaN bounds fail the test too
        rank[static_cast<std::size_t>(i)] = std::clamp(r, 0.0, 100.0);
    }

    double rankSum = 0, quartileSum = 0;
    std::vector<double> window;
    window.reserve(kRankWindow);
    for (int32_t j = 0; j < count; ++j) {
        const std::size_t at = static_cast<std::size_t>(j);
        if (!std::isnan(rank[at])) rankSum += rank[at];
        // The divisor counts every bar so far, including those whose rank is NaN, so these weigh
        // like zeros: NaN, NaN, 60 gives a mean of 20 on the third bar.
        rankMean[at] = rankSum / (j + 1);

        window.clear();
        // The window holds fewer bars at the start of the data, and NaN must stay out because it
        // would break the ordering std::sort relies on.
        for (int32_t k = std::max(0, j - (kRankWindow - 1)); k <= j; ++k)
            if (!std::isnan(rank[static_cast<std::size_t>(k)])) window.push_back(rank[static_cast<std::size_t>(k)]);
        double q = 0;
        if (!window.empty()) {
            std::sort(window.begin(), window.end());
            const auto m = static_cast<int32_t>(window.size());
            // Nearest-rank quartile with a position counted from 1: 100 values take the 75th, 5
            // values take the 4th (3.75 rounded up). The bounds keep the position within 1..m.
            const int32_t position = std::min(m, std::max(1, static_cast<int32_t>(std::ceil(0.75 * m))));
            q = window[static_cast<std::size_t>(position - 1)];
        }
        // A bar with an empty window adds 0 but still counts in the divisor.
        quartileSum += q;
        upperQuartileMean[at] = quartileSum / (j + 1);
    }
}

}  // namespace tillerbay

/*
 * Smooths the close, high and low with a kernel regression and derives bands, direction segments
 * and a position code from the smoothed close. A full calculation runs in order of dependence:
 * inputs, kernels, true range and its average, bands, then status, which compares each bar with
 * the finished bands. An update needs the series of an earlier calculation; it starts again at the
 * last bar already held and appends with the per-bar helpers. Both paths therefore have to use the
 * same formulas and parameters, or the line would break where they meet.
 */
#include "formula/indicators/wtboll_core.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kStatusBars = 800;

std::unique_ptr<ZRXYDataSeries> column(const ZROHLCDataSerial& bars, const char* name, const double* values) {
    return std::make_unique<ZRXYDataSeries>(name, bars.period, bars.count(), bars.times, values);
}

// Writes yhat plus factor times the average range for bars from to end, both included and cut to
// the band's length. A negative factor gives a lower band: yhat 100, range 2 and factor -3 make
// 94. Other bars keep their NaN.
void makeBand(const ZRXYDataSeries& yhat, const ZRXYDataSeries& atr, ZRXYDataSeries& band, double factor, int32_t from,
              int32_t end) {
    for (int32_t k = std::max(0, from); k <= end && k < band.count(); ++k) band.values[k] = factor * atr.values[k] + yhat.values[k];
}

// Codes a bar by the outermost band it touches, testing the upper side first: with bands at 104
// and 106 above and 96 and 94 below, a bar from 95 to 105 gives 1, not -1. Between the bands the
// whole bar must lie on one side of y for 0.5 or -0.5; touching or crossing it gives 0. NaN bands
// fail every comparison, so such bars are judged by y alone.
double statusOf(double h, double l, double y, double u2, double u3, double d2, double d3) {
    if (h >= u3) return 2;
    if (h >= u2 && u3 > h) return 1;
    if (l <= d3) return -2;
    if (l <= d2 && l > d3) return -1;
    if (h > y && l > y) return 0.5;
    if (y > l && y > h) return -0.5;
    return 0;
}

}  // namespace

WtBollCore::~WtBollCore() { reset(); }

// Drops the results but keeps the parameters, so calculate can begin with it and still use the
// caller's settings.
void WtBollCore::reset() {
    for (auto* s : {&close, &high, &low, &kernelHigh, &kernelLow, &yhat, &truerange, &atr, &upper2, &upper3, &down2,
                    &down3, &status, &statusAverage})
        s->reset();
    upDn3.reset();
    zrformula::clearSegments(colorSegments);
    zrformula::clearSegments(statusSegments);
}

int32_t WtBollCore::calculate(const ZROHLCDataSerial* bars, int32_t end, int32_t window) {
    if (!bars) return -1;
    reset();
    close = column(*bars, "close", bars->closes);
    high = column(*bars, "high", bars->highs);
    low = column(*bars, "low", bars->lows);
    const int32_t n = close->count();
    // Remembered so that updates continue with this lookback even if the public field is changed
    // in between.
    lookbackOfCalculation_ = lookback;
    const int32_t lags = std::min(lookback, n);
    kernelHigh = zrformula::kernelRegression(*high, lags, bandwidth, relativeWeight);
    kernelLow = zrformula::kernelRegression(*low, lags, bandwidth, relativeWeight);
    yhat = zrformula::kernelRegression(*close, lags, bandwidth, relativeWeight);
    const int32_t fy = zrformula::firstValid(*yhat);

    // Colour segments over the window.
    {
        ZRXYDataSeries colour("yhatColor", bars->period, n, bars->times, 0.0);
        // The first bar coloured is the latest of the line's first value, the window's start and
        // bar 2, so i - 1 is always a valid index. If it is the line's first value, the bar before
        // is NaN, the comparison fails and it counts as falling.
        const int32_t b = std::max({fy, end - window + 1, 2});
        for (int32_t i = b; i <= end && i < n; ++i) colour.values[i] = yhat->values[i] > yhat->values[i - 1] ? 1 : -1;
        zrformula::buildSegments(colour, *yhat, colorSegments);
    }

    truerange = zrformula::trueRange(*high, *low, *close);
    atr = zrformula::rma(*truerange, atrLength);
    upper2 = std::make_unique<ZRXYDataSeries>("upper2", bars->period, n, bars->times, kNaN);
    upper3 = std::make_unique<ZRXYDataSeries>("upper3", bars->period, n, bars->times, kNaN);
    down2 = std::make_unique<ZRXYDataSeries>("down2", bars->period, n, bars->times, kNaN);
    down3 = std::make_unique<ZRXYDataSeries>("down3", bars->period, n, bars->times, kNaN);
    // With end 1499 and a window of 1000 the bands start at bar 500, or later if the line itself
    // does.
    const int32_t bandFrom = std::max(fy, end - window + 1);
    makeBand(*yhat, *atr, *upper2, 2.0, bandFrom, end);
    makeBand(*yhat, *atr, *upper3, 3.0, bandFrom, end);
    makeBand(*yhat, *atr, *down2, -2.0, bandFrom, end);
    makeBand(*yhat, *atr, *down3, -3.0, bandFrom, end);

    upDn3 = std::make_unique<ZROHLCDataSerial>("up_dn_3", bars->period, n, bars->times);
    for (int32_t i = 0; i < n; ++i)
        upDn3->setBar(i, bars->times[i], upper3->values[i], upper3->values[i], down3->values[i], upper3->values[i], 0);

    status = std::make_unique<ZRXYDataSeries>("status", bars->period, n, bars->times, 0.0);
    // Must come after the bands, which it reads for every bar it codes.
    computeStatus();
    return 0;
}

void WtBollCore::computeStatus() {
    if (!yhat || !status) return;
    const int32_t n = yhat->count();
    // With 1000 bars the codes start at bar 200 and earlier bars stay 0. The 10-bar average at bar
    // 200 thus still takes in nine of those zeros.
    const int32_t b0 = std::max(0, n - kStatusBars);
    for (int32_t i = n - 1; i >= b0; --i)
        status->values[i] = statusOf(high->values[i], low->values[i], yhat->values[i], upper2->values[i],
                                     upper3->values[i], down2->values[i], down3->values[i]);
    status->updateValidCount();
    statusAverage = zrformula::sma(*status, 10);
    // Status segments from b0 on: 1 while the average is at or above 0, -1 otherwise (NaN too).
    ZRXYDataSeries direction("statusDirection", status->period, n, status->times, 0.0);
    for (int32_t i = b0; i < n; ++i) direction.values[i] = statusAverage->values[i] >= 0 ? 1 : -1;
    zrformula::buildSegments(direction, *statusAverage, statusSegments);
}

int32_t WtBollCore::update(const ZROHLCDataSerial* bars, int32_t includeLast) {
    if (!bars || !close) return 0;
    const int32_t n = bars->count();
    const int32_t end = includeLast == 1 ? n : std::max(0, n - 1);
    const int32_t last = close->count();
    // The last bar held is located by its time, not its index, and computed again, since its
    // prices may have changed while it was forming. If the time is no longer present, lowerBound
    // supplies the starting point.
    const int32_t t = last > 0 ? close->times[last - 1] : 0;
    int32_t s = bars->indexOf(t);
    if (s < 0) s = bars->lowerBound(t);
    if (s < 0) s = 0;
    ZRXYDataSeries* grown[] = {close.get(), high.get(), low.get(), kernelHigh.get(), kernelLow.get(), yhat.get(),
                               truerange.get(), atr.get(), upper2.get(), upper3.get(), down2.get(), down3.get()};
    for (ZRXYDataSeries* series : grown) {
        std::lock_guard<SeriesMutex> lock(series->mutex);
        // Needed before the loop, which writes straight into the arrays up to index end - 1.
        series->reserve(end);
    }
    // A full calculation over these bars takes the smaller of lookback and their count; while there are
    // fewer bars than lookback every bar before i is within reach either way, so the lookback itself
    // gives the same kernels at every bar, however few bars the calculation had.
    for (int32_t i = s; i < end; ++i) {
        for (ZRXYDataSeries* series : grown) series->times[i] = bars->times[i];
        // The three inputs of bar i come first because the kernels below read them at that index.
        close->values[i] = bars->closes[i];
        high->values[i] = bars->highs[i];
        low->values[i] = bars->lows[i];
        kernelHigh->values[i] = zrformula::kernelRegressionAt(*high, lookbackOfCalculation_, bandwidth, relativeWeight, i);
        kernelLow->values[i] = zrformula::kernelRegressionAt(*low, lookbackOfCalculation_, bandwidth, relativeWeight, i);
        yhat->values[i] = zrformula::kernelRegressionAt(*close, lookbackOfCalculation_, bandwidth, relativeWeight, i);
        // Bars the last segment already covers are passed over, so recomputing the last bar does
        // not count it twice.
        if (i > 0 && !colorSegments.empty() && i > colorSegments.back().endIndex) {
            const int32_t v = yhat->values[i] > yhat->values[i - 1] ? 1 : -1;
            TrendSegment& back = colorSegments.back();
            if (back.direction == v) {
                // Adding one keeps endIndex equal to i as long as the list reached bar i - 1.
                back.endIndex += 1;
                back.lineEndTime = yhat->times[back.endIndex];
                back.endValue = yhat->values[back.endIndex];
            } else {
                // A turn opens a one-bar segment at i; the previous one keeps its end at the bar
                // before.
                TrendSegment next;
                next.startIndex = next.startIndexCopy = next.endIndex = i;
                next.startTime = bars->times[i];
                next.lineStartTime = next.lineEndTime = yhat->times[i];
                next.startValue = next.endValue = yhat->values[i];
                next.direction = v;
                colorSegments.push_back(next);
            }
        }
        // The order matters: the average needs this bar's true range, and the bands need both the
        // average and yhat. With yhat 50 and an average of 1.5 the bands are 53, 54.5, 47 and
        // 45.5.
        truerange->values[i] = zrformula::trueRangeAt(*high, *low, *close, i);
        atr->values[i] = zrformula::rmaStep(*atr, *truerange, atrLength, i);
        upper2->values[i] = yhat->values[i] + 2 * atr->values[i];
        upper3->values[i] = yhat->values[i] + 3 * atr->values[i];
        down2->values[i] = yhat->values[i] - 2 * atr->values[i];
        down3->values[i] = yhat->values[i] - 3 * atr->values[i];
    }
    return 0;
}

}  // namespace tillerbay

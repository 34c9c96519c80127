/*
 * Derives pivots and a smoothed true range from the bars, moves an upper and a lower line along by
 * a slope taken from that volatility, and marks where the close crosses them. The full and the
 * incremental calculation share the same two per-bar steps. Both steps read the results of bar i -
 * 1, so bars must be processed in ascending order, and a bar's lines must be ready before its
 * breakouts. After length changes, a full calculation is needed, since the incremental one builds
 * on stored values.
 */
#include "formula/studies/line_break_core.h"

#include "formula/indicators/series_helpers.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<ZRXYDataSeries> column(const ZROHLCDataSerial& bars, const char* name, const double* values) {
    return std::make_unique<ZRXYDataSeries>(name, bars.period, bars.count(), bars.times, values);
}

std::unique_ptr<ZRXYDataSeries> zeros(const ZROHLCDataSerial& bars, const char* name) {
    return std::make_unique<ZRXYDataSeries>(name, bars.period, bars.count(), bars.times, 0.0);
}

// The value before bar 0 reads as 0.0 (a length of 1 starts the lines at bar 0).
double before(const ZRXYDataSeries& s, int32_t i) { return i > 0 ? s.values[i - 1] : 0.0; }

}  // namespace

LineBreakCore::~LineBreakCore() { reset(); }

void LineBreakCore::reset() {
    for (auto* s : {&close, &high, &low, &ph, &pl, &truerange, &volatility, &slope, &slopePh, &slopePl, &upper, &lower,
                    &upos, &dnos, &upperBreakout, &lowerBreakout})
        s->reset();
}

void LineBreakCore::calculate(const ZROHLCDataSerial* bars) {
    if (!bars) return;
    reset();
    close = column(*bars, "close", bars->closes);
    high = column(*bars, "high", bars->highs);
    low = column(*bars, "low", bars->lows);
    slope = zeros(*bars, "slope");
    slopePh = zeros(*bars, "slope_ph");
    slopePl = zeros(*bars, "slope_pl");
    upper = zeros(*bars, "upper");
    lower = zeros(*bars, "lower");
    upos = zeros(*bars, "upos");
    dnos = zeros(*bars, "dnos");
    upperBreakout = zeros(*bars, "upper_breakout");
    lowerBreakout = zeros(*bars, "lower_breakout");
    ph = zrformula::pivotHigh(*high, length, length);
    pl = zrformula::pivotLow(*low, length, length);
    truerange = zrformula::trueRange(*high, *low, *close);
    volatility = zrformula::rma(*truerange, length);
    const int32_t n = bars->count();
    // Bars before the first valid volatility keep lines of 0.0, which keeps NaN out of the slopes
    // and lines carried from bar to bar.
    for (int32_t i = zrformula::firstValid(*volatility); i < n; ++i) computeLines(i);
    // Starts at bar 0 although the lines there may still be 0.0: a positive close then sets upos
    // to 1 at once, so bar 1 shows no rise and no breakout is marked.
    for (int32_t i = 0; i < n; ++i) computeBreakouts(i);
}

void LineBreakCore::calculateIncremental(const ZROHLCDataSerial* bars) {
    if (!bars || !close) return;
    const int32_t n = bars->count();
    const int32_t last = close->count();
    const int32_t t = last > 0 ? close->times[last - 1] : 0;
    int32_t s = bars->indexOf(t);
    if (s < 0) s = bars->lowerBound(t);
    // When no bar lies at or after the last computed time, the series stay as they were. After 100
    // computed bars, a call with 101 recomputes bar 99 and adds bar 100.
    if (s < 0 || s > n - 1) return;
    // A series added to the class has to be listed here and in reset; left out here, it would keep
    // its old length and times.
    const auto all = {&close, &high, &low, &ph, &pl, &truerange, &volatility, &slope, &slopePh, &slopePl, &upper, &lower,
                 &upos, &dnos, &upperBreakout, &lowerBreakout};
    for (auto* p : all) {
        std::lock_guard<SeriesMutex> lock((*p)->mutex);
        (*p)->reserve(n);
    }
    // Every slot from s on is written afresh, so nothing a longer earlier series left there is read.
    for (int32_t k = s; k < n; ++k) {
        for (auto* p : all) (*p)->times[k] = bars->times[k];
        // The blanks match the full calculation: NaN fails the > 0 tests and so reads as no pivot,
        // while 0.0 is what the line series hold before volatility starts.
        for (auto* p : {&ph, &pl, &truerange, &volatility}) (*p)->values[k] = kNaN;
        for (auto* p : {&slope, &slopePh, &slopePl, &upper, &lower, &upos, &dnos, &upperBreakout, &lowerBreakout})
            (*p)->values[k] = 0.0;
        close->values[k] = bars->closes[k];
        high->values[k] = bars->highs[k];
        low->values[k] = bars->lows[k];
    }
    const int32_t firstClose = zrformula::firstValid(*close);
    int32_t firstVolatility = zrformula::firstValid(*volatility);  // n while none before s
    for (int32_t i = s; i < n; ++i) {
        // The pivot functions get the whole high and low series, which the loop above has already
        // filled up to the last bar.
        ph->values[i] = zrformula::pivotHighAt(*high, i, length, length);
        pl->values[i] = zrformula::pivotLowAt(*low, i, length, length);
        if (i >= firstClose) truerange->values[i] = zrformula::trueRangeAt(*high, *low, *close, i);
        volatility->values[i] = zrformula::rmaStep(*volatility, *truerange, length, i);
        // Volatility may become valid only inside this loop; noting the bar here starts the lines
        // where a full run would.
        if (firstVolatility > i && !std::isnan(volatility->values[i])) firstVolatility = i;
        if (i >= firstVolatility) computeLines(i);
        computeBreakouts(i);
    }
}

// A pivot latches the current slope and restarts its line at the pivot price; other bars move the
// line by the latched slope. With length 10 and volatility 2 the slope is 0.2, so a pivot high of
// 50 gives 50, 49.8, 49.6. The slopes must be set before the lines that use them.
void LineBreakCore::computeLines(int32_t i) {
    const double pivotHigh = ph->values[i], pivotLow = pl->values[i];
    slope->values[i] = volatility->values[i] / length;
    slopePh->values[i] = pivotHigh > 0 ? slope->values[i] : before(*slopePh, i);
    slopePl->values[i] = pivotLow > 0 ? slope->values[i] : before(*slopePl, i);
    upper->values[i] = pivotHigh > 0 ? pivotHigh : before(*upper, i) - slopePh->values[i];
    lower->values[i] = pivotLow > 0 ? pivotLow : before(*lower, i) + slopePl->values[i];
}

// The close is tested against the line shifted length bars further along its slope, because a
// pivot is confirmed only that many bars after it occurred. In the same example the bar after the
// pivot has upper 49.8 and a threshold of 49.8 - 10 * 0.2 = 47.8, so a close of 48 sets upos to 1.
// That state holds until the next pivot high clears it.
void LineBreakCore::computeBreakouts(int32_t i) {
    const double c = close->values[i];
    if (ph->values[i] > 0) upos->values[i] = 0;
    else if (c > upper->values[i] - length * slopePh->values[i]) upos->values[i] = 1;
    else upos->values[i] = before(*upos, i);
    if (pl->values[i] > 0) dnos->values[i] = 0;
    else if (c < lower->values[i] + length * slopePl->values[i]) dnos->values[i] = 1;
    else dnos->values[i] = before(*dnos, i);
    if (i == 0) return;
    // Marks only the bar where the state goes from 0 to 1, so each pivot high is followed by at
    // most one upward breakout before the next.
    upperBreakout->values[i] = upos->values[i] > upos->values[i - 1] ? 1 : 0;
    lowerBreakout->values[i] = dnos->values[i] > dnos->values[i - 1] ? 1 : 0;
}

}  // namespace tillerbay

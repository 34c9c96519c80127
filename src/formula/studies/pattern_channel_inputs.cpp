/*
 * Computes the bundle of series that the channel detection reads, either for all bars or from a
 * given bar on. Both entry points end in the same computeFrom, so a carried bundle goes through
 * the same arithmetic as a fresh one. Its stages run in a fixed order, because the smoothed prices
 * and pivots read the sources, and the slopes read the averages, smoothed prices and pivots.
 * Recurrences restart from the value stored one bar before the starting bar, which is why running
 * sums and the unscaled average are kept beside the series.
 */
#include "formula/studies/pattern_channel_inputs.h"

#include "formula/indicators/series_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kAverageScale = 8.71875;
constexpr int32_t kCandleAverage = 14;

// Sizes a bar-by-bar vector to n values, with room for the bars that follow (as series grow).
void sizeTo(std::vector<double>& v, int32_t n, double fill) {
    // resize leaves the values already present alone, and a carried bundle reads them to go on
    // with its sums and averages.
    const auto count = static_cast<std::size_t>(n);
    if (v.capacity() < count) v.reserve(static_cast<std::size_t>(seriesGrowthFor(n)));
    v.resize(count, fill);
}

// Every series of the bundle the builder computes, in build order.
std::vector<OwnedSeries*> everySeries(PatternChannelInputs& in) {
    // A carried bundle grows exactly the series listed here. One that computeFrom writes but this
    // list lacks would keep its old size and be written past its end. The instant pair is left out
    // because the detection pass attaches and sizes it.
    PivotTracking& t = in.pivots;
    CandleAnatomy& a = in.candles;
    return {&in.upperSource,    &in.lowerSource,       &in.volatility,       &in.scaledAverage,  &in.smoothedUpper,
            &in.smoothedLower,  &t.highFlag,           &t.lowFlag,           &t.highPrice,       &t.lowPrice,
            &t.highIndex,       &t.lowIndex,           &t.barsSinceHigh,     &t.barsSinceLow,    &t.goingUp,
            &t.goingDown,       &in.up,                &in.down,             &a.polarity,        &a.bodyTop,
            &a.bodyBottom,      &a.bodyRange,          &a.topWick,           &a.bottomWick,      &a.averageBody,
            &a.averageTopWick,  &a.averageBottomWick,  &a.hasBody,           &a.hasTopWick,      &a.hasBottomWick,
            &a.aboveAverageBody, &a.aboveAverageTopWick, &a.aboveAverageBottomWick};
}

// The new, empty series of a fresh bundle, each over the bars' keys with its name and the value its
// bars start from.
void createSeries(PatternChannelInputs& in, bool wick, const ZRXYDataSeries& close) {
    // The fill is what a bar keeps when no computation reaches it: the smoothed prices stay NaN
    // until their window is full, and the pivot prices until the first pivot is confirmed.
    const auto like = [&](const char* name, double fill) {
        return std::make_unique<ZRXYDataSeries>(name, close.period, close.count(), close.times, fill);
    };
    PivotTracking& t = in.pivots;
    in.upperSource = like(wick ? "high" : "max", kNaN);
    in.lowerSource = like(wick ? "low" : "min", kNaN);
    in.volatility = like("RMA", kNaN);
    in.scaledAverage = like("cema", 0.0);
    in.smoothedUpper = like("SMA", kNaN);
    in.smoothedLower = like("SMA", kNaN);
    t.highFlag = like("notna", 0.0);
    t.lowFlag = like("notna", 0.0);
    t.highPrice = like("high_price", kNaN);
    t.lowPrice = like("low_price", kNaN);
    t.highIndex = like("high_index", kNaN);
    t.lowIndex = like("low_index", kNaN);
    t.barsSinceHigh = like("nz", kNaN);
    t.barsSinceLow = like("nz", kNaN);
    t.goingUp = like("LT", kNaN);
    t.goingDown = like("GT", kNaN);
    in.up = like("up", 0.0);
    in.down = like("down", 0.0);
    CandleAnatomy& a = in.candles;
    const struct {
        OwnedSeries* series;
        const char* name;
    } candles[] = {{&a.polarity, "polarity"},
                   {&a.bodyTop, "body_top"},
                   {&a.bodyBottom, "body_bottom"},
                   {&a.bodyRange, "body_range"},
                   {&a.topWick, "top_wick"},
                   {&a.bottomWick, "bottom_wick"},
                   {&a.averageBody, "average_body"},
                   {&a.averageTopWick, "average_top_wick"},
                   {&a.averageBottomWick, "average_bottom_wick"},
                   {&a.hasBody, "has_body"},
                   {&a.hasTopWick, "has_top_wick"},
                   {&a.hasBottomWick, "has_bottom_wick"},
                   {&a.aboveAverageBody, "above_average_body"},
                   {&a.aboveAverageTopWick, "above_average_top_wick"},
                   {&a.aboveAverageBottomWick, "above_average_bottom_wick"}};
    for (const auto& c : candles) *c.series = like(c.name, kNaN);
}

// The running mean of `n` values of `source` into `out`, its sums kept bar by bar, from bar `from`
// on: the first mean once n values from the first valid one are in, then each bar adds its value
// and drops the one n bars back.
void smoothFrom(const ZRXYDataSeries& source, ZRXYDataSeries& out, std::vector<double>& sums, int32_t n,
                int32_t from) {
    // With n = 3 and values 2, 4, 6, 8 from bar 0, the first sum is 12 and gives a mean of 4 at
    // bar 2; bar 3 adds 8, drops 2 and gives 18 and a mean of 6.
    const int32_t count = source.count();
    const int32_t f = zrformula::firstValid(source);
    // A window that does not fit leaves `out` at its fill, with no sums to go on from.
    if (n < 1 || f + n > count) {
        sums.clear();
        return;
    }
    sizeTo(sums, count, 0.0);
    const double* s = source.values;
    int32_t i = from;
    double sum = 0;
    if (from <= f + n - 1) {
        for (int32_t k = f; k < f + n; ++k) sum += s[k];
        out.values[f + n - 1] = sum / n;
        sums[static_cast<std::size_t>(f + n - 1)] = sum;
        i = f + n;
    } else {
        // The stored sum is used instead of mean times n, because the rounding of that detour
        // could make the later values differ from those of a full run.
        sum = sums[static_cast<std::size_t>(from - 1)];
    }
    for (; i < count; ++i) {
        sum += s[i] - s[i - n];
        out.values[i] = sum / n;
        sums[static_cast<std::size_t>(i)] = sum;
    }
}

// Bars since the flag was last above 0 (0 on such a bar and before the first), from bar `from` on.
void barsSinceFrom(const ZRXYDataSeries& flag, ZRXYDataSeries& out, int32_t from) {
    // The last flagged bar is recovered from the output itself: with from = 20 and a value of 4 at
    // bar 19 it was bar 15, so an unflagged bar 20 gets 5. A stored 0 is ambiguous, either a
    // flagged bar or none so far, and the flag at that bar decides.
    int32_t lastPositive = -1;
    if (from > 0) {
        const double before = out.values[from - 1];
        if (before > 0) lastPositive = from - 1 - static_cast<int32_t>(before);
        else if (flag.values[from - 1] > 0) lastPositive = from - 1;
    }
    for (int32_t i = std::max(from, zrformula::firstValid(flag)); i < flag.count(); ++i) {
        if (flag.values[i] > 0) {
            out.values[i] = 0;
            lastPositive = i;
        } else {
            out.values[i] = lastPositive < 0 ? 0 : i - lastPositive;
        }
    }
}

// Every series of the bundle from bar `from` on; the values before it are those of the same bars.
void computeFrom(PatternChannelInputs& in, const PatternChannelParams& params, const ZRXYDataSeries& open,
                 const ZRXYDataSeries& high, const ZRXYDataSeries& low, const ZRXYDataSeries& close, int32_t from) {
    // On a later start, `from` lies beyond the first valid bar of each recurrence and beyond the
    // first full smoothing window; carryPatternChannelInputs checks this before calling.
    const int32_t n = close.count();
    const double *o = open.values, *h = high.values, *l = low.values, *c = close.values;
    const int32_t s = zrformula::firstValid(close);

    // Source pair.
    double* upper = in.upperSource->values;
    double* lower = in.lowerSource->values;
    if (in.carry.wick) {
        for (int32_t i = from; i < n; ++i) {
            upper[i] = h[i];
            lower[i] = l[i];
        }
    } else {
        for (int32_t i = std::max(from, zrformula::firstValid(open)); i < n; ++i) {
            // Equal prices, or a NaN close, give the open for both sources, since both comparisons
            // are then false.
            upper[i] = c[i] > o[i] ? c[i] : o[i];
            lower[i] = o[i] > c[i] ? c[i] : o[i];
        }
    }

    // Volatility pair: the true range from the first close (high - low there, or nothing for the
    // continued variant), its average and the scaled cumulative average.
    const auto trueRange = [&](int32_t i, bool continued) {
        // For a high of 12, a low of 10 and a previous close of 7 the result is max(2, 5, 3) = 5.
        // The range stands first in the list so that a NaN previous close leaves it as the
        // maximum, while a NaN range stays NaN.
        const double range = h[i] - l[i];
        if (i == s) return continued ? kNaN : range;
        const double pc = c[i - 1];
        return std::max({range, std::fabs(h[i] - pc), std::fabs(l[i] - pc)});
    };
    // The average starts from 0 rather than from the first range, so it climbs towards its level.
    // With a length of 10 and a constant range of 11, the first value is 1 and the second about
    // 1.91.
    const double a = 1.0 / (params.volatilityLength + 1);
    int32_t t = s;
    // On a full run the volatility series is still all NaN, so its start has to be searched for in
    // the ranges. Later it is read back from the series, which keeps the zero seed on the same
    // bar.
    if (from == 0) {
        while (t < n && std::isnan(trueRange(t, false))) ++t;
    } else {
        t = zrformula::firstValid(*in.volatility);
    }
    double* v = in.volatility->values;
    for (int32_t i = std::max(from, t); i < n; ++i) {
        const double previous = i == t ? 0.0 : v[i - 1];
        v[i] = a * trueRange(i, false) + (1 - a) * previous;
    }
    // The weight falls from 1 to 2/3, 1/2 and so on as bars accumulate. The first close has no
    // continued range and yields NaN, so the next bar takes 0 as its previous value to stop that
    // NaN from spreading. Ranges of 3 and then 4 on the following bars give 2 and then 3.
    std::vector<double>& raw = in.carry.rawAverage;
    sizeTo(raw, n, 0.0);
    for (int32_t i = std::max(from, s); i < n; ++i) {
        const double k = i - s;
        const double w = 2.0 / (k + 2);
        const double previous = i > s + 1 ? raw[static_cast<std::size_t>(i - 1)] : 0.0;
        raw[static_cast<std::size_t>(i)] = w * trueRange(i, true) + (1 - w) * previous;
    }
    double* scaled = in.scaledAverage->values;
    // The unscaled value stays in `raw` because the recurrence continues from it; multiplying a
    // scaled one back could change its last bits.
    for (int32_t i = from; i < n; ++i) scaled[i] = raw[static_cast<std::size_t>(i)] / kAverageScale;

    // Smoothed pair.
    smoothFrom(*in.upperSource, *in.smoothedUpper, in.carry.upperSums, params.smoothingLength, from);
    smoothFrom(*in.lowerSource, *in.smoothedLower, in.carry.lowerSums, params.smoothingLength, from);

    // Pivot tracking.
    PivotTracking& pt = in.pivots;
    const int32_t p = params.pivotLength;
    pt.length = p;
    const int32_t firstUpper = zrformula::firstValid(*in.upperSource);
    const int32_t firstLower = zrformula::firstValid(*in.lowerSource);
    // The flags are complete before the next loop turns them into prices and indexes. A flag
    // stands on the confirming bar, p bars after the pivot itself.
    for (int32_t i = from; i < n; ++i) {
        const bool isHigh = i >= firstUpper && !std::isnan(zrformula::pivotHighAt(*in.upperSource, i, p, p));
        const bool isLow = i >= firstLower && !std::isnan(zrformula::pivotLowAt(*in.lowerSource, i, p, p));
        pt.highFlag->values[i] = isHigh ? 1.0 : 0.0;
        pt.lowFlag->values[i] = isLow ? 1.0 : 0.0;
    }
    double *highPrice = pt.highPrice->values, *lowPrice = pt.lowPrice->values;
    double *highIndex = pt.highIndex->values, *lowIndex = pt.lowIndex->values;
    // Starting at p or later, and at least at 1, keeps both i - p and i - 1 inside the arrays.
    // With p = 5, a pivot confirmed at bar 40 stores the price and index of bar 35, which are then
    // repeated until the next pivot of that kind.
    for (int32_t i = std::max({from, p, 1}); i < n; ++i) {
        const bool isHigh = pt.highFlag->values[i] == 1.0, isLow = pt.lowFlag->values[i] == 1.0;
        highPrice[i] = isHigh ? upper[i - p] : highPrice[i - 1];
        highIndex[i] = isHigh ? i - p : highIndex[i - 1];
        lowPrice[i] = isLow ? lower[i - p] : lowPrice[i - 1];
        lowIndex[i] = isLow ? i - p : lowIndex[i - 1];
    }
    barsSinceFrom(*pt.highFlag, *pt.barsSinceHigh, from);
    barsSinceFrom(*pt.lowFlag, *pt.barsSinceLow, from);
    // Before the first pivot the pivot prices are NaN, and so both comparisons give 0.
    for (int32_t i = from; i < n; ++i) {
        pt.goingUp->values[i] = l[i] > lowPrice[i] ? 1.0 : 0.0;
        pt.goingDown->values[i] = highPrice[i] > h[i] ? 1.0 : 0.0;
    }

    // Slope pair.
    const double* sl = in.smoothedLower->values;
    const double* su = in.smoothedUpper->values;
    // The divisor is the distance from the pivot's own bar to bar i. A pivot low of 100, a
    // smoothed low of 106, a scaled average of 1, p = 5 and 5 bars since the confirmation give
    // (106 - 1 - 100) / 10 = 0.5 per bar. buildChannel joins the same two heights, so a change to
    // this formula has to be made there as well. Before the first pivot the slope is NaN.
    for (int32_t i = from; i < n; ++i) {
        in.up->values[i] = (sl[i] - scaled[i] - lowPrice[i]) / (p + pt.barsSinceLow->values[i]);
        in.down->values[i] = (su[i] + scaled[i] - highPrice[i]) / (p + pt.barsSinceHigh->values[i]);
    }

    // Candle anatomy.
    CandleAnatomy& ca = in.candles;
    const auto flag = [](bool b) { return b ? 1.0 : 0.0; };
    // An open of 10, close of 12, high of 15 and low of 9 give a body range of 2, a top wick of 3
    // and a bottom wick of 1. The parts of a bar are written before their averages, which read
    // them, and the averages before the flags that compare against them.
    for (int32_t i = std::max(from, s); i < n; ++i) {
        ca.polarity->values[i] = flag(c[i] > o[i]);
        ca.bodyTop->values[i] = std::max(c[i], o[i]);
        ca.bodyBottom->values[i] = std::min(c[i], o[i]);
        ca.bodyRange->values[i] = ca.bodyTop->values[i] - ca.bodyBottom->values[i];
        ca.topWick->values[i] = h[i] - ca.bodyTop->values[i];
        ca.bottomWick->values[i] = ca.bodyBottom->values[i] - l[i];
        ca.averageBody->values[i] = zrformula::emaStep(*ca.averageBody, *ca.bodyRange, kCandleAverage, i);
        ca.averageTopWick->values[i] = zrformula::emaStep(*ca.averageTopWick, *ca.topWick, kCandleAverage, i);
        ca.averageBottomWick->values[i] = zrformula::emaStep(*ca.averageBottomWick, *ca.bottomWick, kCandleAverage, i);
        ca.hasBody->values[i] = flag(ca.bodyRange->values[i] != 0);
        ca.hasTopWick->values[i] = flag(ca.topWick->values[i] != 0);
        ca.hasBottomWick->values[i] = flag(ca.bottomWick->values[i] != 0);
        ca.aboveAverageBody->values[i] = flag(ca.bodyRange->values[i] > ca.averageBody->values[i]);
        ca.aboveAverageTopWick->values[i] = flag(ca.topWick->values[i] > ca.averageTopWick->values[i]);
        ca.aboveAverageBottomWick->values[i] = flag(ca.bottomWick->values[i] > ca.averageBottomWick->values[i]);
    }
}

}  // namespace

std::unique_ptr<PatternChannelInputs> buildPatternChannelInputs(const PatternChannelParams& params,
                                                                const ZRXYDataSeries& open, const ZRXYDataSeries& high,
                                                                const ZRXYDataSeries& low, const ZRXYDataSeries& close) {
    // The parameters are recorded in the carry first, because computeFrom picks the price source
    // by carry.wick and later calls compare against them. The instant pair stays null here.
    auto in = std::make_unique<PatternChannelInputs>();
    PatternChannelCarry& carry = in->carry;
    carry.wick = params.sourceName == "wick";
    carry.volatilityLength = params.volatilityLength;
    carry.smoothingLength = params.smoothingLength;
    carry.pivotLength = params.pivotLength;
    createSeries(*in, carry.wick, close);
    computeFrom(*in, params, open, high, low, close, 0);
    return in;
}

bool carryPatternChannelInputs(PatternChannelInputs& in, const PatternChannelParams& params, const ZRXYDataSeries& open,
                               const ZRXYDataSeries& high, const ZRXYDataSeries& low, const ZRXYDataSeries& close,
                               int32_t from) {
    // These checks come before any write, so a refusal here leaves the bundle as it was. Other
    // parameters would change values before `from` too, which carrying on never recomputes.
    // Shorter bars are refused because the series are only ever grown.
    const PatternChannelCarry& carry = in.carry;
    const int32_t n = close.count();
    if (!in.volatility || carry.wick != (params.sourceName == "wick") ||
        carry.volatilityLength != params.volatilityLength || carry.smoothingLength != params.smoothingLength ||
        carry.pivotLength != params.pivotLength || from > in.volatility->count() || from > n ||
        in.volatility->count() > n)
        return false;
    // Every recurrence, window and first value must lie in the bars that stayed.
    const int32_t p = params.pivotLength;
    // With the wick source, a smoothing length of 10, a pivot length of 5 and all data valid from
    // bar 0, this is 9, so a change in the first ten bars forces a fresh build. The start of the
    // open counts only when the sources are candle bodies.
    const int32_t lastStart = std::max({zrformula::firstValid(close), carry.wick ? 0 : zrformula::firstValid(open),
                                        zrformula::firstValid(*in.volatility),
                                        zrformula::firstValid(*in.upperSource) + params.smoothingLength - 1,
                                        zrformula::firstValid(*in.lowerSource) + params.smoothingLength - 1, p, 1});
    if (params.smoothingLength < 1 || from <= lastStart) return false;
    for (OwnedSeries* s : everySeries(in)) {
        ZRXYDataSeries& series = **s;
        if (series.count() != n) {
            std::lock_guard<SeriesMutex> lock(series.mutex);
            if (!series.reserve(n)) return false;
        }
        // Only the keys are set here. The values of new bars come from computeFrom, which writes
        // every listed series from `from` to the end because no first value lies that late.
        for (int32_t i = from; i < n; ++i) series.times[i] = close.times[i];
    }
    computeFrom(in, params, open, high, low, close, from);
    return true;
}

}  // namespace tillerbay

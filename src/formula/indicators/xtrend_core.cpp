/*
 * Follows price with a two-state trend and a trailing line that moves only one way while a state
 * lasts. All of the state logic sits in computeBar, which carries values over from bar i - 1, so
 * bars must be computed in ascending order and after their true range averages. A full calculation
 * runs it over every bar; an update repeats it from the last bar already held. The trend is also
 * stored as a direction series, from which the segments are built or, after an update, trimmed and
 * extended.
 */
#include "formula/indicators/xtrend_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<ZRXYDataSeries> column(const ZROHLCDataSerial& bars, const char* name, const double* values) {
    return std::make_unique<ZRXYDataSeries>(name, bars.period, bars.count(), bars.times, values);
}

std::unique_ptr<ZRXYDataSeries> blank(const ZROHLCDataSerial& bars, const char* name) {
    return std::make_unique<ZRXYDataSeries>(name, bars.period, bars.count(), bars.times, kNaN);
}

// Trend 1 becomes 1; trend 0 and anything else, NaN included, becomes -1, so the direction series
// holds no zeros.
double segmentDirection(double trend) { return trend == 1.0 ? 1.0 : -1.0; }

// Cuts the list back to the bars before `s`, so that those bars can be applied again.
void trimSegments(TrendSegmentList& list, const ZRXYDataSeries& line, int32_t s) {
    while (list.size() > 1 && list.back().startIndex >= s) list.pop_back();
    if (list.empty()) return;
    TrendSegment& last = list.back();
    // Only one record is left and it starts at or after s, so nothing of the list survives; update
    // then builds it anew.
    if (last.startIndex >= s) {
        list.clear();
        return;
    }
    // The record starts before s, so s - 1 is a valid index inside it. A record over bars 40 to 59
    // cut at s = 59 ends at 58, with the line's time and value of that bar.
    if (last.endIndex >= s) {
        last.endIndex = s - 1;
        last.lineEndTime = line.times[s - 1];
        last.endValue = line.values[s - 1];
    }
}

}  // namespace

XTrendCore::~XTrendCore() { reset(); }

void XTrendCore::reset() {
    for (auto* s : {&close, &high, &low, &lowestLow, &dsMALow, &dsHighestHigh, &dsMAHigh, &truerange, &rma100,
                    &dsATRHalf, &rma10, &dsNextTrend, &dsTrend, &dsLowMax, &dsHighMin, &dsArrowShift, &dsLineColor,
                    &dsLineHT, &direction_})
        s->reset();
    zrformula::clearSegments(segments);
}

void XTrendCore::calculate(const ZROHLCDataSerial* bars) {
    if (!bars) return;
    reset();
    close = column(*bars, "close", bars->closes);
    high = column(*bars, "high", bars->highs);
    low = column(*bars, "low", bars->lows);
    // The ranges and their averages are computed for the whole series up front, because computeBar
    // only reads them.
    truerange = zrformula::trueRange(*high, *low, *close);
    rma100 = zrformula::rma(*truerange, 100);
    rma10 = zrformula::rma(*truerange, 10);
    lowestLow = blank(*bars, "lowest_low");
    dsMALow = blank(*bars, "dsMALow");
    dsHighestHigh = blank(*bars, "dsHighestHigh");
    dsMAHigh = blank(*bars, "dsMAHigh");
    dsATRHalf = blank(*bars, "dsATRHalf");
    dsNextTrend = blank(*bars, "dsNextTrend");
    dsTrend = blank(*bars, "dsTrend");
    dsLowMax = blank(*bars, "dsLowMax");
    dsHighMin = blank(*bars, "dsHighMin");
    dsArrowShift = blank(*bars, "dsArrowShift");
    dsLineColor = blank(*bars, "dsLineColor");
    dsLineHT = blank(*bars, "dsLineHT");
    direction_ = blank(*bars, "direction");
    // The remaining series are still NaN here, which computeBar takes as having no earlier value.
    for (int32_t i = 0; i < bars->count(); ++i) computeBar(i);
    zrformula::buildSegments(*direction_, *dsLineHT, segments);
}

void XTrendCore::update(const ZROHLCDataSerial* bars, int32_t includeLast) {
    if (!bars || !close) return;
    const int32_t n = bars->count();
    const int32_t end = includeLast == 1 ? n : std::max(0, n - 1);
    const int32_t last = close->count();
    const int32_t t = last > 0 ? close->times[last - 1] : 0;
    // Finds the last bar held by its time and starts there, so that a bar which was still forming
    // is computed again with its current prices.
    int32_t s = bars->indexOf(t);
    if (s < 0) s = bars->lowerBound(t);
    if (s < 0) s = 0;
    for (auto* p : {&close, &high, &low, &lowestLow, &dsMALow, &dsHighestHigh, &dsMAHigh, &truerange, &rma100,
                    &dsATRHalf, &rma10, &dsNextTrend, &dsTrend, &dsLowMax, &dsHighMin, &dsArrowShift, &dsLineColor,
                    &dsLineHT, &direction_}) {
        ZRXYDataSeries& series = **p;
        std::lock_guard<SeriesMutex> lock(series.mutex);
        series.reserve(end);
    }
    // Takes the bars to be recomputed out of the segments first; otherwise a last bar whose trend
    // has changed would remain part of the old record.
    trimSegments(segments, *dsLineHT, std::min(s, end));
    for (int32_t k = s; k < end; ++k) {
        for (auto* p : {&close, &high, &low, &lowestLow, &dsMALow, &dsHighestHigh, &dsMAHigh, &truerange, &rma100,
                        &dsATRHalf, &rma10, &dsNextTrend, &dsTrend, &dsLowMax, &dsHighMin, &dsArrowShift,
                        &dsLineColor, &dsLineHT, &direction_}) {
            (*p)->times[k] = bars->times[k];
            (*p)->values[k] = kNaN;
        }
        close->values[k] = bars->closes[k];
        high->values[k] = bars->highs[k];
        low->values[k] = bars->lows[k];
        // True range first, then the averages built on it, then computeBar, which reads rma100 and
        // rma10 at this bar.
        truerange->values[k] = zrformula::trueRangeAt(*high, *low, *close, k);
        rma100->values[k] = zrformula::rmaStep(*rma100, *truerange, 100, k);
        rma10->values[k] = zrformula::rmaStep(*rma10, *truerange, 10, k);
        computeBar(k);
    }
    // Runs once all new bars are finished, so a rebuild of an empty list sees complete direction
    // and line series.
    for (int32_t k = s; k < end; ++k) {
        if (segments.empty()) zrformula::buildSegments(*direction_, *dsLineHT, segments);
        else zrformula::updateSegments(*direction_, *dsLineHT, segments, k);
    }
}

// Computes one bar from the inputs and the results of bar i - 1. The next series names the state
// being waited for: with 1 the code looks for a switch to trend 1, with 0 for a switch to trend 0.
void XTrendCore::computeBar(int32_t i) {
    double* ll = lowestLow->values;
    double* next = dsNextTrend->values;
    double* trend = dsTrend->values;
    double* lowMax = dsLowMax->values;
    double* highMin = dsHighMin->values;
    double* line = dsLineHT->values;
    const double* c = close->values;
    const double* h = high->values;
    const double* l = low->values;
    ll[i] = zrformula::seriesLowest(*low, lowWindow, i);
    dsMALow->values[i] = zrformula::emaStep(*dsMALow, *low, lowWindow, i);
    dsHighestHigh->values[i] = zrformula::seriesHighest(*high, highWindow, i);
    dsMAHigh->values[i] = zrformula::smaAt(*high, highWindow, i);
    dsATRHalf->values[i] = rma100->values[i] * 0.5;
    // Both states carry over and start at 0, so bar 0 never enters the first branch below, which
    // reads the low of bar i - 1.
    next[i] = i == 0 || std::isnan(next[i - 1]) ? 0.0 : next[i - 1];
    trend[i] = i == 0 || std::isnan(trend[i - 1]) ? 0.0 : trend[i - 1];
    if (i == 0) {
        lowMax[i] = kNaN;
        highMin[i] = kNaN;
    } else {
        // Without an earlier level, the previous bar's low and high serve as the first ones.
        lowMax[i] = std::isnan(lowMax[i - 1]) ? l[i - 1] : lowMax[i - 1];
        highMin[i] = std::isnan(highMin[i - 1]) ? h[i - 1] : highMin[i - 1];
    }
    const double hh = dsHighestHigh->values[i];
    if (next[i] == 1.0) {
        // The level only rises while waiting: with 10.0 held, a lowest low of 10.4 lifts it to
        // 10.4 and one of 9.8 leaves it. A switch needs the level above the average high and a
        // close below the previous low.
        if (ll[i] > lowMax[i]) lowMax[i] = ll[i];
        if (lowMax[i] > dsMAHigh->values[i] && c[i] < l[i - 1]) {
            trend[i] = 1;
            next[i] = 0;
            highMin[i] = hh;
        }
    }
    // Not an else: after a switch above, next is already 0 and this block runs on the same bar. It
    // cannot switch straight back, as a close below the previous low is not also above the
    // previous high.
    if (next[i] == 0.0) {
        if (highMin[i] > hh) highMin[i] = hh;
        // Comparisons with NaN are false, so no switch happens until the averages and levels have
        // values.
        if (i > 0 && dsMALow->values[i] > highMin[i] && c[i] > h[i - 1]) {
            trend[i] = 0;
            next[i] = 1;
            lowMax[i] = ll[i];
        }
    }
    dsArrowShift->values[i] = 0;
    // Bar 0 keeps its close as the line: it has no earlier trend to continue.
    line[i] = i == 0 || std::isnan(line[i - 1]) ? c[i] : line[i - 1];
    if (i > 0 && trend[i] == 0.0) {
        // In trend 0 the line is the larger of its last value and lowMax: from 50, a level of 51
        // lifts it to 51 and a later 49 leaves it there. On the bar of the switch the line stays
        // put and the arrow offset is set instead.
        if (trend[i - 1] == 0.0) line[i] = line[i - 1] > lowMax[i] ? line[i - 1] : lowMax[i];
        else if (trend[i - 1] == 1.0) dsArrowShift->values[i] = -1 * rma10->values[i];
    } else if (i > 0 && trend[i] == 1.0) {
        // The mirror image: in trend 1 the line can only fall, following highMin. The arrow offset
        // is negative for both kinds of switch, for example -1.2 for an average range of 1.2.
        if (trend[i - 1] == 1.0) line[i] = highMin[i] > line[i - 1] ? line[i - 1] : highMin[i];
        else if (trend[i - 1] == 0.0) dsArrowShift->values[i] = -1 * rma10->values[i];
    }
    direction_->values[i] = segmentDirection(trend[i]);
}

}  // namespace tillerbay

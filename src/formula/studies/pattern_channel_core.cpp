/*
 * Turns the bars into sloped channels and the points where price breaks out of them. calculate
 * first brings the study's copies of the bars and its input bundle up to date, through carryOn
 * where the older bars still match and through rebuild otherwise, and only then scans. The scan
 * holds at most one active channel: buildChannel opens it, extendChannel moves it along, and a
 * breakpoint ends it until a later bar opens another or takes it up again. Direction and activity
 * live for one pass, while the copies, the bundle and the scanned range stay in the object for the
 * next.
 */
#include "formula/studies/pattern_channel_core.h"

#include "core/china_time.h"
#include "core/trace_print.h"
#include "formula/formula_trace_switch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace tillerbay {
namespace {

OwnedSeries column(const ZROHLCDataSerial& bars, const char* name, const double* values) {
    return std::make_unique<ZRXYDataSeries>(name, bars.period, bars.count(), bars.times, values);
}

// The first of n elements where a and b differ bit for bit; n when none does.
template <class T>
int32_t firstDifference(const T* a, const T* b, int32_t n) {
    // Whole blocks are compared first and only a differing one is searched by element, so 1200
    // equal bars cost three memcmp calls of 512, 512 and 176 elements. Comparing bytes lets a NaN
    // match the same NaN, which == would report as a change.
    constexpr int32_t kBlock = 512;
    for (int32_t i = 0; i < n; i += kBlock) {
        const int32_t m = std::min(kBlock, n - i);
        if (std::memcmp(a + i, b + i, sizeof(T) * static_cast<std::size_t>(m)) == 0) continue;
        for (int32_t k = i; k < i + m; ++k)
            if (std::memcmp(a + k, b + k, sizeof(T)) != 0) return k;
    }
    return n;
}

// Grows or keeps `s` at n bars (new bars hold `fill`) and copies bars from..n-1 of `values` and keys.
bool follow(ZRXYDataSeries& s, int32_t n, int32_t from, const int32_t* times, const double* values, double fill) {
    // The old count is read before the growth, so that the fill loop covers just the added bars.
    // The fill matters where `values` is null, as for the instant signals; elsewhere the copy
    // below overwrites it.
    const int32_t before = s.count();
    if (before != n) {
        std::lock_guard<SeriesMutex> lock(s.mutex);
        if (!s.reserve(n)) return false;
    }
    for (int32_t i = before; i < n; ++i) s.values[i] = fill;
    const auto k = static_cast<std::size_t>(n - from);
    std::memcpy(s.times + from, times + from, sizeof(int32_t) * k);
    if (values) std::memcpy(s.values + from, values + from, sizeof(double) * k);
    return true;
}

// Adds one slope per call, however far x2 moves. The left ends and `bar` stay as buildChannel set
// them.
void extendChannel(Channel& c, int32_t i) {
    for (ChannelLine* line : {&c.top, &c.upperInner, &c.middle, &c.lowerInner, &c.bottom}) {
        line->x2 = i;
        line->y2 += c.slope;
    }
}

std::string timeAt(const ZROHLCDataSerial& bars, double position) {
    const int32_t i = static_cast<int32_t>(position);
    return i >= 0 && i < bars.count() ? formatDateTime(bars.times[i]) : std::string("-");
}

}  // namespace

Channel PatternChannelCore::buildChannel(int32_t i, bool up) const {
    // With v = 7 and the default parameters, d = 28, f = 4, b = 2.5 and g = 8. An up channel then
    // starts with its top at pivot + 29.5, its bottom at pivot - 6.5, the inner lines at pivot +
    // 21.5 and pivot + 1.5, and the middle at pivot + 11.5. A down channel mirrors these distances
    // below the pivot high.
    const PatternChannelInputs& in = *inputs;
    const PivotTracking& t = in.pivots;
    const double v = in.volatility->values[i];
    const double c = in.scaledAverage->values[i];
    const double p = t.length;
    const double d = v * params.widthMultiplier;
    const double f = d / 7;
    const double b = v * 4 / 7 * params.widthFactor * 0.125;
    const double g = (params.innerOffsetPercent / 100) * 4 * f;
    double o, m, l, h, x1;
    Channel channel;
    if (up) {
        const double pivot = t.lowPrice->values[i], sl = in.smoothedLower->values[i];
        o = pivot + d + f - b;
        m = sl - c + d + f - b;
        l = pivot - f - b;
        h = sl - c - f - b;
        // The pivot's own bar: at i = 100, with a length of 5 and 3 bars since the confirmation,
        // it is bar 92. The line rises by sl - c - pivot from there to i, the same difference that
        // in.up divides by those 8 bars, so the slope continues the line just drawn.
        x1 = std::trunc(i - p - t.barsSinceLow->values[i]);
        channel.slope = in.up->values[i];
    } else {
        const double pivot = t.highPrice->values[i], su = in.smoothedUpper->values[i];
        o = pivot + f + b;
        m = c + su + f + b;
        l = pivot - d - f + b;
        h = c + su - d - f + b;
        x1 = std::trunc(i - p - t.barsSinceHigh->values[i]);
        channel.slope = in.down->values[i];
    }
    const auto line = [&](double y1, double y2, int32_t colour) {
        return ChannelLine{x1, y1, static_cast<double>(i), y2, i, params.extendLines, colour};
    };
    channel.top = line(o, m, params.upColour);
    channel.upperInner = line(o - g, m - g, params.upColour);
    channel.middle = line((l + o) / 2, (m + h) / 2, params.middleColour);
    channel.lowerInner = line(l + g, h + g, params.downColour);
    channel.bottom = line(l, h, params.downColour);
    return channel;
}

bool PatternChannelCore::carryOn(const ZROHLCDataSerial& bars) {
    if (!inputs || !close || !open || !high || !low || !inputs->pivots.instantUp || !inputs->pivots.instantDown)
        return false;
    const int32_t n = bars.count();
    const int32_t kept = close->count();
    if (bars.period != close->period || n < kept) return false;
    // Each comparison runs only up to the result of the one before, so `from` ends as the earliest
    // bar where any of the five arrays differs. If only the close of bar 299 out of 300 changed,
    // it is 299; with nothing changed it is the old count.
    int32_t from = firstDifference(bars.times, close->times, kept);
    from = firstDifference(bars.closes, close->values, from);
    from = firstDifference(bars.highs, high->values, from);
    from = firstDifference(bars.lows, low->values, from);
    from = firstDifference(bars.opens, open->values, from);
    if (!follow(*open, n, from, bars.times, bars.opens, 0) || !follow(*high, n, from, bars.times, bars.highs, 0) ||
        !follow(*low, n, from, bars.times, bars.lows, 0) || !follow(*close, n, from, bars.times, bars.closes, 0))
        return false;
    if (!carryPatternChannelInputs(*inputs, params, *open, *high, *low, *close, from)) return false;
    // The instant signals hold 0 outside the bars a pass scans.
    PivotTracking& t = inputs->pivots;
    // The scan window moves on with the bars, so signals left from the last pass would otherwise
    // survive on bars this pass no longer visits.
    for (ZRXYDataSeries* s : {t.instantUp.get(), t.instantDown.get()}) {
        if (!follow(*s, n, from, bars.times, nullptr, 0.0)) return false;
        for (int32_t i = scannedFirst_; i <= scannedLast_ && i < n; ++i) s->values[i] = 0.0;
    }
    return true;
}

void PatternChannelCore::rebuild(const ZROHLCDataSerial& bars) {
    // Dropped before the copies are replaced: if one of the steps below throws, carryOn finds no
    // bundle next time and the pass comes back here.
    inputs.reset();
    open = column(bars, "open", bars.opens);
    high = column(bars, "high", bars.highs);
    low = column(bars, "low", bars.lows);
    close = column(bars, "close", bars.closes);
    inputs = buildPatternChannelInputs(params, *open, *high, *low, *close);
    PivotTracking& t = inputs->pivots;
    t.instantUp = std::make_unique<ZRXYDataSeries>("instant_up", close->period, close->count(), close->times, 0.0);
    t.instantDown = std::make_unique<ZRXYDataSeries>("instant_down", close->period, close->count(), close->times, 0.0);
}

void PatternChannelCore::calculate(const ZROHLCDataSerial* bars, bool tickMode) {
    channels.clear();
    breakpoints.clear();
    if (!bars) {
        inputs.reset();
        open.reset();
        high.reset();
        low.reset();
        close.reset();
        scannedLast_ = -1;
        return;
    }
    // Has to be set before carryOn, which compares it with the length the bundle was built with,
    // and before rebuild, which records it.
    params.pivotLength = 5;
    if (!carryOn(*bars)) rebuild(*bars);
    // With the close as source one value decides both sides. Otherwise the whole bar must be
    // outside: its low above the top line, or its high below the bottom line.
    const ZRXYDataSeries& lowerBreakout = params.closeAsBreakoutSource ? *close : *low;
    const ZRXYDataSeries& upperBreakout = params.closeAsBreakoutSource ? *close : *high;
    PivotTracking& t = inputs->pivots;
    const ZRXYDataSeries& newUp = *t.lowFlag;
    const ZRXYDataSeries& newDown = *t.highFlag;
    const int32_t count = bars->count();
    // For 1500 bars in tick mode the scan runs from bar 500 to bar 1498. With no bars, `last` is
    // negative and the loop is skipped.
    const int32_t last = count - 1 - (tickMode ? 1 : 0);
    const int32_t first = count > 1000 ? count - 1000 : 0;
    scannedFirst_ = first;
    scannedLast_ = last;
    const bool tracing = formulaDebugTrace.load(std::memory_order_relaxed);
    bool upward = false;  // the current direction; a pass starts down
    bool active = false;
    for (int32_t i = first; i <= last; ++i) {
        // An instant signal needs a pivot newer than the latest one of the other kind, and a
        // direction opposite to the channel opened last. Since `upward` starts false, the first
        // instant signal of a pass can only be an up one. Indexes still NaN compare false and give
        // 0.
        t.instantUp->values[i] =
            params.instantSignals && !upward && t.lowIndex->values[i] > t.highIndex->values[i] ? 1.0 : 0.0;
        t.instantDown->values[i] =
            params.instantSignals && upward && t.highIndex->values[i] > t.lowIndex->values[i] ? 1.0 : 0.0;
        if (tracing)
            TracePrint("%s i=%d new_up=%d, instant_up=%.0f, going_up=%.0f, new_down=%.0f, instant_down=%.0f, "
                       "going_down=%.0f, active=%.0f, high_price:%.0f, high_flag:%.0f, low_price:%.0f, low_flag:%.0f\n",
                       formatDateTime(bars->times[i]), i, static_cast<int>(newUp.values[i]), t.instantUp->values[i],
                       t.goingUp->values[i], newDown.values[i], t.instantDown->values[i], t.goingDown->values[i],
                       active ? 1.0 : 0.0, t.highPrice->values[i], t.highFlag->values[i], t.lowPrice->values[i],
                       t.lowFlag->values[i]);
        // Up is tried first and wins when both would qualify, because an opened channel makes
        // `active` true and skips the other. A zero `going` also keeps out bars without a pivot
        // price yet.
        for (const bool up : {true, false}) {
            const double trigger = up ? newUp.values[i] + t.instantUp->values[i] : newDown.values[i] + t.instantDown->values[i];
            const double going = up ? t.goingUp->values[i] : t.goingDown->values[i];
            if (active || trigger == 0 || going == 0) continue;
            Channel channel = buildChannel(i, up);
            if (bars->lows[i] < channel.bottom.y2 || bars->highs[i] > channel.top.y2) continue;
            if (tracing) TracePrint(up ? "up channel %s\n" : "down channel %s\n", formatDateTime(bars->times[i]));
            upward = up;
            channels.push_back(channel);
            active = true;
        }
        if (active) {
            Channel& c = channels.back();
            extendChannel(c, i);
            // Direction comes from the middle line as extended, not from the signal that opened
            // the channel. Price leaving along the slope, such as above a rising channel,
            // therefore does not end it.
            const bool rising = c.middle.y2 > c.middle.y1;
            const bool above = lowerBreakout.values[i] > c.top.y2;
            const bool below = c.bottom.y2 > upperBreakout.values[i];
            if (above && !rising) {
                breakpoints.push_back({i, 1});
                active = false;
            } else if (!above && below && rising) {
                breakpoints.push_back({i, -1});
                active = false;
            }
        } else if (channels.size() >= 2) {
            Channel& c = channels.back();
            // Takes the last channel up again when the top line lies strictly inside the bar, for
            // example a top of 100 with a low of 98 and a high of 103. Only the low and high
            // sources can meet this, since a single close cannot be on both sides.
            if (lowerBreakout.values[i] < c.top.y2 && c.top.y2 < upperBreakout.values[i]) {
                extendChannel(c, i);
                active = true;
            }
        }
    }
    if (!tracing) return;
    for (std::size_t k = channels.size() > 5 ? channels.size() - 5 : 0; k < channels.size(); ++k) {
        const ChannelLine& m = channels[k].middle;
        const std::string from = timeAt(*bars, m.x1);
        TracePrint("%s %f %s %f\n", from.c_str(), m.y1, timeAt(*bars, m.x2).c_str(), m.y2);
    }
    for (std::size_t k = breakpoints.size() > 5 ? breakpoints.size() - 5 : 0; k < breakpoints.size(); ++k)
        TracePrint("breakpoint %s %d\n", formatDateTime(bars->times[breakpoints[k].bar]), breakpoints[k].direction);
}

}  // namespace tillerbay

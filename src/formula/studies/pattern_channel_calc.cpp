#include "formula/studies/pattern_channel_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tillerbay {

namespace {

// The last two pivots of one side, by the index of the bar that confirmed each. A new pivot is known
// by its index, so two equal pivot values in a row are two pivots.
struct PivotPair {
    double last = std::numeric_limits<double>::quiet_NaN();
    double before = std::numeric_limits<double>::quiet_NaN();
    int32_t lastIndex = -1;
    int32_t beforeIndex = -1;

    // Shifts the pair; true when a pivot different from the previous "before" has become "before".
    bool push(double value, int32_t index) {
        const int32_t previousBefore = beforeIndex;
        before = last;
        beforeIndex = lastIndex;
        last = value;
        lastIndex = index;
        return beforeIndex != previousBefore;
    }
    bool complete() const { return !std::isnan(last) && !std::isnan(before); }
    double slope() const {
        const int32_t span = lastIndex - beforeIndex;
        return (last - before) / (span != 0 ? span : 1);
    }
};

// One channel being followed: its pivot line runs from start to line, width apart from the opposite
// edge, with margins of width / 7 beyond both edges.
struct FollowedChannel {
    bool active = false;
    bool toWrite = false;
    double slope = 0;
    double width = 0;
    double marginWidth = 0;  // width / 7, kept while the channel is followed
    double start = 0;
    double line = 0;
    int32_t startIndex = 0;
    int32_t endIndex = 0;

    void begin(const PivotPair& pivots, double w, int32_t pivotLength) {
        active = true;
        toWrite = true;
        slope = pivots.slope();
        width = w;
        marginWidth = w / 7;
        line = pivots.last;
        start = pivots.before;
        startIndex = std::max(0, pivots.beforeIndex - pivotLength);
        endIndex = std::max(0, pivots.lastIndex - pivotLength);
    }
};

void setBreakout(ChannelBreakout& out, int32_t time, double price, int32_t direction, const char* label) {
    out = ChannelBreakout{};
    out.valid = 1;
    out.time = time;
    out.price = price;
    out.direction = direction;
    out.downward = direction < 0 ? 1 : 0;
    std::strncpy(out.label, label, sizeof out.label - 1);
}

double roundToTick(double price, double tick) {
    return tick > 0 ? std::floor(price / tick + 0.5) * tick : price;
}

// The record of a channel whose pivot line is its upper edge (falling) or its lower edge (rising).
PatternChannelResult channelRecord(const FollowedChannel& ch, const int32_t* time, int32_t kind, double tick) {
    const double w = ch.width, m = ch.marginWidth;
    // Offsets of the upper edge from the pivot line: 0 for a falling channel, the width for a rising one.
    const double up = kind < 0 ? 0 : w;
    PatternChannelResult r;
    r.valid = 1;
    r.startTime = time[ch.startIndex];
    r.endTime = time[ch.endIndex];
    r.upperMarginStart = roundToTick(ch.start + up + m, tick);
    r.upperMarginEnd = roundToTick(ch.line + up + m, tick);
    r.upperStart = roundToTick(ch.start + up, tick);
    r.upperEnd = roundToTick(ch.line + up, tick);
    r.lowerStart = roundToTick(ch.start + up - w, tick);
    r.lowerEnd = roundToTick(ch.line + up - w, tick);
    r.lowerMarginStart = roundToTick(ch.start + up - w - m, tick);
    r.lowerMarginEnd = roundToTick(ch.line + up - w - m, tick);
    r.midStart = roundToTick(ch.start + up - w / 2, tick);
    r.midEnd = roundToTick(ch.line + up - w / 2, tick);
    r.kind = kind;
    return r;
}

}  // namespace

void computePatternChannel(int32_t n, const int32_t* time, const double* high, const double* low,
                           const double* pivotHigh, const double* pivotLow, const double* atrShort,
                           const double* atrLong, const double* volume, const double* volumeAvgA,
                           const double* volumeAvgB, int32_t pivotLength, double tick, bool keepBoth,
                           bool exclusive, PatternChannelResult& falling, PatternChannelResult& rising,
                           ChannelBreakout& fallingBreakout, ChannelBreakout& risingBreakout) {
    falling = PatternChannelResult{};
    rising = PatternChannelResult{};
    fallingBreakout = ChannelBreakout{};
    risingBreakout = ChannelBreakout{};
    if (n <= 0 || time == nullptr || high == nullptr || low == nullptr || pivotHigh == nullptr ||
        pivotLow == nullptr || atrShort == nullptr || atrLong == nullptr)
        return;
    const bool withVolume = volume != nullptr && volumeAvgA != nullptr && volumeAvgB != nullptr;
    // The volume label and the price offset of bar i, worked out only for a bar that breaks out.
    const auto label = [&](int32_t i) -> const char* {
        if (!withVolume) return "";
        if (volume[i] < volumeAvgA[i]) return "LV";
        if (volume[i] > volumeAvgA[i] && volume[i] < volumeAvgB[i]) return "MV";
        return "HV";
    };
    const auto offset = [atrLong](int32_t i) { return atrLong[i] / 1.5; };

    PivotPair highs, lows;
    FollowedChannel fall, rise;
    for (int32_t i = 0; i < n; ++i) {

        const bool newHigh = pivotHigh[i] > 0 && highs.push(pivotHigh[i], i);
        if (newHigh && highs.complete() && highs.before >= highs.last && !fall.active && !(exclusive && rise.active)) {
            fallingBreakout = ChannelBreakout{};
            fall.begin(highs, 6 * atrShort[i], pivotLength);
            if (!keepBoth) {
                risingBreakout = ChannelBreakout{};
                rise.toWrite = false;
            }
        }
        const bool newLow = pivotLow[i] > 0 && lows.push(pivotLow[i], i);
        if (newLow && lows.complete() && lows.before <= lows.last && !rise.active && !(exclusive && fall.active)) {
            risingBreakout = ChannelBreakout{};
            rise.begin(lows, 6 * atrShort[i], pivotLength);
            if (!keepBoth) {
                fallingBreakout = ChannelBreakout{};
                fall.toWrite = false;
            }
        }

        if (fall.active) {
            fall.line += fall.slope;
            const double m = fall.marginWidth;
            if (low[i] > fall.line + m) {
                setBreakout(fallingBreakout, time[i], fall.line + m - offset(i), +1, label(i));
                fall.active = false;
            } else if (high[i] < fall.line - fall.width - m) {
                setBreakout(fallingBreakout, time[i], fall.line - fall.width - m + offset(i), -1, label(i));
                fall.active = false;
            }
            fall.endIndex = i;
        }
        if (rise.active) {
            rise.line += rise.slope;
            const double m = rise.marginWidth;
            if (low[i] > rise.line + rise.width + m) {
                setBreakout(risingBreakout, time[i], rise.line + rise.width + m - offset(i), +1, label(i));
                rise.active = false;
            } else if (high[i] < rise.line - m) {
                setBreakout(risingBreakout, time[i], rise.line - m + offset(i), -1, label(i));
                rise.active = false;
            }
            rise.endIndex = i;
        }
    }

    if (fall.toWrite) falling = channelRecord(fall, time, -1, tick);
    if (rise.toWrite) rising = channelRecord(rise, time, +1, tick);
}

}  // namespace tillerbay

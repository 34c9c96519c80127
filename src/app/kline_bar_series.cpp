/*
 * Aggregates bars to longer periods and merges two series by bar time. resampleToPeriod walks its
 * input once, asks bucketStart where a bar belongs and either opens a bucket or folds the bar into
 * the last one. mergeSeries goes through a map keyed by time, so it accepts bars in any order and
 * leaves them ascending. No state is kept between calls.
 */
#include "app/kline_bar_series.h"

#include <algorithm>
#include <map>

#include "app/civil_date.h"

std::int64_t periodSeconds(int periodCode) noexcept {
    static constexpr std::int64_t lengths[17] = {0,   0,   5,   10,   15,   30,   60,    180,  300,
                                                 600, 900, 1800, 3600, 7200, 10800, 14400, 86400};
    return periodCode >= 0 && periodCode <= 16 ? lengths[periodCode] : 0;
}

namespace {

// Rounds toward minus infinity where plain division rounds toward zero: -1 over 60 gives -1, not
// 0, so times before 1970 keep their own bucket.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The start of the bucket of `time` (UTC seconds) for a period, on the wall clock of `offset`.
std::int64_t bucketStart(std::int64_t time, int periodCode, std::int64_t offset) {
    const std::int64_t wall = time + offset;
    // Rounding is done on the wall clock and the offset taken off again: with offset 28,800 a day
    // bar at 60,000 has wall time 88,800, rounds to 86,400 and starts at 57,600.
    if (const std::int64_t len = periodSeconds(periodCode); len > 0) return floorDiv(wall, len) * len - offset;
    std::int64_t day = floorDiv(wall, 86400);
    int y = 0, m = 0, d = 0;
    civilFromDays(day, &y, &m, &d);
    if (periodCode == 17) {
        const std::int64_t weekday = ((day % 7) + 10) % 7;  // 0 Monday; day 0 (1970-01-01) was a Thursday
        day -= weekday;
    } else if (periodCode == 18) {
        day = daysFromCivil(y, m, 1);
    } else {
        day = daysFromCivil(y, 1, 1);
    }
    return day * 86400 - offset;
}

}  // namespace

KlineBarSeries resampleToPeriod(const KlineBarSeries& series, int periodCode) {
    if (periodCode <= series.periodCode) return series;  // codes grow with the bar length
    KlineBarSeries out;
    out.name = series.name;
    out.periodCode = periodCode;
    out.zoneOffset = series.zoneOffset;
    for (const KlineBar& bar : series.bars) {
        const std::int64_t start = bucketStart(bar.time, periodCode, series.zoneOffset);
        // Only the last bucket is compared, so the input must be ascending; a late bar would open
        // a second bucket with a start already used.
        if (out.bars.empty() || out.bars.back().time != start) {
            KlineBar b = bar;
            b.time = start;
            out.bars.push_back(b);
            continue;
        }
        KlineBar& b = out.bars.back();
        b.high = std::max(b.high, bar.high);
        b.low = std::min(b.low, bar.low);
        b.close = bar.close;
        b.volume += bar.volume;
    }
    return out;
}

void mergeSeries(KlineBarSeries& into, const KlineBarSeries& other) {
    std::map<std::int64_t, KlineBar> byTime;
    for (const KlineBar& b : into.bars) byTime[b.time] = b;
    for (const KlineBar& b : other.bars) byTime[b.time] = b;
    into.bars.clear();
    into.bars.reserve(byTime.size());
    for (const auto& [time, bar] : byTime) into.bars.push_back(bar);
}

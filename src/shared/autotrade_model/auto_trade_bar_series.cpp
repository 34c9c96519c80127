/*
 * Finds bars by time through binary search and supplies the default ways of merging a tick into
 * one series or a whole list. The list merge hands each series the rest of the list and steps on
 * by the number it reports taken.
 */
#include "shared/autotrade_model/auto_trade_bar_series.h"

namespace tillerbay {

// Lower bound, which needs bar times in ascending order. With times 100, 200, 300, a time of 200
// gives 1, 250 gives 2 and 400 gives 3, which equals barCount() and is no valid bar.
std::int32_t AutoTradeBarSeries::barInsertionIndex(std::int32_t time) const {
    std::int32_t lo = 0;
    std::int32_t hi = barCount();
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (barTime(mid) < time) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

std::int32_t AutoTradeBarSeries::indexOfBarTime(std::int32_t time) const {
    const std::int32_t i = barInsertionIndex(time);
    return i < barCount() && barTime(i) == time ? i : -1;
}

bool AutoTradeBarSeries::mergeTick(const AutoTradeBarTick& tick) {
    const std::int32_t before = barCount();
    if (tick.sessions)
        mergeBarWithSession(tick.time, tick.price, tick.price, tick.price, tick.price, tick.volume, tick.cffex,
                            tick.dayClose, tick.nightClose, tick.zoneOffset);
    else
        mergeBar(tick.time, tick.price, tick.price, tick.price, tick.price, tick.volume);
    return barCount() > before;
}

std::size_t AutoTradeBarSeries::mergeTickRun(std::span<AutoTradeBarSeries* const> run, const AutoTradeBarTick& tick,
                                             bool* opened) {
    (void)run;
    opened[0] = mergeTick(tick);
    return 1;
}

void mergeTickIntoEach(std::span<AutoTradeBarSeries* const> series, const AutoTradeBarTick& tick, bool* opened) {
    std::size_t i = 0;
    while (i < series.size()) {
        const std::size_t taken = series[i]->mergeTickRun(series.subspan(i), tick, opened + i);
        // The flags pointer moves with the subspan: if the first series takes 3, the next call
        // writes from opened[3]. Counting 0 as 1 keeps the loop from running forever.
        i += taken > 0 ? taken : 1;
    }
}

}  // namespace tillerbay

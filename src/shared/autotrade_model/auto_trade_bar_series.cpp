#include "shared/autotrade_model/auto_trade_bar_series.h"

namespace tillerbay {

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

}  // namespace tillerbay

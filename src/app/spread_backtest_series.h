#pragma once
// 5-second bars of a multi-leg combination's spread value, merged from the recorded bid/ask ticks of
// its legs. The legs are lined up in trading time (a k-way merge on trading day and time, the night
// session before the day session of the same trading day) and night-session clock times are dated on
// the calendar: after the previous trading day present in the data, not simply the day before.
// Pure computation on the caller's thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/backtest_tick.h"
#include "app/kline_bar_series.h"

struct SpreadLegSpec {
    std::int32_t priceMode = 0;  // 1 the bid, 2 the ask
    std::int32_t direction = 0;  // +1 or -1
    std::int32_t ratio = 0;      // the leg's quantity
    double multiplier = 0;       // the contract multiplier
};

inline constexpr const char* kDefaultSpreadSeriesName = "btk_spread";

// A series of period code 2, one bar per 5-second bucket that received a value, volume 0; none when
// the input is refused (no legs, a spec count other than the leg count, a factor not positive, a price
// mode other than 1 or 2, a direction other than +1 or -1, a ratio below 1, a multiplier not positive,
// a leg without ticks) or no key priced every leg. A leg that would count for nothing is refused rather
// than left out of the spread.
std::optional<KlineBarSeries> buildSpreadBacktestSeries(const std::vector<std::vector<BacktestTick>>& legs,
                                                        const std::vector<SpreadLegSpec>& specs, double factor,
                                                        const char* name, std::int64_t zoneOffset);

// Seconds since 1970 of a tick: night times (from 20:00) fall on the previous trading day (or, given 0,
// the weekday before the trading day), times before 03:00 on the day after that; others on the trading
// day itself. The UTC conversion of that wall-clock time, minus `zoneOffset`; milliseconds dropped.
std::int64_t tickUnixTime(int tradingDay, int previousTradingDay, int hhmmssmmm, std::int64_t zoneOffset);

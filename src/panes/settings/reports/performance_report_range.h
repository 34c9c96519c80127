#pragma once
// The date ranges and the trade-chart window of the account performance report: the start of the
// month or year holding a moment in the account's zone, and the bars a strategy's trade chart shows
// when its first or last trade may fall outside the loaded bars. Any thread (pure functions).

#include <cstdint>

#include "panes/settings/autotrade/strategy_history_figures.h"

namespace panes::settings {

enum class ReportRange : int32_t { Month = 0, Year = 1, All = 2 };

// 00:00:00 of the first day of the month (or of January 1) holding `now` in the zone `zoneOffset`
// seconds east of UTC, as epoch seconds.
int64_t reportMonthStart(int64_t now, int zoneOffset);
int64_t reportYearStart(int64_t now, int zoneOffset);
// The start of a range ending now: the month's or the year's first moment, or 0 for all.
int64_t reportRangeStart(ReportRange range, int64_t now, int zoneOffset);

// The window of a trade chart over `barCount` bars: `firstBar` and `lastBar` are the bars of the first
// and the last trade, -1 when the time search found none (the last bar stands for a missing last one,
// 120 bars before it for a missing first one).
BarWindow reportTradeWindow(int32_t firstBar, int32_t lastBar, int32_t barCount, double zoom);

// The largest price tick of the strategy's legs (0 when no leg has one): the trade labels' format.
double largestLegTick(const FutureStrategy& strategy);

}  // namespace panes::settings

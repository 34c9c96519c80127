#pragma once
// Bar period codes and the bar-time rule: which bar key a tick or an existing bar belongs to for a
// period, bent by the Chinese futures sessions (10:15 break, lunch, day close, night session) when the
// session rules apply. Intraday bars of live ticks are keyed by their closing time (except 1-hour bars
// under the session rules); multi-hour, day and longer bars by their start.
//
// Wall clock: a key plus a time-zone offset in seconds (28800, China, unless the caller passes
// another; 0 for Binance contracts) read as UTC calendar fields, never through the machine's zone.
// Minutes of the day are written HHMM (h * 100 + m). The session filter is core's
// isOutsideTradingSession (core/trading_session.h).

#include <cstdint>

struct ZoneTime;

namespace tillerbay {

enum PERIOD_TYPE : std::int32_t {
    PERIOD_TICK = 0,
    PERIOD_S1 = 1,
    PERIOD_S5 = 2,
    PERIOD_S10 = 3,
    PERIOD_S15 = 4,
    PERIOD_S30 = 5,
    PERIOD_M1 = 6,
    PERIOD_M3 = 7,
    PERIOD_M5 = 8,
    PERIOD_M10 = 9,
    PERIOD_M15 = 10,
    PERIOD_M30 = 11,
    PERIOD_H1 = 12,
    PERIOD_H2 = 13,
    PERIOD_H3 = 14,
    PERIOD_H4 = 15,
    PERIOD_DAY = 16,
    PERIOD_WEEK = 17,
    PERIOD_MONTH = 18,
    PERIOD_YEAR = 20,  // 19 is not used
};

// Whether a number read from outside is one of the codes above.
inline bool isPeriodCode(std::int64_t code) noexcept { return code >= PERIOD_TICK && code <= PERIOD_YEAR && code != 19; }

// The key of the bar holding `time`. tickMode: a live tick is bucketed (false: an existing bar is
// re-bucketed). sessionMode: the session parameters apply (cffex: CFFEX hours; dayClose and
// nightClose HHMM, 0 or below when none). Every caller but the session tick merge passes sessionMode
// false, cffex false, -1, -1 and 28800. A time whose wall clock lies before 1970 is returned as it is.
std::int32_t computeBarTime(std::int64_t time, std::int32_t period, bool tickMode, bool sessionMode, bool cffex,
                            std::int32_t dayClose, std::int32_t nightClose, std::int32_t timeZoneOffset);

// The same for a `time` already broken down at `timeZoneOffset` (breakDownAtZone), so that the keys
// of several periods at one time share one breakdown.
std::int32_t computeBarTimeAt(const ZoneTime& zone, std::int32_t period, bool tickMode, bool sessionMode, bool cffex,
                              std::int32_t dayClose, std::int32_t nightClose, std::int32_t timeZoneOffset);

// The bar-time rule as bucket lookups and resampling use it (no tick, no session rules, China time).
inline std::int32_t barTimeOf(std::int64_t time, std::int32_t period) {
    return computeBarTime(time, period, false, false, false, -1, -1, 28800);
}

}  // namespace tillerbay

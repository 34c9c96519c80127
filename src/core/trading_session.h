#pragma once
// Trading-session tests: whether a moment lies in a contract's or an exchange kind's trading hours,
// and whether it is the last minute before a session close.
//
// The contract's session times come from its instrument record; any record type with the fields
// kind, exchange, dayOpen, dayClose, nightOpen and nightClose can be passed (sessionTimesOf).

#include <cstdint>
#include <cstring>

struct SessionTimes {
    std::int32_t kind = 0;      // 0 stock, 1 stock option (stock-market), 2 futures, 3 futures option
    char exchange[9] = {};      // exchange id
    std::int32_t dayOpen = 0;   // HHMM, 0 or less when not set
    std::int32_t dayClose = 0;
    std::int32_t nightOpen = 0;
    std::int32_t nightClose = 0;
};

template <class Info>
SessionTimes sessionTimesOf(const Info& info) {
    SessionTimes s;
    s.kind = static_cast<std::int32_t>(info.kind);
    std::strncpy(s.exchange, info.exchange, sizeof(s.exchange) - 1);
    s.dayOpen = info.dayOpen;
    s.dayClose = info.dayClose;
    s.nightOpen = info.nightOpen;
    s.nightClose = info.nightClose;
    return s;
}

// hhmmss = hour * 10000 + minute * 100 + second of the current China time (UTC for kind 7).
bool isExchangeSessionTime(const SessionTimes& info, int hhmmss);
// Whether hhmm is a last minute before a session close; false for null.
bool isClosingMinuteAt(const SessionTimes* info, int hhmm);
// isClosingMinuteAt with the current hour * 100 + minute at `offset`.
bool isSessionClosingMinute(const SessionTimes* info, int offset);
// Whether the current China time lies in the trading hours of an exchange kind.
bool isTradingHoursNow(int exchangeKind);
// The same at a given weekday (Sunday 0) and hhmm of China time.
bool isTradingHoursAt(int exchangeKind, int weekday, int hhmm);

// Whether a tick time (epoch seconds) lies outside a product's trading hours, read as the wall clock
// at `zoneOffset` seconds: after the day close (HHMM, 1500 when 0 or less) and before the 20:55 night
// auction, or outside the night session (`nightClose` 900 or more closes before midnight, 1 to 899
// after it, 0 or less: none) and before the morning open (09:25 for CFFEX, else 08:58). Seconds are
// ignored; the open, close and night-close minutes are inside.
bool isOutsideTradingSession(std::int64_t time, bool cffex, int dayClose, int nightClose, int zoneOffset);

// Forms taking an instrument record directly.
template <class Info>
bool isExchangeSessionTime(const Info* info, int hhmmss) {
    return info != nullptr && isExchangeSessionTime(sessionTimesOf(*info), hhmmss);
}
template <class Info>
bool isClosingMinuteAt(const Info* info, int hhmm) {
    if (info == nullptr) return false;
    const SessionTimes s = sessionTimesOf(*info);
    return isClosingMinuteAt(&s, hhmm);
}
template <class Info>
bool isSessionClosingMinute(const Info* info, int offset) {
    if (info == nullptr) return false;
    const SessionTimes s = sessionTimesOf(*info);
    return isSessionClosingMinute(&s, offset);
}

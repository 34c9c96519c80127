/*
 * Answers whether a clock reading falls inside trading hours or in the last minute before a close,
 * by comparing packed HHMM or HHMMSS integers. Most of the work is done on a time the caller
 * passes in; isSessionClosingMinute and isTradingHoursNow read the clock, break it down at a zone
 * offset and hand the result to the matching At function. Nothing here keeps state between calls.
 */
#include "core/trading_session.h"

#include "core/china_time.h"

namespace {

// The minute before a close time given as HHMM (1500 -> 1459, 0100 -> 0059).
int minuteBefore(int hhmm) noexcept {
    // Counting in minutes of the day makes the borrow across an hour come out right. 0000 gives
    // -1, which wraps to 1439 and so to 2359.
    int minutes = (hhmm / 100) * 60 + hhmm % 100 - 1;
    if (minutes < 0) minutes += 24 * 60;
    return (minutes / 60) * 100 + minutes % 60;
}

bool startsWith(const char* text, const char* prefix) noexcept {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool inRange(int value, int low, int high) noexcept { return value >= low && value <= high; }

}  // namespace

bool isExchangeSessionTime(const SessionTimes& info, int t) {
    const int open = info.dayOpen > 0 ? info.dayOpen : 900;
    const int close = info.dayClose > 0 ? info.dayClose : 1515;
    const char* exchange = info.exchange;
    if (startsWith(exchange, "CFFEX") || std::strcmp(exchange, "SSE") == 0 || std::strcmp(exchange, "SZSE") == 0) {
        // The ends are exclusive here, so 113000 is already outside; on the other exchanges a day
        // close of 1500 still has 150000 inside.
        return (open * 100 <= t && t < 113000) || (130000 <= t && t < close * 100);
    }
    const bool day = (open * 100 <= t && t < 101500) || (103000 <= t && t <= 112999) || (133000 <= t && t <= close * 100);
    if (info.nightOpen <= 0) return day;
    if (day) return true;
    if (info.nightClose == 2300) return info.nightOpen * 100 <= t && t <= 230000;
    // A session that runs past midnight has two parts: nightOpen 2100 with nightClose 230 accepts
    // 210000 to 235959 and 0 to 23000.
    return (info.nightOpen * 100 <= t && t <= 235959) || (0 <= t && t <= info.nightClose * 100);
}

bool isClosingMinuteAt(const SessionTimes* info, int hhmm) {
    if (info == nullptr) return false;
    if (info->kind == 2 || info->kind == 3) {
        const int lastDay = info->dayClose > 0 ? minuteBefore(info->dayClose) : 1459;
        if (std::strcmp(info->exchange, "CFFEX") == 0) return hhmm == 1129 || hhmm == lastDay;
        // These minutes count whatever the contract's own night close is; the next line adds that
        // one, for example 230 -> 229.
        if (hhmm == 914 || hhmm == 1129 || hhmm == lastDay || hhmm == 2259) return true;
        return info->nightClose > 0 && hhmm == minuteBefore(info->nightClose);
    }
    if (info->kind == 0 || info->kind == 1) return hhmm == 1129 || inRange(hhmm, 1455, 1499);
    return false;
}

bool isSessionClosingMinute(const SessionTimes* info, int offset) {
    ZoneTime z{};
    if (!breakDownAtZone(nowSeconds(), offset, &z)) return false;
    return isClosingMinuteAt(info, z.hour * 100 + z.minute);
}

bool isTradingHoursAt(int kind, int weekday, int hhmm) {
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 4: {
            const bool daySessions = inRange(hhmm, 900, 1130) || inRange(hhmm, 1300, 1515) || inRange(hhmm, 2100, 2359);
            const bool afterMidnight = inRange(hhmm, 0, 230);  // the night session of the day before
            // Monday has no hours after midnight because no session starts on Sunday evening,
            // while Saturday has just the tail of Friday's.
            if (weekday == 1) return daySessions;
            if (weekday >= 2 && weekday <= 5) return daySessions || afterMidnight;
            if (weekday == 6) return afterMidnight;
            return false;
        }
        case 3:  // stock options: weekdays only
            return weekday >= 1 && weekday <= 5 && (inRange(hhmm, 930, 1129) || inRange(hhmm, 1300, 1459));
        default: return false;
    }
}

bool isOutsideTradingSession(std::int64_t time, bool cffex, int dayClose, int nightClose, int zoneOffset) {
    ZoneTime z{};
    if (!breakDownAtZone(time, zoneOffset, &z)) return false;
    const int hm = z.hour * 100 + z.minute;
    const int open = cffex ? 925 : 858;
    const int close = dayClose > 0 ? dayClose : 1500;
    // Past this line hm is at most the day close or at least 2055, and the night tests rely on
    // that. With nightClose 2300, 2301 is outside; with 230, 2330 is inside and 231 outside.
    if (close < hm && hm < 2055) return true;
    if (nightClose >= 900) return hm > nightClose || hm < open;
    if (nightClose > 0) return nightClose < hm && hm < open;
    return hm >= 2055 || hm < open;
}

bool isTradingHoursNow(int kind) {
    // Weekday and time of day from one reading of the clock, so a call at midnight cannot mix days.
    ZoneTime z{};
    if (!breakDownAtZone(nowSeconds(), kChinaZoneOffset, &z)) return false;
    return isTradingHoursAt(kind, z.weekday, z.hour * 100 + z.minute);
}

/*
 * Turns a moment into the key of its bar by editing wall-clock fields and converting them back to
 * a time. The time is broken down at the zone offset, pre-open ticks may be folded into the open,
 * the closing minute is tested, and the period's case then rounds the fields. Rounding may leave
 * second 60 or day 0, and the code relies on makeTimeAtZone to carry these.
 */
#include "chart/engine/series/bar_periods.h"

#include "core/china_time.h"

namespace tillerbay {
namespace {

struct WallFields {
    int year, month, day, hour, minute, second;
    int hm() const noexcept { return hour * 100 + minute; }
};

void roundUp(int& field, int step) noexcept {
    // Exact multiples stay: with step 5, 11 becomes 15 and 10 stays 10. The result can reach 60,
    // as 58 does.
    if (field % step != 0) field = (field / step + 1) * step;
}

bool isQuarter(int s) noexcept { return s == 0 || s == 15 || s == 30 || s == 45; }

// The minute just before a session break or close, in which ticks stay in the closing bar.
bool isClosingMinute(int hm, bool sessionMode, bool cffex, std::int32_t dayClose, std::int32_t nightClose) noexcept {
    if (sessionMode && cffex) return hm == 1130 || hm == (dayClose > 0 ? dayClose : 1500);
    if (sessionMode) {
        return hm == 1015 || hm == 1130 || (dayClose > 0 && hm == dayClose) || (nightClose > 0 && hm == nightClose);
    }
    return (hm == 1015 && !cffex) || hm == 1130 || hm == 1500 || (hm == 1515 && cffex) || hm == 2300 || hm == 230;
}

bool isSessionOpenMinute(int hm, bool cffex) noexcept {
    return hm == 900 || hm == 1030 || hm == 1300 || hm == 1330 || hm == 2100 || (cffex && hm == 930);
}

// Ticks of the auction minutes before an open count as the open's first second.
void foldPreOpen(WallFields& w, bool cffex) noexcept {
    const int hm = w.hm();
    // An hour of -1 means no auction window matched; 08:59:30 off CFFEX becomes 09:00:00.
    int hour = -1;
    int minute = 0;
    if (cffex && hm >= 925 && hm <= 929) hour = 9, minute = 30;
    else if (!cffex && hm >= 858 && hm <= 859) hour = 9;
    else if (hm >= 2058 && hm <= 2059) hour = 21;
    else if (hm >= 1258 && hm <= 1259) hour = 13;
    if (hour < 0) return;
    w.hour = hour;
    w.minute = minute;
    w.second = 0;
}

}  // namespace

std::int32_t computeBarTime(std::int64_t time, std::int32_t period, bool tickMode, bool sessionMode, bool cffex,
                            std::int32_t dayClose, std::int32_t nightClose, std::int32_t timeZoneOffset) {
    ZoneTime zone{};
    if (!breakDownAtZone(time, timeZoneOffset, &zone)) return static_cast<std::int32_t>(time);
    return computeBarTimeAt(zone, period, tickMode, sessionMode, cffex, dayClose, nightClose, timeZoneOffset);
}

std::int32_t computeBarTimeAt(const ZoneTime& zone, std::int32_t period, bool tickMode, bool sessionMode, bool cffex,
                              std::int32_t dayClose, std::int32_t nightClose, std::int32_t timeZoneOffset) {
    WallFields w{zone.year, zone.month, zone.day, zone.hour, zone.minute, zone.second};
    // Folding comes before hm is read, so the closing test and the period cases see the folded
    // time.
    if (sessionMode && tickMode) foldPreOpen(w, cffex);
    const int hm = w.hm();
    const bool atClose = isClosingMinute(hm, sessionMode, cffex, dayClose, nightClose);

    switch (period) {
    case PERIOD_S5:
        // The extra second moves a boundary tick into the next bar: second 10 becomes 11, then 15.
        if (sessionMode ? (tickMode && !atClose) : !(atClose && w.second == 0)) ++w.second;
        roundUp(w.second, 5);
        break;
    case PERIOD_S10:
        ++w.second;
        roundUp(w.second, 10);
        break;
    case PERIOD_S15:
        // Under the session rules a second on a quarter keeps its key, so 15 stays 15; without
        // them a live tick at 15 goes to 30.
        if (sessionMode) {
            if (tickMode && !atClose && !isQuarter(w.second)) ++w.second;
        } else if (!(atClose && w.second == 0) && (tickMode || !isQuarter(w.second))) {
            ++w.second;
        }
        roundUp(w.second, 15);
        break;
    case PERIOD_S30:
        ++w.second;
        roundUp(w.second, 30);
        break;
    case PERIOD_M1:
        if (tickMode) {
            bool step;
            // Off CFFEX, exactly 00:00:00 stays in the bar that closes at midnight.
            if (sessionMode) step = !atClose && !(!cffex && hm == 0 && w.second == 0);
            else step = isSessionOpenMinute(hm, cffex) || (w.second != 0 && !atClose);
            if (step) ++w.minute;
        }
        w.second = 0;
        break;
    case PERIOD_M3:
    case PERIOD_M5:
    case PERIOD_M10:
    case PERIOD_M15:
    case PERIOD_M30: {
        // Indexed by the distance from PERIOD_M3, so the table must follow the order of the period
        // codes.
        static constexpr int kMinutes[] = {3, 5, 10, 15, 30};
        // For 5-minute bars a tick at 09:05:00 steps to minute 6 and rounds to 09:10, while one at
        // 11:30 stays in the 11:30 bar.
        if (tickMode && !atClose) ++w.minute;
        roundUp(w.minute, kMinutes[period - PERIOD_M3]);
        w.second = 0;
        break;
    }
    case PERIOD_H1:
        if (sessionMode) {
            w.minute = 0;
        } else {
            if (tickMode && !atClose) ++w.minute;
            roundUp(w.minute, 60);
        }
        w.second = 0;
        break;
    case PERIOD_H2:
    case PERIOD_H3:
    case PERIOD_H4: {
        // PERIOD_H4 gives 15 - 13 + 2 = 4, so 10:30 falls in the bar keyed 08:00.
        const int hours = period - PERIOD_H2 + 2;
        w.hour = w.hour / hours * hours;
        w.minute = w.second = 0;
        break;
    }
    case PERIOD_DAY:
        w.hour = w.minute = w.second = 0;
        break;
    case PERIOD_WEEK:
        // Weekdays count from Sunday as 0, so Wednesday (3) goes back 2 days and Sunday 6.
        w.day -= (zone.weekday + 6) % 7;  // back to Monday
        w.hour = w.minute = w.second = 0;
        break;
    case PERIOD_MONTH:
        w.day = 1;
        w.hour = w.minute = w.second = 0;
        break;
    case PERIOD_YEAR:
        w.month = 1;
        w.day = 1;
        w.hour = w.minute = w.second = 0;
        break;
    default:  // ticks, seconds and unknown codes keep the (folded) time
        break;
    }
    return static_cast<std::int32_t>(
        makeTimeAtZone(w.year, w.month, w.day, w.hour, w.minute, w.second, timeZoneOffset));
}

}  // namespace tillerbay

/*
 * Converts between instants and wall-clock fields with its own integer calendar arithmetic, so the
 * machine's zone has no influence. Going down, the offset is added and the sum is split into days
 * and seconds; going up, the fields are counted into seconds and the offset is subtracted. The
 * formatting functions share the downward path and differ in layout and buffer. The clock is read
 * in only two places, so functions that are given an instant depend on their arguments alone.
 */
#include "core/china_time.h"

#include <cstdio>
#include <cstring>

#include "platform/os/clock.h"

namespace {

constexpr std::int64_t kDay = 86400;

// Rounds toward minus infinity where C++ division rounds toward zero: -1 / 86400 gives -1, not 0.
// This keeps remainders non-negative for dates before the epoch.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) noexcept {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula free of leap-year cases.
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // Day of the year counted from 1 March as 0; 1 January gives (153 * 10 + 2) / 5 = 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146,097 days. For 1970-01-01 the sum is 4 * 146097 + 135080 =
    // 719468, so the result is 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) noexcept {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Removes the leap days before dividing by 365. The last term matters on the era's final day:
    // 146096 would otherwise give year 400 instead of 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Breaks t down in China time for the formatting functions: false for a negative instant.
bool chinaFields(std::int64_t t, ZoneTime& z) noexcept {
    // The test on t is stricter than breakDownAtZone, which would accept -28800 to -1 as the first
    // eight hours of 1970 in China.
    return t >= 0 && breakDownAtZone(t, kChinaZoneOffset, &z);
}

// Reads up to `count` leading digits as a number (like atoi over that span).
int digits(const char* s, std::size_t count) noexcept {
    int value = 0;
    // Stops at the terminator as at any other non-digit, and gives 0 when no digit leads.
    for (std::size_t i = 0; i < count && s[i] >= '0' && s[i] <= '9'; ++i) value = value * 10 + (s[i] - '0');
    return value;
}

}  // namespace

bool breakDownAtZone(std::int64_t t, std::int64_t offset, ZoneTime* out) {
    const std::int64_t local = t + offset;
    // On failure the output is left untouched. Past this check local is non-negative, so plain
    // division and remainder are enough.
    if (local < 0 || out == nullptr) return false;
    const std::int64_t days = local / kDay;
    const std::int64_t secs = local % kDay;
    civilFromDays(days, out->year, out->month, out->day);
    out->hour = static_cast<int>(secs / 3600);
    out->minute = static_cast<int>(secs / 60 % 60);
    out->second = static_cast<int>(secs % 60);
    out->weekday = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday
    return true;
}

std::int64_t nowSeconds() { return platform::os::wallClockMs() / 1000; }

int getLocalTimeOfDay(LocalTimeOfDay* out) {
    // The wall clock read in the machine's zone and turned back with the same zone is the instant.
    const std::int64_t ms = platform::os::wallClockMs();
    if (out != nullptr) {
        // Flooring keeps the remainder within 0 to 999 ms; 1234 ms becomes 1 second and 234,000
        // microseconds.
        out->seconds = floorDiv(ms, 1000);
        out->microseconds = static_cast<std::int32_t>((ms - out->seconds * 1000) * 1000);
    }
    return 0;
}

const char* nowBeijingText() {
    thread_local char text[24];
    LocalTimeOfDay now{};
    getLocalTimeOfDay(&now);
    ZoneTime z{};
    if (!breakDownAtZone(now.seconds, kChinaZoneOffset, &z)) {
        text[0] = '\0';
        return text;
    }
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", z.year, z.month, z.day, z.hour, z.minute,
                  z.second);
    return text;
}

const char* formatDateTime(std::int32_t t) {
    thread_local char text[32];
    ZoneTime z{};
    if (!chinaFields(t, z)) return text[0] = '\0', text;
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", z.year, z.month, z.day, z.hour, z.minute,
                  z.second);
    return text;
}

const char* formatDate(std::int32_t t) {
    thread_local char text[16];
    return formatDateInto(t, text);
}

char* formatDateInto(std::int32_t t, char out[11]) {
    ZoneTime z{};
    if (!chinaFields(t, z)) return out[0] = '\0', out;
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", z.year, z.month, z.day);
    // A 32-bit instant ends in 2038, so the year has four digits and the date exactly ten
    // characters.
    std::memcpy(out, text, 10);
    out[10] = '\0';
    return out;
}

const char* formatMonthDayTime(std::int64_t t) {
    thread_local char text[24];
    ZoneTime z{};
    if (!chinaFields(t, z)) return text[0] = '\0', text;
    std::snprintf(text, sizeof(text), "%02d-%02d %02d:%02d:%02d", z.month, z.day, z.hour, z.minute, z.second);
    return text;
}

const char* formatCompactDateTime(std::int32_t t) {
    thread_local char text[24];
    ZoneTime z{};
    if (!chinaFields(t, z)) return text[0] = '\0', text;
    std::snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d", z.year, z.month, z.day, z.hour, z.minute,
                  z.second);
    return text;
}

const char* formatDateYYYYMMDD(std::int32_t t) {
    thread_local char text[16];
    ZoneTime z{};
    // The result can be ignored because the clamped instant is never negative; a negative t prints
    // 19700101.
    chinaFields(t < 0 ? 0 : t, z);
    std::snprintf(text, sizeof(text), "%04d%02d%02d", z.year, z.month, z.day);
    return text;
}

const char* formatTimeOfDay(std::int64_t t) {
    thread_local char text[16];
    ZoneTime z{};
    if (!chinaFields(t, z)) return text[0] = '\0', text;
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", z.hour, z.minute, z.second);
    return text;
}

std::int64_t makeTimeAtZone(int year, int month, int day, int hour, int minute, int second, std::int64_t offset) {
    // Months outside 1..12 carry into the year, like the C library's normalisation.
    std::int64_t y = year;
    std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
    // Month 0 becomes December of the year before and month 13 January of the year after. The year
    // must be adjusted first, while m0 still holds the uncarried month.
    y += floorDiv(m0, 12);
    m0 -= floorDiv(m0, 12) * 12;
    // Days are added to the first of the month, so 31 February of a common year becomes 3 March.
    const std::int64_t days = daysFromCivil(y, static_cast<int>(m0 + 1), 1) + (day - 1);
    return days * kDay + static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 + second -
           offset;
}

std::int64_t parseCompactDate(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    const std::size_t n = std::strlen(text);
    int year = 0, month = 0, day = 0;
    if (n == 8) {
        year = digits(text, 4);
        month = digits(text + 4, 2);
        day = digits(text + 6, 2);
    } else if (n == 6) {
        // Six characters mean a one-digit month and a one-digit day: "202412" is 2 January 2024,
        // not December.
        year = digits(text, 4);
        month = digits(text + 4, 1);
        day = digits(text + 5, 1);
    } else {
        return -1 - kChinaZoneOffset;
    }
    // A date the platform cannot turn into an instant (before 1970) is the invalid instant -1.
    std::int64_t utc = makeTimeAtZone(year, month, day, 0, 0, 0, 0);
    // Checked before the zone shift, because a valid 1970-01-01 gives 0 here and turns negative
    // only after it.
    if (utc < 0) utc = -1;
    return utc - kChinaZoneOffset;
}

std::int64_t parseIsoDateAtZone(const char* text, int offset) {
    // Only the first ten characters count and the separators are not checked, so "2024/03/05"
    // reads like "2024-03-05".
    if (text == nullptr || ::strnlen(text, 10) < 10) return -1;
    return makeTimeAtZone(digits(text, 4), digits(text + 5, 2), digits(text + 8, 2), 0, 0, 0, offset);
}

std::int64_t floorToHour(std::int64_t t, int offset) {
    const std::int64_t local = t + offset;
    if (local < 0) return -1;
    // The remainder comes from local time but is taken off t, so the result is an instant. With
    // offset 19800, t = 3600 is 06:30 local and gives 1800, which is 06:00.
    return t - local % 3600;
}

std::int64_t fourWeeksBackMondayAt(std::int64_t now, int offset) {
    ZoneTime z{};
    if (!breakDownAtZone(now, offset, &z)) return now;
    const std::int64_t today = (now + offset) / kDay;
    const int sinceMonday = (z.weekday + 6) % 7;  // Sunday counts back six days
    // On a Wednesday this goes back 2 + 28 days. A now that cannot be broken down has already been
    // returned unchanged.
    return (today - sinceMonday - 28) * kDay - offset;
}

std::int64_t fourWeeksBackMonday(int offset) { return fourWeeksBackMondayAt(nowSeconds(), offset); }

std::int64_t nextOccurrenceOfHhmm(std::int64_t now, int hhmm, int offset) {
    if (hhmm < 0 || hhmm / 100 > 23 || hhmm % 100 > 59) return 0;
    const std::int64_t day = floorDiv(now + offset, kDay);
    // 930 adds 9 * 3600 + 30 * 60 = 34200 seconds to local midnight.
    std::int64_t candidate = day * kDay + (hhmm / 100) * 3600 + (hhmm % 100) * 60 - offset;
    // Equality also moves on a day, which keeps the result strictly later. One day is enough
    // because the candidate lies in the current local day.
    if (candidate <= now) candidate += kDay;
    return candidate;
}

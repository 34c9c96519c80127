/*
 * Turns calendar dates into day numbers and back with integer arithmetic alone, so adding days or
 * finding a weekday becomes an addition or a remainder. The YYYYMMDD helpers unpack the date, go
 * through the day number and pack the result again. Only the text function asks the machine for
 * its zone offset, and it then uses the same conversion.
 */
#include "app/civil_date.h"

#include <cstdio>

#include "platform/os/clock.h"

// Years are counted from March, so the leap day comes last and one formula gives the days before
// each month. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 -
// 719468 gives 0.
std::int64_t daysFromCivil(int year, int month, int day) noexcept {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t days, int* year, int* month, int* day) noexcept {
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (m <= 2));
    *month = m;
    *day = d;
}

std::int64_t daysFromYmd(int ymd) noexcept { return daysFromCivil(ymd / 10000, ymd / 100 % 100, ymd % 100); }

int ymdFromDays(std::int64_t days) noexcept {
    int y = 0, m = 0, d = 0;
    civilFromDays(days, &y, &m, &d);
    return y * 10000 + m * 100 + d;
}

int addDaysYmd(int ymd, int days) noexcept { return ymdFromDays(daysFromYmd(ymd) + days); }

int weekdayOfYmd(int ymd) noexcept {
    const std::int64_t days = daysFromYmd(ymd);
    // The inner remainder can be as low as -6, and adding 10 makes it positive: day -1 gives 9 % 7
    // = 2, a Wednesday.
    return static_cast<int>(((days % 7) + 10) % 7);  // 1970-01-01 was a Thursday (3)
}

int previousWeekday(int ymd) noexcept {
    int day = addDaysYmd(ymd, -1);
    for (int i = 0; i < 3 && weekdayOfYmd(day) >= 5; ++i) day = addDaysYmd(day, -1);
    return day;
}

std::string localDateTimeText(std::int64_t epochMs, bool millis) {
    std::int64_t seconds = epochMs / 1000, ms = epochMs % 1000;
    // Division truncates toward zero, so an instant before 1970 borrows a second: -1 ms becomes
    // second -1 and 999 ms.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const std::int64_t wall = seconds + platform::os::localZoneOffsetSeconds(seconds);
    std::int64_t days = wall / 86400, secs = wall % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int y = 0, m = 0, d = 0;
    civilFromDays(days, &y, &m, &d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, static_cast<int>(secs / 3600),
                  static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
    std::string out(buf);
    if (millis) {
        std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(ms));
        out += buf;
    }
    return out;
}

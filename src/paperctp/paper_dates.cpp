/*
 * Converts between yyyymmdd values, day numbers, OLE dates and text by plain arithmetic. OLE
 * moments pass through a count of 100-nanosecond units since 1601 and are moved to 1970 by a fixed
 * number of days before the calendar day or weekday is taken. Functions that take an OLE date to
 * format or test, or separate calendar fields, check their range first; the two day-number
 * conversions check nothing.
 */
#include "paperctp/paper_dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/os/clock.h"

namespace paperCTP {

namespace {

constexpr int64_t kFileTimeUnitsPerDay = 864000000000LL;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeDaysTo1970 = 134774;

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

}  // namespace

int64_t ymdToDayNumber(int ymd) noexcept {
  int64_t d = ymd % 100;
  int64_t m = (ymd / 100) % 100;
  int64_t y = ymd / 10000;
  // Years are counted from March so that the leap day falls at the end; January and February
  // belong to the year before. 19700101 gives y 1969, era 4, yoe 369 and doy 306, so 584388 +
  // 135080 - 719468 is day 0.
  if (m < 3) y -= 1;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m < 3 ? 9 : -3)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int dayNumberToYmd(int64_t n) noexcept {
  const int64_t z = n + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = era * 400 + yoe + (month < 3 ? 1 : 0);
  return static_cast<int>(year * 10000 + month * 100 + day);
}

std::string formatOleDate(double date, const char* format) {
  // Half a second (1/172800 day) is added because the integer steps below cut instead of rounding.
  const double units = (date + 1.0 / 172800.0 + kOleFileTimeDays) * static_cast<double>(kFileTimeUnitsPerDay);
  // Written as a negation so that NaN is refused together with moments before 1601.
  if (!(units >= 0) || !format) return std::string();
  const int64_t fileTime = static_cast<int64_t>(units);
  const int64_t seconds = fileTime / 10000000;
  const int64_t day1970 = seconds / 86400 - kFileTimeDaysTo1970;
  const int64_t secOfDay = seconds % 86400;
  const int ymd = dayNumberToYmd(day1970);
  std::tm tm{};
  tm.tm_sec = static_cast<int>(secOfDay % 60);
  tm.tm_min = static_cast<int>(secOfDay / 60 % 60);
  tm.tm_hour = static_cast<int>(secOfDay / 3600);
  tm.tm_mday = ymd % 100;
  tm.tm_mon = ymd / 100 % 100 - 1;
  tm.tm_year = ymd / 10000 - 1900;
  // Day 0 was a Thursday, hence + 4. The second modulo keeps days before 1970 in 0..6: day -5
  // gives -1, then 6, a Saturday.
  tm.tm_wday = static_cast<int>(((day1970 + 4) % 7 + 7) % 7);
  char buffer[128];
  const size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
  return std::string(buffer, n);
}

double systemTimeToOleDate(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) noexcept {
  // The month is tested before the day because daysInMonth uses it as a table index.
  if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    return -kOleFileTimeDays;
  }
  const int64_t day1970 = ymdToDayNumber(year * 10000 + month * 100 + day);
  const int64_t ms = ((day1970 + kFileTimeDaysTo1970) * 86400 + hour * 3600 + minute * 60 + second) * 1000LL +
                     millisecond;
  return static_cast<double>(ms) * 10000.0 / static_cast<double>(kFileTimeUnitsPerDay) - kOleFileTimeDays;
}

bool isWeekday(double date) noexcept {
  const double units = (date + kOleFileTimeDays) * static_cast<double>(kFileTimeUnitsPerDay);
  if (!(units >= 0)) return false;
  const int64_t day1970 = static_cast<int64_t>(units) / kFileTimeUnitsPerDay - kFileTimeDaysTo1970;
  const int64_t wday = ((day1970 + 4) % 7 + 7) % 7;
  return wday >= 1 && wday <= 5;
}

int cachedLocalTime() noexcept { return 8; }

bool exceedsTolerance(double value, double tolerance) noexcept { return !(tolerance > std::fabs(value)); }

double oleDateFromEpochMs(int64_t epochMs) noexcept {
  // 28800000 ms are the eight hours of China time: instant 0 becomes 25569.333, 08:00 on
  // 1970-01-01.
  return static_cast<double>(epochMs + 28800000LL) / 86400000.0 + kOleEpochDay;
}

double chinaNowOleDate() noexcept { return oleDateFromEpochMs(platform::os::wallClockMs()); }

}  // namespace paperCTP

#pragma once
// Calendar arithmetic of the paper CTP. Its times are OLE automation dates: a double counting days
// since 1899-12-30 00:00, the fraction being the time of day, in China time (the business time of the
// whole program, whatever the machine's zone). Day numbers count days from 1970-01-01 (day 0) in the
// proleptic Gregorian calendar.

#include <cstdint>
#include <string>

namespace paperCTP {

// Day number of a yyyymmdd value. Day and month are not checked: day 0 of a month is the last day of
// the month before.
int64_t ymdToDayNumber(int ymd) noexcept;
int dayNumberToYmd(int64_t dayNumber) noexcept;

// Days between 1601-01-01 and 1899-12-30: an invalid calendar date gives -kOleFileTimeDays.
inline constexpr double kOleFileTimeDays = 109205.0;
// OLE date of 1970-01-01 00:00.
inline constexpr double kOleEpochDay = 25569.0;

// The OLE date rounded to the nearest second and formatted with strftime rules (day-of-year and
// daylight-saving members are not filled); at most 127 characters.
std::string formatOleDate(double date, const char* format);
// The OLE date of a calendar moment; an invalid date gives -109205 (1601-01-01).
double systemTimeToOleDate(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) noexcept;
// Monday to Friday; the time of day is ignored and there is no holiday calendar.
bool isWeekday(double date) noexcept;
inline constexpr double makeDateSpan(int days, int hours) noexcept { return days + hours / 24.0; }
// The whole-hour offset of the paper CTP's local time from UTC: always China time, 8.
int cachedLocalTime() noexcept;
inline int localUtcOffsetHours() noexcept { return cachedLocalTime(); }
// False only when the tolerance is greater than the magnitude of the value (NaN gives true).
bool exceedsTolerance(double value, double tolerance) noexcept;

// China-time OLE date of an instant given in milliseconds since 1970 (UTC).
double oleDateFromEpochMs(int64_t epochMs) noexcept;
// The current China time as an OLE date (millisecond resolution).
double chinaNowOleDate() noexcept;

}  // namespace paperCTP

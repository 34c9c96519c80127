#pragma once
// Proleptic Gregorian calendar arithmetic on day numbers (days since 1970-01-01), independent of the
// machine's time zone, and the YYYYMMDD date helpers built on it.

#include <cstdint>
#include <string>

std::int64_t daysFromCivil(int year, int month, int day) noexcept;
void civilFromDays(std::int64_t days, int* year, int* month, int* day) noexcept;

// YYYYMMDD <-> day number.
std::int64_t daysFromYmd(int ymd) noexcept;
int ymdFromDays(std::int64_t days) noexcept;

// The date `days` later (earlier for a negative count).
int addDaysYmd(int ymd, int days) noexcept;
// 0 Monday ... 6 Sunday.
int weekdayOfYmd(int ymd) noexcept;
// The day before, and further back while that day is a Saturday or a Sunday.
int previousWeekday(int ymd) noexcept;

// The machine's local wall-clock time of an instant (milliseconds since 1970) as
// "YYYY-MM-DD HH:MM:SS", with ".mmm" appended when `millis` is set.
std::string localDateTimeText(std::int64_t epochMs, bool millis);

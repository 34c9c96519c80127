#pragma once
// Time to expiry in trading days of the Chinese exchanges: weekdays that are not market closures,
// over 252 a year.
//
// The closures table (`marketHolidays`) is a data file shipped with the program,
// data/market_holidays.txt under the program root, read on first use (or given by
// loadMarketHolidaysFile), so a new year's closures need no rebuild. A date past the table's last
// year counts whenever it is a weekday; such a count is traced.
//
// Dates are int32 yyyymmdd; times are int64 epoch seconds, mapped to their calendar day in UTC+8.
// Safe from every thread: a loaded table is immutable and published whole.

#include <cstdint>
#include <span>
#include <string>

namespace options {

inline constexpr double kTradingDaysPerYear = 252.0;

// The current closures table, ascending (loads the shipped file on first use).
std::span<const std::int32_t> marketHolidays();
// True when the date is in the closures table.
bool isMarketHoliday(std::int32_t ymd);

// Parses a closures file: one yyyymmdd a line, blank lines and lines starting with "#" ignored,
// strictly ascending valid dates. On success the table replaces the current one; on failure the
// current table stays and `error` (when given) names the file, the line and the fault.
bool loadMarketHolidaysFile(const std::string& path, std::string* error);
// The path of the shipped file under the program root.
std::string defaultMarketHolidaysPath();

// Trading days in (fromYmd, toYmd] over 252; 0 when toYmd is not after fromYmd.
double tradingYearFraction(std::int32_t fromYmd, std::int32_t toYmd);
// The year fraction between two times; half a trading day (1/504) when no trading day lies between
// them but fromTime < toTime, 0 when toTime <= fromTime.
double yearFractionToExpiry(std::int64_t fromTime, std::int64_t toTime);

// The calendar day of a time in UTC+8.
std::int32_t ymdOfTime(std::int64_t t);
// The latest weekday before `ymd`, at most `maxDaysBack` days back, that is not a closure; `ymd`
// itself when there is none.
std::int32_t previousTradingDay(std::int32_t ymd, int maxDaysBack = 30);

}  // namespace options

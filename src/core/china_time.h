#pragma once
// Business time: China time, UTC + 28,800 s, whatever the machine's zone. Instants are seconds since
// 1970-01-01 00:00 UTC. Broken-down times are turned back into instants as UTC at the given offset,
// never through the machine's zone.
//
// The formatting functions return a thread-local buffer of their own, valid until the same function
// is called again on the same thread. A negative instant (one the platform cannot break down) gives
// the empty text.

#include <cstdint>

inline constexpr int kChinaZoneOffset = 28800;

struct LocalTimeOfDay {
    std::int64_t seconds;       // instant
    std::int32_t microseconds;  // a multiple of 1,000
};

// Reads the wall clock to the millisecond. Returns 0.
int getLocalTimeOfDay(LocalTimeOfDay* out);

// The current China time "%Y-%m-%d %H:%M:%S" (the stamp of every back-end log line).
const char* nowBeijingText();

const char* formatDateTime(std::int32_t t);         // YYYY-MM-DD HH:MM:SS
const char* formatDate(std::int32_t t);             // YYYY-MM-DD
char* formatDateInto(std::int32_t t, char out[11]);  // YYYY-MM-DD into the caller's buffer
const char* formatMonthDayTime(std::int64_t t);     // MM-DD HH:MM:SS (notice times are 64-bit)
const char* formatCompactDateTime(std::int32_t t);  // YYYYMMDDHHMMSS
const char* formatDateYYYYMMDD(std::int32_t t);     // YYYYMMDD; a negative t counts as 0
const char* formatTimeOfDay(std::int64_t t);        // HH:MM:SS

// 00:00 China time of a date "YYYYMMDD" or "YYYYMD"; 0 for an empty text (or null), -28,801 for any
// other length.
std::int64_t parseCompactDate(const char* text);
// 00:00 at `offset` of the date in characters 0-3, 5-6, 8-9 ("YYYY-MM-DD"); -1 for null or shorter.
std::int64_t parseIsoDateAtZone(const char* text, int offset);
// The instant of a wall time at `offset` (fields may run over, as with timegm).
std::int64_t makeTimeAtZone(int year, int month, int day, int hour, int minute, int second, std::int64_t offset);
// t cut to its whole hour at `offset`, or -1 when t + offset is negative.
std::int64_t floorToHour(std::int64_t t, int offset);
// 00:00 at `offset` of the Monday 28 days before the Monday starting the current week.
std::int64_t fourWeeksBackMonday(int offset);
std::int64_t fourWeeksBackMondayAt(std::int64_t now, int offset);  // the same for a given instant
// The next instant, strictly after `now`, when the wall clock at `offset` shows hh:mm; 0 for an
// hhmm below 0 or with hours above 23 or minutes above 59.
std::int64_t nextOccurrenceOfHhmm(std::int64_t now, int hhmm, int offset);

// Broken-down wall time at an offset (UTC when 0). Helpers of the functions above, for callers that
// need the fields themselves.
struct ZoneTime {
    int year, month, day, hour, minute, second;
    int weekday;  // Sunday 0
};
// False when t + offset is negative.
bool breakDownAtZone(std::int64_t t, std::int64_t offset, ZoneTime* out);
// The current wall clock in seconds (instant).
std::int64_t nowSeconds();

#pragma once
// Clocks: the wall clock (true instant, independent of the machine's time zone) and a steady clock
// for time-outs and intervals.

#include <cstdint>

namespace platform::os {

// Milliseconds since 1970-01-01 00:00 UTC.
std::int64_t wallClockMs() noexcept;
// Microseconds since 1970-01-01 00:00 UTC.
std::int64_t wallClockUs() noexcept;
// Milliseconds of a monotonic clock with an arbitrary origin (never goes back).
std::int64_t steadyMs() noexcept;
// Nanoseconds of the same monotonic clock.
std::int64_t steadyNs() noexcept;
// Processor time used so far by every thread of this process, in nanoseconds.
std::int64_t processCpuNs() noexcept;
// Processor time used so far by the calling thread alone, in nanoseconds.
std::int64_t threadCpuNs() noexcept;

// The machine's own time-zone offset from UTC in seconds at the given instant (east positive).
// Business code never uses it; it exists for the few places that show machine-local time.
std::int64_t localZoneOffsetSeconds(std::int64_t epochSeconds) noexcept;

}  // namespace platform::os

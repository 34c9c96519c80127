/*
 * Folds the seconds and nanoseconds of a POSIX clock reading into one 64-bit count, and looks up
 * the local zone's offset from UTC.
 */
#include "platform/os/clock.h"

#include <ctime>

namespace platform::os {
namespace {

timespec readClock(clockid_t id) noexcept {
    // Zeroed first, so a clock that cannot be read counts as 0.
    timespec ts{};
    clock_gettime(id, &ts);
    return ts;
}

}  // namespace

std::int64_t wallClockMs() noexcept {
    const timespec ts = readClock(CLOCK_REALTIME);
    // The seconds are widened before multiplying, and a part millisecond is dropped: 1 s and
    // 999999999 ns give 1999.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t wallClockUs() noexcept {
    const timespec ts = readClock(CLOCK_REALTIME);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::int64_t steadyMs() noexcept {
    const timespec ts = readClock(CLOCK_MONOTONIC);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t steadyNs() noexcept {
    const timespec ts = readClock(CLOCK_MONOTONIC);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t processCpuNs() noexcept {
    const timespec ts = readClock(CLOCK_PROCESS_CPUTIME_ID);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t threadCpuNs() noexcept {
    const timespec ts = readClock(CLOCK_THREAD_CPUTIME_ID);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t localZoneOffsetSeconds(std::int64_t epochSeconds) noexcept {
    const time_t t = static_cast<time_t>(epochSeconds);
    tm local{};
    // An instant whose year does not fit in tm gives null, reported as offset 0.
    if (localtime_r(&t, &local) == nullptr) return 0;
    // Includes daylight saving time where it is in force at that instant.
    return local.tm_gmtoff;
}

}  // namespace platform::os

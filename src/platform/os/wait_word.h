#pragma once
// Waiting on a 32-bit word without a lock: a thread sleeps while the word holds the value it saw,
// another wakes it after changing the word (the kernel's futex on Linux). A waker with nobody
// asleep costs the caller nothing but its own check; the word itself carries no other state.

#include <atomic>
#include <cstdint>

namespace platform::os {

enum class WordWait : uint8_t {
  Woken,     // a wake-up arrived, or the word no longer held the value when the wait began
  TimedOut,  // the time-out ran out first
};

// Sleeps while the word equals expected, at most timeoutNs (0 or less: returns at once). A wake-up
// that arrives for no reason is reported as Woken; the caller re-checks its own condition.
WordWait waitOnWord(const std::atomic<uint32_t>& word, uint32_t expected, int64_t timeoutNs) noexcept;
// Wakes one / every thread sleeping on the word; the caller changes the word first.
void wakeOneOnWord(const std::atomic<uint32_t>& word) noexcept;
void wakeAllOnWord(const std::atomic<uint32_t>& word) noexcept;

}  // namespace platform::os

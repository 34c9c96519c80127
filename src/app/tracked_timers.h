#pragma once
// Window timers the front end sets are recorded so that the shut-down can kill all of them before it
// tears the windows down. After shut-down has begun (qk_frontend_tasks::stopping) no timer is set.

#include <cstddef>
#include <cstdint>

using TimerWindow = const void*;

// The window system's timer calls; the UI layer installs them.
struct TimerSystem {
  // Returns the timer id the system assigned, or 0.
  uintptr_t (*setTimer)(TimerWindow window, uintptr_t id, uint32_t periodMs) = nullptr;
  void (*killTimer)(TimerWindow window, uintptr_t id) = nullptr;
  // Whether the window still exists; the timers of a destroyed window are forgotten.
  bool (*windowExists)(TimerWindow window) = nullptr;
};
void installTimerSystem(const TimerSystem& system) noexcept;

// Sets the timer and records (window, id) once, forgetting the timers of windows that are gone; 0 when
// refused or the system call failed.
uintptr_t setTrackedTimer(TimerWindow window, uintptr_t id, uint32_t periodMs);
// Kills every recorded timer and empties the list.
void killTrackedTimers();
// The timers recorded for windows that still exist.
std::size_t trackedTimerCount();

/*
 * Sets window timers through installed functions and records them so that one call can kill them
 * all; those functions run with the mutex held, so they must not call back in here.
 */
#include "app/tracked_timers.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "app/frontend_tasks.h"

namespace {

std::mutex g_mutex;
TimerSystem g_system;                                         // guarded by g_mutex
std::vector<std::pair<TimerWindow, uintptr_t>> g_timers;      // guarded by g_mutex

// A destroyed window's timers died with it: they leave the list.
void forgetDestroyedWindowsLocked() {
  // Without this function nothing is forgotten, and the count covers every recorded timer.
  if (g_system.windowExists == nullptr) return;
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [](const auto& t) { return !g_system.windowExists(t.first); }),
                 g_timers.end());
}

}  // namespace

void installTimerSystem(const TimerSystem& system) noexcept {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_system = system;
}

uintptr_t setTrackedTimer(TimerWindow window, uintptr_t id, uint32_t periodMs) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Checked under the mutex: once stopping is set, a racing call has either recorded its timer
  // before killTrackedTimers takes the lock or is refused.
  if (qk_frontend_tasks::stopping.load(std::memory_order_acquire) || g_system.setTimer == nullptr) return 0;
  const uintptr_t assigned = g_system.setTimer(window, id, periodMs);
  if (assigned == 0) return 0;
  forgetDestroyedWindowsLocked();
  const auto entry = std::make_pair(window, assigned);
  // Setting the same window and id again adds no second entry, so each pair is killed once.
  if (std::find(g_timers.begin(), g_timers.end(), entry) == g_timers.end()) g_timers.push_back(entry);
  return assigned;
}

void killTrackedTimers() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const auto& [window, id] : g_timers)
    if (g_system.killTimer) g_system.killTimer(window, id);
  g_timers.clear();
}

std::size_t trackedTimerCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  forgetDestroyedWindowsLocked();
  return g_timers.size();
}

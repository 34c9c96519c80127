#pragma once
// Window timers: WM_TIMER(id) dispatched to the window every `ms` milliseconds, through
// pre-translation like a queued message. UI thread only.

#include "platform/ui/types.h"

namespace platform::ui {

// Starts or replaces the timer `id` of the window; returns id, or 0 for a dead window or id 0.
uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms);
// False when the window has no such timer. A window's timers end with it.
bool KillTimer(HWND h, uintptr_t id);

}  // namespace platform::ui

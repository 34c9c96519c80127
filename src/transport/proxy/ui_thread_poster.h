#pragma once
// The proxy's way onto the UI thread. The UI layer installs a poster at start-up that posts window
// messages to the main frame (or, before it exists, the application's main window); the proxy itself
// never includes the UI layer. Tests install their own poster and drain it.
//
// Message 0xA13 carries a heap copy of a function in lParam: the receiver runs it with
// runPostedUiFunction, which also deletes it. Message 0x700 is the coalesced tick wake-up.

#include <cstddef>
#include <cstdint>
#include <functional>

inline constexpr uint32_t kPostedFunctionMessage = 0xA13;
inline constexpr uint32_t kTickWakeMessage = 0x700;

class UiThreadPoster {
 public:
  virtual ~UiThreadPoster() = default;
  // A live target window exists.
  virtual bool windowExists() const = 0;
  // Posts one message to the target window; false when it was not posted.
  virtual bool post(uint32_t message, uintptr_t wParam, void* lParam) = 0;
  // Whether a window handle given by a tick handler is still a window, and whether it is visible.
  virtual bool isLiveWindow(uintptr_t window) const { return window != 0; }
  virtual bool isVisibleWindow(uintptr_t window) const { return window != 0; }
};

// The poster the proxy uses, or null before start-up installs one. The caller keeps it alive.
void installUiThreadPoster(UiThreadPoster* poster) noexcept;
UiThreadPoster* uiThreadPoster() noexcept;

// Runs and deletes the function a 0xA13 message carries (null does nothing).
void runPostedUiFunction(void* lParam);

// Posts the function to the UI thread (message 0xA13). An empty function is dropped. Until a poster
// with a live window exists, or while posting fails, functions wait in a queue in posting order and
// go out first at the next post or flush: none is dropped. Any thread.
void postUiFunction(std::function<void()> fn);
// Posts the queued functions; the main frame calls it once its window exists. Any thread.
void flushQueuedUiFunctions();
std::size_t queuedUiFunctionCount();
// Posts a bare message (tick wake-ups); false without a live window or when the post fails.
bool postUiMessage(uint32_t message, uintptr_t wParam);

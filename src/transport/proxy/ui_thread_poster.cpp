/*
 * Passes functions to the UI thread as window messages, through one process-wide queue. Even with
 * a live window a new function is queued first and then drained, so it cannot overtake older ones;
 * posting under g_queueMutex keeps that order across threads.
 */
#include "transport/proxy/ui_thread_poster.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "core/trace_print.h"

namespace {

std::atomic<UiThreadPoster*> g_poster{nullptr};
std::mutex g_queueMutex;
std::deque<std::function<void()>> g_queue;  // guarded by g_queueMutex
bool g_failureLogged = false;               // guarded by g_queueMutex

// With g_queueMutex held: posts queued functions in order until one cannot be posted.
void drainLocked() {
  UiThreadPoster* poster = uiThreadPoster();
  if (!poster || !poster->windowExists()) return;
  while (!g_queue.empty()) {
    // The function is moved out of the queue, so a failed post must move it back to the front, or
    // an empty function would stay in its place.
    auto copy = std::make_unique<std::function<void()>>(std::move(g_queue.front()));
    if (!poster->post(kPostedFunctionMessage, 0, copy.get())) {
      g_queue.front() = std::move(*copy);
      // The flag is not reset, so a failed post is logged once per process.
      if (!g_failureLogged) {
        g_failureLogged = true;
        TracePrint("[proxy] post 0xA13 failed; %zu functions kept for the next post\n", g_queue.size());
      }
      return;
    }
    copy.release();  // the receiver owns it now
    g_queue.pop_front();
  }
}

}  // namespace

void installUiThreadPoster(UiThreadPoster* poster) noexcept { g_poster.store(poster, std::memory_order_release); }

UiThreadPoster* uiThreadPoster() noexcept { return g_poster.load(std::memory_order_acquire); }

void runPostedUiFunction(void* lParam) {
  // Ownership is taken before the call, so the copy is deleted even if the function throws.
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(lParam));
  if (fn && *fn) (*fn)();
}

void postUiFunction(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.push_back(std::move(fn));
  drainLocked();
}

void flushQueuedUiFunctions() {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  drainLocked();
}

std::size_t queuedUiFunctionCount() {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  return g_queue.size();
}

bool postUiMessage(uint32_t message, uintptr_t wParam) {
  UiThreadPoster* poster = uiThreadPoster();
  return poster && poster->windowExists() && poster->post(message, wParam, nullptr);
}

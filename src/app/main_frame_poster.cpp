/*
 * Carries the proxy's functions, log lines and tick wake-ups to the main frame as window messages
 * and handles them on arrival. One process-wide poster keeps the target window in an atomic, so a
 * worker may post while the UI thread changes it. installMainFramePoster comes first, then
 * setMainFramePostTarget once a frame exists, since installing clears the target.
 */
#include "app/main_frame_poster.h"

#include <atomic>
#include <functional>
#include <memory>

#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/proxy/ui_thread_poster.h"

namespace {

using namespace platform::ui;

class MainFramePoster final : public UiThreadPoster {
 public:
  void setTarget(HWND frame) noexcept { target_.store(frame, std::memory_order_release); }

  bool windowExists() const override {
    const HWND target = target_.load(std::memory_order_acquire);
    return target != nullptr && IsWindow(target);
  }
  bool post(uint32_t message, uintptr_t wParam, void* lParam) override {
    const HWND target = target_.load(std::memory_order_acquire);
    // False means that nothing was posted; the payload is not freed here and stays with the
    // caller.
    return target != nullptr && PostMessage(target, message, wParam, reinterpret_cast<LPARAM>(lParam));
  }
  bool isLiveWindow(uintptr_t window) const override {
    return window != 0 && IsWindow(reinterpret_cast<HWND>(window));
  }
  bool isVisibleWindow(uintptr_t window) const override {
    return isLiveWindow(window) && IsWindowVisible(reinterpret_cast<HWND>(window));
  }

 private:
  std::atomic<HWND> target_{nullptr};
};

MainFramePoster& poster() {
  static MainFramePoster instance;  // lives as long as the process: the proxy may post from any thread
  return instance;
}

void freeUndelivered(WPARAM, LPARAM l) {
  delete reinterpret_cast<std::function<void()>*>(l);
}

// Separate from freeUndelivered because delete needs the payload's real type.
void freeUndeliveredLogLine(WPARAM, LPARAM l) { delete reinterpret_cast<ProxyLogMessage*>(l); }

}  // namespace

void installMainFramePoster() {
  poster().setTarget(nullptr);
  // Both releasers are registered before the poster is installed, so nothing posted through it
  // lacks a way to be freed.
  SetPostedPayloadReleaser(kPostedFunctionMessage, &freeUndelivered);
  SetPostedPayloadReleaser(kMsgAutotradeLog, &freeUndeliveredLogLine);
  installUiThreadPoster(&poster());
}

void setMainFramePostTarget(HWND frame) {
  // Stored before the flush, since the flushed functions are posted to this window.
  poster().setTarget(frame);
  if (frame != nullptr) flushQueuedUiFunctions();
}

bool handleProxyUiMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPostedFunctionMessage) {
    runPostedUiFunction(reinterpret_cast<void*>(lParam));
    return true;
  }
  if (message == kMsgAutotradeLog) {
    // An auto-trade's log line: this program has no auto-trade log pane to show it yet; the line is
    // the receiver's to free.
    std::unique_ptr<ProxyLogMessage> line(reinterpret_cast<ProxyLogMessage*>(lParam));
    return true;
  }
  if (message == kTickWakeMessage) {
    if (QKClientProxy* proxy = clientProxy()) {
      // A nonzero wParam names one subscriber and 0 wakes them all; without a proxy the message
      // still counts as handled.
      if (wParam != 0)
        proxy->ticks().deliverToSubscriber(static_cast<int64_t>(wParam));
      else
        proxy->ticks().deliverToAllSubscribers();
    }
    return true;
  }
  return false;
}

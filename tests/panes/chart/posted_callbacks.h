#pragma once
// Runs the client proxy's posted callbacks (command results) on the test's UI thread: a small window
// takes them while the object lives.

#include "platform/ui/ui_fixture.h"
#include "transport/proxy/ui_thread_poster.h"

namespace chart_pane_test {

class PostedCallbacks : public UiThreadPoster {
 public:
  explicit PostedCallbacks(kestrune_ui_test::Recorder& sink) : window_(sink.hwnd()) {
    sink.handler = [](UINT m, WPARAM, LPARAM l, LRESULT& r) {
      if (m != kPostedFunctionMessage) return false;
      runPostedUiFunction(reinterpret_cast<void*>(l));
      r = 0;
      return true;
    };
    installUiThreadPoster(this);
  }
  ~PostedCallbacks() override { installUiThreadPoster(nullptr); }
  PostedCallbacks(const PostedCallbacks&) = delete;
  PostedCallbacks& operator=(const PostedCallbacks&) = delete;

  bool windowExists() const override { return window_ != nullptr && IsWindow(window_); }
  bool post(uint32_t message, uintptr_t wParam, void* lParam) override {
    return PostMessage(window_, message, wParam, reinterpret_cast<LPARAM>(lParam));
  }

 private:
  HWND window_;
};

}  // namespace chart_pane_test

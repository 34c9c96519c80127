#pragma once
// Acts for the user while the program runs a loop of its own (the login list's modal loop inside the
// start-up): a hidden window whose timer tries a step each round of the message loop that dispatches
// it, until the step answers that it has acted. UI thread.

#include <functional>
#include <utility>

#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"

namespace first_day_test {

class ModalDriver : public platform::ui::Window {
 public:
  // `step` answers true once it has acted; it is not called again after that.
  explicit ModalDriver(std::function<bool()> step) : step_(std::move(step)) {
    platform::ui::RegisterClass(platform::ui::WNDCLASS{"KsFirstDayDriver", 0, nullptr, nullptr});
    create("KsFirstDayDriver", u"", platform::ui::WS_POPUP, platform::ui::WS_EX_TOOLWINDOW,
           platform::ui::RECT{-100, -100, -90, -90}, nullptr);
    platform::ui::SetTimer(hwnd(), 1, 20);
  }
  bool acted() const { return acted_; }

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override {
    if (m == platform::ui::WM_TIMER && w == 1) {
      if (!acted_ && step_()) {
        acted_ = true;
        platform::ui::KillTimer(hwnd(), 1);
      }
      return 0;
    }
    return defWindowProc(m, w, l);
  }

 private:
  std::function<bool()> step_;
  bool acted_ = false;
};

}  // namespace first_day_test

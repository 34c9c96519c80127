#pragma once
// What the popups that do not hold the mouse capture share: a 60 ms poll of the buttons and Escape
// through the window layer's key state (which sees only this program's input). The poll first waits
// until no mouse button is held (`armed`), so a click that began before the popup opened does not
// close it; once armed, a held Escape, or a held button with the cursor outside the window, closes it
// (unless the popup says it is busy). Escape pressed and the application's deactivation close it too.
// The object deletes itself after its window is gone. UI thread.

#include <cstdint>

#include "platform/ui/window.h"

namespace ui::controls {

class PolledPopupBase : public platform::ui::Window {
 public:
  static constexpr uintptr_t kPollTimer = 1;
  static constexpr uint32_t kPollMs = 60;

  bool armed = false;

  // One poll (the timer's work).
  void poll();

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  bool preTranslateMessage(platform::ui::MSG& msg) override;
  void postNcDestroy() override { delete this; }

 protected:
  void startPolling();
  // True while an outside click must not close the popup (sizing, a drag holding the capture).
  virtual bool pollPaused() const { return false; }
};

}  // namespace ui::controls

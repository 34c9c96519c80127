/*
 * Closes a popup that does not hold the capture by watching the mouse buttons and Escape on a
 * timer. Once startPolling has run, each timer tick calls poll, which first arms itself and from
 * then on looks for a reason to close. Messages for Escape and for deactivation of the application
 * lead to the same destroyWindow, after which the object is gone and no member may be used.
 */
#include "ui/controls/popups/polled_popup.h"

#include "app/tracked_timers.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/timers.h"

namespace ui::controls {

namespace pui = platform::ui;

void PolledPopupBase::startPolling() { setTrackedTimer(hwnd(), kPollTimer, kPollMs); }

void PolledPopupBase::poll() {
  // The high bit of the key state says that the key is down at this moment.
  const auto held = [](int vk) { return (pui::GetAsyncKeyState(vk) & 0x8000) != 0; };
  const bool button = held(pui::VK_LBUTTON) || held(pui::VK_RBUTTON) || held(pui::VK_MBUTTON);
  if (!armed) {
    // The arming poll never closes anything: if the opening click is still held, polls keep
    // returning here, and the first one after the release only sets the flag.
    armed = !button;
    return;
  }
  if (held(pui::VK_ESCAPE)) {
    destroyWindow();
    return;
  }
  // The pause counts only for outside clicks; a held Escape was dealt with above and closes the
  // popup even during a drag.
  if (!button || pollPaused()) return;
  pui::POINT cursor{0, 0};
  pui::GetCursorPos(&cursor);
  pui::RECT wr;
  pui::GetWindowRect(hwnd(), &wr);
  if (!pui::PtInRect(wr, cursor)) destroyWindow();
}

bool PolledPopupBase::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_KEYDOWN && msg.wParam == pui::VK_ESCAPE) {
    destroyWindow();
    // True reports the key as handled, and is a constant because no member can be read any more.
    return true;
  }
  return false;
}

pui::LRESULT PolledPopupBase::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_ACTIVATEAPP:
      if (w == 0) {
        destroyWindow();
        return 0;
      }
      break;
    case pui::WM_TIMER:
      if (w == kPollTimer) {
        poll();
        return 0;
      }
      break;
    case pui::WM_KEYDOWN:
      if (w == pui::VK_ESCAPE) {
        destroyWindow();
        return 0;
      }
      break;
    case pui::WM_DESTROY:
      pui::KillTimer(hwnd(), kPollTimer);
      break;
    default:
      break;
  }
  return defWindowProc(m, w, l);
}

}  // namespace ui::controls

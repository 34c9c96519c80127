#include "mainframe/workspace_drag_tracker.h"

#include <algorithm>

#include "mainframe/frame_metrics.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/layered.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/docking/theme_manager.h"
#include "ui/docking/workspace_catalog.h"

namespace pui = platform::ui;
using pui::RECT;

namespace {

constexpr const char* kTrackerClass = "KestruneWorkspaceDragTracker";
constexpr pui::COLORREF kKeyColour = 0x030201;

}  // namespace

bool CWorkspaceDragTracker::ensureCreated(pui::HWND frame) {
  if (hwnd() != nullptr) return true;
  if (!pui::IsClassRegistered(kTrackerClass)) {
    pui::WNDCLASS cls;
    cls.name = kTrackerClass;
    cls.cursor = pui::LoadCursor(pui::IDC_ARROW);
    pui::RegisterClass(cls);
  }
  const pui::DWORD ex = pui::WS_EX_NOACTIVATE | pui::WS_EX_LAYERED | pui::WS_EX_TOOLWINDOW | pui::WS_EX_TRANSPARENT |
                        pui::WS_EX_TOPMOST;
  if (!create(kTrackerClass, u"", pui::WS_POPUP, ex, RECT{0, 0, 1, 1}, frame)) return false;
  pui::SetLayeredWindowAttributes(hwnd(), kKeyColour, 160, pui::LWA_COLORKEY | pui::LWA_ALPHA);
  return true;
}

void CWorkspaceDragTracker::showAt(pui::HWND frame, pui::POINT screen) {
  if (hwnd() == nullptr) return;
  const float s = frameUiScale();
  const RECT def = ui::docking::defaultFloatRect(frame);
  const int w = (def.right - def.left) / 2, h = (def.bottom - def.top) / 2;
  pui::SetWindowPos(hwnd(), pui::HWND_TOPMOST, screen.x - scaledLength(40, s), screen.y - scaledLength(10, s), w, h,
                    pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
}

void CWorkspaceDragTracker::hide() {
  if (hwnd() != nullptr && pui::IsWindowVisible(hwnd())) pui::ShowWindow(hwnd(), pui::SW_HIDE);
}

void CWorkspaceDragTracker::destroy() {
  if (hwnd() != nullptr) destroyWindow();
}

pui::LRESULT CWorkspaceDragTracker::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_ERASEBKGND:
      return 1;
    case pui::WM_PAINT: {
      pui::PaintScope ps(hwnd());
      if (!ps.valid()) return 0;
      RECT rc;
      pui::GetClientRect(hwnd(), &rc);
      auto& dc = ps.dc();
      dc.FillRect(rc, ui::docking::getThemeSolidBrush(kKeyColour));
      const int b = std::max(1, scaledLength(2, frameUiScale()));
      const pui::COLORREF edge = ui::docking::QKThemeManager::instance().current().focusHighlight;
      dc.FillRect(RECT{0, 0, rc.right, b}, ui::docking::getThemeSolidBrush(edge));
      dc.FillRect(RECT{0, rc.bottom - b, rc.right, rc.bottom}, ui::docking::getThemeSolidBrush(edge));
      dc.FillRect(RECT{0, b, b, rc.bottom - b}, ui::docking::getThemeSolidBrush(edge));
      dc.FillRect(RECT{rc.right - b, b, rc.right, rc.bottom - b}, ui::docking::getThemeSolidBrush(edge));
      return 0;
    }
    case pui::WM_SIZE:
      defWindowProc(m, w, l);
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    default:
      return defWindowProc(m, w, l);
  }
}

/*
 * Gives the capturing pickers their shared placement, background and closing behaviour. Derived
 * pickers handle their own clicks and painting and pass other messages down to this window
 * procedure, which keeps the capture in step with activation and destruction. Destroying the
 * window also ends the object, so code that closes a picker must return without touching members.
 */
#include "ui/controls/popups/picker_popup.h"

#include <algorithm>

#include "chart/engine/draw/gdi_object_cache.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"

namespace ui::controls {

namespace pui = platform::ui;

// With a work area ending at 1920, a gap of 20 and a width of 300, a point at x = 1700 is moved to
// 1600. The left and top limits are applied last, so a window too large for the area keeps its
// upper left corner visible.
pui::POINT placePicker(pui::POINT pt, int w, int h, const pui::RECT& work, int rightGap, int bottomGap) {
  int x = pt.x, y = pt.y;
  if (x + w > work.right - rightGap) x = work.right - rightGap - w;
  if (y + h > work.bottom - bottomGap) y = work.bottom - bottomGap - h;
  return pui::POINT{std::max(x, static_cast<int>(work.left)), std::max(y, static_cast<int>(work.top))};
}

void paintPickerBackground(platform::gfx::DC& dc, const pui::RECT& c, int dx, int dy) {
  dc.FillRect(pui::RECT{c.left + dx, c.top + dy, c.right + dx, c.bottom + dy},
              chart::engine::getCachedSolidBrush(0x000000));
  const int l = c.left + dx, t = c.top + dy, r = c.right - 1 + dx, b = c.bottom - 1 + dy;
  const platform::gfx::HGDIOBJ old = dc.SelectObject(chart::engine::getCachedPen(1, 0x82604D));
  const pui::POINT outline[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
  dc.Polyline(outline, 5);
  if (old) dc.SelectObject(old);
}

// The report is taken by value, so it lives in this call and not in the object that the first line
// destroys.
void PickerPopupBase::finishWith(std::function<void()> report) {
  destroyWindow();  // this object is gone now
  if (report) report();
}

bool PickerPopupBase::outsideWindow(pui::LPARAM l) const {
  pui::POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  // Under capture the client point can be negative or beyond the client; it is converted to screen
  // coordinates to compare with the window rectangle.
  pui::ClientToScreen(hwnd(), &pt);
  pui::RECT wr;
  pui::GetWindowRect(hwnd(), &wr);
  return !pui::PtInRect(wr, pt);
}

pui::LRESULT PickerPopupBase::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_ACTIVATE:
      if (pui::LOWORD(w) == pui::WA_ACTIVE || pui::LOWORD(w) == pui::WA_CLICKACTIVE) pui::SetCapture(hwnd());
      break;
    case pui::WM_ACTIVATEAPP:
      if (w == 0) {
        destroyWindow();
        // Returns at once, because the object is gone and defWindowProc must not be reached
        // through it.
        return 0;
      }
      break;
    case pui::WM_DESTROY:
      // Another window may have taken the capture meanwhile, and it must keep it.
      if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
      break;
    default:
      break;
  }
  return defWindowProc(m, w, l);
}

}  // namespace ui::controls

#include "ui/controls/widgets/range_slider.h"

#include <algorithm>

#include "chart/engine/draw/gdi_object_cache.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kSliderClass = "CRangeSlider";
constexpr pui::COLORREF kBackground = 0x000000, kTrack = 0x808080, kFilled = 0x00A5FF, kThumbFrame = 0xA0A0A0,
                        kThumb = 0xFFFFFF;
}  // namespace

bool CRangeSlider::createChild(pui::HWND parent, const pui::RECT& r, pui::UINT id) {
  if (!pui::IsClassRegistered(kSliderClass)) pui::RegisterClass(pui::WNDCLASS{kSliderClass, 0, nullptr, nullptr});
  return create(kSliderClass, u"", pui::WS_CHILD | pui::WS_VISIBLE, 0, r, parent, id);
}

int CRangeSlider::thumbOffset(int clientWidth) const {
  if (!hasRange(clientWidth)) return 0;
  const double v = std::clamp(value, minValue, maxValue);
  return static_cast<int>(clientWidth * (v - minValue) / (maxValue - minValue));
}

double CRangeSlider::valueAt(int x, int clientWidth) const {
  if (!hasRange(clientWidth)) return value;
  x = std::clamp(x, 0, clientWidth);
  return std::clamp(minValue + (maxValue - minValue) * x / clientWidth, minValue, maxValue);
}

void CRangeSlider::paint() {
  pui::PaintScope scope(hwnd());
  gfx::DC& dc = scope.dc();
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  dc.FillRect(c, ce::getCachedSolidBrush(kBackground));
  const int mid = c.top + (c.bottom - c.top) / 2;
  dc.FillRect(pui::RECT{c.left, mid - 1, c.right, mid + 1}, ce::getCachedSolidBrush(kTrack));
  const int d = thumbOffset(c.right - c.left);
  dc.FillRect(pui::RECT{c.left, mid - 1, c.left + d, mid + 1}, ce::getCachedSolidBrush(kFilled));
  thumbRect = pui::RECT{d - 5, mid - 8, d + 5, mid + 8};
  const pui::RECT& t = thumbRect;
  const int shoulder = t.top + (t.bottom - t.top) * 5 / 8;
  const pui::POINT pentagon[5] = {{t.left, t.top}, {t.right, t.top}, {t.right, shoulder}, {(t.left + t.right) / 2, t.bottom},
                                  {t.left, shoulder}};
  const gfx::HGDIOBJ oldPen = dc.SelectObject(ce::getCachedPen(1, kThumbFrame));
  const gfx::HGDIOBJ oldBrush = dc.SelectObject(ce::getCachedSolidBrush(kThumb));
  dc.Polygon(pentagon, 5);
  if (oldBrush) dc.SelectObject(oldBrush);
  if (oldPen) dc.SelectObject(oldPen);
}

pui::LRESULT CRangeSlider::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_LBUTTONDOWN:
      if (pui::PtInRect(thumbRect, pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)})) {
        dragging = true;
        pui::SetCapture(hwnd());
      }
      return 0;
    case pui::WM_MOUSEMOVE: {
      if (!dragging) return 0;
      pui::RECT c;
      pui::GetClientRect(hwnd(), &c);
      value = valueAt(pui::GET_X_LPARAM(l) - c.left, c.right - c.left);
      pui::InvalidateRect(hwnd(), nullptr, false);
      if (notifyWindow != nullptr) pui::SendMessage(notifyWindow, kSliderChangingMessage, reinterpret_cast<pui::WPARAM>(this), 0);
      return 0;
    }
    case pui::WM_LBUTTONUP:
      if (!dragging) return 0;
      dragging = false;
      if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
      if (notifyWindow != nullptr) pui::SendMessage(notifyWindow, kSliderChangedMessage, reinterpret_cast<pui::WPARAM>(this), 0);
      return 0;
    default:
      break;
  }
  return defWindowProc(m, w, l);
}

}  // namespace ui::controls

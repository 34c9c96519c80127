#include "ui/controls/widgets/round_button.h"

#include <cstring>
#include <memory>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kRoundButtonClass = "ZRRoundButton";
}

ZRRoundButton::~ZRRoundButton() {
  clickHandler = nullptr;
  if (hwnd() != nullptr) destroyWindow();
}

bool ZRRoundButton::createChild(pui::HWND parent, const pui::RECT& r, pui::UINT id) {
  if (!pui::IsClassRegistered(kRoundButtonClass))
    pui::RegisterClass(pui::WNDCLASS{kRoundButtonClass, 0, nullptr, nullptr});
  return create(kRoundButtonClass, u"", pui::WS_CHILD | pui::WS_VISIBLE, 0, r, parent, id);
}

void ZRRoundButton::setText(const char* text) {
  std::memset(caption, 0, sizeof caption);
  if (text != nullptr) std::strncpy(caption, text, sizeof caption - 1);
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void ZRRoundButton::setColors(const RoundButtonColors& c) {
  normalBack = c.normalBack;
  hoverBack = c.hoverBack;
  pressedBack = c.pressedBack;
  disabledBack = c.disabledBack;
  normalText = c.normalText;
  hoverText = c.hoverText;
  pressedText = c.pressedText;
  disabledText = c.disabledText;
  border = c.border;
  outerBack = c.outerBack;
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void ZRRoundButton::setEnabled(bool on) {
  enabled = on;
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, true);
}

void ZRRoundButton::paint() {
  pui::PaintScope scope(hwnd());
  pui::RECT rc;
  pui::GetClientRect(hwnd(), &rc);
  const int w = pui::Width(rc), h = pui::Height(rc);
  if (w <= 0 || h <= 0) return;
  std::unique_ptr<gfx::DC> mem = gfx::DC::CreateCompatibleDC(&scope.dc());
  gfx::HGDIOBJ bitmap = mem ? gfx::CreateCompatibleBitmap(scope.dc(), w, h) : gfx::HGDIOBJ{};
  gfx::DC& dc = bitmap ? *mem : scope.dc();
  gfx::HGDIOBJ oldBitmap = bitmap ? mem->SelectObject(bitmap) : gfx::HGDIOBJ{};

  pui::COLORREF back = normalBack, text = normalText;
  if (!enabled) {
    back = disabledBack;
    text = disabledText;
  } else if (pressed) {
    back = pressedBack;
    text = pressedText;
  } else if (hover) {
    back = hoverBack;
    text = hoverText;
  }
  dc.FillRect(rc, ce::getCachedSolidBrush(outerBack));
  const gfx::HGDIOBJ oldBrush = dc.SelectObject(ce::getCachedSolidBrush(back));
  const gfx::HGDIOBJ oldPen = dc.SelectObject(ce::getCachedPen(1, border));
  const int c = cornerRadius(h);
  dc.RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2 * c, 2 * c);
  if (oldBrush) dc.SelectObject(oldBrush);
  if (oldPen) dc.SelectObject(oldPen);

  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(text);
  const gfx::HGDIOBJ oldFont = dc.SelectObject(uiFont(ce::Normal));
  const int n = static_cast<int>(std::strlen(caption));
  if (n > 0) {
    pui::SIZE ext{0, 0};
    dc.GetTextExtentPoint32A(caption, n, &ext);
    dc.TextOutA(rc.left + (w - ext.cx) / 2, rc.top + (h - ext.cy) / 2, caption, n);
  }
  if (oldFont) dc.SelectObject(oldFont);
  if (bitmap) {
    scope.dc().BitBlt(0, 0, w, h, *mem, 0, 0, gfx::SRCCOPY);
    if (oldBitmap) mem->SelectObject(oldBitmap);
  }
}

void ZRRoundButton::press(int32_t button) {
  if (!enabled) return;
  pressed = true;
  pressedButton = button;
  pui::SetCapture(hwnd());
  pui::InvalidateRect(hwnd(), nullptr, true);
}

void ZRRoundButton::release(int32_t button, pui::LPARAM l) {
  if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
  const bool counts = pressed && pressedButton == button;
  pressed = false;
  pressedButton = -1;
  pui::InvalidateRect(hwnd(), nullptr, true);
  pui::RECT rc;
  pui::GetClientRect(hwnd(), &rc);
  if (enabled && counts && pui::PtInRect(rc, pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}) && clickHandler) {
    // The handler may close the host; keep a copy so the callable outlives its own call.
    std::function<void(int32_t)> handler = clickHandler;
    handler(button);
  }
}

pui::LRESULT ZRRoundButton::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_ERASEBKGND:
      return 1;
    case pui::WM_MOUSEMOVE:
      if (!enabled) return 0;
      if (!hover) {
        hover = true;
        pui::InvalidateRect(hwnd(), nullptr, true);
      }
      if (!trackingLeave) {
        pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE, hwnd(), 0};
        trackingLeave = pui::TrackMouseEvent(&tme);
      }
      return 0;
    case pui::WM_MOUSELEAVE:
      hover = false;
      pressed = false;
      pressedButton = -1;
      trackingLeave = false;
      pui::InvalidateRect(hwnd(), nullptr, true);
      return 0;
    case pui::WM_LBUTTONDOWN:
      press(0);
      return 0;
    case pui::WM_RBUTTONDOWN:
      press(1);
      return 0;
    case pui::WM_LBUTTONUP:
      release(0, l);
      return 0;
    case pui::WM_RBUTTONUP:
      release(1, l);
      return 0;
    default:
      break;
  }
  return defWindowProc(m, w, l);
}

}  // namespace ui::controls

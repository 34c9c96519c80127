/*
 * Shows drag feedback through three popup windows: a translucent frame, a translucent vertical
 * line and a text tip. Each show function gets its window from ensure, then shapes or sizes it,
 * places it and shows it without activating it. Three function-level holders own the windows, and
 * the hide functions, the getters and destroyDragWindows work on those same holders. Hiding keeps
 * a window for the next show, while destroying empties its holder. Nothing here takes a lock, so
 * all calls must come from one thread.
 */
#include "formula/pattern/pattern_drag_windows.h"

#include <memory>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/layered.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"

namespace tillerbay {

namespace {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

constexpr std::uint8_t kOverlayAlpha = 190;
constexpr int kFrameWidth = 4;
// WS_EX_TRANSPARENT with WS_EX_LAYERED lets mouse hits fall through to the window underneath, so
// an overlay under the cursor does not become the drag's target.
constexpr pui::DWORD kOverlayExStyle =
    pui::WS_EX_LAYERED | pui::WS_EX_TRANSPARENT | pui::WS_EX_TOOLWINDOW | pui::WS_EX_TOPMOST | pui::WS_EX_NOACTIVATE;
constexpr pui::DWORD kTipExStyle = pui::WS_EX_TOOLWINDOW | pui::WS_EX_TOPMOST | pui::WS_EX_NOACTIVATE;
constexpr pui::UINT kShowFlags = pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW;

class CDragOverlayWnd : public pui::Window {
 public:
  pui::LRESULT windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) override { return defWindowProc(m, w, l); }
};

class CDragAnchorTipWnd : public pui::Window {
 public:
  // Set by showDragTip before the window is shown; painting only reads it.
  std::string text;
  pui::LRESULT windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) override {
    if (m != pui::WM_PAINT) return defWindowProc(m, w, l);
    pui::PaintScope paint(hwnd());
    gfx::DC& dc = paint.dc();
    pui::RECT c{};
    pui::GetClientRect(hwnd(), &c);
    // Fills the whole client area, which the tip needs because its class is registered without a
    // background brush.
    dc.FillRect(c, ce::getCachedSolidBrush(pui::RGB(30, 30, 30)));
    dc.FrameRect(c, ce::getCachedSolidBrush(pui::RGB(0, 122, 204)));
    if (const gfx::HFONT* font = ce::getUIScaleFontSet()->slot(ce::Normal)) dc.SelectObject(*font);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(pui::RGB(220, 220, 220));
    dc.SetTextAlign(gfx::TA_LEFT);
    dc.TextOutA(8, 4, text.c_str(), static_cast<int>(text.size()));
    return 0;
  }
};

const char* overlayClass() {
  static const pui::COLORREF white = pui::RGB(255, 255, 255);
  // A function-level static runs its initialiser once, so the class is registered on the first
  // call only.
  static const bool registered =
      pui::RegisterClass(pui::WNDCLASS{"QKDragOverlayWnd", 0, pui::LoadCursor(pui::IDC_ARROW), &white});
  (void)registered;
  return "QKDragOverlayWnd";
}

const char* tipClass() {
  static const bool registered = pui::RegisterClass(pui::WNDCLASS{"QKDragAnchorTipWnd", 0, pui::LoadCursor(pui::IDC_ARROW), nullptr});
  (void)registered;
  return "QKDragAnchorTipWnd";
}

// Made on first use; a window that died (the program's windows torn down) is made again.
template <class W>
W* ensure(std::unique_ptr<W>& window, const char* cls, pui::DWORD exStyle, bool translucent) {
  // The holder can outlive its window: if the HWND was destroyed elsewhere the pointer is still
  // set, so the handle is tested as well.
  if (window && pui::IsWindow(window->hwnd())) return window.get();
  window = std::make_unique<W>();
  // Created hidden at 1 x 1, since the style lacks WS_VISIBLE; the show functions give the real
  // place and size.
  if (!window->create(cls, u"", pui::WS_POPUP, exStyle, pui::RECT{0, 0, 1, 1}, nullptr, 0)) {
    window.reset();
    return nullptr;
  }
  // A layered window stays invisible until its attributes are set, so this must follow creation.
  if (translucent) pui::SetLayeredWindowAttributes(window->hwnd(), 0, kOverlayAlpha, pui::LWA_ALPHA);
  return window.get();
}

std::unique_ptr<CDragOverlayWnd>& frameOverlay() {
  // The holder is allocated and never deleted, so no window is destroyed during static destruction
  // at exit; destroyDragWindows is the explicit way to do it.
  static auto* w = new std::unique_ptr<CDragOverlayWnd>;
  return *w;
}
std::unique_ptr<CDragOverlayWnd>& lineOverlay() {
  static auto* w = new std::unique_ptr<CDragOverlayWnd>;
  return *w;
}
std::unique_ptr<CDragAnchorTipWnd>& tip() {
  static auto* w = new std::unique_ptr<CDragAnchorTipWnd>;
  return *w;
}

template <class W>
void hide(std::unique_ptr<W>& window) {
  if (window && pui::IsWindow(window->hwnd())) pui::ShowWindow(window->hwnd(), pui::SW_HIDE);
}

}  // namespace

void showDragFrame(const pui::RECT& r) {
  CDragOverlayWnd* w = ensure(frameOverlay(), overlayClass(), kOverlayExStyle, true);
  if (w == nullptr) return;
  const int width = r.right - r.left, height = r.bottom - r.top;
  // The rectangle less the rectangle inset by 4 on every side, as four strips.
  const pui::RECT strips[4] = {{0, 0, width, kFrameWidth},
                               {0, height - kFrameWidth, width, height},
                               {0, kFrameWidth, kFrameWidth, height - kFrameWidth},
                               {width - kFrameWidth, kFrameWidth, width, height - kFrameWidth}};
  // Region coordinates start at the window's own corner, not the screen's. For 100 x 60 the strips
  // are rows 0-4 and 56-60 at full width, then columns 0-4 and 96-100 between rows 4 and 56, so
  // none overlap.
  const pui::Region frame{strips, 4};
  // The region is set before the move, so the window does not appear at its new size with the
  // previous shape.
  pui::SetWindowRgn(w->hwnd(), &frame, false);
  pui::SetWindowPos(w->hwnd(), pui::HWND_TOPMOST, r.left, r.top, width, height, kShowFlags);
}

void showDragLine(int x, int top, int bottom) {
  CDragOverlayWnd* w = ensure(lineOverlay(), overlayClass(), kOverlayExStyle, true);
  if (w == nullptr) return;
  pui::SetWindowRgn(w->hwnd(), nullptr, false);
  // For x = 200 the window covers pixel columns 199 and 200.
  pui::SetWindowPos(w->hwnd(), pui::HWND_TOPMOST, x - 1, top, 2, bottom - top, kShowFlags);
}

void showDragTip(pui::POINT p, const std::string& gbk) {
  CDragAnchorTipWnd* w = ensure(tip(), tipClass(), kTipExStyle, false);
  if (w == nullptr) return;
  // Compared before the text is overwritten, to decide below whether a repaint is needed.
  const bool changed = w->text != gbk;
  w->text = gbk;
  // Used when there is no DC or no font; with the padding below it gives a 136 x 30 window.
  gfx::SIZE size{120, 22};
  if (pui::HDC dc = pui::GetDC(w->hwnd())) {
    if (const gfx::HFONT* font = ce::getUIScaleFontSet()->slot(ce::Normal)) size = ce::getCachedTextExtent(dc, gbk.c_str(), *font);
    pui::ReleaseDC(w->hwnd(), dc);
  }
  // The extra 16 x 8 is twice the (8, 4) offset at which the text is painted, leaving equal
  // margins on opposite sides.
  pui::SetWindowPos(w->hwnd(), pui::HWND_TOPMOST, p.x + 18, p.y + 18, size.cx + 16, size.cy + 8, kShowFlags);
  if (changed) pui::InvalidateRect(w->hwnd(), nullptr, false);
}

void hideDragFrame() { hide(frameOverlay()); }
void hideDragLine() { hide(lineOverlay()); }
void hideDragTip() { hide(tip()); }
void hideDragWindows() {
  hideDragLine();
  hideDragFrame();
  hideDragTip();
}

void destroyDragWindows() {
  frameOverlay().reset();
  lineOverlay().reset();
  tip().reset();
}

pui::HWND dragFrameWindow() { return frameOverlay() ? frameOverlay()->hwnd() : nullptr; }
pui::HWND dragLineWindow() { return lineOverlay() ? lineOverlay()->hwnd() : nullptr; }
pui::HWND dragTipWindow() { return tip() ? tip()->hwnd() : nullptr; }
const std::string& dragTipText() {
  // Gives the reference something lasting to refer to when there is no tip. A reference to a real
  // tip's text ends with that tip, so do not keep it across destroyDragWindows.
  static const std::string none;
  return tip() ? tip()->text : none;
}

}  // namespace tillerbay

#include "ui/controls/widgets/self_draw_tooltip.h"

#include <algorithm>
#include <vector>

#include "app/tracked_timers.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/clock.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/layered.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "ui/controls/control_text.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {

constexpr const char* kTipClass = "ZRSelfDrawToolTipWnd";
constexpr const char* kManagerClass = "ZRSelfDrawToolTipManager";
constexpr pui::COLORREF kTipBack = 0x00DCFFFF, kTipFrame = 0x0096C8C8;
constexpr uint8_t kTipAlpha = 230;

uint32_t tickCount() { return static_cast<uint32_t>(platform::os::steadyMs()); }

// Lines between line feeds; empty lines are left out.
std::vector<std::u16string> tipLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t lf = text.find(u'\n', start);
    const size_t end = lf == std::u16string::npos ? text.size() : lf;
    if (end > start) lines.push_back(text.substr(start, end - start));
    if (lf == std::u16string::npos) break;
    start = lf + 1;
  }
  return lines;
}

}  // namespace

ZRSelfDrawToolTipManager*& currentToolTipManager() {
  static ZRSelfDrawToolTipManager* slot = nullptr;
  return slot;
}

void hideCurrentToolTip() {
  if (ZRSelfDrawToolTipManager* m = currentToolTipManager()) m->hideTip();
}

ZRSelfDrawToolTipWnd::~ZRSelfDrawToolTipWnd() {
  if (hwnd() != nullptr) destroyWindow();
}

pui::RECT ZRSelfDrawToolTipWnd::placeTip(pui::POINT c, pui::SIZE size, const pui::RECT& work) {
  pui::RECT r{c.x + 12, c.y + 20, c.x + size.cx + 28, c.y + size.cy + 36};
  // Both axes stay inside the work area of the cursor's monitor.
  if (r.right > work.right) pui::OffsetRect(r, work.right - 5 - r.right, 0);
  if (r.left < work.left) pui::OffsetRect(r, work.left - r.left, 0);
  if (r.bottom > work.bottom) pui::OffsetRect(r, 0, work.bottom - 5 - r.bottom);
  if (r.top < work.top) pui::OffsetRect(r, 0, work.top - r.top);
  return r;
}

void ZRSelfDrawToolTipWnd::showAt(pui::POINT screen, const std::u16string& t) {
  if (hwnd() == nullptr) return;
  text = t;
  // The tip paints at the scale of the monitor it shows on, the cursor's, which need not be the
  // owner pane's: it goes there first and is measured at that scale.
  pui::MoveWindow(hwnd(), screen.x + 12, screen.y + 20, 1, 1, false);
  const UiScaleScope scale(hwnd());
  gfx::DC& dc = gfx::ScreenMeasuringDC();
  const gfx::HGDIOBJ old = dc.SelectObject(uiFont(ce::Small));
  textSize = pui::SIZE{0, 0};
  for (const std::u16string& line : tipLines(text)) {
    pui::SIZE ext{0, 0};
    dc.GetTextExtentPoint32W(line.c_str(), static_cast<int>(line.size()), &ext);
    textSize.cx = std::max(textSize.cx, ext.cx);
    textSize.cy += ext.cy;
  }
  if (old) dc.SelectObject(old);
  const pui::RECT r = placeTip(screen, textSize, ce::getMonitorWorkArea(screen));
  pui::MoveWindow(hwnd(), r.left, r.top, pui::Width(r), pui::Height(r), false);
  pui::SetWindowPos(hwnd(), pui::HWND_TOPMOST, 0, 0, 0, 0,
                    pui::SWP_SHOWWINDOW | pui::SWP_NOACTIVATE | pui::SWP_NOMOVE | pui::SWP_NOSIZE);
  pui::SetLayeredWindowAttributes(hwnd(), 0, kTipAlpha, pui::LWA_ALPHA);
  pui::RedrawWindow(hwnd(), nullptr, pui::RDW_INVALIDATE | pui::RDW_ERASE | pui::RDW_UPDATENOW);
}

void ZRSelfDrawToolTipWnd::paint() {
  pui::PaintScope scope(hwnd());
  gfx::DC& dc = scope.dc();
  pui::RECT c;
  pui::GetClientRect(hwnd(), &c);
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.FillRect(c, ce::getCachedSolidBrush(kTipBack));
  dc.FrameRect(c, ce::getCachedSolidBrush(kTipFrame));
  const gfx::HGDIOBJ old = dc.SelectObject(uiFont(ce::Small));
  dc.SetTextColor(0x000000);
  dc.SetTextAlign(gfx::TA_LEFT);
  int y = 8;
  for (const std::u16string& line : tipLines(text)) {
    dc.TextOutW(8, y, line.c_str(), static_cast<int>(line.size()));
    pui::SIZE ext{0, 0};
    dc.GetTextExtentPoint32W(line.c_str(), static_cast<int>(line.size()), &ext);
    y += ext.cy;
  }
  if (old) dc.SelectObject(old);
}

pui::LRESULT ZRSelfDrawToolTipWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  if (m == pui::WM_PAINT) {
    paint();
    return 0;
  }
  if (m == pui::WM_ERASEBKGND) return 1;
  return defWindowProc(m, w, l);
}

ZRSelfDrawToolTipManager::~ZRSelfDrawToolTipManager() {
  if (currentToolTipManager() == this) currentToolTipManager() = nullptr;
  tipProvider = nullptr;
  if (tipWindow.hwnd() != nullptr) tipWindow.destroyWindow();
  if (hwnd() != nullptr) destroyWindow();
}

bool ZRSelfDrawToolTipManager::createChild(pui::HWND ownerPane) {
  if (!pui::IsClassRegistered(kManagerClass)) pui::RegisterClass(pui::WNDCLASS{kManagerClass, 0, nullptr, nullptr});
  return Window::create(kManagerClass, u"", pui::WS_CHILD, 0, pui::RECT{0, 0, 0, 0}, ownerPane, 1234);
}

void ZRSelfDrawToolTipManager::create(pui::HWND ownerPane) {
  owner = ownerPane;
  showDelaySeconds = 1;
  hideAfterSeconds = 15;
  if (!pui::IsClassRegistered(kTipClass))
    pui::RegisterClass(pui::WNDCLASS{kTipClass, pui::CS_HREDRAW | pui::CS_VREDRAW, pui::LoadCursor(pui::IDC_ARROW), nullptr});
  tipWindow.create(kTipClass, u"", pui::WS_POPUP, pui::WS_EX_TOOLWINDOW | pui::WS_EX_TOPMOST | pui::WS_EX_LAYERED,
                   pui::RECT{0, 0, 0, 0}, ownerPane);
  if (hwnd() != nullptr) {
    setTrackedTimer(hwnd(), checkTimerId, kCheckPeriodMs);
    pui::SetWindowLongExStyle(hwnd(), pui::GetWindowLongExStyle(hwnd()) | pui::WS_EX_LAYERED | pui::WS_EX_TRANSPARENT |
                                          pui::WS_EX_TOOLWINDOW);
    pui::SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
                      pui::SWP_FRAMECHANGED | pui::SWP_NOMOVE | pui::SWP_NOSIZE | pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
  }
  currentToolTipManager() = this;
}

void ZRSelfDrawToolTipManager::hideTip() {
  if (tipWindow.hwnd() != nullptr) pui::ShowWindow(tipWindow.hwnd(), pui::SW_HIDE);
  pending = -1;
  currentText.clear();
  if (hwnd() != nullptr) pui::KillTimer(hwnd(), kHideTimer);
}

bool ZRSelfDrawToolTipManager::preTranslateMessage(pui::MSG& msg) {
  if (msg.message == pui::WM_MOUSEMOVE)
    onMouseMove(msg.pt);
  else if (msg.message == pui::WM_LBUTTONDOWN || msg.message == pui::WM_RBUTTONDOWN)
    hideTip();
  return false;
}

void ZRSelfDrawToolTipManager::onMouseMove(pui::POINT screen) {
  if (owner == nullptr) return;
  pui::POINT p = screen;
  pui::ScreenToClient(owner, &p);
  if (p.x == lastPoint.x && p.y == lastPoint.y) return;
  lastPoint = p;
  std::u16string tip = tipProvider ? tipProvider(p) : std::u16string();
  if (tip.empty()) {
    currentText.clear();
    pending = -1;
    if (tipWindow.hwnd() != nullptr) pui::ShowWindow(tipWindow.hwnd(), pui::SW_HIDE);
    return;
  }
  if (tip == currentText) return;
  currentText = std::move(tip);
  lastChangeTick = tickCount();
  pending = 1;
  if (tipWindow.hwnd() != nullptr) pui::ShowWindow(tipWindow.hwnd(), pui::SW_HIDE);
}

void ZRSelfDrawToolTipManager::onCheckTimer() {
  const bool visible = tipWindow.hwnd() != nullptr && pui::IsWindowVisible(tipWindow.hwnd());
  if (visible || pending == 1) {
    pui::POINT cursor{};
    pui::GetCursorPos(&cursor);
    const pui::HWND under = pui::WindowFromPoint(cursor);
    if (owner == nullptr || !pui::IsWindow(owner) || (under != owner && !pui::IsChild(owner, under))) {
      hideTip();
      return;
    }
  }
  if (pending == 1 && tickCount() - lastChangeTick >= static_cast<uint32_t>(showDelaySeconds) * 1000u) {
    pui::POINT cursor{};
    pui::GetCursorPos(&cursor);
    tipWindow.showAt(cursor, currentText);
    setTrackedTimer(hwnd(), kHideTimer, static_cast<uint32_t>(hideAfterSeconds) * 1000u);
    pending = -1;
  }
}

pui::LRESULT ZRSelfDrawToolTipManager::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  if (m == pui::WM_TIMER) {
    if (w == checkTimerId) {
      onCheckTimer();
      return 0;
    }
    if (w == kHideTimer) {
      if (tipWindow.hwnd() != nullptr) pui::ShowWindow(tipWindow.hwnd(), pui::SW_HIDE);
      pui::KillTimer(hwnd(), kHideTimer);
      return 0;
    }
  }
  return defWindowProc(m, w, l);
}

}  // namespace ui::controls

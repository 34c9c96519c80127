/*
 * Works out where a pane's floating window goes and puts it there with the focus in the pane. The
 * rectangle helpers turn the frame's client area into screen rectangles of the kind
 * openOrActivatePane() takes; it reuses a pane of the type when one is found and otherwise has a
 * new one floated on the cursor's monitor. bringNewFloatForward() handles a float that already
 * exists, cascading it away from the others and passing each step through fitFloatRect(). Reused
 * panes and floats brought forward both end in activateWithFocusIn().
 */
#include "mainframe/pane_openers.h"

#include <algorithm>
#include <cstdlib>

#include "mainframe/frame_metrics.h"
#include "mainframe/main_frame_services.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/pane_refs.h"
#include "ui/docking/pane_type_registry.h"
#include "ui/docking/theme_manager.h"
#include "ui/docking/workspace.h"

namespace pui = platform::ui;
using pui::RECT;
using ui::docking::QKDockingPane;
using ui::docking::QKWorkspace;
using ui::docking::QKWorkspaceList;

namespace {

RECT clientInScreen(pui::HWND frame) {
  RECT c{};
  pui::GetClientRect(frame, &c);
  pui::POINT tl{c.left, c.top};
  pui::ClientToScreen(frame, &tl);
  // The client rectangle starts at (0, 0), so the mapped corner plus its size gives the screen
  // rectangle.
  return RECT{tl.x, tl.y, tl.x + c.right - c.left, tl.y + c.bottom - c.top};
}

RECT centred(pui::HWND frame, int w, int h) {
  const RECT c = clientInScreen(frame);
  // A size larger than the client hangs over equally on both sides: 1200 in a client 1000 wide
  // that starts at 100 gives x = 0.
  const int x = c.left + (c.right - c.left - w) / 2, y = c.top + (c.bottom - c.top - h) / 2;
  return RECT{x, y, x + w, y + h};
}

// Moves the rectangle onto the monitor under the cursor when it lies on another one.
RECT onCursorMonitor(RECT r) {
  pui::POINT cursor{};
  if (!pui::GetCursorPos(&cursor)) return r;
  pui::MONITORINFOEXW info{};
  if (!pui::GetMonitorInfoW(pui::MonitorFromPoint(cursor, pui::MONITOR_DEFAULTTONEAREST), &info)) return r;
  const RECT& m = info.rcMonitor;
  const pui::POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // The centre decides, with the right and bottom edges excluded, so a point on the border between
  // two monitors belongs to one of them.
  if (centre.x >= m.left && centre.x < m.right && centre.y >= m.top && centre.y < m.bottom) return r;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The size is kept; a rectangle larger than the monitor starts at its top-left corner instead of
  // above or left of it.
  const int x = m.left + std::max(0, (m.right - m.left - w) / 2), y = m.top + std::max(0, (m.bottom - m.top - h) / 2);
  return RECT{x, y, x + w, y + h};
}

bool within(pui::HWND h, pui::HWND pane) {
  // The pane itself counts as within; a null window does not.
  for (; h != nullptr; h = pui::GetParent(h))
    if (h == pane) return true;
  return false;
}

// Activates the top-level and puts the focus in the pane: on the control of the pane that had it
// (its first field), else on the pane.
void activateWithFocusIn(pui::HWND top, pui::HWND pane) {
  // Read before the activation, which can move the focus by itself.
  const pui::HWND had = pui::GetFocus();
  if (top != nullptr) pui::SetActiveWindow(top);
  if (pane == nullptr || !pui::IsWindow(pane)) return;
  if (had != nullptr && pui::IsWindow(had) && within(had, pane)) {
    if (pui::GetFocus() != had) pui::SetFocus(had);
    return;
  }
  // Where the activation already left the focus inside the pane, it stays there.
  if (!within(pui::GetFocus(), pane)) pui::SetFocus(pane);
}

}  // namespace

QKDockingPane* createPaneInCurrentWorkspace(int paneType, const char16_t* title, const RECT& screen) {
  QKWorkspace* ws = QKWorkspaceList::instance().current;
  // The pane is created as a child of the manager's window, so both the workspace and that window
  // have to exist first.
  if (ws == nullptr || ws->manager.hwnd() == nullptr) return nullptr;
  const auto id = static_cast<int>(ui::docking::allocatePaneId(paneType, true));
  QKDockingPane* pane = ui::docking::createPaneByType(paneType, title, id, ws->manager.hwnd());
  if (pane == nullptr) return nullptr;
  mainFrameServices().floatPane(pane, onCursorMonitor(screen));
  return pane;
}

QKDockingPane* openOrActivatePane(int paneType, const char16_t* title, const RECT& screen) {
  // The title and the rectangle are used for a new pane; one that is found ignores both.
  if (QKDockingPane* existing = ui::docking::findPaneByType(paneType)) {
    auto* base = dynamic_cast<ui::docking::CDockingWndZRBase*>(existing);
    if (base != nullptr) base->moveFloatToCursorMonitor();
    pui::ShowWindow(existing->hwnd(), pui::SW_SHOWNORMAL);
    // Its floating frame comes above the others and its tab is chosen.
    if (base != nullptr) base->activatePane();
    if (auto* frame = static_cast<ui::docking::QKDockingPaneFrame*>(existing->frame())) {
      const auto& panes = frame->panes();
      const auto it = std::find(panes.begin(), panes.end(), existing);
      // selectTab() takes a position, so the pane is looked up in its frame's list; one not listed
      // there leaves the tab as it is.
      if (it != panes.end()) frame->selectTab(static_cast<int>(it - panes.begin()));
      if (frame->manager() != nullptr) frame->manager()->setActivePane(existing);
    }
    // As a new one: its window active and the focus in it.
    activateWithFocusIn(ui::docking::soleFloatingFrameOf(existing), existing->hwnd());
    return existing;
  }
  return createPaneInCurrentWorkspace(paneType, title, screen);
}

RECT centerRectInClient(pui::HWND frame, int w, int h) {
  const float s = frameUiScale();
  return centred(frame, scaledLength(static_cast<float>(w), s), scaledLength(static_cast<float>(h), s));
}

RECT fixedRectInClient(pui::HWND frame, int w, int h) { return centred(frame, w, h); }

RECT insetClientRect(pui::HWND frame, int a, int b) {
  const RECT c = clientInScreen(frame);
  // The arguments are divisors and must not be zero: with a = 4 a client 1200 wide loses 300 on
  // each side and keeps 600.
  const int dx = (c.right - c.left) / a, dy = (c.bottom - c.top) / b;
  return RECT{c.left + dx, c.top + dy, c.right - dx, c.bottom - dy};
}

RECT shrunkClientRect(pui::HWND frame, int dx, int dy) {
  const RECT c = clientInScreen(frame);
  return RECT{c.left + dx, c.top + dy, c.right - dx, c.bottom - dy};
}

int floatHeaderHeight(pui::HWND floatWindow) {
  // The frame's border inset (1 + 3) and its caption (24), at 96 DPI.
  return ui::docking::scaleForWindow(28, floatWindow);
}

void bringNewFloatForward(pui::HWND frame, pui::HWND floatWindow, pui::HWND paneWindow, const std::vector<pui::HWND>& others) {
  if (floatWindow == nullptr || !pui::IsWindow(floatWindow)) return;
  RECT r{};
  pui::GetWindowRect(floatWindow, &r);
  // At least one pixel, or the cascade below could not move.
  const int step = std::max(1, floatHeaderHeight(floatWindow));
  // Within a header of another float's corner reads as lying on it: cascade past every such one.
  const auto coversAnother = [&](const RECT& at) {
    for (pui::HWND other : others) {
      if (other == floatWindow || !pui::IsWindow(other) || !pui::IsWindowVisible(other)) continue;
      RECT o{};
      pui::GetWindowRect(other, &o);
      // Both distances must be under the step: with 28, a float at (120, 110) lies on one at (100,
      // 100), and one step on, at (148, 138), it is clear.
      if (std::abs(o.left - at.left) < step && std::abs(o.top - at.top) < step) return true;
    }
    return false;
  };
  RECT at = r;
  // The bound ends the search when no free place turns up; the last position tried is then used. A
  // float that covers nothing is not refitted.
  for (std::size_t tries = 0; tries <= others.size() && coversAnother(at); ++tries) {
    RECT next = at;
    pui::OffsetRect(next, step, step);
    next = fitFloatRect(frame, next);
    // Pushed back by the work area's edge: start again at its top-left corner.
    if (next.left == at.left && next.top == at.top) {
      const pui::HMONITOR monitor = pui::MonitorFromRect(&at, pui::MONITOR_DEFAULTTONEAREST);
      pui::MONITORINFOEXW info{};
      if (!pui::GetMonitorInfoW(monitor, &info)) break;
      // The offset grows with the tries, so restarts don't meet the same corner again: with a step
      // of 28 it is 14 on the first try, 28 on the second.
      next = fitFloatRect(frame, RECT{info.rcWork.left + static_cast<int>(tries + 1) * step / 2, info.rcWork.top,
                                      info.rcWork.left + pui::Width(at), info.rcWork.top + pui::Height(at)});
    }
    at = next;
  }
  // The size is compared too, because fitting can shrink the float. Unmoved, it is just shown and
  // raised.
  const bool moved = at.left != r.left || at.top != r.top || pui::Width(at) != pui::Width(r) || pui::Height(at) != pui::Height(r);
  pui::SetWindowPos(floatWindow, pui::HWND_TOP, at.left, at.top, pui::Width(at), pui::Height(at),
                    pui::SWP_SHOWWINDOW | (moved ? 0u : pui::SWP_NOMOVE | pui::SWP_NOSIZE));
  activateWithFocusIn(floatWindow, paneWindow);
}

RECT fitFloatRect(pui::HWND frame, const RECT& wanted) {
  const pui::POINT centre{(wanted.left + wanted.right) / 2, (wanted.top + wanted.bottom) / 2};
  const pui::HMONITOR monitor = pui::MonitorFromPoint(centre, pui::MONITOR_DEFAULTTONEAREST);
  pui::MONITORINFOEXW info{};
  if (!pui::GetMonitorInfoW(monitor, &info)) return wanted;
  RECT area = info.rcWork;
  if (frame != nullptr && pui::IsWindow(frame) && pui::IsZoomed(frame) &&
      pui::MonitorFromWindow(frame, pui::MONITOR_DEFAULTTONEAREST) == monitor) {
    // The maximised frame's status row stays visible.
    const RECT client = clientInScreen(frame);
    // The smaller bottom wins, so this can cut the area but not extend it.
    area.bottom = std::min(area.bottom, static_cast<decltype(area.bottom)>(client.bottom - frameBarHeight()));
  }
  const int areaW = std::max(1, pui::Width(area)), areaH = std::max(1, pui::Height(area));
  // The lower limit drops with the area to keep the clamp's bounds in order: an area 300 wide
  // gives limits of 300 and 300, not 320 and 300.
  const int w = std::clamp(pui::Width(wanted), std::min(kMinFloatWidth, areaW), areaW);
  const int h = std::clamp(pui::Height(wanted), std::min(kMinFloatHeight, areaH), areaH);
  // The position comes after the size, since it depends on the final width: in an area from 0 to
  // 1920, a float 400 wide wanted at 1800 moves to 1520.
  const int x = std::clamp(static_cast<int>(wanted.left), static_cast<int>(area.left), static_cast<int>(area.right) - w);
  const int y = std::clamp(static_cast<int>(wanted.top), static_cast<int>(area.top), static_cast<int>(area.bottom) - h);
  return RECT{x, y, x + w, y + h};
}

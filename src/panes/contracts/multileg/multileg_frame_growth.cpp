// A floating multi-leg property pane's frame grows when the Greek panel or the simulation area is
// shown and gives the same room back when it is hidden; the room the Greek panel took is kept (at 96
// DPI) so a restart can give it back. A docked pane or a maximised frame keeps its size.

#include <algorithm>

#include "chart/engine/draw/gdi_primitives.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "ui/docking/floating_frame_lookup.h"

namespace panes::contracts::multileg_pane {

namespace pui = platform::ui;
using RECT = platform::ui::RECT;

namespace {

// Works out a new outer size for the pane's floating frame and applies it through SetWindowPos.
// Both resize methods start from floatingGeometry and do nothing to the frame when it returns
// false. Showing the Greeks records the room really gained in greekAddedWidth and
// greekAddedHeight, divided by the scale, and hiding them multiplies that record back, so the two
// calls work as a pair.
int n(double x) { return static_cast<int>(x + 0.5); }

struct FrameGeometry {
  pui::HWND frame = nullptr;
  RECT window{};
  RECT work{};
  pui::POINT minTrack{0, 0};
};

// On false only g.frame has been written, so the rectangles and minTrack must not be read.
bool floatingGeometry(ui::docking::QKDockingPane* pane, FrameGeometry& g) {
  g.frame = ui::docking::soleFloatingFrameOf(pane);
  if (g.frame == nullptr) return false;
  const auto& lookup = ui::docking::floatingFrameLookup();
  if (lookup.maximised && lookup.maximised(g.frame)) return false;
  pui::GetWindowRect(g.frame, &g.window);
  g.work = chart::engine::getMonitorWorkArea(pui::POINT{(g.window.left + g.window.right) / 2, (g.window.top + g.window.bottom) / 2});
  pui::MINMAXINFO info{};
  // The frame's own window procedure fills in its limits; info starts zeroed.
  pui::SendMessage(g.frame, pui::WM_GETMINMAXINFO, 0, reinterpret_cast<pui::LPARAM>(&info));
  g.minTrack = info.ptMinTrackSize;
  return true;
}

void place(const FrameGeometry& g, int width, int height) {
  // Shifts the frame left only as far as needed: in a work area of 0 to 1920, a left edge of 1500
  // with width 600 becomes 1320. The outer max lets the left edge win if the width does not fit.
  const int left = std::max(g.work.left, std::min(g.window.left, g.work.right - width));
  const int top = std::max(g.work.top, std::min(g.window.top, g.work.bottom - height));
  pui::SetWindowPos(g.frame, nullptr, left, top, width, height, pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
}

}  // namespace

int CDockingMultiLegPropertyWnd::simulationAreaHeight() const { return 2 * (widths.tableRowHeight + n(5 * widths.scale)); }

void CDockingMultiLegPropertyWnd::resizeForGreeks(bool shown) {
  FrameGeometry g;
  if (!floatingGeometry(this, g)) {
    greekAddedWidth = greekAddedHeight = 0;
    return;
  }
  const double s = widths.scale > 0 ? widths.scale : 1.0;
  const int oldWidth = g.window.right - g.window.left, oldHeight = g.window.bottom - g.window.top;
  widths.greeksExpanded = shown;
  const int widthChange = shown ? multileg::greekBlockWidth(widths) : -n(s * greekAddedWidth);
  // The work area is applied last, so it overrides the minimum track size.
  const int newWidth = std::min(std::max(static_cast<int>(g.minTrack.x), oldWidth + widthChange), g.work.right - g.work.left);
  int heightChange = -n(s * greekAddedHeight);
  if (shown) {
    RECT client{};
    pui::GetClientRect(hwnd(), &client);
    const int newClient = client.right - client.left + newWidth - oldWidth - 5;
    // The row starts at x 0, so the left of the first Greek column is also the width of everything
    // before it.
    const int needed = multileg::legColumnRect(widths, RECT{0, 0, 0, 1}, multileg::kFirstGreekColumn).left +
                       multileg::greekBlockWidth(widths);
    pui::UINT dpi = pui::GetDpiForWindow(hwnd());
    if (dpi == 0) dpi = pui::GetDpiForSystem();
    if (dpi == 0) dpi = 96;
    const int h16 = std::max(1, n(16.0 * dpi / 96)) + n(2 * s);
    // Only a change in the scroll bar's presence alters the height: needed but not shown adds h16,
    // shown but no longer needed takes it away, otherwise 0.
    heightChange = (newClient < needed ? h16 : 0) - (scrollBarShown ? h16 : 0);
  }
  const int newHeight =
      std::min(std::max(static_cast<int>(g.minTrack.y), oldHeight + heightChange), g.work.bottom - g.work.top);
  place(g, newWidth, newHeight);
  if (shown) {
    // Read back because clamping, or the frame itself, may have granted less than was asked for.
    RECT moved{};
    pui::GetWindowRect(g.frame, &moved);
    greekAddedWidth = std::max(0, static_cast<int>(moved.right - moved.left) - oldWidth) / s;
    greekAddedHeight = std::max(0, static_cast<int>(moved.bottom - moved.top) - oldHeight) / s;
  } else {
    greekAddedWidth = greekAddedHeight = 0;
  }
}

void CDockingMultiLegPropertyWnd::resizeForSimulation(bool shown) {
  FrameGeometry g;
  if (!floatingGeometry(this, g)) return;
  const int change = shown ? simulationAreaHeight() : -simulationAreaHeight();
  pui::SetWindowPos(g.frame, nullptr, 0, 0, g.window.right - g.window.left, g.window.bottom - g.window.top + change,
                    pui::SWP_NOMOVE | pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
}

}  // namespace panes::contracts::multileg_pane

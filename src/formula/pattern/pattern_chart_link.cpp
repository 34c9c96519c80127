/*
 * Carries a drag from the pattern pane to a chart, stores the resulting link and keeps it valid on
 * a periodic check. A drag runs beginDrag, dragMove, then drop, which reads the hovered window
 * that dragMove remembered. Chart panes are looked up again from their window handle instead of
 * being held by pointer, so a chart that has gone is noticed at the next lookup. An anchorX of 0
 * means no anchored bar, and a lastQueryTick of 0 makes a query due at the next check that finds
 * the host idle.
 */
#include "formula/pattern/pattern_chart_link.h"

#include "formula/chart_link/chart_pane_link.h"
#include "formula/pattern/pattern_drag_windows.h"
#include "platform/gfx/d2d_types.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/workspace.h"

namespace tillerbay {

const char* const kPatternTipAnchorText = "\xCB\xC9\xCA\xD6: \xD2\xD4\xB8\xC3K\xCF\xDF\xCE\xAA\xBD\xD8\xD6\xB9\xC6\xA5\xC5\xE4";
const char* const kPatternTipFollowText =
    "\xCB\xC9\xCA\xD6: \xB8\xFA\xCB\xE6\xD7\xEE\xD0\xC2K\xCF\xDF(\xCA\xB5\xCA\xB1)";

namespace {

namespace pui = platform::ui;
namespace ud = ui::docking;

ud::QKWorkspace* workspaceOf(ud::CDockingWndZRBase* pane) {
  return pane != nullptr ? ud::QKWorkspaceList::instance().findPaneWorkspace(pane) : nullptr;
}

void crossCursor() { pui::SetCursor(pui::LoadCursor(pui::IDC_CROSS)); }

}  // namespace

std::string PatternChartLink::paneWorkspaceKey() const {
  ud::QKWorkspace* ws = workspaceOf(host_.linkPane());
  return ws != nullptr ? ws->key : std::string();
}

// Capture keeps the mouse moves coming to the pane while the cursor is over other windows.
void PatternChartLink::beginDrag() {
  ud::CDockingWndZRBase* pane = host_.linkPane();
  if (pane == nullptr || pane->hwnd() == nullptr) return;
  pui::SetCapture(pane->hwnd());
  dragging = true;
  crossCursor();
}

void PatternChartLink::dragMove(pui::POINT p) {
  ud::CDockingWndZRBase* pane = host_.linkPane();
  if (!dragging || pane == nullptr) return;
  crossCursor();
  pui::POINT screen = p;
  pui::ClientToScreen(pane->hwnd(), &screen);
  ud::CDockingWndZRBase* target = findChartPaneHolding(pui::WindowFromPoint(screen));
  const pui::HWND targetWindow = target != nullptr ? target->hwnd() : nullptr;
  // The frame is redrawn only when the hovered window changes, while the line and tip are updated
  // on every move.
  if (targetWindow != dragHoverWindow) {
    if (target != nullptr) {
      pui::RECT r{};
      pui::GetWindowRect(targetWindow, &r);
      showDragFrame(r);
    } else {
      hideDragFrame();
    }
    dragHoverWindow = targetWindow;
  }
  bool lineShown = false;
  platform::gfx::RectF area{};
  const chart::engine::ZRDateAxis* axis = nullptr;
  if (target != nullptr && chartFirstPlot(target, area, axis)) {
    // The point goes from pane client to screen to target client coordinates, because the plot
    // area is compared in the target's own.
    pui::POINT client = screen;
    pui::ScreenToClient(targetWindow, &client);
    if (client.x > area.left && client.x < area.right && client.y > area.top && client.y < area.bottom) {
      // Only the converted y values are used; the line's x is the cursor's screen x.
      pui::POINT top{0, static_cast<int>(area.top)}, bottom{0, static_cast<int>(area.bottom)};
      pui::ClientToScreen(targetWindow, &top);
      pui::ClientToScreen(targetWindow, &bottom);
      showDragLine(screen.x, top.y, bottom.y);
      lineShown = true;
    }
  }
  if (!lineShown) hideDragLine();
  if (target != nullptr)
    showDragTip(screen, lineShown ? kPatternTipAnchorText : kPatternTipFollowText);
  else
    hideDragTip();
}

void PatternChartLink::drop(pui::POINT p) {
  ud::CDockingWndZRBase* pane = host_.linkPane();
  // Copied first because endDrag clears dragHoverWindow. If losing the capture has already ended
  // the drag, the explicit endDrag call below returns at once.
  const pui::HWND remembered = dragHoverWindow;
  pui::ReleaseCapture();  // ends the drag
  endDrag();
  ud::CDockingWndZRBase* target = findChartPaneByWindow(remembered);
  ud::QKWorkspace* ws = workspaceOf(pane);
  const ChartContract chart = chartContractOf(target);
  // A drop that misses a chart, lands in another workspace or finds no contract leaves the
  // existing link as it was.
  if (target != nullptr && ws != nullptr && workspaceOf(target) == ws && !chart.code.empty()) {
    // Moving the link to another chart must take the mark off the old one, since chartWindow is
    // about to be overwritten.
    if (chartWindow != nullptr && chartWindow != target->hwnd()) clearChartAnchorMark(chartWindow);
    chartWindow = target->hwnd();
    linkWorkspaceKey = ws->key;
    linkPaneId = target->paneId();
    contract = chart.code;
    minTick = chart.tick;
    anchorX = 0;
    pui::POINT client = p;
    pui::ClientToScreen(pane->hwnd(), &client);
    pui::ScreenToClient(chartWindow, &client);
    // A time that is not positive means no bar was hit, so the anchor stays 0.
    const std::int64_t t = chartBarTimeAt(target, client);
    if (t > 0) anchorX = t;
    host_.dropQueryResult();
    lastQueryTick = 0;
    setChartAnchorMark(chartWindow, contract.c_str(), anchorX);
  }
  host_.saveLinkState();
  host_.repaintLink();
}

void PatternChartLink::endDrag() {
  if (!dragging) return;
  hideDragWindows();
  dragging = false;
  dragHoverWindow = nullptr;
  host_.repaintLink();
}

// Clears only the link's identity; callers remove the chart mark beforehand, while chartWindow is
// still known, and notify the host.
void PatternChartLink::unlinkCompletely() {
  chartWindow = nullptr;
  linkWorkspaceKey.clear();
  contract.clear();
  linkPaneId = 0;
}

// The steps run in order: workspace test, relink, chart still present, contract change, query.
// Each relies on the ones before it having passed.
void PatternChartLink::check(std::uint64_t nowMs) {
  ud::QKWorkspace* ws = workspaceOf(host_.linkPane());
  if (ws == nullptr || (!linkWorkspaceKey.empty() && linkWorkspaceKey != ws->key)) {
    if (findChartPaneByWindow(chartWindow) != nullptr) clearChartAnchorMark(chartWindow);
    // Read before unlinking wipes the fields. It keeps a pane without a link from repainting on
    // every check.
    const bool wasLinked = chartWindow != nullptr || linkPaneId != 0;
    unlinkCompletely();
    host_.dropQueryResult();
    if (wasLinked) host_.repaintLink();
    return;
  }
  if (chartWindow == nullptr && linkPaneId != 0) {
    // After a restart: the chart of the saved pane id in the pane's workspace.
    for (ud::QKDockingPane* p : ud::livePanes()) {
      if (p->paneType() != ud::kChartPaneType || p->paneId() != linkPaneId || p->destroyed()) continue;
      auto* chart = dynamic_cast<ud::CDockingWndZRBase*>(p);
      // The window must resolve back to this same pane before it is linked.
      if (chart == nullptr || workspaceOf(chart) != ws || findChartPaneByWindow(chart->hwnd()) != chart) continue;
      const ChartContract c = chartContractOf(chart);
      // The chart has no contract yet; the pane id stays, so the next check tries again.
      if (c.code.empty()) break;
      chartWindow = chart->hwnd();
      minTick = c.tick;
      // A saved contract is kept even if the chart now shows another, so the comparison further
      // down handles it as a change.
      if (contract.empty()) contract = c.code;
      setChartAnchorMark(chartWindow, contract.c_str(), anchorX);
      host_.repaintLink();
      break;
    }
  }
  if (chartWindow == nullptr) return;
  ud::CDockingWndZRBase* chart = findChartPaneByWindow(chartWindow);
  if (chart == nullptr || workspaceOf(chart) != ws || chart->paneId() != linkPaneId) {
    // With linkPaneId kept, later checks go through the relink search above.
    chartWindow = nullptr;  // the key, pane id and contract stay: the chart may come back
    host_.dropQueryResult();
    host_.repaintLink();
    return;
  }
  const ChartContract c = chartContractOf(chart);
  // An empty code is not treated as a contract change.
  if (c.code.empty()) return;
  if (c.code != contract) {
    clearChartAnchorMark(chartWindow);
    host_.dropQueryResult();
    // When true, a new contract ends the link; otherwise the link adopts it and drops the anchor,
    // which belonged to the old contract's bars.
    if (followMode) {
      unlinkCompletely();
      host_.saveLinkState();
      host_.repaintLink();
      return;
    }
    contract = c.code;
    minTick = c.tick;
    anchorX = 0;
    lastQueryTick = 0;
    host_.repaintLink();
  }
  // After a query at 5000 ms the next is due past 15000 ms. A busy host leaves lastQueryTick
  // alone, so the query starts at the first idle check after that.
  if (!host_.linkBusy() && (lastQueryTick == 0 || nowMs - lastQueryTick > kPatternQueryPeriodMs)) {
    lastQueryTick = nowMs;
    host_.startLinkQuery();
  }
}

// The link itself stays, so the next check can query without an anchor.
void PatternChartLink::backToLatest() {
  anchorX = 0;
  lastQueryTick = 0;
  clearChartAnchorMark(chartWindow);
}

// During a drag endDrag still calls the host to repaint, so the host must be usable here.
void PatternChartLink::paneDestroyed() {
  clearChartAnchorMark(chartWindow);
  if (dragging) {
    pui::ReleaseCapture();
    endDrag();
  }
}

}  // namespace tillerbay

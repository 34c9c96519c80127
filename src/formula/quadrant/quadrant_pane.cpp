/*
 * Drives the quadrant pane from windowProc: a timer starts background computations, a posted
 * message brings each result back, and mouse messages drag the handle or update the hovered item.
 * Changes to what is shown end in repaint, and painting copies the members into an RrgPaintInput
 * and keeps the returned geometry in painted_, which later mouse messages are tested against. The
 * anchor only selects which stored points are drawn, so moving it needs no new computation.
 */
#include "formula/quadrant/quadrant_pane.h"

#include "app/frontend_tasks.h"
#include "app/kestrune_app.h"
#include "app/ui_scale.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "db/async_db_writer.h"
#include "formula/chart_link/chart_pane_link.h"
#include "formula/chart_link/pane_layer_surface.h"
#include "formula/quadrant/quadrant_layout.h"
#include "formula/quadrant/rotation_job.h"
#include "platform/os/clock.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"
#include "ui/docking/pane_type_registry.h"

namespace tillerbay {

namespace pui = platform::ui;

namespace {
// Right and bottom are exclusive, so an empty rectangle contains no point.
bool inside(const pui::RECT& r, pui::POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// The coordinates are signed: while the mouse is captured it can be left of or above the window,
// which gives negative values.
pui::POINT pointOf(pui::LPARAM l) { return pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}; }
}  // namespace

CDockingRRGWnd::CDockingRRGWnd() { rememberFloatingGeometry = true; }

// The owner key is the same pointer that refreshIfDue passes when it posts a job.
CDockingRRGWnd::~CDockingRRGWnd() { qk_frontend_tasks::joinJobsOf(this, false); }

pui::LRESULT CDockingRRGWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // The base creation runs first; if it fails, no timer is started and -1 makes window creation
  // fail.
  if (OnCreate(w, l) == -1) return -1;
  startTrackedTimer(kRrgRefreshTimer, 1000);
  return 0;
}

void CDockingRRGWnd::repaint() {
  setDirty();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

void CDockingRRGWnd::refreshIfDue() {
  const std::int64_t now = platform::os::steadyMs();
  const bool executor = g_async_query_executor.load(std::memory_order_acquire) != nullptr;
  if (!rrgShouldStartComputation(computing_, lastStartMs_, now, executor, hwnd() != nullptr)) return;
  // Set before posting so that later timer ticks see a computation under way. If the post is
  // refused the flag is cleared again, while lastStartMs_ keeps the time of the attempt.
  computing_ = true;
  lastStartMs_ = now;
  // The job captures copies of the handle and user id, not the pane, so it reads no member from
  // its own thread.
  const pui::HWND window = hwnd();
  const std::string user = signedInUserId();
  if (qk_frontend_tasks::post(this, [window, user] { runRrgJob(window, user); }) !=
      qk_frontend_tasks::PostResult::Posted)
    computing_ = false;
}

// Takes ownership of the pointer carried by the message. A null result still ends the computing
// state and leaves the shown items alone.
void CDockingRRGWnd::onResult(RrgResult* result) {
  computing_ = false;
  if (result == nullptr) return;
  std::unique_ptr<RrgResult> owned(result);
  message_ = std::move(owned->message);
  items_.swap(owned->items);  // the previous items go with the result
  // The old index referred to the replaced list; the next mouse move finds a new one.
  hovered_ = -1;
  repaint();
}

// Returns true when the press was used; otherwise windowProc passes it on to the base class.
bool CDockingRRGWnd::onLButtonDown(pui::POINT p) {
  if (inside(painted_.layout.handle, p)) {
    flagHint_.clear();
    dragging_ = true;
    dragTarget_ = nullptr;
    // Capture keeps moves and the release coming to this window while the mouse is over a chart
    // elsewhere.
    pui::SetCapture(hwnd());
    pui::SetCursor(pui::LoadCursor(pui::IDC_CROSS));
    repaint();
    return true;
  }
  if (anchor_ != 0 && inside(painted_.layout.returnButton, p)) {
    anchor_ = 0;
    saveWindowState();
    repaint();
    return true;
  }
  return false;
}

void CDockingRRGWnd::onMouseMove(pui::POINT p) {
  if (dragging_) {
    pui::SetCursor(pui::LoadCursor(pui::IDC_CROSS));
    // WindowFromPoint expects screen coordinates, while p is relative to this window.
    pui::POINT screen = p;
    pui::ClientToScreen(hwnd(), &screen);
    ui::docking::CDockingWndZRBase* chart = findChartPaneHolding(pui::WindowFromPoint(screen));
    dragTarget_ = chart != nullptr ? chart->hwnd() : nullptr;
    return;
  }
  const int hovered = rrgHoveredItem(painted_.heads, p.x, p.y);
  // Repainting only on a change avoids a redraw for each mouse move.
  if (hovered != hovered_) {
    hovered_ = hovered;
    repaint();
  }
}

void CDockingRRGWnd::onLButtonUp(pui::POINT p) {
  // Copied first because ReleaseCapture sends WM_CAPTURECHANGED before it returns, and endDrag
  // then clears dragTarget_.
  const pui::HWND target = dragTarget_;
  pui::ReleaseCapture();  // ends the drag
  endDrag();
  // Looked up again by handle, since the chart pane may have closed after the last move.
  ui::docking::CDockingWndZRBase* chart = findChartPaneByWindow(target);
  platform::gfx::RectF area{};
  const chart::engine::ZRDateAxis* axis = nullptr;
  if (chart != nullptr && chartFirstPlot(chart, area, axis) && axis != nullptr) {
    // The drop point goes from this pane's coordinates through the screen to the chart's own,
    // which chartBarTimeAt is given.
    pui::POINT drop = p;
    pui::ClientToScreen(hwnd(), &drop);
    pui::ScreenToClient(chart->hwnd(), &drop);
    anchor_ = static_cast<std::int32_t>(chartBarTimeAt(chart, drop));
  } else if (chart == nullptr) {
    // Pressed and let go off every chart: the flag says what it is for.
    flagHint_ = "把旗子拖到图表的一根K线上松开, 以那根K线的时间为锚定点";
  }
  saveWindowState();
  repaint();
}

void CDockingRRGWnd::endDrag() {
  // A release reaches this twice, through WM_CAPTURECHANGED and directly from onLButtonUp; the
  // second call does nothing.
  if (!dragging_) return;
  dragging_ = false;
  dragTarget_ = nullptr;
  repaint();
}

void CDockingRRGWnd::paintDirect2D(ui::docking::D2DHwndSurface& surface, const pui::RECT& client, bool d3dPass) {
  // Created at the first paint and reused. The callback outlives this call, so it reads the client
  // area and members afresh each time instead of capturing the arguments.
  if (!surface_)
    surface_ = std::make_unique<PaneLayerSurface>([this](D3DWindowContext* ctx) {
      pui::RECT area{};
      pui::GetClientRect(hwnd(), &area);
      RrgPaintInput in;
      in.client = area;
      in.rowHeight = chart::engine::getUIScaleFontSet()->metrics[chart::engine::RowHeight];
      in.items = &items_;
      in.message = message_;
      in.computing = computing_;
      in.anchor = anchor_;
      in.dragging = dragging_;
      in.hovered = hovered_;
      in.flagHint = flagHint_;
      painted_ = paintRrgPane(ctx, in);
    });
  if (!surface_->paint(hwnd(), client, d3dPass, surface.target()) && !d3dPass) presentSuppressed = true;
}

void CDockingRRGWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  Json::Value rrg(Json::objectValue);
  rrg["anchorX"] = anchor_;
  state["rrg"] = rrg;
}

void CDockingRRGWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  if (state.isObject() && state["rrg"].isObject()) {
    const Json::Value& a = state["rrg"]["anchorX"];
    // Only whole numbers that fit the member are taken: 3000000000 or -1 leaves the current anchor
    // unchanged.
    if (a.isIntegral() && a.asInt64() >= 0 && a.asInt64() <= INT32_MAX) anchor_ = static_cast<std::int32_t>(a.asInt64());
  }
  repaint();
}

pui::LRESULT CDockingRRGWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_DESTROY:
      if (hwnd() != nullptr) pui::KillTimer(hwnd(), kRrgRefreshTimer);
      if (dragging_) pui::ReleaseCapture();
      break;
    case pui::WM_TIMER:
      if (w == kRrgRefreshTimer) {
        refreshIfDue();
        return 0;
      }
      break;
    case kRrgResultMessage:
      onResult(reinterpret_cast<RrgResult*>(l));
      return 0;
    case pui::WM_LBUTTONDOWN:
      if (onLButtonDown(pointOf(l))) return 0;
      break;
    case pui::WM_MOUSEMOVE:
      onMouseMove(pointOf(l));
      if (dragging_) return 0;
      break;
    case pui::WM_LBUTTONUP:
      if (dragging_) {
        onLButtonUp(pointOf(l));
        return 0;
      }
      break;
    case pui::WM_CAPTURECHANGED:
      // Capture lost in any way ends the drag; without a button release the anchor stays as it
      // was.
      endDrag();
      break;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerRrgPaneType() {
  ui::docking::registerPaneType(kRrgPaneType, [] { return new CDockingRRGWnd; }, true, false);
}

}  // namespace tillerbay

// The chart pane's frames and paints. A frame is drawn either inside the paint (more than what was
// drawn ahead was asked for, or the pane could not draw ahead) or before it by repaintChangedLayers,
// which then asks only for the rectangles the frame changed; the paint of those rectangles puts them
// from the presented frame on the window and draws nothing (layers dirtied meanwhile wait for the
// refresh timer). Pixels outside a
// paint's update region never reach the window, so neither the pane base's surface nor the window is
// touched beyond the rectangles a hover or a tick changed. UI thread.

#include <exception>
#include <mutex>

#include "chart/engine/render/d3d_pane_surface.h"
#include "chart/engine/render/layer_compositor.h"
#include "chart/model/zr_contract_statistics.h"
#include "core/trace_print_utf8.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/gfx/d2d_types.h"
#include "platform/gfx/device_context.h"
#include "platform/os/clock.h"
#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "ui/docking/d2d_hwnd_surface.h"

namespace panes::chart {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace ud = ui::docking;

namespace {
bool coversClient(const std::vector<pui::RECT>& rects, int width, int height) {
  return rects.size() == 1 && rects[0].left <= 0 && rects[0].top <= 0 && rects[0].right >= width &&
         rects[0].bottom >= height;
}
}  // namespace

bool CDockingContractChartWnd::anyLayerDirty() const {
  if (!surface_) return false;
  const tillerbay::D3DLayerCompositor& layers = surface_->compositor();
  for (const std::string& name : layers.layerOrder())
    if (layers.isDirty(name.c_str())) return true;
  return false;
}

bool CDockingContractChartWnd::renderFrameNow(const pui::RECT& client) {
  if (pui::Width(client) != surfaceWidth_ || pui::Height(client) != surfaceHeight_)
    onSize(pui::Width(client), pui::Height(client));
  pointer.lastPaintTick = static_cast<uint64_t>(platform::os::steadyMs());
  bool composed = false;
  try {
    std::lock_guard lock(chartModel_->seriesMutex);
    painting_ = true;
    prepareStrategyOverlays();
    composed = surface_->renderFrame();
    if (composed) ++composedFrames_;
    painting_ = false;
  } catch (const std::exception& e) {
    painting_ = false;
    TracePrintUtf8("[图表] 绘制异常 pane=%d %s\n", paneId(), e.what());
  }
  return composed;
}

void CDockingContractChartWnd::noteDrawnAhead(const gfx::DirtyRegion& composed) {
  if (drawnAhead_.width() != composed.width() || drawnAhead_.height() != composed.height())
    drawnAhead_ = composed;
  else
    drawnAhead_.unite(composed);
}

bool CDockingContractChartWnd::paintDrawnAhead(const std::vector<pui::RECT>& rects, const pui::RECT& client) {
  if (drawnAhead_.empty() || rects.empty() || surface_->recreatePending()) return false;
  // A window of another size than the frames drawn ahead needs a frame of its own.
  if (drawnAhead_.width() != pui::Width(client) || drawnAhead_.height() != pui::Height(client)) return false;
  gfx::DirtyRegion asked(drawnAhead_.width(), drawnAhead_.height());
  for (const pui::RECT& r : rects) asked.add(r);
  if (!asked.subtracted(drawnAhead_).empty()) return false;
  drawnAhead_ = drawnAhead_.subtracted(asked);
  // Layers dirtied since (a tick between the frame and its paint) are drawn by the refresh timer, not
  // by this paint: otherwise each paint would draw a frame and ask for another paint, as fast as ticks come.
  if (anyLayerDirty()) setDirty();
  return true;
}

void CDockingContractChartWnd::repaintChangedLayers(bool now) {
  if (hwnd() == nullptr) return;
  const bool ahead = surface_ && chartModel_ && chartView_ && !guardsBusy() && surface_->presented() > 0 &&
                     pui::IsWindowVisible(hwnd());
  pui::RECT client{};
  pui::GetClientRect(hwnd(), &client);
  if (!ahead || !renderFrameNow(client)) {
    pui::InvalidateRect(hwnd(), nullptr, false);
  } else if (const gfx::DirtyRegion composed = surface_->compositor().composedArea();
             composed.width() != pui::Width(client) || composed.height() != pui::Height(client)) {
    pui::InvalidateRect(hwnd(), nullptr, false);  // a back buffer not of the client's pixels
  } else {
    noteDrawnAhead(composed);
    for (const pui::RECT& r : composed.rects()) pui::InvalidateRect(hwnd(), &r, false);
  }
  if (now) pui::UpdateWindow(hwnd());
}

void CDockingContractChartWnd::paintDirect2D(ud::D2DHwndSurface& target, const pui::RECT& client, bool d3dPass) {
  if (guardsBusy()) {
    setDirty();
    return;
  }
  if (!surface_ || !chartModel_) {
    presentSuppressed = true;
    return;
  }
  if (!d3dPass) {
    if (surface_->presented() == 0 || target.target() == nullptr) {
      presentSuppressed = true;
      return;
    }
    // Only the paint's rectangles of the presented frame: nothing else reaches the window.
    const std::vector<pui::RECT>& rects = target.paintRects();
    if (rects.empty() || coversClient(rects, target.image().width(), target.image().height())) {
      surface_->presentOnto(*target.target());
      return;
    }
    for (const pui::RECT& r : rects) {
      target.target()->PushAxisAlignedClip(ud::rectF(r), gfx::AntialiasMode::Aliased);
      surface_->presentOnto(*target.target());
      target.target()->PopAxisAlignedClip();
    }
    return;
  }
  const std::vector<pui::RECT>& rects = target.paintRects();
  if (paintDrawnAhead(rects, client)) return;
  if (!renderFrameNow(client)) return;
  // What this frame changed outside a partial paint reaches the window with the next paint.
  const gfx::DirtyRegion composed = surface_->compositor().composedArea();
  if (coversClient(rects, pui::Width(client), pui::Height(client)) || rects.empty()) {
    drawnAhead_.clear();
    return;
  }
  if (composed.width() != pui::Width(client) || composed.height() != pui::Height(client)) {
    drawnAhead_.clear();
    pui::InvalidateRect(hwnd(), nullptr, false);  // a back buffer not of the client's pixels: all of it
    return;
  }
  noteDrawnAhead(composed);
  for (const pui::RECT& r : composed.rects()) pui::InvalidateRect(hwnd(), &r, false);
}

}  // namespace panes::chart

/*
 * Draws a pane through one Direct3D surface, made on the first d3dPass and kept for later ones:
 * each such pass marks the single layer dirty and renders a frame through draw_, while the plain
 * pass only puts the last frame on the target.
 */
#include "formula/chart_link/pane_layer_surface.h"

#include <algorithm>

#include "app/ui_scale.h"
#include "chart/engine/render/d3d_pane_surface.h"

namespace tillerbay {

namespace {
constexpr int kLayerKey = 1;
}

PaneLayerSurface::PaneLayerSurface(Draw draw) : draw_(std::move(draw)) {}

// Defined here because unique_ptr needs the complete D3DPaneSurface, which the header only
// declares.
PaneLayerSurface::~PaneLayerSurface() = default;

bool PaneLayerSurface::paint(platform::ui::HWND window, const platform::ui::RECT& client, bool d3dPass,
                             platform::gfx::DeviceContext* target) {
  if (!d3dPass) {
    if (!surface_ || surface_->presented() == 0 || target == nullptr) return false;
    surface_->presentOnto(*target);
    return true;
  }
  const int w = std::max(1, static_cast<int>(client.right - client.left));
  const int h = std::max(1, static_cast<int>(client.bottom - client.top));
  const float scale = currentUiScale();
  if (!surface_) {
    surface_ = std::make_unique<D3DPaneSurface>(window);
    if (!surface_->init(scale)) {
      surface_.reset();
      return false;
    }
    surface_->compositor().registerLayer("pane", kLayerKey,
                                         [this](D3DWindowContext* ctx, const platform::gfx::RectF&, bool) { draw_(ctx); });
    // Sizes are clamped to at least 1, so zeros force onSize before a new surface's first frame.
    width_ = height_ = 0;
  }
  if (w != width_ || h != height_) {
    surface_->onSize(0, w, h, scale);
    width_ = w;
    height_ = h;
  }
  surface_->compositor().markLayerDirty(kLayerKey);
  return surface_->renderFrame();
}

}  // namespace tillerbay

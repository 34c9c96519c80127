#include "chart/engine/render/d3d_pane_surface.h"

#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_global_context.h"
#include "core/trace_print.h"

namespace tillerbay {

namespace gfx = platform::gfx;

D3DPaneSurface::D3DPaneSurface(void* window, D3DGlobalContext* global)
    : window_(window), global_(global != nullptr ? global : d3dGlobalContext()) {}

D3DPaneSurface::~D3DPaneSurface() {
    compositor_.clearLayers();
    if (context_) context_->releaseResources();
    // Its layouts are keyed by formats that die with the context: a later context could be handed
    // the same addresses and draw with a dead format's layouts.
    chart::engine::clearTextLayoutCache();
}

bool D3DPaneSurface::init(float scale) {
    scale_ = scale > 0 ? scale : 1.0f;
    context_ = std::make_unique<D3DWindowContext>(global_, window_);
    if (!context_->initDxgi(scale_)) {
        context_.reset();
        return false;
    }
    return compositor_.createPipeline(context_.get()) >= 0;
}

void D3DPaneSurface::onSize(int sizeType, int width, int height, float scale) {
    width_ = width;
    height_ = height;
    scale_ = scale;
    if (!context_) return;
    const std::uint32_t packed = (static_cast<std::uint32_t>(width) & 0xFFFF) | ((static_cast<std::uint32_t>(height) & 0xFFFF) << 16);
    context_->onSize(sizeType, packed, scale);
    if (sizeType == 1) return;
    compositor_.resize(width, height, scale);
    compositor_.markAllDirty();
}

void D3DPaneSurface::rebuild() {
    recreate_ = false;
    context_->releaseResources();
    context_ = std::make_unique<D3DWindowContext>(global_, window_);
    if (!context_->initDxgi(scale_)) {
        context_.reset();
        return;
    }
    ++rebuilds_;
    chart::engine::clearTextLayoutCache();  // its layouts belonged to the old context
    TracePrint("[JITTER-ENDDRAW] chart pane device-lost: drawing context rebuilt\n");
    compositor_.attach(context_.get());
    // The restored-size message the pane would post itself: depth buffer, viewport and layers again.
    onSize(0, width_, height_, scale_);
}

bool D3DPaneSurface::renderFrame(const std::function<void(D3DWindowContext&)>& draw3D) {
    if (recreate_ && context_) rebuild();
    if (!context_ || context_->minimized) return false;
    const gfx::RECT client{0, 0, width_, height_};
    // Without 3-D drawing the back buffer keeps the last frame, and only what changed is composed again.
    // A frame with 3-D drawing is cleared and composed whole, and the next one too (its 3-D pixels go).
    // Without 3-D drawing the layers are the whole picture: the compose replaces every pixel it draws
    // on, and draws them straight on the image the window shows, so nothing is cleared first and
    // nothing copied after.
    const bool keep = !draw3D && compositor_.holdsLastFrame();
    const bool layersOnly = !draw3D && compositor_.hasSize();
    context_->beginFrame(client, static_cast<bool>(draw3D), keep || layersOnly, layersOnly);
    if (draw3D) draw3D(*context_);
    context_->beginDirect2DPass();
    const gfx::HRESULT hr = compositor_.compose(context_.get(), keep, layersOnly);
    if (draw3D) compositor_.forgetLastFrame();
    const gfx::DirtyRegion composed = compositor_.composedArea();
    context_->endFrame(hr, keep ? &composed : nullptr);
    if (hr == gfx::D2DERR_RECREATE_TARGET) recreate_ = true;
    if (hr < 0) return false;
    ++presented_;
    return true;
}

void D3DPaneSurface::presentOnto(gfx::DeviceContext& target) const {
    if (context_ && context_->swapChain) context_->swapChain->PresentInto(target, 0, 0);
}

}  // namespace tillerbay

#pragma once
// D3DPaneSurface: what a pane drawing through the chart engine keeps — its D3DWindowContext and the
// layer compositor of its view — with the pane's side of the context's life: size messages fed to
// both, one frame per paint in the context's frame order (clear, 3-D pass, pending glyphs, the dirty
// layers redrawn and all composited), the back buffer presented unless the frame's EndDraw failed
// (a frame without 3-D drawing is composited straight on the image the window shows, no copy),
// and after D2DERR_RECREATE_TARGET the context released and built again on the same window at the
// next frame (the compositor attached to it and every layer redrawn). The pane base's Direct2D paint
// hook puts the presented frame on the window with presentOnto. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/layer_compositor.h"

namespace tillerbay {

class D3DGlobalContext;

class D3DPaneSurface {
public:
    // On the process-wide global context when `global` is null.
    explicit D3DPaneSurface(void* window, D3DGlobalContext* global = nullptr);
    ~D3DPaneSurface();
    D3DPaneSurface(const D3DPaneSurface&) = delete;
    D3DPaneSurface& operator=(const D3DPaneSurface&) = delete;

    // The context's initDxgi and the compositor's pipeline; false when the pane must paint otherwise.
    bool init(float scale);
    // A size message: sizeType 0 restored, 1 minimized, 2 maximized; logical client size.
    void onSize(int sizeType, int width, int height, float scale);
    // One frame; false when nothing was presented (no context, or the frame's EndDraw failed).
    bool renderFrame(const std::function<void(D3DWindowContext&)>& draw3D = {});
    // The last presented frame onto a render target (the pane's window target) at its top-left.
    void presentOnto(platform::gfx::DeviceContext& target) const;

    D3DWindowContext* context() const noexcept { return context_.get(); }
    D3DLayerCompositor& compositor() noexcept { return compositor_; }
    bool recreatePending() const noexcept { return recreate_; }
    std::uint64_t rebuilds() const noexcept { return rebuilds_; }
    std::uint64_t presented() const noexcept { return presented_; }

private:
    void rebuild();

    void* window_;
    D3DGlobalContext* global_;
    std::unique_ptr<D3DWindowContext> context_;
    D3DLayerCompositor compositor_;
    int width_ = 0, height_ = 0;
    float scale_ = 1.0f;
    bool recreate_ = false;
    std::uint64_t rebuilds_ = 0, presented_ = 0;
};

}  // namespace tillerbay

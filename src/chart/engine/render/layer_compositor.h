#pragma once
// D3DLayerCompositor: a chart view's picture kept in a few named layers, each an offscreen texture of
// its own (a bitmap the render target can draw into), of which only the dirty visible ones are redrawn
// per frame; all visible layers are then put on the window's back buffer in registration order as a
// quad covering the viewport that shows the used top-left part of each texture (premultiplied
// "over"). Textures are sized in steps of 256 pixels and never shrink while attached. The compositor
// records each frame's primitives, draw calls and time in frameStats() and the docking layer's batch
// statistics.
//
// Threads: markLayerDirty and markAllDirty may be called from any thread: they take only a short lock
// of their own, never wait for a frame, and the marks apply at the next compose. compose, resize,
// attach and registerLayer run on the UI thread; compose holds the layer lock while the draw
// callbacks run, so a callback may mark layers but must not call anything else of its compositor.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "chart/engine/render/render_shaders.h"
#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/d2d_types.h"
#include "platform/gfx/dirty_region.h"

namespace tillerbay {

class D3DWindowContext;

using LayerDrawFn = std::function<void(D3DWindowContext*, const platform::gfx::RectF&, bool)>;

struct Layer {
    char name[33] = {};
    std::int32_t key = 0;
    std::shared_ptr<platform::gfx::Bitmap> texture;  // the texture with its render-target and shader views
    platform::gfx::Bitmap* bitmap = nullptr;         // the render target's view of it (needs a 2-D context)
    bool dirty = true;
    bool visible = true;
    LayerDrawFn draw;
    platform::gfx::ColorF clearColour{0, 0, 0, 0};
    std::int32_t width = 0, height = 0;
    std::uint64_t redraws = 0;  // times the layer was redrawn, for diagnostics
    // The texture's pixels holding what the layer last drew; it is transparent everywhere else, so only
    // these are cleared before a redraw and composited.
    platform::gfx::DirtyRegion painted;
};

// 64-bit FNV-1a over the name's bytes.
struct LayerNameHash {
    std::size_t operator()(const std::string& name) const noexcept;
};

class D3DLayerCompositor {
public:
    D3DLayerCompositor() = default;
    ~D3DLayerCompositor();
    D3DLayerCompositor(const D3DLayerCompositor&) = delete;
    D3DLayerCompositor& operator=(const D3DLayerCompositor&) = delete;

    // The quad set of the window's global context, the quad vertices, sampler, depth and blend states;
    // E_FAIL without a global context or its quad shaders.
    std::int32_t createPipeline(D3DWindowContext* ctx);
    // A second layer of the same name is dropped; the first keeps its place.
    void registerLayer(const char* name, int key, LayerDrawFn draw);
    void resize(int width, int height, float scale);
    // Moves to a new window context (after the old one was re-created): every texture is made again.
    void attach(D3DWindowContext* ctx);
    void markLayerDirty(int key);
    void markAllDirty();
    void setLayerVisible(const char* name, bool visible);
    // Redraws the dirty visible layers and composites every visible layer onto ctx's back buffer (in a
    // frame drawn on the shown image, onto that: ctx->frameTarget()); the result of the composite's
    // EndDraw (S_OK when there was nothing to do). With `backBufferKept` the back buffer still holds
    // this compositor's last frame (see holdsLastFrame), and only the pixels the redrawn layers held
    // or hold now (a few rectangles, not their bounding box) are cleared to black and composited
    // again. With `overBlack` (and no kept back buffer) the layers are the whole
    // picture over black: the back buffer needs no clearing before, the first layer is put over black
    // in place of its pixels and everything else of the buffer is cleared to black.
    std::int32_t compose(D3DWindowContext* ctx, bool backBufferKept = false, bool overBlack = false);
    // The compositor has a size, so a compose draws the back buffer.
    bool hasSize() const;
    // True while the back buffer holds the last frame composed, whole: since then no size, context,
    // layer or visibility change and no failed composite.
    bool holdsLastFrame() const;
    // The back buffer was drawn on by something else: the next frame is composed whole.
    void forgetLastFrame();
    // The pixels of the back buffer the last compose drew (the whole buffer unless it was kept).
    platform::gfx::DirtyRegion composedArea() const;
    void clearLayers();

    // Diagnostics and tests.
    std::int32_t textureWidth() const;
    std::int32_t textureHeight() const;
    std::array<QuadVertex, 4> quad() const;
    bool isDirty(const char* name) const;
    std::uint64_t redraws(const char* name) const;
    std::vector<std::string> layerOrder() const;
    const char* storedName(const char* name) const;  // the name as the layer keeps it, or null

private:
    void createLayerTargets(Layer& layer);
    void updateQuad();
    void releaseTargets(Layer& layer);
    void applyPendingMarks();  // with lock_ held

    // Marks from any thread wait only for this short lock, never for a frame; compose applies them.
    mutable std::mutex markLock_;
    std::vector<int> pendingKeys_;  // guarded by markLock_
    bool pendingAll_ = false;       // guarded by markLock_

    D3DWindowContext* windowContext_ = nullptr;
    ShaderSet quadSet_;
    std::array<QuadVertex, 4> quadVertices_{};
    bool quadBufferReady_ = false;
    bool pipelineReady_ = false;  // sampler, depth and blend states
    std::unordered_map<std::string, Layer, LayerNameHash> layers_;  // guarded by lock_
    std::vector<std::string> order_;                                 // guarded by lock_
    mutable std::mutex lock_;
    int width_ = 0, height_ = 0;
    float scale_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool holdsLastFrame_ = false;  // guarded by lock_
    platform::gfx::DirtyRegion composedArea_;  // guarded by lock_
};

}  // namespace tillerbay

/*
 * Redraws what changed in a set of offscreen textures and assembles the window's picture from
 * them. Marks collect in a pending list until compose moves them onto the layers, runs the draw
 * callbacks of the dirty visible ones and then puts the textures together in registration order.
 * The region each layer last painted drives everything: what is cleared before a redraw, what is
 * blended, and which pixels a kept back buffer needs again. Textures need both a window context
 * and a size, so attach replays the stored size through resize.
 */
#include "chart/engine/render/layer_compositor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/render/frame_stats.h"
#include "platform/gfx/device_context.h"
#include "ui/docking/batch_render_stats.h"

namespace tillerbay {

namespace gfx = platform::gfx;

namespace {

using Guard = std::lock_guard<std::mutex>;

// Exact multiples stay as they are: 256 gives 256, 257 gives 512 and 0 gives 0.
int roundUpTo256(int v) { return (v + 255) / 256 * 256; }

// Each texture's rows are this many pixels longer than its width: rows a power of two of bytes apart
// fall into the same few cache sets, and a candle's one-pixel wick, written row under row, would
// evict itself at every row. The extra columns are never drawn.
constexpr int kRowPadding = 16;

// The corners run bottom left, top left, bottom right, top right, the order of a triangle strip.
// Clip space has y pointing up while v grows downwards, so the bottom corners carry v and the top
// ones 0.
std::array<QuadVertex, 4> quadWith(float u, float v) {
    return {QuadVertex{{-1, -1, 0}, {0, 0, 1, 0}, {0, v}, 1.0f, {0, 0, 0, 0}},
            QuadVertex{{-1, 1, 0}, {0, 0, 1, 0}, {0, 0}, 1.0f, {0, 0, 0, 0}},
            QuadVertex{{1, -1, 0}, {0, 0, 1, 0}, {u, v}, 1.0f, {0, 0, 0, 0}},
            QuadVertex{{1, 1, 0}, {0, 0, 1, 0}, {u, 0}, 1.0f, {0, 0, 0, 0}}};
}

}  // namespace

std::size_t LayerNameHash::operator()(const std::string& name) const noexcept {
    std::uint64_t h = 14695981039346656037ull;
    // The unsigned type matters for names beyond ASCII: a byte 0xE9 enters the hash as 233, where
    // a signed char would be sign-extended and flip the upper bits too.
    for (const unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

D3DLayerCompositor::~D3DLayerCompositor() {
    clearLayers();
    quadSet_ = ShaderSet{};
    quadBufferReady_ = pipelineReady_ = false;
}

// On failure nothing is changed, so a pipeline set up earlier stays in place. The quad starts by
// showing whole textures; updateQuad narrows it once sizes are known.
std::int32_t D3DLayerCompositor::createPipeline(D3DWindowContext* ctx) {
    if (ctx == nullptr || ctx->globalContext == nullptr || ctx->globalContext->quadSet.vs == nullptr) return gfx::E_FAIL;
    windowContext_ = ctx;
    quadSet_ = ctx->globalContext->quadSet;
    quadVertices_ = quadWith(1, 1);
    quadBufferReady_ = true;
    pipelineReady_ = true;
    return gfx::S_OK;
}

// The bitmap is a bare pointer into the texture, so both go together. The painted region is
// emptied as well, because it describes pixels of the texture just dropped.
void D3DLayerCompositor::releaseTargets(Layer& layer) {
    layer.bitmap = nullptr;
    layer.texture.reset();
    layer.painted = gfx::DirtyRegion{};
}

namespace {

gfx::RECT intersect(const gfx::RECT& a, const gfx::RECT& b) {
    gfx::RECT r{};
    gfx::IntersectRect(&r, a, b);
    return r;
}

gfx::RectF rectOf(const gfx::RECT& r) {
    return gfx::RectF{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                      static_cast<float>(r.bottom)};
}

// Clears the rectangles of `region` cut to `within` to the colour (the target's pixels, replaced).
void clearInside(gfx::DeviceContext& dc, const gfx::DirtyRegion& region, const gfx::RECT& within, const gfx::ColorF& colour) {
    std::vector<gfx::RECT> parts;
    for (const gfx::RECT& r : region.rects()) {
        const gfx::RECT part = intersect(r, within);
        if (!gfx::IsRectEmpty(part)) parts.push_back(part);
    }
    dc.ClearRects(parts.data(), static_cast<int>(parts.size()), colour);
}

}  // namespace

// Leaves the layer without a texture while no texture size is set; compose then passes over it.
// Without a 2-D context the texture exists but the bitmap stays null, so the layer is not redrawn.
void D3DLayerCompositor::createLayerTargets(Layer& layer) {
    releaseTargets(layer);
    if (textureWidth_ <= 0 || textureHeight_ <= 0) return;
    gfx::BitmapProperties props;
    props.target = true;
    layer.texture = std::make_shared<gfx::Bitmap>(
        gfx::SizeU{static_cast<std::uint32_t>(textureWidth_ + kRowPadding), static_cast<std::uint32_t>(textureHeight_)}, props);
    if (windowContext_ != nullptr && windowContext_->d2dContext) layer.bitmap = layer.texture.get();
}

// The lookup key is the full name, while the layer's own copy holds at most 32 characters; the
// zeroed 33rd byte terminates it. A null name registers as the empty one. New layers start dirty,
// so the next compose with a target draws them.
void D3DLayerCompositor::registerLayer(const char* name, int key, LayerDrawFn draw) {
    Guard guard(lock_);
    const std::string full = name != nullptr ? name : "";
    Layer layer;
    std::strncpy(layer.name, full.c_str(), 32);
    layer.key = key;
    layer.draw = std::move(draw);
    if (width_ > 0 && height_ > 0) {
        createLayerTargets(layer);
        layer.width = width_;
        layer.height = height_;
    }
    // The order list grows only if the map took the layer, which keeps each name in it once.
    if (layers_.emplace(full, std::move(layer)).second) order_.push_back(full);
    holdsLastFrame_ = false;
}

void D3DLayerCompositor::resize(int width, int height, float scale) {
    {
        Guard guard(lock_);
        if (width == width_ && height == height_ && scale == scale_) return;
    }
    Guard guard(lock_);
    holdsLastFrame_ = false;
    const bool scaleChanged = scale != scale_;
    width_ = width;
    height_ = height;
    scale_ = scale;
    // The new size is already stored here. With a zero side the textures are kept for a later
    // size; without a context, attach uses the stored values to make them.
    if (width == 0 || height == 0 || windowContext_ == nullptr || !windowContext_->device) return;
    const int pixelWidth = static_cast<int>(static_cast<float>(width) * scale + 0.5f);
    const int pixelHeight = static_cast<int>(static_cast<float>(height) * scale + 0.5f);
    // Example: width 1000 at scale 1.25 needs 1250 pixels and gets 1280. Shrinking to 900 needs
    // 1125, so the texture stays and only the quad changes. A new scale makes new textures even if
    // the old ones would be large enough.
    if (scaleChanged || textureWidth_ < pixelWidth || textureHeight_ < pixelHeight) {
        textureWidth_ = roundUpTo256(std::max(textureWidth_, pixelWidth));
        textureHeight_ = roundUpTo256(std::max(textureHeight_, pixelHeight));
        for (auto& [name, layer] : layers_) createLayerTargets(layer);
    }
    for (auto& [name, layer] : layers_) {
        layer.width = width;
        layer.height = height;
        // Kept textures are redrawn too, since the callbacks receive the viewport's size and lay
        // out their drawing for it.
        layer.dirty = true;
    }
    updateQuad();
}

// The texture coordinates are the used share of each side: 1125 pixels of a 1280 texture give u of
// about 0.88.
void D3DLayerCompositor::updateQuad() {
    if (!quadBufferReady_ || windowContext_ == nullptr || textureWidth_ < 1 || textureHeight_ < 1 ||
        windowContext_->immediateContext == nullptr) {
        return;
    }
    quadVertices_ = quadWith(static_cast<float>(width_) * scale_ / static_cast<float>(textureWidth_),
                             static_cast<float>(height_) * scale_ / static_cast<float>(textureHeight_));
}

void D3DLayerCompositor::attach(D3DWindowContext* ctx) {
    if (ctx == nullptr || ctx == windowContext_) return;
    int w, h;
    float s;
    {
        Guard guard(lock_);
        w = width_, h = height_, s = scale_;
        for (auto& [name, layer] : layers_) releaseTargets(layer);
        quadBufferReady_ = false;
        holdsLastFrame_ = false;
        windowContext_ = ctx;
        // With zeroes here the resize below sees a change and makes the textures for the new
        // context; with the old size left in place it would return early. The lock's scope ends
        // before that call because resize takes the same non-recursive mutex.
        textureWidth_ = textureHeight_ = width_ = height_ = 0;
    }
    createPipeline(ctx);
    resize(w, h, s);
}

void D3DLayerCompositor::markLayerDirty(int key) {
    Guard guard(markLock_);
    // A key is queued once however often it is marked, so the list cannot grow beyond the number
    // of distinct keys between two frames.
    if (std::find(pendingKeys_.begin(), pendingKeys_.end(), key) == pendingKeys_.end()) pendingKeys_.push_back(key);
}

void D3DLayerCompositor::markAllDirty() {
    Guard guard(markLock_);
    pendingAll_ = true;
}

// Takes the marks out under the short lock and applies them after releasing it. A mark made by a
// draw callback later in the same frame therefore waits for the next compose. Layers sharing a key
// are all marked, and a key without a layer is dropped.
void D3DLayerCompositor::applyPendingMarks() {
    std::vector<int> keys;
    bool all;
    {
        Guard guard(markLock_);
        keys.swap(pendingKeys_);
        all = pendingAll_;
        pendingAll_ = false;
    }
    for (auto& [name, layer] : layers_) {
        if (all || std::find(keys.begin(), keys.end(), layer.key) != keys.end()) layer.dirty = true;
    }
}

// The name must not be null, as the lookup builds a std::string from it. A hidden layer keeps its
// dirty flag and texture, so showing it again redraws it only if it was marked meanwhile.
void D3DLayerCompositor::setLayerVisible(const char* name, bool visible) {
    Guard guard(lock_);
    if (auto it = layers_.find(name); it != layers_.end() && it->second.visible != visible) {
        it->second.visible = visible;
        holdsLastFrame_ = false;
    }
}

bool D3DLayerCompositor::holdsLastFrame() const {
    Guard guard(lock_);
    return holdsLastFrame_;
}

gfx::DirtyRegion D3DLayerCompositor::composedArea() const {
    Guard guard(lock_);
    return composedArea_;
}

void D3DLayerCompositor::forgetLastFrame() {
    Guard guard(lock_);
    holdsLastFrame_ = false;
}

bool D3DLayerCompositor::hasSize() const {
    Guard guard(lock_);
    return width_ > 0 && height_ > 0;
}

std::int32_t D3DLayerCompositor::compose(D3DWindowContext* ctx, bool backBufferKept, bool overBlack) {
    if (width_ == 0 || height_ == 0 || ctx == nullptr || ctx->immediateContext == nullptr || !ctx->d2dContext) {
        return gfx::S_OK;
    }
    Guard guard(lock_);
    applyPendingMarks();
    flushPending(&ctx->glyphAtlas, ctx);
    const bool partial = backBufferKept && holdsLastFrame_;
    // Cleared before any drawing and set again only after a successful composite, so a failed
    // frame is followed by a whole one.
    holdsLastFrame_ = false;
    const auto start = std::chrono::steady_clock::now();
    FrameStats& stats = frameStats();
    stats.zeroFrameCounters();
    gfx::DeviceContext& dc = *ctx->d2dContext;
    const gfx::RectF logical{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
    const gfx::RECT port{0, 0, static_cast<std::int32_t>(std::ceil(static_cast<float>(width_) * scale_)),
                         static_cast<std::int32_t>(std::ceil(static_cast<float>(height_) * scale_))};
    // With a kept back buffer: the texture pixels to compose again.
    const int paddedWidth = textureWidth_ + kRowPadding;  // the textures' pixel width
    gfx::DirtyRegion changed(paddedWidth, textureHeight_);
    for (const std::string& name : order_) {
        auto it = layers_.find(name);
        if (it == layers_.end()) continue;
        Layer& layer = it->second;
        if (!layer.visible || layer.bitmap == nullptr || !layer.dirty) continue;
        dc.SetTarget(layer.bitmap);
        dc.BeginDraw();
        // Only what the layer drew last time is cleared: the rest of the texture is transparent.
        clearInside(dc, layer.painted, gfx::RECT{0, 0, paddedWidth, textureHeight_}, layer.clearColour);
        // Placed after the clear so that the region read below starts with the callback's own
        // drawing.
        dc.ResetDrawnBounds();
        if (layer.draw) layer.draw(ctx, logical, false);
        // The old region must be added before it is overwritten. If a drawing moves from x 10-20
        // to 30-40, both spans need composing: the first to remove it, the second to show it.
        changed.unite(layer.painted);
        layer.painted = dc.DrawnRegion();
        changed.unite(layer.painted);
        ++layer.redraws;
        // A failed redraw leaves the layer dirty, so the next frame tries again.
        if (dc.EndDraw() >= 0) layer.dirty = false;
    }
    dc.SetTarget(ctx->frameTarget());  // the frame's target again

    // Composite: the painted parts of each texture, premultiplied over, pixel for pixel (the texture's
    // used part is the viewport's size).
    dc.BeginDraw();
    gfx::DirtyRegion area(paddedWidth, textureHeight_);
    if (partial) {
        area = changed;
    } else {
        area.addAll();
    }
    // A kept back buffer holds only layers: what is composed again is replaced like a whole picture.
    // Where no lower layer drew, a layer is put over black in place of the buffer's pixels; where one
    // did, it is blended over it; where none drew, the buffer is cleared to black (and, for a whole
    // frame, beyond the viewport too). Every pixel is replaced, and only overlaps are blended.
    const bool replace = overBlack || partial;
    gfx::DirtyRegion covered(paddedWidth, textureHeight_);  // what the layers so far drew in the area
    for (const std::string& name : order_) {
        auto it = layers_.find(name);
        if (it == layers_.end() || !it->second.visible || !it->second.texture) continue;
        const Layer& layer = it->second;
        // Layers that were not redrawn take part as well: inside the area the buffer's pixels are
        // replaced, so every visible layer there has to be put back.
        const gfx::DirtyRegion mine = layer.painted.intersected(area);
        if (replace) {
            for (const gfx::RECT& r : mine.subtracted(covered).rects()) {
                const gfx::RECT part = intersect(r, port);
                if (!gfx::IsRectEmpty(part)) dc.DrawBitmapOverBlack(*layer.texture, part);
            }
        }
        // Without replacement, all of the layer's part is blended onto what the buffer already
        // holds, and pixels no layer painted are left alone.
        for (const gfx::RECT& r : (replace ? mine.intersected(covered) : mine).rects()) {
            const gfx::RECT part = intersect(r, port);
            if (gfx::IsRectEmpty(part)) continue;
            const gfx::RectF pixels = rectOf(part);
            // Source and destination are the same rectangle, so texels map one to one and nothing
            // is filtered.
            dc.DrawBitmap(*layer.texture, pixels, 1.0f, gfx::BitmapInterpolationMode::NearestNeighbor, &pixels);
        }
        // Added only after both loops; earlier, the layer would count as lying beneath itself.
        covered.unite(mine);
    }
    if (replace) {
        clearInside(dc, area.subtracted(covered), port, gfx::ColorF{0, 0, 0, 1});
        if (!partial) {
            const gfx::SizeU size = dc.GetPixelSize();
            const std::int32_t bw = static_cast<std::int32_t>(size.width), bh = static_cast<std::int32_t>(size.height);
            gfx::DirtyRegion beyond(bw, bh);
            // Two strips cover what lies outside the viewport. For a 1000 x 600 viewport in a 1024
            // x 640 buffer they are x 1000-1024 over the full height and y 600-640 over the full
            // width.
            beyond.add(gfx::RECT{port.right, 0, bw, bh});
            beyond.add(gfx::RECT{0, port.bottom, bw, bh});
            clearInside(dc, beyond, gfx::RECT{0, 0, bw, bh}, gfx::ColorF{0, 0, 0, 1});
        }
    }
    const std::int32_t result = dc.EndDraw();
    holdsLastFrame_ = result >= 0;
    const gfx::SizeU buffer = dc.GetPixelSize();
    composedArea_.reset(static_cast<int>(buffer.width), static_cast<int>(buffer.height));
    if (partial) {
        for (const gfx::RECT& r : area.rects()) composedArea_.add(intersect(r, port));
    } else {
        composedArea_.addAll();
    }

    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::int32_t primitives = stats.primitives();
    const std::int32_t drawCalls = stats.drawCalls();
    // A frame that counted no primitives leaves the statistics untouched. The first counted frame
    // sets the average; later ones weigh a tenth, so an average of 10 ms followed by a 20 ms frame
    // becomes 11 ms.
    if (primitives != 0) {
        stats.lastPrimitives = primitives;
        stats.lastDrawCalls = drawCalls;
        stats.lastFrameMs = ms;
        stats.averageFrameMs = stats.frameCount == 0 ? ms : 0.1 * ms + 0.9 * stats.averageFrameMs;
        if (ms > stats.maxFrameMs) stats.maxFrameMs = ms;
        ++stats.frameCount;
        ui::docking::recordBatchRenderFrame(static_cast<std::uint32_t>(primitives), static_cast<std::uint32_t>(drawCalls), ms);
    }
    stats.zeroFrameCounters();
    return result;
}

void D3DLayerCompositor::clearLayers() {
    Guard guard(lock_);
    for (auto& [name, layer] : layers_) releaseTargets(layer);
    layers_.clear();
    order_.clear();
    holdsLastFrame_ = false;
}

std::int32_t D3DLayerCompositor::textureWidth() const {
    Guard guard(lock_);
    return textureWidth_;
}
std::int32_t D3DLayerCompositor::textureHeight() const {
    Guard guard(lock_);
    return textureHeight_;
}
std::array<QuadVertex, 4> D3DLayerCompositor::quad() const {
    Guard guard(lock_);
    return quadVertices_;
}
// A pending mark counts as dirty before compose has applied it. The locks nest in the same order
// as in compose, layer lock first and mark lock second; reversing it in one place could deadlock.
// An unknown name is not dirty.
bool D3DLayerCompositor::isDirty(const char* name) const {
    Guard guard(lock_);
    auto it = layers_.find(name);
    if (it == layers_.end()) return false;
    if (it->second.dirty) return true;
    Guard marks(markLock_);
    return pendingAll_ || std::find(pendingKeys_.begin(), pendingKeys_.end(), it->second.key) != pendingKeys_.end();
}
std::uint64_t D3DLayerCompositor::redraws(const char* name) const {
    Guard guard(lock_);
    auto it = layers_.find(name);
    return it == layers_.end() ? 0 : it->second.redraws;
}
std::vector<std::string> D3DLayerCompositor::layerOrder() const {
    Guard guard(lock_);
    return order_;
}
// The pointer leads into the stored layer. Registering more layers does not move it, but
// clearLayers ends its life.
const char* D3DLayerCompositor::storedName(const char* name) const {
    Guard guard(lock_);
    auto it = layers_.find(name);
    return it == layers_.end() ? nullptr : it->second.name;
}

}  // namespace tillerbay

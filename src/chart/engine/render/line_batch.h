#pragma once
// LineBatch: collects the opaque solid segments, rectangles and polylines one chart element draws and
// then draws them in few calls — axis-aligned segments and rectangles as sprites of one white pixel in
// a single sprite-batch call (aliased), slanted segments grouped by colour (one brush each, one line
// call per run of a stroke width), and
// polylines as path geometries, kept between frames under a cache key while their version holds.
// Each D3DWindowContext owns one; its activeLineBatch pointer is set around an element's drawing while
// batching is on, and the element's drawing is flushed after it so elements keep their z-order — or
// held (hold): drawn just before whatever the window's render target does next, or together with
// the next element's queue when drawing both in one flush gives the same pixels as one after the
// other. Colour references are 0x00BBGGRR. UI thread only; the per-frame counters go to frameStats().

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/d2d_types.h"

namespace platform::gfx {
class DeviceContext;
}

namespace tillerbay {

class WindowDrawingResources;

struct RectSprite {
    float left, top, right, bottom;
    float r, g, b, a;
};
static_assert(sizeof(RectSprite) == 32);

struct PolylineEntry {
    std::vector<platform::gfx::PointF> points;
    std::uint32_t colour = 0;
    float strokeWidth = 1;
    std::int64_t cacheKey = 0;  // 0: not cached
    std::int64_t cacheVersion = 0;
    const platform::gfx::StrokeStyle* strokeStyle = nullptr;
};

class LineBatch {
public:
    struct Segment {
        float x1, y1, x2, y2, strokeWidth;
    };

    LineBatch() = default;
    ~LineBatch();
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    // Axis-aligned lines become rectangles at least one pixel thick (a line drawn upwards or leftwards
    // gives the rectangle drawn the other way); slanted ones are kept by colour.
    void addLine(float x1, float y1, float x2, float y2, std::uint32_t colorRef, float strokeWidth);
    void addRect(float left, float top, float right, float bottom, std::uint32_t colorRef);
    void addRectFrame(float left, float top, float right, float bottom, std::uint32_t colorRef);  // 1-pixel outline
    // Queues rectangle sprites made before (kept from an earlier frame's queue) as they stand, in order.
    void appendRects(const RectSprite* sprites, std::size_t count);
    void addPolyline(PolylineEntry entry) { polylines.push_back(std::move(entry)); }

    // The sprite objects, tried once per batch life; false means one fill per rectangle.
    bool ensureSpriteBatch(WindowDrawingResources* ctx);
    // Draws everything queued: what is held first, then the rest.
    void flush(WindowDrawingResources* ctx);
    // Ends one element's queue without drawing it. What is queued is held: drawn just before the next
    // call of the context's render target (a direct draw, a state change, the end of the frame), or
    // at a flush; a later element's queue joins it when one flush of both draws what two flushes in
    // turn would (nothing of it comes before something held: rectangles go first, then polylines,
    // then slanted lines by ascending colour), else the held part is drawn first. Without a render
    // target it is a flush.
    void hold(WindowDrawingResources* ctx);
    bool holding() const { return holding_; }
    // Drops the device objects and every queued item; the sprite path is tried again afterwards.
    void release();

    std::size_t rectCount = 0, rectCapacity = 0;
    std::unique_ptr<RectSprite[]> rects;
    std::vector<PolylineEntry> polylines;
    std::map<std::int64_t, std::pair<std::shared_ptr<platform::gfx::PathGeometry>, std::int64_t>> geometryCache;
    std::map<std::uint32_t, std::vector<Segment>> slantedLines;
    platform::gfx::DeviceContext* context3 = nullptr;
    std::shared_ptr<platform::gfx::Bitmap> whitePixel;
    std::shared_ptr<platform::gfx::SpriteBatch> spriteBatch;
    bool spriteSetupTried = false;
    std::uint64_t geometriesBuilt = 0;  // path geometries made (cache misses), for diagnostics
    // Raised whenever queued items are drawn (a flush, or what is held), so a caller can tell that the
    // queue it is reading was not cut meanwhile.
    std::uint64_t drawings = 0;

private:
    std::vector<platform::gfx::PointF> segmentScratch;
    // The held front of the queue: counts of rectangles and polylines, and of segments per colour
    // (ascending colours), and the context whose render target draws them.
    bool holding_ = false;
    std::size_t heldRects_ = 0, heldPolylines_ = 0;
    std::vector<std::pair<std::uint32_t, std::size_t>> heldSlanted_;
    WindowDrawingResources* heldCtx_ = nullptr;
    platform::gfx::DeviceContext* heldOn_ = nullptr;

    void pushRect(float left, float top, float right, float bottom, std::uint32_t colorRef);
    void reserveRects(std::size_t count);
    bool joinsHeld() const;
    void holdEverything();
    void drawHeld();
    static void drawHeldBeforeNextCall(void* batch);
    // Draws the first `rects` rectangles, the first `polylineCount` polylines and, per colour, the first
    // `slantedCount(colour)` segments, and takes them from the queue.
    template <class SlantedCount>
    void drawFront(WindowDrawingResources* ctx, std::size_t rectCount, std::size_t polylineCount, SlantedCount slantedCount);
};

}  // namespace tillerbay

/*
 * Queues opaque rectangles, polylines and slanted segments and draws them in a fixed order:
 * rectangles, then polylines, then slanted lines by ascending colour. flush() draws the whole
 * queue, while hold() records how much of it is due and registers a callback on the device
 * context, so that part is drawn before the context's next call. Both end in drawFront(), which
 * draws a prefix of each queue and then removes that prefix. The held counts are measured from the
 * start of the queues, so new items may only be appended while something is held.
 */
#include "chart/engine/render/line_batch.h"

#include <algorithm>
#include <cstring>

#include "chart/engine/render/window_drawing_resources.h"
#include "chart/engine/render/frame_stats.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/factory.h"

namespace tillerbay {

namespace gfx = platform::gfx;

// A pending callback carries this object's address, so it has to be cancelled before the batch
// goes away; release() does that.
LineBatch::~LineBatch() { release(); }

// Room for count more rectangles: the capacity starts at 1024 and doubles until they fit.
void LineBatch::reserveRects(std::size_t count) {
    if (rectCount + count <= rectCapacity) return;
    // With a capacity of 1024, 1000 queued and 1100 more to come, 2048 is still short of 2100, so
    // the array grows to 4096.
    std::size_t grown = rectCapacity == 0 ? 1024 : rectCapacity * 2;
    while (grown < rectCount + count) grown *= 2;
    auto bigger = std::make_unique<RectSprite[]>(grown);
    // Before the first growth rects is null and nothing is queued, so the copy is skipped.
    if (rectCount > 0) std::memcpy(bigger.get(), rects.get(), rectCount * sizeof(RectSprite));
    rects = std::move(bigger);
    rectCapacity = grown;
}

void LineBatch::pushRect(float left, float top, float right, float bottom, std::uint32_t colorRef) {
    reserveRects(1);
    // The top byte of the colour is masked off and alpha is fixed at 1, as everything batched here
    // is opaque.
    const gfx::ColorF c = gfx::ColorFromRef(colorRef & 0xFFFFFFu);
    rects[rectCount++] = RectSprite{left, top, right, bottom, c.r, c.g, c.b, 1.0f};
}

// The sprites must not point into this batch's own array: reserveRects() may free it before the
// copy.
void LineBatch::appendRects(const RectSprite* sprites, std::size_t count) {
    if (count == 0) return;
    reserveRects(count);
    std::memcpy(rects.get() + rectCount, sprites, count * sizeof(RectSprite));
    rectCount += count;
}

void LineBatch::addLine(float x1, float y1, float x2, float y2, std::uint32_t colorRef, float strokeWidth) {
    // Half the width lies on each side, but the far edge is at least 1 past the near one. A
    // vertical line at x = 10 with width 3 covers 8.5 to 11.5; with width 0.5 it covers 9.75 to
    // 10.75.
    const float h = strokeWidth / 2;
    const bool yDiffers = !(y1 == y2);  // a NaN differs from everything
    const bool xDiffers = !(x1 == x2);
    if (yDiffers && xDiffers) {
        slantedLines[colorRef].push_back(Segment{x1, y1, x2, y2, strokeWidth});
    } else if (yDiffers) {
        // A line drawn upwards gives the rectangle of the same line drawn downwards.
        pushRect(x1 - h, std::min(y1, y2), std::max(x1 - h + 1, x1 + h), std::max(y1, y2), colorRef);
    } else {
        // A line whose ends coincide also lands here and gives a rectangle of zero width.
        pushRect(std::min(x1, x2), y1 - h, std::max(x1, x2), std::max(y1 - h + 1, y1 + h), colorRef);
    }
}

void LineBatch::addRect(float left, float top, float right, float bottom, std::uint32_t colorRef) {
    pushRect(left, top, right, bottom, colorRef);
}

void LineBatch::addRectFrame(float l, float t, float r, float b, std::uint32_t colorRef) {
    // The left and right strips run the full height, so the corner pixels are covered twice; with
    // one opaque colour that does not show.
    pushRect(l, t, r, t + 1, colorRef);
    pushRect(l, b - 1, r, b, colorRef);
    pushRect(l, t, l + 1, b, colorRef);
    pushRect(r - 1, t, r, b, colorRef);
}

bool LineBatch::ensureSpriteBatch(WindowDrawingResources* ctx) {
    // The first result stands until release(): a failed setup is not repeated at every draw, and
    // context3 doubles as the success flag.
    if (spriteSetupTried) return context3 != nullptr;
    spriteSetupTried = true;
    if (ctx == nullptr || !ctx->d2dContext) return false;
    context3 = ctx->d2dContext.get();
    const std::uint32_t white = 0xFFFFFFFFu;
    // A sprite's colour multiplies the texel, so one white pixel serves rectangles of every
    // colour. The 4 is the length of its single row in bytes.
    whitePixel = context3->CreateBitmap(gfx::SizeU{1, 1}, &white, 4);
    spriteBatch = context3->CreateSpriteBatch();
    if (!whitePixel || !spriteBatch) {
        context3 = nullptr;
        whitePixel.reset();
        spriteBatch.reset();
        return false;
    }
    return true;
}

void LineBatch::flush(WindowDrawingResources* ctx) {
    // The held part goes first and on its own context, so it is drawn even when ctx is null.
    if (holding_) drawHeld();
    if (ctx == nullptr || !ctx->d2dContext) return;
    if (rectCount == 0 && polylines.empty() && slantedLines.empty()) return;
    drawFront(ctx, rectCount, polylines.size(), [](std::uint32_t, std::size_t all) { return all; });
}

void LineBatch::hold(WindowDrawingResources* ctx) {
    // One callback on one context covers the whole held part, so a queue meant for another context
    // cannot join it and is flushed instead.
    if (ctx == nullptr || !ctx->d2dContext || (holding_ && ctx != heldCtx_)) {
        flush(ctx);
        return;
    }
    // Drawing the held part removes it from the front of the queues; what the new element queued
    // stays and becomes the held part below.
    if (holding_ && !joinsHeld()) drawHeld();
    if (rectCount == 0 && polylines.empty() && slantedLines.empty()) return;
    if (!holding_) {
        // The callback is registered once, when holding starts. Elements that join later only
        // raise the counts.
        holding_ = true;
        heldCtx_ = ctx;
        heldOn_ = ctx->d2dContext.get();
        heldOn_->SetPendingDrawing(&LineBatch::drawHeldBeforeNextCall, this);
    }
    holdEverything();
}

// What was queued after the held front draws after all of it in one flush exactly as it would in a
// flush of its own: nothing of it belongs to a step of the flush before the last step the held
// front reaches.
bool LineBatch::joinsHeld() const {
    const bool heldSlanted = !heldSlanted_.empty();
    // In a shared flush rectangles go first, so new ones would slip underneath polylines or
    // slanted lines that were queued before them.
    if (rectCount > heldRects_ && (heldPolylines_ > 0 || heldSlanted)) return false;
    if (polylines.size() > heldPolylines_ && heldSlanted) return false;
    if (!heldSlanted) return true;
    // The held list was copied from a map, so its colours ascend and the last one is the highest.
    const std::uint32_t lastHeldColour = heldSlanted_.back().first;
    // With colours 0x10 and 0x20 held, a new segment in 0x10 would be drawn before the held 0x20
    // ones, so the queues cannot join. New segments in 0x20 follow the held ones of their group,
    // and 0x30 comes later still.
    for (const auto& [colour, segments] : slantedLines) {
        if (colour >= lastHeldColour) break;
        std::size_t held = 0;
        for (const auto& [c, n] : heldSlanted_)
            if (c == colour) held = n;
        if (segments.size() > held) return false;
    }
    return true;
}

void LineBatch::holdEverything() {
    heldRects_ = rectCount;
    heldPolylines_ = polylines.size();
    heldSlanted_.clear();
    for (const auto& [colour, segments] : slantedLines) heldSlanted_.emplace_back(colour, segments.size());
}

void LineBatch::drawHeldBeforeNextCall(void* batch) { static_cast<LineBatch*>(batch)->drawHeld(); }

void LineBatch::drawHeld() {
    if (!holding_) return;
    // The held state is cleared and the callback cancelled before any drawing, because drawFront()
    // calls the same context and would otherwise set off this function again.
    holding_ = false;
    WindowDrawingResources* ctx = heldCtx_;
    if (heldOn_ != nullptr) heldOn_->CancelPendingDrawing(this);
    heldCtx_ = nullptr;
    heldOn_ = nullptr;
    std::vector<std::pair<std::uint32_t, std::size_t>> slanted;
    slanted.swap(heldSlanted_);
    const std::size_t rects = heldRects_, lines = heldPolylines_;
    heldRects_ = heldPolylines_ = 0;
    // If the render target has gone since the hold, the items stay queued but are no longer held.
    if (ctx == nullptr || !ctx->d2dContext) return;
    // A colour that was not held yields 0, which leaves its segments in the queue.
    drawFront(ctx, rects, lines, [&slanted](std::uint32_t colour, std::size_t) {
        for (const auto& [c, n] : slanted)
            if (c == colour) return n;
        return std::size_t{0};
    });
}

template <class SlantedCount>
void LineBatch::drawFront(WindowDrawingResources* ctx, std::size_t frontRects, std::size_t frontPolylines,
                          SlantedCount slantedCount) {
    gfx::DeviceContext& dc = *ctx->d2dContext;
    FrameStats& stats = frameStats();
    ++drawings;
    frontRects = std::min(frontRects, rectCount);
    if (frontRects > 0) {
        stats.batchedRects += static_cast<std::int32_t>(frontRects);
        stats.rectSpriteDraws += 1;
        if (ensureSpriteBatch(ctx)) {
            spriteBatch->Clear();
            // AddSprites reads positions and colours as two streams from the same array, each
            // stepping 32 bytes, with the colours starting after the four position floats. The
            // source rectangle has a step of 0, so one serves all sprites.
            static_assert(offsetof(RectSprite, r) == 16);
            const gfx::RectU source{0, 0, 1, 1};
            spriteBatch->AddSprites(static_cast<std::uint32_t>(frontRects), reinterpret_cast<const gfx::RectF*>(rects.get()),
                                    &source, reinterpret_cast<const gfx::ColorF*>(&rects[0].r), nullptr,
                                    sizeof(RectSprite), 0, sizeof(RectSprite), 0);
            // Direct2D accepts sprite batches only in aliased mode; the caller's mode is put back
            // afterwards.
            const gfx::AntialiasMode mode = dc.GetAntialiasMode();
            dc.SetAntialiasMode(gfx::AntialiasMode::Aliased);
            dc.DrawSpriteBatch(*spriteBatch, 0, static_cast<std::uint32_t>(frontRects), *whitePixel,
                               gfx::BitmapInterpolationMode::NearestNeighbor);
            dc.SetAntialiasMode(mode);
        } else {
            for (std::size_t i = 0; i < frontRects; ++i) {
                const RectSprite& r = rects[i];
                // Rebuilds the 0x00BBGGRR value from the floats. Adding 0.5 rounds, so a component
                // of 128 that comes back as 127.99999 is not cut to 127.
                const std::uint32_t ref = static_cast<std::uint32_t>(r.r * 255.0f + 0.5f) |
                                          (static_cast<std::uint32_t>(r.g * 255.0f + 0.5f) << 8) |
                                          (static_cast<std::uint32_t>(r.b * 255.0f + 0.5f) << 16);
                if (gfx::SolidColorBrush* brush = ctx->getSolidBrush(ref, 1.0f)) {
                    dc.FillRectangle(gfx::RectF{r.left, r.top, r.right, r.bottom}, *brush);
                }
            }
        }
        // The ranges may overlap, hence memmove: with 5 queued and 2 drawn, entries 2 to 4 move to
        // 0 to 2. The capacity is kept for later frames.
        if (frontRects < rectCount)
            std::memmove(rects.get(), rects.get() + frontRects, (rectCount - frontRects) * sizeof(RectSprite));
        rectCount -= frontRects;
    }
    frontPolylines = std::min(frontPolylines, polylines.size());
    if (frontPolylines > 0) {
        gfx::Factory& factory = ctx->d2dFactory != nullptr ? *ctx->d2dFactory : gfx::Factory::instance();
        for (std::size_t k = 0; k < frontPolylines; ++k) {
            PolylineEntry& entry = polylines[k];
            stats.polylines += 1;
            stats.polylinePoints += static_cast<std::int32_t>(entry.points.size());
            std::shared_ptr<gfx::PathGeometry> geometry;
            if (entry.cacheKey != 0) {
                auto it = geometryCache.find(entry.cacheKey);
                // A geometry of another version counts as a miss and is replaced under the same
                // key once the new one is built.
                if (it != geometryCache.end() && it->second.second == entry.cacheVersion) geometry = it->second.first;
            }
            if (!geometry) {
                // Only a missing geometry needs points; an entry with a valid cached one may come
                // without them and is drawn through DrawGeometry below.
                if (entry.points.empty()) continue;
                geometry = factory.CreatePathGeometry();
                gfx::GeometrySink* sink = geometry ? geometry->Open() : nullptr;
                if (sink == nullptr) continue;
                sink->BeginFigure(entry.points[0], gfx::FigureBegin::Hollow);
                if (entry.points.size() > 1) sink->AddLines(entry.points.data() + 1, static_cast<int>(entry.points.size() - 1));
                sink->EndFigure(gfx::FigureEnd::Open);
                // A geometry that fails to close is neither drawn nor cached, so the next entry
                // with its key tries again.
                if (sink->Close() < 0) continue;
                ++geometriesBuilt;
                if (entry.cacheKey != 0) geometryCache[entry.cacheKey] = {geometry, entry.cacheVersion};
            }
            if (gfx::SolidColorBrush* brush = ctx->getSolidBrush(entry.colour, 1.0f)) {
                brush->SetOpacity(1.0f);
                if (entry.strokeStyle == nullptr && entry.points.size() > 1) {
                    // A solid line is stroked as one batch of its segments: the toolkit strokes a long
                    // path several times slower, and without dashes the pixels are the same but for
                    // the joins.
                    std::vector<gfx::PointF>& pairs = segmentScratch;
                    pairs.clear();
                    // Inner points are written twice, as the end of one segment and the start of
                    // the next: 4 points give 6 entries and 3 lines.
                    for (std::size_t i = 1; i < entry.points.size(); ++i) {
                        pairs.push_back(entry.points[i - 1]);
                        pairs.push_back(entry.points[i]);
                    }
                    dc.DrawLinesBatch(pairs.data(), static_cast<int>(pairs.size() / 2), *brush, entry.strokeWidth);
                } else {
                    dc.DrawGeometry(*geometry, *brush, entry.strokeWidth, entry.strokeStyle);
                }
            }
        }
        // Entries skipped above leave the queue as well.
        polylines.erase(polylines.begin(), polylines.begin() + static_cast<std::ptrdiff_t>(frontPolylines));
    }
    for (auto group = slantedLines.begin(); group != slantedLines.end();) {
        const std::uint32_t colour = group->first;
        std::vector<Segment>& segments = group->second;
        const std::size_t n = std::min(slantedCount(colour, segments.size()), segments.size());
        if (n == 0) {
            ++group;
            continue;
        }
        stats.diagonalColourGroups += 1;
        stats.diagonalLines += static_cast<std::int32_t>(n);
        if (gfx::SolidColorBrush* brush = ctx->getSolidBrush(colour, 1.0f)) {
            brush->SetOpacity(1.0f);
            // Each run of one stroke width in one call, in queue order: the pixels of a line call each.
            for (std::size_t first = 0; first < n;) {
                // Only neighbours of equal width share a call: widths 1, 1, 2, 1 make three calls,
                // since merging the last with the first two would change the drawing order.
                const float width = segments[first].strokeWidth;
                std::vector<gfx::PointF>& pairs = segmentScratch;
                pairs.clear();
                std::size_t end = first;
                // The first segment is taken before any comparison, so each run moves forward even
                // if the width is NaN.
                do {
                    pairs.push_back(gfx::PointF{segments[end].x1, segments[end].y1});
                    pairs.push_back(gfx::PointF{segments[end].x2, segments[end].y2});
                    ++end;
                } while (end < n && segments[end].strokeWidth == width);
                dc.DrawLinesBatch(pairs.data(), static_cast<int>(end - first), *brush, width, true);
                first = end;
            }
        }
        // An emptied group is removed, because flush() and hold() take an empty map to mean that
        // no slanted line is queued.
        if (n == segments.size()) {
            group = slantedLines.erase(group);
        } else {
            segments.erase(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(n));
            ++group;
        }
    }
}

void LineBatch::release() {
    // Cancelling comes first, while the context pointer is still known; the held items are then
    // dropped undrawn.
    if (heldOn_ != nullptr) heldOn_->CancelPendingDrawing(this);
    holding_ = false;
    heldCtx_ = nullptr;
    heldOn_ = nullptr;
    heldRects_ = heldPolylines_ = 0;
    heldSlanted_.clear();
    context3 = nullptr;
    whitePixel.reset();
    spriteBatch.reset();
    spriteSetupTried = false;
    rectCount = 0;
    polylines.clear();
    geometryCache.clear();
    slantedLines.clear();
}

}  // namespace tillerbay

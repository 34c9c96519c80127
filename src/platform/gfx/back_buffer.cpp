/*
 * Keeps a finished frame apart from the one being drawn, so that a repaint can run at any moment
 * between frames. Drawing goes to one bitmap, Present copies it to a second, and the PresentInto
 * overloads read that second bitmap alone. Both presenting calls raise the frame count and then
 * run the hook, if one is installed. A flag records that the second bitmap has been drawn on
 * directly, because partial copies would then leave a mixture of two frames.
 */
#include "platform/gfx/back_buffer.h"

#include <algorithm>
#include <cstring>

#include <QImage>
#include <QPainter>

#include "platform/gfx/dc.h"
#include "platform/gfx/device_context.h"

namespace platform::gfx {

BackBuffer::BackBuffer() : colour_(SizeU{1, 1}, BitmapProperties{true}), shown_(SizeU{1, 1}, BitmapProperties{true}) {
    depth_.Resize(1, 1);
}

void BackBuffer::Resize(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    // An unchanged size returns here, so both bitmaps and the depth values stay as they were.
    if (w == width() && h == height()) return;
    colour_ = Bitmap(SizeU{static_cast<uint32_t>(w), static_cast<uint32_t>(h)}, BitmapProperties{true});
    shown_ = Bitmap(SizeU{static_cast<uint32_t>(w), static_cast<uint32_t>(h)}, BitmapProperties{true});
    colourBehind_ = false;
    depth_.Resize(w, h);
}

void BackBuffer::Present(const DirtyRegion* changed) {
    Image& from = colour_.image();
    Image& to = shown_.image();
    const auto stride = static_cast<size_t>(from.stride());
    // The rectangles are used only when they describe a surface of this size and the shown bitmap
    // still holds the previous copy; in other cases the whole frame is copied.
    if (to.width() != from.width() || to.height() != from.height() || changed == nullptr || changed->width() != from.width() ||
        changed->height() != from.height() || colourBehind_) {
        if (to.width() != from.width() || to.height() != from.height()) to = Image(from.width(), from.height(), from.format());
        std::memcpy(to.bits(), from.bits(), stride * static_cast<size_t>(from.height()));
    } else {
        for (const RECT& r : changed->rects()) {
            // Offsets are in bytes at four per pixel: a rectangle from 10 to 14 starts 40 bytes
            // into the row and copies 16.
            const size_t offset = sizeof(uint32_t) * static_cast<size_t>(r.left);
            const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(r.right - r.left);
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(to.bits() + stride * static_cast<size_t>(y) + offset, from.bits() + stride * static_cast<size_t>(y) + offset,
                            bytes);
        }
    }
    colourBehind_ = false;
    ++presents_;
    // The hook runs last, so whatever it triggers finds the new frame in place.
    if (hook_) hook_();
}

void BackBuffer::PresentShown() {
    colourBehind_ = true;
    ++presents_;
    if (hook_) hook_();
}

bool BackBuffer::PresentInto(void* nativePainter, int x, int y) const {
    auto* p = static_cast<QPainter*>(nativePainter);
    if (p == nullptr || !p->isActive()) return false;
    p->save();
    // Source mode overwrites the window's pixels, alpha included, instead of blending over them.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(QPoint(x, y), *static_cast<const QImage*>(shown_.image().native()));
    p->restore();
    return true;
}

bool BackBuffer::PresentInto(DC& dc, int x, int y) const {
    dc.GpDrawImage(shown_.image(), static_cast<float>(x), static_cast<float>(y), static_cast<float>(shown_.image().width()),
                   static_cast<float>(shown_.image().height()), 1.0f, Interpolation::NearestNeighbor);
    return true;
}

void BackBuffer::PresentInto(DeviceContext& ctx, float x, float y) const {
    ctx.DrawBitmap(shown_, RectF{x, y, x + static_cast<float>(shown_.image().width()), y + static_cast<float>(shown_.image().height())},
                   1.0f, BitmapInterpolationMode::NearestNeighbor);
}

}  // namespace platform::gfx

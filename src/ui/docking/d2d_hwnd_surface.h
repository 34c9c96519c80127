#pragma once
// The window surface of the docking windows: a render target kept across paints for one window, sized
// to its client area (each side at least 1 pixel), with caches of solid brushes (emptied with the
// target) and text formats (kept for the surface's life). The target draws into the surface's own
// image; `present` puts the paint's update region of it on the window inside WM_PAINT, so a paint of
// a few small rectangles costs what they cover. One unit is one pixel. UI thread only.
//
// Painting pattern: ensureTarget, BeginDraw, fill and draw, EndDraw; on D2DERR_RECREATE_TARGET
// releaseTarget and invalidate; any other failure, or no target, invalidates so the next paint retries.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/image.h"
#include "platform/ui/types.h"

namespace platform::ui {
class PaintScope;
}

namespace ui::docking {

class D2DHwndSurface {
public:
    D2DHwndSurface() = default;
    D2DHwndSurface(const D2DHwndSurface&) = delete;
    D2DHwndSurface& operator=(const D2DHwndSurface&) = delete;

    // False for a missing or dead window.
    bool ensureTarget(platform::ui::HWND window);
    void releaseTarget();
    platform::gfx::DeviceContext* target() const { return target_.get(); }
    platform::ui::HWND window() const { return window_; }
    const platform::gfx::Image& image() const { return image_; }

    // The cached brush of a COLORREF; null without a target. A brush that cannot be made is not cached.
    platform::gfx::SolidColorBrush* brush(platform::ui::COLORREF colour);
    // The cached text format ("Microsoft YaHei" for an empty family): centred paragraph, no wrapping,
    // an ellipsis when asked. Callers set the text alignment before each use.
    platform::gfx::TextFormat* textFormat(const char16_t* family, float size, bool bold, bool ellipsis);
    void drawLine(float x1, float y1, float x2, float y2, platform::ui::COLORREF colour, float width);

    // The paint being drawn, until the next beginPaint. A whole frame covers the target: it is cleared
    // and presented whole. Otherwise its rectangles are the paint's update region (the whole target
    // when it gives none); what lies outside them need not be drawn: it does not reach the window.
    void beginPaint(const platform::ui::PaintScope& paint, bool wholeFrame = true);
    const std::vector<platform::ui::RECT>& paintRects() const { return paintRects_; }

    // Fills the paint's rectangles of the target with an opaque colour (0xRRGGBB), outside any drawing.
    void clear(uint32_t rgb);
    // Ends a paint (inside WM_PAINT): the drawn image onto the window's paint surface, all of it for a
    // whole frame, else inside the paint's update region.
    void present(platform::ui::PaintScope& paint) const;
    // EndDraw with the failure rules above; true when the frame was drawn.
    bool endDraw();

    size_t brushCount() const { return brushes_.size(); }
    size_t textFormatCount() const { return formats_.size(); }

private:
    platform::ui::HWND window_ = nullptr;
    platform::gfx::Image image_;
    std::vector<platform::ui::RECT> paintRects_;
    bool wholeFrame_ = true;
    std::unique_ptr<platform::gfx::DeviceContext> target_;
    std::map<platform::ui::COLORREF, std::shared_ptr<platform::gfx::SolidColorBrush>> brushes_;
    std::map<std::u16string, std::shared_ptr<platform::gfx::TextFormat>> formats_;
};

platform::gfx::ColorF colorFromRef(platform::ui::COLORREF c);
platform::gfx::RectF rectF(const platform::ui::RECT& r);

}  // namespace ui::docking

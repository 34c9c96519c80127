#include "ui/docking/buffered_paint.h"

namespace ui::docking {

namespace gfx = platform::gfx;

BufferedPaint::BufferedPaint(gfx::DC& screen, const gfx::RECT& area) : screen_(screen), area_(area), dc_(&screen) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return;
    memory_ = gfx::DC::CreateCompatibleDC(&screen);
    if (memory_) bitmap_ = gfx::CreateCompatibleBitmap(screen, w, h);
    if (!memory_ || !bitmap_) return;
    memory_->SelectObject(bitmap_);
    dc_ = memory_.get();
    dx_ = -area.left;
    dy_ = -area.top;
}

BufferedPaint::~BufferedPaint() {
    if (dc_ != &screen_)
        screen_.BitBlt(area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top, *dc_, 0, 0, gfx::SRCCOPY);
}

}  // namespace ui::docking

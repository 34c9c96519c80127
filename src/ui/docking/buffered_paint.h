#pragma once
// Flicker-free painting of the self-drawn windows: drawing goes to an off-screen bitmap of the area
// being painted and is copied to the screen in one blit when the object goes. When no bitmap can be
// had, drawing goes straight to the screen.

#include <memory>

#include "platform/gfx/dc.h"

namespace ui::docking {

class BufferedPaint {
public:
    // `area` in the screen DC's coordinates.
    BufferedPaint(platform::gfx::DC& screen, const platform::gfx::RECT& area);
    ~BufferedPaint();
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;

    platform::gfx::DC& dc() { return *dc_; }
    // Added to the screen DC's coordinates to draw on dc() (0 when drawing on the screen).
    int dx() const { return dx_; }
    int dy() const { return dy_; }

private:
    platform::gfx::DC& screen_;
    platform::gfx::RECT area_;
    std::unique_ptr<platform::gfx::DC> memory_;
    platform::gfx::HGDIOBJ bitmap_;
    platform::gfx::DC* dc_;
    int dx_ = 0;
    int dy_ = 0;
};

}  // namespace ui::docking

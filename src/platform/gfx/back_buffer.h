#pragma once
// The "swap chain" of a 3-D painted window: a colour bitmap (drawn by the software 3-D device and by
// a render target made over it) and a depth buffer of the window's client size. Present marks a frame
// as ready and calls the hook the window layer installs (which invalidates the window); inside the
// window's WM_PAINT the buffer is copied onto the window with PresentInto. A frame that needs no 3-D
// drawing may instead be drawn straight on the shown bitmap (Shown) and presented as it stands
// (PresentShown), with no copy: one thread draws and paints, so no paint falls inside its drawing.
// UI thread only.

#include <cstdint>
#include <functional>

#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/dirty_region.h"
#include "platform/gfx/soft3d.h"

namespace platform::gfx {

class DC;
class DeviceContext;

class BackBuffer {
public:
    BackBuffer();
    void Resize(int pixelW, int pixelH);  // contents are lost; sizes below 1 become 1
    int width() const { return colour_.image().width(); }
    int height() const { return colour_.image().height(); }
    Bitmap& Color() { return colour_; }
    DepthBuffer& Depth() { return depth_; }

    void SetPresentHook(std::function<void()> hook) { hook_ = std::move(hook); }
    // Copies the frame to what PresentInto shows; with `changed`, only those pixels (the rest is as the
    // last frame presented left it).
    void Present(const DirtyRegion* changed = nullptr);
    // The bitmap PresentInto shows (of the colour bitmap's size; a render target can draw on it).
    Bitmap& Shown() { return shown_; }
    // The frame drawn on Shown is complete: presented as it stands, no pixel copied. Color() then no
    // longer holds the frame shown, and the next Present copies it whole whatever `changed` says.
    void PresentShown();
    uint64_t presentCount() const { return presents_; }

    // Copies the last presented frame onto a window painter (a QPainter*), a DC or a render target.
    bool PresentInto(void* nativePainter, int x = 0, int y = 0) const;
    bool PresentInto(DC& dc, int x = 0, int y = 0) const;
    void PresentInto(DeviceContext& ctx, float x = 0, float y = 0) const;

private:
    Bitmap colour_;
    Bitmap shown_;  // the frame last presented; drawing the next one does not disturb a repaint
    bool colourBehind_ = false;  // a frame was drawn on shown_ since colour_ was last copied there
    DepthBuffer depth_;
    std::function<void()> hook_;
    uint64_t presents_ = 0;
};

}  // namespace platform::gfx

#pragma once
// Painting. Drawing happens only while WM_PAINT (or WM_ERASEBKGND, WM_NCPAINT) is handled: the layer
// hands the window a surface, an image of premultiplied 32-bit BGRA pixels (byte order B, G, R, A;
// the QImage ARGB32_Premultiplied layout) that platform/gfx wraps to draw into. After the handler
// returns, the layer puts the surface on the screen. The surface is kept between paints, so what is
// not redrawn stays as it was.
//
// During WM_PAINT, `PaintScope` is BeginPaint/EndPaint: it gives a device context on the client
// area (origin at the client's top-left, clipped to the update region), the raw surface pixels for
// drawing code that fills them itself, the dirty rectangle and the update region's rectangles. WM_ERASEBKGND carries a device
// context on the client area in wParam (HDC); WM_NCPAINT one on the whole window.

#include <memory>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

struct PaintSurface {
    uint32_t* bits = nullptr;  // first pixel of the area (client origin for WM_PAINT)
    int width = 0;
    int height = 0;
    int strideBytes = 0;       // bytes from one row to the next
    RECT dirty;                // what needs painting, in the surface's coordinates
    int dpi = 96;              // dots per inch of the window's monitor
};

class PaintScope {
public:
    explicit PaintScope(HWND h);  // validates the window; inside WM_PAINT gives the surface
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    bool valid() const { return surface_.bits != nullptr; }
    // The device context of the paint (outside WM_PAINT: a measuring one that draws nothing).
    gfx::DC& dc();
    const PaintSurface& surface() const { return surface_; }
    RECT rcPaint() const { return surface_.dirty; }
    // The update region as disjoint rectangles (client coordinates; rcPaint is their bounds). Only
    // these pixels reach the screen from this paint. Empty outside WM_PAINT.
    const std::vector<RECT>& updateRects() const { return rects_; }
    bool erase() const { return erase_; }  // the background still needs erasing
    // The paint wrote the whole client area of the surface (a swap chain's present): all of it goes
    // on the screen, not only the update region, without asking the window to paint again.
    void showWhole();
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_;
    PaintSurface surface_;
    std::vector<RECT> rects_;
    bool erase_ = false;
    void* image_ = nullptr;    // the kept surface image (toolkit type), while painting
    POINT origin_;             // the client origin in it
    void* painter_ = nullptr;  // the toolkit painter behind dc_
    std::unique_ptr<gfx::DC> dc_;
};

bool InvalidateRect(HWND h, const RECT* r, bool erase);  // any thread; null r: the whole client
bool ValidateRect(HWND h, const RECT* r);
bool RedrawWindow(HWND h, const RECT* r, UINT rdw);
bool UpdateWindow(HWND h);  // a pending WM_PAINT now
bool ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, UINT sw);
bool GetUpdateRect(HWND h, RECT* r, bool erase);

// A measuring device context at the window's DPI (fonts, text extents): it draws nothing visible.
// Valid until ReleaseDC; null for a dead window.
HDC GetDC(HWND h);
int ReleaseDC(HWND h, HDC dc);

// How many WM_PAINT the window has had (tests and the "cloaked until first paint" rule).
int PaintCount(HWND h);

}  // namespace platform::ui

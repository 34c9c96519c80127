#pragma once
// The plain GDI drawing helpers of the self-drawn windows: rectangle frames and fills with opacity, the
// framed text box, the filled box with centred white text, the arrow head, the exit point of a ray from
// a rectangle, and the monitor helpers that place popups. Device pixels; texts in GBK. UI thread only.

#include "platform/gfx/d2d_types.h"
#include "platform/gfx/dc.h"
#include "platform/ui/types.h"

namespace chart::engine {

using platform::gfx::DC;
using platform::gfx::HBRUSH;
using platform::gfx::HFONT;
using platform::gfx::HPEN;
using platform::gfx::POINT;
using platform::gfx::RECT;

// fill false: a frame through all four edges (right and bottom included); fill true: the rectangle
// filled with the brush, blended at `opacity` unless it is 1.
void drawRectFrameOrFill(DC* hdc, const RECT& rect, bool fill, double opacity, const HPEN& pen, const HBRUSH& brush);
void fillRectAlpha(DC* hdc, const RECT& rect, const HPEN& pen, const HBRUSH& brush, double opacity);
// align -1 right, 1 left, 0 centred, anything else no text.
void drawFramedTextBox(DC* hdc, const RECT& rect, const char* text, const HFONT& font, const HPEN& pen,
                       const HBRUSH& brush, platform::gfx::COLORREF textColour, int textHeight, int padding, int align);
void drawFilledCenteredText(DC* hdc, const char* text, const RECT& rect, const HFONT& font, const HPEN& pen,
                            const HBRUSH& brush, int textHeight);
// A filled triangle with its tip at `to`, its sides 45 degrees off the line and 8.49 px long. Nothing
// when the points coincide (no direction).
void gdiDrawArrowHead(DC* hdc, POINT from, POINT to, const HPEN& pen, const HBRUSH& brush);
platform::gfx::PointF rayExitPointOnRect(const platform::gfx::RectF& rect, platform::gfx::PointF p0,
                                         platform::gfx::PointF p1);

RECT getMonitorWorkArea(POINT pt);
// Moves the rectangle onto the cursor's monitor (same offset into the work area, then kept inside it);
// false, unchanged, when it is on that monitor already or a monitor cannot be read.
bool moveRectToCursorMonitor(RECT& rect);

// Releases a window's device context when it goes.
class ScopedWindowDC {
 public:
  ScopedWindowDC(platform::ui::HWND window, platform::ui::HDC dc) : window_(window), dc_(dc) {}
  ~ScopedWindowDC();
  ScopedWindowDC(const ScopedWindowDC&) = delete;
  ScopedWindowDC& operator=(const ScopedWindowDC&) = delete;
  platform::ui::HDC get() const { return dc_; }

 private:
  platform::ui::HWND window_;
  platform::ui::HDC dc_;
};

}  // namespace chart::engine

/*
 * Draws frames, fills, text boxes and arrow heads on a caller's device context, and works out ray
 * and monitor geometry. Fills at an opacity other than 1 go through an off-screen bitmap that is
 * blended in, while opaque ones are painted directly. The framed text box is built from the same
 * fill and frame helpers as the plain rectangles. Each public drawing function returns at once on
 * a null device context. The monitor functions work in screen coordinates, so client coordinates
 * must be converted before the call.
 */
#include "chart/engine/draw/gdi_primitives.h"

#include <cmath>
#include <cstring>

#include "platform/ui/input.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"

namespace chart::engine {

namespace gfx = platform::gfx;
namespace pui = platform::ui;

namespace {

// Fills a bitmap of the rectangle's size from its own origin, then blends it into place at r. The
// opacity must lie in 0..1 because it becomes a byte, with the fraction cut off: 0.5 gives 127.
void alphaFill(DC& dc, const RECT& r, const HBRUSH& brush, double opacity) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  auto mem = DC::CreateCompatibleDC(&dc);
  gfx::HGDIOBJ bitmap = gfx::CreateCompatibleBitmap(dc, w, h);
  if (!mem || !bitmap) return;
  const gfx::HGDIOBJ old = mem->SelectObject(bitmap);
  if (brush) mem->FillRect(RECT{0, 0, w, h}, brush);
  dc.AlphaBlend(r.left, r.top, w, h, *mem, 0, 0, w, h, static_cast<uint8_t>(static_cast<int>(opacity * 255)), false);
  // GDI cannot delete a bitmap while it is selected into a device context, so the old one goes
  // back first.
  if (old) mem->SelectObject(old);
}

void frame(DC& dc, const RECT& r, const HPEN& pen) {
  // With a null pen the frame is drawn in whatever pen the context already holds.
  const gfx::HGDIOBJ oldPen = pen ? dc.SelectObject(pen) : gfx::HGDIOBJ{};
  const gfx::HGDIOBJ oldBrush = dc.SelectObject(gfx::GetStockObject(gfx::NULL_BRUSH));
  // Polyline does not close a figure, so the first corner is repeated as the fifth point.
  const POINT pts[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  dc.Polyline(pts, 5);
  if (oldBrush) dc.SelectObject(oldBrush);
  if (oldPen) dc.SelectObject(oldPen);
}

}  // namespace

void drawRectFrameOrFill(DC* hdc, const RECT& rect, bool fill, double opacity, const HPEN& pen, const HBRUSH& brush) {
  if (hdc == nullptr) return;
  if (!fill) frame(*hdc, rect, pen);
  else if (opacity != 1.0) alphaFill(*hdc, rect, brush, opacity);
  else if (brush) hdc->FillRect(rect, brush);
}

void fillRectAlpha(DC* hdc, const RECT& rect, const HPEN& pen, const HBRUSH& brush, double opacity) {
  if (hdc == nullptr) return;
  if (opacity != 1.0) {
    alphaFill(*hdc, rect, brush, opacity);
    return;
  }
  const gfx::HGDIOBJ oldBrush = brush ? hdc->SelectObject(brush) : gfx::HGDIOBJ{};
  const gfx::HGDIOBJ oldPen = pen ? hdc->SelectObject(pen) : gfx::HGDIOBJ{};
  hdc->PatBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, gfx::PATCOPY);
  if (oldPen) hdc->SelectObject(oldPen);
  if (oldBrush) hdc->SelectObject(oldBrush);
}

void drawFramedTextBox(DC* hdc, const RECT& rect, const char* text, const HFONT& font, const HPEN& pen,
                       const HBRUSH& brush, gfx::COLORREF textColour, int textHeight, int padding, int align) {
  if (hdc == nullptr) return;
  // The box is painted before the alignment and the text are checked, so a null or empty text
  // still leaves a framed box.
  fillRectAlpha(hdc, rect, pen, brush, 1.0);
  frame(*hdc, rect, pen);
  int x = 0;
  gfx::UINT ta = gfx::TA_LEFT;
  if (align == -1) x = rect.right - padding, ta = gfx::TA_RIGHT;
  else if (align == 1) x = rect.left + padding, ta = gfx::TA_LEFT;
  else if (align == 0) x = rect.left + (rect.right - rect.left) / 2, ta = gfx::TA_CENTER;
  else return;
  // Centres by the caller's textHeight, not by measuring: top 10, bottom 30 and height 12 give y =
  // 14. A text taller than the box starts above its top.
  const int y = rect.top + (rect.bottom - rect.top - textHeight) / 2;
  if (text == nullptr || text[0] == '\0') return;
  const gfx::HGDIOBJ oldFont = font ? hdc->SelectObject(font) : gfx::HGDIOBJ{};
  // Alignment, background mode and colour are set before each text call, so the output does not
  // depend on what the context held.
  hdc->SetTextAlign(ta);
  hdc->SetBkMode(gfx::TRANSPARENT);
  hdc->SetTextColor(textColour);
  hdc->TextOutA(x, y, text, static_cast<int>(std::strlen(text)));
  if (oldFont) hdc->SelectObject(oldFont);
}

void drawFilledCenteredText(DC* hdc, const char* text, const RECT& rect, const HFONT& font, const HPEN& pen,
                            const HBRUSH& brush, int textHeight) {
  if (hdc == nullptr) return;
  RECT shrunk = rect;
  gfx::InflateRect(shrunk, -1, -1);
  const gfx::HGDIOBJ oldFont = font ? hdc->SelectObject(font) : gfx::HGDIOBJ{};
  const int x = (shrunk.left + shrunk.right) / 2;
  hdc->SetTextAlign(gfx::TA_CENTER);
  if (pen) hdc->SelectObject(pen);
  if (brush) {
    hdc->SelectObject(brush);
    hdc->FillRect(rect, brush);
  }
  hdc->SetBkMode(gfx::TRANSPARENT);
  hdc->SetTextColor(0xFFFFFF);
  if (text != nullptr)
    hdc->ExtTextOutA(x, (shrunk.top + shrunk.bottom) / 2 - textHeight / 2, gfx::ETO_CLIPPED, nullptr, text,
                     static_cast<int>(std::strlen(text)));
  if (oldFont) hdc->SelectObject(oldFont);
}

void gdiDrawArrowHead(DC* hdc, POINT from, POINT to, const HPEN& pen, const HBRUSH& brush) {
  if (hdc == nullptr) return;
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len == 0) return;
  // atan(1) is 45 degrees and sqrt(72) is 6 * sqrt(2), so each back corner lies about 6 px behind
  // the tip and 6 px to one side. A line from (0,0) to (10,0) puts them near (4,-6) and (4,6).
  const double theta = std::atan(1.0), L = std::sqrt(72.0);
  POINT pts[3] = {to, {}, {}};
  for (int i = 0; i < 2; ++i) {
    const double a = i == 0 ? theta : -theta;
    const double ux = (std::cos(a) * dx - std::sin(a) * dy) / len, uy = (std::sin(a) * dx + std::cos(a) * dy) / len;
    pts[i + 1] = POINT{static_cast<int32_t>(to.x - L * ux), static_cast<int32_t>(to.y - L * uy)};
  }
  const gfx::HGDIOBJ oldPen = pen ? hdc->SelectObject(pen) : gfx::HGDIOBJ{};
  const gfx::HGDIOBJ oldBrush = brush ? hdc->SelectObject(brush) : gfx::HGDIOBJ{};
  hdc->Polygon(pts, 3);
  if (oldBrush) hdc->SelectObject(oldBrush);
  if (oldPen) hdc->SelectObject(oldPen);
}

// Intersects the ray with the four edge lines and keeps the hit with the largest t that lies on
// the rectangle. p1 only gives the direction, so t may exceed 1: in a rectangle 0,0..100,50, the
// ray from (50,25) through (60,25) rejects x = 0 at t = -5 and returns (100,25) at t = 5.
gfx::PointF rayExitPointOnRect(const gfx::RectF& rect, gfx::PointF p0, gfx::PointF p1) {
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  float bestT = -1;
  gfx::PointF best{};
  auto consider = [&](float t, gfx::PointF p) {
    if (t < 0) return;
    if (p.x < rect.left || p.x > rect.right || p.y < rect.top || p.y > rect.bottom) return;
    if (t > bestT) bestT = t, best = p;
  };
  if (dx != 0) {
    for (float x : {rect.left, rect.right}) {
      const float t = (x - p0.x) / dx;
      consider(t, gfx::PointF{x, p0.y + t * dy});
    }
  }
  if (dy != 0) {
    for (float y : {rect.top, rect.bottom}) {
      const float t = (y - p0.y) / dy;
      consider(t, gfx::PointF{p0.x + t * dx, y});
    }
  }
  if (bestT >= 0) return best;
  // The ray misses the rectangle. A vertical or horizontal ray still gets the coordinate of the
  // edge it heads for, a slanted one returns p0, and coinciding points count as vertical and give
  // the top edge.
  if (dx == 0) return gfx::PointF{p0.x, dy > 0 ? rect.bottom : rect.top};
  if (dy != 0) return p0;
  return gfx::PointF{dx > 0 ? rect.right : rect.left, p0.y};
}

RECT getMonitorWorkArea(POINT pt) {
  pui::MONITORINFOEXW info{};
  if (pui::HMONITOR m = pui::MonitorFromPoint(pt, pui::MONITOR_DEFAULTTONEAREST); m != nullptr && pui::GetMonitorInfoW(m, &info))
    return info.rcWork;
  // Without monitor data the answer is the whole primary screen, including any part the taskbar
  // covers.
  return RECT{0, 0, pui::GetSystemMetrics(pui::SM_CXSCREEN), pui::GetSystemMetrics(pui::SM_CYSCREEN)};
}

bool moveRectToCursorMonitor(RECT& rect) {
  POINT cursor{};
  if (!pui::GetCursorPos(&cursor)) return false;
  pui::HMONITOR at = pui::MonitorFromPoint(cursor, pui::MONITOR_DEFAULTTONULL);
  if (at == nullptr) return false;
  pui::HMONITOR own = pui::MonitorFromRect(&rect, pui::MONITOR_DEFAULTTONEAREST);
  if (at == own) return false;
  pui::MONITORINFOEXW atInfo{}, ownInfo{};
  if (!pui::GetMonitorInfoW(at, &atInfo) || !pui::GetMonitorInfoW(own, &ownInfo)) return false;
  const RECT& work = atInfo.rcWork;
  // Keeps the offset between work areas: with left edges at 0 and 1920, a rectangle at x = 100
  // moves to 2020. Both monitors have been read by now, so the earlier failures leave rect
  // untouched.
  gfx::OffsetRect(rect, work.left - ownInfo.rcWork.left, work.top - ownInfo.rcWork.top);
  // Right is corrected before left and bottom before top, so a rectangle larger than the work area
  // ends with its top left corner visible.
  if (rect.right > work.right) gfx::OffsetRect(rect, work.right - rect.right, 0);
  if (rect.left < work.left) gfx::OffsetRect(rect, work.left - rect.left, 0);
  if (rect.bottom > work.bottom) gfx::OffsetRect(rect, 0, work.bottom - rect.bottom);
  if (rect.top < work.top) gfx::OffsetRect(rect, 0, work.top - rect.top);
  return true;
}

// Win32 requires ReleaseDC on the thread that obtained the context, so the object must be
// destroyed on that thread.
ScopedWindowDC::~ScopedWindowDC() {
  if (window_ != nullptr && dc_ != nullptr) pui::ReleaseDC(window_, dc_);
}

}  // namespace chart::engine

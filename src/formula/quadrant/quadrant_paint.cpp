/*
 * Paints the quadrant pane in one pass and returns the geometry that mouse handling tests against.
 * paintRrgPane settles the layout first, draws the ground, handle, status line, button and hint,
 * then hands the plot rectangle to paintPlot, which writes head positions into the same result.
 * The value range and every trail are picked with the same anchor and the same trail helpers, so
 * what is drawn is what the range was measured over. Later drawing covers earlier drawing, so the
 * order of calls is also the stacking order.
 */
#include "formula/quadrant/quadrant_paint.h"

#include <cmath>
#include <cstdio>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/d3d_window_context.h"

namespace tillerbay {

namespace {

namespace ce = chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;
using platform::ui::COLORREF;
using platform::ui::POINT;
using platform::ui::RECT;
using platform::ui::RGB;

constexpr int kHandleIcon = 399;
const COLORREF kGround = RGB(18, 18, 20), kFrame = RGB(70, 70, 74), kButton = RGB(38, 38, 42),
               kHandleDragging = RGB(0, 92, 158), kDim = RGB(140, 145, 155), kBright = RGB(220, 220, 220),
               kGrid = RGB(52, 52, 56), kCentre = RGB(110, 115, 125), kHeadOutline = RGB(240, 240, 240);

RectF rectF(const RECT& r) {
  return RectF{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
               static_cast<float>(r.bottom)};
}

// Callers pass hAlign 0 where x is the middle of the text and 1 where the text starts at x, beside
// an edge or a marker.
void text(D3DWindowContext* ctx, const std::string& utf8, float x, float y, COLORREF colour, int hAlign) {
  ce::d2dDrawTextAt(ctx, utf8.c_str(), PointF{x, y}, colour, ctx->bodyFormat.get(), hAlign, 0, 0.0f);
}

void framedBox(D3DWindowContext* ctx, const RECT& r, COLORREF fillColour) {
  ce::d2dDrawRect(ctx, rectF(r), 0.0f, true, 1.0f, fillColour, fillColour);
  // The half-unit inset keeps a one-unit stroke inside the box: with edges at 10 and 50 it runs
  // along 10.5 and 49.5 and covers 10 to 11 and 49 to 50.
  ce::d2dDrawRect(ctx, RectF{r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f}, 1.0f, false, 1.0f, kFrame,
                  kFrame);
}

void line(D3DWindowContext* ctx, float x0, float y0, float x1, float y1, COLORREF colour, float width, float opacity) {
  ce::d2dDrawLine(ctx, PointF{x0, y0}, PointF{x1, y1}, colour, width, opacity, nullptr);
}

// A full 360 degree slice serves as the circle; an outline of 0 is passed for the plain trail
// dots.
void disc(D3DWindowContext* ctx, float x, float y, float radius, COLORREF fillColour, float outline,
          COLORREF outlineColour, float opacity) {
  ce::d2dDrawPieSlice(ctx, PointF{x, y}, radius, outline, outlineColour, fillColour, true, opacity, 0.0f, 360.0f);
}

void paintPlot(D3DWindowContext* ctx, const RrgPaintInput& in, const RECT& plot, RrgPainted& out) {
  const std::vector<RrgItem>& items = *in.items;
  const float cx = (plot.left + plot.right) / 2.0f, cy = (plot.top + plot.bottom) / 2.0f;
  // Both early returns leave out.heads as the caller filled it, so no head can be hit while only a
  // text is shown.
  if (items.empty()) {
    text(ctx, rrgEmptyPlotText(in.message, in.computing), cx, cy, kDim, 0);
    return;
  }
  // There is no range when every item's first point is later than the anchor.
  const auto range = rrgPlotRange(items, in.anchor);
  if (!range) {
    text(ctx, kRrgAnchorTooEarlyText, cx, cy, kDim, 0);
    return;
  }
  const float left = static_cast<float>(plot.left), top = static_cast<float>(plot.top),
              right = static_cast<float>(plot.right), bottom = static_cast<float>(plot.bottom);
  // The quadrants meet at the neutral value pair (100, 100), not in the middle of the rectangle.
  // rrgPlotRange widens both ranges to hold 100, so this point belongs to the plotted values.
  const POINT c = rrgPixel(*range, plot, 100, 100);
  const float centreX = static_cast<float>(c.x), centreY = static_cast<float>(c.y);
  const struct {
    RectF area;
    COLORREF colour;
    const char* name;
    float x, y;
  } quadrants[] = {
      {{left, top, centreX, centreY}, RGB(90, 110, 220), "Improving", left + 8, top + 12},
      {{centreX, top, right, centreY}, RGB(60, 180, 90), "Leading", right - 62, top + 12},
      {{left, centreY, centreX, bottom}, RGB(220, 70, 70), "Lagging", left + 8, bottom - 12},
      {{centreX, centreY, right, bottom}, RGB(220, 180, 40), "Weakening", right - 70, bottom - 12},
  };
  for (const auto& q : quadrants) {
    // A quadrant without width or height is not filled, but its name is still written.
    if (q.area.right > q.area.left && q.area.bottom > q.area.top)
      ce::d2dDrawRect(ctx, q.area, 0.0f, true, 0.1f, q.colour, q.colour);
    text(ctx, q.name, q.x, q.y, q.colour, 1);
  }
  // Five evenly spaced values per axis, both ends included: a range from 98 to 102 is labelled
  // 98.0, 99.0, 100.0, 101.0 and 102.0. One j drives a vertical and a horizontal line together.
  for (int j = 0; j <= 4; ++j) {
    const double vx = range->xlo + (range->xhi - range->xlo) * j / 4.0;
    const double vy = range->ylo + (range->yhi - range->ylo) * j / 4.0;
    const float px = static_cast<float>(rrgPixelX(*range, plot, vx)), py = static_cast<float>(rrgPixelY(*range, plot, vy));
    line(ctx, px, top, px, bottom, kGrid, 1.0f, 1.0f);
    line(ctx, left, py, right, py, kGrid, 1.0f, 1.0f);
    char value[32];
    std::snprintf(value, sizeof value, "%.1f", vx);
    text(ctx, value, px, bottom + 11, kDim, 0);
    std::snprintf(value, sizeof value, "%.1f", vy);
    text(ctx, value, left - 26, py, kDim, 0);
  }
  // Drawn after the grid so that the centre lines stay visible where a grid line coincides, as j =
  // 2 does when the range is symmetric about 100.
  line(ctx, centreX, top, centreX, bottom, kCentre, 1.0f, 1.0f);
  line(ctx, left, centreY, right, centreY, kCentre, 1.0f, 1.0f);
  ce::d2dDrawRect(ctx, RectF{left + 0.5f, top + 0.5f, right - 0.5f, bottom - 0.5f}, 1.0f, false, 1.0f, kFrame, kFrame);

  // The index k selects colour, stroke and head slot alike, so a skipped item does not shift the
  // colours or slots of those after it.
  for (std::size_t k = 0; k < items.size(); ++k) {
    const RrgItem& item = items[k];
    const int head = rrgHeadIndex(item, in.anchor);
    // This also guarantees that trail.back() below has an element: for a head of 0 or more,
    // rrgTrailStart never returns an index above it.
    if (head < 0) continue;
    const COLORREF colour = rrgItemColour(k);
    const RrgStroke stroke = rrgItemStroke(static_cast<int>(k), in.hovered);
    std::vector<PointF> trail;
    for (int i = rrgTrailStart(head); i <= head; ++i) {
      const RrgPoint& p = item.points[static_cast<std::size_t>(i)];
      trail.push_back(PointF{static_cast<float>(rrgPixelX(*range, plot, p.ratio)),
                             static_cast<float>(rrgPixelY(*range, plot, p.momentum))});
    }
    if (trail.size() >= 2)
      ce::d2dDrawPolyline(ctx, trail.data(), static_cast<int>(trail.size()), colour, stroke.width, stroke.opacity, nullptr,
                          0, nullptr);
    // The last point is left out because the larger head disc marks it. Writing i + 1 on the left
    // avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < trail.size(); ++i)
      disc(ctx, trail[i].x, trail[i].y, 2.0f, colour, 0.0f, colour, stroke.opacity);
    const PointF h = trail.back();
    disc(ctx, h.x, h.y, 5.0f, colour, 1.5f, kHeadOutline, stroke.opacity);
    text(ctx, item.code, h.x + 8, h.y - 8, colour, 1);
    // Heads are rounded to whole pixels because they are handed back as integer points for the
    // hover test.
    out.heads[k] = POINT{static_cast<int>(std::lround(h.x)), static_cast<int>(std::lround(h.y))};
  }
}

}  // namespace

RrgPainted paintRrgPane(D3DWindowContext* ctx, const RrgPaintInput& in) {
  RrgPainted out;
  const std::size_t count = in.items != nullptr ? in.items->size() : 0;
  // One slot per item is filled before any return, so heads can be indexed like the item list even
  // when nothing is drawn.
  out.heads.assign(count, POINT{kRrgNoHead, kRrgNoHead});
  // The layout needs no drawing context and is therefore returned even when the check below ends
  // the call.
  out.layout = rrgLayout(in.client, in.rowHeight, in.anchor != 0);
  if (ctx == nullptr || !ctx->d2dContext || !ctx->bodyFormat) return out;
  const RECT& client = in.client;
  ce::d2dDrawRect(ctx, rectF(client), 0.0f, true, 1.0f, kGround, kGround);
  const RECT& handle = out.layout.handle;
  framedBox(ctx, handle, in.dragging ? kHandleDragging : kButton);
  // The icon size is truncated to a whole number: a row height of 30 gives 21.6, hence 21.
  ce::d2dDrawIcon(ctx, handle, kHandleIcon, static_cast<int>(in.rowHeight * 0.72), 1.0f);
  const float handleMiddle = (handle.top + handle.bottom) / 2.0f;
  // A flag hint replaces the status line and takes the brighter colour; both start at the same
  // place.
  text(ctx, in.flagHint.empty() ? rrgStatusLine(in.anchor, count) : in.flagHint, static_cast<float>(client.left + 58),
       handleMiddle, in.flagHint.empty() ? kDim : kBright, 1);
  if (in.anchor != 0) {
    const RECT& button = out.layout.returnButton;
    framedBox(ctx, button, kButton);
    text(ctx, "回最新", (button.left + button.right) / 2.0f, (button.top + button.bottom) / 2.0f, kBright, 0);
  }
  if (in.dragging)
    text(ctx, "拖到某个图表窗的K线上松开 = 以那根K线为截止", static_cast<float>(client.left + 58),
         static_cast<float>(handle.bottom + 12), kBright, 1);
  if (out.layout.plotDrawn && in.items != nullptr) paintPlot(ctx, in, out.layout.plot, out);
  return out;
}

}  // namespace tillerbay

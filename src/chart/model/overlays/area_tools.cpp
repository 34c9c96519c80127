/*
 * Draws rectangles, bands, ellipses, triangles and parallel channels, and tests whether a pixel is
 * near their lines. render() turns the anchors into pixels and stores them in pixelCache in a
 * layout that depends on the shape; hitTest() and pickHandle() rely on that same layout, so the
 * two must change together. Fills are painted before lines, which keeps the lines visible.
 * Triangle and channel need a third point, which completePoints() derives from the first two, and
 * neither draws with fewer than three. drawTimeMapped() leaves the cache alone and keeps the
 * figure within the mapped area, by cutting the box or by clamping corners.
 */
#include "chart/model/overlays/area_tools.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/model/overlays/overlay_geometry.h"

namespace tillerbay {

namespace {

using chart::engine::d2dDrawLine;
using chart::engine::d2dDrawRect;

// A line width below 1 is drawn as 1, so an unset or negative width still gives a visible edge.
void drawEdge(const ZROverlayShape& s, D3DWindowContext* ctx, PointF a, PointF b) {
  const float width = s.lineWidth < 1 ? 1.0f : static_cast<float>(s.lineWidth);
  d2dDrawLine(ctx, a, b, colourOf(s.lineColor), width, 1, dashStyleFor(ctx, s.lineType));
}

// The thin dashed middle line of boxes and channels.
void drawMidLine(const ZROverlayShape& s, D3DWindowContext* ctx, PointF a, PointF b) {
  d2dDrawLine(ctx, a, b, colourOf(s.lineColor), 1, 1, dashStyleFor(ctx, 1));
}

PointF midpoint(PointF a, PointF b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Sorts the corners, so the two points may be any diagonal pair, in either order.
RectF boxAround(PointF a, PointF b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Moves a point outside to the nearest place on the border. std::clamp needs low <= high, so r
// must not be inverted.
PointF clampInto(PointF p, const RectF& r) {
  return {std::clamp(p.x, r.left, r.right), std::clamp(p.y, r.top, r.bottom)};
}

// Tests the four sides only; a point well inside the box is no hit.
bool nearBoxEdge(PointF p, const RectF& b) {
  const PointF tl{b.left, b.top}, tr{b.right, b.top}, br{b.right, b.bottom}, bl{b.left, b.bottom};
  return isNearSegment(p, tl, tr, kOverlayHitTolerance) || isNearSegment(p, tr, br, kOverlayHitTolerance) ||
         isNearSegment(p, br, bl, kOverlayHitTolerance) || isNearSegment(p, bl, tl, kOverlayHitTolerance);
}

}  // namespace

// Gives the common part of a and b. On false, *out keeps its old value.
bool intersectRect(const RectF& a, const RectF& b, RectF* out) {
  const RectF r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  // Rectangles that merely touch do not count: 0 to 10 and 10 to 20 give left = right = 10. The
  // negated form also rejects a NaN that has reached r.
  if (!(r.left < r.right) || !(r.top < r.bottom)) return false;
  *out = r;
  return true;
}

// ---- rectangle and bands ----

RectF ZROverlayShapeRect::boxOf(PointF p0, PointF p1, const RectF& area) const {
  // Code 21 spans the area's full width between two heights, code 22 its full height between two x
  // positions; the anchors' other coordinate is ignored.
  if (shapeType == 21) return {area.left, std::min(p0.y, p1.y), area.right, std::max(p0.y, p1.y)};
  if (shapeType == 22) return {std::min(p0.x, p1.x), area.top, std::max(p0.x, p1.x), area.bottom};
  return boxAround(p0, p1);
}

void ZROverlayShapeRect::drawBox(D3DWindowContext* ctx, const RectF& box) const {
  const float opacity = fillOpacity();
  if (opacity > 0) d2dDrawRect(ctx, box, 0, true, opacity, 0, colourOf(fillColor));
  const PointF tl{box.left, box.top}, tr{box.right, box.top}, br{box.right, box.bottom}, bl{box.left, box.bottom};
  // Bands get just the two edges that pass through the anchors. Their other sides lie on the
  // area's border and stay open.
  if (shapeType == 21) {
    drawEdge(*this, ctx, tl, tr);
    drawEdge(*this, ctx, bl, br);
  } else if (shapeType == 22) {
    drawEdge(*this, ctx, tl, bl);
    drawEdge(*this, ctx, tr, br);
  } else {
    drawEdge(*this, ctx, tl, tr);
    drawEdge(*this, ctx, tr, br);
    drawEdge(*this, ctx, br, bl);
    drawEdge(*this, ctx, bl, tl);
    // Only the closed box has the middle line, at half its pixel height.
    const float middle = (box.top + box.bottom) / 2;
    if (showMidLine) drawMidLine(*this, ctx, {box.left, middle}, {box.right, middle});
  }
  drawBoxText(ctx, box.left, box.top, box.right, box.bottom);
}

void ZROverlayShapeRect::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.size() < 2) return;
  const PointF p0 = anchorToPixel(0, area), p1 = anchorToPixel(1, area);
  // For bands, entries 0 and 1 are the edge through anchor 0, entries 2 and 3 the edge through
  // anchor 1. They are not sorted: with p0.y = 80 and p1.y = 40 the first edge stays at 80. This
  // is what lets pickHandle() use the edge number as the anchor number.
  if (shapeType == 21) {
    pixelCache[0] = {area.left, p0.y};
    pixelCache[1] = {area.right, p0.y};
    pixelCache[2] = {area.left, p1.y};
    pixelCache[3] = {area.right, p1.y};
  } else if (shapeType == 22) {
    pixelCache[0] = {p0.x, area.top};
    pixelCache[1] = {p0.x, area.bottom};
    pixelCache[2] = {p1.x, area.top};
    pixelCache[3] = {p1.x, area.bottom};
  } else {
    // A box needs only two opposite corners in the cache; its hit test sorts them and derives the
    // sides.
    pixelCache[0] = p0;
    pixelCache[1] = p1;
  }
  drawBox(ctx, boxOf(p0, p1, area));
  if (editState != 1 && editState != 2) return;
  // A rectangle shows a handle at each of its four corners, including the two that are not
  // anchors; a band shows one in the middle of each edge.
  if (shapeType == 17) {
    for (PointF c : {p0, p1, PointF{p1.x, p0.y}, PointF{p0.x, p1.y}}) drawHandleSquare(ctx, c);
  } else {
    drawHandleSquare(ctx, midpoint(pixelCache[0], pixelCache[1]));
    drawHandleSquare(ctx, midpoint(pixelCache[2], pixelCache[3]));
  }
}

bool ZROverlayShapeRect::hitTest(PointF p) {
  if (isNanPoint(pixelCache[0]) && isNanPoint(pixelCache[1])) return false;
  if (shapeType == 17) return nearBoxEdge(p, boxAround(pixelCache[0], pixelCache[1]));
  return isNearSegment(p, pixelCache[0], pixelCache[1], kOverlayHitTolerance) ||
         isNearSegment(p, pixelCache[2], pixelCache[3], kOverlayHitTolerance);
}

void ZROverlayShapeRect::pickHandle(PointF p) {
  if (shapeType == 17) {
    // When no corner is picked, the shape goes to edit state 1 without an active handle.
    if (!pickBoxCorner(p)) editState = 1;
    return;
  }
  // Edge 0 reads cache entries 0 and 1, edge 1 entries 2 and 3. The first edge near the point
  // wins, so where both lie close together anchor 0 is taken.
  for (int edge = 0; edge < 2; ++edge) {
    if (!isNearSegment(p, pixelCache[static_cast<size_t>(2 * edge)], pixelCache[static_cast<size_t>(2 * edge + 1)],
                       kOverlayHitTolerance))
      continue;
    editState = 2;
    activeHandle = edge;
    return;
  }
  editState = 1;
}

void ZROverlayShapeRect::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.size() < 2 || onPlot == nullptr || !onPlot->valueAxis) return;
  const RectF area = timeMapArea(map);
  RectF box;
  // The box is cut to the area before drawing, so its edges and text follow the visible part.
  // Without an overlap nothing is drawn.
  if (!intersectRect(boxOf(mapPoint(map, pointsList[0], onPlot), mapPoint(map, pointsList[1], onPlot), area), area,
                     &box))
    return;
  drawBox(ctx, box);
}

// ---- ellipse ----

void ZROverlayShapeEllipse::drawEllipse(D3DWindowContext* ctx, const RectF& box) const {
  const float opacity = fillOpacity();
  chart::engine::d2dDrawEllipse(ctx, box, strokeWidth(), opacity > 0, opacity, colourOf(lineColor),
                                colourOf(fillColor), dashStyleFor(ctx, lineType));
  drawBoxText(ctx, box.left, box.top, box.right, box.bottom);
}

void ZROverlayShapeEllipse::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.size() < 2) return;
  const PointF p0 = anchorToPixel(0, area), p1 = anchorToPixel(1, area);
  // The anchors are stored unsorted; hitTest() takes absolute differences, so their order does not
  // matter there.
  pixelCache[0] = p0;
  pixelCache[1] = p1;
  drawEllipse(ctx, boxAround(p0, p1));
  if (editState == 1 || editState == 2)
    for (PointF c : {p0, p1, PointF{p1.x, p0.y}, PointF{p0.x, p1.y}}) drawHandleSquare(ctx, c);
}

bool ZROverlayShapeEllipse::hitTest(PointF p) {
  if (isNanPoint(pixelCache[0]) && isNanPoint(pixelCache[1])) return false;
  const PointF a0 = pixelCache[0], a1 = pixelCache[1];
  const double a = std::fabs(a1.x - a0.x) / 2.0, b = std::fabs(a1.y - a0.y) / 2.0;
  // Half axes under one pixel are refused, which also keeps the divisions below away from zero.
  if (a < 1 || b < 1) return false;
  const double cx = (a0.x + a1.x) / 2.0, cy = (a0.y + a1.y) / 2.0;
  // r is the distance from the centre in units of the ellipse: 1 on the outline, less inside.
  // Scaling by the smaller half axis turns the difference into approximate pixels. With a = 50 and
  // b = 20, a point 54 right of the centre has r = 1.08 and counts as 1.6 pixels away, so the test
  // is more generous along the long axis.
  const double r = std::sqrt(std::pow((p.y - cy) / b, 2) + std::pow((p.x - cx) / a, 2));
  return std::fabs(r - 1) * std::min(a, b) <= kOverlayHitTolerance;
}

void ZROverlayShapeEllipse::pickHandle(PointF p) {
  if (!pickBoxCorner(p)) editState = 1;
}

void ZROverlayShapeEllipse::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.size() < 2 || onPlot == nullptr || !onPlot->valueAxis) return;
  const RectF area = timeMapArea(map);
  RectF box;
  if (!intersectRect(boxAround(mapPoint(map, pointsList[0], onPlot), mapPoint(map, pointsList[1], onPlot)), area, &box))
    return;
  // The ellipse is fitted into the cut box, so one that reaches past the area is drawn narrower or
  // flatter, not clipped.
  drawEllipse(ctx, box);
}

// ---- triangle ----

void ZROverlayShapeTriangle::completePoints() {
  if (pointsList.size() < 2) return;
  // The third corner takes x from the first point and y from the second, which gives a right angle
  // there: (2, 10) and (6, 14) lead to (2, 14).
  const OverlayPoint third{pointsList[0].x, pointsList[1].y};
  // An existing third point is replaced, so repeated calls do not lengthen the list.
  if (pointsList.size() > 2) pointsList[2] = third;
  else pointsList.push_back(third);
}

void ZROverlayShapeTriangle::drawTriangle(D3DWindowContext* ctx, const PointF (&c)[3]) const {
  const float opacity = fillOpacity();
  if (opacity > 0) chart::engine::d2dFillPolygon(ctx, c, 3, colourOf(fillColor), opacity);
  // A line colour of 0 means no outline; the fill and the text are still drawn.
  if (lineColor != 0)
    for (int i = 0; i < 3; ++i) drawEdge(*this, ctx, c[i], c[(i + 1) % 3]);
  drawBoxText(ctx, std::min({c[0].x, c[1].x, c[2].x}), std::min({c[0].y, c[1].y, c[2].y}),
              std::max({c[0].x, c[1].x, c[2].x}), std::max({c[0].y, c[1].y, c[2].y}));
}

void ZROverlayShapeTriangle::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.size() < 3) return;
  const PointF c[3] = {anchorToPixel(0, area), anchorToPixel(1, area), anchorToPixel(2, area)};
  for (size_t i = 0; i < 3; ++i) pixelCache[i] = c[i];
  drawTriangle(ctx, c);
  drawAnchorHandles(ctx, area);
}

// Only the three sides react. The modulo closes the figure from corner 2 back to corner 0.
bool ZROverlayShapeTriangle::hitTest(PointF p) {
  if (isNanPoint(pixelCache[0]) && isNanPoint(pixelCache[1])) return false;
  for (size_t i = 0; i < 3; ++i)
    if (isNearSegment(p, pixelCache[i], pixelCache[(i + 1) % 3], kOverlayHitTolerance)) return true;
  return false;
}

void ZROverlayShapeTriangle::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.size() < 3 || onPlot == nullptr || !onPlot->valueAxis) return;
  const RectF area = timeMapArea(map);
  PointF c[3];
  // Each corner is clamped on its own, so a triangle reaching past the area changes its form
  // instead of being cut.
  for (size_t i = 0; i < 3; ++i) c[i] = clampInto(mapPoint(map, pointsList[i], onPlot), area);
  drawTriangle(ctx, c);
}

// ---- parallel channel ----

void ZROverlayShapeChannel::completePoints() {
  if (pointsList.size() < 2) return;
  // The second line is placed one rise on the other side of the first point: prices 10 and 12 give
  // a third point at 8. A level line has no rise and takes 1% of its price, so 50 and 50 give
  // 49.5; otherwise both lines would coincide.
  double rise = pointsList[1].y - pointsList[0].y;
  if (rise == 0) rise = pointsList[0].y * 0.01;
  const OverlayPoint third{pointsList[0].x, pointsList[0].y - rise};
  if (pointsList.size() > 2) pointsList[2] = third;
  else pointsList.push_back(third);
}

void ZROverlayShapeChannel::drawChannel(D3DWindowContext* ctx, const PointF (&c)[4]) const {
  const float opacity = fillOpacity();
  // c[2] to c[3] runs in the same direction as c[0] to c[1], so the last two are swapped to go
  // round the outline. In plain order the sides would cross.
  const PointF polygon[4] = {c[0], c[1], c[3], c[2]};
  if (opacity > 0) chart::engine::d2dFillPolygon(ctx, polygon, 4, colourOf(fillColor), opacity);
  // With line colour 0 the middle line is dropped together with the edges.
  if (lineColor == 0) return;
  drawEdge(*this, ctx, c[0], c[1]);
  drawEdge(*this, ctx, c[2], c[3]);
  if (showMidLine) drawMidLine(*this, ctx, midpoint(c[0], c[2]), midpoint(c[1], c[3]));
}

void ZROverlayShapeChannel::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.size() < 3) return;
  const PointF p0 = anchorToPixel(0, area), p1 = anchorToPixel(1, area), p2 = anchorToPixel(2, area);
  // The fourth corner is p2 moved by the first line's pixel offset, which keeps both lines
  // parallel on screen: (10, 50), (60, 30) and (10, 70) give (60, 50).
  const PointF c[4] = {p0, p1, p2, {p2.x + (p1.x - p0.x), p2.y + (p1.y - p0.y)}};
  for (size_t i = 0; i < 4; ++i) pixelCache[i] = c[i];
  drawChannel(ctx, c);
  drawAnchorHandles(ctx, area);
}

// Only the two long lines react, not the middle line, the fill or the open ends.
bool ZROverlayShapeChannel::hitTest(PointF p) {
  if (isNanPoint(pixelCache[0]) && isNanPoint(pixelCache[1])) return false;
  return isNearSegment(p, pixelCache[0], pixelCache[1], kOverlayHitTolerance) ||
         isNearSegment(p, pixelCache[2], pixelCache[3], kOverlayHitTolerance);
}

void ZROverlayShapeChannel::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.size() < 3 || onPlot == nullptr || !onPlot->valueAxis) return;
  const RectF area = timeMapArea(map);
  const PointF p0 = mapPoint(map, pointsList[0], onPlot), p1 = mapPoint(map, pointsList[1], onPlot),
               p2 = mapPoint(map, pointsList[2], onPlot);
  // The fourth corner is computed from the unclamped points and clamped afterwards; from clamped
  // ones it would inherit their shift. Lines reaching past the area may still lose their parallel
  // course.
  const PointF c[4] = {clampInto(p0, area), clampInto(p1, area), clampInto(p2, area),
                       clampInto({p2.x + (p1.x - p0.x), p2.y + (p1.y - p0.y)}, area)};
  drawChannel(ctx, c);
}

}  // namespace tillerbay

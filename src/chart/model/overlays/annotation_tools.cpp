/*
 * Draws markers, texts, callouts and price labels at their anchors and tells whether a pixel hits
 * them. render() stores the plot it is given, turns the anchors into pixels, draws, and leaves the
 * resulting box in pixelCache. The hit tests read that cache and not the anchors, so they answer
 * for the last render, and a cache still NaN is never hit. drawTimeMapped() draws the same figure
 * at points mapped through a column layout and writes neither the cache nor the plot. Both paths
 * share one private drawing method per class, which keeps the two looks the same.
 */
#include "chart/model/overlays/annotation_tools.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/model/overlays/overlay_geometry.h"

namespace tillerbay {

namespace {

using chart::engine::d2dDrawTextAt;
using chart::engine::d2dDrawTextBox;

// Bounds count as inside. A NaN coordinate fails its comparisons, so such a point is never inside.
bool inside(PointF p, const RectF& r) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

platform::gfx::SizeF measured(D3DWindowContext* ctx, const platform::gfx::TextFormat* format, const std::string& text) {
  const platform::gfx::SIZE s = chart::engine::measureTextCached(ctx, format, text.c_str());
  return {static_cast<float>(s.cx), static_cast<float>(s.cy)};
}

}  // namespace

// Entry 0 must be the left top corner and entry 1 the right bottom one: the corners are not sorted
// here, and a swapped pair would contain no point.
bool insideCachedBox(const ZROverlayShape& s, PointF p) {
  if (isNanPoint(s.pixelCache[0]) && isNanPoint(s.pixelCache[1])) return false;
  return inside(p, RectF{s.pixelCache[0].x, s.pixelCache[0].y, s.pixelCache[1].x, s.pixelCache[1].y});
}

// ---- markers ----

float ZROverlayShapeMarker::halfSize() const { return static_cast<float>(std::clamp(markerSize, 6, 30)) / 2; }

// All five figures fit the square of half side h around c: markerSize 12 gives h = 6, while 40 is
// clamped to 30 and gives 15.
void ZROverlayShapeMarker::drawMarker(D3DWindowContext* ctx, PointF c) const {
  const float h = halfSize();
  const platform::gfx::COLORREF colour = colourOf(lineColor);
  switch (shapeType) {
    case 23:
      chart::engine::d2dDrawEllipse(ctx, RectF{c.x - h, c.y - h, c.x + h, c.y + h}, 0, true, 1, colour, colour, nullptr);
      break;
    case 24: {
      const PointF diamond[4] = {{c.x, c.y - h}, {c.x + h, c.y}, {c.x, c.y + h}, {c.x - h, c.y}};
      chart::engine::d2dFillPolygon(ctx, diamond, 4, colour, 1);
      break;
    }
    case 25:
      chart::engine::d2dDrawRect(ctx, RectF{c.x - h, c.y - h, c.x + h, c.y + h}, 0, true, 1, colour, colour);
      break;
    case 26: {
      const PointF up[3] = {{c.x, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}};
      chart::engine::d2dFillPolygon(ctx, up, 3, colour, 1);
      break;
    }
    // Code 27 lands here, and so does any code without a case of its own: a triangle with its tip
    // down.
    default: {
      const PointF down[3] = {{c.x, c.y + h}, {c.x + h, c.y - h}, {c.x - h, c.y - h}};
      chart::engine::d2dFillPolygon(ctx, down, 3, colour, 1);
      break;
    }
  }
  // An empty text draws nothing; unlike the text and callout tools, a marker has no placeholder.
  if (shapeText.empty()) return;
  const platform::gfx::TextFormat* format = textFormat(ctx);
  // The text keeps clear of the figure: 2 pixels above it for 0, 2 below for 2, otherwise 4 to its
  // right.
  if (textVAlign == 0) d2dDrawTextAt(ctx, shapeText.c_str(), {c.x, c.y - h - 2}, colourOf(textColor), format, 0, -1, 0);
  else if (textVAlign == 2)
    d2dDrawTextAt(ctx, shapeText.c_str(), {c.x, c.y + h + 2}, colourOf(textColor), format, 0, 1, 0);
  else d2dDrawTextAt(ctx, shapeText.c_str(), {c.x + h + 4, c.y}, colourOf(textColor), format, 1, 0, 0);
}

// A null onPlot keeps the plot of an earlier call. The plot is set before the early return, so a
// hidden marker takes it over too.
void ZROverlayShapeMarker::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.empty()) return;
  const PointF c = anchorToPixel(0, area);
  const float h = halfSize();
  drawMarker(ctx, c);
  // Just the figure's square is cached. The text beside it is left out and so does not react to
  // the pointer.
  pixelCache[0] = {c.x - h, c.y - h};
  pixelCache[1] = {c.x + h, c.y + h};
  drawAnchorHandles(ctx, area);
}

// The square is widened by 4 pixels on each side, which keeps small markers easy to hit: with
// markerSize 6 the drawn square is 6 wide and the hit area 14.
bool ZROverlayShapeMarker::hitTest(PointF p) {
  if (isNanPoint(pixelCache[0]) && isNanPoint(pixelCache[1])) return false;
  return inside(p, RectF{pixelCache[0].x - 4, pixelCache[0].y - 4, pixelCache[1].x + 4, pixelCache[1].y + 4});
}

// The centre alone decides: a marker whose centre lies outside the mapped area is dropped whole,
// one just inside may reach over the edge by up to halfSize().
void ZROverlayShapeMarker::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.empty() || onPlot == nullptr || !onPlot->valueAxis) return;
  const PointF c = mapPoint(map, pointsList[0], onPlot);
  if (!inside(c, timeMapArea(map))) return;
  drawMarker(ctx, c);
}

// ---- text and comment ----

std::string ZROverlayShapeText::shownText() const { return shapeText.empty() ? std::string("文本") : shapeText; }

RectF ZROverlayShapeText::drawText(D3DWindowContext* ctx, PointF p) {
  const std::string text = shownText();
  const platform::gfx::TextFormat* format = textFormat(ctx);
  const platform::gfx::SizeF size = measured(ctx, format, text);
  // p is the left end for alignment 0, the right end for 2, else the middle. A text 40 wide at x =
  // 100 spans 100 to 140, 60 to 100, or 80 to 120. Vertically, 0 puts the text above p and 2 below
  // it.
  const float left = textHAlign == 0 ? p.x : textHAlign == 2 ? p.x - size.width : p.x - size.width / 2;
  const float top = textVAlign == 0 ? p.y - size.height : textVAlign == 2 ? p.y : p.y - size.height / 2;
  const RectF box{left, top, left + size.width, top + size.height};
  // Code 28 gets a filled frame 4 pixels wider and 2 higher on each side. The other branch draws
  // from p with the alignments themselves, so they have to agree with the box computed above,
  // which is what gets hit.
  if (shapeType == 28)
    d2dDrawTextBox(ctx, text.c_str(), RectF{box.left - 4, box.top - 2, box.right + 4, box.bottom + 2},
                   colourOf(textColor), colourOf(backgroundColor), colourOf(lineColor), 1, format);
  else
    d2dDrawTextAt(ctx, text.c_str(), p, colourOf(textColor), format, primitiveHAlign(textHAlign),
                  primitiveVAlignAtPoint(textVAlign), 0);
  // The box is returned without the frame's margin, so the cache holds the bare text for both
  // codes.
  return box;
}

void ZROverlayShapeText::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.empty()) return;
  const RectF box = drawText(ctx, anchorToPixel(0, area));
  pixelCache[0] = {box.left, box.top};
  pixelCache[1] = {box.right, box.bottom};
  // The cache is filled before this return, because the text must be hittable before it is
  // selected. The outline and handles appear in edit states 1 and 2 alone.
  if (editState != 1 && editState != 2) return;
  chart::engine::d2dDrawRect(ctx, RectF{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2}, 1, false, 1,
                             colourOf(endPointColor), 0);
  drawAnchorHandles(ctx, area);
}

bool ZROverlayShapeText::hitTest(PointF p) { return insideCachedBox(*this, p); }

void ZROverlayShapeText::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.empty() || onPlot == nullptr || !onPlot->valueAxis) return;
  const RectF area = timeMapArea(map);
  const PointF p = mapPoint(map, pointsList[0], onPlot);
  // Only x is checked, so a text above or below the area is still drawn.
  if (p.x < area.left || p.x > area.right) return;
  drawText(ctx, p);
}

// ---- callout ----

std::string ZROverlayShapeCallout::shownText() const { return shapeText.empty() ? std::string("标注") : shapeText; }

// The pointer starts where the line from the centre to the target leaves the box. m is the
// fraction of that line lying inside. With gx = 30, gy = 10 and a target 100 right and 20 down, m
// = min(0.3, 0.5) = 0.3, so it starts 30 right and 6 down of the centre.
RectF ZROverlayShapeCallout::drawCallout(D3DWindowContext* ctx, PointF target, PointF centre) const {
  const std::string text = shownText();
  const platform::gfx::TextFormat* format = textFormat(ctx);
  const platform::gfx::SizeF size = measured(ctx, format, text);
  const float gx = size.width / 2 + 6, gy = size.height / 2 + 4;
  const RectF box{centre.x - gx, centre.y - gy, centre.x + gx, centre.y + gy};
  const double dx = std::fabs(target.x - centre.x), dy = std::fabs(target.y - centre.y);
  // The large value stands for "never leaves through this side" and avoids dividing by zero on a
  // vertical line. If dy is tiny as well, m stays large and no pointer is drawn.
  double m = dx > 0.001 ? gx / dx : 1e9;
  if (dy > 0.001) m = std::min(m, gy / dy);
  // From 1 upwards the target lies in the box or on its edge, which leaves no room for a pointer.
  if (m < 1) {
    const PointF from{static_cast<float>(centre.x + m * (target.x - centre.x)),
                      static_cast<float>(centre.y + m * (target.y - centre.y))};
    chart::engine::d2dDrawLine(ctx, from, target, colourOf(lineColor), 1, 1, nullptr);
    drawArrowHead(ctx, from, target, lineColor);
  }
  d2dDrawTextBox(ctx, text.c_str(), box, colourOf(textColor), colourOf(backgroundColor), colourOf(lineColor), 1, format);
  return box;
}

void ZROverlayShapeCallout::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.size() < 2) return;
  const PointF target = anchorToPixel(0, area), centre = anchorToPixel(1, area);
  const RectF box = drawCallout(ctx, target, centre);
  pixelCache[0] = {box.left, box.top};
  pixelCache[1] = {box.right, box.bottom};
  // The target is cached as well, since hitTest() and pickHandle() need the pointer's end.
  pixelCache[2] = target;
  drawAnchorHandles(ctx, area);
}

bool ZROverlayShapeCallout::hitTest(PointF p) {
  if (isNanPoint(pixelCache[0]) && isNanPoint(pixelCache[1])) return false;
  if (insideCachedBox(*this, p)) return true;
  // The centre is recovered from the cached box, which is built symmetrically around anchor 1. The
  // pointer can then be tested as one segment from target to centre; its part within the box has
  // already counted as a hit.
  const PointF centre{(pixelCache[0].x + pixelCache[1].x) / 2, (pixelCache[0].y + pixelCache[1].y) / 2};
  return isNearSegment(p, pixelCache[2], centre, kOverlayHitTolerance);
}

// The target is tried first, so it can still be grabbed when it lies over the box. Handle numbers
// equal anchor numbers: 0 the target, 1 the box.
void ZROverlayShapeCallout::pickHandle(PointF p) {
  if (withinReach(p, pixelCache[2], kOverlayHitTolerance)) {
    editState = 2;
    activeHandle = 0;
    activeHandlePixel = pixelCache[2];
  } else if (insideCachedBox(*this, p)) {
    editState = 2;
    activeHandle = 1;
  } else {
    editState = 1;
  }
}

void ZROverlayShapeCallout::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.size() < 2 || onPlot == nullptr || !onPlot->valueAxis) return;
  const RectF area = timeMapArea(map);
  const PointF target = mapPoint(map, pointsList[0], onPlot), centre = mapPoint(map, pointsList[1], onPlot);
  // The box centre's x decides alone; the target may lie outside the area and the pointer then
  // runs out to it.
  if (centre.x < area.left || centre.x > area.right) return;
  drawCallout(ctx, target, centre);
}

// ---- price label ----

RectF ZROverlayShapePriceLabel::drawLabel(D3DWindowContext* ctx, PointF p) const {
  // The label shows the anchor's own price and ignores shapeText. The callers make sure there is a
  // point.
  const std::string text = formatPrice(pointsList[0].y);
  const platform::gfx::TextFormat* format = textFormat(ctx);
  const platform::gfx::SizeF size = measured(ctx, format, text);
  // The tip sits on the anchor and the base 6 pixels to its right, where the box begins. A text 50
  // wide gives a box from p.x + 6 to p.x + 66, with 10 pixels of room across.
  const PointF pointer[3] = {p, {p.x + 6, p.y - 6}, {p.x + 6, p.y + 6}};
  chart::engine::d2dFillPolygon(ctx, pointer, 3, colourOf(lineColor), 1);
  const RectF box{p.x + 6, p.y - size.height / 2 - 3, p.x + 6 + size.width + 10, p.y + size.height / 2 + 3};
  d2dDrawTextBox(ctx, text.c_str(), box, colourOf(textColor), colourOf(backgroundColor), colourOf(lineColor), 1, format);
  return box;
}

void ZROverlayShapePriceLabel::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.empty()) return;
  const RectF box = drawLabel(ctx, anchorToPixel(0, area));
  // The cached box starts at the pointer's base, so the pointer itself is not part of the hit
  // area.
  pixelCache[0] = {box.left, box.top};
  pixelCache[1] = {box.right, box.bottom};
  drawAnchorHandles(ctx, area);
}

bool ZROverlayShapePriceLabel::hitTest(PointF p) { return insideCachedBox(*this, p); }

void ZROverlayShapePriceLabel::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.empty() || onPlot == nullptr || !onPlot->valueAxis) return;
  const PointF p = mapPoint(map, pointsList[0], onPlot);
  // Here both coordinates must be inside the area, or the whole label is left out.
  if (!inside(p, timeMapArea(map))) return;
  drawLabel(ctx, p);
}

}  // namespace tillerbay

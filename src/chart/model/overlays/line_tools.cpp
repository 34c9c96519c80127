/*
 * Draws the line-like overlay tools and answers pointer hits on them. A render turns anchors into
 * pixels, leaves them in `pixelCache` or `strokePixels`, and draws from there, so the hit tests
 * need no axis and describe the picture last drawn. The trend angle builds on the ray line's
 * render and reads the cache it filled. The time-mapped drawing is a second path: it maps the
 * anchors through a tick column layout into local points and writes neither cache.
 */
#include "chart/model/overlays/line_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/engine/series/zr_base_data_serial.h"
#include "chart/model/overlays/overlay_geometry.h"

namespace tillerbay {

namespace {

using chart::engine::d2dDrawLine;
using chart::engine::d2dDrawRect;

// A square of 6 by 6 pixels centred on p: for p = (50, 20) it spans 47..53 by 17..23.
void drawMark(D3DWindowContext* ctx, PointF p, int32_t colour) {
  d2dDrawRect(ctx, RectF{p.x - 3, p.y - 3, p.x + 3, p.y + 3}, 1, true, 1, colourOf(colour), colourOf(colour));
}

// A width below 1 is raised to 1, so a drawing with lineWidth 0 still shows.
void drawShapeLine(const ZROverlayShape& s, D3DWindowContext* ctx, PointF a, PointF b) {
  const float width = s.lineWidth < 1 ? 1.0f : static_cast<float>(s.lineWidth);
  d2dDrawLine(ctx, a, b, colourOf(s.lineColor), width, 1, dashStyleFor(ctx, s.lineType));
}

// The text format comes from the context, hence the null test before reading it.
void drawPriceTagAt(const ZROverlayShape& s, D3DWindowContext* ctx, const std::string& text, PointF anchor) {
  chart::engine::d2dDrawTextWithBackground(ctx, text.c_str(), anchor, colourOf(s.textColor),
                                           colourOf(s.backgroundColor), ctx ? ctx->bodyFormat.get() : nullptr, 1,
                                           false);
}

}  // namespace

// Alignment 0 anchors the text at `start`, 2 at `end`, and any other value at the midpoint: (10,
// 20) to (30, 40) gives (20, 30).
void drawTextOnLine(const ZROverlayShape& s, D3DWindowContext* ctx, const platform::gfx::TextFormat* format,
                    PointF start, PointF end) {
  if (s.shapeText.empty()) return;
  const PointF anchor = s.textHAlign == 0   ? start
                        : s.textHAlign == 2 ? end
                                            : PointF{(start.x + end.x) / 2, (start.y + end.y) / 2};
  chart::engine::d2dDrawTextAt(ctx, s.shapeText.c_str(), anchor, colourOf(s.textColor), format,
                               primitiveHAlign(s.textHAlign), primitiveVAlignAtPoint(s.textVAlign), 0);
}

// `count` may exceed two: the brush passes its whole stroke, so the dash style is applied to one
// polyline rather than to separate pieces.
void drawShapePolyline(const ZROverlayShape& s, D3DWindowContext* ctx, const PointF* points, int count) {
  const float width = s.lineWidth < 1 ? 1.0f : static_cast<float>(s.lineWidth);
  chart::engine::d2dDrawPolyline(ctx, points, count, colourOf(s.lineColor), width, 1, nullptr, 0,
                                 dashStyleFor(ctx, s.lineType));
}

// Works in place. When it returns false both points are still as they came in, and x is not
// limited at all.
bool clipSegmentVertically(PointF& a, PointF& b, const RectF& area) {
  if ((a.y < area.top && b.y < area.top) || (a.y > area.bottom && b.y > area.bottom)) return false;
  // Past the first test a level segment already lies inside the area. Leaving here also keeps
  // moveTo from dividing by a zero height.
  if (a.y == b.y) return true;
  // Slides p along the segment to height y. With p = (0, 50), other = (100, 150) and y = 100, t is
  // 0.5 and p becomes (50, 100).
  const auto moveTo = [&](PointF& p, const PointF& other, float y) {
    const float t = (y - p.y) / (other.y - p.y);
    p = PointF{p.x + t * (other.x - p.x), y};
  };
  // Copies of both ends, so that moving b is still worked out from the unclipped a.
  const PointF a0 = a, b0 = b;
  if (a.y < area.top) moveTo(a, b0, area.top);
  else if (a.y > area.bottom) moveTo(a, b0, area.bottom);
  if (b.y < area.top) moveTo(b, a0, area.top);
  else if (b.y > area.bottom) moveTo(b, a0, area.bottom);
  return true;
}

// ---- ray line ----

void ZROverlayShapeRayLine::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  // A null onPlot keeps the plot of an earlier render, which the price label below needs.
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.size() < 2) return;
  updateLinePixelCache(area);
  // The hit test takes a segment between two of the four cached points: their box holds it.
  hasHitBounds = true;
  // Starts from the first point and grows over the other three. fmin and fmax pass over a NaN
  // operand, so one missing coordinate does not spoil the box.
  hitBounds = {pixelCache[0].x, pixelCache[0].y, pixelCache[0].x, pixelCache[0].y};
  for (int i = 1; i < 4; ++i) {
    hitBounds.left = std::fmin(hitBounds.left, pixelCache[i].x);
    hitBounds.right = std::fmax(hitBounds.right, pixelCache[i].x);
    hitBounds.top = std::fmin(hitBounds.top, pixelCache[i].y);
    hitBounds.bottom = std::fmax(hitBounds.bottom, pixelCache[i].y);
  }
  // One pixel more than the hit tolerance, 15 in all, so rounding cannot put a point that would
  // hit outside the box. Cached x from 100 to 300 gives 85..315.
  const float reach = kOverlayHitTolerance + 1.0f;
  hitBounds = {hitBounds.left - reach, hitBounds.top - reach, hitBounds.right + reach, hitBounds.bottom + reach};
  // Slots 0 and 1 hold the anchors, 2 and 3 the extended ends. An anchor 0 below the area also
  // switches the start to slot 2.
  const PointF start = isExtendLeft || pixelCache[0].y > area.bottom ? pixelCache[2] : pixelCache[0];
  const PointF end = isExtendRight ? pixelCache[3] : pixelCache[1];
  if (start.x == end.x || start.x > area.right) return;
  // Colour 0 suppresses only the line itself; arrows, marks and text are decided by their own
  // settings.
  if (lineColor != 0) drawShapeLine(*this, ctx, start, end);
  if (showStartArrow) drawArrowHead(ctx, end, start, lineColor);
  if (showEndArrow) drawArrowHead(ctx, start, end, lineColor);
  if (showMidMark) drawMark(ctx, PointF{(start.x + end.x) / 2, (start.y + end.y) / 2}, lineColor);
  // The price is read at the drawn end, so with isExtendRight it belongs to the extended end and
  // not to anchor 1.
  if (showPriceLabel && plot != nullptr) drawPriceTagAt(*this, ctx, priceLabelAt(end.y, area), {end.x + 6, end.y});
  drawTextOnLine(*this, ctx, textFormat(ctx), start, end);
  drawAnchorHandles(ctx, area);
}

bool ZROverlayShapeRayLine::hitTest(PointF p) {
  if (isNanPoint(pixelCache[2]) || isNanPoint(pixelCache[3])) return false;
  const PointF a = isExtendLeft ? pixelCache[2] : pixelCache[0];
  const PointF b = isExtendRight ? pixelCache[3] : pixelCache[1];
  return isNearSegment(p, a, b, kOverlayHitTolerance);
}

void ZROverlayShapeRayLine::pickHandle(PointF p) { pickCachedHandle(p, 2); }

// Here x is a bar time and y a price. The line is cut to the map's time span before it is
// converted to pixels, then clipped by height.
void ZROverlayShapeRayLine::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.size() < 2 || map.count < 2 || onPlot == nullptr || !onPlot->valueAxis) return;
  const OverlayPoint a = pointsList[0], b = pointsList[1];
  // Two anchors at one time have no slope; the division below would be by zero.
  if (a.x == b.x) return;
  const double mapFirst = map.times[0], mapLast = map.times[map.count - 1];
  // Anchors at times 10 and 20 on a map from 12 to 40 give 12..20, or 12..40 when extended right.
  const double from = std::max(isExtendLeft ? mapFirst : std::min(a.x, b.x), mapFirst);
  const double to = std::min(isExtendRight ? mapLast : std::max(a.x, b.x), mapLast);
  // Written as a negation so that NaN times are turned away along with an empty span.
  if (!(from < to)) return;
  // Prices at the cut ends stay on the line: through (10, 100) and (20, 110) the slope is 1, so
  // time 12 gives 102.
  const double slope = (b.y - a.y) / (b.x - a.x);
  PointF ends[2] = {mapPoint(map, {from, a.y + slope * (from - a.x)}, onPlot),
                    mapPoint(map, {to, a.y + slope * (to - a.x)}, onPlot)};
  if (!clipSegmentVertically(ends[0], ends[1], timeMapArea(map))) return;
  drawShapePolyline(*this, ctx, ends, 2);
}

// ---- trend angle ----

std::string trendAngleLabel(PointF p0, PointF p1) {
  // Screen y grows downward, so p0.y - p1.y is the rise. From (0, 100) to (100, 0) this is 45
  // degrees; the same rise drawn leftward gives 135.
  const double degrees =
      std::atan2(static_cast<double>(p0.y) - p1.y, static_cast<double>(p1.x) - p0.x) * 180 / 3.14159265358979;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f°", degrees);
  return text;
}

void ZROverlayShapeTrendAngle::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  ZROverlayShapeRayLine::render(ctx, area, onPlot);
  // The base render returns silently in these cases, so they are tested again before its cache is
  // read.
  if (isHidden || pointsList.size() < 2) return;
  const PointF p0 = pixelCache[0];
  chart::engine::d2dDrawTextAt(ctx, trendAngleLabel(p0, pixelCache[1]).c_str(), {p0.x + 8, p0.y - 6},
                               colourOf(textColor), textFormat(ctx), 1, -1, 0);
}

// ---- horizontal and vertical lines ----

void ZROverlayShapeHVLine::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.empty()) return;
  const PointF p = anchorToPixel(0, area);
  // Code 15 is vertical only and 16 is both; the other codes count as horizontal.
  const bool horizontal = shapeType != 15, vertical = shapeType == 15 || shapeType == 16;
  const bool yInside = p.y >= area.top && p.y <= area.bottom;
  if (horizontal) {
    // Code 14 starts at its anchor, the others at the left edge. The cache is filled even when the
    // line is above or below the area and not drawn.
    pixelCache[0] = PointF{shapeType == 14 ? p.x : area.left, p.y};
    pixelCache[1] = PointF{area.right, p.y};
    if (yInside) drawShapeLine(*this, ctx, pixelCache[0], pixelCache[1]);
  }
  if (vertical) {
    const PointF top{p.x, area.top}, bottom{p.x, area.bottom};
    if (p.x >= area.left && p.x <= area.right && lineColor != 0) drawShapeLine(*this, ctx, top, bottom);
    // The cross keeps its horizontal line in slots 0 and 1, so its vertical one goes to 2 and 3. A
    // lone vertical line takes 0 and 1, where the text and the first hit check look.
    const size_t at = shapeType == 16 ? 2 : 0;
    pixelCache[at] = top;
    pixelCache[at + 1] = bottom;
  }
  if (showPriceLabel && horizontal && plot != nullptr && yInside)
    drawPriceTagAt(*this, ctx, priceLabelAt(p.y, area), {area.right + 6, p.y});
  drawTextOnLine(*this, ctx, textFormat(ctx), pixelCache[0], pixelCache[1]);
  drawAnchorHandles(ctx, area);
}

bool ZROverlayShapeHVLine::hitTest(PointF p) {
  if (isNanPoint(pixelCache[0]) && isNanPoint(pixelCache[1])) return false;
  if (isNearSegment(p, pixelCache[0], pixelCache[1], kOverlayHitTolerance)) return true;
  // Only the cross has a second line in the cache.
  return shapeType == 16 && isNearSegment(p, pixelCache[2], pixelCache[3], kOverlayHitTolerance);
}

void ZROverlayShapeHVLine::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.empty() || map.count < 1 || onPlot == nullptr || !onPlot->valueAxis) return;
  const RectF area = timeMapArea(map);
  const PointF p = mapPoint(map, pointsList[0], onPlot);
  if (shapeType != 15 && p.y >= area.top && p.y <= area.bottom) {
    // An anchor left of the map is pulled to the left edge. One right of it makes the line run
    // backwards, which the next check drops.
    const PointF line[2] = {{std::max(area.left, shapeType == 14 ? p.x : area.left), p.y}, {area.right, p.y}};
    if (line[1].x > line[0].x) drawShapePolyline(*this, ctx, line, 2);
  }
  if ((shapeType == 15 || shapeType == 16) && p.x >= area.left && p.x <= area.right) {
    const PointF line[2] = {{p.x, area.top}, {p.x, area.bottom}};
    drawShapePolyline(*this, ctx, line, 2);
  }
}

// ---- brush ----

ZROverlayShapeBrush::~ZROverlayShapeBrush() = default;

// With a tick of 0.5 the limit is 1.0: on the same bar, a move from 100 to 100.9 replaces the
// price, while 101 appends an anchor. Each replacement becomes the price the next move is measured
// from.
void ZROverlayShapeBrush::extendStroke(OverlayPoint at, double contractTick) {
  if (!pointsList.empty()) {
    OverlayPoint& last = pointsList.back();
    if (last.x == at.x && std::fabs(last.y - at.y) < 2 * contractTick) {
      last.y = at.y;
      // The minimum keeps an earlier stale index that no projection has handled yet.
      staleFrom_ = std::min(staleFrom_, pointsList.size() - 1);
      return;
    }
  }
  // Taken before the push, when size() is still the index the new anchor will get.
  staleFrom_ = std::min(staleFrom_, pointsList.size());
  pointsList.push_back(at);
}

void ZROverlayShapeBrush::refreshData(D3DWindowContext*, const RectF&, ZRXYPlot*, const ZRBaseDataSerial*) {
  staleFrom_ = 0;  // moved as a whole or loaded: every anchor maps anew
}

ZROverlayShapeBrush::Mapping ZROverlayShapeBrush::mappingNow(const RectF& area) const {
  Mapping m;
  m.plot = plot;
  m.area = area;
  m.periodType = periodType;
  if (plot == nullptr || !plot->dateAxis || !plot->valueAxis) return m;
  const chart::engine::ZRDateAxis& d = *plot->dateAxis;
  m.series = d.series;
  // A count of -1 tells a missing series from an empty one. The count also reveals bars added to
  // the same series object, which the pointer alone would not.
  m.seriesCount = d.series != nullptr ? d.series->count() : -1;
  m.alignSeries = d.alignSeries;
  m.alignCount = d.alignSeries != nullptr ? d.alignSeries->count() : -1;
  m.first = d.first;
  m.last = d.last;
  // Both mappings are linear in the bar index and the price: two samples of each stand for them.
  m.x0 = d.indexToPixelDirect(d.first, area);
  m.x1 = d.indexToPixelDirect(d.first + 1, area);
  m.y0 = plot->valueAxis->valueToPixel(0, area, plot->valueEdge);
  m.y1 = plot->valueAxis->valueToPixel(1, area, plot->valueEdge);
  return m;
}

void ZROverlayShapeBrush::projectStroke(const RectF& area) {
  // The flag is consumed here, so one drag step costs one full mapping.
  if (needsRefresh) {
    staleFrom_ = 0;
    needsRefresh = false;
  }
  const Mapping now = mappingNow(area);
  // NaN samples (no axes yet) never compare equal, so such a mapping is never taken as unchanged.
  if (!(now == projected_)) staleFrom_ = 0;
  projected_ = now;
  // Resizing keeps the pixels before staleFrom_, which the loop does not touch. After 50 projected
  // anchors and one append, only index 50 is mapped.
  strokePixels.resize(pointsList.size());
  for (size_t i = std::min(staleFrom_, pointsList.size()); i < pointsList.size(); ++i)
    strokePixels[i] = anchorToPixel(i, area);
  staleFrom_ = pointsList.size();
}

void ZROverlayShapeBrush::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  // A hidden or single-anchor stroke is not projected; staleFrom_ keeps the backlog for the next
  // render that shows it.
  if (isHidden || pointsList.size() < 2) return;
  projectStroke(area);
  for (size_t i = 1; i < strokePixels.size(); ++i) drawShapeLine(*this, ctx, strokePixels[i - 1], strokePixels[i]);
  // At least two pixels exist here, so front and back are valid.
  if (editState != 0) {
    drawMark(ctx, strokePixels.front(), lineColor);
    drawMark(ctx, strokePixels.back(), lineColor);
  }
}

bool ZROverlayShapeBrush::hitTest(PointF p) {
  // Starting at 1 makes an empty or single-point stroke miss without a special case.
  for (size_t i = 1; i < strokePixels.size(); ++i)
    if (isNearSegment(p, strokePixels[i - 1], strokePixels[i], kOverlayHitTolerance)) return true;
  return false;
}

void ZROverlayShapeBrush::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.size() < 2 || map.count < 1 || onPlot == nullptr || !onPlot->valueAxis) return;
  std::vector<PointF> points;
  points.reserve(pointsList.size());
  // Maps every anchor into a local vector, leaving strokePixels and staleFrom_ valid for the
  // window's own projection.
  for (const OverlayPoint& a : pointsList) points.push_back(mapPoint(map, a, onPlot));
  drawShapePolyline(*this, ctx, points.data(), static_cast<int>(points.size()));
}

}  // namespace tillerbay

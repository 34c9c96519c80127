/*
 * Turns the anchors of Fibonacci and Elliott drawings into pixels and draws their lines and
 * labels, on the bar chart through render and on the tick column through drawTimeMapped. On the
 * bar chart, render also stores the drawn geometry, and hitTest answers from that store alone, so
 * a drawing that has not been rendered cannot be hit. The tick column path uses the same drawing
 * code but leaves the stored geometry untouched, because the mouse is tested against the bar
 * chart's picture.
 */
#include "chart/model/overlays/ratio_wave_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/model/overlays/line_tools.h"
#include "chart/model/overlays/overlay_geometry.h"

namespace tillerbay {

namespace {

constexpr double kRetracement[] = {0.0, 0.236, 0.382, 0.5, 0.618, 0.786, 1.0};
constexpr double kExtension[] = {0.0, 0.382, 0.618, 1.0, 1.618, 2.618};
constexpr double kFan[] = {1.0, 0.382, 0.5, 0.618};

}  // namespace

// ---- Fibonacci ----

ZROverlayShapeFibonacci::~ZROverlayShapeFibonacci() = default;

std::vector<double> ZROverlayShapeFibonacci::levels() const {
  if (shapeType == 32) return {std::begin(kExtension), std::end(kExtension)};
  if (shapeType == 33) return {std::begin(kFan), std::end(kFan)};
  return {std::begin(kRetracement), std::end(kRetracement)};
}

// A retracement counts back from anchor 1, so a move from 100 to 200 puts 0.382 at 200 - 38.2 =
// 161.8. An extension adds the first move to anchor 2: with that anchor at 161.8, level 1.0 is
// 261.8. There is no size check here; render and drawTimeMapped return earlier when anchors are
// missing.
double ZROverlayShapeFibonacci::levelPrice(double k) const {
  const double y0 = pointsList[0].y, y1 = pointsList[1].y;
  if (shapeType == 32) return pointsList[2].y + k * (y1 - y0);
  return y1 + k * (y0 - y1);
}

// For a move from 100 to 200 the third anchor lands at 161.8. A repeated call overwrites it
// instead of appending, so the list does not grow.
void ZROverlayShapeFibonacci::completePoints() {
  if (shapeType != 32 || pointsList.size() < 2) return;
  const double y0 = pointsList[0].y, y1 = pointsList[1].y;
  const OverlayPoint third{pointsList[1].x, y1 - (y1 - y0) * 0.382};
  if (pointsList.size() > 2) pointsList[2] = third;
  else pointsList.push_back(third);
}

// `p` must hold anchorCount() pixels, already converted for the surface being drawn. The fan works
// from these pixels alone, while the horizontal levels take their heights from the anchors'
// prices.
void ZROverlayShapeFibonacci::drawFigure(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot, const PointF* p,
                                         bool store, bool timeMapped) {
  const platform::gfx::TextFormat* format = textFormat(ctx);
  const platform::gfx::COLORREF colour = colourOf(lineColor), text = colourOf(textColor);
  const float width = strokeWidth();
  const platform::gfx::StrokeStyle* dash = dashStyleFor(ctx, lineType);
  const auto keep = [&](PointF a, PointF b) {
    if (store) levelSegments.push_back({a, b});
  };
  char label[96];
  if (shapeType == 33) {
    const float dy = p[1].y - p[0].y;
    // Each ray starts at anchor 0 and aims at a point in anchor 1's column. With anchors at (100,
    // 300) and (200, 200), k = 0.5 aims at (200, 250) and the line runs on to the edge of the
    // area.
    for (double k : kFan) {
      const PointF target{p[1].x, p[0].y + static_cast<float>(k) * dy};
      // A target within a pixel of the start gives no usable direction for the ray.
      if (std::fabs(p[1].x - p[0].x) < 1 && std::fabs(target.y - p[0].y) < 1) continue;
      PointF a = p[0], b = chart::engine::rayExitPointOnRect(area, p[0], target);
      if (timeMapped && !clipSegmentVertically(a, b, area)) continue;
      chart::engine::d2dDrawLine(ctx, a, b, colour, width, 1, dash);
      keep(a, b);
      // The exact comparison works because k is read straight from the table; the ray through
      // anchor 1 carries no label.
      if (k == 1.0) continue;
      std::snprintf(label, sizeof label, "%.3f", k);
      chart::engine::d2dDrawTextAt(ctx, label, {p[1].x + 4, target.y}, text, format, 1, 0, 0);
    }
    return;
  }
  // Extension levels start at anchor 2 and are as wide as the first move, cut at the right edge:
  // anchors at x 100, 180 and 180 give 180 to 260. Retracement levels span the two anchors,
  // whichever of them is on the left.
  float xa = shapeType == 32 ? p[2].x : std::min(p[0].x, p[1].x);
  float xb = shapeType == 32 ? std::min(area.right, p[2].x + std::fabs(p[1].x - p[0].x)) : std::max(p[0].x, p[1].x);
  if (isExtendRight) xb = area.right;
  if (timeMapped) xa = std::max(xa, area.left);
  for (double k : levels()) {
    const double price = levelPrice(k);
    const float y = onPlot->valueAxis->valueToPixel(price, area, onPlot->valueEdge);
    // A level outside the area is not stored either, so it cannot be hit.
    if (y < area.top || y > area.bottom) continue;
    chart::engine::d2dDrawLine(ctx, {xa, y}, {xb, y}, colour, width, 1, dash);
    keep({xa, y}, {xb, y});
    std::snprintf(label, sizeof label, "%.3f  %s", k, formatPrice(price).c_str());
    chart::engine::d2dDrawTextAt(ctx, label, {xa + 2, y - 2}, text, format, 1, -1, 0);
  }
  // The lines joining the anchors are stored like the levels, so a press on them selects the
  // drawing too.
  const auto move = [&](PointF a, PointF b) {
    if (timeMapped && !clipSegmentVertically(a, b, area)) return;
    chart::engine::d2dDrawLine(ctx, a, b, colour, 1, 0.6f, dashStyleFor(ctx, 1));
    keep(a, b);
  };
  move(p[0], p[1]);
  if (shapeType == 32) move(p[1], p[2]);
}

void ZROverlayShapeFibonacci::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || static_cast<int>(pointsList.size()) < anchorCount() || plot == nullptr || !plot->valueAxis) return;
  // Three is the largest anchorCount(); a two-anchor tool leaves the last entry at zero and
  // drawFigure does not read it.
  PointF p[3] = {};
  for (size_t i = 0; i < static_cast<size_t>(anchorCount()); ++i) pixelCache[i] = p[i] = anchorToPixel(i, area);
  levelSegments.clear();
  drawFigure(ctx, area, plot, p, true, false);
  drawAnchorHandles(ctx, area);
}

bool ZROverlayShapeFibonacci::hitTest(PointF pixel) {
  return std::any_of(levelSegments.begin(), levelSegments.end(), [&](const PixelSegment& s) {
    return isNearSegment(pixel, s.a, s.b, kOverlayHitTolerance);
  });
}

// Passes store = false, so levelSegments still describes the bar chart afterwards. The plot must
// be given here, as the remembered one is not used as a fallback.
void ZROverlayShapeFibonacci::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || static_cast<int>(pointsList.size()) < anchorCount() || onPlot == nullptr || !onPlot->valueAxis)
    return;
  PointF p[3] = {};
  for (size_t i = 0; i < static_cast<size_t>(anchorCount()); ++i) p[i] = mapPoint(map, pointsList[i], onPlot);
  drawFigure(ctx, timeMapArea(map), onPlot, p, false, true);
}

// ---- Elliott ----

namespace {

// Each label table needs as many entries as anchorCount() returns for its shape type, since
// waveLabel checks its index against that count only.
constexpr const char* kImpulse[] = {"0", "1", "2", "3", "4", "5"};
constexpr const char* kCorrection[] = {"0", "A", "B", "C"};
constexpr const char* kTriangle[] = {"0", "A", "B", "C", "D", "E"};
constexpr const char* kDouble[] = {"0", "W", "X", "Y"};
constexpr const char* kTriple[] = {"0", "W", "X", "Y", "XX", "Z"};

}  // namespace

ZROverlayShapeElliott::~ZROverlayShapeElliott() = default;

const char* ZROverlayShapeElliott::waveLabel(size_t i) const {
  if (i >= static_cast<size_t>(anchorCount())) return "";
  switch (shapeType) {
    case 35: return kCorrection[i];
    case 36: return kTriangle[i];
    case 37: return kDouble[i];
    case 38: return kTriple[i];
    default: return kImpulse[i];
  }
}

// Pixel y grows downwards, so a point at or above its predecessor is a top. Point 0 has no
// predecessor and is compared with point 1 instead. For y values 300, 200, 250 the labels go
// below, above, below.
bool ZROverlayShapeElliott::labelAbove(const std::vector<PointF>& points, size_t i) {
  if (i > 0) return points[i - 1].y >= points[i].y;
  return points.size() < 2 || points[1].y >= points[0].y;
}

// `onlyWithin` limits labels by x only; null draws them all.
void ZROverlayShapeElliott::drawLabels(D3DWindowContext* ctx, const std::vector<PointF>& points,
                                       const RectF* onlyWithin) const {
  const platform::gfx::TextFormat* format = textFormat(ctx);
  for (size_t i = 0; i < points.size(); ++i) {
    const PointF p = points[i];
    if (onlyWithin != nullptr && (p.x < onlyWithin->left || p.x > onlyWithin->right)) continue;
    const bool above = labelAbove(points, i);
    chart::engine::d2dDrawTextAt(ctx, waveLabel(i), {p.x, above ? p.y - 6 : p.y + 6}, colourOf(textColor), format, 0,
                                 above ? -1 : 1, 0);
  }
}

void ZROverlayShapeElliott::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (isHidden || pointsList.size() < 2) return;
  wavePixels.clear();
  // Two points are enough to draw, so a wave still being placed shows the legs it has. Points
  // beyond the tool's count are ignored, as they have no label.
  const size_t n = std::min(pointsList.size(), static_cast<size_t>(anchorCount()));
  for (size_t i = 0; i < n; ++i) wavePixels.push_back(anchorToPixel(i, area));
  for (size_t i = 1; i < wavePixels.size(); ++i) {
    const PointF segment[2] = {wavePixels[i - 1], wavePixels[i]};
    drawShapePolyline(*this, ctx, segment, 2);
  }
  drawLabels(ctx, wavePixels, nullptr);
  drawAnchorHandles(ctx, area);
}

bool ZROverlayShapeElliott::hitTest(PointF pixel) {
  for (size_t i = 1; i < wavePixels.size(); ++i)
    if (isNearSegment(pixel, wavePixels[i - 1], wavePixels[i], kOverlayHitTolerance)) return true;
  return false;
}

// Where points lie close together the lowest index wins. A press away from every point sets
// editState 1 and leaves activeHandle as it was.
void ZROverlayShapeElliott::pickHandle(PointF pixel) {
  for (size_t i = 0; i < wavePixels.size(); ++i) {
    if (!withinReach(pixel, wavePixels[i], kOverlayHitTolerance)) continue;
    editState = 2;
    activeHandle = static_cast<int32_t>(i);
    activeHandlePixel = wavePixels[i];
    return;
  }
  editState = 1;
}

void ZROverlayShapeElliott::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || pointsList.size() < 2 || onPlot == nullptr || !onPlot->valueAxis) return;
  const RectF area = timeMapArea(map);
  std::vector<PointF> points;
  const size_t n = std::min(pointsList.size(), static_cast<size_t>(anchorCount()));
  for (size_t i = 0; i < n; ++i) points.push_back(mapPoint(map, pointsList[i], onPlot));
  for (size_t i = 1; i < points.size(); ++i) {
    PointF segment[2] = {points[i - 1], points[i]};
    // Legs are clipped one at a time, so one that falls outside the area drops out without
    // breaking its neighbours. The labels use the unclipped points.
    if (clipSegmentVertically(segment[0], segment[1], area)) drawShapePolyline(*this, ctx, segment, 2);
  }
  drawLabels(ctx, points, &area);
}

}  // namespace tillerbay

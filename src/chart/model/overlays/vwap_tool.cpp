/*
 * Turns two anchor times into a bar range, has the average and deviation series built for it, and
 * draws them as a line with optional bands. onPointChanged rebuilds the series; render then maps
 * them to whole pixels through refreshData and paints them with drawSeries. hitTest and pickHandle
 * work from the two line ends that render stores, so they answer for what was last drawn.
 * drawTimeMapped paints the same series over a column layout from a local line and leaves that
 * stored state alone.
 */
#include "chart/model/overlays/vwap_tool.h"

#include <json/json.h>

#include <cmath>
#include <limits>
#include <string>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/plot/crosshair_painter.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/d3d_window_context.h"
#include "chart/model/overlays/overlay_chart_model.h"
#include "chart/model/overlays/overlay_geometry.h"

namespace tillerbay {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The index becomes one character, so it must stay within 0 to 9: showBand and 2 give showBand2.
// toJson and fromJson share these keys.
std::string bandKey(const char* prefix, int i) { return std::string(prefix) + static_cast<char>('0' + i); }

}  // namespace

ZROverlayShapeVWAP::ZROverlayShapeVWAP() {
  shapeType = 11;
  lineWidth = 2;
}

ZROverlayShapeVWAP::~ZROverlayShapeVWAP() = default;

// drawSeries relies on its callers having checked this, since it dereferences the average at once.
bool ZROverlayShapeVWAP::hasSeries() const { return vwapSeriesSet.average && vwapSeriesSet.average->count() > 0; }

void ZROverlayShapeVWAP::onPointChanged(const OverlayChartModel* model) {
  const ZROHLCDataSerial* bars = model ? model->displaySeries() : nullptr;
  if (bars == nullptr || pointsList.size() < 2) return;
  vwapSeriesSet.start = bars->lowerBound(pointsList[0].x);
  vwapSeriesSet.end = bars->lowerBound(pointsList[1].x);
  vwapSeriesSet.buildSeries(bars);
  needsRefresh = true;
  // With 100 bars, an end of 99, or a negative one when no bar lies at or after the anchor, makes
  // the tool follow new bars; an end of 98 keeps it fixed.
  extendsToLastBar = vwapSeriesSet.end < 0 || vwapSeriesSet.end == bars->count() - 1;
}

void ZROverlayShapeVWAP::refreshData(D3DWindowContext*, const RectF& area, ZRXYPlot* onPlot, const ZRBaseDataSerial*) {
  if (!hasSeries() || onPlot == nullptr || !onPlot->dateAxis || !onPlot->valueAxis) return;
  const ZRXYDataSeries& s = *vwapSeriesSet.average;
  linePixels.clear();
  // Point 0 is left out here as in the other drawing loops, so line and bands cover the same bars.
  // A NaN average adds no point, and the polyline joins its neighbours across the gap.
  for (int32_t j = 1; j < s.count(); ++j) {
    if (std::isnan(s.values[j])) continue;
    linePixels.push_back({std::trunc(onPlot->dateAxis->timeToPixel(s.times[j], area)),
                          std::trunc(onPlot->valueAxis->valueToPixel(s.values[j], area, onPlot->valueEdge))});
  }
}

// Draws the bands first so that the average lies on top. The caller's xOf and wholePixels must
// match how it made the line's points, or the bands shift against the line. False means fewer than
// two line points, which stops render from taking the ends of an empty line.
template <class XOf>
bool ZROverlayShapeVWAP::drawSeries(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot, XOf xOf,
                                    bool wholePixels, std::vector<PointF>& line) {
  const ZRXYDataSeries& average = *vwapSeriesSet.average;
  const ZRXYDataSeries* dev = vwapSeriesSet.deviation.get();
  const auto y = [&](double v) {
    const float p = onPlot->valueAxis->valueToPixel(v, area, onPlot->valueEdge);
    return wholePixels ? std::trunc(p) : p;
  };
  // The deviation is read with the average's index, so bands need both series to be equally long.
  if (dev != nullptr && dev->count() == average.count()) {
    for (size_t i = 0; i < 3; ++i) {
      if (!showBand[i]) continue;
      std::vector<PointF> upper, lower;
      for (int32_t j = 1; j < average.count(); ++j) {
        const double v = average.values[j], d = dev->values[j];
        const float x = xOf(j);
        if (std::isnan(v) || std::isnan(d) || std::isnan(x)) continue;
        // With an average of 50, a deviation of 2 and a multiple of 3, the band runs from 44 to
        // 56.
        upper.push_back({x, y(v + bandMult[i] * d)});
        lower.push_back({x, y(v - bandMult[i] * d)});
      }
      if (upper.size() < 2) continue;
      const platform::gfx::COLORREF colour = colourOf(bandColor[i]);
      if (bandFill) {
        std::vector<PointF> polygon(upper);
        // The lower edge is appended backwards, so the outline goes out along one edge and returns
        // along the other instead of crossing itself.
        polygon.insert(polygon.end(), lower.rbegin(), lower.rend());
        chart::engine::d2dFillPolygon(ctx, polygon.data(), static_cast<int>(polygon.size()), colour,
                                      static_cast<float>(bandFillAlpha) / 100.0f);
      }
      chart::engine::d2dDrawPolyline(ctx, upper.data(), static_cast<int>(upper.size()), colour, 1, 1, nullptr, 0, nullptr);
      chart::engine::d2dDrawPolyline(ctx, lower.data(), static_cast<int>(lower.size()), colour, 1, 1, nullptr, 0, nullptr);
    }
  }
  if (line.size() < 2) return false;
  chart::engine::d2dDrawPolyline(ctx, line.data(), static_cast<int>(line.size()), colourOf(lineColor),
                                 static_cast<float>(lineWidth), 1, nullptr, 0, nullptr);
  if (showPriceLabel) {
    const PointF end = line.back();
    const std::string text = priceLabelAt(end.y, area);
    chart::engine::d2dDrawTextWithBackground(ctx, text.c_str(), {end.x + 6, end.y}, colourOf(lineColor),
                                             colourOf(backgroundColor), ctx ? ctx->bodyFormat.get() : nullptr, 1,
                                             false);
  }
  return true;
}

void ZROverlayShapeVWAP::render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) {
  if (onPlot != nullptr) plot = onPlot;
  if (!hasSeries() || plot == nullptr || !plot->dateAxis || !plot->valueAxis) return;
  updateLinePixelCache(area);
  // Has to run before drawSeries, which is handed the linePixels filled here.
  refreshData(ctx, area, plot, nullptr);
  const ZRXYDataSeries& average = *vwapSeriesSet.average;
  ZRXYPlot* p = plot;
  const auto xOf = [&](int32_t j) { return std::trunc(p->dateAxis->timeToPixel(average.times[j], area)); };
  if (!drawSeries(ctx, area, plot, xOf, true, linePixels)) return;
  lineStartPixel = linePixels.front();
  lineEndPixel = linePixels.back();
  if (editState != 1 && editState != 2) return;
  for (PointF h : {lineStartPixel, lineEndPixel})
    chart::engine::d2dDrawRect(ctx, RectF{h.x - 6, h.y - 6, h.x + 6, h.y + 6}, 1, true, 1, 0xFFFFFF, 0xFFFFFF);
}

// The reach of 6 equals half the side of the squares render draws at the ends.
bool ZROverlayShapeVWAP::hitTest(PointF p) {
  if (isNanPoint(pixelCache[0]) || isNanPoint(pixelCache[1]) || linePixels.size() < 2) return false;
  return withinReach(p, lineStartPixel, 6) || withinReach(p, lineEndPixel, 6);
}

void ZROverlayShapeVWAP::pickHandle(PointF p) {
  // The start is tested first and wins where both ends are within reach. A point near neither
  // gives state 1, in which render still shows the handles.
  if (withinReach(p, lineStartPixel, kOverlayHitTolerance)) {
    editState = 2;
    activeHandle = 0;
    activeHandlePixel = lineStartPixel;
  } else if (withinReach(p, lineEndPixel, kOverlayHitTolerance)) {
    editState = 2;
    activeHandle = 1;
    activeHandlePixel = lineEndPixel;
  } else {
    editState = 1;
  }
}

void ZROverlayShapeVWAP::drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) {
  if (isHidden || !hasSeries() || onPlot == nullptr || !onPlot->valueAxis || map.count < 2) return;
  const RectF area = timeMapArea(map);
  const ZRXYDataSeries& average = *vwapSeriesSet.average;
  const double first = map.times[0], last = map.times[map.count - 1];
  const auto xOf = [&](int32_t j) {
    const double t = average.times[j];
    // A time outside the map's columns gives NaN, so its point is skipped rather than placed
    // beyond them.
    return t >= first && t <= last ? chart::engine::interpolateXForTime(map, t) : kNaN;
  };
  std::vector<PointF> line;
  for (int32_t j = 1; j < average.count(); ++j) {
    const float x = xOf(j);
    if (std::isnan(x) || std::isnan(average.values[j])) continue;
    line.push_back({x, onPlot->valueAxis->valueToPixel(average.values[j], area, onPlot->valueEdge)});
  }
  drawSeries(ctx, area, onPlot, xOf, false, line);
}

Json::Value ZROverlayShapeVWAP::toJson() const {
  Json::Value o = ZROverlayShape::toJson();
  for (int i = 0; i < 3; ++i) {
    o[bandKey("showBand", i)] = showBand[static_cast<size_t>(i)];
    o[bandKey("bandMult", i)] = bandMult[static_cast<size_t>(i)];
    o[bandKey("bandColor", i)] = bandColor[static_cast<size_t>(i)];
  }
  o["bandFill"] = bandFill;
  o["bandFillAlpha"] = bandFillAlpha;
  return o;
}

void ZROverlayShapeVWAP::fromJson(const Json::Value& o) {
  ZROverlayShape::fromJson(o);
  for (size_t i = 0; i < 3; ++i) {
    const int k = static_cast<int>(i);
    // A key missing from the saved object keeps the member's current value.
    showBand[i] = o.get(bandKey("showBand", k), showBand[i]).asBool();
    bandMult[i] = o.get(bandKey("bandMult", k), bandMult[i]).asInt();
    bandColor[i] = o.get(bandKey("bandColor", k), bandColor[i]).asInt();
  }
  bandFill = o.get("bandFill", bandFill).asBool();
  bandFillAlpha = o.get("bandFillAlpha", bandFillAlpha).asInt();
}

}  // namespace tillerbay
